import type { AutomationNotice } from '../store/state';

const TITLE_MAX = 120;
const BODY_MAX = 280;
/** Notices this much older than the page load were already shown by an earlier page. */
const EARLIER_SLACK_MS = 10_000;

const squash = (text: string) => text.replace(/\s+/g, ' ').trim();

export function clip(text: string, max: number): string {
  return text.length <= max ? text : `${text.slice(0, max - 1).trimEnd()}…`;
}

export interface NoticeText {
  seq: number;
  automation: string;
  title: string;
  body: string;
}

export function notice_text(notice: AutomationNotice): NoticeText {
  const title = squash(notice.title);
  return {
    seq: notice.seq,
    automation: notice.automation,
    title: clip(title === '' ? notice.automation : title, TITLE_MAX),
    body: clip(squash(notice.message), BODY_MAX),
  };
}

/** Picks the notices not seen yet that belong to this page's life. */
export class AutomationNoticeTracker {
  private seen = new Set<number>();

  constructor(private readonly loadedAt: number) {}

  take(notices: readonly AutomationNotice[]): NoticeText[] {
    const fresh: NoticeText[] = [];
    for (const notice of notices) {
      if (this.seen.has(notice.seq)) continue;
      this.seen.add(notice.seq);
      const at = Date.parse(notice.at);
      if (Number.isFinite(at) && at >= this.loadedAt - EARLIER_SLACK_MS) fresh.push(notice_text(notice));
    }
    return fresh;
  }
}

export const MAX_TOASTS = 3;

/** The toasts kept after one more arrives: the newest three. */
export function push_toast<T>(toasts: readonly T[], toast: T): T[] {
  return [...toasts, toast].slice(-MAX_TOASTS);
}
