import { describe, expect, it, vi } from 'vitest';
import type { SupervisorEvent } from './event';
import { state_changed } from './events.fixture';
import { merge_by_seq, replay_task_events, type ListTaskEvents } from './replay';

const events = (from: number, count: number) =>
  Array.from({ length: count }, (_, i) => state_changed(from + i) as SupervisorEvent);

describe('merge_by_seq', () => {
  const held = events(1, 3);

  it('keeps the very list when nothing is added', () => {
    expect(merge_by_seq(held, [])).toBe(held);
  });

  it('appends events that come in order', () => {
    expect(merge_by_seq(held, events(4, 2)).map((e) => e.seq)).toEqual([1, 2, 3, 4, 5]);
  });

  it('sorts out-of-order additions and lets the added copy of a seq win', () => {
    const again = { ...state_changed(2), at: '2025-03-01T11:00:00Z' } as SupervisorEvent;
    const merged = merge_by_seq(held, [events(5, 1)[0]!, again]);
    expect(merged.map((e) => e.seq)).toEqual([1, 2, 3, 5]);
    expect(merged[1]).toBe(again);
  });
});

describe('replay_task_events', () => {
  it('reads pages until a short one, each from the last seq of the page before', async () => {
    const pages = [events(1, 1000), events(1001, 1000), []];
    const list = vi.fn<ListTaskEvents>(async () => ({ events: pages.shift() ?? [] }));
    const all = await replay_task_events(list, 't1');
    expect(list.mock.calls).toEqual([
      ['t1', { since: 0, limit: 1000 }],
      ['t1', { since: 1000, limit: 1000 }],
      ['t1', { since: 2000, limit: 1000 }],
    ]);
    expect(all).toHaveLength(2000);
  });

  it('stops after one request when the first page is short', async () => {
    const list = vi.fn<ListTaskEvents>(async () => ({ events: events(1, 10) }));
    await expect(replay_task_events(list, 't1')).resolves.toHaveLength(10);
    expect(list).toHaveBeenCalledTimes(1);
  });

  it('keeps nothing when a later page fails', async () => {
    const list = vi
      .fn<ListTaskEvents>()
      .mockResolvedValueOnce({ events: events(1, 1000) })
      .mockRejectedValueOnce(new Error('offline'));
    await expect(replay_task_events(list, 't1')).rejects.toThrow('offline');
  });
});
