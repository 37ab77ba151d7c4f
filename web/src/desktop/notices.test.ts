import { describe, expect, it } from 'vitest';

import type { Approval } from '../api/records/approval';
import type { AutomationNotice } from '../store/state';
import { PendingApprovalTracker } from './approval-notices';
import { AutomationNoticeTracker, clip, notice_text, push_toast } from './automation-notices';

describe('pending approvals', () => {
  it('never notifies the approvals already pending when first seen', () => {
    const tracker = new PendingApprovalTracker();
    const pending = (id: string) => ({ id, status: 'pending' }) as Approval;
    expect(tracker.take([pending('a'), pending('b')])).toEqual([]);
    expect(tracker.take([pending('a'), pending('c'), { id: 'd', status: 'approved' } as Approval]).map((a) => a.id)).toEqual(['c']);
    expect(tracker.take([pending('c')])).toEqual([]);
  });
});

describe('automation notices', () => {
  const notice = (seq: number, at: string, more: Partial<AutomationNotice> = {}): AutomationNotice => ({
    seq,
    at,
    automation: 'nightly',
    runId: null,
    title: 'Build  done',
    message: 'All\n\tgreen',
    ...more,
  });

  it('words a notice with squashed white space, the automation name for an empty title, and clipping', () => {
    expect(notice_text(notice(1, ''))).toMatchObject({ title: 'Build done', body: 'All green' });
    expect(notice_text(notice(1, '', { title: '  \n ' })).title).toBe('nightly');
    expect(notice_text(notice(1, '', { title: 'a'.repeat(121) })).title).toBe(`${'a'.repeat(119)}…`);
    expect(clip(`${'b'.repeat(278)} cc`, 280)).toBe(`${'b'.repeat(278)}…`);
    expect(clip('c'.repeat(280), 280)).toBe('c'.repeat(280));
  });

  it('takes each notice once, and none from well before the page loaded', () => {
    const loaded = Date.parse('2026-01-01T12:00:00Z');
    const tracker = new AutomationNoticeTracker(loaded);
    const old = notice(1, '2026-01-01T11:59:49Z');
    const recent = notice(2, '2026-01-01T11:59:50Z');
    const later = notice(3, '2026-01-01T12:05:00Z');
    expect(tracker.take([old, recent]).map((n) => n.seq)).toEqual([2]);
    expect(tracker.take([old, recent, later]).map((n) => n.seq)).toEqual([3]);
  });

  it('keeps the last three toasts', () => {
    expect(push_toast([1, 2, 3], 4)).toEqual([2, 3, 4]);
    expect(push_toast([1], 2)).toEqual([1, 2]);
  });
});
