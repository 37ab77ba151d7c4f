// User-perceived characters. A textarea and String.slice count UTF-16 units, so cutting or stepping by
// units can split an emoji, a flag or a letter from its combining marks; everything here moves between
// grapheme clusters and reports UTF-16 offsets.

const segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

// Stepping through one text asks for many boundaries in a row; segmenting it once serves them all.
let lastText: string | null = null;
let lastSegments: Intl.Segments | null = null;
function segments_of(text: string): Intl.Segments {
  if (text !== lastText || lastSegments === null) {
    lastText = text;
    lastSegments = segmenter.segment(text);
  }
  return lastSegments;
}

/** The grapheme clusters of a text, in order. */
export function graphemes(text: string): string[] {
  return Array.from(segmenter.segment(text), (s) => s.segment);
}

/** How many user-perceived characters a text holds. */
export function grapheme_count(text: string): number {
  let n = 0;
  for (const _ of segmenter.segment(text)) n += 1;
  return n;
}

/** The start of the cluster holding `offset` (the text's length stays as it is). */
export function cluster_start(text: string, offset: number): number {
  if (offset <= 0) return 0;
  if (offset >= text.length) return text.length;
  return segments_of(text).containing(offset)?.index ?? offset;
}

/** The offset just after the cluster holding `offset`. */
export function next_boundary(text: string, offset: number): number {
  if (offset >= text.length) return text.length;
  const s = segments_of(text).containing(Math.max(0, offset));
  return s ? s.index + s.segment.length : text.length;
}

/** The start of the cluster before `offset`. */
export function prev_boundary(text: string, offset: number): number {
  if (offset <= 0) return 0;
  const s = segments_of(text).containing(Math.min(offset, text.length) - 1);
  return s ? s.index : 0;
}

/** The cluster that starts at or holds `offset`, or "" at the end. */
export function cluster_at(text: string, offset: number): string {
  if (offset < 0 || offset >= text.length) return '';
  return segments_of(text).containing(offset)?.segment ?? '';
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
