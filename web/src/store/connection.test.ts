import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { z } from 'zod';
import { ApiError } from '../api';
import { task } from '../model/fixtures';
import { fake_client, type FakeClient } from './fake-client';
import type { StoreOptions } from './state';
import { VantrelStore } from './store';

const BOOT: StoreOptions = { retryMs: 150, maxRetryMs: 5000, unreachableMessage: 'Cannot reach the Vantrel dev server' };

const api_error = (status: number, message = `status ${status}`) => new ApiError(status, 'x', message);

let client: FakeClient;
let store: VantrelStore;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(Date.parse('2025-01-01T10:00:00Z'));
});
afterEach(() => {
  store?.stop();
  vi.useRealTimers();
});

async function started(c: FakeClient, options = BOOT) {
  client = c;
  store = new VantrelStore(c, options);
  store.start();
  await vi.advanceTimersByTimeAsync(0);
  return store;
}

describe('connecting', () => {
  it('loads the shared lists, goes online and follows the stream from the last seq', async () => {
    const t = task({ id: 't1' });
    await started(fake_client({ listTasks: () => ({ tasks: [t] }), listRoster: () => { throw api_error(404); } }));
    const s = store.getState();
    expect(s).toMatchObject({ status: 'online', error: null, retryAt: null, repos: ['app'], preset: 'balanced', roster: null, spendVersion: 1 });
    expect(s.tasks).toEqual([t]);
    expect(client.streams).toHaveLength(1);
    expect(client.last().options.since).toBe(0);
    expect(client.count('imageStatus')).toBe(1);
  });

  it('shows the tasks as soon as they answer, while the other lists are still on their way', async () => {
    const t = task({ id: 't1' });
    let answer: (reply: { approvals: [] }) => void = () => {};
    let fail: (error: unknown) => void = () => {};
    await started(fake_client({
      listTasks: () => ({ tasks: [t] }),
      listApprovals: () => new Promise((resolve, reject) => ((answer = resolve), (fail = reject))),
    }));
    expect(store.getState()).toMatchObject({ status: 'connecting', tasks: [t], approvals: [] });
    answer({ approvals: [] });
    await vi.advanceTimersByTimeAsync(0);
    expect(store.getState().status).toBe('online');
    expect(store.getState().tasks).toEqual([t]);

    // a later attempt that fails keeps the list it showed, as offline
    const again = new VantrelStore(fake_client({
      listTasks: () => ({ tasks: [t] }),
      listApprovals: () => new Promise((_, reject) => (fail = reject)),
    }), BOOT);
    again.start();
    await vi.advanceTimersByTimeAsync(0);
    fail(api_error(500, 'broken'));
    await vi.advanceTimersByTimeAsync(0);
    expect(again.getState()).toMatchObject({ status: 'offline', error: 'broken', tasks: [t] });
    again.stop();
  });

  it('retries after 150, 300 … 4800, 5000, 5000 ms and starts over after a success', async () => {
    let down = true;
    await started(fake_client({ listApprovals: () => { if (down) throw new TypeError('Failed to fetch'); return { approvals: [] }; } }));
    expect(store.getState()).toMatchObject({ status: 'offline', error: 'Cannot reach the Vantrel dev server' });
    const waits: number[] = [];
    for (let i = 0; i < 8; i++) {
      const before = client.count('listApprovals');
      const wait = (store.getState().retryAt as number) - Date.now();
      waits.push(wait);
      await vi.advanceTimersByTimeAsync(wait - 1);
      expect(client.count('listApprovals')).toBe(before);
      await vi.advanceTimersByTimeAsync(1);
      expect(client.count('listApprovals')).toBe(before + 1);
    }
    expect(waits).toEqual([150, 300, 600, 1200, 2400, 4800, 5000, 5000]);
    down = false;
    await vi.advanceTimersByTimeAsync(5000);
    expect(store.getState().status).toBe('online');
    down = true;
    await vi.advanceTimersByTimeAsync(5000); // heartbeat still fine: lists are not asked again
    client.on('health', () => { throw new TypeError('Failed to fetch'); });
    await vi.advanceTimersByTimeAsync(5000);
    expect((store.getState().retryAt as number) - Date.now()).toBe(150);
  });

  it('shows an API error with its own message', async () => {
    await started(fake_client({ listTasks: () => { throw api_error(503, 'Supervisor is starting'); } }));
    expect(store.getState().error).toBe('Supervisor is starting');
  });

  it('explains a reply that breaks its schema by the version difference', async () => {
    const invalid = z.object({ tasks: z.array(z.object({ id: z.string() })) }).safeParse({ tasks: [{}] }).error;
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await started(
      fake_client({ listTasks: () => { throw invalid; }, health: () => ({ ok: true, version: '1.3.0' }) }),
      { ...BOOT, appVersion: '1.2.0' },
    );
    expect(store.getState().error).toBe(
      'The app is 1.2.0 but the Supervisor is 1.3.0, a newer release. Update the app so both run the same release.',
    );
    expect(warn).toHaveBeenCalledWith(expect.stringContaining('tasks.0.id'));
    warn.mockRestore();
  });

  it('retryNow connects at once instead of waiting', async () => {
    let down = true;
    await started(fake_client({ listTasks: () => { if (down) throw new TypeError('x'); return { tasks: [] }; } }));
    down = false;
    await store.retryNow();
    expect(store.getState().status).toBe('online');
    await vi.advanceTimersByTimeAsync(150);
    expect(client.count('listTasks')).toBe(2);
  });

  it('forgets a held task that answers 404 instead of staying offline', async () => {
    const t = task({ id: 'gone' });
    await started(fake_client({ listTasks: () => ({ tasks: [t] }), getTask: () => ({ task: t, steps: [], artifacts: [], approvals: [] }) }));
    await store.loadDetail('gone');
    client.on('health', () => { throw new TypeError('x'); });
    await vi.advanceTimersByTimeAsync(5000);
    expect(store.getState().status).toBe('offline');
    client.on('health', () => ({ ok: true, version: '1.0.0' }));
    client.on('getTask', () => { throw api_error(404); });
    await vi.advanceTimersByTimeAsync(150);
    expect(store.getState().status).toBe('online');
    expect(store.getState().details).toEqual({});
    expect(store.getState().tasks).toEqual([]);
  });

  it('fails the attempt when a held detail answers 5xx', async () => {
    const t = task({ id: 't1' });
    await started(fake_client({ getTask: () => ({ task: t, steps: [], artifacts: [], approvals: [] }) }));
    await store.loadDetail('t1');
    client.on('getTask', () => { throw api_error(500); });
    await store.retryNow();
    expect(store.getState()).toMatchObject({ status: 'offline', error: 'status 500' });
  });
});

describe('heartbeat', () => {
  it.each([
    ['401', 'online', () => api_error(401)],
    ['500', 'online', () => api_error(500)],
    ['502', 'offline', () => api_error(502)],
    ['503', 'offline', () => api_error(503)],
    ['a network failure', 'offline', () => new TypeError('Failed to fetch')],
  ])('answering %s leaves the store %s', async (_, status, error) => {
    await started(fake_client());
    client.on('health', () => { throw error(); });
    await vi.advanceTimersByTimeAsync(5000);
    expect(store.getState().status).toBe(status);
  });

  it('goes offline when health misses its 4 s deadline on two beats in a row', async () => {
    await started(fake_client());
    client.on('health', () => new Promise(() => {}));
    await vi.advanceTimersByTimeAsync(5000 + 4000);
    expect(store.getState().status).toBe('online');
    await vi.advanceTimersByTimeAsync(1000 + 3999);
    expect(store.getState().status).toBe('online');
    await vi.advanceTimersByTimeAsync(1);
    expect(store.getState()).toMatchObject({ status: 'offline', streaming: false, error: 'The Supervisor did not answer within 4 s' });
    expect(client.last().closed).toBe(true);
  });

  it('stays online through slow beats that an answer separates', async () => {
    await started(fake_client());
    // slow, answered, slow, answered: never two misses in a row
    let beat = 0;
    client.on('health', () => (++beat % 2 === 1 ? new Promise(() => {}) : { ok: true, version: '1.0.0' }));
    await vi.advanceTimersByTimeAsync(4 * 5000 + 4000);
    expect(beat).toBe(4);
    expect(store.getState().status).toBe('online');
    expect(client.last().closed).toBe(false);
  });

  it('waits once more for an answer when the page itself was held past the deadline', async () => {
    await started(fake_client());
    let answer = (_: unknown) => {};
    client.on('health', () => new Promise((resolve) => (answer = resolve)));
    await vi.advanceTimersByTimeAsync(5000);
    // A long render holds the page for 6 s: the clock moves on, no timer runs meanwhile.
    vi.setSystemTime(Date.now() + 6000);
    await vi.advanceTimersByTimeAsync(0);
    expect(store.getState().status).toBe('online');
    answer({ ok: true, version: '1.0.0' });
    await vi.advanceTimersByTimeAsync(0);
    expect(store.getState().status).toBe('online');
    // Held again and then silent: the second wait runs out, one miss; the next beat's miss goes offline.
    client.on('health', () => new Promise(() => {}));
    await vi.advanceTimersByTimeAsync(5000);
    vi.setSystemTime(Date.now() + 6000);
    await vi.advanceTimersByTimeAsync(4000);
    expect(store.getState().status).toBe('online');
    await vi.advanceTimersByTimeAsync(3999);
    expect(store.getState().status).toBe('online');
    await vi.advanceTimersByTimeAsync(1);
    expect(store.getState().status).toBe('online');
    // the beat sent meanwhile runs out of time as well
    await vi.advanceTimersByTimeAsync(1000);
    expect(client.count('health')).toBe(3);
    expect(store.getState().status).toBe('offline');
  });

  it('reopens a broken stream through an immediate health check', async () => {
    await started(fake_client());
    client.last().open();
    expect(store.getState().streaming).toBe(true);
    client.last().fail();
    expect(store.getState().streaming).toBe(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(client.streams).toHaveLength(2);
    expect(client.streams[0]?.closed).toBe(true);
    // a validation error on the stream changes nothing
    client.last().fail('Invalid event');
    expect(client.streams).toHaveLength(2);
  });

  it('polls the image status while it downloads', async () => {
    await started(fake_client({ imageStatus: () => ({ phase: 'downloading' }) }));
    await vi.advanceTimersByTimeAsync(2000);
    expect(client.count('imageStatus')).toBe(2);
    client.on('imageStatus', () => ({ phase: 'ready' }));
    await vi.advanceTimersByTimeAsync(2000);
    await vi.advanceTimersByTimeAsync(2000);
    expect(client.count('imageStatus')).toBe(4); // the third poll, then one more by the heartbeat at 5 s
  });
});

describe('seed', () => {
  const snapshot = { version: 1 as const, savedAt: 0, tasks: [task({ id: 'old' })], repos: ['old'], openTaskId: null };

  it('fills tasks and repos before the first connection', () => {
    store = new VantrelStore(fake_client());
    store.seed(snapshot);
    expect(store.getState().repos).toEqual(['old']);
  });

  it('changes nothing once online', async () => {
    await started(fake_client());
    store.seed(snapshot);
    expect(store.getState().tasks).toEqual([]);
  });
});
