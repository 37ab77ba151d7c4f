// Dropped text: a link the agent may fetch, a refused address, or plain text.

export type ReadText =
  | { kind: 'link'; url: string }
  | { kind: 'refused'; name: string; reason: string }
  | { kind: 'text'; text: string };

const NOT_FETCHABLE = 'Not attached: only http and https links can be fetched.';
const SCRIPT_SCHEMES = /^(?:javascript|data|vbscript|mailto):/i;
const SCHEME_ADDRESS = /^([a-z][a-z0-9+.-]*):\/\/\S+$/i;

/** The first line of a URI list that is not empty or a comment. */
export function first_uri(list: string): string | null {
  for (const line of list.split(/\r?\n/)) {
    const t = line.trim();
    if (t !== '' && !t.startsWith('#')) return t;
  }
  return null;
}

export function read_dropped_text(raw: string): ReadText {
  const text = raw.trim();
  if (SCRIPT_SCHEMES.test(text)) return { kind: 'refused', name: text, reason: NOT_FETCHABLE };
  const scheme = SCHEME_ADDRESS.exec(text);
  if (scheme) {
    const name = scheme[1]!.toLowerCase();
    if (name === 'http' || name === 'https') {
      let url: URL | null;
      try {
        url = new URL(text);
      } catch {
        url = null;
      }
      if (url) {
        if (url.username || url.password) {
          return { kind: 'refused', name: text, reason: 'Not attached: the address holds a user name or password.' };
        }
        return { kind: 'link', url: url.href };
      }
    } else if (name !== 'file') {
      return { kind: 'refused', name: text, reason: NOT_FETCHABLE };
    }
  }
  return { kind: 'text', text };
}
