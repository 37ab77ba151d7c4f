import { ANTHROPIC_API_DOMAIN } from './build-settings';
import { role_name } from './work-texts';

// How a model reference is named and classified, and the routing presets.

export type ModelKind = 'local' | 'claude' | 'codex' | 'other';

export const MODEL_KIND_LABELS: Readonly<Record<ModelKind, string>> = {
  local: 'local',
  claude: 'Claude',
  codex: 'ChatGPT',
  other: 'other',
};

export const MODEL_GROUPS = [
  { id: 'local', label: 'Local models' },
  { id: 'claude', label: 'Claude' },
  { id: 'claude-code', label: 'Claude Code on a model server (advanced)' },
  { id: 'hermes', label: 'Hermes Agent on a model server (advanced)' },
  { id: 'pi', label: 'pi on a model server (advanced)' },
  { id: 'codex', label: 'Codex' },
  { id: 'hosted', label: 'Hosted APIs (priced)' },
] as const;

const EXTRA_ROLE_LABELS: Readonly<Record<string, string>> = {
  takeover: 'Takeover',
  advisor: 'Advisor',
  account: 'Claude account',
};

/** A role's label: the extra routing roles by name, any other capitalised with "_" as spaces. */
export const role_label = (role: string) => EXTRA_ROLE_LABELS[role] ?? role_name(role);

const HARNESSES = ['claude-code@', 'hermes@', 'pi@'] as const;
const harness_of = (ref: string) => HARNESSES.find((h) => ref.startsWith(h));

export function model_label(ref: string): string {
  if (/^claude(?:$|[:@])/.test(ref)) return 'Claude';
  if (/^codex(?:$|:)/.test(ref)) return 'Codex';
  const harness = harness_of(ref);
  const rest = harness ? ref.slice(harness.length) : ref;
  const colon = rest.indexOf(':');
  return colon > 0 ? rest.slice(colon + 1) : rest;
}

/** Splits at the first ":": the endpoint and the model ("" when none). */
export function split_ref(ref: string): { endpoint: string; model: string } {
  const colon = ref.indexOf(':');
  return colon < 0 ? { endpoint: ref, model: '' } : { endpoint: ref.slice(0, colon), model: ref.slice(colon + 1) };
}

const HOST_MACHINE_NAMES = new Set(['host.docker.internal', 'host.containers.internal']);

function dotted_quad(host: string): number[] | null {
  const parts = host.split('.');
  if (parts.length !== 4 || !parts.every((p) => /^\d{1,3}$/.test(p))) return null;
  const n = parts.map(Number);
  return n.every((v) => v <= 255) ? n : null;
}

function host_of(url: string): string | null {
  try {
    return new URL(url).hostname.toLowerCase();
  } catch {
    return null;
  }
}

export function is_local_address(url: string): boolean {
  const host = host_of(url);
  if (!host) return false;
  if (host === 'localhost' || host === '::1' || host === '[::1]' || HOST_MACHINE_NAMES.has(host)) return true;
  const ip = dotted_quad(host);
  if (ip) {
    const [a, b] = ip as [number, number, number, number];
    return a === 127 || a === 10 || (a === 192 && b === 168) || (a === 172 && b >= 16 && b <= 31) || ip.every((v) => v === 0);
  }
  return /^[a-z0-9-]+\.(local|lan|home\.arpa)$/.test(host);
}

export interface EndpointLike {
  name: string;
  baseUrl: string;
  tags: readonly string[];
}

function is_anthropic(url: string): boolean {
  const host = host_of(url);
  return host !== null && (host === ANTHROPIC_API_DOMAIN || host.endsWith(`.${ANTHROPIC_API_DOMAIN}`));
}

export function endpoint_kind(e: EndpointLike): ModelKind {
  if (e.name === 'claude' || e.tags.includes('claude') || is_anthropic(e.baseUrl)) return 'claude';
  if (e.tags.includes('local') || is_local_address(e.baseUrl)) return 'local';
  return 'other';
}

/**
 * The kind of a reference. An option may say what it is: a declared claude or
 * codex wins, and an option that does not declare one is never taken for the
 * user's own Claude or ChatGPT (a priced "claude-…" model elsewhere stays other).
 */
export function ref_kind(
  ref: string,
  endpoints: readonly EndpointLike[],
  option?: { kind?: ModelKind | null | undefined },
): ModelKind {
  if (option && (option.kind === 'claude' || option.kind === 'codex')) return option.kind;
  const named = (name: string) => {
    const e = endpoints.find((x) => x.name === name);
    return e ? endpoint_kind(e) : 'other';
  };
  let kind: ModelKind;
  const harness = harness_of(ref);
  if (harness) kind = named(split_ref(ref.slice(harness.length)).endpoint);
  else {
    const { endpoint, model } = split_ref(ref);
    const base = endpoint.split('@')[0] ?? endpoint;
    if (base === 'claude' || model.startsWith('claude')) kind = 'claude';
    else if (base === 'codex') kind = 'codex';
    else kind = named(endpoint);
  }
  if (option && (kind === 'claude' || kind === 'codex')) return 'other';
  return kind;
}

// Presets.

export const BUILT_IN_PRESETS = [
  'frugal',
  'balanced',
  'advisor',
  'max_quality',
  'offline',
  'claude_only',
  'cheapest_first',
  'claude_led',
] as const;
export type BuiltInPreset = (typeof BUILT_IN_PRESETS)[number];
export const is_built_in = (name: string): name is BuiltInPreset => (BUILT_IN_PRESETS as readonly string[]).includes(name);

export interface PresetInfo {
  value: string;
  label: string;
  description: string;
  short: string;
}

export const PRESETS: readonly PresetInfo[] = [
  { value: 'frugal', label: 'Frugal', description: 'Local models do everything; Claude only does the final review.', short: 'frugal' },
  {
    value: 'balanced',
    label: 'Balanced',
    description: 'Local models draft and test; Claude plans, unblocks and reviews. The default.',
    short: 'balanced',
  },
  {
    value: 'advisor',
    label: 'Advisor',
    description: 'Local models drive everything; Claude only plans, advises after repeated failures, and reviews.',
    short: 'advisor',
  },
  { value: 'max_quality', label: 'Max quality', description: 'Claude plans and codes; local models test and summarise.', short: 'max quality' },
  { value: 'offline', label: 'Local only', description: 'Local models only: no Claude calls at all.', short: 'local only' },
  { value: 'claude_only', label: 'Claude only', description: 'Every role runs on Claude.', short: 'Claude only' },
  {
    value: 'cheapest_first',
    label: 'Cheapest first',
    description:
      'The cheapest model good enough for each step, local first; failures escalate to Claude Haiku, Sonnet, then Opus. Subagents and parallel parts.',
    short: 'cheapest first',
  },
  {
    value: 'claude_led',
    label: 'Claude-led',
    description: 'Claude plans and codes; easy subtasks go to local or cheaper models as subagents.',
    short: 'Claude-led',
  },
];

export type Who = 'claude' | 'local' | 'checks';

export interface PipelineStep {
  label: string;
  who: Who;
  /** A bar split between `who` (its share on the left) and `right`. */
  right?: Who | undefined;
  share?: number | undefined;
  weight: number;
}

export interface Pipeline {
  name: string;
  tagline: string;
  description: string;
  steps: readonly PipelineStep[];
}

const one = (label: string, who: Who, weight = 1): PipelineStep => ({ label, who, weight });
const split = (label: string, who: Who, share: number, right: Who, weight = 1): PipelineStep => ({ label, who, share, right, weight });
const CHECKS = one('Checks', 'checks');

export const PRESET_PIPELINES: Readonly<Record<BuiltInPreset, Pipeline>> = {
  claude_only: {
    name: 'Claude only',
    tagline: 'Claude only',
    description: "Plain Claude Code, with Vantrel's sandbox and approvals.",
    steps: [one('Plan', 'claude'), one('Code', 'claude', 2), CHECKS, one('Review', 'claude')],
  },
  max_quality: {
    name: 'Max quality',
    tagline: 'Max quality: Claude leads, local models help',
    description: 'Claude leads and codes; delegates tests, summaries and search to local models.',
    steps: [one('Plan', 'claude'), split('Code + helpers', 'claude', 0.6, 'local', 2), CHECKS, one('Review', 'local'), one('Final', 'claude')],
  },
  claude_led: {
    name: 'Claude-led',
    tagline: 'Claude-led: Claude codes, helpers take the easy parts',
    description:
      'Claude plans and codes on the tier the work needs; easy subtasks go to local or cheaper models as subagents.',
    steps: [one('Plan', 'claude'), split('Code + subagents', 'claude', 0.5, 'local', 2), CHECKS, one('Escalate', 'claude')],
  },
  cheapest_first: {
    name: 'Cheapest first',
    tagline: 'Cheapest first: the cheapest model good enough, then up',
    description:
      'Each step goes to the cheapest model good enough for it, local first; failures climb to stronger models, Claude Haiku, Sonnet, then Opus.',
    steps: [
      split('Plan', 'local', 0.5, 'claude'),
      one('Code + parts in parallel', 'local', 2),
      CHECKS,
      split('Escalate', 'local', 0.4, 'claude'),
      one('Final', 'claude'),
    ],
  },
  balanced: {
    name: 'Balanced',
    tagline: 'Balanced: local codes, Claude reviews',
    description: 'Local drafts and fixes. If the fix loops fail, Claude takes over the task.',
    steps: [one('Plan', 'local'), one('Code + fix loops', 'local', 2), CHECKS, one('Review', 'local'), one('Final', 'claude')],
  },
  advisor: {
    name: 'Advisor',
    tagline: 'Advisor: local drives, Claude advises',
    description: 'A local model drives; Claude is consulted at the plan, after failures, and at the end.',
    steps: [split('Plan', 'local', 0.5, 'claude'), one('Code (asks when stuck)', 'local', 2), CHECKS, one('Final', 'claude')],
  },
  frugal: {
    name: 'Frugal',
    tagline: 'Frugal: local does it, Claude signs off',
    description: 'Everything local; Claude only signs off at the end.',
    steps: [one('Plan', 'local'), one('Code', 'local', 2), CHECKS, one('Review', 'local'), one('Final', 'claude')],
  },
  offline: {
    name: 'Local only',
    tagline: 'Local only: no Claude calls',
    description: 'No frontier calls at all.',
    steps: [one('Plan', 'local'), one('Code', 'local', 2), CHECKS, one('Review', 'local')],
  },
};

export interface CustomPreset {
  name: string;
  label?: string | undefined;
  description?: string | undefined;
  base?: string | undefined;
  tiers?: 'off' | 'cheapest' | undefined;
  subagents?:
    | {
        enabled?: boolean | undefined;
        frontier?: 'never' | 'hard' | 'any' | 'only' | undefined;
        split?: boolean | undefined;
        best_of?: number | undefined;
        max_depth?: number | undefined;
        max_parallel?: number | undefined;
        max_per_task?: number | undefined;
      }
    | undefined;
}

export function preset_pipeline(name: string, customs: readonly CustomPreset[] = []): Pipeline {
  if (is_built_in(name)) return PRESET_PIPELINES[name];
  const custom = customs.find((c) => c.name === name);
  if (!custom) return PRESET_PIPELINES.balanced;
  const base = PRESET_PIPELINES[custom.base && is_built_in(custom.base) ? custom.base : 'balanced'];
  return {
    name: custom.name,
    tagline: `${custom.label || custom.name}: your preset, on ${base.name}`,
    description: custom.description || base.description,
    steps: base.steps,
  };
}

const FRONTIER: Readonly<Record<string, string>> = {
  never: 'local models for subtasks',
  hard: 'Claude for hard subtasks',
  only: 'Claude for every subtask',
  any: 'any model for subtasks',
};

export function preset_summary(p: CustomPreset): string[] {
  const s = p.subagents ?? {};
  const out: string[] = [];
  if (p.tiers === 'cheapest') out.push('cheapest model first');
  if (s.enabled) {
    out.push(`subagents (${s.max_parallel ?? 2} at once, ${s.max_depth ?? 2} deep)`);
    out.push(FRONTIER[s.frontier ?? 'never']!);
    if (s.split) out.push('parts in parallel');
    if ((s.best_of ?? 1) > 1) out.push(`best of ${s.best_of}`);
  }
  return out;
}

const RANGES = { best_of: [1, 5], max_depth: [1, 3], max_parallel: [1, 8], max_per_task: [1, 32] } as const;
export const NAME_RULE = 'Lowercase letters, digits, "_" and "-", starting with a letter (up to 32)';

/** The preset form's errors by field ("name", "best_of", …); empty when it may be saved. */
export function check_preset_form(form: {
  name: string;
  subagents?: Partial<Record<keyof typeof RANGES, unknown>> | undefined;
}): Record<string, string> {
  const errors: Record<string, string> = {};
  if (!/^[a-z][a-z0-9_-]{0,31}$/.test(form.name)) errors.name = NAME_RULE;
  else if (is_built_in(form.name)) errors.name = 'That is a built-in preset; pick another name';
  for (const [field, [low, high]] of Object.entries(RANGES)) {
    const v = form.subagents?.[field as keyof typeof RANGES];
    if (v === undefined) continue;
    if (typeof v !== 'number' || !Number.isInteger(v) || v < low || v > high) errors[field] = `A whole number from ${low} to ${high}`;
  }
  return errors;
}

export function copy_preset<P extends CustomPreset>(p: P): P {
  return { ...p, name: `${p.name}-copy`, label: `${p.label || p.name} (copy)` };
}

export type MainCloud = 'claude' | 'codex' | null | undefined;

const SEP = '(?:,? then |, | before )';
const CLAUDE_WORDS = new RegExp(`Claude Haiku${SEP}Sonnet${SEP}Opus|\\bClaude\\b`, 'g');

/** Preset texts name Claude; with Codex (or no cloud) as the main cloud they name that instead. */
export function cloud_wording(text: string, cloud: MainCloud): string {
  if (cloud === 'claude') return text;
  const name = cloud === 'codex' ? 'Codex' : 'Claude or Codex';
  return text.replace(CLAUDE_WORDS, (m) => (m === 'Claude' ? name : `${name}'s stronger models`));
}

export function preset_options(cloud: MainCloud, customs: readonly CustomPreset[] = []): PresetInfo[] {
  const builtIn = PRESETS.map((p) => ({ ...p, label: cloud_wording(p.label, cloud), description: cloud_wording(p.description, cloud) }));
  const own = customs
    .filter((c) => !is_built_in(c.name))
    .map((c) => ({ value: c.name, label: c.label || c.name, description: c.description ?? '', short: c.label || c.name }));
  return [...builtIn, ...own];
}
