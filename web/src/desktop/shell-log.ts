import { shell_info, shell_ok } from './shell';

const LINE_CHARS = 300;

/** One line in the shell's log; nothing happens in a plain browser, and a failure is ignored. */
export function log_to_shell(line: string): void {
  if (shell_info() === null) return;
  const one = line.replace(/\s+/g, ' ').trim().slice(0, LINE_CHARS);
  if (!one) return;
  shell_ok('POST', '/log', { body: { line: one } }).catch(() => {});
}
