import { preset_options, type PresetInfo } from '../model/model-refs';
import { parse_money } from '../model/validators';
import { SETTINGS_KEYS, type FieldDef, type SelectOption } from './settings-model';

// The generic settings form as data: what each field shows, what it parses to, and the change set to save.

export type SettingsTree = Readonly<Record<string, unknown>>;

export interface SettingsViewLike {
  current: SettingsTree;
  saved: SettingsTree;
  restartRequired: boolean;
}

/** A dotted path's value, or undefined when any step is missing. */
export function get_path(tree: SettingsTree | null | undefined, key: string): unknown {
  let at: unknown = tree;
  for (const part of key.split('.')) {
    if (at === null || typeof at !== 'object') return undefined;
    at = (at as Record<string, unknown>)[part];
  }
  return at;
}

/** The saved value when present, else the running one. */
export const view_value = (view: SettingsViewLike, key: string): unknown => {
  const saved = get_path(view.saved, key);
  return saved !== undefined ? saved : get_path(view.current, key);
};

export type FieldInput = string | boolean;

/** A value as the form's control holds it. */
export function field_text(value: unknown): FieldInput {
  if (typeof value === 'boolean') return value;
  if (value === undefined || value === null) return '';
  return String(value);
}

export type Parsed = { ok: true; value: unknown } | { ok: false };

const DIGITS = /^\d+$/;

export function parse_field(field: FieldDef, input: FieldInput): Parsed {
  const c = field.control;
  if (c.kind === 'toggle') return { ok: true, value: input === true };
  const text = typeof input === 'string' ? input.trim() : '';
  switch (c.kind) {
    case 'whole': {
      if (!DIGITS.test(text)) return { ok: false };
      const n = Number(text);
      return n >= c.min && n <= c.max ? { ok: true, value: n } : { ok: false };
    }
    case 'budget': {
      const amount = text.replace(/^\$\s*/, '');
      if (amount === '') return { ok: true, value: null };
      // whole cents only, and no more than a number holds exactly
      const cents = parse_money(amount, 2);
      return cents.ok ? { ok: true, value: cents.value / 100 } : { ok: false };
    }
    case 'select':
      if (text === '' && c.nullable) return { ok: true, value: null };
      return c.options.some((o) => o.value === text && text !== '') ? { ok: true, value: text } : { ok: false };
    case 'model':
      return { ok: true, value: text === '' ? null : text };
    case 'preset':
      return text === '' ? { ok: false } : { ok: true, value: text };
  }
}

export function invalid_text(field: FieldDef): string {
  const c = field.control;
  if (c.kind === 'whole') return `Enter a whole number from ${c.min} to ${c.max}.`;
  if (c.kind === 'budget') return 'Enter an amount in dollars, like 2.50, or leave it empty for no limit.';
  return 'Pick one of the options.';
}

const same = (a: unknown, b: unknown) => (a ?? null) === (b ?? null);

export interface FieldRow {
  field: FieldDef;
  input: FieldInput;
  /** null while the field is neither in the view nor edited */
  parsed: Parsed | null;
  invalid: boolean;
  /** "edited, not saved" */
  edited: boolean;
  /** "changed, applies after restart": saved differs from running */
  pendingRestart: boolean;
  running: string;
}

export interface FormState {
  rows: FieldRow[];
  /** key → parsed value, for every field that differs from the view */
  changes: Record<string, unknown>;
  changeCount: number;
  invalidCount: number;
}

export interface FormContext {
  presets?: readonly PresetInfo[];
}

/** The form from the view and the texts edited so far (by key). */
export function settings_form(
  fields: readonly FieldDef[],
  view: SettingsViewLike,
  edits: Readonly<Record<string, FieldInput>>,
  context: FormContext = {},
): FormState {
  const changes: Record<string, unknown> = {};
  let invalidCount = 0;
  const rows = fields.map((field): FieldRow => {
    const start = view_value(view, field.key);
    const isEdited = Object.hasOwn(edits, field.key);
    const input = isEdited ? edits[field.key]! : field_text(start);
    const parsed = start !== undefined || isEdited ? parse_field(field, input) : null;
    const invalid = parsed !== null && !parsed.ok;
    if (invalid) invalidCount += 1;
    const differs = parsed !== null && parsed.ok && !same(parsed.value, start);
    if (differs && SETTINGS_KEYS.includes(field.key)) changes[field.key] = parsed.value;
    const running = get_path(view.current, field.key);
    const saved = get_path(view.saved, field.key);
    return {
      field,
      input,
      parsed,
      invalid,
      edited: invalid || differs,
      pendingRestart: saved !== undefined && !same(saved, running),
      running: running_value(field, running, context),
    };
  });
  return { rows, changes, changeCount: Object.keys(changes).length, invalidCount };
}

/** Dotted keys written back as the nested object a save takes. */
export function nest_changes(changes: Readonly<Record<string, unknown>>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(changes)) {
    const parts = key.split('.');
    let at = out;
    for (const part of parts.slice(0, -1)) {
      const next = at[part];
      at = (at[part] = next && typeof next === 'object' ? next : {}) as Record<string, unknown>;
    }
    at[parts[parts.length - 1]!] = value;
  }
  return out;
}

export function save_label(changeCount: number, saving: boolean): string {
  if (saving) return 'Saving…';
  if (changeCount === 0) return 'Save';
  return `Save ${changeCount} change${changeCount === 1 ? '' : 's'}`;
}

export const can_save = (form: FormState, saving: boolean) => form.changeCount > 0 && form.invalidCount === 0 && !saving;

export const invalid_hint = (invalidCount: number) =>
  invalidCount === 0 ? null : `Fix the marked ${invalidCount === 1 ? 'field' : 'fields'} to save.`;

// Running values.

export function duration_text(minutes: number): string {
  if (minutes < 1) return `${Math.max(1, Math.round(minutes * 60))} s`;
  if (minutes < 60) return `${Math.round(minutes)} min`;
  const h = Math.floor(minutes / 60);
  const m = Math.round(minutes - h * 60);
  return m === 0 ? `${h} h` : `${h} h ${m} min`;
}

const NO_LIMIT = 'No limit (until you stop it)';
export const NO_FAST_MODEL = 'None: the usual model';

export function running_value(field: FieldDef, value: unknown, context: FormContext = {}): string {
  if (value === undefined) return '—';
  const c = field.control;
  const key = field.key;
  switch (c.kind) {
    case 'preset': {
      const presets = context.presets ?? preset_options('claude');
      return presets.find((p) => p.value === value)?.label ?? String(value);
    }
    case 'budget':
      return typeof value === 'number' ? `$${value.toFixed(2)}` : 'No limit';
    case 'model':
      return value === null || value === '' ? NO_FAST_MODEL : String(value);
    case 'toggle':
      return value === true ? 'On' : 'Off';
    case 'select':
      return c.options.find((o) => o.value === (value ?? ''))?.label ?? String(value);
    case 'whole': {
      const n = Number(value);
      if (key.endsWith('_percent')) return `${n}%`;
      if (key === 'limits.max_time_min') return n === 0 ? NO_LIMIT : duration_text(n);
      if (key === 'watchdog.stuck_after_min') return n === 0 ? 'Off' : duration_text(n);
      if (key.endsWith('max_turns')) return n === 0 ? NO_LIMIT : `${n} turns`;
      return String(n);
    }
  }
}

// The fast-model drop-down.

const CLOUD_ENDPOINT = (name: string) => name === 'claude' || name === 'codex' || name.startsWith('claude@');

export function model_options(
  value: string,
  endpoints: readonly { name: string; health: { models: readonly string[] } | null }[],
): SelectOption[] {
  const listed = endpoints
    .filter((e) => !CLOUD_ENDPOINT(e.name))
    .flatMap((e) => (e.health?.models ?? []).map((m) => `${e.name}:${m}`));
  const options: SelectOption[] = [{ value: '', label: NO_FAST_MODEL }];
  if (value !== '' && !listed.includes(value)) options.push({ value, label: value });
  return [...options, ...listed.map((m) => ({ value: m, label: m }))];
}
