import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it } from 'vitest';
import { fake_client } from './fake-client';
import { StoreProvider, useStoreSelector, useVantrelStore } from './hooks';
import { useKeyedQuery } from './keyed-query';
import { VantrelStore } from './store';

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function setup(status: 'online' | 'offline' = 'online') {
  const store = new VantrelStore(fake_client());
  store.set({ status });
  const wrapper = ({ children }: { children?: ReactNode }) => <StoreProvider store={store}>{children}</StoreProvider>;
  return { store, wrapper };
}

describe('useKeyedQuery', () => {
  it('drops a result that arrives after the key changed', async () => {
    const { wrapper } = setup();
    const slow = deferred<string>();
    const fast = deferred<string>();
    const loads: Record<string, Promise<string>> = { a: slow.promise, b: fast.promise };
    const { result, rerender } = renderHook(({ k }) => useKeyedQuery(k, () => loads[k] as Promise<string>), {
      wrapper,
      initialProps: { k: 'a' },
    });
    expect(result.current.loading).toBe(true);
    rerender({ k: 'b' });
    await act(async () => fast.resolve('B'));
    await act(async () => slow.resolve('A'));
    expect(result.current).toMatchObject({ data: 'B', error: null, loading: false });
  });

  it('keeps the last data when a reload fails', async () => {
    const { wrapper } = setup();
    let fail = false;
    const { result } = renderHook(() => useKeyedQuery('k', async () => {
      if (fail) throw new Error('Supervisor said no');
      return 42;
    }), { wrapper });
    await act(async () => {});
    fail = true;
    await act(async () => result.current.reload());
    expect(result.current).toMatchObject({ data: 42, error: 'Supervisor said no', loading: false });
  });

  it('reports loading while offline and runs again once online', async () => {
    const { store, wrapper } = setup('offline');
    let calls = 0;
    const { result } = renderHook(() => useKeyedQuery('k', async () => {
      calls++;
      if (store.getState().status !== 'online') throw new TypeError('Failed to fetch');
      return 'fresh';
    }), { wrapper });
    await act(async () => {});
    expect(result.current).toMatchObject({ data: null, error: null, loading: true });
    await act(async () => store.set({ status: 'online' }));
    expect(result.current).toMatchObject({ data: 'fresh', error: null, loading: false });
    expect(calls).toBe(2);
  });

  it('runs nothing for a null key', () => {
    const { wrapper } = setup();
    const { result } = renderHook(() => useKeyedQuery(null, async () => 1), { wrapper });
    expect(result.current).toMatchObject({ data: null, loading: false });
  });
});

describe('store hooks', () => {
  it('need a provider', () => {
    expect(() => renderHook(() => useVantrelStore())).toThrow('useVantrelStore must be used inside <StoreProvider>');
  });

  it('re-render when the selected part changes', async () => {
    const { store, wrapper } = setup();
    const { result } = renderHook(() => useStoreSelector((s) => s.chatsVersion), { wrapper });
    await act(async () => store.set({ chatsVersion: 3 }));
    expect(result.current).toBe(3);
  });

  // A view drawn after an answer starts from it while its own load runs, if its query remembers.
  it.each([
    ['remembers', true, 'first'],
    ['does not remember', false, null],
  ])('a later view of a query that %s starts with %s', async (_name, remember, expected) => {
    const { wrapper } = setup();
    const first = renderHook(() => useKeyedQuery('k', async () => 'first', { remember }), { wrapper });
    await act(async () => {});
    expect(first.result.current.data).toBe('first');
    const later = deferred<string>();
    const second = renderHook(() => useKeyedQuery('k', () => later.promise, { remember }), { wrapper });
    expect(second.result.current).toMatchObject({ data: expected, loading: true });
    await act(async () => later.resolve('second'));
    expect(second.result.current).toMatchObject({ data: 'second', loading: false });
  });
});
