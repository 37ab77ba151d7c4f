import { is_record, shell_json } from './shell';

export type SupervisorState = 'stopped' | 'starting' | 'running' | 'failed' | 'not_answering';

export interface SupervisorStatus {
  /** One of the states; kept as the shell's text. */
  state: string;
  canStart: boolean;
  ownedByApp: boolean;
  error: string | null;
  logTail: readonly string[];
  attached: boolean;
  home: string;
}

const has_state = (reply: unknown) => is_record(reply) && typeof reply.state === 'string';

function read_status(value: unknown): SupervisorStatus {
  const reply = value as Record<string, unknown> & { state: string };
  return {
    state: reply.state,
    canStart: reply.canStart === true,
    ownedByApp: reply.ownedByApp === true,
    error: typeof reply.error === 'string' ? reply.error : null,
    logTail: Array.isArray(reply.logTail) ? reply.logTail.filter((l): l is string => typeof l === 'string') : [],
    attached: reply.attached === true,
    home: typeof reply.home === 'string' ? reply.home : '',
  };
}

export async function shell_supervisor_status(): Promise<SupervisorStatus> {
  return read_status(await shell_json('GET', '/supervisor', {}, has_state));
}

export async function shell_start_supervisor(): Promise<SupervisorStatus> {
  return read_status(await shell_json('POST', '/supervisor/start', {}, has_state));
}

export interface KeepRunning {
  keepRunning: boolean;
}

const has_keep = (reply: unknown) => is_record(reply) && typeof reply.keepRunning === 'boolean';
const read_keep = (reply: unknown): KeepRunning => ({ keepRunning: (reply as KeepRunning).keepRunning });

export async function read_keep_running(): Promise<KeepRunning> {
  return read_keep(await shell_json('GET', '/keep-running', {}, has_keep));
}

export async function write_keep_running(keepRunning: boolean): Promise<KeepRunning> {
  return read_keep(await shell_json('PUT', '/keep-running', { body: { keepRunning } }, has_keep));
}

/** "{home}/config.toml", for the card that points at the config files. */
export function config_file_path(home: string): string {
  return `${home.replace(/[/\\]+$/, '')}/config.toml`;
}
