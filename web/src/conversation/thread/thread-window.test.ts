import { describe, expect, it } from 'vitest';
import type { ThreadBlock } from '../../model/thread-block';
import { covers, pieces, PIECE_ROWS, row_ends, row_text, row_top, rows_between } from './thread-window';

describe('rows near the view', () => {
  // rows of 10, 20, 30 and 40 px: tops 0, 10, 30, 60; bottoms 10, 30, 60, 100
  const ends = row_ends([10, 20, 30, 40]);

  it.each([
    ['the whole list', -50, 500, { from: 0, to: 4 }],
    ['a band inside one row', 35, 40, { from: 2, to: 3 }],
    ['a band from a row boundary', 30, 61, { from: 2, to: 4 }],
    ['a band ending on a row boundary leaves the next row out', 0, 30, { from: 0, to: 2 }],
    ['above the first row', -100, 0, { from: 0, to: 0 }],
    ['below the last row', 100, 200, { from: 0, to: 0 }],
  ])('%s', (_, top, bottom, range) => {
    expect(rows_between(ends, top, bottom)).toEqual(range);
  });

  it('finds the rows of a long list by their offsets', () => {
    const sizes = Array.from({ length: 5_000 }, (_, i) => (i % 2 ? 30 : 70));
    const long = row_ends(sizes);
    expect(row_top(long, 2_500)).toBe(125_000);
    expect(rows_between(long, 125_000, 125_100)).toEqual({ from: 2_500, to: 2_502 });
    expect(rows_between(long, 0, 0)).toEqual({ from: 0, to: 0 });
  });

  it('says whether the drawn rows hold the rows needed', () => {
    expect(covers({ from: 10, to: 50 }, { from: 20, to: 30 })).toBe(true);
    expect(covers({ from: 10, to: 50 }, { from: 5, to: 30 })).toBe(false);
    expect(covers({ from: 10, to: 50 }, { from: 40, to: 60 })).toBe(false);
    expect(covers({ from: 0, to: 0 }, { from: 7, to: 7 })).toBe(true);
  });

  it('cuts the rows not drawn where the piece grid cuts them, so far pieces keep their rows', () => {
    const cut = pieces(30, 30 + 2 * PIECE_ROWS + 5);
    expect(cut).toEqual([
      { from: 30, to: PIECE_ROWS },
      { from: PIECE_ROWS, to: 2 * PIECE_ROWS },
      { from: 2 * PIECE_ROWS, to: 30 + 2 * PIECE_ROWS + 5 },
    ]);
    expect(pieces(4, 4)).toEqual([]);
  });
});

describe('text held for find', () => {
  const AT = '2025-01-01T10:00:00.000Z';
  it.each([
    ['a reply', { kind: 'assistant', key: 'a', at: AT, text: 'the **periwinkle** plan' }, 'periwinkle'],
    ['a note', { kind: 'note', key: 'n', at: AT, text: 'periwinkle noted' }, 'periwinkle'],
    [
      'a tool call and its result',
      { kind: 'tool', key: 't', at: AT, call: { type: 'tool_call', turn: 1, id: 'c', name: 'Read', args: '{"path":"a.ts"}' }, result: { type: 'tool_result', turn: 1, id: 'c', name: 'Read', ok: true, preview: 'periwinkle line' } },
      'periwinkle line',
    ],
  ])('%s', (_, block, word) => {
    expect(row_text({ kind: 'block', block: block as ThreadBlock })).toContain(word);
  });
});
