import { describe, expect, it } from 'vitest';
import { bytes, clip, count, countdown, duration, money, relative_time, short_age, short_text, window_name } from './format';

describe('formatters', () => {
  it.each([
    [90_000, '1m 30s'],
    [3_600_000, '1h 00m'],
    [0, 'now'],
    [Number.NaN, 'now'],
    [1, '1s'],
    [90_061_000, '1d 1h'],
  ])('countdown %d reads %s', (ms, text) => expect(countdown(ms)).toBe(text));

  it.each([
    [-5, '0 ms'],
    [999.4, '999 ms'],
    [1500, '1.5 s'],
    [61_000, '1m 01s'],
  ])('duration %d reads %s', (ms, text) => expect(duration(ms)).toBe(text));

  it.each([
    [0, '$0'],
    [0.004, '$0.0040'],
    [12.5, '$12.50'],
  ])('money %d reads %s', (usd, text) => expect(money(usd)).toBe(text));

  it.each([
    [999, '999'],
    [9_999, '10.0k'],
    [12_345, '12k'],
    [1_500_000, '1.5M'],
  ])('count %d reads %s', (n, text) => expect(count(n)).toBe(text));

  it.each([
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [5 * 1024 * 1024, '5.0 MB'],
  ])('bytes %d read %s', (n, text) => expect(bytes(n)).toBe(text));

  it.each([
    ['five_hour', '5-hour'],
    ['seven_days', '7-days'],
    ['two_week', 'two-week'],
    ['opus_only', 'opus only'],
  ])('window %s reads %s', (name, text) => expect(window_name(name)).toBe(text));

  it('relative and short ages', () => {
    const now = Date.parse('2025-01-02T00:00:00Z');
    expect(relative_time('2025-01-01T23:59:30Z', now)).toBe('just now');
    expect(relative_time('2025-01-01T23:30:00Z', now)).toBe('30m ago');
    expect(relative_time('2024-12-30T00:00:00Z', now)).toBe('3d ago');
    expect(short_age(59_999)).toBe('now');
    expect(short_age(7_199_000)).toBe('1h');
  });

  it('short texts collapse white space and clip with an ellipsis', () => {
    expect(short_text('  a \n\t b  ')).toBe('a b');
    expect(short_text('abcdef', 4)).toBe('abc…');
    expect(clip('abcd', 4)).toBe('abcd');
  });
});
