import { describe, expect, it } from 'vitest';

import type { UsageWindow } from '../api/records/models';
import { window_countdown, window_headline, window_status_item, window_status_text, window_usage_text } from './claude-windows';

const NOW = Date.parse('2026-03-01T10:00:00Z');
const at = (ms: number) => new Date(NOW + ms).toISOString();
const win = (over: Partial<UsageWindow> = {}): UsageWindow => ({
  endpoint: 'claude',
  state: 'open',
  resetAt: null,
  probeAt: null,
  probeFailures: 0,
  limitedSince: null,
  reason: null,
  usageWindow: 'five_hour',
  utilization: 0.4,
  usageResetAt: at(65 * 60_000),
  vantrelShare: 0.12,
  updatedAt: at(0),
  ...over,
});

describe('Claude windows', () => {
  it.each([
    ['open', win(), 'open', 'window 40%', 'window resets in 1h 05m', 'Claude 5-hour · 40% (Vantrel 12%) · window resets in 1h 05m'],
    ['open, use unknown', win({ utilization: null, usageResetAt: null }), 'open', 'open', null, 'Claude 5-hour (Vantrel 12%)'],
    [
      'limited by the limit, reset known',
      win({ state: 'limited', reason: 'limit', resetAt: at(90_000), probeAt: at(10_000) }),
      'paused: usage limit',
      'paused: usage limit',
      'resets in 1m 30s',
      'Claude 5-hour (Vantrel 12%) · resets in 1m 30s',
    ],
    [
      'limited by the reserve, probing',
      win({ state: 'limited', reason: 'headroom', probeAt: at(5_000), usageWindow: null }),
      'paused: headroom reserve',
      'paused: headroom reserve',
      'probing in 5s',
      'Claude claude (Vantrel 12%) · probing in 5s',
    ],
  ])('%s', (_, w, status, headline, clock, item) => {
    expect(window_status_text(w)).toBe(status);
    expect(window_headline(w)).toBe(headline);
    expect(window_countdown(w, NOW)).toBe(clock);
    expect(window_status_item(w, NOW)).toBe(item);
  });

  it('usage text names the length, the use and the share', () => {
    expect(window_usage_text(win())).toBe('5-hour window 40% used (Vantrel 12%)');
    expect(window_usage_text(win({ usageWindow: null }))).toBe('40% used (Vantrel 12%)');
  });
});
