import { describe, expect, it } from 'vitest';
import {
  check_caps,
  check_plain_text,
  check_currency,
  check_email,
  check_http_url,
  check_length,
  check_not_past,
  check_required,
  grapheme_count,
  parse_money,
} from './validators';

const NOW = Date.parse('2026-12-16T10:00:00Z');

describe('grapheme_count', () => {
  it.each([
    ['plain', 'abc', 3],
    ['a flag is one', '🇩🇪', 1],
    ['a family is one', '👨‍👩‍👧', 1],
    ['an accent built of two points is one', 'e\u0301', 1],
    ['a CR LF line end is one', 'a\r\nb\n', 4],
  ])('%s', (_name, text, n) => expect(grapheme_count(text)).toBe(n));
});

describe('the checks', () => {
  it.each<[string, string | null, string | null]>([
    ['https', check_http_url('https://phone.example.com'), null],
    ['http with a port', check_http_url('http://100.101.102.103:8790/'), null],
    ['a port past the last', check_http_url('http://127.0.0.1:99999'), 'There is no port 99999: ports go from 1 to 65535.'],
    ['a port past the last, with a path', check_http_url('https://[::1]:70000/v1'), 'There is no port 70000: ports go from 1 to 65535.'],
    ['the last port', check_http_url('http://localhost:65535/v1'), null],
    ['a script', check_http_url('javascript:alert(1)'), 'Enter an http or https address.'],
    ['a file', check_http_url('file:///etc/passwd'), 'Enter an http or https address.'],
    ['no scheme', check_http_url('phone.example.com'), 'Enter an http or https address.'],
    ['blank and optional', check_http_url('  ', { required: false }), null],
    ['blank and required', check_http_url(''), 'Enter an http or https address.'],
    ['three letters', check_currency('usd'), null],
    ['a decimal for a currency', check_currency('1,5'), 'Enter the currency as three letters, like USD.'],
    ['four letters', check_currency('USDT'), 'Enter the currency as three letters, like USD.'],
    ['300 graphemes fit 300', check_length('🇩🇪'.repeat(300), 300, 'post'), null],
    ['301 characters', check_length('x'.repeat(301), 300, 'post'), 'The post is 1 character over the limit of 300.'],
    ['blank required', check_required('  ', 'subject'), 'Fill in the subject.'],
    ['thousands in a limit', check_length('x'.repeat(5_200), 4_000, 'note'), 'The note is 1,200 characters over the limit of 4,000.'],
    ['an address', check_email('ana@example.com'), null],
    ['a blank address is left to the required check', check_email('  '), null],
    ['an address without its domain', check_email('ana@example'), 'Enter an e-mail address, like ana@example.com.'],
    ['two at signs', check_email('ana@@example.com'), 'Enter an e-mail address, like ana@example.com.'],
    ['a monthly cap under the daily cap', check_caps(50, 49), 'The monthly cap can’t be under the daily cap.'],
    ['equal caps', check_caps(50, 50), null],
    ['one cap missing', check_caps(null, 1), null],
    ['a time in 2020', check_not_past(new Date('2020-01-01T00:00:00Z'), NOW), 'Pick a time that hasn’t passed.'],
    ['this minute', check_not_past(new Date(NOW - 30_000), NOW), null],
    ['later', check_not_past(new Date(NOW + 3_600_000), NOW), null],
    ['an unreadable time', check_not_past(new Date(Number.NaN), NOW), 'Pick a date and time.'],
  ])('%s', (_name, got, want) => expect(got).toBe(want));
});

describe('parse_money', () => {
  it.each<[string, number, number | string]>([
    ['12', 2, 1200],
    ['12.5', 2, 1250],
    ['0.01', 2, 1],
    ['1200', 0, 1200],
    ['1.234', 3, 1234],
    ['2.505', 2, 'Use at most 2 digits after the point.'],
    ['5.5', 0, 'This currency has no cents.'],
    ['1,5', 2, 'Enter an amount in digits, like 12.50.'],
    ['1e3', 2, 'Enter an amount in digits, like 12.50.'],
    ['-3', 2, 'Enter an amount in digits, like 12.50.'],
    ['2.', 2, 'Enter an amount in digits, like 12.50.'],
    ['', 2, 'Enter an amount.'],
    ['90071992547409.91', 2, 9_007_199_254_740_991],
    ['90071992547409.92', 2, 'That amount is too large.'],
    ['99999999999999999999', 2, 'That amount is too large.'],
  ])('%s with %i digits', (text, digits, want) => {
    const got = parse_money(text, digits);
    expect(got.ok ? got.value : got.refusal).toBe(want);
  });
});

describe('characters that hide or reorder text', () => {
  const refusal = (code: string, what = 'name') => `The ${what} holds the control character ${code}, which can hide or reorder text; take it out.`;
  it.each<[string, string, boolean, string | null]>([
    ['a right-to-left override in a name', 'Ana\u202Eevil', false, refusal('U+202E')],
    ['an isolate in a name', 'Ana\u2067x', false, refusal('U+2067')],
    ['a tab in a name', 'Ana\tB', false, refusal('U+0009')],
    ['a bell in a name', 'Ana\u0007', false, refusal('U+0007')],
    ['a line separator in a name', 'Ana\u2028B', false, refusal('U+2028')],
    ['a tab and line breaks in a text of lines', 'a\tb\r\nc\n', true, null],
    ['a bell in a text of lines', 'a\u0007b', true, refusal('U+0007', 'text')],
    ['an override in a text of lines', 'a\n\u202Db', true, refusal('U+202D', 'text')],
    ['Arabic, Hebrew and an emoji family', 'مرحبا שלום 👨‍👩‍👧', false, null],
  ])('%s', (_what, text, lines, expected) => {
    expect(check_plain_text(text, lines ? 'text' : 'name', { lines })).toBe(expected);
  });
});
