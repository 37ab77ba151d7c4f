/**
 * A linear look at a Markdown text before the library's lexer sees it. Some shapes (lists nested
 * thousands deep, runs of brackets or escaped quotes, very long lines, huge tables) cost the library
 * time far beyond their size, worst in WebKitGTK, whose engine goes on where V8 runs out of stack:
 * ten thousand "- " held the window for minutes. Each block (the lines between blank lines, a fenced
 * block kept whole) that holds such a shape is left out of the lexer and drawn as plain text.
 */

export const MAX_LINE_CHARS = 16_384;
export const MAX_NESTING = 12;
export const MAX_BRACKET_DEPTH = 8;
export const MAX_TABLE_ROWS = 1_000;
export const MAX_TABLE_COLUMNS = 100;
export const MAX_LINE_MARKUP = 256;
export const MAX_BLOCK_MARKUP = 2_000;

export type BoundReason = 'line' | 'nesting' | 'brackets' | 'rows' | 'columns' | 'markup';

/** One block over a bound: `source.slice(start, end)`, from a line start to the end of its last line. */
export interface OverBounds {
  start: number;
  end: number;
  reason: BoundReason;
}

/** The one-line note drawn above a block shown as plain text. */
export function bound_note(reason: BoundReason): string {
  const why: Record<BoundReason, string> = {
    line: `a line is longer than ${MAX_LINE_CHARS.toLocaleString('en-US')} characters`,
    nesting: `it nests deeper than ${MAX_NESTING} levels`,
    brackets: `its brackets nest deeper than ${MAX_BRACKET_DEPTH} levels`,
    rows: `its table has more than ${MAX_TABLE_ROWS.toLocaleString('en-US')} rows`,
    columns: `its table has more than ${MAX_TABLE_COLUMNS} columns`,
    markup: 'it holds too many markup characters',
  };
  return `Shown as plain text: ${why[reason]}.`;
}

const SPACE = 32;
const TAB = 9;

const is_blank_to = (src: string, from: number, to: number) => {
  for (let i = from; i < to; i += 1) {
    const c = src.charCodeAt(i);
    if (c !== SPACE && c !== TAB) return false;
  }
  return true;
};

const HR = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$/;

/**
 * How deep the line's leading block markers nest: each quote marker or list marker is a level, and
 * so are every two columns of indent before the first marker. Stops counting once past the bound.
 */
function nesting(src: string, from: number, to: number): { depth: number; at: number } {
  let i = from;
  let columns = 0;
  let markers = 0;
  while (i < to && markers + (columns >> 1) <= MAX_NESTING) {
    const c = src.charCodeAt(i);
    if (c === SPACE || c === TAB) {
      if (markers === 0) columns += c === TAB ? 4 : 1;
      i += 1;
      continue;
    }
    const next = i + 1 < to ? src.charCodeAt(i + 1) : SPACE;
    const spaced = next === SPACE || next === TAB;
    if (c === 62 /* > */ || ((c === 45 || c === 42 || c === 43) /* - * + */ && spaced)) {
      markers += 1;
      i += 1;
      continue;
    }
    let d = i;
    while (d < to && d - i < 9 && src.charCodeAt(d) >= 48 && src.charCodeAt(d) <= 57) d += 1;
    const after = d + 1 < to ? src.charCodeAt(d + 1) : SPACE;
    if (d > i && d < to && (src.charCodeAt(d) === 46 || src.charCodeAt(d) === 41) && (after === SPACE || after === TAB)) {
      markers += 1;
      i = d + 1;
      continue;
    }
    break;
  }
  return { depth: markers === 0 ? 0 : markers + (columns >> 1), at: i };
}

const FENCE = /^[ \t>]*(`{3,}|~{3,})/;

/**
 * Markup characters the library's inline rules look ahead from. Pipes count as table cells, and
 * emphasis markers have a bound of their own in the lexer.
 */
const is_markup = (c: number) =>
  c === 96 || c === 126 || c === 91 || c === 93 || c === 40 || c === 41 || c === 60 || c === 62 || c === 92 || c === 34 || c === 33;

/** The blocks of `src` over a bound, in order; empty when the whole text may go to the lexer. */
export function over_bounds(src: string): OverBounds[] {
  const found: OverBounds[] = [];
  let blockStart = 0;
  let reason: BoundReason | null = null;
  let fence: { ch: string; len: number } | null = null;
  let rows = 0;
  let markup = 0;
  let square = 0;
  let round = 0;
  const end_block = (end: number) => {
    if (reason !== null) found.push({ start: blockStart, end, reason });
    reason = null;
    rows = 0;
    markup = 0;
    square = 0;
    round = 0;
  };
  let at = 0;
  while (at < src.length) {
    const nl = src.indexOf('\n', at);
    const lineEnd = nl < 0 ? src.length : nl;
    const next = nl < 0 ? src.length : nl + 1;
    const short = lineEnd - at <= 64;
    if (fence) {
      // inside a fence only its closing line matters to the lexer
      if (short) {
        const m = FENCE.exec(src.slice(at, lineEnd));
        if (m && m[1]![0] === fence.ch && m[1]!.length >= fence.len && is_blank_to(src, at + m[0].length, lineEnd)) fence = null;
      }
      at = next;
      continue;
    }
    if (is_blank_to(src, at, lineEnd)) {
      end_block(at);
      blockStart = next;
      at = next;
      continue;
    }
    const nest = nesting(src, at, lineEnd);
    if (nest.depth > MAX_NESTING && !HR.test(src.slice(at, lineEnd))) reason ??= 'nesting';
    if (lineEnd - at > MAX_LINE_CHARS) reason ??= 'line';
    const opened = FENCE.exec(src.slice(at, Math.min(lineEnd, at + 256)));
    if (opened) {
      fence = { ch: opened[1]![0]!, len: opened[1]!.length };
      at = next;
      continue;
    }
    if (reason === null) {
      let pipes = 0;
      let lineMarkup = 0;
      for (let i = nest.at; i < lineEnd; i += 1) {
        const c = src.charCodeAt(i);
        if (c === 124) pipes += 1;
        else if (is_markup(c)) lineMarkup += 1;
        if (c === 92 /* \ */) {
          if (i + 1 < lineEnd && is_markup(src.charCodeAt(i + 1))) lineMarkup += 1;
          i += 1;
          continue;
        }
        if (c === 91) square += 1;
        else if (c === 93) square = Math.max(0, square - 1);
        else if (c === 40) round += 1;
        else if (c === 41) round = Math.max(0, round - 1);
        if (square > MAX_BRACKET_DEPTH || round > MAX_BRACKET_DEPTH) reason ??= 'brackets';
      }
      markup += lineMarkup;
      if (pipes > 0) rows += 1;
      if (pipes > MAX_TABLE_COLUMNS + 1) reason ??= 'columns';
      else if (rows > MAX_TABLE_ROWS + 2) reason ??= 'rows';
      else if (lineMarkup > MAX_LINE_MARKUP || markup > MAX_BLOCK_MARKUP) reason ??= 'markup';
    }
    at = next;
    if (nl < 0) break;
  }
  end_block(src.length);
  return found;
}
