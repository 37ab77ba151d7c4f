// Text objects: a word, a quoted text or a bracketed text around the cursor.

import { class_at, line_end, line_start, next, prev } from './text-nav';

export interface Range {
  start: number;
  end: number;
}

const QUOTES = new Set(['"', "'", '`']);
const PAIRS: Readonly<Record<string, [string, string]>> = {
  '(': ['(', ')'], ')': ['(', ')'], b: ['(', ')'],
  '[': ['[', ']'], ']': ['[', ']'],
  '{': ['{', '}'], '}': ['{', '}'], B: ['{', '}'],
};

function word_object(v: string, c: number, around: boolean, big: boolean): Range | null {
  const ls = line_start(v, c);
  const le = line_end(v, c);
  if (le === ls) return null;
  const at = Math.min(c, prev(v, le));
  const cls = class_at(v, at, big);
  let start = at;
  while (start > ls && class_at(v, prev(v, start), big) === cls) start = prev(v, start);
  let end = next(v, at);
  while (end < le && class_at(v, end, big) === cls) end = next(v, end);
  if (around) while (end < le && (v[end] === ' ' || v[end] === '\t')) end += 1;
  return { start, end };
}

function quote_object(v: string, c: number, q: string, around: boolean): Range | null {
  const ls = line_start(v, c);
  const le = line_end(v, c);
  const onQuote = v[c] === q;
  let open = -1;
  for (let p = onQuote ? c - 1 : c; p >= ls; p -= 1) {
    if (v[p] === q) {
      open = p;
      break;
    }
  }
  if (open < 0) open = v.indexOf(q, c);
  if (open < 0 || open >= le) return null;
  const close = v.indexOf(q, open + 1);
  if (close < 0 || close >= le) return null;
  return around ? { start: open, end: close + 1 } : { start: open + 1, end: close };
}

function bracket_object(v: string, c: number, open: string, close: string, around: boolean): Range | null {
  let depth = 0;
  let from = -1;
  for (let p = Math.min(c, v.length - 1); p >= 0; p -= 1) {
    if (v[p] === close && p !== c) depth += 1;
    else if (v[p] === open) {
      if (depth === 0) {
        from = p;
        break;
      }
      depth -= 1;
    }
  }
  if (from < 0) return null;
  depth = 0;
  for (let p = from; p < v.length; p += 1) {
    if (v[p] === open) depth += 1;
    else if (v[p] === close) {
      depth -= 1;
      if (depth === 0) return around ? { start: from, end: p + 1 } : { start: from + 1, end: p };
    }
  }
  return null;
}

/** The range of "i" or "a" and an object key, or null when there is none at the cursor. */
export function text_object(v: string, c: number, kind: 'i' | 'a', key: string): Range | null {
  const around = kind === 'a';
  if (key === 'w' || key === 'W') return word_object(v, c, around, key === 'W');
  if (QUOTES.has(key)) return quote_object(v, c, key, around);
  const pair = PAIRS[key];
  return pair ? bracket_object(v, c, pair[0], pair[1], around) : null;
}

export const is_object_key = (key: string) => key === 'w' || key === 'W' || QUOTES.has(key) || key in PAIRS;
