import type { UsageWindow } from '../api/records/models';
import { countdown_to, percent, window_name } from './format';

export const is_limited = (w: UsageWindow) => w.state === 'limited';

export function window_status_text(w: UsageWindow): string {
  if (!is_limited(w)) return 'open';
  return w.reason === 'headroom' ? 'paused: headroom reserve' : 'paused: usage limit';
}

/** "resets in …" or "probing in …" while limited, "window resets in …" while open; null when the time is unknown. */
export function window_countdown(w: UsageWindow, now: number): string | null {
  if (is_limited(w)) {
    if (w.resetAt) return `resets in ${countdown_to(w.resetAt, now)}`;
    if (w.probeAt) return `probing in ${countdown_to(w.probeAt, now)}`;
    return null;
  }
  return w.usageResetAt ? `window resets in ${countdown_to(w.usageResetAt, now)}` : null;
}

export const window_label = (w: UsageWindow) => (w.usageWindow ? window_name(w.usageWindow) : w.endpoint);

export const window_share = (w: UsageWindow) => `Vantrel ${percent(w.vantrelShare)}`;

/** "5-hour window 40% used (Vantrel 12%)"; without a known use only the length. */
export function window_usage_text(w: UsageWindow): string {
  const length = w.usageWindow ? `${window_name(w.usageWindow)} window ` : '';
  if (w.utilization === null) return length.trim();
  return `${length}${percent(w.utilization)} used (${window_share(w)})`;
}

/** The card's right-hand text: the use while open and known, else the status. */
export function window_headline(w: UsageWindow): string {
  return !is_limited(w) && w.utilization !== null ? `window ${percent(w.utilization)}` : window_status_text(w);
}

/** One status-line item: "Claude 5-hour · 40% (Vantrel 12%) · window resets in 1h 05m". */
export function window_status_item(w: UsageWindow, now: number): string {
  let text = `Claude ${window_label(w)}`;
  if (w.utilization !== null && !is_limited(w)) text += ` · ${Math.round(w.utilization * 100)}%`;
  text += ` (${window_share(w)})`;
  const clock = window_countdown(w, now);
  if (clock) text += ` · ${clock}`;
  return text;
}
