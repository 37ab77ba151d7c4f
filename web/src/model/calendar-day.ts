// Calendar days ("YYYY-MM-DD") and hours in a time zone. They come from the formatter's parts, never from its
// text: the text's order and separators follow the engine's locale data, and one engine answers "12/16/2026"
// where another answers "2026-12-16" for the same locale.

const PART_OPTIONS: Intl.DateTimeFormatOptions = {
  year: 'numeric',
  month: 'numeric',
  day: 'numeric',
  hour: 'numeric',
  hourCycle: 'h23',
  calendar: 'gregory',
  numberingSystem: 'latn',
};

const formatters = new Map<string, Intl.DateTimeFormat | null>();

/** A cached formatter for the zone; null when the engine does not know the zone. */
function formatter(timeZone: string | undefined): Intl.DateTimeFormat | null {
  const key = timeZone ?? '';
  let f = formatters.get(key);
  if (f === undefined) {
    try {
      f = new Intl.DateTimeFormat('en-US', { ...PART_OPTIONS, ...(timeZone ? { timeZone } : {}) });
    } catch {
      f = null;
    }
    formatters.set(key, f);
  }
  return f;
}

/** Drops the cached formatters (tests swap the engine's formatter). */
export function forget_formatters(): void {
  formatters.clear();
}

interface Wall {
  year: number;
  month: number;
  day: number;
  hour: number;
}

const is_utc = (tz: string | undefined) => tz === 'UTC' || tz === 'Etc/UTC' || tz === 'GMT' || tz === 'Etc/GMT';

/** The wall clock by arithmetic: exact for UTC, and the machine's own zone otherwise. */
function wall_by_arithmetic(d: Date, timeZone: string | undefined): Wall {
  if (is_utc(timeZone)) return { year: d.getUTCFullYear(), month: d.getUTCMonth() + 1, day: d.getUTCDate(), hour: d.getUTCHours() };
  return { year: d.getFullYear(), month: d.getMonth() + 1, day: d.getDate(), hour: d.getHours() };
}

function wall(at: Date | number, timeZone: string | undefined): Wall | null {
  const d = at instanceof Date ? at : new Date(at);
  if (!Number.isFinite(d.getTime())) return null;
  const f = timeZone === undefined ? null : formatter(timeZone);
  if (f && typeof f.formatToParts === 'function') {
    const got: Partial<Record<string, number>> = {};
    try {
      for (const p of f.formatToParts(d)) if (p.type !== 'literal') got[p.type] = Number(p.value);
    } catch {
      return wall_by_arithmetic(d, timeZone);
    }
    const { year, month, day, hour } = got;
    if (
      Number.isInteger(year) && Number.isInteger(month) && Number.isInteger(day) && Number.isInteger(hour) &&
      month! >= 1 && month! <= 12 && day! >= 1 && day! <= 31
    ) {
      return { year: year!, month: month!, day: day!, hour: hour! % 24 };
    }
  }
  return wall_by_arithmetic(d, timeZone);
}

const pad = (n: number, width: number) => String(n).padStart(width, '0');

/** The calendar day of an instant in the zone (the machine's when none is given); "" for an invalid instant. */
export function day_in_zone(at: Date | number, timeZone?: string): string {
  const w = wall(at, timeZone);
  return w ? `${pad(w.year, 4)}-${pad(w.month, 2)}-${pad(w.day, 2)}` : '';
}

/** The hour (0-23) of an instant in the zone; null for an invalid instant. */
export function hour_in_zone(at: Date | number, timeZone?: string): number | null {
  return wall(at, timeZone)?.hour ?? null;
}

/** The machine's time zone; UTC when the engine does not say. */
export function system_time_zone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
  } catch {
    return 'UTC';
  }
}

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** Midnight UTC of a "YYYY-MM-DD" day, or null when the text is not a real day. */
export function day_start_utc(day: string): number | null {
  const m = DAY.exec(day);
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const ms = Date.UTC(y, mo - 1, d);
  const back = new Date(ms);
  return back.getUTCFullYear() === y && back.getUTCMonth() === mo - 1 && back.getUTCDate() === d ? ms : null;
}

/** A day for reading, such as "Dec 16, 2026"; a text that is not a day is shown as it is. */
export function day_text(day: string, options: Intl.DateTimeFormatOptions = { dateStyle: 'medium' }, locale?: string): string {
  const ms = day_start_utc(day);
  if (ms === null) return day;
  return new Intl.DateTimeFormat(locale, { ...options, timeZone: 'UTC' }).format(ms);
}
