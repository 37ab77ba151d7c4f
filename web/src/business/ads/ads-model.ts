// The ads policy form, its meters and the chart's summary.
import { day_text } from '../../model/calendar-day';
import { ticks, type Chart } from '../../model/usage';
import { ADS_AUTO_CHANGES, type AdsPolicy } from '../../api/records/ads';
import { check_caps } from '../../model/validators';
import { format_ads_money, parse_ads_amount } from '../money/money';

export const AUTO_LABELS: Record<(typeof ADS_AUTO_CHANGES)[number], string> = {
  budget_increase: 'Raise budgets',
  budget_decrease: 'Lower budgets',
  bid_increase: 'Raise bids',
  bid_decrease: 'Lower bids',
  pause: 'Pause losing ads and ad groups',
  enable: 'Enable again',
};
export const DECISIONS: Record<string, string> = { auto: 'by itself', approved: 'approved', pause_all: 'Pause all ads', undo: 'undo' };

export interface PolicyForm {
  daily: string;
  monthly: string;
  currency: string;
  maxChange: string;
  targetCpa: string;
  optimize: string;
  auto: string[];
}

const amount_text = (micros: number, currency: string) => format_ads_money(micros, currency).replace(/ [A-Z]+$/, '');

export function policy_form(policy: AdsPolicy | null): PolicyForm {
  const currency = (policy?.currency ?? 'usd').toUpperCase();
  return {
    daily: policy ? amount_text(policy.dailyCapMicros, currency) : '',
    monthly: policy ? amount_text(policy.monthlyCapMicros, currency) : '',
    currency,
    maxChange: String(policy?.maxDailyChangePct ?? 20),
    targetCpa: policy?.goal.targetCpaMicros != null ? amount_text(policy.goal.targetCpaMicros, currency) : '',
    optimize: typeof policy?.optimize === 'string' ? policy.optimize : '',
    auto: [...(policy?.auto ?? [])],
  };
}

export type PolicyField = Exclude<keyof PolicyForm, 'auto'>;
export type PolicyProblems = Partial<Record<PolicyField, string>>;

/** The largest change per day is a share of the budget: more than all of it is a typo. */
export const MAX_CHANGE_PCT = 100;

/**
 * Five cron fields of digits, "*", "/", ",", "-" or names ("0 6 * * 1-5",
 * "0 6 * * mon"), or one of the "@daily" shorthands.
 */
export function is_cron(text: string): boolean {
  const t = text.trim();
  if (/^@(yearly|annually|monthly|weekly|daily|midnight|hourly)$/.test(t)) return true;
  const fields = t.split(/\s+/);
  return fields.length === 5 && fields.every((f) => /^[\d*/,A-Za-z-]+$/.test(f) && !/[A-Za-z]{4,}/.test(f));
}

/** The policy to save, or each field's problem; nothing is sent while any remains. */
export function policy_body(form: PolicyForm, kept: AdsPolicy | null): { problems: PolicyProblems; policy: AdsPolicy | null } {
  const problems: PolicyProblems = {};
  const amount = (key: PolicyField, text: string, label: string, required: boolean) => {
    if (!text.trim()) {
      if (required) problems[key] = `Enter the ${label}.`;
      return null;
    }
    const micros = parse_ads_amount(text);
    if (micros === null) problems[key] = `Enter the ${label} as an amount, like 1,500.25.`;
    return micros;
  };
  const daily = amount('daily', form.daily, 'daily cap', true);
  const monthly = amount('monthly', form.monthly, 'monthly cap', true);
  const cpa = amount('targetCpa', form.targetCpa, 'target cost per conversion', false);
  const caps = check_caps(daily, monthly);
  if (caps) problems.monthly = caps;
  const currency = form.currency.trim().toUpperCase();
  if (!/^[A-Z]{3}$/.test(currency)) problems.currency = 'Enter the currency as three letters, like USD.';
  const pct = Number(form.maxChange.trim());
  if (!/^\d+(\.\d+)?$/.test(form.maxChange.trim()) || !Number.isFinite(pct)) problems.maxChange = 'Enter the largest change per day as a percent, like 20.';
  else if (pct > MAX_CHANGE_PCT) problems.maxChange = `The largest change per day goes up to ${MAX_CHANGE_PCT}%.`;
  const optimize = form.optimize.trim();
  if (optimize !== '' && !is_cron(optimize)) problems.optimize = 'Enter a cron schedule, like 0 6 * * *, or leave it empty.';
  if (Object.keys(problems).length > 0 || daily === null || monthly === null) return { problems, policy: null };
  return {
    problems,
    policy: {
      currency,
      dailyCapMicros: daily,
      monthlyCapMicros: monthly,
      maxDailyChangePct: pct,
      auto: ADS_AUTO_CHANGES.filter((a) => form.auto.includes(a)),
      fx: kept?.fx ?? {},
      goal: {
        targetCpaMicros: cpa,
        targetRoas: kept?.goal.targetRoas ?? null,
        minSpendMicros: kept?.goal.minSpendMicros ?? 20_000_000,
        stepPct: kept?.goal.stepPct ?? 20,
      },
      optimize: optimize || null,
    },
  };
}

/** A spend against its cap: accent, warning from 80 %, danger from 100 %. */
export function cap_meter(spent: number, cap: number | null | undefined, label: string) {
  if (cap === null || cap === undefined) return null;
  const value = cap === 0 ? (spent > 0 ? 1 : 0) : spent / cap;
  const tone: 'accent' | 'warning' | 'danger' = value >= 1 ? 'danger' : value >= 0.8 ? 'warning' : 'accent';
  return { value, tone, label: `${label}: ${Math.round(value * 100)}% of the cap` };
}

const short_day = (date: string) => day_text(date, { month: 'short', day: 'numeric' }, 'en-US');

export function ads_chart_summary(
  series: { currency: string; from: string; to: string; points: readonly { date: string; spendMicros: number }[]; platforms: readonly unknown[]; dailyCap: number | null },
): string {
  const opening = `Ad spend per day, ${short_day(series.from)} to ${short_day(series.to)}:`;
  const byDay = new Map<string, number>();
  for (const p of series.points) byDay.set(p.date, (byDay.get(p.date) ?? 0) + p.spendMicros);
  const total = [...byDay.values()].reduce((a, b) => a + b, 0);
  if (total === 0) return `${opening} none.`;
  let top: [string, number] = ['', -1];
  for (const entry of byDay) if (entry[1] > top[1]) top = entry;
  const money = (m: number) => format_ads_money(m, series.currency);
  const n = series.platforms.length;
  const cap = series.dailyCap !== null ? ` Daily cap ${money(series.dailyCap)}.` : '';
  return `${opening} ${money(total)} in total across ${n} ${n === 1 ? 'platform' : 'platforms'}; highest ${short_day(top[0])} at ${money(top[1])}.${cap}`;
}

/** Stacked bars in currency units for the shared bar chart. */
export function money_chart(
  labels: readonly string[],
  bars: readonly { key: string; label: string; longLabel: string; start: string; values: number[] }[],
  cap: number | null,
  summary: string,
): Chart {
  const withTotals = bars.map((b) => ({ ...b, total: b.values.reduce((a, v) => a + v, 0) }));
  const highest = Math.max(0, ...withTotals.map((b) => b.total), cap ?? 0);
  const scale = ticks(highest > 0 ? highest : 1);
  const totals = labels.map((_, i) => withTotals.reduce((a, b) => a + (b.values[i] ?? 0), 0));
  return {
    metric: 'money',
    series: labels.map((label, i) => ({ key: label, label, billing: 'api', slot: i + 1, estimate: false })),
    bars: withTotals,
    totals,
    total: totals.reduce((a, b) => a + b, 0),
    max: scale.top,
    ticks: scale.ticks,
    budget: cap,
    summary,
  };
}

export function ads_chart(series: {
  currency: string;
  from: string;
  to: string;
  days: readonly string[];
  platforms: readonly { connection: string; label: string }[];
  points: readonly { date: string; connection: string; spendMicros: number }[];
  dailyCap: number | null;
}): Chart {
  const bars = series.days.map((date) => ({
    key: date,
    label: short_day(date),
    longLabel: short_day(date),
    start: date,
    values: series.platforms.map((p) =>
      series.points.filter((x) => x.date === date && x.connection === p.connection).reduce((a, x) => a + x.spendMicros / 1_000_000, 0),
    ),
  }));
  return money_chart(
    series.platforms.map((p) => p.label),
    bars,
    series.dailyCap === null ? null : series.dailyCap / 1_000_000,
    ads_chart_summary(series),
  );
}
