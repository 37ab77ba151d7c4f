// The page's one way to local storage. Storage can be missing, full or refused
// (private mode): a key that cannot be read counts as absent, and a write that
// fails is kept in memory for this page's life, so the action around it never fails.

const memory = new Map<string, string | null>();

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function read_local(key: string): string | null {
  if (memory.has(key)) return memory.get(key) ?? null;
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function write_local(key: string, value: string): void {
  try {
    const s = storage();
    if (!s) throw new Error('no storage');
    s.setItem(key, value);
    memory.delete(key);
  } catch {
    memory.set(key, value);
  }
}

export function remove_local(key: string): void {
  try {
    const s = storage();
    if (!s) throw new Error('no storage');
    s.removeItem(key);
    memory.delete(key);
  } catch {
    memory.set(key, null);
  }
}

/** The parsed JSON of a key, or undefined when absent or unreadable. */
export function read_local_json(key: string): unknown {
  const text = read_local(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

/** The accessor in the shape of a Storage, for helpers that take one. */
export const LOCAL_TEXT: { getItem(key: string): string | null; setItem(key: string, value: string): void } = {
  getItem: read_local,
  setItem: write_local,
};
