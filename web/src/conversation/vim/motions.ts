// Cursor motions of the vim mode: where each lands, and whether operators take it by lines or
// including the character they land on.

import {
  backward,
  class_at,
  cluster_at,
  column,
  first_non_blank,
  forward,
  last_char,
  line_end,
  line_start,
  next,
  prev,
} from './text-nav';

export interface Motion {
  to: number;
  linewise: boolean;
  inclusive: boolean;
}

export type FindOp = 'f' | 'F' | 't' | 'T';
export interface Find {
  op: FindOp;
  char: string;
}

const plain = (to: number): Motion => ({ to, linewise: false, inclusive: false });
const BRACKETS: Readonly<Record<string, [string, string, 1 | -1]>> = {
  '(': ['(', ')', 1], ')': ['(', ')', -1], '[': ['[', ']', 1], ']': ['[', ']', -1], '{': ['{', '}', 1], '}': ['{', '}', -1],
};

function word_forward(v: string, c: number, big: boolean): number {
  let p = c;
  const cls = class_at(v, p, big);
  if (cls !== 0) while (p < v.length && class_at(v, p, big) === cls) p = next(v, p);
  while (p < v.length && class_at(v, p, big) === 0) p = next(v, p);
  return p;
}

function word_backward(v: string, c: number, big: boolean): number {
  let p = prev(v, c);
  while (p > 0 && class_at(v, p, big) === 0) p = prev(v, p);
  const cls = class_at(v, p, big);
  while (p > 0 && class_at(v, prev(v, p), big) === cls) p = prev(v, p);
  return p;
}

export function word_end(v: string, c: number, big: boolean): number {
  let p = next(v, c);
  while (p < v.length && class_at(v, p, big) === 0) p = next(v, p);
  if (p >= v.length) return c;
  const cls = class_at(v, p, big);
  while (next(v, p) < v.length && class_at(v, next(v, p), big) === cls) p = next(v, p);
  return p;
}

/** The partner of the first bracket at or after the cursor on its line, counting nesting. */
function match_pair(v: string, c: number): number | null {
  const le = line_end(v, c);
  let p = c;
  while (p < le && !(v[p]! in BRACKETS)) p += 1;
  if (p >= le) return null;
  const [open, close, dir] = BRACKETS[v[p]!]!;
  let depth = 0;
  for (let q = p; q >= 0 && q < v.length; q += dir) {
    if (v[q] === open) depth += dir;
    else if (v[q] === close) depth -= dir;
    if (depth === 0) return q;
  }
  return null;
}

/** One step of a character search on the cursor's line, or null. */
function find_once(v: string, c: number, f: Find): number | null {
  const ls = line_start(v, c);
  const le = line_end(v, c);
  if (f.op === 'f' || f.op === 't') {
    let p = next(v, c);
    if (f.op === 't') p = next(v, p);
    for (; p < le; p = next(v, p)) {
      if (cluster_at(v, p) === f.char) return f.op === 'f' ? p : prev(v, p);
    }
    return null;
  }
  if (c <= ls) return null;
  let p = prev(v, c);
  if (f.op === 'T') p = p > ls ? prev(v, p) : -1;
  for (; p >= ls; p = p > ls ? prev(v, p) : -1) {
    if (cluster_at(v, p) === f.char) return f.op === 'F' ? p : next(v, p);
  }
  return null;
}

export function find_motion(v: string, c: number, f: Find, count: number): Motion | null {
  let p = c;
  for (let k = 0; k < count; k += 1) {
    const q = find_once(v, p, f);
    if (q === null) break;
    p = q;
  }
  if (p === c) return null;
  return { to: p, linewise: false, inclusive: f.op === 'f' || f.op === 't' };
}

export const REVERSE: Readonly<Record<FindOp, FindOp>> = { f: 'F', F: 'f', t: 'T', T: 't' };

export type MotionOutcome = Motion | 'history' | null;

/**
 * Where a motion key takes the cursor, `count` times. Null: it cannot move; "history": j or k at the
 * first or last line.
 */
export function motion(v: string, c: number, keys: string, count: number, lastFind: Find | null): MotionOutcome {
  const ls = line_start(v, c);
  const le = line_end(v, c);
  switch (keys) {
    case 'h':
      return c > ls ? plain(backward(v, c, count, ls)) : null;
    case 'l':
    case ' ':
      return c < le ? plain(forward(v, c, count, le)) : null;
    case 'j':
    case 'k': {
      const col = column(v, c);
      let line = ls;
      let moved = 0;
      for (let k = 0; k < count; k += 1) {
        const target = keys === 'j' ? (line_end(v, line) < v.length ? line_end(v, line) + 1 : null) : line > 0 ? line_start(v, line - 1) : null;
        if (target === null) break;
        line = target;
        moved += 1;
      }
      if (moved === 0) return 'history';
      const to = Math.min(forward(v, line, col, line_end(v, line)), last_char(v, line));
      return { to, linewise: true, inclusive: false };
    }
    case 'w':
    case 'W': {
      let p = c;
      for (let k = 0; k < count && p < v.length; k += 1) p = word_forward(v, p, keys === 'W');
      return p === c ? null : plain(p);
    }
    case 'b':
    case 'B': {
      let p = c;
      for (let k = 0; k < count && p > 0; k += 1) p = word_backward(v, p, keys === 'B');
      return p === c ? null : plain(p);
    }
    case 'e':
    case 'E': {
      let p = c;
      for (let k = 0; k < count; k += 1) {
        const q = word_end(v, p, keys === 'E');
        if (q === p) break;
        p = q;
      }
      return p === c ? null : { to: p, linewise: false, inclusive: true };
    }
    case '0':
      return plain(ls);
    case '^':
      return plain(first_non_blank(v, c));
    case '$':
      return plain(le);
    case 'G':
      return { to: line_start(v, v.length), linewise: true, inclusive: false };
    case 'gg':
      return { to: 0, linewise: true, inclusive: false };
    case '%': {
      const to = match_pair(v, c);
      return to === null ? null : { to, linewise: false, inclusive: true };
    }
    case ';':
    case ',': {
      if (!lastFind) return null;
      const f = keys === ';' ? lastFind : { op: REVERSE[lastFind.op], char: lastFind.char };
      return find_motion(v, c, f, 1);
    }
  }
  const op = keys[0];
  if ((op === 'f' || op === 'F' || op === 't' || op === 'T') && keys.length > 1) {
    return find_motion(v, c, { op, char: keys.slice(1) }, count);
  }
  return null;
}

/** Keys that begin a motion but need more: "g", or a character search without its character. */
export const is_partial_motion = (keys: string) => keys === 'g' || keys === 'f' || keys === 'F' || keys === 't' || keys === 'T';

export const is_motion_key = (keys: string) =>
  /^(h|l| |j|k|w|W|b|B|e|E|0|\^|\$|G|gg|%|;|,)$/.test(keys) || (/^[fFtT]/.test(keys) && keys.length > 1);

export const is_find = (keys: string): Find | null =>
  /^[fFtT]/.test(keys) && keys.length > 1 ? { op: keys[0] as FindOp, char: keys.slice(1) } : null;
