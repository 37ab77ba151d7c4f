// The checks forms make before anything is sent. Each gives null when the
// value is fine, else the short sentence shown beside the field; the form
// keeps what was typed and disables its submit while a sentence stands.

import { z } from 'zod';

export type Refusal = string | null;

const segmenter = typeof Intl !== 'undefined' && 'Segmenter' in Intl ? new Intl.Segmenter('en', { granularity: 'grapheme' }) : null;

/** Characters as a reader counts them: a flag or a family emoji is one. */
export function grapheme_count(text: string): number {
  // Plain ASCII is one grapheme a character but for CR LF; segmenting a long mail is slow.
  if (/^[\x00-\x7f]*$/.test(text)) return text.length - (text.match(/\r\n/g)?.length ?? 0);
  if (!segmenter) return [...text].length;
  let n = 0;
  for (const _ of segmenter.segment(text)) n += 1;
  return n;
}

/** The first refusal of several checks, or null. */
export function first_refusal(...refusals: Refusal[]): Refusal {
  return refusals.find((r) => r !== null) ?? null;
}

export function check_required(text: string, what: string): Refusal {
  return text.trim() === '' ? `Fill in the ${what}.` : null;
}

/** At most `max` characters (graphemes); blank is not this check's business. */
export function check_length(text: string, max: number, what = 'text'): Refusal {
  // never more graphemes than code units: short texts need no counting
  if (text.length <= max) return null;
  const n = grapheme_count(text);
  const over = n - max;
  return over > 0 ? `The ${what} is ${over.toLocaleString('en')} ${over === 1 ? 'character' : 'characters'} over the limit of ${max.toLocaleString('en')}.` : null;
}

/** A web address a browser or phone may open: http or https with a host, nothing else. */
export function check_http_url(text: string, { required = true }: { required?: boolean } = {}): Refusal {
  const t = text.trim();
  if (t === '') return required ? 'Enter an http or https address.' : null;
  // a port past the last one is its own mistake, not a wrong kind of address
  const port = /^https?:\/\/(?:[^/?#@]*@)?(?:\[[^\]]*\]|[^/?#:]*):(\d+)(?:[/?#]|$)/i.exec(t)?.[1];
  if (port !== undefined && Number(port) > 65_535) return `There is no port ${port}: ports go from 1 to 65535.`;
  let url: URL;
  try {
    url = new URL(t);
  } catch {
    return 'Enter an http or https address.';
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return 'Enter an http or https address.';
  if (url.hostname === '') return 'Enter an http or https address.';
  return null;
}

/** An ISO 4217-style currency code: three letters, any case ("usd" is read as USD). */
export function check_currency(text: string): Refusal {
  return /^[A-Za-z]{3}$/.test(text.trim()) ? null : 'Enter the currency as three letters, like USD.';
}

export type Parsed<T> = { ok: true; value: T } | { ok: false; refusal: string };

/**
 * A typed amount as an integer count of minor units (cents for `digits` 2):
 * "12", "12.5", "12.50" are fine; "2.505", "1,5", "1e3" and amounts past the
 * largest exact integer are refused.
 */
export function parse_money(text: string, digits = 2): Parsed<number> {
  const t = text.trim();
  if (t === '') return { ok: false, refusal: 'Enter an amount.' };
  const hit = t.match(/^(\d+)(?:\.(\d+))?$/);
  if (!hit) return { ok: false, refusal: 'Enter an amount in digits, like 12.50.' };
  const whole = hit[1] ?? '0';
  const part = hit[2] ?? '';
  if (part.length > digits)
    return { ok: false, refusal: digits === 0 ? 'This currency has no cents.' : `Use at most ${digits} digits after the point.` };
  const minor = BigInt(whole) * 10n ** BigInt(digits) + BigInt(part.padEnd(digits, '0') || '0');
  if (minor > BigInt(Number.MAX_SAFE_INTEGER)) return { ok: false, refusal: 'That amount is too large.' };
  return { ok: true, value: Number(minor) };
}

/** A monthly cap is a month of days: it cannot sit under the daily cap. */
export function check_caps(daily: number | null, monthly: number | null): Refusal {
  if (daily === null || monthly === null) return null;
  return monthly < daily ? 'The monthly cap can’t be under the daily cap.' : null;
}

/** A time to schedule something for: now or later, never in the past. */
export function check_not_past(at: Date | null, now: number): Refusal {
  if (at === null) return null;
  if (Number.isNaN(at.getTime())) return 'Pick a date and time.';
  return at.getTime() < now - 60_000 ? 'Pick a time that hasn’t passed.' : null;
}

/** A name from a fixed set of characters; `rule` is how the help words the set. */
export function check_pattern(text: string, pattern: RegExp, rule: string): Refusal {
  return pattern.test(text) ? null : rule;
}

// The same rule as the engine's schema, so the page never passes an address it refuses.
const email = z.email();

/** An e-mail address as the engine reads one; blank is not this check's business. */
export function check_email(text: string): Refusal {
  const t = text.trim();
  if (t === '') return null;
  return email.safeParse(t).success ? null : 'Enter an e-mail address, like ana@example.com.';
}

export const PROMPT_MAX = 20_000;
export const CHECKS_MAX = 10;
export const CHECK_MAX = 2_000;

/** The prompt as typed; a longer text goes in as an attached file. */
export function check_prompt(text: string): Refusal {
  const r = check_length(text.trim(), PROMPT_MAX, 'message');
  return r && `${r} Attach a long text as a file instead.`;
}

/** Acceptance checks, one command a line: the lines that are not blank count. */
export function check_acceptance_checks(text: string): Refusal {
  const lines = text.split('\n').map((l) => l.trim()).filter((l) => l !== '');
  if (lines.length > CHECKS_MAX) return `A task takes up to ${CHECKS_MAX} checks; remove ${lines.length - CHECKS_MAX}.`;
  const long = lines.findIndex((l) => l.length > CHECK_MAX);
  return long < 0 ? null : `Check ${long + 1} is longer than ${CHECK_MAX.toLocaleString('en')} characters.`;
}

// Characters that hide or reorder the text around them: controls (tab and line breaks only in a
// text of lines), bidirectional embeddings, overrides and isolates, and line separators in a line.
const LINE_HIDDEN = /[\p{Cc}\u202a-\u202e\u2066-\u2069\u2028\u2029]/u;
const LINES_HIDDEN = /(?![\t\n\r])[\p{Cc}\u202a-\u202e\u2066-\u2069]/u;

/** A name or text as typed: no character that can hide or reorder what is around it. */
export function check_plain_text(text: string, what = 'text', { lines = false }: { lines?: boolean } = {}): Refusal {
  const hit = (lines ? LINES_HIDDEN : LINE_HIDDEN).exec(text);
  if (!hit) return null;
  const code = `U+${hit[0].codePointAt(0)!.toString(16).toUpperCase().padStart(4, '0')}`;
  return `The ${what} holds the control character ${code}, which can hide or reorder text; take it out.`;
}

/** A pasted key or token: one unbroken word of at least 8 characters (the ends may carry blanks). */
export function check_api_key(text: string, what = 'key'): Refusal {
  const t = text.trim();
  if (t === '') return null;
  if (/\s/.test(t)) return `A ${what} has no spaces: paste it whole, as the provider shows it.`;
  return t.length < 8 ? `That is too short for a ${what}: paste the whole ${what}.` : null;
}
