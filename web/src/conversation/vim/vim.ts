// The editing core of the prompt's vim mode: a pure step from (text, state, key) to what happens.
// Offsets are UTF-16 units and every move lands between grapheme clusters.

import { graphemes } from '../../model/text/grapheme';
import { is_find, is_motion_key, is_partial_motion, motion, word_end, type Find } from './motions';
import { is_object_key, text_object, type Range } from './objects';
import {
  backward,
  class_at,
  clamp_normal,
  first_non_blank,
  forward,
  line_end,
  line_start,
  next,
  prev,
  switch_case,
} from './text-nav';

export type VimMode = 'insert' | 'normal' | 'visual' | 'visual-line';

export interface TextState {
  value: string;
  cursor: number;
}

export interface VimKey {
  text: string;
  escape?: boolean;
  enter?: boolean;
  backspace?: boolean;
  ctrl?: boolean;
  meta?: boolean;
  left?: boolean;
  right?: boolean;
  up?: boolean;
  down?: boolean;
}

export interface VimState {
  mode: VimMode;
  pending: string;
  register: { text: string; lines: boolean };
  undo: readonly TextState[];
  lastFind: Find | null;
  anchor: number;
  lastChange: readonly VimKey[] | null;
  recording: readonly VimKey[] | null;
  remapFirst: { key: string; at: number } | null;
  /** the text when insert mode began, so typing there is one undo step */
  insertStart: TextState | null;
}

export type VimResult =
  | { kind: 'pass'; state: VimState }
  | { kind: 'submit'; state: VimState }
  | { kind: 'edit'; text: TextState; state: VimState }
  | { kind: 'history'; direction: 'up' | 'down'; state: VimState };

export interface VimOptions {
  now: number;
  remaps?: Readonly<Record<string, string>>;
}

export const REMAP_MS = 1000;
export const UNDO_DEPTH = 100;
/** Counts stop here, and no edit makes the text longer than the limit: a huge count would hang the page. */
export const COUNT_CAP = 10_000;
export const MAX_TEXT = 1_000_000;

export function initial_vim_state(): VimState {
  return {
    mode: 'insert',
    pending: '',
    register: { text: '', lines: false },
    undo: [],
    lastFind: null,
    anchor: 0,
    lastChange: null,
    recording: null,
    remapFirst: null,
    insertStart: null,
  };
}

const LABELS: Record<VimMode, string> = {
  insert: '-- INSERT --',
  normal: '-- NORMAL --',
  visual: '-- VISUAL --',
  'visual-line': '-- VISUAL LINE --',
};
export const mode_label = (state: Pick<VimState, 'mode'>) => LABELS[state.mode];

/** The range shown selected in the visual modes, or null. */
export function visual_selection(text: TextState, state: VimState): Range | null {
  if (state.mode !== 'visual' && state.mode !== 'visual-line') return null;
  const v = text.value;
  const a = Math.min(state.anchor, text.cursor);
  const b = Math.max(state.anchor, text.cursor);
  if (state.mode === 'visual-line') return { start: line_start(v, a), end: line_end(v, b) };
  return { start: a, end: Math.min(v.length, next(v, b)) };
}

const keys_of = (keys: string): VimKey[] => graphemes(keys).map((text) => ({ text }));
const push_undo = (undo: readonly TextState[], t: TextState) => [...undo, t].slice(-UNDO_DEPTH);
const blank = (ch: string | undefined) => ch === ' ' || ch === '\t';

function stay(text: TextState, state: VimState, patch: Partial<VimState> = {}): VimResult {
  return { kind: 'edit', text, state: { ...state, pending: '', ...patch } };
}

/** A change of the text: the old text goes onto the undo list when the value changed. */
function change(text: TextState, state: VimState, value: string, cursor: number, patch: Partial<VimState> = {}): VimResult {
  if (value.length > MAX_TEXT) return stay(text, state);
  const undo = value !== text.value ? push_undo(state.undo, text) : state.undo;
  return { kind: 'edit', text: { value, cursor }, state: { ...state, pending: '', undo, ...patch } };
}

function enter_insert(text: TextState, state: VimState, keys: string, value: string, cursor: number, patch: Partial<VimState> = {}): VimResult {
  const r = change(text, state, value, cursor, patch);
  if (r.kind !== 'edit' || r.text.value !== value) return r;
  const base = value !== text.value ? text : r.text;
  return { ...r, state: { ...r.state, mode: 'insert', recording: keys_of(keys), insertStart: base, remapFirst: null } };
}

function leave_insert(text: TextState, state: VimState): VimResult {
  const v = text.value;
  const c = text.cursor > line_start(v, text.cursor) ? prev(v, text.cursor) : text.cursor;
  let undo = state.undo;
  const start = state.insertStart;
  if (start && start.value !== v && undo[undo.length - 1] !== start) undo = push_undo(undo, start);
  return {
    kind: 'edit',
    text: { value: v, cursor: clamp_normal(v, c) },
    state: {
      ...state,
      mode: 'normal',
      pending: '',
      remapFirst: null,
      recording: null,
      lastChange: state.recording ?? state.lastChange,
      undo,
      insertStart: null,
    },
  };
}

function insert_key(text: TextState, state: VimState, key: VimKey, opts: VimOptions): VimResult {
  if (key.escape) return leave_insert(text, state);
  const remaps = opts.remaps ?? {};
  if (key.text !== '' && !key.ctrl && !key.meta) {
    const first = state.remapFirst;
    if (first && opts.now - first.at <= REMAP_MS && remaps[first.key + key.text] === '<Esc>' && text.cursor > 0) {
      // The first key is already in the box: take it out again.
      const v = text.value;
      const at = v.slice(text.cursor - first.key.length, text.cursor) === first.key ? text.cursor - first.key.length : prev(v, text.cursor);
      const recording = state.recording ? state.recording.slice(0, -1) : null;
      return leave_insert({ value: v.slice(0, at) + v.slice(text.cursor), cursor: at }, { ...state, recording });
    }
    const starts = Object.entries(remaps).some(([k, to]) => to === '<Esc>' && graphemes(k).length === 2 && graphemes(k)[0] === key.text);
    return {
      kind: 'pass',
      state: {
        ...state,
        recording: state.recording ? [...state.recording, { text: key.text }] : null,
        remapFirst: starts ? { key: key.text, at: opts.now } : null,
      },
    };
  }
  const recording = key.backspace && state.recording ? [...state.recording, { text: '', backspace: true }] : state.recording;
  return { kind: 'pass', state: { ...state, recording, remapFirst: null } };
}

function split_count(keys: string): { count: number; rest: string; counted: boolean } {
  const m = /^([1-9]\d*)?([\s\S]*)$/.exec(keys)!;
  return { count: m[1] ? Math.min(COUNT_CAP, Number(m[1])) : 1, rest: m[2]!, counted: m[1] !== undefined };
}

/** Whole lines from the cursor's line over `count` lines, without the last line feed. */
function lines_range(v: string, c: number, count: number): Range {
  const start = line_start(v, c);
  let end = line_end(v, c);
  for (let k = 1; k < count && end < v.length; k += 1) end = line_end(v, end + 1);
  return { start, end };
}

function change_word_end(v: string, c: number, count: number, big: boolean): number {
  let p = c;
  for (let k = 0; k < count; k += 1) {
    const n = next(v, p);
    const atEnd = n >= v.length || class_at(v, n, big) !== class_at(v, p, big);
    if (k === 0 && atEnd) continue;
    const q = word_end(v, p, big);
    if (q === p) break;
    p = q;
  }
  return p;
}

function operator(text: TextState, state: VimState, keys: string, count1: number, rest: string): VimResult {
  const v = text.value;
  const c = text.cursor;
  const op = rest[0] as 'd' | 'c' | 'y';
  const { count: count2, rest: mk } = split_count(rest.slice(1));
  if (mk === '' || mk === 'i' || mk === 'a' || is_partial_motion(mk)) return { kind: 'edit', text, state: { ...state, pending: keys } };
  const count = Math.min(COUNT_CAP, count1 * count2);
  let range: Range | null = null;
  let linewise = false;
  let lastFind = state.lastFind;
  if (mk === op) {
    range = lines_range(v, c, count);
    linewise = true;
  } else if ((mk[0] === 'i' || mk[0] === 'a') && is_object_key(mk.slice(1))) {
    range = text_object(v, c, mk[0], mk.slice(1));
  } else if (op === 'c' && (mk === 'w' || mk === 'W') && class_at(v, c, mk === 'W') !== 0 && c < v.length) {
    range = { start: c, end: next(v, change_word_end(v, c, count, mk === 'W')) };
  } else if (is_motion_key(mk)) {
    const mo = motion(v, c, mk, count, state.lastFind);
    if (mo !== null && mo !== 'history') {
      lastFind = is_find(mk) ?? lastFind;
      if (mo.linewise) {
        range = { start: line_start(v, Math.min(c, mo.to)), end: line_end(v, Math.max(c, mo.to)) };
        linewise = true;
      } else {
        const a = Math.min(c, mo.to);
        const b = Math.max(c, mo.to);
        range = { start: a, end: mo.inclusive ? next(v, b) : b };
        // A word motion stops at the end of the line it started on.
        if ((mk === 'w' || mk === 'W') && line_end(v, c) > c) range.end = Math.min(range.end, line_end(v, c));
      }
    }
  }
  if (!range) return stay(text, state);
  const start = Math.max(0, range.start);
  const end = Math.min(v.length, range.end);
  const register = { text: v.slice(start, end), lines: linewise };
  const patch: Partial<VimState> = { register, lastFind };
  if (op === 'y') return stay({ value: v, cursor: clamp_normal(v, start) }, state, patch);
  if (op === 'c') return enter_insert(text, state, keys, v.slice(0, start) + v.slice(end), start, patch);
  patch.lastChange = keys_of(keys);
  if (!linewise) {
    const value = v.slice(0, start) + v.slice(end);
    return change(text, state, value, clamp_normal(value, start), patch);
  }
  let a = start;
  let b = end;
  if (b < v.length) b += 1;
  else if (a > 0) a -= 1;
  const value = v.slice(0, a) + v.slice(b);
  const landing = Math.min(a < start ? line_start(value, a) : a, value.length);
  return change(text, state, value, first_non_blank(value, landing), patch);
}

function paste(text: TextState, state: VimState, keys: string, before: boolean, count: number): VimResult {
  const { text: reg, lines } = state.register;
  const v = text.value;
  const c = text.cursor;
  if (reg === '' || v.length + (reg.length + 1) * count > MAX_TEXT) return stay(text, state);
  const patch = { lastChange: keys_of(keys) };
  if (lines) {
    const block = Array.from({ length: count }, () => reg).join('\n');
    if (before) {
      const ls = line_start(v, c);
      return change(text, state, `${v.slice(0, ls)}${block}\n${v.slice(ls)}`, ls, patch);
    }
    const le = line_end(v, c);
    return change(text, state, `${v.slice(0, le)}\n${block}${v.slice(le)}`, le + 1, patch);
  }
  const block = reg.repeat(count);
  const at = before ? c : v.length === 0 ? 0 : Math.min(next(v, c), line_end(v, c));
  const value = v.slice(0, at) + block + v.slice(at);
  return change(text, state, value, prev(value, at + block.length), patch);
}

function replace_chars(v: string, start: number, end: number, ch: string): string {
  let out = '';
  for (const g of graphemes(v.slice(start, end))) out += g === '\n' ? g : ch;
  return v.slice(0, start) + out + v.slice(end);
}

function normal_key(text: TextState, state: VimState, ch: string, opts: VimOptions): VimResult {
  const keys = state.pending + ch;
  const { count, rest, counted } = split_count(keys);
  if (rest === '') return { kind: 'edit', text, state: { ...state, pending: keys } };
  const v = text.value;
  const c = clamp_normal(v, text.cursor);
  const t: TextState = { value: v, cursor: c };
  const ls = line_start(v, c);
  const le = line_end(v, c);
  const changed = { lastChange: keys_of(keys) };
  const head = rest[0]!;

  if (head === 'd' || head === 'c' || head === 'y') return operator(t, state, keys, count, rest);
  if (head === 'r') {
    if (rest === 'r') return { kind: 'edit', text: t, state: { ...state, pending: keys } };
    if (c >= le) return stay(t, state);
    const ch2 = rest.slice(1);
    const end = forward(v, c, count, le);
    const value = replace_chars(v, c, end, ch2);
    return change(t, state, value, prev(value, c + (value.length - v.length) + (end - c)), changed);
  }
  const again = (k: string) => normal_key(t, { ...state, pending: '' }, (counted ? String(count) : '') + k, opts);
  switch (rest) {
    case '>':
    case '<':
      return { kind: 'edit', text: t, state: { ...state, pending: keys } };
    case '>>':
      return change(t, state, `${v.slice(0, ls)}  ${v.slice(ls)}`, c + 2, changed);
    case '<<': {
      const n = v[ls] === '\t' ? 1 : v[ls] === ' ' ? (v[ls + 1] === ' ' ? 2 : 1) : 0;
      if (n === 0) return stay(t, state);
      const value = v.slice(0, ls) + v.slice(ls + n);
      return change(t, state, value, Math.max(ls, c - n), changed);
    }
    case 'i':
      return enter_insert(t, state, keys, v, c);
    case 'a':
      return enter_insert(t, state, keys, v, v.length === 0 ? 0 : Math.min(next(v, c), le));
    case 'I':
      return enter_insert(t, state, keys, v, first_non_blank(v, c) < le ? first_non_blank(v, c) : le);
    case 'A':
      return enter_insert(t, state, keys, v, le);
    case 'o':
      return enter_insert(t, state, keys, `${v.slice(0, le)}\n${v.slice(le)}`, le + 1);
    case 'O':
      return enter_insert(t, state, keys, `${v.slice(0, ls)}\n${v.slice(ls)}`, ls);
    case 'v':
    case 'V':
      return stay(t, state, { mode: rest === 'v' ? 'visual' : 'visual-line', anchor: c });
    case 'x':
    case 's': {
      const end = c < le ? forward(v, c, count, le) : c;
      const value = v.slice(0, c) + v.slice(end);
      const patch = end > c ? { register: { text: v.slice(c, end), lines: false } } : {};
      if (rest === 's') return enter_insert(t, state, keys, value, c, patch);
      if (end === c) return stay(t, state);
      return change(t, state, value, clamp_normal(value, c), { ...patch, ...changed });
    }
    case 'X': {
      if (c <= ls) return stay(t, state);
      const start = backward(v, c, count, ls);
      const value = v.slice(0, start) + v.slice(c);
      return change(t, state, value, clamp_normal(value, start), { register: { text: v.slice(start, c), lines: false }, ...changed });
    }
    case 'S':
      return again('cc');
    case 'C':
      return again('c$');
    case 'D':
      return again('d$');
    case 'Y':
      return again('yy');
    case 'p':
    case 'P':
      return paste(t, state, keys, rest === 'P', count);
    case 'u': {
      const top = state.undo[state.undo.length - 1];
      if (!top) return stay(t, state);
      return stay({ value: top.value, cursor: clamp_normal(top.value, top.cursor) }, state, { undo: state.undo.slice(0, -1) });
    }
    case '~': {
      if (c >= le) return stay(t, state);
      const end = forward(v, c, count, le);
      const value = v.slice(0, c) + switch_case(v.slice(c, end)) + v.slice(end);
      return change(t, state, value, clamp_normal(value, c + (end - c) + (value.length - v.length)), changed);
    }
    case 'J': {
      if (le >= v.length) return stay(t, state);
      let a = le;
      while (a > ls && blank(v[a - 1])) a -= 1;
      let b = le + 1;
      while (b < v.length && blank(v[b])) b += 1;
      return change(t, state, `${v.slice(0, a)} ${v.slice(b)}`, a, changed);
    }
    case '.':
      return repeat(t, state, opts);
  }
  if (is_partial_motion(rest)) return { kind: 'edit', text: t, state: { ...state, pending: keys } };
  if (is_motion_key(rest)) {
    const mo = motion(v, c, rest, count, state.lastFind);
    if (mo === 'history') return { kind: 'history', direction: rest === 'j' ? 'down' : 'up', state: { ...state, pending: '' } };
    if (mo === null) return stay(t, state);
    return stay({ value: v, cursor: clamp_normal(v, mo.to) }, state, { lastFind: is_find(rest) ?? state.lastFind });
  }
  return stay(t, state);
}

function visual_key(text: TextState, state: VimState, ch: string): VimResult {
  const keys = state.pending + ch;
  const { count, rest } = split_count(keys);
  const v = text.value;
  const c = clamp_normal(v, text.cursor);
  const t: TextState = { value: v, cursor: c };
  if (rest === '' || rest === 'i' || rest === 'a' || rest === 'r' || is_partial_motion(rest)) {
    return { kind: 'edit', text: t, state: { ...state, pending: keys } };
  }
  if ((rest[0] === 'i' || rest[0] === 'a') && is_object_key(rest.slice(1))) {
    const r = text_object(v, c, rest[0], rest.slice(1));
    if (!r || r.end <= r.start) return stay(t, state);
    return stay({ value: v, cursor: prev(v, r.end) }, state, { anchor: r.start });
  }
  const sel = visual_selection(t, state)!;
  const lines = state.mode === 'visual-line';
  const selected = v.slice(sel.start, sel.end);
  const normal = { mode: 'normal' as const };
  const done = (value: string, patch: Partial<VimState> = {}) =>
    change(t, state, value, clamp_normal(value, sel.start), { ...normal, ...patch });
  if (rest[0] === 'r' && rest.length > 1) return done(replace_chars(v, sel.start, sel.end, rest.slice(1)));
  switch (rest) {
    case 'v':
    case 'V': {
      const mode = rest === 'v' ? 'visual' : 'visual-line';
      return stay(t, state, { mode: state.mode === mode ? 'normal' : mode });
    }
    case 'o':
      return stay({ value: v, cursor: state.anchor }, state, { anchor: c });
    case 'y':
      return stay({ value: v, cursor: clamp_normal(v, sel.start) }, state, { ...normal, register: { text: selected, lines } });
    case 'd':
    case 'x': {
      let a = sel.start;
      let b = sel.end;
      if (lines) {
        if (b < v.length) b += 1;
        else if (a > 0) a -= 1;
      }
      return done(v.slice(0, a) + v.slice(b), { register: { text: selected, lines } });
    }
    case 'c':
    case 's': {
      const r = change(t, state, v.slice(0, sel.start) + v.slice(sel.end), sel.start, { register: { text: selected, lines } });
      if (r.kind !== 'edit') return r;
      return { ...r, state: { ...r.state, mode: 'insert', recording: null, insertStart: r.state.undo[r.state.undo.length - 1] ?? null } };
    }
    case 'p':
      if (state.register.text === '') return stay(t, state, normal);
      return done(v.slice(0, sel.start) + state.register.text + v.slice(sel.end), { register: { text: selected, lines } });
    case '~':
    case 'u':
    case 'U': {
      const cased = rest === '~' ? switch_case(selected) : rest === 'u' ? selected.toLowerCase() : selected.toUpperCase();
      return done(v.slice(0, sel.start) + cased + v.slice(sel.end));
    }
    case 'J':
      return done(v.slice(0, sel.start) + selected.replace(/[ \t]*\n[ \t]*/g, ' ') + v.slice(sel.end));
  }
  if (is_motion_key(rest)) {
    const mo = motion(v, c, rest, count, state.lastFind);
    if (mo === null || mo === 'history') return stay(t, state);
    return stay({ value: v, cursor: clamp_normal(v, mo.to) }, state, { lastFind: is_find(rest) ?? state.lastFind });
  }
  return stay(t, state);
}

/** "." replays the last change from normal mode as one undo step. */
function repeat(text: TextState, state: VimState, opts: VimOptions): VimResult {
  const keys = state.lastChange;
  if (!keys) return stay(text, state);
  let t = text;
  let s: VimState = { ...state, mode: 'normal', pending: '', recording: null };
  const replayOpts = { now: opts.now };
  for (const key of keys) {
    const r = step(t, s, key, replayOpts);
    if (r.kind === 'pass' && s.mode === 'insert') {
      const v = t.value;
      if (key.backspace) {
        const at = prev(v, t.cursor);
        t = { value: v.slice(0, at) + v.slice(t.cursor), cursor: at };
      } else if (key.text !== '' && v.length + key.text.length <= MAX_TEXT) {
        t = { value: v.slice(0, t.cursor) + key.text + v.slice(t.cursor), cursor: t.cursor + key.text.length };
      }
    } else if (r.kind === 'edit') {
      t = r.text;
    }
    s = r.state;
  }
  if (s.mode === 'insert') {
    const r = leave_insert(t, s) as Extract<VimResult, { kind: 'edit' }>;
    t = r.text;
    s = r.state;
  }
  const undo = t.value !== text.value ? push_undo(state.undo, text) : state.undo;
  return { kind: 'edit', text: t, state: { ...s, undo, lastChange: keys, insertStart: null, pending: '' } };
}

function step(text: TextState, state: VimState, key: VimKey, opts: VimOptions): VimResult {
  if (state.mode === 'insert') return insert_key(text, state, key, opts);
  if (key.enter) return { kind: 'submit', state: { ...state, pending: '' } };
  if (key.escape) {
    const cursor = clamp_normal(text.value, text.cursor);
    return stay({ value: text.value, cursor }, state, { mode: 'normal' });
  }
  const ch = key.left ? 'h' : key.right ? 'l' : key.up ? 'k' : key.down ? 'j' : key.backspace ? 'h' : key.text;
  // Keys without a character, or with Ctrl or Meta, stay the browser's (copy, focus moves and the like).
  if (ch === '' || key.ctrl || key.meta) return { kind: 'pass', state };
  return state.mode === 'normal' ? normal_key(text, state, ch, opts) : visual_key(text, state, ch);
}

export function handle_key(text: TextState, state: VimState, key: VimKey, opts: VimOptions): VimResult {
  return step(text, state, key, opts);
}
