import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api';
import { approval, task } from '../model/fixtures';
import type { SupervisorEvent } from '../model/records';
import { fake_client, type FakeClient } from './fake-client';
import { VantrelStore } from './store';

const detail = (t: ReturnType<typeof task>) => ({ task: t, steps: [], artifacts: [], approvals: [] });
const a = task({ id: 'a', updatedAt: '2025-01-01T10:00:00Z' });
const b = task({ id: 'b', sessionId: 'a', turn: 2 });
const c = task({ id: 'c' });

let client: FakeClient;
let store: VantrelStore;

beforeEach(async () => {
  vi.useFakeTimers();
  client = fake_client({ listTasks: () => ({ tasks: [a, b, c] }), getTask: (id: string) => detail(task({ id })) });
  store = new VantrelStore(client);
  store.start();
  await vi.advanceTimersByTimeAsync(0);
});
afterEach(() => {
  store.stop();
  vi.useRealTimers();
});

const ids = () => store.getState().tasks.map((t) => t.id);
const args = (name: string) => client.calls.filter(([n]) => n === name).map(([, x]) => x);

describe('actions patch only after success', () => {
  it('puts a created task in front, once', async () => {
    const d = task({ id: 'd' });
    client.on('createTask', () => d);
    expect(await store.createTask({ prompt: 'x' })).toBe(d);
    await store.createTask({ prompt: 'x' });
    expect(ids()).toEqual(['d', 'a', 'b', 'c']);
  });

  it('passes the client error through and leaves the state alone', async () => {
    const error = new ApiError(409, 'conflict', 'Conflict');
    client.on('cancelTask', () => {
      throw error;
    });
    const before = store.getState();
    await expect(store.cancelTask('a')).rejects.toBe(error);
    expect(store.getState()).toBe(before);
  });

  it('replaces a paused task and reloads it while its detail is kept', async () => {
    await store.loadDetail('a');
    const paused = { ...a, pausedAt: '2025-01-01T10:05:00Z' };
    client.on('pauseTask', () => paused);
    await store.pauseTask('a');
    expect(store.getState().tasks[0]).toBe(paused);
    await vi.advanceTimersByTimeAsync(0);
    expect(client.count('getTask')).toBe(2);
    expect(client.count('listTaskEvents')).toBe(1);
  });

  it('replaces a decided approval and loads its task', async () => {
    store.set({ approvals: [approval({ id: 'p', taskId: 'a' })] });
    const decided = approval({ id: 'p', taskId: 'a', status: 'approved' });
    client.on('decideApproval', () => decided);
    await store.decide({ id: 'p', taskId: 'a' }, { decision: 'approve' });
    expect(store.getState().approvals).toEqual([decided]);
    expect(args('decideApproval')).toEqual([['p', { decision: 'approve' }]]);
    await vi.advanceTimersByTimeAsync(0);
    expect(args('getTask')).toEqual([['a']]);
  });

  it('raising a budget bumps spending', async () => {
    client.on('raiseTaskBudget', () => a);
    await store.raiseBudget('a', 5);
    expect(store.getState().spendVersion).toBe(2);
    expect(args('raiseTaskBudget')).toEqual([['a', 5]]);
  });

  it('archiving a session removes all its turns', async () => {
    client.on('archiveSession', () => ({}));
    await store.archiveSession('a');
    expect(ids()).toEqual(['c']);
  });

  it('sends `when` with a steer only when given', async () => {
    client.on('steerTask', () => ({ delivery: 'now' }));
    await store.steer('a', 'hi');
    await store.steer('a', 'later', { when: 'after' });
    expect(args('steerTask')).toEqual([
      ['a', 'hi', {}],
      ['a', 'later', { when: 'after' }],
    ]);
  });

  it('dismissing nothing makes no request', async () => {
    client.on('dismissInbox', () => ({ dismissals: [] }));
    expect(await store.dismissInbox([])).toBe(store.getState().inboxDismissals);
    expect(client.count('dismissInbox')).toBe(0);
  });

  it.each([
    ['pause', undefined, 'pauseAllWorkers', []],
    ['pause', 2, 'pauseWorker', [2]],
    ['resume', undefined, 'resumeAllWorkers', []],
    ['resume', 2, 'resumeWorker', [2]],
  ] as const)('%s workers with slot %s calls %s', async (verb, slot, operation, args) => {
    const reply = { workers: [], allPaused: verb === 'pause' };
    client.on(operation, () => reply);
    await (verb === 'pause' ? store.pauseWorkers(slot) : store.resumeWorkers(slot));
    expect(store.getState().workers).toBe(reply);
    expect(client.calls.filter(([name]) => name.toLowerCase().includes('worker') && name !== 'listWorkers')).toEqual([[operation, args]]);
  });

  it('keeps a pause answered while an older list of the workers was on its way', async () => {
    let answer = (_: unknown) => {};
    client.on('listWorkers', () => new Promise((resolve) => (answer = resolve)));
    const listed = store.refreshWorkers();
    client.on('pauseAllWorkers', () => ({ workers: [], allPaused: true }));
    await store.pauseWorkers();
    answer({ workers: [], allPaused: false });
    await listed;
    expect(store.getState().workers?.allPaused).toBe(true);
    // A list asked for after the pause is taken.
    client.on('listWorkers', () => ({ workers: [], allPaused: false }));
    await store.refreshWorkers();
    expect(store.getState().workers?.allPaused).toBe(false);
  });

  it('replaces the paused named worker in the roster', async () => {
    const w = { id: 'w1', paused: false };
    store.set({ roster: { workers: [w, { id: 'w2' }], types: [], problems: [] } as never });
    client.on('pauseNamedWorker', () => ({ ...w, paused: true }));
    await store.pauseNamedWorker('w1');
    expect(store.getState().roster?.workers.map((x) => x.paused)).toEqual([true, undefined]);
  });
});

describe('the screens\' road to the client', () => {
  it('calls the client\'s operation of that name, looked up at the call', async () => {
    expect(store.offers('listGuests')).toBe(false);
    await expect(store.api.listGuests()).rejects.toThrow('This client cannot call listGuests');
    client.on('listGuests', () => ({ guests: [] }));
    expect(store.offers('listGuests')).toBe(true);
    expect(await store.api.listGuests()).toEqual({ guests: [] });
    expect(store.api.listGuests).toBe(store.api.listGuests);
  });
});

describe('artifact contents', () => {
  it('fetch once per artifact and again after a failure', async () => {
    let fail = true;
    client.on('artifactContent', (id: string) => {
      if (fail) throw new TypeError('x');
      return `text of ${id}`;
    });
    await expect(store.artifactContent('x')).rejects.toThrow();
    fail = false;
    const first = store.artifactContent('x');
    expect(store.artifactContent('x')).toBe(first);
    expect(await first).toBe('text of x');
    expect(client.count('artifactContent')).toBe(2);
  });
});

describe('one task', () => {
  const page = (from: number, n: number) =>
    Array.from({ length: n }, (_, i) => ({
      seq: from + i,
      at: '2025-01-01T10:00:00Z',
      type: 'ticket.changed',
      data: {},
    })) as unknown as SupervisorEvent[];

  it('replays a task page by page once, and again after a failed replay', async () => {
    client.on('listTaskEvents', (_id: string, q: { since: number }) => ({ events: q.since === 0 ? page(1, 1000) : [] }));
    await store.loadTask('a');
    expect(args('listTaskEvents')).toEqual([
      ['a', { since: 0, limit: 1000 }],
      ['a', { since: 1000, limit: 1000 }],
    ]);
    expect(store.getState().events.a).toHaveLength(1000);
    await store.loadTask('a');
    expect(client.count('listTaskEvents')).toBe(2);

    client.on('listTaskEvents', () => {
      throw new TypeError('x');
    });
    await store.loadTask('c');
    client.on('listTaskEvents', () => ({ events: page(5, 2) }));
    await store.loadTask('c');
    expect(store.getState().events.c?.map((e) => e.seq)).toEqual([5, 6]);
  });

  it('keeps a detail fetched before a newer state change', async () => {
    client.last().event({
      seq: 1,
      at: '2025-01-01T10:10:00Z',
      type: 'task.state_changed',
      data: { taskId: 'a', from: 'in_progress', to: 'done', reason: null },
    } as SupervisorEvent);
    client.on('getTask', () => detail(a));
    const got = await store.loadDetail('a');
    expect(got.task.state).toBe('done');
  });

  it('keeps events only for tasks opened lately and replays them again later', async () => {
    client.on('getTask', () => {
      throw new TypeError('x');
    });
    client.on('listTaskEvents', () => ({ events: page(1, 1) }));
    await store.loadTask('lost').catch(() => {});
    expect(store.getState().events.lost).toHaveLength(1);
    for (let i = 0; i < 20; i++) await store.loadTask(`other${i}`).catch(() => {});
    expect(store.getState().events.lost).toBeUndefined();
    await store.loadTask('lost').catch(() => {});
    expect(args('listTaskEvents').filter(([id]) => id === 'lost')).toHaveLength(2);
  });
});
