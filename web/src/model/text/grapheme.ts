// User-perceived characters. A textarea and String.slice count UTF-16 units, so cutting or stepping by
// units can split an emoji, a flag or a letter from its combining marks; everything here moves between
// grapheme clusters and reports UTF-16 offsets.

const segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

// Walking a long text through one segmenter costs time that grows with the square of its length
// (measured on V8), so a text is segmented in pieces cut where a boundary is certain: after a line
// feed, before one that follows no carriage return, and between two printable ASCII characters or two
// kana or Han characters, which no rule joins.
const PIECE = 256;
const JOINLESS = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/u;
const MARK = /\p{M}/u;

function plain_unit(code: number, ch: string): boolean {
  if (code >= 0x20 && code < 0x7f) return true;
  return code >= 0x3040 && code < 0xa000 && JOINLESS.test(ch) && !MARK.test(ch);
}

function certain_break(text: string, i: number): boolean {
  const before = text.charCodeAt(i - 1);
  const after = text.charCodeAt(i);
  if (before === 10) return true;
  if (after === 10) return before !== 13;
  return plain_unit(before, text[i - 1]!) && plain_unit(after, text[i]!);
}

/** Every cluster start of a text, then its length. */
function all_starts(text: string): Int32Array {
  const out = new Int32Array(text.length + 1);
  let n = 0;
  let from = 0;
  while (from < text.length) {
    let to = Math.min(text.length, from + PIECE);
    while (to < text.length && !certain_break(text, to)) to += 1;
    for (const seg of segmenter.segment(text.slice(from, to))) out[n++] = from + seg.index;
    from = to;
  }
  out[n++] = text.length;
  return out.subarray(0, n);
}

// Stepping through one text asks for many boundaries in a row: the cluster starts of the last text
// are kept and found by binary search. Plain ASCII without "\r" has a boundary at every unit.
let lastText: string | null = null;
let lastStarts: Int32Array | null = null;
const SIMPLE = /^[\x00-\x0c\x0e-\x7f]*$/;

/** The cluster starts of a text and its length last, or null when every unit is a cluster. */
function starts_of(text: string): Int32Array | null {
  if (text === lastText) return lastStarts;
  const starts = SIMPLE.test(text) ? null : all_starts(text);
  lastText = text;
  lastStarts = starts;
  return starts;
}

/** The index in `starts` of the cluster holding `offset` (0 <= offset < length). */
function cluster_index(starts: Int32Array, offset: number): number {
  let lo = 0;
  let hi = starts.length - 2;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid]! <= offset) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/** The grapheme clusters of a text, in order. */
export function graphemes(text: string): string[] {
  const starts = starts_of(text);
  if (!starts) return Array.from(text);
  const out: string[] = [];
  for (let k = 0; k + 1 < starts.length; k += 1) out.push(text.slice(starts[k], starts[k + 1]));
  return out;
}

/** How many user-perceived characters a text holds. */
export function grapheme_count(text: string): number {
  const starts = starts_of(text);
  return starts ? starts.length - 1 : text.length;
}

/** The start of the cluster holding `offset` (the text's length stays as it is). */
export function cluster_start(text: string, offset: number): number {
  if (offset <= 0) return 0;
  if (offset >= text.length) return text.length;
  const starts = starts_of(text);
  return starts ? starts[cluster_index(starts, offset)]! : offset;
}

/** The offset just after the cluster holding `offset`. */
export function next_boundary(text: string, offset: number): number {
  if (offset >= text.length) return text.length;
  const at = Math.max(0, offset);
  const starts = starts_of(text);
  return starts ? starts[cluster_index(starts, at) + 1]! : at + 1;
}

/** The start of the cluster before `offset`. */
export function prev_boundary(text: string, offset: number): number {
  if (offset <= 0) return 0;
  const at = Math.min(offset, text.length) - 1;
  const starts = starts_of(text);
  return starts ? starts[cluster_index(starts, at)]! : at;
}

/** The cluster that starts at or holds `offset`, or "" at the end. */
export function cluster_at(text: string, offset: number): string {
  if (offset < 0 || offset >= text.length) return '';
  const starts = starts_of(text);
  if (!starts) return text[offset]!;
  const k = cluster_index(starts, offset);
  return text.slice(starts[k], starts[k + 1]);
}

/**
 * A text of more than `max` clusters keeps `max` − 1 of them and "…": its head (the end is cut) or its
 * tail (the start is cut). The cut never falls inside a cluster.
 */
export function clip(text: string, max: number, keep: 'head' | 'tail' = 'head'): string {
  // Fewer units than max means fewer clusters too: the common short text needs no segmenting.
  if (text.length <= max) return text;
  const parts = graphemes(text);
  if (parts.length <= max) return text;
  const n = Math.max(0, max - 1);
  return keep === 'head' ? `${parts.slice(0, n).join('')}…` : `…${parts.slice(parts.length - n).join('')}`;
}
