/** What the shell injects into each of its windows; absent in a plain browser. */
export interface ShellInfo {
  readonly version?: string;
  readonly target?: string;
  readonly commit?: string;
  readonly builtAt?: string;
}

/** The one test for the desktop shell, made afresh at each use. */
export function shell_info(): ShellInfo | null {
  if (typeof window === 'undefined') return null;
  const value = (window as { __VANTREL_SHELL__?: unknown }).__VANTREL_SHELL__;
  return value !== undefined && value !== null && typeof value === 'object' ? (value as ShellInfo) : null;
}

/** The window's label; pane sizes and the like are kept per label. */
export function window_label(): string {
  const label = typeof window === 'undefined' ? undefined : (window as { __VANTREL_WINDOW__?: unknown }).__VANTREL_WINDOW__;
  return typeof label === 'string' && label !== '' ? label : 'main';
}

/** A shell endpoint refused or failed; the message is ready for the user. */
export class ShellError extends Error {
  override readonly name = 'ShellError';
  constructor(
    message: string,
    readonly status: number | null = null,
  ) {
    super(message);
  }
}

export const SHELL_PREFIX = '/__vantrel/shell';

export interface ShellCallOptions {
  body?: unknown;
  /** Read a non-JSON error body as an empty object (save and open do). */
  lenientErrors?: boolean;
  /** The last-state write sends no accept header. */
  noAccept?: boolean;
}

/** Sends one request to the page's own origin; the window's session cookie authorises it. */
export async function shell_fetch(method: string, path: string, options: ShellCallOptions = {}): Promise<Response> {
  const headers: Record<string, string> = {};
  if (!options.noAccept) headers.accept = 'application/json';
  const init: RequestInit = { method, headers, credentials: 'same-origin' };
  if (options.body !== undefined) {
    headers['content-type'] = 'application/json';
    init.body = JSON.stringify(options.body);
  }
  try {
    return await fetch(`${SHELL_PREFIX}${path}`, init);
  } catch (failure) {
    throw new ShellError(failure instanceof Error ? failure.message : String(failure));
  }
}

async function read_json(response: Response, lenient: boolean): Promise<unknown> {
  const text = await response.text();
  try {
    return JSON.parse(text) as unknown;
  } catch (failure) {
    if (lenient) return {};
    throw new ShellError(failure instanceof Error ? failure.message : String(failure), response.status);
  }
}

export function failure_text(reply: unknown, status: number): string {
  const message = (reply as { message?: unknown } | null)?.message;
  return typeof message === 'string' ? message : `The desktop shell answered ${status}`;
}

/**
 * One call whose reply is JSON; a non-2xx reply, or one that `valid` refuses,
 * fails with its `message`.
 */
export async function shell_json(
  method: string,
  path: string,
  options: ShellCallOptions = {},
  valid: (reply: unknown) => boolean = () => true,
): Promise<unknown> {
  const response = await shell_fetch(method, path, options);
  const reply = await read_json(response, !response.ok && options.lenientErrors === true);
  if (!response.ok || !valid(reply)) throw new ShellError(failure_text(reply, response.status), response.status);
  return reply;
}

/** One call whose reply is not read beyond its status. */
export async function shell_ok(method: string, path: string, options: ShellCallOptions = {}): Promise<void> {
  const response = await shell_fetch(method, path, options);
  if (response.ok) return;
  const reply = await read_json(response, options.lenientErrors === true).catch(() => ({}));
  throw new ShellError(failure_text(reply, response.status), response.status);
}

export const is_record = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
