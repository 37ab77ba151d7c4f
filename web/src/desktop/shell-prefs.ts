import { useCallback, useSyncExternalStore } from 'react';

import { read_local, write_local } from '../store/local-storage';

export interface ShellPrefs {
  statusBar: boolean;
  confetti: boolean;
  fullLog: boolean;
  collapsed: readonly string[];
  /** the shortcuts of one character key ("/", j, k); off, only keys with a modifier act */
  singleKeys: boolean;
}

export const SHELL_PREFS_KEY = 'vantrel.shell';
export const DEFAULT_SHELL_PREFS: ShellPrefs = Object.freeze({ statusBar: false, confetti: true, fullLog: false, collapsed: [], singleKeys: true });

/** Each key only when it has the right type; anything else gives that key's default. */
export function parse_shell_prefs(text: string | null): ShellPrefs {
  let raw: unknown;
  try {
    raw = text === null ? undefined : JSON.parse(text);
  } catch {
    raw = undefined;
  }
  if (raw === null || typeof raw !== 'object' || Array.isArray(raw)) return DEFAULT_SHELL_PREFS;
  const r = raw as Record<string, unknown>;
  const flag = (key: 'statusBar' | 'confetti' | 'fullLog' | 'singleKeys') =>
    typeof r[key] === 'boolean' ? (r[key] as boolean) : DEFAULT_SHELL_PREFS[key];
  return {
    statusBar: flag('statusBar'),
    confetti: flag('confetti'),
    fullLog: flag('fullLog'),
    collapsed: Array.isArray(r.collapsed) ? r.collapsed.filter((x): x is string => typeof x === 'string') : [],
    singleKeys: flag('singleKeys'),
  };
}

type Listener = () => void;
const listeners = new Set<Listener>();
let cached: { text: string | null; prefs: ShellPrefs } | null = null;
// Set when storage refused a write: the page then lives on this copy.
let inMemory: ShellPrefs | null = null;

export function read_shell_prefs(): ShellPrefs {
  if (inMemory) return inMemory;
  const text = read_local(SHELL_PREFS_KEY);
  if (cached === null || cached.text !== text) cached = { text, prefs: parse_shell_prefs(text) };
  return cached.prefs;
}

export function write_shell_prefs(change: Partial<ShellPrefs>): ShellPrefs {
  const next = { ...read_shell_prefs(), ...change };
  const text = JSON.stringify(next);
  write_local(SHELL_PREFS_KEY, text);
  if (read_local(SHELL_PREFS_KEY) === text) {
    inMemory = null;
    cached = { text, prefs: next };
  } else {
    inMemory = next;
  }
  announce();
  return next;
}

function announce() {
  listeners.forEach((listener) => listener());
}

export function subscribe_shell_prefs(listener: Listener): () => void {
  if (listeners.size === 0 && typeof window !== 'undefined') window.addEventListener('storage', on_storage);
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0 && typeof window !== 'undefined') window.removeEventListener('storage', on_storage);
  };
}

// Other windows of the origin write the same key.
function on_storage(event: StorageEvent) {
  if (event.key === SHELL_PREFS_KEY || event.key === null) announce();
}

/** For tests: forget the cache and any in-memory copy. */
export function reset_shell_prefs(): void {
  cached = null;
  inMemory = null;
}

export function useShellPrefs(): [ShellPrefs, (change: Partial<ShellPrefs>) => void] {
  const prefs = useSyncExternalStore(subscribe_shell_prefs, read_shell_prefs, read_shell_prefs);
  const set = useCallback((change: Partial<ShellPrefs>) => void write_shell_prefs(change), []);
  return [prefs, set];
}
