// Lines, character classes and cluster steps over a prompt's text. Offsets are UTF-16 units, as a
// textarea counts them, and every step lands between grapheme clusters.

import { cluster_at, cluster_start, next_boundary, prev_boundary } from '../../model/text/grapheme';

export { cluster_at, next_boundary as next, prev_boundary as prev };

// lastIndexOf reads a negative start as 0, which would find a line feed at 0 itself.
export const line_start = (v: string, i: number) => (i <= 0 ? 0 : v.lastIndexOf('\n', i - 1) + 1);

/** The offset of the line feed ending the line, or the text's length. */
export function line_end(v: string, i: number): number {
  const at = v.indexOf('\n', i);
  return at < 0 ? v.length : at;
}

/** The start of the last cluster of the line, or the line start when it is empty. */
export function last_char(v: string, i: number): number {
  const ls = line_start(v, i);
  const le = line_end(v, i);
  return le > ls ? prev_boundary(v, le) : ls;
}

/** Where the normal-mode cursor may be: on a character of its line, the last one at most. */
export function clamp_normal(v: string, c: number): number {
  const at = Math.max(0, Math.min(c, v.length));
  const le = line_end(v, at);
  const ls = line_start(v, at);
  if (at >= le) return le > ls ? prev_boundary(v, le) : ls;
  return cluster_start(v, at);
}

export function first_non_blank(v: string, i: number): number {
  const ls = line_start(v, i);
  const le = line_end(v, i);
  let p = ls;
  while (p < le && (v[p] === ' ' || v[p] === '\t')) p += 1;
  return p < le ? p : last_char(v, i);
}

/** 0 white space, 1 letters, digits and "_" of any script, 2 anything else; big words make every non-blank 1. */
export function class_at(v: string, i: number, big = false): 0 | 1 | 2 {
  const cp = v.codePointAt(i);
  if (cp === undefined) return 0;
  const ch = String.fromCodePoint(cp);
  if (/\s/.test(ch)) return 0;
  if (big) return 1;
  return /[\p{L}\p{N}_]/u.test(ch) ? 1 : 2;
}

/** Advance `n` clusters from `i` without passing `limit`. */
export function forward(v: string, i: number, n: number, limit: number): number {
  let p = i;
  for (let k = 0; k < n && p < limit; k += 1) p = next_boundary(v, p);
  return Math.min(p, limit);
}

export function backward(v: string, i: number, n: number, limit: number): number {
  let p = i;
  for (let k = 0; k < n && p > limit; k += 1) p = prev_boundary(v, p);
  return Math.max(p, limit);
}

/** The number of clusters from the line start to `i`. */
export function column(v: string, i: number): number {
  let p = line_start(v, i);
  let n = 0;
  while (p < i) {
    p = next_boundary(v, p);
    n += 1;
  }
  return n;
}

export function line_count(v: string): number {
  let n = 1;
  for (let i = v.indexOf('\n'); i >= 0; i = v.indexOf('\n', i + 1)) n += 1;
  return n;
}

export function switch_case(text: string): string {
  let out = '';
  for (const ch of text) {
    const up = ch.toUpperCase();
    out += up === ch ? ch.toLowerCase() : up;
  }
  return out;
}
