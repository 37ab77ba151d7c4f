import { useCallback, useEffect, useRef, useState } from 'react';
import { error_message, useStoreSelector, useVantrelStore } from './hooks';
import type { VantrelStore } from './store';

export interface KeyedQuery<T> {
  data: T | null;
  error: string | null;
  loading: boolean;
  reload: () => void;
}

interface Held<T> {
  data: T | null;
  error: string | null;
  /** the request identity the held result answers */
  done: string | null;
  /** it failed while the store was not online: run again once it is */
  again: boolean;
}

// Last good answers of the queries that ask to be remembered, per store: a view drawn later starts
// from them while its own load runs (a new prompt box knows the input settings before its first key).
const REMEMBERED = new WeakMap<VantrelStore, Map<string, unknown>>();

function remembered_of(store: VantrelStore): Map<string, unknown> {
  let map = REMEMBERED.get(store);
  if (!map) REMEMBERED.set(store, (map = new Map()));
  return map;
}

/**
 * Runs `load` for each new key and keeps its last good data (`remember`: also for views drawn later). Screens put the
 * store's version counters or a time bucket into the key, so an event re-runs
 * exactly the queries that depend on it.
 */
export function useKeyedQuery<T>(
  key: string | null,
  load: (store: VantrelStore) => Promise<T>,
  { remember = false }: { remember?: boolean } = {},
): KeyedQuery<T> {
  const store = useVantrelStore();
  const online = useStoreSelector((s) => s.status === 'online');
  const loadRef = useRef(load);
  loadRef.current = load;
  const [round, setRound] = useState(0);
  const [held, setHeld] = useState<Held<T>>(() => ({
    data: remember && key !== null ? ((REMEMBERED.get(store)?.get(key) as T | undefined) ?? null) : null,
    error: null,
    done: null,
    again: false,
  }));
  const id = key === null ? null : `${key}\u0000${round}`;

  useEffect(() => {
    if (id === null) return;
    let current = true;
    // A load that throws at once (a client without the operation) fails the query like one that rejects.
    new Promise<T>((resolve) => resolve(loadRef.current(store))).then(
      (data) => {
        if (remember && key !== null) remembered_of(store).set(key, data);
        if (current) setHeld({ data, error: null, done: id, again: false });
      },
      (error: unknown) =>
        current &&
        setHeld((h) => ({
          data: h.data,
          error: error_message(error),
          done: id,
          again: store.getState().status !== 'online',
        })),
    );
    return () => {
      current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the id holds the key; remember is fixed per call site
  }, [id, store]);

  useEffect(() => {
    if (online && held.again && held.done === id) setRound((r) => r + 1);
  }, [online, held.again, held.done, id]);

  const reload = useCallback(() => setRound((r) => r + 1), []);
  if (id === null) return { data: null, error: null, loading: false, reload };
  // While offline a failure is the connection's, which the app frame already shows.
  if (!online && held.error !== null) return { data: held.data, error: null, loading: true, reload };
  return { data: held.data, error: held.error, loading: held.done !== id, reload };
}
