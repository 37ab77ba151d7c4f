import type { Task } from '../model/records';
import type { StoreState } from './state';

/** The little state the shell keeps between runs, so the sidebar is not empty at start. */
export interface LastStateSnapshot {
  version: 1;
  savedAt: number;
  tasks: Task[];
  repos: string[];
  openTaskId: string | null;
}

const MAX_TASKS = 80;
const MAX_TEXT = 2000;
// Anything that may hold a credential stays out of the file.
const SECRET_KEY = /token|secret|password|passwd|credential|api[_-]?key|authorization|cookie/i;

function scrub(value: unknown): unknown {
  if (typeof value === 'string') return value.length > MAX_TEXT ? value.slice(0, MAX_TEXT) : value;
  if (Array.isArray(value)) return value.map(scrub);
  if (value && typeof value === 'object') {
    return Object.fromEntries(
      Object.entries(value)
        .filter(([key]) => !SECRET_KEY.test(key))
        .map(([key, v]) => [key, scrub(v)]),
    );
  }
  return value;
}

export function build_snapshot(
  state: Pick<StoreState, 'tasks' | 'repos'>,
  openTaskId: string | null,
  now: number,
): LastStateSnapshot {
  const newest = [...state.tasks]
    .sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0))
    .slice(0, MAX_TASKS);
  return { version: 1, savedAt: now, tasks: newest.map((t) => scrub(t) as Task), repos: [...state.repos], openTaskId };
}

export function parse_snapshot(text: string): LastStateSnapshot | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  if (v.version !== 1 || !Array.isArray(v.tasks) || !Array.isArray(v.repos)) return null;
  return {
    version: 1,
    savedAt: typeof v.savedAt === 'number' ? v.savedAt : 0,
    tasks: v.tasks as Task[],
    repos: v.repos.filter((r): r is string => typeof r === 'string'),
    openTaskId: typeof v.openTaskId === 'string' ? v.openTaskId : null,
  };
}
