import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { approval, step, task } from '../model/fixtures';
import type { LiveMessage, SupervisorEvent } from '../model/records';
import { fake_client, WORKERS, type FakeClient } from './fake-client';
import type { StoreState } from './state';
import { VantrelStore } from './store';

const T0 = Date.parse('2025-01-01T10:00:00Z');
const iso = (s: number) => new Date(T0 + s * 1000).toISOString();
const ev = (seq: number, type: string, data: object, at = iso(seq)) => ({ seq, at, type, data }) as SupervisorEvent;
const progress = (seq: number, taskId: string, text = `m${seq}`) =>
  ev(seq, 'step.progress', { taskId, stepId: 's1', message: { type: 'assistant', turn: 1, text } });
const detail = (t: ReturnType<typeof task>) => ({ task: t, steps: [], artifacts: [], approvals: [] });

let client: FakeClient;
let store: VantrelStore;
const t1 = task({ id: 't1', updatedAt: iso(0) });

beforeEach(async () => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
  client = fake_client({ listTasks: () => ({ tasks: [t1] }), getTask: () => detail(t1) });
  store = new VantrelStore(client, { retryMs: 150, maxRetryMs: 5000 });
  store.start();
  await vi.advanceTimersByTimeAsync(0);
});
afterEach(() => {
  store.stop();
  vi.useRealTimers();
});

const push = (...events: SupervisorEvent[]) => events.forEach((e) => client.last().event(e));
const settle = () => vi.advanceTimersByTimeAsync(200);
const seqs = (id: string) => store.getState().events[id]?.map((e) => e.seq);

describe('events', () => {
  it('keeps each event once, in seq order, for tasks whose detail is held', async () => {
    await store.loadDetail('t1');
    push(progress(1, 't1'), progress(2, 't1'), progress(2, 't1', 'again'), progress(3, 'other'));
    await settle();
    expect(seqs('t1')).toEqual([1, 2]);
    expect(store.getState().events.other).toBeUndefined();
    const before = client.count('listTasks');
    push(ev(2, 'task.updated', { task: t1 }));
    await settle();
    expect(client.count('listTasks')).toBe(before);
  });

  it('sorts late arrivals by seq once they are merged', async () => {
    await store.loadDetail('t1');
    client.on('listTaskEvents', () => ({ events: [progress(1, 't1'), progress(3, 't1')] }));
    push(progress(2, 't1'), progress(4, 't1'));
    await store.loadTask('t1');
    await settle();
    expect(seqs('t1')).toEqual([1, 2, 3, 4]);
  });

  it('applies a burst of events in one change per frame', async () => {
    await store.loadDetail('t1');
    const changes: StoreState['events'][] = [];
    store.subscribe(() => changes.push(store.getState().events));
    for (let i = 1; i <= 10; i++) push(progress(i, 't1'));
    expect(seqs('t1')).toBeUndefined();
    await vi.advanceTimersByTimeAsync(16);
    expect(changes).toHaveLength(1);
    expect(seqs('t1')).toHaveLength(10);
  });

  it('flushes at once when items keep arriving for 16 ms', async () => {
    await store.loadDetail('t1');
    push(progress(1, 't1'));
    vi.setSystemTime(Date.now() + 16); // time passes without timers firing
    push(progress(2, 't1'));
    expect(seqs('t1')).toEqual([1, 2]);
  });

  it('reopens the stream after 1000 events from the last seq, handling none twice', async () => {
    for (let i = 1; i <= 1000; i++) push(ev(i, 'ticket.changed', {}));
    expect(client.streams).toHaveLength(2);
    expect(client.last().options.since).toBe(1000);
    client.last().event(ev(1001, 'ticket.changed', {}));
    client.last().event(ev(1000, 'ticket.changed', {}));
    client.last().event(ev(1001, 'ticket.changed', {}));
    expect(store.getState().ticketsVersion).toBe(1001);
  });

  it('starts over when a stream opened with since delivers an older seq', async () => {
    push(ev(50, 'ticket.changed', {}));
    client.last().fail();
    await vi.advanceTimersByTimeAsync(0);
    expect(client.last().options.since).toBe(50);
    client.last().event(ev(1, 'ticket.changed', {}));
    client.last().event(ev(2, 'ticket.changed', {}));
    expect(store.getState().ticketsVersion).toBe(3);
  });

  it('starts over when health reports another Supervisor', async () => {
    push(ev(50, 'ticket.changed', {}));
    await vi.advanceTimersByTimeAsync(5000);
    client.on('health', () => ({ ok: true, version: '2.0.0' }));
    await vi.advanceTimersByTimeAsync(5000);
    expect(client.last().options.since).toBe(0);
  });

  it('costs one request per key for a burst of events', async () => {
    const before = client.count('listTasks');
    for (let i = 1; i <= 10; i++) {
      push(ev(i, 'task.updated', { task: t1 }));
      await vi.advanceTimersByTimeAsync(10);
    }
    await vi.advanceTimersByTimeAsync(150);
    expect(client.count('listTasks')).toBe(before + 1);
  });

  it('merges live text and drops what the events cover', async () => {
    await store.loadDetail('t1');
    const live = (offset: number, text: string): LiveMessage => ({
      live: true,
      at: iso(1),
      type: 'step.progress',
      data: { taskId: 't1', stepId: 's1', message: { type: 'reply_delta', turn: 1, offset, text } },
    });
    client.last().live(live(0, 'Hel'));
    client.last().live(live(3, 'lo'));
    await settle();
    expect(store.getState().live.t1?.s1?.text).toBe('Hello');
    push(progress(1, 't1', 'Hello'));
    await settle();
    expect(store.getState().live.t1).toBeUndefined();
  });
});

describe('reactions', () => {
  const later = task({ id: 't1', updatedAt: iso(100) });

  it.each<[string, SupervisorEvent, (s: StoreState) => unknown, unknown]>([
    ['a state change patches the task', ev(5, 'task.state_changed', { taskId: 't1', from: 'in_progress', to: 'failed', reason: 'boom' }), (s) => [s.tasks[0]?.state, s.tasks[0]?.stateReason, s.tasks[0]?.updatedAt], ['failed', 'boom', iso(5)]],
    ['a pause stamps the task', ev(5, 'task.paused', { taskId: 't1', by: 'me', from: 'in_progress', how: 'pause' }), (s) => s.tasks[0]?.pausedAt, iso(5)],
    ['a finished step bumps spending', ev(5, 'step.finished', { step: step({ id: 's', state: 'succeeded' }) }), (s) => s.spendVersion, 2],
    ['a budget threshold bumps spending', ev(5, 'budget.threshold', { scope: 'day', taskId: null, spentUsd: 1, limitUsd: 2 }), (s) => s.spendVersion, 2],
    ['a ticket bumps tickets', ev(5, 'ticket.changed', {}), (s) => s.ticketsVersion, 1],
    ['a chat bumps chats', ev(5, 'chat.changed', { chatId: 'c', change: 'created', guestId: null }), (s) => s.chatsVersion, 1],
    ['a business level bumps its counter', ev(5, 'business.approval_level', {}), (s) => s.businessLevelVersion, 1],
    ['the kill switch is replaced', ev(5, 'killswitch.changed', { state: { engaged: true, engagedAt: iso(5), by: 'me', removing: false } }), (s) => s.killSwitch?.engaged, true],
    ['workers are replaced', ev(5, 'workers.changed', { state: { ...WORKERS, allPaused: true }, by: null }), (s) => s.workers?.allPaused, true],
    ['the preset is replaced', ev(5, 'preset.changed', { preset: 'frugal', by: null }), (s) => s.preset, 'frugal'],
    ['follow-ups are set', ev(5, 'task.follow_ups', { taskId: 't1', followUps: [{ id: 'f', text: 'x', by: 'me', at: iso(5) }] }), (s) => s.followUps.t1?.length, 1],
    ['empty follow-ups remove the key', ev(5, 'task.follow_ups', { taskId: 't1', followUps: [] }), (s) => 't1' in s.followUps, false],
    ['a notice is kept, newest first', ev(5, 'automation.notice', { automation: 'a', runId: null, title: 'T', message: 'M' }), (s) => s.automationNotices[0], { seq: 5, at: iso(5), automation: 'a', runId: null, title: 'T', message: 'M' }],
  ])('%s', async (_, event, read, expected) => {
    push(event);
    expect(read(store.getState())).toEqual(expected);
  });

  it.each([
    ['task.created', ['listTasks', 'getTask'], { task: t1 }],
    ['task.state_changed', ['listTasks', 'getTask', 'listWorkers'], { taskId: 't1', from: 'inbox', to: 'triaged', reason: null }],
    ['step.started', ['getTask'], { step: step({ id: 's' }) }],
    ['approval.requested', ['getTask'], { approval: approval({ id: 'a' }) }],
    ['window.changed', ['listWindows'], { window: { endpoint: 'claude' } }],
    ['endpoint.removed', ['listEndpoints', 'listQualifications'], { endpoint: 'box' }],
    ['session.archived', ['listTasks'], { sessionId: 's' }],
    ['inbox.changed', ['listInboxDismissals'], { scope: 'all', by: 'me' }],
    ['task.phase', [], { taskId: 't1' }],
  ])('%s refreshes %j after the debounce', async (type, ops, data) => {
    await store.loadDetail('t1');
    const before = client.calls.length;
    push(ev(5, type, data));
    await vi.advanceTimersByTimeAsync(149);
    expect(client.calls.length).toBe(before);
    await vi.advanceTimersByTimeAsync(1);
    expect(client.calls.slice(before).map(([n]) => n).sort()).toEqual([...ops].sort());
  });

  it('leaves a task updated after the event as it is, and still refreshes', async () => {
    client.on('listTasks', () => ({ tasks: [later] }));
    await store.refreshTasks();
    push(ev(5, 'task.state_changed', { taskId: 't1', from: 'in_progress', to: 'failed', reason: null }));
    expect(store.getState().tasks[0]).toBe(later);
    await vi.advanceTimersByTimeAsync(150);
    expect(client.count('listTasks')).toBe(3);
  });

  it('keeps a state patched from an event over an older list', async () => {
    push(ev(5, 'task.state_changed', { taskId: 't1', from: 'in_progress', to: 'done', reason: null }));
    await store.refreshTasks(); // the list still shows t1 in_progress, updated at 0
    expect(store.getState().tasks[0]?.state).toBe('done');
  });

  it('forgets every trace of a deleted session', async () => {
    await store.loadDetail('t1');
    push(progress(1, 't1'), ev(2, 'task.follow_ups', { taskId: 't1', followUps: [{ id: 'f', text: 'x', by: 'me', at: iso(2) }] }));
    store.set({
      approvals: [approval({ id: 'a', taskId: 't1' }), approval({ id: 'b', taskId: 'keep' })],
      inboxDismissals: [{ key: 'task:t1', approvalId: null, taskId: 't1', state: 'failed', dismissedAt: iso(0), by: 'me' }],
    });
    await settle();
    push(ev(3, 'session.deleted', { sessionId: 't1', taskIds: ['t1'], title: '', repo: '', guestId: null, by: 'me' }));
    const s = store.getState();
    expect([s.tasks, s.details, s.events, s.followUps, s.inboxDismissals]).toEqual([[], {}, {}, {}, []]);
    expect(s.approvals.map((a) => a.id)).toEqual(['b']);
  });
});

describe('approval events', () => {
  const at = (s: number) => ({ createdAt: iso(s) });
  const held = [approval({ id: 'b', ...at(2) }), approval({ id: 'x', status: 'approved', decidedAt: iso(3), ...at(1) })];
  const requested = (seq: number, id: string, s: number) => ev(seq, 'approval.requested', { approval: approval({ id, ...at(s) }) });
  const decided = (seq: number, id: string, s: number, status: 'approved' | 'rejected') =>
    ev(seq, 'approval.decided', { approval: approval({ id, status, decidedAt: iso(seq), ...at(s) }) });

  // each: the events, the list after them (id and status), and whether approvals were listed again
  it.each<[string, SupervisorEvent[], string[], boolean]>([
    ['a request goes in newest first', [requested(10, 'c', 3), requested(11, 'a', 0)], ['c:pending', 'b:pending', 'x:approved', 'a:pending'], false],
    ['a decision replaces the pending record', [decided(10, 'b', 2, 'rejected')], ['b:rejected', 'x:approved'], false],
    ['a request replayed after its decision leaves it decided', [requested(10, 'x', 1)], ['b:pending', 'x:approved'], false],
    ['missed events list them again', [requested(12, 'c', 3)], ['c:pending', 'b:pending', 'x:approved'], true],
    ['a gap before another event lists them again', [ev(12, 'ticket.changed', {})], ['c:pending', 'b:pending', 'x:approved'], true],
  ])('%s', async (_, events, expected, listed) => {
    push(ev(9, 'ticket.changed', {}));
    store.set({ approvals: held });
    await settle();
    const before = client.count('listApprovals');
    // what the Supervisor holds: one the missed events carried
    client.on('listApprovals', () => ({ approvals: [approval({ id: 'c', ...at(3) }), ...held] }));
    push(...events);
    const shown = (s: StoreState) => s.approvals.map((a) => `${a.id}:${a.status}`);
    if (!listed) expect(shown(store.getState())).toEqual(expected);
    await settle();
    expect(client.count('listApprovals') - before).toBe(listed ? 1 : 0);
    expect(shown(store.getState())).toEqual(expected);
  });

  it('lists them again when the numbering starts over', async () => {
    push(ev(50, 'ticket.changed', {}));
    client.last().fail();
    await vi.advanceTimersByTimeAsync(0);
    const before = client.count('listApprovals');
    client.last().event(requested(1, 'c', 3));
    await settle();
    expect(client.count('listApprovals')).toBe(before + 1);
  });
});
