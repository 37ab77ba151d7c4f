import { useEffect, useSyncExternalStore } from 'react';

/**
 * A library fetched as a chunk of its own on first use. Until it is there its
 * users draw something plain; `useReady` draws them again when it arrives. A
 * failed fetch is forgotten, so the next use asks again.
 */
export function lazy_library<T>(fetch_library: () => Promise<T>) {
  let library: T | null = null;
  let loading: Promise<void> | null = null;
  const listeners = new Set<() => void>();
  const load = (): Promise<void> =>
    (loading ??= fetch_library().then(
      (m) => {
        library = m;
        for (const l of listeners) l();
      },
      () => {
        loading = null;
      },
    ));
  const subscribe = (listener: () => void) => {
    listeners.add(listener);
    return () => listeners.delete(listener);
  };
  const ready = () => library !== null;
  return {
    load,
    /** The library, or null while it is on its way. */
    get: () => library,
    /** Whether it is there; while `wanted`, a fetch is under way until it is. */
    useReady(wanted = true): boolean {
      const there = useSyncExternalStore(subscribe, ready, ready);
      useEffect(() => {
        if (wanted && !there) void load();
      }, [wanted, there]);
      return there;
    },
  };
}
