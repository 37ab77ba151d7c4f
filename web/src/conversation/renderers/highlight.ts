import { lazy_library } from './lazy-library';

// The colouring library and its grammars are a chunk of their own, fetched on the first code shown:
// until it is there, code is drawn plain, then drawn again coloured.
const colouring = lazy_library(() => import('./highlight-grammars'));

/** Fetches the colouring once; every later call shares it. */
export const load_colouring = colouring.load;

/** The language to colour with: null until the colouring is there (its fetch started), so code is drawn plain meanwhile. */
export function useColoured(language: string | null): string | null {
  return colouring.useReady(Boolean(language)) ? language : null;
}

export const escape_html = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

const TAG = /<\/?span[^>]*>/g;

/** Splits coloured HTML at line breaks, closing the spans open at each break and opening them again after it. */
export function split_html_lines(html: string): string[] {
  const lines: string[] = [];
  const open: string[] = [];
  let line = '';
  let at = 0;
  const text = (chunk: string) => {
    const parts = chunk.split('\n');
    for (let i = 0; i < parts.length; i += 1) {
      if (i > 0) {
        lines.push(line + '</span>'.repeat(open.length));
        line = open.join('');
      }
      line += parts[i];
    }
  };
  for (let m = TAG.exec(html); m; m = TAG.exec(html)) {
    text(html.slice(at, m.index));
    if (m[0].startsWith('</')) open.pop();
    else open.push(m[0]);
    line += m[0];
    at = m.index + m[0].length;
  }
  text(html.slice(at));
  lines.push(line + '</span>'.repeat(open.length));
  return lines;
}

/** One HTML string per input line, coloured when the language is known; plain escaped text otherwise. */
export function highlight_lines(lines: readonly string[], language: string | null): string[] {
  const plain = () => lines.map(escape_html);
  if (!language) return plain();
  const grammars = colouring.get();
  if (!grammars) {
    void load_colouring();
    return plain();
  }
  try {
    const html = grammars.colour(lines.join('\n'), language);
    const out = split_html_lines(html);
    return out.length === lines.length ? out : plain();
  } catch {
    return plain();
  }
}
