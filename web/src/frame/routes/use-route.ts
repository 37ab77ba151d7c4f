import { useCallback, useEffect, useMemo, useSyncExternalStore } from 'react';

import { format_route, parse_route, type Route } from './route';

const read_hash = () => globalThis.location?.hash ?? '';

function subscribe(changed: () => void) {
  window.addEventListener('hashchange', changed);
  return () => window.removeEventListener('hashchange', changed);
}

// Replacing the entry fires no hashchange, so listeners are told directly.
const replaced = new Set<() => void>();
function subscribe_all(changed: () => void) {
  replaced.add(changed);
  const off = subscribe(changed);
  return () => {
    replaced.delete(changed);
    off();
  };
}

/** Rewrites an older hash in place, without a new history entry. */
export function replace_hash(hash: string): void {
  try {
    history.replaceState(history.state, '', hash);
  } catch {
    return;
  }
  replaced.forEach((changed) => changed());
}

/** Inside a detached window, links to a conversation stay in the window form. */
export function keep_window_form(current: Route, next: Route): Route {
  return current.window && next.view === 'conversation' ? { ...next, window: true } : next;
}

export interface RouteHook {
  route: Route;
  navigate: (next: Route) => void;
}

export function useRoute(): RouteHook {
  const hash = useSyncExternalStore(subscribe_all, read_hash, () => '');
  const route = useMemo(() => parse_route(hash), [hash]);

  useEffect(() => {
    if (route.redirectedFrom !== undefined) replace_hash(format_route(route));
  }, [route]);

  const navigate = useCallback(
    (next: Route) => {
      location.hash = format_route(keep_window_form(route, next));
    },
    [route],
  );
  return { route, navigate };
}
