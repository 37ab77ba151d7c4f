import { describe, expect, it } from 'vitest';

import type { Activity as ActivityReply } from '../../api/records/workers';
import { activity_meta, activity_model, endpoint_aria, endpoint_use_text, queue_entry_text, slot_pips, slot_user_text } from './activity';
import { task } from '../../model/fixtures';

const at = (s: number) => new Date(Date.parse('2025-01-01T10:00:00.000Z') + s * 1000).toISOString();
const mine = task({ id: 'mine', title: 'Fix login', state: 'in_progress', updatedAt: at(20) });
const paused = task({ id: 'paused', state: 'checks', pausedAt: at(1), updatedAt: at(5) });
const guestRun = task({ id: 'guest-run', state: 'in_progress', guestId: 'g1', updatedAt: at(1) });
const guestQueued = task({ id: 'gq', state: 'inbox', guestId: 'g1', priority: 0, stateReason: 'Guests wait' });
const ownLow = task({ id: 'own-low', state: 'inbox', priority: 3 });
const ownHigh = task({ id: 'own-high', state: 'waiting_for_window', priority: 1 });
const done = task({ id: 'done', state: 'done' });
const TASKS = [mine, paused, guestRun, guestQueued, ownLow, ownHigh, done];

const users = (...ids: (string | null)[]) => ids.map((taskId) => ({ taskId, since: at(0) }));
const REPLY: ActivityReply = {
  at: at(30),
  slots: [],
  queue: [
    { taskId: 'own-high', position: 1, guestId: null, priority: 1, reason: 'slot', detail: '1 ahead' },
    { taskId: 'unknown', position: 2, guestId: null, priority: 2, reason: 'held', detail: '' },
    { taskId: 'gq', position: 3, guestId: 'g1', priority: 0, reason: 'owner_first', detail: '' },
  ],
  endpoints: [
    { endpoint: 'box', size: 2, active: users('mine'), waiting: [] },
    { endpoint: 'gpu', size: 12, active: users('guest-run', 'elsewhere', null), waiting: users('paused') },
    { endpoint: 'attic', size: 1, active: users('mine'), waiting: [] },
    { endpoint: 'idle', size: 4, active: [], waiting: [] },
  ],
};

describe('the activity model', () => {
  it("runs the owner's tasks before guests', oldest update first", () => {
    expect(activity_model(null, TASKS).running.map((t) => t.id)).toEqual(['paused', 'mine', 'guest-run']);
  });

  it("takes the reply's queue, leaving out tasks it does not know", () => {
    const q = activity_model(REPLY, TASKS).queue;
    expect(q.map((e) => [e.task.id, e.position, e.guest, queue_entry_text(e)])).toEqual([
      ['own-high', 1, false, 'Waiting for a worker: 1 ahead'],
      ['gq', 3, true, "Behind the owner's tasks"],
    ]);
  });

  it("falls back to the store's queued tasks, own tasks first, without a reply", () => {
    const q = activity_model(null, TASKS).queue;
    expect(q.map((e) => [e.task.id, e.position, e.guest, e.reason, queue_entry_text(e)])).toEqual([
      ['own-high', 1, false, null, 'Waiting to start'],
      ['own-low', 2, false, null, 'Waiting to start'],
      ['gq', 3, true, null, 'Guests wait'],
    ]);
  });

  it('names who holds and waits for each server, busiest first', () => {
    const eps = activity_model(REPLY, TASKS).endpoints;
    expect(eps.map((e) => e.endpoint)).toEqual(['gpu', 'attic', 'box', 'idle']);
    const gpu = eps[0]!;
    expect(gpu.active.map((u) => [u.label, u.mine])).toEqual([
      ['guest-run', false],
      ['another task', false],
      ['Vantrel', false],
    ]);
    expect(gpu.waiting.map((u) => [u.label, u.mine])).toEqual([['paused', true]]);
    expect(endpoint_aria(gpu)).toBe('gpu: 3 of 12 in use, 1 waiting');
    expect(slot_user_text(gpu.waiting[0]!, Date.parse(at(90)))).toBe('paused · 1m 30s');
    expect(slot_user_text(gpu.waiting[0]!, Date.parse(at(0.5)))).toBe('paused · 0s');
  });

  it('shows at most 8 pips, the busy ones filled, and counts out of every slot', () => {
    const [gpu, , box] = activity_model(REPLY, TASKS).endpoints;
    expect(slot_pips(gpu!)).toEqual([true, true, true, false, false, false, false, false]);
    expect(endpoint_use_text(gpu!)).toBe('3/12 in use');
    expect(slot_pips(box!)).toEqual([true, false]);
  });

  it('heads with what runs and waits', () => {
    expect(activity_meta(activity_model(REPLY, TASKS))).toBe('3 running · 2 queued · 4 model servers');
    expect(activity_meta(activity_model(null, [done]))).toBe('0 running · 0 queued');
  });

  it('gives the same model again for the same reply and tasks', () => {
    const m = activity_model(REPLY, TASKS);
    expect(activity_model(REPLY, TASKS)).toBe(m);
    expect(activity_model({ ...REPLY }, TASKS)).not.toBe(m);
  });
});
