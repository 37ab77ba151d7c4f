// The one redaction of every report the user may copy and paste elsewhere
// (sign-in reports, update diagnostics). The rules run in a fixed order: a key
// is named before the long-run rule would blur it, and URLs lose their query
// before a token in it could be read as a code.

const KEY = '[A-Za-z0-9_-]';

/** Anthropic keys by their fixed prefix; the other secret shapes this product handles at a word start. */
const PREFIXED_KEY = new RegExp(
  `(?<![A-Za-z0-9_-])(?:sk-ant-${KEY}+|(?:glpat-|ghp_|gho_|ghs_|ghu_|github_pat_|sk-|xoxb-|xoxp-|xapp-)${KEY}{16,})`,
  'g',
);
/** Chat bot tokens: digits, ":" and a long key; also inside a bot URL's path ("/bot123456:…"). */
const BOT_TOKEN = new RegExp(`(?<![A-Za-z0-9])(bot)?\\d{6,}:${KEY}{30,}`, 'g');

/** A named credential and its value: `token=…`, `Bearer …`, `"access_token": "…"`. */
const NAMED_VALUE = /(["']?\b(?:bearer|basic|access_token|refresh_token|token)\b["']?(?:\s*[=:]\s*|\s+))(?!\[redacted)("[^"]*"|'[^']*'|[^\s"',;&]+)/gi;

const URL = /\b([a-z][a-z0-9+.-]*:\/\/)([^\s/?#@]*@)?([^\s?#]*)([?#]\S*)?/gi;
const LOGIN_CODE = /\b\w{8,}#\w{8,}\b/g;
const LONG_RUN = /(?<![A-Za-z0-9_\-+/=])[A-Za-z0-9_\-+/=]{40,}/g;
const EMAIL = /[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}/g;

/** "a…@host": the first character and everything from the "@". */
export function mask_email(address: string): string {
  const at = address.indexOf('@', 1);
  return at < 0 ? '…' : `${address[0]}…${address.slice(at)}`;
}

function quoted(value: string, replacement: string): string {
  const q = value[0];
  return q === '"' || q === "'" ? `${q}${replacement}${q}` : replacement;
}

export function redact(text: string): string {
  return text
    .replace(PREFIXED_KEY, '[redacted key]')
    .replace(BOT_TOKEN, (_m, bot: string | undefined) => `${bot ?? ''}[redacted key]`)
    .replace(NAMED_VALUE, (_m, head: string, value: string) => head + quoted(value, '[redacted]'))
    .replace(URL, (_m, scheme: string, userinfo: string | undefined, rest: string, query: string | undefined) =>
      `${scheme}${userinfo ? '[redacted]@' : ''}${rest}${query ? '?…' : ''}`,
    )
    .replace(LOGIN_CODE, '[redacted code]')
    .replace(LONG_RUN, (run) => (run.startsWith('vantrel-') ? run : '[redacted]'))
    .replace(EMAIL, mask_email);
}

// Payment keys and cloud access key ids, besides the shapes above.
const PAYMENT_OR_CLOUD_KEY = /(?<![A-Za-z0-9_-])(?:(?:sk|rk|whsec)_(?:live|test)_[A-Za-z0-9]{16,}|AKIA[0-9A-Z]{16})/;

// A credential named in so many words: "token=…", "password: …", "Bearer …" (not "the token is in the vault").
const NAMED_SECRET = /\b(?:access_token|refresh_token|token|api[_-]?key|password|secret)["']?\s*[=:]\s*["']?[^\s"']{6,}|\bbearer\s+[A-Za-z0-9._~+/-]{8,}/i;
// A random key: a long run of mixed-case letters and digits (a path, a word or a hex hash is not).
const RANDOM_RUN = /(?<![A-Za-z0-9_-])[A-Za-z0-9_-]{32,}(?![A-Za-z0-9_-])/g;
const is_random = (run: string) => /[a-z]/.test(run) && /[A-Z]/.test(run) && /\d/.test(run);

/**
 * Whether a text holds what reads as a key or token: a known prefix, a bot token, a named
 * credential ("token=…", "Bearer …") or a long random run of key characters.
 */
export function holds_secret(text: string): boolean {
  const found = (re: RegExp) => new RegExp(re.source, re.flags.replace('g', '')).test(text);
  return [PREFIXED_KEY, BOT_TOKEN, NAMED_SECRET, PAYMENT_OR_CLOUD_KEY].some(found) || [...text.matchAll(RANDOM_RUN)].some((m) => is_random(m[0]));
}

/** Below this length a typed secret is common enough to occur inside ordinary words. */
const SHORT_SECRET = 8;
const WORD_CHAR = '[\\p{L}\\p{N}_-]';

function escape_regexp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/**
 * A failure text with a value the user typed taken out. A short value is
 * replaced only where it stands as a whole token, so "x" never cuts
 * "expected" apart; a longer one is replaced wherever it occurs.
 */
export function redact_typed(text: string, secret: string): string {
  let out = text;
  for (const s of new Set([secret, secret.trim()])) {
    if (s.trim() === '') continue;
    if ([...s].length >= SHORT_SECRET) {
      out = out.split(s).join('[redacted]');
    } else {
      const whole = new RegExp(`(?<!${WORD_CHAR})${escape_regexp(s)}(?!${WORD_CHAR})`, 'gu');
      out = out.replace(whole, '[redacted]');
    }
  }
  return out;
}
