import { describe, expect, it } from 'vitest';

import type { Approval } from '../api/records/approval';
import type { AutomationNotice } from '../store/state';
import { approval_notice, in_quiet_hours, PendingApprovalTracker } from './approval-notices';
import { AutomationNoticeTracker, clip, notice_text, push_toast } from './automation-notices';

const at = (hhmm: string) => {
  const [h, m] = hhmm.split(':').map(Number);
  return new Date(2026, 0, 1, h, m);
};

describe('in_quiet_hours', () => {
  it.each([
    [['22:00-07:00'], '23:30', true],
    [['22:00-07:00'], '06:59', true],
    [['22:00-07:00'], '07:00', false],
    [['22:00-07:00'], '21:59', false],
    [['09:00-24:00'], '23:59', true],
    [['09:00-24:00'], '08:59', false],
    [['9:00-12:00'], '10:00', false],
    [['12:00-12:00'], '12:00', false],
    [['bad', '12:00-13:00'], '12:30', true],
    [[], '12:30', false],
  ])('%j at %s is quiet: %s', (ranges, time, quiet) => {
    expect(in_quiet_hours(ranges, at(time))).toBe(quiet);
  });
});

describe('approval notices', () => {
  it.each([
    ['run_command', 'high', 'Vantrel needs you (high risk)', 'An agent is waiting for you to allow an action.'],
    ['approve_plan', 'low', 'Vantrel needs you', 'A plan is waiting for your approval.'],
    ['merge_pr', 'medium', 'Vantrel needs you', 'Something is waiting for your approval.'],
  ])('words a %s approval of %s risk', (action, risk, title, body) => {
    expect(approval_notice({ action, risk } as Approval)).toEqual({ title, body });
  });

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
