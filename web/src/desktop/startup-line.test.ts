import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { hung_line, next_poll_delay, startup_line, StartupLoop, type StartupFacts } from './startup-line';
import type { SupervisorStatus } from './supervisor';

const status = (state: string, more: Partial<SupervisorStatus> = {}): SupervisorStatus => ({
  state,
  canStart: true,
  ownedByApp: false,
  error: null,
  logTail: [],
  attached: false,
  home: '/h',
  ...more,
});

describe('startup_line', () => {
  const facts = (more: Partial<StartupFacts>): StartupFacts => ({
    connection: 'connecting',
    shell: true,
    kept: null,
    lastError: null,
    elapsed: 0,
    ...more,
  });

  it.each<[string, Partial<StartupFacts>, unknown]>([
    ['online', { connection: 'online', kept: status('failed') }, { kind: 'hidden' }],
    ['no shell, offline', { shell: false, connection: 'offline' }, { kind: 'waiting', text: 'Waiting for a Supervisor. Start one with `pnpm vantrel serve`; this page connects by itself.' }],
    ['no shell, connecting', { shell: false }, { kind: 'hidden' }],
    ['failed with its error', { kept: status('failed', { error: 'boom', logTail: ['a'], canStart: true }) }, { kind: 'failed', text: 'boom', log: ['a'], retry: true }],
    ['stopped and not startable', { kept: status('stopped', { canStart: false }) }, { kind: 'failed', text: 'Vantrel could not start its Supervisor.', log: [], retry: false }],
    ['an error kept at 20 s', { kept: status('starting', { logTail: ['x'] }), lastError: 'Error: gone', elapsed: 20_000 }, { kind: 'failed', text: 'Error: gone', log: ['x'], retry: false }],
    ['an error before 20 s', { lastError: 'Error: gone', elapsed: 19_999 }, { kind: 'starting', text: 'Starting Vantrel… What needs Vantrel turns on by itself; you can type a message now.' }],
    ['20 s without an error', { kept: status('starting'), elapsed: 20_000 }, { kind: 'slow', text: 'This is taking longer than usual.', log: [] }],
    ['not answering while the page waits', { connection: 'offline', kept: status('not_answering', { ownedByApp: true }) }, { kind: 'hung', text: 'The Supervisor is not answering. What you asked for waits until it does.', restart: true }],
  ])('%s', (_, given, line) => {
    expect(startup_line(facts(given))).toEqual(line);
  });
});

describe('hung_line', () => {
  const HUNG = 'The Supervisor is not answering. What you asked for waits until it does.';
  it.each<[string, SupervisorStatus | null, unknown]>([
    ['no status yet', null, null],
    ['running', status('running', { ownedByApp: true }), null],
    ['ours, not answering: restart offered', status('not_answering', { ownedByApp: true }), { kind: 'hung', text: HUNG, restart: true }],
    ['ours, but no launch plan', status('not_answering', { ownedByApp: true, canStart: false }), { kind: 'hung', text: HUNG, restart: false }],
    ['started elsewhere', status('not_answering', { attached: true }), { kind: 'hung', text: 'The Supervisor is not answering. It was started outside this app: restart it where it runs.', restart: false }],
  ])('%s', (_, given, line) => {
    expect(hung_line(given)).toEqual(line);
  });
});

describe('next_poll_delay', () => {
  it.each([
    [0, 100],
    [2999, 100],
    [3000, 250],
    [19_999, 250],
    [20_000, 1000],
  ])('after %s ms waits %s ms', (elapsed, delay) => {
    expect(next_poll_delay(elapsed)).toBe(delay);
  });
});

describe('StartupLoop', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function loop_with(reply: () => Promise<SupervisorStatus>, start = () => Promise.resolve(status('starting'))) {
    const t0 = Date.now();
    const calls: number[] = [];
    const deps = {
      status: vi.fn(() => {
        calls.push(Date.now() - t0);
        return reply();
      }),
      start: vi.fn(start),
      retryNow: vi.fn(),
      now: () => Date.now(),
    };
    return { loop: new StartupLoop(deps), deps, calls };
  }

  it('polls every 100 ms, then 250 ms from 3 s and every second from 20 s', async () => {
    const { loop, calls } = loop_with(() => Promise.resolve(status('starting')));
    loop.run();
    await vi.advanceTimersByTimeAsync(22_000);
    loop.stop();
    expect(calls.slice(29, 32)).toEqual([2900, 3000, 3250]);
    expect(calls).toContain(20_000);
    expect(calls).toContain(21_000);
    expect(calls).not.toContain(20_250);
    expect(loop.getState().elapsed).toBe(22_000);
  });

  it('asks once to start a stopped Supervisor, however many polls follow, until Try again', async () => {
    const { loop, deps } = loop_with(() => Promise.resolve(status('stopped')), () => Promise.resolve(status('stopped')));
    loop.run();
    await vi.advanceTimersByTimeAsync(2000);
    expect(deps.status.mock.calls.length).toBeGreaterThan(10);
    expect(deps.start).toHaveBeenCalledTimes(1);

    loop.stop();
    loop.run();
    await vi.advanceTimersByTimeAsync(500);
    expect(deps.start).toHaveBeenCalledTimes(1);

    loop.tryAgain();
    await vi.advanceTimersByTimeAsync(500);
    expect(deps.start).toHaveBeenCalledTimes(2);
    loop.stop();
  });

  it('retries the store connection at most once per 750 ms while the Supervisor runs', async () => {
    const { loop, deps } = loop_with(() => Promise.resolve(status('running')));
    loop.run();
    await vi.advanceTimersByTimeAsync(2000);
    loop.stop();
    expect(deps.retryNow).toHaveBeenCalledTimes(3); // at 0, 800 and 1600 ms
  });

  it('keeps a failure as the last error and clears it with the next reply', async () => {
    let fail = true;
    const { loop } = loop_with(() => (fail ? Promise.reject(new Error('no shell')) : Promise.resolve(status('starting'))));
    loop.run();
    await vi.advanceTimersByTimeAsync(0);
    expect(loop.getState().lastError).toBe('Error: no shell');
    fail = false;
    await vi.advanceTimersByTimeAsync(100);
    expect(loop.getState().lastError).toBeNull();
    loop.stop();
  });

  it('keeps the failure of the start request as the last error', async () => {
    const { loop } = loop_with(() => Promise.resolve(status('stopped')), () => Promise.reject(new Error('spawn failed')));
    loop.run();
    await vi.advanceTimersByTimeAsync(0);
    expect(loop.getState()).toMatchObject({ lastError: 'Error: spawn failed', kept: { state: 'stopped' } });
    loop.stop();
  });

  it('Try again forgets the kept status and starts the time afresh', async () => {
    const { loop } = loop_with(() => Promise.resolve(status('failed', { error: 'x' })));
    loop.run();
    await vi.advanceTimersByTimeAsync(25_000);
    expect(loop.getState().elapsed).toBeGreaterThanOrEqual(20_000);
    loop.tryAgain();
    expect(loop.getState()).toMatchObject({ kept: null, elapsed: 0 });
    loop.stop();
  });

  it('stops polling once stopped', async () => {
    const { loop, deps } = loop_with(() => Promise.resolve(status('starting')));
    loop.run();
    await vi.advanceTimersByTimeAsync(0);
    loop.stop();
    const count = deps.status.mock.calls.length;
    await vi.advanceTimersByTimeAsync(5000);
    expect(deps.status).toHaveBeenCalledTimes(count);
  });
});
