import { createContext, useCallback, useContext, useEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { StoreState } from './state';
import type { VantrelStore } from './store';
import type { ApiMethods, MethodName } from './client';
import { api_error_text } from '../model/api-error-text';

const StoreContext = createContext<VantrelStore | null>(null);

export function StoreProvider({ store, children }: { store: VantrelStore; children?: ReactNode }) {
  return <StoreContext.Provider value={store}>{children}</StoreContext.Provider>;
}

export function useVantrelStore(): VantrelStore {
  const store = useContext(StoreContext);
  if (!store) throw new Error('useVantrelStore must be used inside <StoreProvider>');
  return store;
}

/** The API's named operations, typed from the contract: a screen's own calls go here. */
export function useApi(): ApiMethods {
  return useVantrelStore().api;
}

/** Whether the client offers an operation, for what a screen shows only when it can be done. */
export function useOffers(): (name: MethodName) => boolean {
  return useVantrelStore().offers;
}

/**
 * Re-renders when the selected value changes by identity. Select stored parts
 * (or primitives), never objects built inside the selector.
 */
export function useStoreSelector<T>(selector: (state: StoreState) => T): T {
  const store = useVantrelStore();
  const get = () => selector(store.getState());
  return useSyncExternalStore(store.subscribe, get, get);
}

/** The current time, refreshed every period; a null period freezes it. */
export function useNow(periodMs: number | null = 1000): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (periodMs === null) return;
    const timer = setInterval(() => setNow(Date.now()), periodMs);
    return () => clearInterval(timer);
  }, [periodMs]);
  return now;
}

/** The failure as the user reads it: a refused field in plain words, else the error's own message. */
export const error_message = (error: unknown) => api_error_text(error);

export interface StoreAction {
  error: string | null;
  loading: boolean;
  reload: () => void;
}

/** Runs `run` whenever `key` changes; a null key runs nothing. */
export function useStoreAction(run: (store: VantrelStore) => Promise<unknown>, key: string | null): StoreAction {
  const store = useVantrelStore();
  const runRef = useRef(run);
  runRef.current = run;
  const [round, setRound] = useState(0);
  const [state, setState] = useState<{ done: string | null; error: string | null }>({ done: null, error: null });
  const id = key === null ? null : `${key}\u0000${round}`;
  useEffect(() => {
    if (id === null) return;
    let current = true;
    runRef.current(store).then(
      () => current && setState({ done: id, error: null }),
      (error: unknown) => current && setState({ done: id, error: error_message(error) }),
    );
    return () => {
      current = false;
    };
  }, [id, store]);
  const reload = useCallback(() => setRound((r) => r + 1), []);
  return { error: id === null ? null : state.error, loading: id !== null && state.done !== id, reload };
}

/** The client's restart call, when this Supervisor offers it: what a "Restart now" button runs. */
export function useSupervisorRestart(): (() => Promise<unknown>) | undefined {
  const store = useVantrelStore();
  return store.offers('restartSupervisor') ? () => store.api.restartSupervisor() : undefined;
}
