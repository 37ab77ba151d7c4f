// Business money. Amounts stay integers from the reply to the screen: minor
// units for payments, micros (millionths) for ads, grants, pools and limits.
// Typed amounts are parsed on their digits, never by multiplying a float, and
// a float appears only inside the final Intl call.

const MICROS = 1_000_000;

const ZERO_DIGITS = new Set(['bif', 'clp', 'djf', 'gnf', 'isk', 'jpy', 'kmf', 'krw', 'mga', 'pyg', 'rwf', 'ugx', 'vnd', 'vuv', 'xaf', 'xof', 'xpf']);
const THREE_DIGITS = new Set(['bhd', 'jod', 'kwd', 'omr', 'tnd']);

/** Digits after the decimal mark in a currency's minor unit. */
export function minor_digits(currency: string): number {
  const code = currency.toLowerCase();
  if (ZERO_DIGITS.has(code)) return 0;
  return THREE_DIGITS.has(code) ? 3 : 2;
}

let known: Set<string> | null = null;
function is_known_currency(code: string): boolean {
  known ??= new Set((Intl.supportedValuesOf?.('currency') ?? []).map((c) => c.toLowerCase()));
  return known.has(code.toLowerCase());
}

/** A payment amount in minor units: "$12.50", "¥1,200"; an unknown code reads "12.50 ABC". */
export function format_minor(amount: number, currency: string, opts: { whole?: boolean } = {}): string {
  const digits = minor_digits(currency);
  const value = amount / 10 ** digits;
  if (!is_known_currency(currency)) return `${value.toFixed(digits)} ${currency.toUpperCase()}`;
  const shown = opts.whole && Number.isInteger(value) ? 0 : digits;
  return new Intl.NumberFormat('en-US', {
    style: 'currency',
    currency: currency.toUpperCase(),
    minimumFractionDigits: shown,
    maximumFractionDigits: shown,
  }).format(value);
}

/** Micros in a currency ("usd" when none), as the locale shows it. */
export function format_micros(micros: number, currency: string | null | undefined): string {
  const code = (currency || 'usd').toUpperCase();
  try {
    return new Intl.NumberFormat('en', { style: 'currency', currency: code }).format(micros / MICROS);
  } catch {
    return `${(micros / MICROS).toFixed(2)} ${code}`;
  }
}

/** Digits with at most `decimals` places, as integer micros; null when not one, or past what a number holds exactly. */
function digits_to_micros(whole: string, fraction: string): number | null {
  const micros = Number(`${whole}${fraction.padEnd(6, '0')}`);
  return Number.isSafeInteger(micros) ? micros : null;
}

/** "12.50" → 12,500,000: trimmed digits with at most two decimals. */
export function parse_micros(text: string): number | null {
  const m = /^(\d+)(?:\.(\d{1,2}))?$/.exec(text.trim());
  return m ? digits_to_micros(m[1]!, m[2] ?? '') : null;
}

/** Three letters, stored in lower case. */
export function parse_currency(text: string): string | null {
  const code = text.trim();
  return /^[A-Za-z]{3}$/.test(code) ? code.toLowerCase() : null;
}

/** Ads money: the currency's usual decimals with thousands separators, a space and the code: "1,500.25 USD". */
export function format_ads_money(micros: number, currency: string): string {
  const digits = minor_digits(currency);
  const amount = new Intl.NumberFormat('en-US', { minimumFractionDigits: digits, maximumFractionDigits: digits }).format(micros / MICROS);
  return `${amount} ${currency.toUpperCase()}`;
}

/**
 * A typed ads amount: "." is the decimal mark and commas only group three
 * digits ("1,500.25"), so "1,5" is refused rather than read as 15.
 */
export function parse_ads_amount(text: string): number | null {
  const m = /^(\d{1,3}(?:,\d{3})+|\d+)(?:\.(\d{1,6}))?$/.exec(text.trim());
  return m ? digits_to_micros(m[1]!.replaceAll(',', ''), m[2] ?? '') : null;
}

/** "+12 %", "−50 %", "new" after nothing; null when both are 0. */
export function change_percent(current: number, previous: number): string | null {
  if (previous === 0) return current > 0 ? 'new' : null;
  const pct = Math.round(((current - previous) / Math.abs(previous)) * 100);
  return `${pct < 0 ? '−' : '+'}${Math.abs(pct)} %`;
}

export const count_phrase = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;
