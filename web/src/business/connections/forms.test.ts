import { describe, expect, it } from 'vitest';
import { account_refusals, ACCOUNT_FORMS } from './forms';

const stripe = ACCOUNT_FORMS.payments!.find((f) => f.provider === 'stripe')!;
const google = ACCOUNT_FORMS.ads!.find((f) => f.provider === 'google-ads')!;

describe('what an account form refuses', () => {
  it.each<[string, typeof stripe, Record<string, string>, Record<string, string>]>([
    ['a plain account', stripe, { id: 'shop', currency: 'usd' }, {}],
    ['a name with a blank and a mark', stripe, { id: 'My Shop!' }, { id: 'Use lowercase letters, digits, "-" and "_", starting with a letter or digit.' }],
    ['an emoji for a name', stripe, { id: '🦊' }, { id: 'Use lowercase letters, digits, "-" and "_", starting with a letter or digit.' }],
    ['a long name', stripe, { id: 'a'.repeat(41) }, { id: 'The name is at most 40 characters.' }],
    ['a number for a currency', stripe, { id: 'shop', currency: '1,5' }, { currency: 'Enter the currency as three letters, like USD.' }],
    ['blank optional fields', stripe, { id: 'shop', currency: ' ', repo: '' }, {}],
    ['a cap that is not an amount', google, { id: 'ads', daily_cap: '1,5' }, { daily_cap: 'Enter the daily cap as an amount, like 1,500.25.' }],
    ['an unknown time zone', google, { id: 'ads', time_zone: 'Mars/Olympus' }, { time_zone: 'Use a time zone name such as America/New_York.' }],
    ['a known time zone', google, { id: 'ads', time_zone: 'America/New_York' }, {}],
  ])('%s', (_name, form, values, want) => {
    expect(account_refusals(form, values)).toEqual(want);
  });
});
