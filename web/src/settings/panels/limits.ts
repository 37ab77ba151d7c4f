// An endpoint's request limits as the editor holds them, the checks before saving, and the line that sums them up.

export type Unit = 'seconds' | 'minutes';

export interface LimitInput {
  value: string;
  unit: Unit;
}

export interface LimitsForm {
  idle: LimitInput;
  first: LimitInput;
  total: LimitInput;
  noTotal: boolean;
  context: string;
  /** "auto" decides from the address */
  who: 'auto' | 'self' | 'billed';
}

export const MAX_LIMIT_MS = 86_400_000;

const FIELD_NAMES = { idle: 'Idle timeout', first: 'First-byte timeout', total: 'Total time' } as const;

/** A duration as the editor shows it: whole minutes in minutes, else seconds. */
export function limit_input(ms: number): LimitInput {
  if (ms > 0 && ms % 60_000 === 0) return { value: String(ms / 60_000), unit: 'minutes' };
  return { value: String(Math.round(ms / 100) / 10), unit: 'seconds' };
}

export function limits_form(limits: { idleTimeoutMs: number; firstByteTimeoutMs: number; timeoutMs: number; contextTokens?: number | undefined } | undefined, selfHosted: boolean | null | undefined): LimitsForm {
  const l = limits ?? { idleTimeoutMs: 120_000, firstByteTimeoutMs: 300_000, timeoutMs: 0 };
  return {
    idle: limit_input(l.idleTimeoutMs),
    first: limit_input(l.firstByteTimeoutMs),
    total: l.timeoutMs === 0 ? { value: '60', unit: 'minutes' } : limit_input(l.timeoutMs),
    noTotal: l.timeoutMs === 0,
    context: l.contextTokens ? String(l.contextTokens) : '',
    who: selfHosted === true ? 'self' : selfHosted === false ? 'billed' : 'auto',
  };
}

function duration_ms(name: keyof typeof FIELD_NAMES, input: LimitInput): number | string {
  const field = FIELD_NAMES[name];
  const text = input.value.trim();
  // "1,5" is a decimal comma, which a number here is not written with
  if (/^\d+,\d+$/.test(text)) return `${field}: write the decimal with a point, like ${text.replace(',', '.')}`;
  const n = text === '' ? NaN : Number(text);
  if (!Number.isFinite(n) || n <= 0) return `${field}: enter a number greater than 0`;
  const ms = Math.round(n * (input.unit === 'minutes' ? 60_000 : 1000));
  if (ms < 1000) return `${field}: at least 1 seconds`;
  if (ms > MAX_LIMIT_MS) return `${field}: at most 24 hours`;
  return ms;
}

export interface LimitsBody {
  idleTimeoutMs: number;
  firstByteTimeoutMs: number;
  timeoutMs: number;
  contextTokens: number | null;
  selfHosted: boolean | null;
}

/** The first failing check's message, or the body to save. */
export function check_limits(form: LimitsForm): { error: string } | { body: LimitsBody } {
  const idle = duration_ms('idle', form.idle);
  if (typeof idle === 'string') return { error: idle };
  const first = duration_ms('first', form.first);
  if (typeof first === 'string') return { error: first };
  let total = 0;
  if (!form.noTotal) {
    const t = duration_ms('total', form.total);
    if (typeof t === 'string') return { error: t };
    total = t;
  }
  const context = form.context.trim();
  let contextTokens: number | null = null;
  if (context !== '') {
    const n = /^\d+$/.test(context) ? Number(context) : NaN;
    if (!(n >= 2000 && n <= 10_000_000)) return { error: 'Context: a whole number from 2000 to 10000000, or empty for automatic' };
    contextTokens = n;
  }
  return {
    body: {
      idleTimeoutMs: idle,
      firstByteTimeoutMs: first,
      timeoutMs: total,
      contextTokens,
      selfHosted: form.who === 'auto' ? null : form.who === 'self',
    },
  };
}

/** Milliseconds in whole minutes when they are whole minutes, else in seconds. */
export function limit_text(ms: number): string {
  if (ms % 60_000 === 0) return `${ms / 60_000} min`;
  return `${Math.round(ms / 1000)} s`;
}

export function limits_line(l: { idleTimeoutMs: number; firstByteTimeoutMs: number; timeoutMs: number; contextTokens?: number | undefined }): string {
  const parts = [
    `A request ends after ${limit_text(l.idleTimeoutMs)} without output, or ${limit_text(l.firstByteTimeoutMs)} before the reply starts`,
    l.timeoutMs > 0 ? `; or at ${limit_text(l.timeoutMs)} in all` : '; never for taking long',
  ];
  let line = parts.join('');
  if (l.contextTokens) line += ` · context ${l.contextTokens} tokens`;
  return line;
}
