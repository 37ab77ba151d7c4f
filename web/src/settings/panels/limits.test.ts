import { describe, expect, it } from 'vitest';

import { check_limits, limits_form, limits_line, type LimitsForm } from './limits';

const form = (over: Partial<LimitsForm> = {}): LimitsForm => ({ ...limits_form({ idleTimeoutMs: 120_000, firstByteTimeoutMs: 300_000, timeoutMs: 0 }, null), ...over });

describe('request limits', () => {
  it.each([
    ['0.5 seconds idle', { idle: { value: '0.5', unit: 'seconds' } }, 'Idle timeout: at least 1 seconds'],
    ['25 hours first byte', { first: { value: String(25 * 60), unit: 'minutes' } }, 'First-byte timeout: at most 24 hours'],
    ['an empty idle timeout', { idle: { value: ' ', unit: 'seconds' } }, 'Idle timeout: enter a number greater than 0'],
    ['a negative total', { noTotal: false, total: { value: '-3', unit: 'minutes' } }, 'Total time: enter a number greater than 0'],
    ['a decimal comma', { idle: { value: '1,5', unit: 'minutes' } }, 'Idle timeout: write the decimal with a point, like 1.5'],
    ['letters', { first: { value: 'ten', unit: 'seconds' } }, 'First-byte timeout: enter a number greater than 0'],
    ['a context of 1999', { context: '1999' }, 'Context: a whole number from 2000 to 10000000, or empty for automatic'],
    ['a context with a decimal', { context: '4096.5' }, 'Context: a whole number from 2000 to 10000000, or empty for automatic'],
  ] as [string, Partial<LimitsForm>, string][])('refuses %s', (_what, over, error) => {
    expect(check_limits(form(over))).toEqual({ error });
  });

  it('takes 1,440 minutes, a total switched off, an automatic context and the address deciding', () => {
    expect(check_limits(form({ idle: { value: '1440', unit: 'minutes' } }))).toEqual({
      body: { idleTimeoutMs: 86_400_000, firstByteTimeoutMs: 300_000, timeoutMs: 0, contextTokens: null, selfHosted: null },
    });
  });

  it('the first failing field wins', () => {
    expect(check_limits(form({ idle: { value: '0', unit: 'seconds' }, context: 'x' }))).toEqual({ error: 'Idle timeout: enter a number greater than 0' });
  });

  it('a total switched off shows 60 minutes to start from; whole minutes read as minutes', () => {
    const f = limits_form({ idleTimeoutMs: 90_000, firstByteTimeoutMs: 600_000, timeoutMs: 0 }, true);
    expect([f.idle, f.first, f.total, f.noTotal, f.who]).toEqual([
      { value: '90', unit: 'seconds' }, { value: '10', unit: 'minutes' }, { value: '60', unit: 'minutes' }, true, 'self',
    ]);
  });

  it.each([
    [{ idleTimeoutMs: 120_000, firstByteTimeoutMs: 90_000, timeoutMs: 0 }, 'A request ends after 2 min without output, or 90 s before the reply starts; never for taking long'],
    [{ idleTimeoutMs: 60_000, firstByteTimeoutMs: 300_000, timeoutMs: 3_600_000, contextTokens: 32768 },
      'A request ends after 1 min without output, or 5 min before the reply starts; or at 60 min in all · context 32768 tokens'],
  ])('sums up %o', (limits, line) => expect(limits_line(limits)).toBe(line));
});
