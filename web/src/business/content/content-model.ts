// The content calendar's month grid and the post form's counting.

import { day_text } from '../../model/calendar-day';

export interface Cell<E> {
  date: string;
  day: number;
  inMonth: boolean;
  today: boolean;
  entries: E[];
}

const iso = (d: Date) => d.toISOString().slice(0, 10);

/** Weeks from the Monday on or before the 1st until the next week would start after the month's last day. */
export function month_grid<E extends { day: string; at: string }>(date: string, today: string, entries: readonly E[]): Cell<E>[][] {
  const [y, m] = date.split('-').map(Number) as [number, number];
  const first = new Date(Date.UTC(y, m - 1, 1));
  const last = iso(new Date(Date.UTC(y, m, 0)));
  const start = new Date(Date.UTC(y, m - 1, 1 - ((first.getUTCDay() + 6) % 7)));
  const weeks: Cell<E>[][] = [];
  for (let w = 0; ; w += 1) {
    const monday = new Date(start.getTime() + w * 7 * 86_400_000);
    if (w > 0 && iso(monday) > last) break;
    weeks.push(
      Array.from({ length: 7 }, (_, i) => {
        const d = new Date(monday.getTime() + i * 86_400_000);
        const key = iso(d);
        return {
          date: key,
          day: d.getUTCDate(),
          inMonth: d.getUTCMonth() === m - 1,
          today: key === today,
          entries: entries.filter((e) => e.day === key).sort((a, b) => a.at.localeCompare(b.at)),
        };
      }),
    );
  }
  return weeks;
}

export const month_title = (date: string) => day_text(`${date.slice(0, 7)}-01`, { month: 'long', year: 'numeric' }, 'en-US');

export function move_month(date: string, step: 1 | -1): string {
  const [y, m] = date.split('-').map(Number) as [number, number];
  return iso(new Date(Date.UTC(y, m - 1 + step, 1)));
}

let segmenter: Intl.Segmenter | null = null;
/** Length as a reader counts it: a flag or a family emoji is one character. */
export function grapheme_count(text: string): number {
  segmenter ??= new Intl.Segmenter('en', { granularity: 'grapheme' });
  let n = 0;
  for (const _ of segmenter.segment(text)) n += 1;
  return n;
}

/** A local date-time field's value as an instant; an unreadable one is left out. */
export function local_to_instant(value: string): string | undefined {
  if (!value.trim()) return undefined;
  const t = new Date(value).getTime();
  return Number.isFinite(t) ? new Date(t).toISOString() : undefined;
}

export const IMAGE_TYPES = ['image/png', 'image/jpeg', 'image/gif', 'image/webp'];

/** A file's bytes as base64, in chunks so a large image does not overflow the call stack. */
export function bytes_to_base64(bytes: Uint8Array): string {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}
