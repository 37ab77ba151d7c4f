import { build_snapshot, parse_snapshot, type LastStateSnapshot } from '../store/snapshot';
import type { VantrelStore } from '../store/store';
import { shell_fetch, shell_info } from './shell';

const SAVE_AFTER_MS = 5000;

/** The snapshot the shell kept, or null on any failure. */
export async function read_last_state(): Promise<LastStateSnapshot | null> {
  try {
    const response = await shell_fetch('GET', '/last-state');
    if (!response.ok) return null;
    return parse_snapshot(await response.text());
  } catch {
    return null;
  }
}

export async function write_last_state(snapshot: LastStateSnapshot): Promise<void> {
  try {
    await shell_fetch('PUT', '/last-state', { body: snapshot, noAccept: true });
  } catch {
    // the next save tries again
  }
}

type Persisted = Pick<VantrelStore, 'getState' | 'subscribe' | 'seed'>;

/**
 * Seeds the store from the shell's copy once, then leaves a fresh snapshot at
 * most every 5 s while online. Gives the stop operation; does nothing outside the shell.
 */
export function persist_last_state(store: Persisted, openTaskId: () => string | null): () => void {
  if (!shell_info()) return () => {};
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | null = null;

  void read_last_state().then((snapshot) => {
    if (snapshot && !stopped) store.seed(snapshot);
  });

  const save = () => {
    timer = null;
    const state = store.getState();
    if (stopped || state.status !== 'online') return;
    void write_last_state(build_snapshot(state, openTaskId(), Date.now()));
  };
  const unsubscribe = store.subscribe(() => {
    if (timer === null && store.getState().status === 'online') timer = setTimeout(save, SAVE_AFTER_MS);
  });

  return () => {
    stopped = true;
    unsubscribe();
    if (timer !== null) clearTimeout(timer);
  };
}
