import { describe, expect, it } from 'vitest';
import type { AdsPolicy } from '../../api/records/ads';
import { ads_chart_summary, cap_meter, policy_body, policy_form } from './ads-model';

const kept: AdsPolicy = {
  currency: 'usd', dailyCapMicros: 50_000_000, monthlyCapMicros: 1_500_250_000, maxDailyChangePct: 15, auto: ['pause', 'budget_decrease'],
  fx: { eur: 1.1 }, goal: { targetCpaMicros: null, targetRoas: 2.5, minSpendMicros: 5_000_000, stepPct: 10 }, optimize: '0 6 * * *',
};

describe('the ads policy form', () => {
  it('starts from the policy and saves it unchanged', () => {
    const form = policy_form(kept);
    expect(form).toMatchObject({ daily: '50.00', monthly: '1,500.25', currency: 'USD', maxChange: '15', targetCpa: '' });
    expect(policy_body(form, kept)).toEqual({
      problems: {},
      policy: { ...kept, currency: 'USD', auto: ['budget_decrease', 'pause'] },
    });
  });

  it.each(['0 6 * * *', '*/15 * * * 1-5', '0 6 * * mon', '@daily'])('takes the schedule %s', (optimize) => {
    expect(policy_body({ ...policy_form(kept), optimize }, kept).policy?.optimize).toBe(optimize);
  });

  it('a project without a policy gets the defaults', () => {
    const { policy } = policy_body({ ...policy_form(null), daily: '10', monthly: '300', targetCpa: '2.5' }, null);
    expect(policy).toMatchObject({ maxDailyChangePct: 20, fx: {}, optimize: null, goal: { targetCpaMicros: 2_500_000, targetRoas: null, minSpendMicros: 20_000_000, stepPct: 20 } });
  });

  it.each([
    ['a comma that groups nothing', { daily: '1,5' }, { daily: 'Enter the daily cap as an amount, like 1,500.25.' }],
    ['a blank cap', { monthly: ' ' }, { monthly: 'Enter the monthly cap.' }],
    ['a currency that is not three letters', { currency: 'US$' }, { currency: 'Enter the currency as three letters, like USD.' }],
    ['a negative change', { maxChange: '-5' }, { maxChange: 'Enter the largest change per day as a percent, like 20.' }],
    ['a change of 900 %', { maxChange: '900' }, { maxChange: 'The largest change per day goes up to 100%.' }],
    ['a monthly cap under the daily cap', { daily: '50', monthly: '49.99' }, { monthly: 'The monthly cap can’t be under the daily cap.' }],
    ['a script for a schedule', { optimize: 'javascript:alert(1)' }, { optimize: 'Enter a cron schedule, like 0 6 * * *, or leave it empty.' }],
    ['a schedule of four fields', { optimize: '0 6 * *' }, { optimize: 'Enter a cron schedule, like 0 6 * * *, or leave it empty.' }],
    ['two problems at once', { daily: 'x', currency: '1,5' }, {
      daily: 'Enter the daily cap as an amount, like 1,500.25.', currency: 'Enter the currency as three letters, like USD.' }],
  ])('%s is named beside its field and nothing is sent', (_name, change, problems) => {
    expect(policy_body({ ...policy_form(kept), ...change }, kept)).toEqual({ problems, policy: null });
  });
});

describe('spend against a cap', () => {
  it.each([
    [40, 100, 'accent', 'Today: 40% of the cap'],
    [80, 100, 'warning', 'Today: 80% of the cap'],
    [100, 100, 'danger', 'Today: 100% of the cap'],
  ])('%i of %i', (spent, cap, tone, label) => expect(cap_meter(spent, cap, 'Today')).toMatchObject({ tone, label }));

  it('no cap, no meter', () => expect(cap_meter(40, null, 'Today')).toBeNull());
});

describe('the ads chart summary', () => {
  const series = { currency: 'usd', from: '2026-03-01', to: '2026-03-30', platforms: [{}, {}], dailyCap: 50_000_000 };
  it.each([
    ['nothing spent', [], 'Ad spend per day, Mar 1 to Mar 30: none.'],
    [
      'two platforms on one day',
      [{ date: '2026-03-02', spendMicros: 10_000_000 }, { date: '2026-03-02', spendMicros: 1_500_000 }, { date: '2026-03-03', spendMicros: 3_000_000 }],
      'Ad spend per day, Mar 1 to Mar 30: 14.50 USD in total across 2 platforms; highest Mar 2 at 11.50 USD. Daily cap 50.00 USD.',
    ],
  ])('%s', (_name, points, text) => expect(ads_chart_summary({ ...series, points })).toBe(text));
});
