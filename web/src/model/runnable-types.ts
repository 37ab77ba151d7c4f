// File types that the desktop runs or installs, rather than shows, when it is handed one. The
// shell's build reads the same file: it refuses to open these, and the page neither offers to
// open them nor attaches them.
import list from './runnable-types.json';

export const RUNNABLE_TYPES: ReadonlySet<string> = new Set(list.types);

/** Whether a file of this name would run: its last extension, in any case. */
export function runs_as_program(name: string): boolean {
  const base = name.trim().split(/[\\/]/).pop() ?? '';
  const at = base.lastIndexOf('.');
  return at >= 0 && RUNNABLE_TYPES.has(base.slice(at + 1).toLowerCase());
}
