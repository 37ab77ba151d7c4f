import { describe, expect, it } from 'vitest';
import { change_percent, count_phrase, format_ads_money, format_micros, format_minor, minor_digits, parse_ads_amount, parse_currency, parse_micros } from './money';

describe('parsing typed amounts', () => {
  it.each([
    ['12.50', 12_500_000],
    ['0', 0],
    [' 7 ', 7_000_000],
    ['12.5', 12_500_000],
    ['9007199254', 9_007_199_254_000_000],
    ['12.505', null],
    ['', null],
    ['12.', null],
    ['.5', null],
    ['1,5', null],
    ['-1', null],
    ['1e3', null],
    ['12345678901234567890', null],
    ['9007199255', null],
  ])('micros of %j', (text, micros) => expect(parse_micros(text)).toBe(micros));

  it.each([
    ['1,500.25', 1_500_250_000],
    ['1500.25', 1_500_250_000],
    ['12,345,678', 12_345_678_000_000],
    ['0.000001', 1],
    ['1,5', null],
    ['1,50', null],
    ['1,5000', null],
    [',500', null],
    ['', null],
    ['1.5.0', null],
  ])('ads amount %j', (text, micros) => expect(parse_ads_amount(text)).toBe(micros));

  it.each([
    ['USD', 'usd'],
    [' eur ', 'eur'],
    ['US', null],
    ['US1', null],
  ])('currency %j', (text, code) => expect(parse_currency(text)).toBe(code));
});

describe('showing amounts', () => {
  it.each([
    ['usd', 2],
    ['JPY', 0],
    ['kwd', 3],
    ['xyz', 2],
  ])('minor digits of %s', (code, digits) => expect(minor_digits(code)).toBe(digits));

  it.each([
    [1250, 'usd', {}, '$12.50'],
    [1200, 'jpy', {}, '¥1,200'],
    [12345, 'kwd', {}, 'KWD 12.345'],
    [1250, 'xyz', {}, '12.50 XYZ'],
    [1200, 'usd', { whole: true }, '$12'],
    [1250, 'usd', { whole: true }, '$12.50'],
  ])('minor units %d %s', (amount, code, opts, text) => expect(format_minor(amount, code, opts).replace(/\u00a0/g, ' ')).toBe(text));

  it('shows micros in the currency, usd when none', () => {
    expect(format_micros(12_500_000, 'eur')).toBe('€12.50');
    expect(format_micros(1_000_000, null)).toBe('$1.00');
    expect(format_ads_money(1_500_250_000, 'usd')).toBe('1,500.25 USD');
    expect(format_ads_money(1_500_000_000, 'jpy')).toBe('1,500 JPY');
  });
});

describe('change and counts', () => {
  it.each([
    [0, 0, null],
    [5, 0, 'new'],
    [-50, -100, '+50 %'],
    [150, 100, '+50 %'],
    [50, 100, '−50 %'],
  ])('%d against %d', (current, previous, text) => expect(change_percent(current, previous)).toBe(text));

  it('adds an s unless one', () => {
    expect(count_phrase(1, 'change')).toBe('1 change');
    expect(count_phrase(3, 'change')).toBe('3 changes');
  });
});
