// Formatters every screen shares, so a time or an amount reads the same everywhere.

/** A text longer than `max` keeps its first max−1 characters and ends in "…". */
export function clip(text: string, max: number): string {
  return text.length > max ? `${text.slice(0, max - 1)}…` : text;
}

/** Runs of white space collapse to one blank; trimmed and clipped. */
export function short_text(text: string, max = 100): string {
  return clip(text.replace(/\s+/g, ' ').trim(), max);
}

const two = (n: number) => String(n).padStart(2, '0');

export function countdown(ms: number): string {
  if (!Number.isFinite(ms) || ms <= 0) return 'now';
  const total = Math.ceil(ms / 1000);
  const days = Math.floor(total / 86400);
  const hours = Math.floor((total % 86400) / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  if (days > 0) return `${days}d ${hours}h`;
  if (hours > 0) return `${hours}h ${two(minutes)}m`;
  if (minutes > 0) return `${minutes}m ${two(seconds)}s`;
  return `${seconds}s`;
}

export function countdown_to(iso: string | null, now: number): string | null {
  if (iso === null) return null;
  return countdown(Date.parse(iso) - now);
}

export function duration(ms: number): string {
  if (ms < 1000) return `${Math.max(0, Math.round(ms))} ms`;
  if (ms < 60000) return `${(ms / 1000).toFixed(1)} s`;
  return countdown(ms);
}

export function money(usd: number): string {
  if (usd === 0) return '$0';
  return `$${usd.toFixed(Math.abs(usd) < 0.01 ? 4 : 2)}`;
}

/** Token counts and other large counts: 950, 9.9k, 12k, 1.5M. */
export function count(n: number): string {
  if (n < 1000) return String(n);
  if (n < 1_000_000) return `${(n / 1000).toFixed(n < 10000 ? 1 : 0)}k`;
  return `${(n / 1_000_000).toFixed(1)}M`;
}

export function relative_time(iso: string, now: number): string {
  const seconds = (now - Date.parse(iso)) / 1000;
  if (seconds < 45) return 'just now';
  if (seconds < 3600) return `${Math.round(seconds / 60)}m ago`;
  if (seconds < 86400) return `${Math.round(seconds / 3600)}h ago`;
  return `${Math.round(seconds / 86400)}d ago`;
}

/** The short age of task lists: now, 5m, 3h, 2d (rounded down). */
export function short_age(ms: number): string {
  const seconds = Math.floor(ms / 1000);
  if (seconds < 60) return 'now';
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m`;
  if (seconds < 86400) return `${Math.floor(seconds / 3600)}h`;
  return `${Math.floor(seconds / 86400)}d`;
}

export function clock_time(at: string | number | Date): string {
  return new Date(at).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
}

export function percent(fraction: number): string {
  return `${Math.round(fraction * 100)}%`;
}

const NUMBER_WORDS: Record<string, string> = { one: '1', five: '5', seven: '7' };

/** Usage window names: five_hour reads 5-hour, seven_days 7-days, other names lose their "_". */
export function window_name(name: string): string {
  const m = /^([a-z0-9]+)_(hours?|days?|weeks?)$/i.exec(name);
  if (m) {
    const [, word = '', unit = ''] = m;
    return `${NUMBER_WORDS[word.toLowerCase()] ?? word}-${unit}`;
  }
  return name.replaceAll('_', ' ');
}

export function bytes(n: number): string {
  if (n < 1024) return `${n} B`;
  if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / (1024 * 1024)).toFixed(1)} MB`;
}
