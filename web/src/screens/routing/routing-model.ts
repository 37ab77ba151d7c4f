import type { RoleTable } from '../../api/records/routing-models';
import type { AutoObjective } from '../../api/records/routing';
import type { PickerEntry } from '../../model/role-options';
import type { VantrelStore } from '../../store/store';

// The role table as the section shows it: the summary sentence, the graph's
// layout and texts, and the calls that save a role's working copy.

export type Row = RoleTable['roles'][number];
export type Option = RoleTable['options'][number];
export type Goal = AutoObjective['goal'];

export const GOALS: readonly { goal: Goal; label: string; help: string }[] = [
  { goal: 'standard', label: 'Standard', help: 'The strongest model for coding and judging, the fastest good-enough one for quick roles' },
  { goal: 'efficiency', label: 'Efficiency', help: 'Least cost and Claude usage: free local models first, no Claude fallbacks' },
  { goal: 'speed', label: 'Speed', help: 'Most tokens per second and least waiting, a one-model server’s reloads included' },
  { goal: 'precision', label: 'Precision', help: 'Best measured quality: tier, tool calls, JSON and edits; Claude as the fallback' },
  { goal: 'balanced', label: 'Balanced', help: 'Cost, speed and quality weighed equally' },
  { goal: 'custom', label: 'Custom weights', help: 'Your own weights for cost, speed and quality' },
];
export const DEFAULT_WEIGHTS = { efficiency: 0.34, speed: 0.33, precision: 0.33 } as const;

export const HARNESSES = [
  { value: 'auto', label: 'Automatic: Claude Code where it works (default)' },
  { value: 'claude-code', label: 'Claude Code' },
  { value: 'hermes', label: 'Hermes Agent' },
  { value: 'pi', label: 'pi' },
  { value: 'vantrel', label: 'Vantrel’s own loop' },
] as const;

export const OPTION_GROUPS: readonly { kind: Option['kind']; label: string }[] = [
  { kind: 'local', label: 'Local models' },
  { kind: 'claude', label: 'Claude' },
  { kind: 'claude-code', label: 'Claude Code on a model server (advanced)' },
  { kind: 'hermes', label: 'Hermes Agent on a model server (advanced)' },
  { kind: 'pi', label: 'pi on a model server (advanced)' },
  { kind: 'codex', label: 'Codex' },
  { kind: 'hosted', label: 'Hosted APIs (priced)' },
];

export const SOURCE_LABELS: Readonly<Record<Row['source'], string>> = {
  auto: 'Automatic',
  app: 'Set by you',
  config: 'From config.toml',
  default: 'Main cloud model',
  none: 'No model',
};

/** 1st, 2nd, 3rd, 4th …, 11th, 12th, 13th, 21st. */
export function ordinal(n: number): string {
  const tens = n % 100;
  if (tens >= 11 && tens <= 13) return `${n}th`;
  const suffix = ({ 1: 'st', 2: 'nd', 3: 'rd' } as Record<number, string>)[n % 10] ?? 'th';
  return `${n}${suffix}`;
}

/** A role's order: its primary, then its fallbacks. */
export const row_order = (row: Pick<Row, 'primary' | 'fallback'>): string[] => (row.primary ? [row.primary, ...row.fallback] : []);

// ---- short model names ----

/** "Claude", "Codex", else the model part of the reference. */
export function short_name(ref: string): string {
  if (ref.startsWith('claude') && !ref.includes('@')) return 'Claude';
  if (ref.startsWith('codex')) return 'Codex';
  const at = ref.indexOf('@');
  const rest = at >= 0 ? ref.slice(at + 1) : ref;
  const i = rest.indexOf(':');
  return i >= 0 ? rest.slice(i + 1) : rest;
}

// ---- the summary sentence ----

const SUMMARY_VERBS: readonly [string, string][] = [
  ['planner', 'plans'],
  ['coder', 'codes'],
  ['tester', 'tests'],
  ['final_reviewer', 'reviews'],
];

const join_and = (words: readonly string[], last = ' and ') =>
  words.length <= 1 ? (words[0] ?? '') : `${words.slice(0, -1).join(', ')}${last}${words.at(-1)}`;

export const NOTHING_CAN_RUN = 'Nothing can run yet: connect a model (sign in to Claude or ChatGPT, add a model server, or join a demo code).';
export const LOCAL_ONLY = 'No Claude or Codex is connected, so local models do it all.';

export function summary_sentence(table: Pick<RoleTable, 'roles' | 'cloud'>): string {
  const byRole = new Map<string, Row>(table.roles.map((r) => [r.role, r]));
  const groups = new Map<string, string[]>();
  const idle: string[] = [];
  for (const [role, verb] of SUMMARY_VERBS) {
    const primary = byRole.get(role)?.primary;
    if (!primary) {
      idle.push(verb);
      continue;
    }
    const name = short_name(primary);
    groups.set(name, [...(groups.get(name) ?? []), verb]);
  }
  const sub = byRole.get('subagent');
  const sentences: string[] = [];
  let subSentence: string | null = null;
  if (sub?.primary) {
    const name = short_name(sub.primary);
    const helps = `helps in parallel${(sub.parallel ?? 0) > 1 ? `, up to ${sub.parallel} at once` : ''}`;
    if (groups.has(name)) groups.get(name)!.push(helps);
    else subSentence = `${name} ${helps}.`;
  }
  if (groups.size === 0 && !subSentence) return NOTHING_CAN_RUN;
  for (const [name, verbs] of groups) sentences.push(`${name} ${join_and(verbs)}.`);
  if (subSentence) sentences.push(subSentence);
  if (idle.length > 0) sentences.push(`Nothing ${join_and(idle, ' or ')} yet.`);
  // A table that does not say which clouds are connected makes no claim about them.
  if (table.cloud && table.cloud.connected.length === 0) sentences.push(LOCAL_ONLY);
  return sentences.join(' ');
}

// ---- the graph ----

export const CANVAS_WIDTH = 598;
export const ROW_PX = 58;
export const ROLE_X = 34;
export const ROLE_W = 176;
export const MODEL_X = 380;
export const MODEL_W = 210;
export const NODE_H = 44;
export const CURVE_X = 295;

export type ModelState = 'down' | 'untested' | 'loaded' | 'healthy';
export const STATE_MARKS: Readonly<Record<ModelState, string>> = { healthy: '', loaded: '●', down: '✕', untested: '?' };

export interface RoleNode {
  id: string;
  row: Row;
  y: number;
}
export interface ModelNode {
  id: string;
  ref: string;
  option: Option | null;
  provider: string;
  state: ModelState;
  usedBy: { role: string; position: number }[];
  y: number;
}
export interface RoutingEdge {
  id: string;
  kind: 'order' | 'flow' | 'spawn';
  from: string;
  to: string;
  position: number;
}
export interface Provider {
  key: string;
  label: string;
  slot: number;
}
export interface RoutingGraph {
  roles: RoleNode[];
  models: ModelNode[];
  edges: RoutingEdge[];
  providers: Provider[];
  rows: number;
}

const HARNESS_REF = /^(claude-code|hermes|pi)@([^:]+):/;

export function provider_key(ref: string, option: Option | null | undefined): string {
  if (option) {
    if (option.kind === 'claude') return option.billing === 'api' ? 'claude-api' : 'claude-subscription';
    if (option.kind === 'codex') return 'codex';
    if (option.kind === 'hosted') return 'hosted';
    return option.endpoint ? `local:${option.endpoint}` : 'local';
  }
  const harness = HARNESS_REF.exec(ref);
  if (harness) return `local:${harness[2]}`;
  if (ref.startsWith('claude')) return 'claude-subscription';
  if (ref.startsWith('codex')) return 'codex';
  const i = ref.indexOf(':');
  return `local:${i >= 0 ? ref.slice(0, i) : ref}`;
}

const CLOUD_PROVIDERS: readonly Provider[] = [
  { key: 'claude-subscription', label: 'Claude (subscription)', slot: 2 },
  { key: 'claude-api', label: 'Claude (API key)', slot: 4 },
  { key: 'codex', label: 'Codex / OpenAI', slot: 3 },
  { key: 'hosted', label: 'Hosted API (priced)', slot: 7 },
];
const LOCAL_SLOTS = [1, 5, 6];

/** The providers in use: local servers by key on slots 1, 5, 6 (then 0), then the cloud ones. */
export function providers_of(keys: Iterable<string>): Provider[] {
  const used = new Set(keys);
  const locals = [...used].filter((k) => k.startsWith('local')).sort();
  return [
    ...locals.map((key, i) => ({ key, label: `Local server ${key.includes(':') ? key.slice(key.indexOf(':') + 1) : 'local'}`, slot: LOCAL_SLOTS[i] ?? 0 })),
    ...CLOUD_PROVIDERS.filter((p) => used.has(p.key)),
  ];
}

const is_cloud_kind = (k: Option['kind']) => k === 'claude' || k === 'codex';

export function model_state(option: Option | null | undefined): ModelState {
  if (option && option.healthy === false) return 'down';
  if (!option || (!is_cloud_kind(option.kind) && !option.tier)) return 'untested';
  if (option.loaded) return 'loaded';
  return 'healthy';
}

const HAND_ON = ['triage', 'planner', 'coder', 'tester', 'local_reviewer', 'final_reviewer', 'scribe'];

/** Models sorted by the mean row of their roles, each on the larger of the previous row + 1 and that mean to the nearest half. */
export function place_models(means: readonly { ref: string; mean: number }[]): Map<string, number> {
  const sorted = [...means].sort((a, b) => a.mean - b.mean || (a.ref < b.ref ? -1 : a.ref > b.ref ? 1 : 0));
  const rows = new Map<string, number>();
  let previous = -Infinity;
  for (const m of sorted) {
    const y = Math.max(previous + 1, Math.round(m.mean * 2) / 2);
    rows.set(m.ref, y);
    previous = y;
  }
  return rows;
}

/** The graph of a table; `orders` replaces roles' orders (a working copy, a chat's coder). */
export function routing_graph(table: Pick<RoleTable, 'roles' | 'options'>, orders: Readonly<Record<string, readonly string[]>> = {}): RoutingGraph {
  const optionOf = new Map(table.options.map((o) => [o.ref, o]));
  const roles: RoleNode[] = table.roles.map((row, i) => ({ id: `role:${row.role}`, row, y: i }));
  const uses = new Map<string, { role: string; position: number; y: number }[]>();
  const edges: RoutingEdge[] = [];
  for (const r of roles) {
    const order = orders[r.row.role] ?? row_order(r.row);
    order.forEach((ref, position) => {
      uses.set(ref, [...(uses.get(ref) ?? []), { role: r.row.role, position, y: r.y }]);
      edges.push({ id: `${r.id}->model:${ref}`, kind: 'order', from: r.id, to: `model:${ref}`, position });
    });
  }
  const rows = place_models([...uses].map(([ref, u]) => ({ ref, mean: u.reduce((s, x) => s + x.y, 0) / u.length })));
  const models: ModelNode[] = [...uses].map(([ref, u]) => {
    const option = optionOf.get(ref) ?? null;
    return {
      id: `model:${ref}`,
      ref,
      option,
      provider: provider_key(ref, option),
      state: model_state(option),
      usedBy: u.map(({ role, position }) => ({ role, position })),
      y: rows.get(ref)!,
    };
  });
  models.sort((a, b) => a.y - b.y);
  const present = HAND_ON.filter((name) => table.roles.some((r) => r.role === name));
  for (let i = 0; i + 1 < present.length; i += 1) {
    edges.push({ id: `role:${present[i]}->role:${present[i + 1]}`, kind: 'flow', from: `role:${present[i]}`, to: `role:${present[i + 1]}`, position: 0 });
  }
  if (present.includes('coder') && table.roles.some((r) => r.role === 'subagent')) {
    edges.push({ id: 'role:coder->role:subagent', kind: 'spawn', from: 'role:coder', to: 'role:subagent', position: 0 });
  }
  const modelRows = models.length > 0 ? Math.ceil(models.at(-1)!.y + 1) : 0;
  return { roles, models, edges, providers: providers_of(models.map((m) => m.provider)), rows: Math.max(roles.length, modelRows) };
}

/** An order edge's cubic curve from the role's right edge to the model's left edge. */
export function order_path(roleY: number, modelY: number): string {
  const a = roleY * ROW_PX + NODE_H / 2;
  const b = modelY * ROW_PX + NODE_H / 2;
  return `M ${ROLE_X + ROLE_W} ${a} C ${CURVE_X} ${a} ${CURVE_X} ${b} ${MODEL_X} ${b}`;
}

/** A flow (x 26) or spawn (x 16) edge on the left: out of one role, down and back into the next. */
export function side_path(fromY: number, toY: number, kind: 'flow' | 'spawn'): string {
  const x = kind === 'flow' ? 26 : 16;
  const a = fromY * ROW_PX + NODE_H / 2;
  const b = toY * ROW_PX + NODE_H / 2;
  return `M ${ROLE_X} ${a} H ${x} V ${b} H ${ROLE_X - 2}`;
}

/** Where an order edge's number sits: stepped right by position, halfway between the rows. */
export function number_place(position: number, roleY: number, modelY: number): { x: number; y: number } {
  return { x: CURVE_X + 22 * Math.min(position, 3) - 22, y: ((roleY + modelY) / 2) * ROW_PX + NODE_H / 2 };
}

/** The order with `ref` put at `position`, swapping places when it is already in it. */
export function put_at(order: readonly string[], position: number, ref: string): string[] {
  const out = [...order];
  const was = out.indexOf(ref);
  if (was === position) return out;
  if (was >= 0) {
    out[was] = out[position]!;
    out[position] = ref;
    return out;
  }
  out[position] = ref;
  return out;
}

export const option_label = (ref: string, option: Option | null | undefined) => option?.label ?? short_name(ref);
export const role_display = (role: string, label: string) => (role === 'local_reviewer' ? 'Reviewer' : label);

/** Says the number the button shows, so the button can be asked for by what it shows. */
export function number_label(roleLabel: string, position: number, model: string): string {
  return `${roleLabel}'s choice ${position + 1}: ${model}. Drag onto another model to put it here.`;
}

export function role_node_texts(row: Row, order: readonly string[], autoActive: boolean, labelOf: (ref: string) => string) {
  const tags: string[] = [];
  const aria: string[] = [`Role ${row.label}`];
  if (order.length === 0) aria.push('no model');
  else aria.push(`uses ${order.slice(0, 1).map(labelOf)[0]}${order.length > 1 ? `, then ${order.slice(1).map(labelOf).join(', then ')}` : ''}`);
  if (row.pinned) {
    tags.push('pinned');
    aria.push('pinned');
  } else if (row.source === 'auto' && autoActive) tags.push('auto');
  if (row.role === 'subagent' && row.parallel) {
    tags.push(`${row.parallel} at once`);
    aria.push(`${row.parallel} at once`);
  }
  if (row.role === 'coder' && row.subagents !== null && row.subagents !== undefined) {
    tags.push(row.subagents === 0 ? 'no subagents' : `≤${row.subagents} subagents`);
    aria.push(row.subagents === 0 ? 'no subagents' : `up to ${row.subagents} subagents`);
  }
  return { tags, aria: aria.join(', ') };
}

/** The tier is shown on the node, so it is said right after the label: the name holds the visible text in its order. */
export function model_node_aria(m: ModelNode, tier: string, providers: readonly Provider[], roleLabel: (role: string) => string): string {
  const provider = providers.find((p) => p.key === m.provider)?.label ?? m.provider;
  const uses = m.usedBy.map((u) => `${ordinal(u.position + 1)} for ${roleLabel(u.role)}`);
  return [`Model ${option_label(m.ref, m.option)}`, tier, provider, m.state, ...uses].join(', ');
}

// ---- the role panel's working copy, and saving it ----

export interface WorkingCopy {
  order: string[];
  parallel: number | null;
  subagents: number | null;
  pinned: boolean;
}

export const MAX_ORDER = 9;

export function working_copy(row: Row, chatOrder: readonly string[] | null = null): WorkingCopy {
  return {
    order: chatOrder && row.role === 'coder' ? [...chatOrder] : row_order(row),
    parallel: row.parallel ?? null,
    subagents: row.subagents ?? null,
    pinned: row.pinned,
  };
}

const same_order = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((x, i) => x === b[i]);

export function copy_changed(row: Row, copy: WorkingCopy, chatOrder: readonly string[] | null = null): boolean {
  const base = working_copy(row, chatOrder);
  return !same_order(base.order, copy.order) || base.pinned !== copy.pinned || base.parallel !== copy.parallel || base.subagents !== copy.subagents;
}

/** Choosing a model in the panel: first, the rest kept in order; a single role keeps only it. */
export function choose_first(copy: WorkingCopy, ref: string, single: boolean): WorkingCopy {
  const order = single ? [ref] : [ref, ...copy.order.filter((r) => r !== ref)].slice(0, MAX_ORDER);
  return { ...copy, order };
}

export const clamp = (n: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, Math.round(n)));

export type SaveCall =
  | { op: 'setSessionRouting'; args: [string, { kind: 'order'; order: string[] }] }
  | { op: 'setRoleModel'; args: [string, { primary: string; fallback: string[]; pinned: boolean }] }
  | { op: 'pinRoleModel'; args: [string, boolean] }
  | { op: 'setRoleLimits'; args: [string, { parallel: number | null } | { subagents: number | null }] };

/** The calls that save a working copy, in order. */
export function save_calls(
  row: Row,
  copy: WorkingCopy,
  { sessionId = null, chatOrder = null, autoActive }: { sessionId?: string | null; chatOrder?: readonly string[] | null; autoActive: boolean },
): SaveCall[] {
  const chatCoder = sessionId !== null && row.role === 'coder';
  const base = working_copy(row, chatCoder ? chatOrder : null);
  const calls: SaveCall[] = [];
  if (!same_order(base.order, copy.order) && copy.order.length > 0) {
    if (chatCoder) calls.push({ op: 'setSessionRouting', args: [sessionId!, { kind: 'order', order: copy.order }] });
    else {
      calls.push({
        op: 'setRoleModel',
        args: [row.role, { primary: copy.order[0]!, fallback: row.single ? [] : copy.order.slice(1), pinned: copy.pinned || !autoActive }],
      });
    }
  } else if (base.pinned !== copy.pinned) calls.push({ op: 'pinRoleModel', args: [row.role, copy.pinned] });
  if (row.role === 'subagent' && base.parallel !== copy.parallel) calls.push({ op: 'setRoleLimits', args: [row.role, { parallel: copy.parallel }] });
  if (row.role === 'coder' && base.subagents !== copy.subagents) calls.push({ op: 'setRoleLimits', args: [row.role, { subagents: copy.subagents }] });
  return calls;
}

// ---- texts of a row ----

export function runner_line(ref: string): string {
  const harness = HARNESS_REF.exec(ref);
  if (harness) {
    const name = { 'claude-code': 'Claude Code', hermes: 'Hermes Agent', pi: 'pi' }[harness[1] as 'claude-code' | 'hermes' | 'pi'];
    return `${name} runs ${short_name(ref)}`;
  }
  if (ref.startsWith('claude')) return 'Claude Code on your Claude account';
  if (ref.startsWith('codex')) return 'Codex CLI on your ChatGPT sign-in';
  return `Vantrel's own loop runs ${short_name(ref)}`;
}

export function status_line(row: Row, cloud: RoleTable['cloud']): string | null {
  if (row.moved) return `Moved off ${short_name(row.moved.from)}: ${row.moved.reason}. It moves back when that works again.`;
  if (row.source === 'default') {
    const main = cloud?.main === 'claude' ? 'Claude' : cloud?.main === 'codex' ? 'Codex' : 'Claude or Codex';
    return `Nobody set this, so ${main} does it.`;
  }
  if (row.source === 'none') return 'No model can do this yet: connect one above.';
  if (row.untested) return 'Its model is not tested yet; Vantrel uses it until a tested one is ready.';
  return null;
}

/** The measures of a model for the panels, label and value. */
export function measures(o: Option): [string, string][] {
  const pct = (x: number | null) => (x === null ? '—' : `${Math.round(x * 100)}%`);
  const cost =
    o.billing === 'free' ? 'free' : o.billing === 'subscription' ? (o.kind === 'codex' ? 'ChatGPT plan' : 'Claude plan') : o.outputUsdPerMtok === null ? 'priced' : `$${o.outputUsdPerMtok}/M out`;
  let state = o.healthy === false ? 'down' : 'answering';
  if (o.loaded) state += ', loaded';
  if (o.singleModelServer) state += ', one model at a time';
  if (o.fit === 'tight') state += ', tight fit';
  const out: [string, string][] = [
    ['Tier', o.claudeTier ?? (o.kind === 'codex' ? 'frontier' : o.tier ? (o.tierBasis === 'catalogue' ? `${o.tier} (expected)` : o.tier) : 'untested')],
    ['Tool calls', pct(o.tools)],
    ['JSON', pct(o.json)],
    ['Edits', pct(o.edits)],
    ['Speed', o.tokensPerSecond ? `${Math.round(o.tokensPerSecond)} tok/s` : o.speed],
    ['Context', o.contextTokens ? `${Math.round(o.contextTokens / 1000)}K` : '—'],
    ['Cost', cost],
  ];
  if (o.slots) out.push(['At once', `${o.slots} on its server`]);
  out.push(['State', state]);
  return out;
}

/** An action on the table: its reply replaces the shown one. */
export type Run = (call: (store: VantrelStore) => Promise<RoleTable | null | void>) => Promise<boolean>;

/** Options grouped by kind, for a picker's optgroups. */
export function grouped(entries: readonly PickerEntry[]) {
  const unlisted = entries.filter((e) => !e.option);
  return [
    ...OPTION_GROUPS.map((g) => ({ label: g.label, entries: entries.filter((e) => e.option?.kind === g.kind) })).filter((g) => g.entries.length > 0),
    ...(unlisted.length > 0 ? [{ label: 'Not listed', entries: unlisted }] : []),
  ];
}

