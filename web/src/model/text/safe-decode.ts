// Links, routes and ids come from agents, task files and other people's messages, and
// decodeURIComponent throws on the first malformed escape ("%", "%E0%A4%A", a lone surrogate).
// Each well-formed UTF-8 escape sequence is decoded; anything else stays as the text it was.

const SEQUENCE =
  /%[0-7][0-9a-f]|%[c-d][0-9a-f]%[89ab][0-9a-f]|%e[0-9a-f](?:%[89ab][0-9a-f]){2}|%f[0-7](?:%[89ab][0-9a-f]){3}/gi;

export function safe_decode(text: string): string {
  if (!text.includes('%')) return text;
  try {
    return decodeURIComponent(text);
  } catch {
    return text.replace(SEQUENCE, (sequence) => {
      try {
        return decodeURIComponent(sequence);
      } catch {
        // overlong forms and encoded surrogates
        return sequence;
      }
    });
  }
}
