import { describe, expect, it } from 'vitest';
import type { ThreadBlock } from '../../model/thread-block';
import { GROW_ROWS, next_range, pieces, PIECE_ROWS, row_ends, row_facts, row_id, row_text, row_top, rows_between, type RowRange } from './thread-window';
import type { TurnRow } from './turn-view';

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

describe('the rows drawn as the view moves', () => {
  // 1,000 rows of 20 px and a view of 400 px: row i spans [20 i, 20 i + 20); at a view top of
  // 10,000 px the view holds rows 500 to 520, and a view height either side is 20 rows more
  const ends = row_ends(new Array<number>(1_000).fill(20));
  const H = 400;
  const drawn: RowRange = { from: 475, to: 545 };

  it.each([
    ['a view a few rows higher, still half a view inside the drawn rows, changes nothing', drawn, 9_900, drawn, true],
    ['a view nearer the top edge grows the rows above, a few at most, and drops those past 2½ views below', { from: 492, to: 600 }, 10_000, { from: 492 - GROW_ROWS, to: 570 }, true],
    ['a jump draws the rows in view at once and a few more either side', { from: 0, to: 60 }, 10_000, { from: 495 - GROW_ROWS, to: 525 + GROW_ROWS }, true],
    ['a view past the end of the turn draws none of it', drawn, 30_000, { from: 0, to: 0 }, true],
  ])('%s', (_, was, top, range, done) => {
    expect(next_range(ends, was, top, H)).toEqual({ range, settled: done });
  });

  it('a view scrolled up 150 px a frame over rows of 60 px changes the rows drawn in few of its frames, each by a few rows', () => {
    const tall = row_ends(new Array<number>(2_000).fill(60));
    const view = 600;
    // settled at the end: 1¼ views above the view
    let was: RowRange = { from: 1_977, to: 2_000 };
    let changes = 0;
    let frames = 0;
    for (let top = 2_000 * 60 - view; top > 60_000; top -= 150, frames += 1) {
      const { range } = next_range(tall, was, top, view);
      if (range.from !== was.from || range.to !== was.to) {
        changes += 1;
        expect(was.from - range.from).toBeLessThanOrEqual(GROW_ROWS);
      }
      // the rows in view are always drawn
      expect(range.from).toBeLessThanOrEqual(Math.floor(top / 60));
      expect(range.to).toBeGreaterThanOrEqual(Math.ceil((top + view) / 60));
      was = range;
    }
    expect(changes).toBeLessThan(frames / 2);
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

describe('row facts of a task read again', () => {
  const reply = (key: string, text = `reply ${key}`) => ({ kind: 'block' as const, block: { kind: 'assistant', key, at: '2025-01-01T10:00:00Z', text } as ThreadBlock });
  const first: TurnRow[] = [reply('a'), reply('b'), reply('c')];
  // what a list with no earlier one gives
  const full = (task: string, rows: readonly TurnRow[]) => ({ ids: rows.map((r) => row_id(task, r)), texts: rows.map(row_text) });

  const lists: [string, TurnRow[]][] = [
    ['the same rows in a new list', [...first]],
    ['one appended', [...first, reply('d')]],
    ['one inserted before the rest', [reply('z'), ...first]],
    ['one changed in place', [first[0]!, reply('b', 'edited'), first[2]!]],
    ['a step group where a block was', [first[0]!, { kind: 'group', key: 'group:g', group: { key: 'g', parentStepId: 's', at: '', replaces: [], runs: [] } }, first[2]!]],
    ['the last one removed', first.slice(0, 2)],
    ['the last one replaced by two', [first[0]!, first[1]!, reply('d'), reply('e')]],
    ['two swapped', [first[0]!, first[2]!, first[1]!]],
    ['another list altogether', [reply('x'), reply('y')]],
  ];
  // the places of the ids are worked out when asked for, and the next list takes over those of the last
  it.each(lists.flatMap(([what, next]) => [[what, 'not asked for', next], [what, 'asked for', next]] as const))(
    'with %s, gives what a first reading gives (the places in the last list %s)',
    (_, asked, next) => {
      const task = `t-${Math.random()}`;
      const was = row_facts(task, [...first]);
      if (asked === 'asked for') expect(was.index.get(row_id(task, first[1]!))).toBe(1);
      const facts = row_facts(task, next);
      expect({ ids: facts.ids, texts: facts.texts }).toEqual(full(task, next));
      expect([...facts.index]).toEqual(facts.ids.map((id, i) => [id, i]));
      // the last list still knows its own places
      expect([...was.index]).toEqual(full(task, first).ids.map((id, i) => [id, i]));
    },
  );

  it('keeps apart tasks whose rows hold the same blocks', () => {
    const rows = [...first];
    row_facts('one', rows);
    expect(row_facts('two', rows).ids).toEqual(full('two', rows).ids);
  });
});
