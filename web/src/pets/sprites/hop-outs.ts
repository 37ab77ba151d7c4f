import { useSyncExternalStore } from 'react';

// The avatars whose pets are out of their circles, shared by the layer and the chat avatars.

let out: readonly string[] = [];
const listeners = new Set<() => void>();

export const hop_outs = () => out;

export function set_hop_outs(next: readonly string[]) {
  if (next.length === out.length && next.every((id, i) => id === out[i])) return;
  out = next;
  for (const l of listeners) l();
}

function subscribe(l: () => void) {
  listeners.add(l);
  return () => listeners.delete(l);
}

export function useHopOuts(): readonly string[] {
  return useSyncExternalStore(subscribe, hop_outs, hop_outs);
}
