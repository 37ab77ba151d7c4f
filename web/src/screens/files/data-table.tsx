import { useMemo, useState } from 'react';

import { Button } from '../../ui';
import { PAGE_ROWS, column_name, more_label, next_sort, sorted_order, table_foot, type TableData, type TableSort } from './table-data';

const SORT_MARK = { ascending: ' ▲', descending: ' ▼' } as const;

/** A table file's rows: 500 at a time, sorted by a header press. */
export function DataTable({ data, label }: { data: TableData; label: string }) {
  const [sort, setSort] = useState<TableSort>(null);
  const [shown, setShown] = useState(PAGE_ROWS);
  const order = useMemo(() => sorted_order(data.rows, sort), [data.rows, sort]);
  const more = more_label(Math.min(shown, order.length), order.length);
  return (
    <div className="data-table">
      <div className="data-table__scroll">
        <table aria-label={label}>
          <thead>
            <tr>
              <th scope="col" className="data-table__num">
                #
              </th>
              {data.columns.map((c, i) => {
                const sorted = sort?.column === i ? sort.direction : undefined;
                return (
                  <th key={i} scope="col" aria-sort={sorted ?? 'none'}>
                    <button type="button" className="data-table__sort" onClick={() => setSort(next_sort(sort, i))}>
                      {column_name(c, i)}
                      {sorted && <span aria-hidden="true">{SORT_MARK[sorted]}</span>}
                    </button>
                  </th>
                );
              })}
            </tr>
          </thead>
          <tbody>
            {order.slice(0, shown).map((r) => (
              <tr key={r}>
                <td className="data-table__num">{r + 1}</td>
                {data.rows[r]!.map((cell, i) => (
                  <td key={i}>{cell}</td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <div className="data-table__foot">
        <span>{table_foot(data.rows.length, data.columns.length)}</span>
        {more && (
          <Button size="sm" onClick={() => setShown((n) => n + PAGE_ROWS)}>
            {more}
          </Button>
        )}
      </div>
    </div>
  );
}
