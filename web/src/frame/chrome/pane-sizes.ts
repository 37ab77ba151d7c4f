import { useCallback, useSyncExternalStore } from 'react';

import { window_label } from '../../desktop/shell';
import { read_local, write_local } from '../../store/local-storage';

export type Pane = 'sidebar' | 'workspace';
export interface PaneBounds {
  initial: number;
  min: number;
  max: number;
}

export const PANE_BOUNDS: Readonly<Record<Pane, PaneBounds>> = {
  sidebar: { initial: 264, min: 200, max: 440 },
  workspace: { initial: 380, min: 280, max: 760 },
};

export const panes_key = (label: string) => `vantrel.panes.${label}`;

function stored_object(text: string | null): Record<string, unknown> {
  try {
    const raw: unknown = text === null ? null : JSON.parse(text);
    return raw !== null && typeof raw === 'object' && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

const clamp = (n: number, b: PaneBounds) => Math.min(b.max, Math.max(b.min, n));

/** A finite stored number is clamped to the bounds; anything else gives the default. */
export function read_pane(text: string | null, pane: Pane): number {
  const value = stored_object(text)[pane];
  const b = PANE_BOUNDS[pane];
  return typeof value === 'number' && Number.isFinite(value) ? clamp(value, b) : b.initial;
}

const listeners = new Set<() => void>();
const memory = new Map<string, string>();

function read_text(label: string): string | null {
  return memory.get(label) ?? read_local(panes_key(label));
}

function store_text(label: string, next: Record<string, unknown>) {
  const text = JSON.stringify(next);
  write_local(panes_key(label), text);
  if (read_local(panes_key(label)) === text) memory.delete(label);
  else memory.set(label, text);
  listeners.forEach((l) => l());
}

export function set_pane(label: string, pane: Pane, size: number): void {
  const value = Math.round(clamp(size, PANE_BOUNDS[pane]));
  store_text(label, { ...stored_object(read_text(label)), [pane]: value });
}

export function reset_pane(label: string, pane: Pane): void {
  const { [pane]: _gone, ...rest } = stored_object(read_text(label));
  store_text(label, rest);
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  const onStorage = (e: StorageEvent) => {
    if (e.key === null || e.key.startsWith('vantrel.panes.')) listener();
  };
  window.addEventListener('storage', onStorage);
  return () => {
    listeners.delete(listener);
    window.removeEventListener('storage', onStorage);
  };
}

export function usePaneSize(pane: Pane, label: string = window_label()) {
  const size = useSyncExternalStore(subscribe, () => read_pane(read_text(label), pane));
  const set = useCallback((n: number) => set_pane(label, pane, n), [label, pane]);
  const reset = useCallback(() => reset_pane(label, pane), [label, pane]);
  return { size, set, reset, ...PANE_BOUNDS[pane] };
}
