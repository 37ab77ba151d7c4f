import { describe, expect, it } from 'vitest';
import { grant_line, grant_meter, parse_kpi, profile_body, profile_form } from './autonomy-model';

const grant = {
  title: 'Search ads', kind: 'funds' as const, amountMicros: 100_000_000, remainingMicros: 55_000_000, spentInWindowMicros: 45_000_000,
  currency: 'usd', period: 'month', windowEnd: '2026-04-01T00:00:00Z', endsAt: '2026-06-30T00:00:00Z', scope: { connections: ['google-ads', 'meta'] },
};

describe('grants', () => {
  it.each([
    ['a monthly funds grant', grant, '$55.00 of $100.00/month left, resets 2026-04-01; ends 2026-06-30', 0.45],
    ['a total grant has no reset', { ...grant, period: 'total' }, '$55.00 of $100.00 total left; ends 2026-06-30', 0.45],
    ['a zero grant', { ...grant, amountMicros: 0, remainingMicros: 0 }, '$0.00 of $0.00/month left, resets 2026-04-01; ends 2026-06-30', 0],
    ['an access grant has no meter', { ...grant, kind: 'access' as const }, 'Access to google-ads, meta until 2026-06-30', null],
  ])('%s', (_name, g, line, meter) => {
    expect(grant_line(g)).toBe(line);
    expect(grant_meter(g)?.value ?? null).toBe(meter);
  });
});

describe('the business profile form', () => {
  it.each([
    ['Revenue: 5000: monthly', { name: 'Revenue', target: '5000: monthly' }],
    ['  Signups  ', { name: 'Signups', target: '' }],
    ['Churn:', { name: 'Churn', target: '' }],
  ])('KPI line %j', (line, kpi) => expect(parse_kpi(line)).toEqual(kpi));

  it('round-trips a profile and drops blank lines', () => {
    const profile = {
      name: 'Shop', description: 'Tea', audience: 'Tea people', goals: ['Grow', 'Keep'], brand: '', legal: '', noGo: ['Spam'],
      kpis: [{ name: 'MRR', target: '5000: usd' }, { name: 'Signups', target: '' }],
    };
    const form = profile_form(profile);
    expect(form.kpis).toBe('MRR: 5000: usd\nSignups');
    expect(profile_body({ ...form, goals: `${form.goals}\n  \n` })).toEqual(profile);
  });
});
