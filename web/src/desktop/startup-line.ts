import type { SupervisorStatus } from './supervisor';

export type StartupLine =
  | { kind: 'hidden' }
  | { kind: 'waiting'; text: string }
  | { kind: 'starting'; text: string }
  | { kind: 'slow'; text: string; log: readonly string[] }
  | { kind: 'failed'; text: string; log: readonly string[]; retry: boolean }
  | { kind: 'hung'; text: string; restart: boolean };

export type ConnectionStatus = 'connecting' | 'online' | 'offline';

export const WAITING_TEXT = 'Waiting for a Supervisor. Start one with `pnpm vantrel serve`; this page connects by itself.';
export const STARTING_TEXT = 'Starting Vantrel… What needs Vantrel turns on by itself; you can type a message now.';
export const SLOW_TEXT = 'This is taking longer than usual.';
export const FAILED_TEXT = 'Vantrel could not start its Supervisor.';
export const HUNG_TEXT = 'The Supervisor is not answering. What you asked for waits until it does.';
export const HUNG_ATTACHED_TEXT = 'The Supervisor is not answering. It was started outside this app: restart it where it runs.';

const SLOW_AFTER_MS = 20_000;

export interface StartupFacts {
  connection: ConnectionStatus;
  shell: boolean;
  kept: SupervisorStatus | null;
  lastError: string | null;
  /** Elapsed time recorded by the latest poll. */
  elapsed: number;
}

/** The line for an engine that holds its port but no longer answers, whether or not the page is connected. */
export function hung_line(status: SupervisorStatus | null): StartupLine | null {
  if (status?.state !== 'not_answering') return null;
  const restart = status.canStart && status.ownedByApp;
  return { kind: 'hung', text: restart || !status.attached ? HUNG_TEXT : HUNG_ATTACHED_TEXT, restart };
}

export function startup_line({ connection, shell, kept, lastError, elapsed }: StartupFacts): StartupLine {
  if (connection === 'online') return { kind: 'hidden' };
  if (shell) {
    const hung = hung_line(kept);
    if (hung) return hung;
  }
  if (!shell) return connection === 'offline' ? { kind: 'waiting', text: WAITING_TEXT } : { kind: 'hidden' };
  const log = kept?.logTail ?? [];
  if (kept && (kept.state === 'failed' || (kept.state === 'stopped' && !kept.canStart))) {
    return { kind: 'failed', text: kept.error ?? FAILED_TEXT, log, retry: kept.canStart };
  }
  if (lastError !== null && elapsed >= SLOW_AFTER_MS) return { kind: 'failed', text: lastError, log, retry: false };
  if (elapsed >= SLOW_AFTER_MS) return { kind: 'slow', text: SLOW_TEXT, log };
  return { kind: 'starting', text: STARTING_TEXT };
}

/** How often the page asks the shell, while connected, whether the Supervisor still answers. */
export const HEALTH_POLL_MS = 2000;

/** Quick at first, then calmer: 100 ms up to 3 s, 250 ms up to 20 s, then every second. */
export function next_poll_delay(elapsed: number): number {
  if (elapsed < 3000) return 100;
  if (elapsed < SLOW_AFTER_MS) return 250;
  return 1000;
}

export interface StartupLoopDeps {
  status: () => Promise<SupervisorStatus>;
  start: () => Promise<SupervisorStatus>;
  /** Asks the store to connect now, without waiting for its back-off. */
  retryNow: () => void;
  now: () => number;
}

export interface StartupLoopState {
  kept: SupervisorStatus | null;
  lastError: string | null;
  elapsed: number;
}

const RETRY_GAP_MS = 750;
const error_text = (failure: unknown) => `Error: ${failure instanceof Error ? failure.message : String(failure)}`;

/**
 * Polls the shell for the Supervisor while the store is not online, and asks
 * once per attempt to start a stopped one. Lives for the page's life: the
 * start request is re-armed only by "Try again".
 */
export class StartupLoop {
  private state: StartupLoopState = { kept: null, lastError: null, elapsed: 0 };
  private listeners = new Set<() => void>();
  private timer: ReturnType<typeof setTimeout> | null = null;
  private running = false;
  private round = 0;
  private startedAt = 0;
  private startAsked = false;
  private lastRetry = Number.NEGATIVE_INFINITY;

  constructor(private readonly deps: StartupLoopDeps) {}

  getState = (): StartupLoopState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Starts polling with a fresh start time; a running loop is left alone. */
  run(): void {
    if (this.running) return;
    this.running = true;
    this.round += 1;
    this.startedAt = this.deps.now();
    void this.poll(this.round);
  }

  stop(): void {
    this.running = false;
    this.round += 1;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  tryAgain(): void {
    this.stop();
    this.startAsked = false;
    this.patch({ kept: null, elapsed: 0 });
    this.run();
  }

  private patch(change: Partial<StartupLoopState>) {
    this.state = { ...this.state, ...change };
    this.listeners.forEach((listener) => listener());
  }

  private async poll(round: number): Promise<void> {
    const elapsed = this.deps.now() - this.startedAt;
    try {
      let status = await this.deps.status();
      if (round !== this.round) return;
      this.patch({ kept: status, lastError: null });
      if (status.state === 'running' && this.deps.now() - this.lastRetry > RETRY_GAP_MS) {
        this.lastRetry = this.deps.now();
        this.deps.retryNow();
      }
      if (status.state === 'stopped' && status.canStart && !this.startAsked) {
        this.startAsked = true;
        try {
          status = await this.deps.start();
          if (round !== this.round) return;
          this.patch({ kept: status });
        } catch (failure) {
          if (round !== this.round) return;
          this.patch({ lastError: error_text(failure) });
        }
      }
    } catch (failure) {
      if (round !== this.round) return;
      this.patch({ lastError: error_text(failure) });
    }
    this.patch({ elapsed });
    this.timer = setTimeout(() => void this.poll(round), next_poll_delay(elapsed));
  }
}
