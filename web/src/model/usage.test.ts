import { describe, expect, it } from 'vitest';
import { day_in_zone } from './calendar-day';
import type { UsageBucketTotals, UsageSeries } from '../api/records/usage';
import {
  bucket_label, calendar_day_name, change_text, change_tile_text, is_current_period, month_calendar, move_period, period_label, share_text, ticks,
  usage_chart,
} from './usage';

const totals = (costUsd: number, over: Partial<UsageBucketTotals> = {}): UsageBucketTotals => ({
  costUsd, estimatedUsd: 0, inputTokens: 0, outputTokens: 0, steps: 1, localMs: 0, limitShare: 0, ...over,
});

/** A day-bucketed series; `groups` holds each group's cost per bucket. */
function series(opts: { from: string; days: number; groups: number[][]; bucket?: UsageSeries['bucket']; dayUsd?: number | null; period?: UsageSeries['range']['period'] }): UsageSeries {
  const start = Date.parse(`${opts.from}T00:00:00Z`);
  const span = opts.bucket === 'week' ? 7 : 1;
  const buckets = Array.from({ length: opts.days }, (_, i) => ({
    start: new Date(start + i * span * 86_400_000).toISOString(),
    end: new Date(start + (i + 1) * span * 86_400_000).toISOString(),
    label: '',
    values: opts.groups.map((g) => totals(g[i] ?? 0)),
    total: totals(opts.groups.reduce((n, g) => n + (g[i] ?? 0), 0)),
  }));
  return {
    range: { period: opts.period ?? 'month', from: opts.from, to: opts.from, start: buckets[0]!.start, end: buckets.at(-1)!.end, tz: 'UTC' },
    previous: { from: '', to: '', total: totals(0) },
    bucket: opts.bucket ?? 'day',
    groupBy: 'model',
    groups: opts.groups.map((g, i) => ({ key: `m${i}`, label: `Model ${i}`, billing: 'api', total: totals(g.reduce((n, v) => n + v, 0)) })),
    buckets,
    total: totals(0),
    limits: [],
    topTasks: [],
    claudeAvoided: { steps: 0, estimatedUsd: 0 },
    budgets: { dayUsd: opts.dayUsd ?? null, taskUsd: null },
  };
}

describe('periods', () => {
  it.each([
    ['day', '2026-12-31', 1, '2027-01-01'],
    ['week', '2026-12-28', 1, '2027-01-04'],
    ['month', '2026-01-31', 1, '2026-02-01'],
    ['month', '2026-03-15', -1, '2026-02-01'],
    ['year', '2026-07-09', -1, '2025-07-01'],
    ['day', '2026-03-29', 1, '2026-03-30'],
  ] as const)('%s from %s by %i', (period, day, step, to) => expect(move_period(period, day, step)).toBe(to));

  it.each([
    ['day', '2026-12-16', 'Wednesday, December 16, 2026'],
    ['week', '2026-12-16', 'Dec 14 – 20, 2026'],
    ['week', '2026-12-31', 'Dec 28 – Jan 3, 2027'],
    ['month', '2026-12-16', 'December 2026'],
    ['year', '2026-12-16', '2026'],
  ] as const)('%s label of %s', (period, day, label) => expect(period_label(period, day)).toBe(label));

  it('is current when its last day is today or later', () => {
    expect(is_current_period('week', '2026-12-14', '2026-12-20')).toBe(true);
    expect(is_current_period('week', '2026-12-13', '2026-12-20')).toBe(false);
  });

  it('reads days and hours in the given zone across a clock change', () => {
    // Europe/Berlin leaves summer time at 01:00 UTC on 25 October 2026.
    expect(day_in_zone(new Date('2026-10-24T22:30:00Z'), 'Europe/Berlin')).toBe('2026-10-25');
    expect(bucket_label('hour', '2026-10-25T00:00:00Z', 'Europe/Berlin')).toBe('02:00');
    expect(bucket_label('hour', '2026-10-25T01:00:00Z', 'Europe/Berlin')).toBe('02:00');
    expect(bucket_label('day', '2026-12-31T23:30:00Z', 'Asia/Tokyo', true)).toBe('Fri, Jan 1');
    expect(bucket_label('week', '2026-12-14T00:00:00Z', 'UTC')).toBe('Week of Dec 14');
  });
});

describe('change against the previous period', () => {
  it.each([
    [0, 0, 'Same as previous month'],
    [5, 0, 'None in the previous month'],
    [10.04, 10, 'Same as previous month'],
    [15, 10, '+50% vs previous month'],
    [5, 10, '−50% vs previous month'],
    [-50, -100, '+50% vs previous month'],
  ])('%d against %d', (current, previous, text) => expect(change_text(current, previous, 'month')).toBe(text));

  it('tiles carry an arrow and the previous value', () => {
    expect(change_tile_text(15, 10, 'week', (v) => `$${v}`)).toBe('▲ +50% vs previous week ($10)');
    expect(change_tile_text(0, 0, 'week', String)).toBe('▲ Same as previous week');
  });
});

describe('ticks and shares', () => {
  it.each([
    [7, [0, 2, 4, 6, 8]],
    [0, [0, 1]],
    [-3, [0, 1]],
    [100, [0, 25, 50, 75, 100]],
    [0.3, [0, 0.1, 0.2, 0.3]],
    [9, [0, 2.5, 5, 7.5, 10]],
  ])('max %d', (max, expected) => expect(ticks(max).ticks).toEqual(expected));

  it.each([[0, '0%'], [0.0412, '4.1%'], [0.256, '26%']])('share %d', (f, text) => expect(share_text(f)).toBe(text));
});

describe('usage_chart', () => {
  it('keeps six series and merges the rest of eight into "3 more"', () => {
    const six = usage_chart(series({ from: '2026-12-01', days: 2, groups: [1, 2, 3, 4, 5, 6].map((v) => [v, v]) }), 'money');
    expect(six.series.map((s) => s.slot)).toEqual([1, 2, 3, 4, 5, 6]);
    const eight = usage_chart(series({ from: '2026-12-01', days: 2, groups: [8, 1, 7, 2, 6, 3, 5, 4].map((v) => [v, 0]) }), 'money');
    expect(eight.series.map((s) => [s.key, s.slot])).toEqual([['m0', 1], ['m2', 2], ['m4', 3], ['m6', 4], ['m7', 5], ['other', null]]);
    expect(eight.series.at(-1)!.label).toBe('3 more');
    expect(eight.bars[0]!.values).toEqual([8, 7, 6, 5, 4, 1 + 2 + 3]);
    expect(eight.total).toBe(36);
  });

  it('drops empty series and says so when nothing was spent', () => {
    const chart = usage_chart(series({ from: '2026-12-01', days: 3, groups: [[0, 0, 0]] }), 'money');
    expect(chart.series).toEqual([]);
    expect(chart.ticks).toEqual([0, 1]);
    expect(chart.summary).toBe('Cost per day, December 2026: none.');
  });

  it('scales the budget with the bucket and reads a summary', () => {
    const week = usage_chart(series({ from: '2026-12-01', days: 4, bucket: 'week', groups: [[30, 50, 10, 0]], dayUsd: 10 }), 'money');
    expect(week.budget).toBe(70);
    expect(week.max).toBe(80);
    expect(week.summary).toBe('Cost per week, December 2026: $90.00 in total across 1 group; highest Week of Tue, Dec 8 at $50.00. Budget $70.00 per week.');
    const hours = usage_chart(series({ from: '2026-12-01', days: 2, bucket: 'hour', groups: [[1, 1]], dayUsd: 10 }), 'money');
    expect(hours.budget).toBeNull();
    expect(usage_chart(series({ from: '2026-12-01', days: 2, groups: [[1, 1]], dayUsd: 10 }), 'tokens').budget).toBeNull();
  });

  it('marks subscription money as an estimate', () => {
    const s = series({ from: '2026-12-01', days: 1, groups: [[2]] });
    s.groups[0]!.billing = 'subscription';
    expect(usage_chart(s, 'money').series[0]!.estimate).toBe(true);
    expect(usage_chart({ ...s, groups: s.groups.map((g) => ({ ...g, total: totals(0, { inputTokens: 5 }) })) }, 'tokens').series[0]?.estimate).toBe(false);
  });
});

describe('month_calendar', () => {
  const december = series({ from: '2026-12-01', days: 31, groups: [Array.from({ length: 31 }, (_, i) => (i === 4 ? 12 : i === 9 ? 3 : 0))], dayUsd: 10 });
  const weeks = month_calendar(december, 'money', '2026-12-16');
  const find = (day: string) => weeks.flat().find((d) => d.day === day)!;

  it('starts on the Monday on or before the 1st and ends with the week of the last day', () => {
    expect(weeks[0]![0]!.day).toBe('2026-11-30');
    expect(weeks.at(-1)![6]!.day).toBe('2027-01-03');
    expect(weeks).toHaveLength(5);
    expect(find('2026-11-30').inMonth).toBe(false);
  });

  it('shades by the month maximum and marks budget and future days', () => {
    expect(find('2026-12-05')).toMatchObject({ level: 4, amount: '$12.00', overBudget: true, future: false });
    expect(find('2026-12-10')).toMatchObject({ level: 1, amount: '$3.00', overBudget: false });
    expect(find('2026-12-11')).toMatchObject({ level: 0, amount: null });
    expect(find('2026-12-17').future).toBe(true);
  });

  it.each([
    ['2026-12-05', 'Sat, Dec 5, $12.00, over the $10.00 daily budget'],
    ['2026-12-11', 'Fri, Dec 11, nothing'],
    ['2026-12-17', 'Thu, Dec 17, not yet'],
  ])('names %s for screen readers', (day, name) => expect(calendar_day_name(find(day), 10)).toBe(name));
});
