// Storage can be missing, full or refused (private mode): a key that cannot be
// read counts as absent and a failed write never fails the action around it.

export function read_local(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function write_local(key: string, value: string): void {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // kept for this page's life only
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
