export const SHELL_COMMANDS = ['toggle-mission-control', 'open-folder', 'new-project', 'open-about', 'check-updates'] as const;
export type ShellCommand = (typeof SHELL_COMMANDS)[number];

export const SHELL_COMMAND_EVENT = 'vantrel:shell-command';

const is_command = (detail: unknown): detail is ShellCommand =>
  typeof detail === 'string' && (SHELL_COMMANDS as readonly string[]).includes(detail);

/** Follows the application menu; any other menu id is ignored. */
export function on_shell_command(listener: (command: ShellCommand) => void): () => void {
  if (typeof window === 'undefined') return () => {};
  const handle = (event: Event) => {
    const detail = (event as CustomEvent<unknown>).detail;
    if (is_command(detail)) listener(detail);
  };
  window.addEventListener(SHELL_COMMAND_EVENT, handle);
  return () => window.removeEventListener(SHELL_COMMAND_EVENT, handle);
}
