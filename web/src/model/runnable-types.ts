// File types that the desktop runs or installs, rather than shows, when it is handed one. The
// shell's build reads the same file: it refuses to open any of them, and the page offers to open
// none. Programs and installers are not attached to a message either; a launcher (a shell script,
// a desktop entry) is text the agent can read, and is classified as any other file.
import list from './runnable-types.json';

export const PROGRAM_TYPES: ReadonlySet<string> = new Set(list.programs);
export const RUNNABLE_TYPES: ReadonlySet<string> = new Set([...list.programs, ...list.launchers]);

/** Whether a file of this name would run: its last extension, in any case. */
export function runs_as_program(name: string): boolean {
  const base = name.trim().split(/[\\/]/).pop() ?? '';
  const at = base.lastIndexOf('.');
  return at >= 0 && RUNNABLE_TYPES.has(base.slice(at + 1).toLowerCase());
}
