import { useCallback, useSyncExternalStore } from 'react';
import { window_label } from '../../desktop/shell';
import { read_local, write_local } from '../../store/local-storage';

// The frame owns these keys; the session view reads and writes the same ones
// and announces its writes the way another window would, so the frame's own
// listeners pick them up.

const WORKSPACE_KEY = 'vantrel.workspace';
const SHELL_KEY = 'vantrel.shell';
const PANE = { initial: 380, min: 280, max: 760 } as const;

function write(key: string, value: string): void {
  write_local(key, value);
  window.dispatchEvent(new StorageEvent('storage', { key }));
}

const current = read_local;

function subscribe(listener: () => void) {
  window.addEventListener('storage', listener);
  return () => window.removeEventListener('storage', listener);
}

export function usePaneOpen(): [boolean, (open: boolean) => void] {
  const open = useSyncExternalStore(subscribe, () => current(WORKSPACE_KEY) === 'open');
  const set = useCallback((next: boolean) => write(WORKSPACE_KEY, next ? 'open' : 'closed'), []);
  return [open, set];
}

function object_of(text: string | null): Record<string, unknown> {
  try {
    const raw: unknown = text === null ? null : JSON.parse(text);
    return raw !== null && typeof raw === 'object' && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

const clamp = (n: number) => Math.min(PANE.max, Math.max(PANE.min, n));

export function read_workspace_width(text: string | null): number {
  const v = object_of(text).workspace;
  return typeof v === 'number' && Number.isFinite(v) ? clamp(v) : PANE.initial;
}

export function useWorkspaceWidth() {
  const key = `vantrel.panes.${window_label()}`;
  const size = useSyncExternalStore(subscribe, () => read_workspace_width(current(key)));
  const set = useCallback((n: number) => write(key, JSON.stringify({ ...object_of(current(key)), workspace: Math.round(clamp(n)) })), [key]);
  const reset = useCallback(() => {
    const { workspace: _gone, ...rest } = object_of(current(key));
    write(key, JSON.stringify(rest));
  }, [key]);
  return { size, set, reset, min: PANE.min, max: PANE.max };
}

export interface ShellFlags {
  confetti: boolean;
  fullLog: boolean;
}

export function read_shell_flags(text: string | null): ShellFlags {
  const r = object_of(text);
  return { confetti: typeof r.confetti === 'boolean' ? r.confetti : true, fullLog: typeof r.fullLog === 'boolean' ? r.fullLog : false };
}

let cached: { text: string | null; flags: ShellFlags } | null = null;
const flags_now = () => {
  const text = current(SHELL_KEY);
  if (!cached || cached.text !== text) cached = { text, flags: read_shell_flags(text) };
  return cached.flags;
};

export function useShellFlags(): [ShellFlags, (change: Partial<ShellFlags>) => void] {
  const flags = useSyncExternalStore(subscribe, flags_now);
  const set = useCallback((change: Partial<ShellFlags>) => write(SHELL_KEY, JSON.stringify({ ...object_of(current(SHELL_KEY)), ...change })), []);
  return [flags, set];
}
