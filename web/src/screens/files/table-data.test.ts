import { describe, expect, it } from 'vitest';

import { column_name, json_table, more_label, next_sort, parse_delimited, sorted_order, table_foot } from './table-data';

describe('parse_delimited', () => {
  it.each([
    ['a quoted comma and a doubled quote make one field', 'name,note\nAda,"says ""hi"", then leaves"\n',
      { columns: ['name', 'note'], rows: [['Ada', 'says "hi", then leaves']] }],
    ['a byte-order mark is dropped', '\uFEFFid,n\n1,2\n', { columns: ['id', 'n'], rows: [['1', '2']] }],
    ['CR LF, CR and LF each end a row', 'a,b\r\n1,2\r3,4\n5,6', { columns: ['a', 'b'], rows: [['1', '2'], ['3', '4'], ['5', '6']] }],
    ['a quoted field keeps its line breaks', 'a,b\n"two\r\nlines",x\n', { columns: ['a', 'b'], rows: [['two\r\nlines', 'x']] }],
    ['short rows are padded to the widest', 'a\n1,2,3\n4\n', { columns: ['a', '', ''], rows: [['1', '2', '3'], ['4', '', '']] }],
    ['a last row without a line feed counts; an empty last field too', 'a,b\n1,', { columns: ['a', 'b'], rows: [['1', '']] }],
    ['an empty text has no rows', '', { columns: [], rows: [] }],
  ])('%s', (_name, text, want) => {
    expect(parse_delimited(text, ',')).toEqual(want);
  });

  it('splits on tabs for tab-separated text, leaving commas alone', () => {
    expect(parse_delimited('a\tb\n1,5\t"x\ty"\n', '\t')).toEqual({ columns: ['a', 'b'], rows: [['1,5', 'x\ty']] });
  });
});

describe('json_table', () => {
  it.each([
    ['objects: keys in order of first appearance, cells as text',
      [{ id: 1, ok: true }, { name: 'b', id: 2, tags: ['x'], gone: null }],
      { columns: ['id', 'ok', 'name', 'tags', 'gone'], rows: [['1', 'true', '', '', ''], ['2', '', 'b', '["x"]', '']] }],
    ['arrays: the first is the columns', [['a', 'b'], [1, { c: 2 }], [3]], { columns: ['a', 'b'], rows: [['1', '{"c":2}'], ['3', '']] }],
    ['a single object is no table', { a: 1 }, null],
    ['a mixed array is no table', [{ a: 1 }, [1]], null],
    ['an empty array is no table', [], null],
  ])('%s', (_name, value, want) => {
    expect(json_table(value)).toEqual(want);
  });
});

describe('sorting', () => {
  it('cycles ascending, descending and back to the file order, starting over on another column', () => {
    const seen = [];
    let sort = null as ReturnType<typeof next_sort>;
    for (const column of [0, 0, 0, 0, 1]) seen.push((sort = next_sort(sort, column)));
    expect(seen).toEqual([
      { column: 0, direction: 'ascending' }, { column: 0, direction: 'descending' }, null,
      { column: 0, direction: 'ascending' }, { column: 1, direction: 'ascending' },
    ]);
  });

  it.each([
    ['numbers sort as numbers, empty cells last', ['10', '9', '', '-1.5'], 'ascending', [3, 1, 0, 2]],
    ['numbers descending, empty cells still last', ['10', '9', '', '-1.5'], 'descending', [0, 1, 3, 2]],
    ['text with numeric collation', ['file10', 'file9', 'File1', 'b'], 'ascending', [3, 2, 1, 0]],
    ['decimals sort by value', ['1.5', '1.25'], 'ascending', [1, 0]],
    ['one word makes the column text, where 1.5 comes before 1.25', ['1.5', '1.25', 'n/a'], 'ascending', [0, 1, 2]],
  ] as const)('%s', (_name, cells, direction, want) => {
    const rows = cells.map((c) => ['x', c]);
    expect(sorted_order(rows, { column: 1, direction })).toEqual(want);
  });

  it('keeps the file order without a sort', () => {
    expect(sorted_order([['b'], ['a']], null)).toEqual([0, 1]);
  });
});

describe('table texts', () => {
  it('names blank columns, offers the next page and counts the rows and columns', () => {
    expect([column_name('', 2), column_name('price', 0)]).toEqual(['Column 3', 'price']);
    expect([more_label(500, 1200), more_label(1000, 1200), more_label(500, 500)]).toEqual(['Show 500 more', 'Show 200 more', null]);
    expect([table_foot(1, 1), table_foot(1200, 3)]).toEqual(['1 row · 1 column', '1200 rows · 3 columns']);
  });
});
