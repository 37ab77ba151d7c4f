import { describe, expect, it } from 'vitest';
import { account_refusals, ACCOUNT_FORMS, projects_refusal, secret_refusals } from './forms';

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
    ['a project that climbs out', google, { id: 'ads', projects: 'shop, ../../etc' }, { projects: '“../../etc” is not a project name: use letters, digits, ".", "_" and "-".' }],
  ])('%s', (_name, form, values, want) => {
    expect(account_refusals(form, values)).toEqual(want);
  });
});

describe('what an account form refuses of a typed secret', () => {
  const SECRET_KEY = 'This is a secret key, which can do anything on the account: make a restricted key (it starts rk_) and paste that.';
  const paddle = ACCOUNT_FORMS.payments!.find((f) => f.provider === 'paddle')!;
  it.each<[string, typeof stripe, Record<string, string>, Record<string, string>]>([
    ['a restricted key', stripe, { token: 'rk_live_51HxAbCdEfGhIj' }, {}],
    ['a live secret key for a restricted one', stripe, { token: ' sk_live_51HxAbCdEfGhIj' }, { token: SECRET_KEY }],
    ['a test secret key for a restricted one', stripe, { token: 'sk_test_51HxAbCdEfGhIj' }, { token: SECRET_KEY }],
    ['a key with a blank inside', paddle, { token: 'pdl live 123456' }, { token: 'A key has no spaces: paste it whole, as the provider shows it.' }],
    ['a key cut short', google, { developer_token: 'abc' }, { developer_token: 'That is too short for a key: paste the whole key.' }],
    ['nothing typed', stripe, {}, {}],
  ])('%s', (_name, form, secrets, want) => {
    expect(secret_refusals(form, secrets)).toEqual(want);
  });

  it.each<[string, string | null]>([
    ['shop, web', null],
    ['', null],
    ['..', '“..” is not a project name: use letters, digits, ".", "_" and "-".'],
    ['shop,a/b', '“a/b” is not a project name: use letters, digits, ".", "_" and "-".'],
  ])('projects "%s"', (text, want) => {
    expect(projects_refusal(text)).toBe(want);
  });
});
