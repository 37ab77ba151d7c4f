import { describe, expect, it } from 'vitest';
import {
  check_level_form, check_limits_form, end_date_problem, level_form_of, DEFAULT_LIMITS, initial_level_form, level_banner, level_end, level_summary, limits_form,
  near_limit_line, time_left, typed_name_matches, type LevelView,
} from './level';

const noon = new Date(2026, 11, 16, 12, 0);
const form = (over: Partial<ReturnType<typeof initial_level_form>> = {}) => ({ ...initial_level_form(), poolText: '50', ...over });

describe('ends', () => {
  it('takes today until 23:59 local time, and no later', () => {
    expect(level_end('date', '2026-12-16', noon)).toBe(new Date(2026, 11, 16, 23, 59).toISOString());
    expect(level_end('date', '2026-12-16', new Date(2026, 11, 16, 23, 59, 30))).toBeUndefined();
    expect(level_end('date', '2026-02-30', noon)).toBeUndefined();
    expect(level_end('date', '', noon)).toBeUndefined();
    expect(level_end('7d', '', noon)).toBe(new Date(noon.getTime() + 168 * 3_600_000).toISOString());
    expect(level_end('off', '', noon)).toBeNull();
  });

  it.each([
    [null, 'until you switch it off'],
    [-1000, 'ending now'],
    [30 * 60_000 + 1, '31 min left'],
    [(2 * 60 + 5) * 60_000, '2 h 05 min left'],
    [72 * 3_600_000, '3 days left'],
  ])('time left %s', (ms, text) => expect(time_left(ms === null ? null : new Date(noon.getTime() + ms).toISOString(), noon)).toBe(text));
});

describe('an end date typed for a level', () => {
  it.each([
    ['2026-12-31', null],
    ['2027-02-30', 'Enter a day of the calendar, as YYYY-MM-DD.'],
    ['2027-13-01', 'Enter a day of the calendar, as YYYY-MM-DD.'],
    ['31.12.2027', 'Enter a day of the calendar, as YYYY-MM-DD.'],
    ['2026-12-15', 'Pick a date that is still ahead.'],
    ['9999-12-31', 'Pick a date within a year, or choose “Until I switch it off”.'],
  ])('%s', (text, problem) => {
    expect(end_date_problem(text, noon)).toBe(problem);
    expect(check_level_form('shop', form({ period: 'date', dateText: text, poolText: '50' }), noon).problems).toEqual(problem ? [problem] : []);
  });
});

describe('check_level_form', () => {
  it('lists every problem together, in order', () => {
    const check = check_level_form('shop', form({ period: 'date', dateText: '2026-12-15', poolText: '12.505', currency: 'us' }), noon);
    expect(check.problems).toEqual([
      'Pick a date that is still ahead.',
      'Enter the spend pool as an amount, like 50 or 12.50.',
      'Enter the currency as three letters, like usd.',
    ]);
    expect(check_level_form('shop', form({ poolText: '' }), noon).problems).toEqual(['Enter the spend pool as an amount, like 50 or 12.50.']);
  });

  it('asks for a Full auto pool of 12.50 as micros, with the warning', () => {
    const check = check_level_form('shop', form({ poolText: '12.50', period: 'off' }), noon);
    if (!('request' in check)) throw new Error('expected a request');
    expect(check.request).toEqual({
      level: 'full_auto', endsAt: null, poolMicros: 12_500_000, currency: 'usd',
      confirm: { level: 'full_auto', endsAt: null, poolMicros: 12_500_000, currency: 'usd' },
    });
    expect(check.warning!.title).toBe('Switch shop to Full auto?');
    expect(check.warning!.lines[1]).toBe('It could post on your social accounts, change your site and spend money, without asking.');
    expect(check.warning!.lines).toContain('Spend pool: at most $12.50 without asking. When it is used up, spending stops.');
    expect(check.warning!.limited.at(-1)).toBe('Refunds: every refund asks, because your refund limit is 0.');
    expect(check.warning!.noEnd).toBe('There is no end date. It stays on until you switch it off yourself.');
  });

  it('words Semi-auto by what is ticked', () => {
    const all = check_level_form('shop', form({ level: 'semi_auto' }), noon);
    if (!('warning' in all)) throw new Error('expected a warning');
    expect(all.warning!.lines[1]).toBe('Everything you ticked still asks. Other actions run without asking.');
    expect(all.warning!.limited).toEqual([]);

    const some = check_level_form('shop', form({ level: 'semi_auto', important: ['spend', 'go_live', 'delete_replace', 'new_account', 'payments'] }),
      noon, { ...DEFAULT_LIMITS, emailDailyRecipients: 40 });
    if (!('warning' in some)) throw new Error('expected a warning');
    expect(some.warning!.lines[1]).toBe('It could message your customers, without asking.');
    expect(some.warning!.limited).toHaveLength(1);
    expect(some.warning!.limited[0]).toMatch(/ Your limit: 40 people a day\.$/);
  });

  it('checks the spend threshold only for Semi-auto with spending ticked', () => {
    expect(check_level_form('shop', form({ level: 'semi_auto', spendOverText: 'five' }), noon).problems).toEqual([
      'Enter the amount for spending as 5 or 5.50.',
    ]);
    expect(check_level_form('shop', form({ level: 'semi_auto', important: ['go_live'], spendOverText: 'five' }), noon).problems).toEqual([]);
  });

  it('switches to Ask first with nothing else and no warning', () => {
    expect(check_level_form('shop', form({ level: 'ask_first', poolText: '' }), noon)).toEqual({ problems: [], request: { level: 'ask_first' }, warning: null });
  });

  it('waits for the exact project name', () => {
    expect(typed_name_matches('  shop ', 'shop')).toBe(true);
    expect(typed_name_matches('Shop', 'shop')).toBe(false);
  });
});

describe('a level in force', () => {
  const view = (over: Partial<LevelView> = {}): LevelView => ({
    repo: 'shop', level: 'full_auto', important: [], spendOverMicros: null, endsAt: new Date(noon.getTime() + 3 * 3_600_000).toISOString(),
    poolMicros: 50_000_000, poolSpentMicros: 40_000_000, currency: 'usd', endedAt: null, ...over,
  });

  it('shows a banner with the share used', () => {
    const b = level_banner(view(), 'shop', noon)!;
    expect(b).toMatchObject({ headline: 'Full auto is on for shop', timeLeft: '3 h 00 min left', spent: '$40.00 of $50.00 spent', used: 0.8, nearlyUsed: true, usedUp: false, tone: 'danger' });
    expect(level_summary(view(), noon)).toBe('Approval level: Full auto · 3 h 00 min left · $40.00 of $50.00 spent');
  });

  it('reads a pool of 0 as used up', () => {
    expect(level_banner(view({ poolMicros: 0, poolSpentMicros: 0 }), 'shop', noon)).toMatchObject({ used: 1, usedUp: true });
  });

  it('shows nothing for Ask first or past the end', () => {
    expect(level_banner(view({ level: 'ask_first' }), 'shop', noon)).toBeNull();
    expect(level_banner(view({ endsAt: new Date(noon.getTime() - 1).toISOString() }), 'shop', noon)).toBeNull();
    expect(level_summary(null, noon)).toBe('Approval level: Ask first');
  });

  it('says when the limits are nearly reached', () => {
    const limits = { ...DEFAULT_LIMITS, refundLimitMicros: 20_000_000, refundCurrency: 'usd', refundDailyMax: 5, emailDailyRecipients: 50 };
    expect(near_limit_line(view({ limits, emailRecipientsLast24h: 40, refundsLast24h: 4 }))).toBe('40 of 50 emails today · 4 of 5 refunds today');
    expect(near_limit_line(view({ limits, emailRecipientsLast24h: 39, refundsLast24h: 3 }))).toBeNull();
  });
});

describe('check_limits_form', () => {
  const current = { ...DEFAULT_LIMITS, refundLimitMicros: 20_000_000, refundCurrency: 'usd' };

  it('sends a lowered limit without confirm', () => {
    const check = check_limits_form('shop', { ...limits_form(current), emailsText: '10' }, current);
    if (!('request' in check)) throw new Error('expected a request');
    expect(check).toMatchObject({ changed: true, raising: false, warning: null });
    expect(check.request).not.toHaveProperty('confirm');
    expect(check.request.emailDailyRecipients).toBe(10);
  });

  it('asks for the name when raising, and says what was before', () => {
    const check = check_limits_form('shop', { ...limits_form(current), emailsText: '80', dns: true }, current);
    if (!('request' in check)) throw new Error('expected a request');
    expect(check.raising).toBe(true);
    expect(check.request).toMatchObject({ typedRepo: 'shop', confirm: { emailDailyRecipients: 80, dnsEditsWithoutAsking: true } });
    expect(check.warning!.lines).toEqual([
      'Refunds Vantrel may make without asking: up to $20.00 each.',
      'At most 3 automatic refunds a day.',
      'Emails to customers without asking: up to 80 people a day (was 50).',
      'Let changes to existing DNS records run without asking (deleting a record always asks).',
      'They apply only where the approval level lets Vantrel act without asking (Full auto, or Semi-auto with that thing unticked). In Ask first everything still asks.',
    ]);
  });

  it('starts a refund limit from none', () => {
    const check = check_limits_form('shop', { ...limits_form(), refundText: '15', currency: 'EUR' });
    if (!('warning' in check)) throw new Error('expected a warning');
    expect(check.warning!.lines[0]).toBe('Refunds Vantrel may make without asking: up to €15.00 each (was none, every refund asked).');
  });

  it.each([
    [{ refundText: '1,5' }, ['Enter the refund limit as an amount, like 20 or 0.']],
    [{ refundText: '5', currency: 'u$d' }, ['Enter the currency as three letters, like usd.']],
    [{ refundText: '0', currency: 'u$d' }, []],
    [{ refundsText: '21' }, ['Enter refunds a day as a whole number from 0 to 20.']],
    [{ emailsText: '2.5' }, ['Enter emails a day as a whole number from 0 to 2000.']],
  ])('problems of %j', (over, problems) => expect(check_limits_form('shop', { ...limits_form(), ...over }).problems).toEqual(problems));

  it('has nothing to send when nothing changed', () => {
    const check = check_limits_form('shop', limits_form(current), current);
    expect('changed' in check && check.changed).toBe(false);
  });
});

describe('the editor starts from the level in force', () => {
  const view = (over: Partial<LevelView>): LevelView => ({
    repo: 'shop', level: 'semi_auto', important: ['spend', 'payments'], spendOverMicros: 50_000_000, endsAt: null,
    poolMicros: 100_000_000, poolSpentMicros: 0, currency: 'eur', endedAt: null, ...over,
  });
  it('with Semi-auto\'s two categories over 50 and its pool, no end', () => {
    expect(level_form_of(view({}))).toEqual({ level: 'semi_auto', important: ['spend', 'payments'], spendOverText: '50', period: 'off', dateText: '', poolText: '100', currency: 'eur' });
  });
  it('with its end date as the local day', () => {
    const form_ = level_form_of(view({ level: 'full_auto', endsAt: new Date(2027, 0, 5, 23, 59).toISOString(), spendOverMicros: null, poolMicros: 12_500_000 }));
    expect([form_.period, form_.dateText, form_.poolText, form_.spendOverText]).toEqual(['date', '2027-01-05', '12.5', '']);
  });
  it('Ask first keeps the defaults', () => {
    expect(level_form_of(view({ level: 'ask_first' }))).toEqual(initial_level_form('ask_first'));
  });
});
