import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { LastStateSnapshot } from '../store/snapshot';
import type { StoreState } from '../store/state';
import { fake_shell } from './fake-shell.fixture';
import { persist_last_state } from './last-state';

type Status = StoreState['status'];

// The part of the store that persistence touches, with a real subscription list.
function fake_store(status: Status = 'connecting') {
  let state = { status, tasks: [] as unknown[], repos: ['web'] } as unknown as StoreState;
  const listeners = new Set<() => void>();
  return {
    seed: vi.fn<(s: LastStateSnapshot) => void>(),
    getState: () => state,
    subscribe: (l: () => void) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    change(patch: Partial<StoreState>) {
      state = { ...state, ...patch };
      listeners.forEach((l) => l());
    },
  };
}

const task = (id: string, updatedAt: string, more: Record<string, unknown> = {}) => ({ id, updatedAt, ...more });

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('persist_last_state', () => {
  it('seeds the store once from the snapshot the shell kept', async () => {
    const snapshot = { version: 1, savedAt: 1, tasks: [task('t1', '2026-01-01T00:00:00Z')], repos: ['web'], openTaskId: 't1' };
    fake_shell({ 'GET /last-state': { body: snapshot } });
    const store = fake_store();
    const stop = persist_last_state(store, () => null);
    await vi.advanceTimersByTimeAsync(0);
    expect(store.seed).toHaveBeenCalledTimes(1);
    expect(store.seed.mock.calls[0]?.[0]).toMatchObject({ tasks: [{ id: 't1' }], repos: ['web'] });
    stop();
  });

  it.each([
    ['a snapshot of version 2', { body: { version: 2, tasks: [], repos: [] } }],
    ['tasks that are no list', { body: { version: 1, tasks: {}, repos: [] } }],
    ['nothing stored', { status: 404, body: { error: 'not_found', message: 'none' } }],
    ['a body that is no JSON', { text: '{' }],
  ])('seeds nothing from %s', async (_, reply) => {
    fake_shell({ 'GET /last-state': reply });
    const store = fake_store();
    const stop = persist_last_state(store, () => null);
    await vi.advanceTimersByTimeAsync(0);
    expect(store.seed).not.toHaveBeenCalled();
    stop();
  });

  it('saves at most once per 5 s while online, scrubbed, with the open task of the window', async () => {
    const { sent } = fake_shell({ 'GET /last-state': { status: 404 }, 'PUT /last-state': { status: 204 } });
    const store = fake_store();
    let open = 't1';
    const stop = persist_last_state(store, () => open);
    store.change({ tasks: [task('t1', '2026-01-01T00:00:00Z')] as never }); // not online: nothing
    await vi.advanceTimersByTimeAsync(6000);
    expect(sent.filter((s) => s.method === 'PUT')).toHaveLength(0);

    store.change({ status: 'online' });
    await vi.advanceTimersByTimeAsync(3000);
    store.change({ tasks: [task('t1', '2026-01-01T00:00:00Z', { apiKey: 'k', meta: { sessionToken: 's', ok: 1 } })] as never });
    open = 't2';
    await vi.advanceTimersByTimeAsync(2000);
    const puts = sent.filter((s) => s.method === 'PUT');
    expect(puts).toHaveLength(1);
    expect(puts[0]?.headers).not.toHaveProperty('accept');
    expect(puts[0]?.body).toMatchObject({ version: 1, openTaskId: 't2', repos: ['web'], tasks: [{ id: 't1', meta: { ok: 1 } }] });
    expect(JSON.stringify(puts[0]?.body)).not.toMatch(/apiKey|sessionToken/);
    stop();
  });

  it('drops a pending save when the store went offline or the page left', async () => {
    const { sent } = fake_shell({ 'GET /last-state': { status: 404 }, 'PUT /last-state': { status: 204 } });
    const store = fake_store('online');
    const stop = persist_last_state(store, () => null);
    store.change({ repos: ['a'] });
    store.change({ status: 'offline' });
    await vi.advanceTimersByTimeAsync(5000);
    store.change({ status: 'online' });
    stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(sent.filter((s) => s.method === 'PUT')).toHaveLength(0);
  });

  it('does nothing outside the shell', async () => {
    const { fetch } = fake_shell({}, false);
    const store = fake_store('online');
    const stop = persist_last_state(store, () => null);
    store.change({ repos: ['a'] });
    await vi.advanceTimersByTimeAsync(6000);
    expect(fetch).not.toHaveBeenCalled();
    stop();
  });
});
