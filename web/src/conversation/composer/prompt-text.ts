// The prompt's extra paragraphs, the held prompt's note, the history and the priorities.

export function prompt_with(text: string, links: readonly string[], grants: readonly string[]): string {
  let out = text.trim();
  if (links.length > 0) {
    const one = links.length === 1;
    out +=
      `\n\nThe user shared ${one ? 'a link' : 'links'}; fetch ${one ? 'it' : 'them'} with your web tools (each site asks for approval first):\n` +
      `${links.map((u) => `- ${u}`).join('\n')}\n`;
  }
  if (grants.length > 0) {
    const one = grants.length === 1;
    out =
      `${out.trim()}\n\nThe user shared ${one ? 'a folder' : 'folders'} on their computer. Ask for ${one ? 'it' : 'them'} with request_folder (the user approves each; read-only unless you must change files):\n` +
      `${grants.map((p) => `- ${p}`).join('\n')}\n`;
  }
  return out;
}

export const held_note = (text: string) => `Will send when Vantrel is ready: “${Array.from(text).slice(0, 80).join('')}”`;

export const HISTORY_KEY = 'vantrel.promptHistory';
export const REPO_KEY = 'vantrel.repo';
export const HISTORY_SIZE = 50;

export interface TextStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export function read_history(storage: TextStorage | null): string[] {
  try {
    const list: unknown = JSON.parse(storage?.getItem(HISTORY_KEY) ?? '[]');
    return Array.isArray(list) ? list.filter((x): x is string => typeof x === 'string').slice(0, HISTORY_SIZE) : [];
  } catch {
    return [];
  }
}

export function add_history(list: readonly string[], input: string): string[] {
  return [input, ...list.filter((x) => x !== input)].slice(0, HISTORY_SIZE);
}

export function write_json(storage: TextStorage | null, key: string, value: unknown): void {
  try {
    storage?.setItem(key, JSON.stringify(value));
  } catch {
    // a full or closed storage only loses the convenience
  }
}

export function read_stored_repo(storage: TextStorage | null): string | null {
  try {
    const value: unknown = JSON.parse(storage?.getItem(REPO_KEY) ?? 'null');
    return typeof value === 'string' ? value : null;
  } catch {
    return null;
  }
}

/**
 * One step through the history: `at` is -1 in the box's own text, else the
 * index of the entry shown. Up goes back in time; Down past the newest empties the box.
 */
export function history_step(list: readonly string[], at: number, direction: 'up' | 'down'): { at: number; text: string } | null {
  if (direction === 'up') {
    if (at + 1 >= list.length) return null;
    return { at: at + 1, text: list[at + 1]! };
  }
  if (at < 0) return null;
  return at === 0 ? { at: -1, text: '' } : { at: at - 1, text: list[at - 1]! };
}

export const PRIORITIES = ['urgent', 'high', 'normal', 'low', 'whenever'] as const;
export const priority_label = (n: number) => `P${n} · ${PRIORITIES[n] ?? ''}`;

export const check_lines = (text: string) => text.split('\n').map((l) => l.trim()).filter((l) => l !== '');
