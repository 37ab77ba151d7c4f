import { useSyncExternalStore } from 'react';

import { parse_seen, record_seen, SEEN_KEY, type SeenMap } from '../../model/sidebar';
import { read_local, write_local } from '../../store/local-storage';

// The seen map in local storage: parsed once per stored text, and every
// reader (in this window and others) hears of a change.

let cache: { text: string | null; map: SeenMap } = { text: null, map: {} };
const listeners = new Set<() => void>();

export function read_seen(): SeenMap {
  const text = read_local(SEEN_KEY);
  if (text !== cache.text) cache = { text, map: parse_seen(text) };
  return cache.map;
}

export function mark_seen(key: string, now = Date.now()): void {
  const before = read_seen();
  const after = record_seen(before, key, now);
  if (after === before) return;
  const text = JSON.stringify(after);
  write_local(SEEN_KEY, text);
  cache = { text: read_local(SEEN_KEY) === text ? text : cache.text, map: after };
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  const storage = (event: StorageEvent) => {
    if (event.key === SEEN_KEY || event.key === null) listener();
  };
  window.addEventListener('storage', storage);
  return () => {
    listeners.delete(listener);
    window.removeEventListener('storage', storage);
  };
}

export function useSeen(): SeenMap {
  return useSyncExternalStore(subscribe, read_seen, read_seen);
}
