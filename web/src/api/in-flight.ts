// A wedged Supervisor holds every request it gets. The browser keeps six connections per
// origin, and the shell's own endpoints share that origin: without a cap and a deadline, six
// hung calls leave the page unable to ask the shell what is wrong or to restart the engine.

/** Calls to the Supervisor at once; the rest wait their turn, so connections stay free for the shell. */
export const MAX_CALLS_IN_FLIGHT = 4;
/** How long a call waits for its reply (a download: for its first byte) before it gives up. */
export const CALL_DEADLINE_MS = 15_000;

/** Runs at most `limit` tasks at once, the rest in the order they came. */
export class CallGate {
  private running = 0;
  private readonly waiting: (() => void)[] = [];

  constructor(private readonly limit = MAX_CALLS_IN_FLIGHT) {}

  async run<T>(task: () => Promise<T>): Promise<T> {
    if (this.running >= this.limit) await new Promise<void>((resolve) => this.waiting.push(resolve));
    else this.running += 1;
    try {
      return await task();
    } finally {
      const next = this.waiting.shift();
      // the slot passes straight to the next caller
      if (next) next();
      else this.running -= 1;
    }
  }

  get active(): number {
    return this.running;
  }
}

/** An abort signal that fires with a TimeoutError after `ms`, and a way to stop its clock. */
export function deadline_signal(ms: number): { signal: AbortSignal; clear: () => void } {
  const controller = new AbortController();
  const timer = setTimeout(
    () => controller.abort(new DOMException(`No reply within ${Math.round(ms / 1000)} s (timed out)`, 'TimeoutError')),
    ms,
  );
  return { signal: controller.signal, clear: () => clearTimeout(timer) };
}
