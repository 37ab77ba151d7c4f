// The rows of a table file: delimited text or a JSON array, and how its columns sort.

export interface TableData {
  columns: string[];
  rows: string[][];
}

export const PAGE_ROWS = 500;

function padded(head: string[], body: string[][]): TableData {
  const width = Math.max(head.length, ...body.map((r) => r.length));
  const pad = (r: string[]) => (r.length < width ? [...r, ...new Array<string>(width - r.length).fill('')] : r);
  return { columns: pad(head), rows: body.map(pad) };
}

/** Delimited text read as rows of fields; the first row holds the columns. */
export function parse_delimited(text: string, delimiter: ',' | '\t'): TableData {
  const src = text.startsWith('\uFEFF') ? text.slice(1) : text;
  const rows: string[][] = [];
  let row: string[] = [];
  let field = '';
  // Whether the current row has begun: a final line feed starts no row.
  let begun = false;
  let i = 0;
  const endRow = () => {
    row.push(field);
    rows.push(row);
    row = [];
    field = '';
    begun = false;
  };
  while (i < src.length) {
    const ch = src[i]!;
    if (ch === '"' && field === '' && (!begun || src[i - 1] === delimiter)) {
      begun = true;
      i += 1;
      for (;;) {
        if (i >= src.length) break;
        if (src[i] === '"') {
          if (src[i + 1] === '"') {
            field += '"';
            i += 2;
            continue;
          }
          i += 1;
          break;
        }
        field += src[i];
        i += 1;
      }
      continue;
    }
    if (ch === delimiter) {
      row.push(field);
      field = '';
      begun = true;
      i += 1;
    } else if (ch === '\r' || ch === '\n') {
      endRow();
      i += ch === '\r' && src[i + 1] === '\n' ? 2 : 1;
    } else {
      field += ch;
      begun = true;
      i += 1;
    }
  }
  if (begun) endRow();
  if (rows.length === 0) return { columns: [], rows: [] };
  return padded(rows[0]!, rows.slice(1));
}

function cell_text(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return JSON.stringify(value);
}

const is_record = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** A table for an array of objects or of arrays; null for any other JSON. */
export function json_table(value: unknown): TableData | null {
  if (!Array.isArray(value) || value.length === 0) return null;
  if (value.every(is_record)) {
    const columns: string[] = [];
    const seen = new Set<string>();
    for (const item of value) {
      for (const key of Object.keys(item)) {
        if (!seen.has(key)) {
          seen.add(key);
          columns.push(key);
        }
      }
    }
    return { columns, rows: value.map((item) => columns.map((c) => cell_text(item[c]))) };
  }
  if (value.every(Array.isArray)) {
    const [head, ...body] = (value as unknown[][]).map((r) => r.map(cell_text));
    return padded(head!, body);
  }
  return null;
}

export type TableSort = { column: number; direction: 'ascending' | 'descending' } | null;

/** A header press: ascending, then descending, then the file's own order. */
export function next_sort(sort: TableSort, column: number): TableSort {
  if (!sort || sort.column !== column) return { column, direction: 'ascending' };
  return sort.direction === 'ascending' ? { column, direction: 'descending' } : null;
}

const collator = new Intl.Collator(undefined, { numeric: true });
const as_number = (cell: string) => (cell.trim() === '' ? NaN : Number(cell));

/** Row indexes in display order: by number when every filled cell is one, else by text. */
export function sorted_order(rows: readonly string[][], sort: TableSort): number[] {
  const order = rows.map((_, i) => i);
  if (!sort) return order;
  const cells = rows.map((r) => r[sort.column] ?? '');
  const numeric = cells.every((c) => c.trim() === '' || Number.isFinite(as_number(c)));
  const sign = sort.direction === 'ascending' ? 1 : -1;
  const compare = numeric
    ? (a: number, b: number) => {
        const x = as_number(cells[a]!);
        const y = as_number(cells[b]!);
        // Empty cells go last either way.
        if (Number.isNaN(x) || Number.isNaN(y)) return Number.isNaN(x) ? (Number.isNaN(y) ? 0 : 1) : -1;
        return sign * (x - y);
      }
    : (a: number, b: number) => sign * collator.compare(cells[a]!, cells[b]!);
  return order.sort(compare);
}

export const column_name = (name: string, index: number) => (name.trim() === '' ? `Column ${index + 1}` : name);

/** "Show {n} more", or null when every row is shown. */
export function more_label(shown: number, total: number): string | null {
  const rest = total - shown;
  return rest > 0 ? `Show ${Math.min(PAGE_ROWS, rest)} more` : null;
}

export function table_foot(rows: number, columns: number): string {
  return `${rows} ${rows === 1 ? 'row' : 'rows'} · ${columns} ${columns === 1 ? 'column' : 'columns'}`;
}
