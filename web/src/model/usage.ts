// Usage over a period: the period arithmetic, the chart built from a usage
// series and the month calendar. The revenue and ads screens share the period
// rules and the chart's ticks.

import type { UsageBucketTotals, UsageSeries } from '../api/records/usage';
import { day_in_zone, hour_in_zone } from './calendar-day';
import { count, money } from './format';

export type Metric = 'money' | 'tokens' | 'limit';
export type Grouping = 'provider' | 'model' | 'project' | 'source';
export type Period = 'day' | 'week' | 'month' | 'year';
export type Bucket = 'hour' | 'day' | 'week' | 'month';
export type Billing = 'api' | 'subscription' | 'local' | 'mixed';

export const METRICS: readonly { value: Metric; label: string }[] = [
  { value: 'money', label: 'Money' },
  { value: 'tokens', label: 'Tokens' },
  { value: 'limit', label: 'Claude limit' },
];
export const GROUPINGS: readonly { value: Grouping; label: string }[] = [
  { value: 'provider', label: 'Provider' },
  { value: 'model', label: 'Model' },
  { value: 'project', label: 'Project' },
  { value: 'source', label: 'Source' },
];
export const PERIODS: readonly { value: Period; label: string }[] = [
  { value: 'day', label: 'Day' },
  { value: 'week', label: 'Week' },
  { value: 'month', label: 'Month' },
  { value: 'year', label: 'Year' },
];
export const BILLING_BADGES: Readonly<Record<Billing, { label: string; tone: 'warning' | 'info' | 'success' | 'neutral' }>> = {
  api: { label: 'Billed', tone: 'warning' },
  subscription: { label: 'Subscription · estimate', tone: 'info' },
  local: { label: 'Local · $0', tone: 'success' },
  mixed: { label: 'Mixed', tone: 'neutral' },
};

// ---- Dates: plain "YYYY-MM-DD" days, computed in UTC so no zone shifts them.

const DAY_MS = 86_400_000;
const parse_day = (day: string) => {
  const [y, m, d] = day.split('-').map(Number) as [number, number, number];
  return Date.UTC(y, m - 1, d);
};
const day_of = (ms: number) => new Date(ms).toISOString().slice(0, 10);
const add_days = (day: string, n: number) => day_of(parse_day(day) + n * DAY_MS);

function add_months(day: string, n: number): string {
  const d = new Date(parse_day(day));
  return day_of(Date.UTC(d.getUTCFullYear(), d.getUTCMonth() + n, 1));
}


/** Monday on or before the day. */
const monday_of = (day: string) => add_days(day, -((new Date(parse_day(day)).getUTCDay() + 6) % 7));

export function period_bounds(period: Period, day: string): { first: string; last: string } {
  switch (period) {
    case 'day':
      return { first: day, last: day };
    case 'week': {
      const first = monday_of(day);
      return { first, last: add_days(first, 6) };
    }
    case 'month': {
      const first = `${day.slice(0, 7)}-01`;
      return { first, last: add_days(add_months(first, 1), -1) };
    }
    case 'year':
      return { first: `${day.slice(0, 4)}-01-01`, last: `${day.slice(0, 4)}-12-31` };
  }
}

/** The date of the period `step` periods away; months and years land on the first of the month. */
export function move_period(period: Period, day: string, step: number): string {
  switch (period) {
    case 'day':
      return add_days(day, step);
    case 'week':
      return add_days(day, 7 * step);
    case 'month':
      return add_months(day, step);
    case 'year':
      return add_months(day, 12 * step);
  }
}

export const is_current_period = (period: Period, day: string, today: string) => period_bounds(period, day).last >= today;

const utc = (opts: Intl.DateTimeFormatOptions) => new Intl.DateTimeFormat('en-US', { ...opts, timeZone: 'UTC' });
const LONG_DAY = utc({ weekday: 'long', month: 'long', day: 'numeric', year: 'numeric' });
const SHORT_MONTH_DAY = utc({ month: 'short', day: 'numeric' });
const SHORT_WEEKDAY_DAY = utc({ weekday: 'short', month: 'short', day: 'numeric' });
const LONG_MONTH = utc({ month: 'long', year: 'numeric' });
const SHORT_MONTH = utc({ month: 'short' });
const SHORT_MONTH_YEAR = utc({ month: 'short', year: 'numeric' });
const DAY_ONLY = utc({ day: 'numeric' });

export function period_label(period: Period, day: string): string {
  const { first, last } = period_bounds(period, day);
  const at = parse_day(first);
  switch (period) {
    case 'day':
      return LONG_DAY.format(at);
    case 'week': {
      const end = first.slice(0, 7) === last.slice(0, 7) ? DAY_ONLY.format(parse_day(last)) : SHORT_MONTH_DAY.format(parse_day(last));
      return `${SHORT_MONTH_DAY.format(at)} – ${end}, ${last.slice(0, 4)}`;
    }
    case 'month':
      return LONG_MONTH.format(at);
    case 'year':
      return first.slice(0, 4);
  }
}

/** A bucket's label: short under a bar, long in the tooltip, the table and the summary. */
export function bucket_label(bucket: Bucket, start: string, timeZone: string | undefined, long = false): string {
  const at = new Date(start);
  const local = day_in_zone(at, timeZone);
  const ms = parse_day(local);
  switch (bucket) {
    case 'hour': {
      const hour = hour_in_zone(at, timeZone);
      return hour === null ? start : `${String(hour).padStart(2, '0')}:00`;
    }
    case 'day':
      return (long ? SHORT_WEEKDAY_DAY : SHORT_MONTH_DAY).format(ms);
    case 'week':
      return `Week of ${(long ? SHORT_WEEKDAY_DAY : SHORT_MONTH_DAY).format(ms)}`;
    case 'month':
      return (long ? SHORT_MONTH_YEAR : SHORT_MONTH).format(ms);
  }
}

// ---- Values

export function metric_value(metric: Metric, t: UsageBucketTotals): number {
  if (metric === 'money') return t.costUsd + t.estimatedUsd;
  if (metric === 'tokens') return t.inputTokens + t.outputTokens;
  return t.limitShare;
}

/** A share of a usage window: "0%", one decimal under 10 %, else whole. */
export function share_text(fraction: number): string {
  const p = fraction * 100;
  if (p === 0) return '0%';
  return p < 10 ? `${p.toFixed(1)}%` : `${Math.round(p)}%`;
}

export function format_metric(metric: Metric, value: number): string {
  if (metric === 'money') return money(value);
  if (metric === 'tokens') return count(Math.round(value));
  return share_text(value);
}

/** "+12% vs previous month", "Same as previous week", "None in the previous day". */
export function change_text(current: number, previous: number, period: Period): string {
  const r = `previous ${period}`;
  if (previous === 0) return current === 0 ? `Same as ${r}` : `None in the ${r}`;
  const pct = Math.round(((current - previous) / Math.abs(previous)) * 100);
  if (pct === 0) return `Same as ${r}`;
  return `${pct > 0 ? '+' : '−'}${Math.abs(pct)}% vs ${r}`;
}

/** The tiles' form: an arrow, the change and the previous value when there was one. */
export function change_tile_text(current: number, previous: number, period: Period, format: (v: number) => string): string {
  const arrow = current >= previous ? '▲ ' : '▼ ';
  return `${arrow}${change_text(current, previous, period)}${previous > 0 ? ` (${format(previous)})` : ''}`;
}

const keep12 = (n: number) => Number(n.toPrecision(12));

/** Axis ticks aiming at four steps: the step is 1, 2, 2.5, 5 or 10 times a power of ten. */
export function ticks(max: number): { ticks: number[]; top: number } {
  if (!(max > 0)) return { ticks: [0, 1], top: 1 };
  const raw = max / 4;
  const p = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 2.5, 5, 10].map((f) => f * p).find((s) => s >= raw * (1 - 1e-12))!;
  const top = keep12(Math.ceil(keep12(max / step)) * step);
  const out: number[] = [];
  for (let i = 0; keep12(i * step) <= top; i += 1) out.push(keep12(i * step));
  return { ticks: out, top };
}

// ---- The chart of a usage series

export interface ChartSeries {
  key: string;
  label: string;
  billing: Billing;
  /** Colour slot from 1; null for the merged "other" series. */
  slot: number | null;
  estimate: boolean;
}

export interface ChartBar {
  key: string;
  label: string;
  longLabel: string;
  start: string;
  values: number[];
  total: number;
}

export interface Chart {
  metric: Metric;
  series: ChartSeries[];
  bars: ChartBar[];
  totals: number[];
  total: number;
  max: number;
  ticks: number[];
  budget: number | null;
  summary: string;
}

const KEPT = 6;
const METRIC_NAMES: Readonly<Record<Metric, string>> = { money: 'Cost', tokens: 'Tokens', limit: 'Claude limit share' };

export function usage_chart(series: UsageSeries, metric: Metric, timeZone?: string): Chart {
  type Raw = { key: string; label: string; billing: Billing; values: number[]; total: number; merged?: boolean };
  let raw: Raw[] =
    metric === 'limit'
      ? series.limits.map((l) => ({ key: l.key, label: l.endpoint, billing: 'subscription' as const, values: l.values, total: l.total }))
      : series.groups.map((g, i) => ({
          key: g.key,
          label: g.label,
          billing: g.billing,
          values: series.buckets.map((b) => (b.values[i] ? metric_value(metric, b.values[i]) : 0)),
          total: metric_value(metric, g.total),
        }));
  raw = raw.filter((s) => s.total > 0).sort((a, b) => b.total - a.total);
  if (raw.length > KEPT) {
    const rest = raw.slice(KEPT - 1);
    const other: Raw = {
      key: 'other',
      label: `${rest.length} more`,
      billing: 'mixed',
      values: series.buckets.map((_, i) => rest.reduce((n, s) => n + (s.values[i] ?? 0), 0)),
      total: rest.reduce((n, s) => n + s.total, 0),
      merged: true,
    };
    raw = [...raw.slice(0, KEPT - 1).sort((a, b) => a.key.localeCompare(b.key)), other];
  } else {
    raw.sort((a, b) => a.key.localeCompare(b.key));
  }
  const chartSeries: ChartSeries[] = raw.map((s, i) => ({
    key: s.key,
    label: s.label,
    billing: s.billing,
    slot: s.merged ? null : i + 1,
    estimate: metric === 'money' && s.billing === 'subscription',
  }));
  const bars: ChartBar[] = series.buckets.map((b, i) => {
    const values = raw.map((s) => s.values[i] ?? 0);
    return {
      key: b.start,
      label: bucket_label(series.bucket, b.start, timeZone),
      longLabel: bucket_label(series.bucket, b.start, timeZone, true),
      start: b.start,
      values,
      total: values.reduce((n, v) => n + v, 0),
    };
  });
  const totals = raw.map((s) => s.total);
  const total = totals.reduce((n, v) => n + v, 0);
  const budget = chart_budget(series, metric);
  const highest = bars.reduce<ChartBar | null>((best, b) => (!best || b.total > best.total ? b : best), null);
  const axis = ticks(Math.max(highest?.total ?? 0, budget ?? 0));
  const label = period_label(series.range.period, series.range.from);
  let summary = `${METRIC_NAMES[metric]} per ${series.bucket}, ${label}`;
  if (total === 0) summary += ': none.';
  else {
    summary += `: ${format_metric(metric, total)} in total across ${raw.length} group${raw.length === 1 ? '' : 's'}; highest ${highest!.longLabel} at ${format_metric(metric, highest!.total)}.`;
    if (budget !== null) summary += ` Budget ${money(budget)} per ${series.bucket}.`;
  }
  return { metric, series: chartSeries, bars, totals, total, max: axis.top, ticks: axis.ticks, budget, summary };
}

function chart_budget(series: UsageSeries, metric: Metric): number | null {
  const day = series.budgets.dayUsd;
  if (metric !== 'money' || day === null || series.bucket === 'hour') return null;
  if (series.bucket === 'day') return day;
  if (series.bucket === 'week') return 7 * day;
  const longest = series.buckets.reduce((n, b) => Math.max(n, Math.round((Date.parse(b.end) - Date.parse(b.start)) / DAY_MS)), 0);
  return day * longest;
}

// ---- The month calendar

export interface CalendarDay {
  day: string;
  inMonth: boolean;
  value: number;
  level: 0 | 1 | 2 | 3 | 4;
  amount: string | null;
  overBudget: boolean;
  future: boolean;
}

/** Weeks of seven days, Monday first, covering the month of a day-bucketed series. */
export function month_calendar(series: UsageSeries, metric: Metric, today: string, timeZone?: string): CalendarDay[][] {
  const { first, last } = period_bounds('month', series.range.from);
  const byDay = new Map<string, number>();
  for (const b of series.buckets) byDay.set(day_in_zone(new Date(b.start), timeZone), metric_value(metric, b.total));
  const values = [...byDay.entries()].filter(([d]) => d >= first && d <= last).map(([, v]) => v);
  const max = values.reduce((n, v) => Math.max(n, v), 0);
  const budget = metric === 'money' ? series.budgets.dayUsd : null;
  const weeks: CalendarDay[][] = [];
  for (let start = monday_of(first); start <= last; start = add_days(start, 7)) {
    const week: CalendarDay[] = [];
    for (let i = 0; i < 7; i += 1) {
      const day = add_days(start, i);
      const inMonth = day >= first && day <= last;
      const value = inMonth ? (byDay.get(day) ?? 0) : 0;
      const level = value <= 0 || max <= 0 ? 0 : (Math.min(4, Math.max(1, Math.ceil((value / max) * 4))) as 1 | 2 | 3 | 4);
      week.push({
        day,
        inMonth,
        value,
        level,
        amount: value > 0 ? format_metric(metric, value) : null,
        overBudget: budget !== null && value > budget,
        future: day > today,
      });
    }
    weeks.push(week);
  }
  return weeks;
}

/** A calendar day's accessible name: its date, then "not yet", the amount or "nothing", and the budget it went over. */
export function calendar_day_name(d: CalendarDay, dayBudget: number | null): string {
  const when = SHORT_WEEKDAY_DAY.format(parse_day(d.day));
  const what = d.future ? 'not yet' : (d.amount ?? 'nothing');
  const over = d.overBudget && dayBudget !== null ? `, over the ${money(dayBudget)} daily budget` : '';
  return `${when}, ${what}${over}`;
}

/** A plain day's long label, as the day detail's title. */
export const day_title = (day: string) => LONG_DAY.format(parse_day(day));
