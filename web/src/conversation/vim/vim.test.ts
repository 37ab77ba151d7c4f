import { describe, expect, it } from 'vitest';
import { graphemes } from '../../model/text/grapheme';
import {
  COUNT_CAP,
  handle_key,
  initial_vim_state,
  mode_label,
  visual_selection,
  type TextState,
  type VimKey,
  type VimMode,
  type VimState,
} from './vim';

// Texts are written with "|" at the cursor; keys as typed, with <Esc>, <CR>, <BS>, <Left>, <Right>, <Up>, <Down>.
const SPECIAL: Record<string, VimKey> = {
  '<Esc>': { text: '', escape: true },
  '<CR>': { text: '', enter: true },
  '<BS>': { text: '', backspace: true },
  '<Left>': { text: '', left: true },
  '<Right>': { text: '', right: true },
  '<Up>': { text: '', up: true },
  '<Down>': { text: '', down: true },
};

function parse_keys(keys: string): VimKey[] {
  const out: VimKey[] = [];
  for (const part of keys.split(/(<[A-Za-z]+>)/)) {
    if (part === '') continue;
    if (SPECIAL[part]) out.push(SPECIAL[part]!);
    else for (const g of graphemes(part)) out.push({ text: g });
  }
  return out;
}

const text_of = (marked: string): TextState => ({ value: marked.replace('|', ''), cursor: marked.indexOf('|') });
const marked = (t: TextState) => `${t.value.slice(0, t.cursor)}|${t.value.slice(t.cursor)}`;

/** Feeds keys as the prompt box would: insert-mode characters the core passes are typed into the text. */
function type(start: string, keys: string, mode: VimMode = 'normal', state: Partial<VimState> = {}, remaps = {}) {
  let t = text_of(start);
  let s: VimState = { ...initial_vim_state(), mode, ...state };
  let now = 0;
  const results: string[] = [];
  for (const key of parse_keys(keys)) {
    now += 10;
    const r = handle_key(t, s, key, { now, remaps });
    results.push(r.kind);
    if (r.kind === 'pass' && s.mode === 'insert') {
      if (key.backspace && t.cursor > 0) t = { value: t.value.slice(0, t.cursor - 1) + t.value.slice(t.cursor), cursor: t.cursor - 1 };
      else if (key.text) t = { value: t.value.slice(0, t.cursor) + key.text + t.value.slice(t.cursor), cursor: t.cursor + key.text.length };
    } else if (r.kind === 'edit') t = r.text;
    s = r.state;
  }
  return { text: marked(t), mode: s.mode, state: s, results, t };
}

const thumb = '👍🏽';
const flag = '🇫🇷';
const family = '👨‍👩‍👧';
const accent = 'e\u0301';

describe('handle_key', () => {
  it.each([
    // the edge cases of operators, motions and objects
    ['3dd on the first of five lines', '|a\nb\nc\nd\ne', '3dd', '|d\ne', 'normal'],
    ['dd on the last line takes the line feed before', 'a\nb\n|c', 'dd', 'a\n|b', 'normal'],
    ['dd lands on the first non-blank', '|x\n  y', 'dd', '  |y', 'normal'],
    ['cw in a word changes to its end only', 'fo|o bar', 'cwX<Esc>', 'fo|X bar', 'normal'],
    ['ciw changes the word', 'foo b|ar baz', 'ciwX<Esc>', 'foo |X baz', 'normal'],
    ['caw takes the blank after', 'foo b|ar baz', 'cawX<Esc>', 'foo |Xbaz', 'normal'],
    ['di( inside the inner pair', 'f(a, g(b|, c))', 'di(', 'f(a, g(|))', 'normal'],
    ['di( in the outer pair', 'f(a|, g(b, c))', 'di(', 'f(|)', 'normal'],
    ['da{ takes the braces', 'x {a {b} |c} y', 'da{', 'x | y', 'normal'],
    ['ci" between quotes', 'say "h|i there" ok', 'ci"yo<Esc>', 'say "y|o" ok', 'normal'],
    ['di" on the opening quote', 'a |"bc" d', 'di"', 'a "|" d', 'normal'],
    ['2x at the last character', 'ab|c', '2x', 'a|b', 'normal'],
    ['10l stops at the line end', '|abc\nd', '10l', 'ab|c\nd', 'normal'],
    ['x within the line only', 'a|b\ncd', '5x', '|a\ncd', 'normal'],
    ['X before the cursor', 'abc|d', '2X', 'a|d', 'normal'],
    ['p of a yanked line goes below, mid-line', 'a|bc\nd', 'yyjp', 'abc\nd\n|abc', 'normal'],
    ['P of a yanked word', 'foo |bar', 'yiwP', 'foo ba|rbar', 'normal'],
    ['dw stops at the end of its line', 'a |bc\nde', 'dw', 'a| \nde', 'normal'],
    ['d$ and D', 'ab|cd', 'D', 'a|b', 'normal'],
    ['C changes to the line end', 'ab|cd', 'CX<Esc>', 'ab|X', 'normal'],
    ['S and cc keep the line', 'a\n  b|cd\ne', 'SX<Esc>', 'a\n|X\ne', 'normal'],
    ['dt stops before the character', '|abc,d', 'dt,', '|,d', 'normal'],
    ['df takes the character', '|abc,d', 'df,', '|d', 'normal'],
    ['F and ; repeat backwards', 'a,b,c|d', 'F,;', 'a|,b,cd', 'normal'],
    ['t skips an adjacent match, and , goes back', '|a,bc,d', 't,,', 'a,|bc,d', 'normal'],
    ['T stops after the character', 'a,bc|d', 'T,', 'a,|bcd', 'normal'],
    ['% to the partner across lines', '|f(a\n(b))', '%', 'f(a\n(b)|)', 'normal'],
    ['d% inclusive', 'x|(a b) y', 'd%', 'x| y', 'normal'],
    ['w over classes', '|foo.bar baz', 'ww', 'foo.|bar baz', 'normal'],
    ['W over non-blanks', '|foo.bar baz', 'W', 'foo.bar |baz', 'normal'],
    ['b and B', 'foo.bar ba|z', 'bb', 'foo.|bar baz', 'normal'],
    ['e to the word end', '|foo bar', 'ee', 'foo ba|r', 'normal'],
    ['de is inclusive', '|foo bar', 'de', '| bar', 'normal'],
    ['j keeps the column', 'ab|c\nde\nfghi', '2j', 'abc\nde\nfg|hi', 'normal'],
    ['dj takes both lines', 'a\n|b\nc\nd', 'dj', 'a\n|d', 'normal'],
    ['gg and G', 'a\nb\n|c', 'ggx', '|\nb\nc', 'normal'],
    ['dG from the middle', 'a\n|b\nc', 'dG', '|a', 'normal'],
    ['counts multiply', '|a b c d e f g', '2d3w', '|g', 'normal'],
    ['^ and 0', '  a|b', '0x^x', ' |b', 'normal'],
    ['>> and <<', 'a|b', '>><<<<', 'a|b', 'normal'],
    ['>> moves the cursor with the text', 'a|b', '>>', '  a|b', 'normal'],
    ['<< takes one tab', '\ta|b', '<<', 'a|b', 'normal'],
    ['J joins with one space', '  a  |\n   b', 'J', '  a| b', 'normal'],
    ['~ switches case and moves on', '|abC', '3~', 'AB|c', 'normal'],
    ['r replaces count characters', '|abcd', '3rx', 'xx|xd', 'normal'],
    ['r at the line end does nothing', '|', 'rx', '|', 'normal'],
    ['o opens a line below', 'a|b\nc', 'ox<Esc>', 'ab\n|x\nc', 'normal'],
    ['O opens a line above', 'a\n|b', 'Ox<Esc>', 'a\n|x\nb', 'normal'],
    ['A appends at the line end', '|ab\nc', 'Ax<Esc>', 'ab|x\nc', 'normal'],
    ['I inserts at the first non-blank', '  a|b', 'Ix<Esc>', '  |xab', 'normal'],
    ['a in an empty text', '|', 'ax<Esc>', '|x', 'normal'],
    ['s substitutes', 'a|bc', '2sX<Esc>', 'a|X', 'normal'],
    ['arrows and backspace move', 'ab|c', '<Left><BS>', '|abc', 'normal'],
    ['Escape leaves insert one to the left', 'ab|', '<Esc>', 'a|b', 'insert'],
    ['Escape at the line start stays', 'a\n|b', '<Esc>', 'a\n|b', 'insert'],
    ['an unknown key clears what was pending', '|abc', 'dzx', '|bc', 'normal'],
    ['Escape clears a count', '|abcd', '3<Esc>x', '|bcd', 'normal'],
    // visual modes
    ['v and a motion, then d', 'a|bcd', 'vld', 'a|d', 'normal'],
    ['V and j, then d', 'a\n|b\nc\nd', 'Vjd', 'a\n|d', 'normal'],
    ['V on the last line deletes the line feed before', 'a\n|b', 'Vd', '|a', 'normal'],
    ['v then iw selects the word', 'foo b|ar baz', 'viwc-<Esc>', 'foo |- baz', 'normal'],
    ['o swaps the ends', 'a|bcd', 'vllohd', '|', 'normal'],
    ['visual U raises case', '|abc', 'vlU', '|ABc', 'normal'],
    ['visual r replaces all but line feeds', '|ab\ncd', 'vjrx', '|xx\nxd', 'normal'],
    ['visual J joins', '|a \n  b\nc', 'VjJ', '|a b\nc', 'normal'],
    ['visual p swaps with the register', '|foo bar', 'yiwwviwp0P', 'ba|rfoo foo', 'normal'],
    ['v twice returns to normal', 'a|b', 'vv', 'a|b', 'normal'],
    ['v then V switches', 'a|b', 'vV', 'a|b', 'visual-line'],
    ['visual y goes to the start', 'ab|cd', 'vhhyP', 'ab|cabcd', 'normal'],
  ] as const)('%s', (_name, start, keys, want, mode) => {
    const got = type(start, keys, mode === 'insert' ? 'insert' : 'normal');
    expect(got.text).toBe(want);
    expect(got.mode).toBe(mode === 'insert' ? 'normal' : mode);
  });

  it.each([
    // clusters: an emoji, a skin tone, a flag, a joined family and a combining mark are one character each
    ['x on an emoji with a skin tone', `a|${thumb}b`, 'x', 'a|b'],
    ['X before a flag', `a${flag}|b`, 'X', 'a|b'],
    ['r on a letter with its mark', `|${accent}x`, 'rZ', '|Zx'],
    ['r with a cluster', '|ab', `r${thumb}`, `|${thumb}b`],
    ['~ keeps the mark', `|${accent}`, '~', `|E\u0301`],
    ['l over a flag', `|${flag}${flag}`, 'l', `${flag}|${flag}`],
    ['h over a family', `${family}|x`, 'h', `|${family}x`],
    ['f to a family', `|a${family}b`, `f${family}`, `a|${family}b`],
    ['f past a family', `|a${family}b`, 'fb', `a${family}|b`],
    ['dw over emoji', `|${thumb}${thumb} x`, 'dw', '|x'],
    ['dw over marked letters', `|${accent}${accent} x`, 'dw', '|x'],
    ['ciw on emoji', `x |${thumb}${thumb} y`, 'ciwZ<Esc>', 'x |Z y'],
    ['xp moves a whole cluster', `|${thumb}a`, 'xp', `a|${thumb}`],
    ['Escape steps left over a cluster', `a${family}|`, '<Esc>', `a|${family}`],
    ['letters of any script are one class', '|Ωμέγα1 x', 'dw', '|x'],
  ])('%s', (_name, start, keys, want) => {
    const mode = keys === '<Esc>' ? 'insert' : 'normal';
    expect(type(start, keys, mode).text).toBe(want);
  });

  it('repeats a change with "." as one undo step', () => {
    const got = type('|foo bar', 'ciwX<Esc>w.');
    expect(got.text).toBe('X |X');
    expect(type('|foo bar', 'ciwX<Esc>w.u').text).toBe('X |bar');
    expect(type('|foo bar', 'ciwX<Esc>w.uu').text).toBe('|foo bar');
  });

  it('repeats deletions, pastes and typed backspaces', () => {
    expect(type('|abcdef', '2x.').text).toBe('|ef');
    expect(type('|a b c', 'dw.').text).toBe('|c');
    expect(type('|abc', 'AXY<BS>Z<Esc>0.').text).toBe('abcXZX|Z');
    expect(type('|abc', '.').text).toBe('|abc');
  });

  it('undoes typing in insert mode as one step, and restores the cursor on its line', () => {
    expect(type('ab|', 'ixyz<Esc>u').text).toBe('a|b');
    expect(type('a\nb|c', 'ddu').text).toBe('a\nb|c');
  });

  it('keeps the last 100 undo states', () => {
    const start = `|${'x'.repeat(150)}`;
    const got = type(start, `${'x'.repeat(120)}${'u'.repeat(101)}`);
    expect(got.state.undo).toHaveLength(0);
    expect(got.t.value).toHaveLength(130);
  });

  it('caps counts and refuses edits that would make the text too long', () => {
    const small = type('|ab', 'yl99999999p');
    expect(small.t.value).toHaveLength(2 + COUNT_CAP);
    const big = type(`|${'y'.repeat(200)}`, 'yy99999999p');
    expect(big.t.value).toHaveLength(200);
  });

  it('says when j or k cannot move, and submits on Enter outside insert mode', () => {
    expect(type('|abc', 'k').results).toEqual(['history']);
    expect(type('a\n|b', 'j').results).toEqual(['history']);
    expect(type('|a\nb', '3j').text).toBe('a\n|b');
    expect(type('|abc', '<CR>').results).toEqual(['submit']);
    expect(type('ab|', '<CR>', 'insert').results).toEqual(['pass']);
  });

  it('leaves insert mode on a remap to <Esc> typed within 1000 ms only', () => {
    const remaps = { jk: '<Esc>' };
    expect(type('ab|', 'jk', 'insert', {}, remaps).text).toBe('a|b');
    const late = (() => {
      let t = text_of('ab|');
      let s: VimState = initial_vim_state();
      for (const [key, now] of [['j', 0], ['k', 1001]] as const) {
        const r = handle_key(t, s, { text: key }, { now, remaps });
        if (r.kind === 'pass') t = { value: t.value + key, cursor: t.cursor + 1 };
        s = r.state;
      }
      return { t, s };
    })();
    expect(late.t.value).toBe('abjk');
    expect(late.s.mode).toBe('insert');
    // The remap's first key is left out of what "." replays.
    expect(type('|a', 'Axjk0.', 'normal', {}, remaps).text).toBe('ax|x');
  });

  it('passes keys with Ctrl or Meta, and keys without a character', () => {
    expect(type('|a', 'x', 'normal').results).toEqual(['edit']);
    const s = { ...initial_vim_state(), mode: 'normal' as const };
    expect(handle_key(text_of('|a'), s, { text: 'c', ctrl: true }, { now: 0 }).kind).toBe('pass');
    expect(handle_key(text_of('|a'), s, { text: '' }, { now: 0 }).kind).toBe('pass');
  });
});

describe('mode_label and visual_selection', () => {
  it.each([
    ['insert', '-- INSERT --'],
    ['normal', '-- NORMAL --'],
    ['visual', '-- VISUAL --'],
    ['visual-line', '-- VISUAL LINE --'],
  ] as const)('%s', (mode, label) => expect(mode_label({ mode })).toBe(label));

  it('selects from the smaller end through the character at the larger, or whole lines', () => {
    const s = { ...initial_vim_state(), anchor: 3 };
    expect(visual_selection(text_of(`a\nb|${thumb}c`), { ...s, mode: 'visual' })).toEqual({ start: 3, end: 7 });
    expect(visual_selection(text_of(`a\nb|${thumb}c\nd`), { ...s, mode: 'visual', anchor: 0 })).toEqual({ start: 0, end: 7 });
    expect(visual_selection(text_of('a\nb|c\nd'), { ...s, mode: 'visual-line', anchor: 0 })).toEqual({ start: 0, end: 4 });
    expect(visual_selection(text_of('a|b'), { ...s, mode: 'normal' })).toBeNull();
  });
});
