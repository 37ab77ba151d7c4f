// The content calendar's month grid and the post form's counting.
import type { SocialAccount } from '../../api/records/commerce';
import { check_length, check_not_past, grapheme_count, type Refusal } from '../../model/validators';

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

export { grapheme_count };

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

/** Why a post cannot go yet, by field: text too long for a ticked account, a time already past. */
export function post_refusals(
  text: string,
  ticked: readonly { name: string; limits: Pick<SocialAccount['limits'], 'maxText'> }[],
  when: string,
  now: number,
): { text: Refusal; when: Refusal } {
  const length = grapheme_count(text);
  const over = ticked.filter((a) => length > a.limits.maxText);
  const too_long = over.length
    ? `Too long for ${over.map((a) => `${a.name} (${a.limits.maxText})`).join(', ')}: ${length} characters.`
    : null;
  return { text: too_long, when: when_refusal(when, now) };
}

function when_refusal(when: string, now: number): Refusal {
  if (!when.trim()) return null;
  const at = local_to_instant(when);
  return check_not_past(at ? new Date(at) : new Date(Number.NaN), now);
}

/** A [[mailboxes]] name as config.toml allows it. */
const MAILBOX_NAME = /^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$/;

export interface CampaignDraft {
  name: string;
  mailbox: string;
  subject: string;
  when: string;
}

export function campaign_refusals(f: CampaignDraft, now: number): Partial<Record<keyof CampaignDraft, string>> {
  const out: Partial<Record<keyof CampaignDraft, string>> = {};
  const name = check_length(f.name.trim(), 200, 'name');
  if (name) out.name = name;
  if (f.mailbox.trim() && !MAILBOX_NAME.test(f.mailbox.trim()))
    out.mailbox = 'Use a mailbox name from [[mailboxes]]: letters, digits, ".", "_" and "-".';
  const subject = check_length(f.subject.trim(), 300, 'subject');
  if (subject) out.subject = subject;
  const when = when_refusal(f.when, now);
  if (when) out.when = when;
  return out;
}
