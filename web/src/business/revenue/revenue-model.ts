// Revenue periods, the change against the previous period and shares.

export type Range = 'day' | 'week' | 'month' | 'year';
export const RANGES: readonly { value: Range; label: string }[] = [
  { value: 'day', label: 'Day' },
  { value: 'week', label: 'Week' },
  { value: 'month', label: 'Month' },
  { value: 'year', label: 'Year' },
];

const parts = (date: string) => date.split('-').map(Number) as [number, number, number];
const iso = (d: Date) => d.toISOString().slice(0, 10);

/** The date one period on (or back); months and years land on the 1st so a month end never skips a month. */
export function move_period(date: string, range: Range, step: 1 | -1): string {
  const [y, m, d] = parts(date);
  if (range === 'day') return iso(new Date(Date.UTC(y, m - 1, d + step)));
  if (range === 'week') return iso(new Date(Date.UTC(y, m - 1, d + 7 * step)));
  if (range === 'month') return iso(new Date(Date.UTC(y, m - 1 + step, 1)));
  return iso(new Date(Date.UTC(y + step, m - 1, 1)));
}

/** The first day of the period holding the date; weeks start on Monday. */
function period_start(date: string, range: Range): string {
  const [y, m, d] = parts(date);
  if (range === 'day') return date;
  if (range === 'month') return iso(new Date(Date.UTC(y, m - 1, 1)));
  if (range === 'year') return iso(new Date(Date.UTC(y, 0, 1)));
  const day = new Date(Date.UTC(y, m - 1, d)).getUTCDay();
  return iso(new Date(Date.UTC(y, m - 1, d - ((day + 6) % 7))));
}

/** "›" stops once the shown period holds today. */
export const reaches_today = (date: string, range: Range, today: string) => period_start(date, range) >= period_start(today, range);

export type Trend = 'up' | 'down' | 'flat';

/** The net against the previous period; a negative previous net is measured by its size so the sign stays right. */
export function change_text(current: number, previous: number, range: Range): { text: string; trend: Trend } {
  const r = `previous ${range}`;
  if (previous === 0) return current === 0 ? { text: `Same as ${r}`, trend: 'flat' } : { text: `None in the ${r}`, trend: 'up' };
  const p = Math.round(((current - previous) / Math.abs(previous)) * 100);
  if (p === 0) return { text: `Same as ${r}`, trend: 'flat' };
  return p > 0 ? { text: `+${p}% vs ${r}`, trend: 'up' } : { text: `−${-p}% vs ${r}`, trend: 'down' };
}

/** A share such as churn: "—" unknown, one decimal under 10 %, else whole. */
export function share_text(fraction: number | null | undefined): string {
  if (fraction === null || fraction === undefined || !Number.isFinite(fraction)) return '—';
  const pct = fraction * 100;
  return pct < 10 ? `${pct.toFixed(1)}%` : `${Math.round(pct)}%`;
}

const DISPUTE_STATUSES: Record<string, string> = {
  needs_response: 'Needs your response',
  under_review: 'Under review',
  won: 'Won',
  lost: 'Lost',
  charge_refunded: 'Refunded',
  warning_needs_response: 'Inquiry: needs your response',
  warning_under_review: 'Inquiry: under review',
  warning_closed: 'Inquiry closed',
};

/** A dispute's status in words; a status this page does not know reads without its underscores. */
export function dispute_status_text(status: string | null): string {
  if (status === null || status.trim() === '') return '—';
  const known = DISPUTE_STATUSES[status];
  if (known) return known;
  const words = status.replace(/_/g, ' ').trim();
  return words.charAt(0).toUpperCase() + words.slice(1);
}
