import { describe, expect, it } from 'vitest';
import { check_split, check_start, crew_status_text, report_money_lines, share_texts, split_evenly, split_unsaved } from './crew-model';

const form = { repo: 'web', goal: '  Announce the sale ', pool: '', currency: 'usd', fixed: false };

describe('starting a crew', () => {
  it.each([
    ['no project and no goal', { repo: '', goal: ' ' }, ['Choose a project.', 'Say what you want done.']],
    ['a pool with three decimals', { pool: '12.505' }, ['Enter the spend pool as an amount, like 50 or 12.50.']],
    ['a pool with a bad currency', { pool: '50', currency: 'us' }, ['Enter the currency as three letters, like usd.']],
    ['a bad currency without a pool', { currency: 'x' }, []],
  ])('%s', (_name, change, problems) => {
    const { problems: got, body } = check_start({ ...form, ...change });
    expect(got).toEqual(problems);
    expect(body === null).toBe(problems.length > 0);
  });

  it('sends the trimmed goal, the pool only when typed and the split', () => {
    expect(check_start(form).body).toEqual({ repo: 'web', goal: 'Announce the sale', split: 'shared' });
    expect(check_start({ ...form, pool: '12.50', currency: 'EUR', fixed: true }).body).toEqual({
      repo: 'web',
      goal: 'Announce the sale',
      pool: { amountMicros: 12_500_000, currency: 'eur' },
      split: 'fixed',
    });
  });
});

describe('splitting the pool', () => {
  const helpers = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
  const pool = { amountMicros: 100_000_000, currency: 'usd' };

  it.each([
    [100_000_000, 3, ['33.33', '33.33', '33.34']],
    [10_009_999, 2, ['5.00', '5.00']],
    [1, 2, ['0.00', '0.00']],
    [50_000_000, 1, ['50.00']],
  ])('%i micros evenly among %i', (micros, n, texts) => expect(split_evenly(micros, n)).toEqual(texts));

  it('an even split passes its own check and adds up to the pool', () => {
    const check = check_split(helpers, split_evenly(pool.amountMicros, 3), pool, 'fixed');
    expect(check.problem).toBeNull();
    expect(Object.values(check.action!.allocations).reduce((a, b) => a + b, 0)).toBe(100_000_000);
    expect(check.summary).toBe('$100.00 of $100.00 shared out');
  });

  it('a blank share is no allocation and counts 0', () => {
    const check = check_split(helpers, ['60', '', ' 40.00 '], pool, 'shared');
    expect(check.action).toEqual({ action: 'allocate', split: 'shared', allocations: { a: 60_000_000, c: 40_000_000 } });
    expect(check.summary).toBe('$100.00 of $100.00 shared out');
  });

  it.each([
    ['over the pool', ['60', '40', '0.01'], 'The shares add up to $100.01, which is more than the $100.00 pool. Lower a share.'],
    ['an unreadable share', ['60', '1,5', ''], 'Enter each share as an amount, like 10 or 7.50.'],
  ])('%s blocks the split', (_name, texts, problem) => {
    const check = check_split(helpers, texts, pool, 'fixed');
    expect(check.problem).toBe(problem);
    expect(check.action).toBeNull();
  });

  it('share texts start from the plan and an untouched split is saved', () => {
    const plan = { pool: { split: 'fixed' }, helpers: [{ allocationMicros: null }, { allocationMicros: 7_500_000 }, { allocationMicros: 33_340_000 }] };
    const texts = share_texts(plan.helpers);
    expect(texts).toEqual(['', '7.5', '33.34']);
    expect(split_unsaved(plan, texts, 'fixed')).toBe(false);
    expect(split_unsaved(plan, texts, 'shared')).toBe(true);
    expect(split_unsaved(plan, ['', '7.50', '33.33'], 'fixed')).toBe(true);
    expect(split_unsaved({ ...plan, pool: null }, ['9'], 'fixed')).toBe(false);
  });
});

describe('crew texts', () => {
  it.each([
    [{ status: 'waiting', waitingFor: 'the payments helper to sign in' }, 'the payments helper to sign in'],
    [{ status: 'waiting', waitingFor: '' }, 'Waiting for your go'],
    [{ status: 'running', waitingFor: 'nothing' }, 'The helpers are working'],
  ])('status of %j', (crew, text) => expect(crew_status_text(crew)).toBe(text));

  it.each([
    [{ currency: 'usd', totalMicros: 12_000_000, poolMicros: null, perHelper: [] }, null, ['$12.00 spent. There was no spend pool.']],
    [
      { currency: null, totalMicros: 12_000_000, poolMicros: 100_000_000, perHelper: [{ name: 'Ada', spentMicros: 12_000_000 }] },
      'eur',
      ['€12.00 spent of the €100.00 pool.', 'Ada: €12.00'],
    ],
  ])('report money %#', (spent, poolCurrency, lines) => expect(report_money_lines({ spent }, poolCurrency)).toEqual(lines));
});
