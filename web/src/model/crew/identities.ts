import { role_name, WORKER_KIND_LABELS } from '../work-texts';

// Names, colours and looks of crew members, and the avatar of a task's worker.

export const MEMBER_COLOURS = {
  mint: '#5FD49A',
  violet: '#B794FF',
  ember: '#FF9F5A',
  sky: '#6EC6FF',
  rose: '#FF8EB4',
  sun: '#F2C230',
  coral: '#FF6B5E',
  teal: '#3FD0C9',
  indigo: '#7C8CFF',
  slate: '#A7B0BC',
} as const;
export type Colour = keyof typeof MEMBER_COLOURS;

export const CHOOSING_ORDER: readonly Colour[] = ['sky', 'teal', 'ember', 'violet', 'indigo', 'sun', 'rose', 'coral', 'mint', 'slate'];
export const LEAD_COLOURS: readonly Colour[] = ['sky', 'ember', 'violet', 'rose', 'mint', 'sun', 'indigo', 'coral', 'teal', 'slate'];
export const COLOUR_WORDS: Readonly<Record<string, Colour>> = {
  red: 'coral',
  orange: 'ember',
  yellow: 'sun',
  green: 'mint',
  cyan: 'teal',
  blue: 'sky',
  purple: 'violet',
  pink: 'rose',
};
export const LOOKS = ['none', 'cap', 'beanie', 'tophat', 'party', 'crown', 'bow', 'flower', 'glasses', 'shades', 'headphones', 'scarf'] as const;
export type Look = (typeof LOOKS)[number];

const is_colour = (c: unknown): c is Colour => typeof c === 'string' && c in MEMBER_COLOURS;
const is_look = (l: unknown): l is Look => typeof l === 'string' && (LOOKS as readonly string[]).includes(l);

interface RoleInfo {
  label: string;
  colour: Colour | null;
  rosterType: string | null;
  names: readonly string[];
}

const role = (label: string, colour: Colour | null, rosterType: string | null, names: string): RoleInfo => ({
  label,
  colour,
  rosterType,
  names: names ? names.split(', ') : [],
});

export const CREW_ROLES: Readonly<Record<string, RoleInfo>> = {
  lead: role('Lead', null, null, ''),
  coder: role('Coder', 'teal', 'coder', 'Cogs, Patch, Sprocket, Bolt, Widget, Gizmo, Nib, Pip'),
  tester: role('Tests', 'coral', null, 'Fizz, Probe, Tink, Buzz, Ping'),
  scribe: role('Writer', 'ember', 'docs', 'Dot, Lint, Inky, Scrawl, Margin'),
  reviewer: role('Review', 'indigo', 'reviewer', 'Rook, Squint, Hawk'),
  researcher: role('Research', 'violet', 'researcher', 'Scout, Rummage, Sniff, Delve'),
  triage: role('Triage', 'sun', 'triage', 'Tally, Sorty'),
  'ci-fixer': role('CI fixer', 'coral', 'ci-fixer', 'Fixit, Wrench, Tweak'),
  maintenance: role('Upkeep', 'mint', 'maintenance', 'Mop, Tidy, Dusty'),
  design: role('Design', 'rose', null, 'Pixel, Swatch, Doodle'),
  social: role('Social', 'rose', 'business-social', 'Chirp, Echo, Tweet'),
  payments: role('Books', 'sun', 'business-payments', 'Ledger, Penny, Abacus'),
  web: role('Web', 'teal', 'business-web', 'Weaver, Spindle, Lattice'),
  product: role('Product', 'mint', 'business-product', 'Sprout, Bloom, Seedling'),
  ads: role('Ads', 'ember', 'business-ads', 'Moss, Banner, Blurb'),
  email: role('Email', 'violet', 'business-email', 'Quill, Postie, Stamp'),
  analytics: role('Analytics', 'indigo', 'business-analytics', 'Gauge, Dial, Tick'),
};

export function crew_role_label(r: string | null | undefined): string {
  if (!r) return 'Helper';
  return CREW_ROLES[r]?.label ?? r.charAt(0).toUpperCase() + r.slice(1);
}

export const LEAD_NAMES = ['Cogs', 'Rivet', 'Bramble', 'Tinker', 'Juno', 'Flint', 'Moth', 'Pepper'] as const;
export const DEFAULT_CREW_ROLES = ['coder', 'scribe', 'researcher', 'reviewer', 'payments'] as const;

export interface Identity {
  name: string;
  colour: Colour | null;
  look: Look;
}
export const DEFAULT_LEAD: Identity = { name: 'Cogs', colour: 'sky', look: 'none' };

/** 32-bit FNV-1a over UTF-16 code units, unsigned. */
export function fnv1a32(text: string): number {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193);
  }
  return h >>> 0;
}

export interface RosterWorkerLike {
  id?: string | undefined;
  name: string;
  type: string;
  avatar: { glyph?: string | undefined; color?: string | null | undefined; skin?: string | null | undefined; accessory?: string | null | undefined };
}

export interface Member extends Identity {
  type: string;
}

export function member_of_roster_worker(w: RosterWorkerLike): Member {
  const skin = w.avatar.skin;
  const colour = is_colour(skin) ? skin : (COLOUR_WORDS[w.avatar.color ?? ''] ?? null);
  return { type: w.type, name: w.name, colour, look: is_look(w.avatar.accessory) ? w.avatar.accessory : 'none' };
}

const lower = (s: string) => s.toLowerCase();

export function candidate_names(r: string, owned: readonly Member[]): string[] {
  const info = CREW_ROLES[r];
  const own = info?.rosterType ? owned.filter((m) => m.type === info.rosterType).map((m) => m.name) : [];
  const names = info?.names ?? [];
  const all = [...own, ...(own.length > 0 ? names.slice(1) : names)];
  const seen = new Set<string>();
  return all.filter((n) => !seen.has(lower(n)) && (seen.add(lower(n)), true));
}

export interface PickOptions {
  taken?: readonly Identity[] | undefined;
  owned?: readonly Member[] | undefined;
  wanted?: string | null | undefined;
}

const LEAD_SET = new Set(LEAD_NAMES.map(lower));

export function pick_identity(r: string, { taken = [], owned = [], wanted }: PickOptions = {}): Identity {
  const takenNames = new Set(taken.map((m) => lower(m.name)));
  const ownNames = new Set(owned.map((m) => lower(m.name)));
  const free = (n: string) => !takenNames.has(lower(n)) && (!LEAD_SET.has(lower(n)) || ownNames.has(lower(n)));
  const candidates = candidate_names(r, owned);
  let name: string | undefined = wanted && free(wanted) ? wanted : candidates.find(free);
  let number = 0;
  for (let n = 2; name === undefined && candidates.length > 0; n++) {
    name = candidates.map((c) => `${c} ${n}`).find(free);
    if (name !== undefined) number = n;
  }
  name ??= crew_role_label(r);
  const ownWorker = owned.find((m) => lower(m.name) === lower(name));

  const wishes = [ownWorker?.colour, CREW_ROLES[r]?.colour, ...CHOOSING_ORDER].filter(is_colour);
  const order = [...new Set(wishes)];
  const uses = (c: Colour) => taken.filter((m) => m.colour === c).length;
  const open = order.find((c) => uses(c) === 0);
  let look: Look = ownWorker?.look ?? 'none';
  if (open) {
    if (number >= 2 && look === 'none') look = LOOKS[Math.min(number - 1, LOOKS.length - 1)]!;
    return { name, colour: open, look };
  }
  const least = order.reduce((best, c) => (uses(c) < uses(best) ? c : best), order[0]!);
  const worn = new Set(taken.filter((m) => m.colour === least).map((m) => m.look));
  look = LOOKS.slice(1).find((l) => !worn.has(l)) ?? LOOKS[1];
  return { name, colour: least, look };
}

export function pick_several(roles: readonly string[], options: PickOptions = {}): Identity[] {
  const taken = [...(options.taken ?? [])];
  return roles.map((r) => {
    const picked = pick_identity(r, { owned: options.owned, taken });
    taken.push(picked);
    return picked;
  });
}

export function normalise_identity(x: { name?: unknown; colour?: unknown; look?: unknown }): { name: string; colour: Colour | null; look: Look } {
  return {
    name: typeof x.name === 'string' ? x.name.trim() : '',
    colour: is_colour(x.colour) ? x.colour : null,
    look: is_look(x.look) ? x.look : 'none',
  };
}

export interface ColourableMember {
  id?: string | undefined;
  name: string;
  colour?: string | null | undefined;
  look?: string | null | undefined;
}

/** Gives every member a colour (and a look where colours run out), the same on every load. */
export function colour_members<M extends ColourableMember>(
  members: readonly M[],
  lead: { colour?: string | null | undefined } | null | undefined,
): (M & { colour: Colour; look: Look })[] {
  const used: Colour[] = is_colour(lead?.colour) ? [lead.colour] : [];
  return members.map((m) => {
    const givenLook = is_look(m.look) ? m.look : null;
    if (is_colour(m.colour)) {
      used.push(m.colour);
      return { ...m, colour: m.colour, look: givenLook ?? 'none' };
    }
    const start = fnv1a32(m.id ? `${m.id}:${m.name}` : m.name) % CHOOSING_ORDER.length;
    const around = CHOOSING_ORDER.map((_, i) => CHOOSING_ORDER[(start + i) % CHOOSING_ORDER.length]!);
    const open = around.find((c) => !used.includes(c));
    const colour = open ?? around[0]!;
    used.push(colour);
    const look = open ? (givenLook ?? 'none') : (givenLook ?? LOOKS[fnv1a32(m.id ?? m.name) % LOOKS.length]!);
    return { ...m, colour, look };
  });
}

export function lead_of_session(sessionId: string): Identity {
  return {
    name: LEAD_NAMES[fnv1a32(`${sessionId}:name`) % LEAD_NAMES.length]!,
    colour: LEAD_COLOURS[fnv1a32(`${sessionId}:colour`) % LEAD_COLOURS.length]!,
    look: 'none',
  };
}

export interface TaskLeadInput {
  id: string;
  sessionId?: string | undefined;
  workerId?: string | null | undefined;
  lead?: { name: string; colour: string; look: string } | null | undefined;
}

export function task_lead(task: TaskLeadInput, roster: readonly RosterWorkerLike[] = []): Identity {
  const worker = task.workerId ? roster.find((w) => w.id === task.workerId) : undefined;
  if (worker) {
    const m = member_of_roster_worker(worker);
    return { name: m.name, colour: m.colour, look: m.look };
  }
  if (task.lead) return normalise_identity(task.lead);
  const session = task.sessionId ?? task.id;
  return session ? lead_of_session(session) : DEFAULT_LEAD;
}

export function helper_identity(id: string, name: string): Identity {
  const [m] = colour_members([{ id, name }], null);
  return { name, colour: m!.colour, look: m!.look };
}

export interface RosterHelper {
  id: string;
  name: string;
  role?: string | null | undefined;
  colour?: string | null | undefined;
  look?: string | null | undefined;
}

export interface CrewRoster {
  lead: Identity & { role: string };
  helpers: (RosterHelper & Identity & { colour: Colour; roleLabel: string })[];
}

export function crew_roster(input: {
  plan?: { lead?: TaskLeadInput['lead']; helpers: readonly RosterHelper[] } | null | undefined;
  live?: { lead?: TaskLeadInput['lead']; helpers: readonly RosterHelper[] } | null | undefined;
  task: TaskLeadInput;
  roster?: readonly RosterWorkerLike[] | undefined;
}): CrewRoster {
  const roster = input.roster ?? [];
  const givenLead = input.live?.lead ?? input.plan?.lead;
  const lead = givenLead ? normalise_identity(givenLead) : task_lead(input.task, roster);
  const byId = new Map<string, RosterHelper>();
  for (const h of input.plan?.helpers ?? []) byId.set(h.id, { ...h });
  for (const h of input.live?.helpers ?? []) {
    const held = byId.get(h.id);
    const over = Object.fromEntries(
      (['name', 'role', 'colour', 'look'] as const).filter((k) => h[k] != null).map((k) => [k, h[k]]),
    );
    byId.set(h.id, held ? { ...held, ...over } : { ...h });
  }
  let helpers = [...byId.values()];
  if (helpers.length === 1 && lower(helpers[0]!.name) === lower(lead.name)) {
    helpers = [{ ...helpers[0]!, colour: lead.colour, look: lead.look }];
  }
  helpers = helpers.map((h) => {
    const w = roster.find((x) => lower(x.name) === lower(h.name));
    if (!w) return h;
    const m = member_of_roster_worker(w);
    return { ...h, colour: m.colour ?? h.colour, look: m.look };
  });
  return {
    lead: { ...lead, role: 'Lead' },
    helpers: colour_members(helpers, lead).map((h) => ({ ...h, roleLabel: crew_role_label(h.role) })),
  };
}

export interface WorkerAvatar {
  name: string;
  glyph: string;
  colour: Colour | null;
  label: string;
  role: string;
}

/** Who runs a task: its roster worker, else the role of its last step. */
export function task_worker_avatar(
  task: TaskLeadInput,
  steps: readonly { kind: keyof typeof WORKER_KIND_LABELS; role: string | null }[],
  roster: readonly RosterWorkerLike[] = [],
  types: readonly { id: string; name: string }[] = [],
): WorkerAvatar {
  const worker = task.workerId ? roster.find((w) => w.id === task.workerId) : undefined;
  if (worker) {
    const m = member_of_roster_worker(worker);
    const type = types.find((t) => t.id === worker.type)?.name ?? worker.type;
    return {
      name: worker.name,
      glyph: worker.avatar.glyph || worker.name.charAt(0).toUpperCase(),
      colour: m.colour,
      label: `${worker.name} · ${type}`,
      role: type,
    };
  }
  const last = steps[steps.length - 1];
  const lead = task_lead(task, roster);
  const role = last ? (last.role ? role_name(last.role) : WORKER_KIND_LABELS[last.kind]) : 'Agent';
  const name = !last || last.kind === 'agent' ? lead.name : role;
  return { name, glyph: name.charAt(0).toUpperCase(), colour: !last || last.kind === 'agent' ? lead.colour : null, label: name, role };
}

/** A crew plan with every helper coloured (and given a look where colours run out). */
export function colour_plan<H extends ColourableMember, P extends { lead?: { colour?: string | null } | null | undefined; helpers: H[] }>(
  plan: P,
): P & { helpers: (H & { colour: Colour; look: Look })[] } {
  return { ...plan, helpers: colour_members(plan.helpers, plan.lead) };
}
