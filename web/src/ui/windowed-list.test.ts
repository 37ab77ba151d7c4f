import { describe, expect, it } from 'vitest';

import { PIECE_ROWS, ends_of, parts_of, span_between, top_of } from './windowed-list';

describe('which rows a long list draws', () => {
  const ends = ends_of([10, 20, 30, 40]); // tops 0, 10, 30, 60; bottom 100

  it.each([
    ['the band inside one row', 12, 14, { from: 1, to: 2 }],
    ['a band over row edges', 10, 31, { from: 1, to: 3 }],
    ['a band ending on a top', 0, 30, { from: 0, to: 2 }],
    ['above the list', -50, 0, { from: 0, to: 0 }],
    ['below the list', 100, 200, { from: 0, to: 0 }],
    ['the whole list and more', -10, 500, { from: 0, to: 4 }],
  ])('%s', (_, top, bottom, span) => {
    expect(span_between(ends, top, bottom)).toEqual(span);
  });

  it('gives each row its top and the end for past the last', () => {
    expect([0, 1, 2, 3, 4, 9].map((i) => top_of(ends, i))).toEqual([0, 10, 30, 60, 100, 100]);
    expect(top_of(ends_of([]), 3)).toBe(0);
  });

  it('holds the rows between the drawn ones in pieces cut at the same places, with the pinned rows drawn in order', () => {
    const n = 3 * PIECE_ROWS;
    const parts = parts_of(n, { from: 60, to: 63 }, [140, 5, 61, 999, -1]);
    expect(parts).toEqual([
      { held: { from: 0, to: 5 } },
      { row: 5 },
      { held: { from: 6, to: 50 } },
      { held: { from: 50, to: 60 } },
      { row: 60 },
      { row: 61 },
      { row: 62 },
      { held: { from: 63, to: 100 } },
      { held: { from: 100, to: 140 } },
      { row: 140 },
      { held: { from: 141, to: 150 } },
    ]);
    // every row is either drawn or held, once
    const covered = parts.flatMap((p) => ('row' in p ? [p.row] : Array.from({ length: p.held.to - p.held.from }, (_, i) => p.held.from + i)));
    expect(covered).toEqual(Array.from({ length: n }, (_, i) => i));
  });

  it('draws nothing of an empty list and clips a span past its end', () => {
    expect(parts_of(0, { from: 0, to: 10 }, [0])).toEqual([]);
    expect(parts_of(3, { from: 1, to: 10 }, [])).toEqual([{ held: { from: 0, to: 1 } }, { row: 1 }, { row: 2 }]);
  });
});
