import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ApiError } from '../api/errors';
import { type PollEnd, poll_sign_in, type SignInLike, TIMED_OUT } from './sign-in';

const START = Date.parse('2026-03-01T10:00:00Z');
const started = (over: Partial<SignInLike> = {}): SignInLike => ({
  id: 's1', state: 'pending', expiresAt: new Date(START + 60_000).toISOString(), account: null, error: null, ...over,
});

describe('poll_sign_in', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(START);
  });
  afterEach(() => vi.useRealTimers());

  function run(replies: Array<Partial<SignInLike> | Error>) {
    const get = vi.fn(async () => {
      const next = replies.shift() ?? {};
      if (next instanceof Error) throw next;
      return started(next);
    });
    const ends: PollEnd[] = [];
    const problems: Array<string | null> = [];
    const stop = poll_sign_in({ started: started(), get, onUpdate: () => {}, onProblem: (p) => problems.push(p), onEnd: (e) => ends.push(e) });
    return { get, ends, problems, stop };
  }

  it.each<[string, Partial<SignInLike>, PollEnd]>([
    ['signed in with an account', { state: 'signed_in', account: 'me@x.test' }, { tone: 'success', text: 'Signed in as me@x.test.' }],
    ['signed in', { state: 'signed_in' }, { tone: 'success', text: 'Signed in.' }],
    ['expired', { state: 'expired' }, { tone: 'danger', text: TIMED_OUT }],
    ['cancelled', { state: 'cancelled' }, { tone: 'danger', text: 'The sign-in was cancelled.' }],
    ['failed with an error', { state: 'failed', error: 'consent refused' }, { tone: 'danger', text: 'consent refused' }],
    ['failed', { state: 'failed' }, { tone: 'danger', text: 'The sign-in failed.' }],
  ])('ends when the sign-in is %s', async (_n, reply, want) => {
    const r = run([{}, reply]);
    await vi.advanceTimersByTimeAsync(1499);
    expect(r.get).toHaveBeenCalledTimes(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(r.ends).toEqual([]);
    await vi.advanceTimersByTimeAsync(1500);
    expect(r.ends).toEqual([want]);
    await vi.advanceTimersByTimeAsync(6000);
    expect(r.get).toHaveBeenCalledTimes(2);
  });

  it('ends on 404 with its message and keeps the beat through a 503', async () => {
    const r = run([new ApiError(503, 'unavailable', 'Supervisor busy'), {}, new ApiError(404, 'not_found', 'No sign-in s1')]);
    await vi.advanceTimersByTimeAsync(1500);
    expect(r.problems).toEqual(['Supervisor busy']);
    await vi.advanceTimersByTimeAsync(1500);
    expect(r.problems).toEqual(['Supervisor busy', null]);
    await vi.advanceTimersByTimeAsync(1500);
    expect(r.ends).toEqual([{ tone: 'danger', text: 'No sign-in s1' }]);
    await vi.advanceTimersByTimeAsync(6000);
    expect(r.get).toHaveBeenCalledTimes(3);
  });

  it('ends at its expiry without asking again', async () => {
    const r = run(Array.from({ length: 100 }, () => new ApiError(503, 'unavailable', 'busy')));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(r.ends).toEqual([{ tone: 'danger', text: TIMED_OUT }]);
    const calls = r.get.mock.calls.length;
    await vi.advanceTimersByTimeAsync(6000);
    expect(r.get.mock.calls.length).toBe(calls);
  });

  it('stops when the screen goes', async () => {
    const r = run([]);
    await vi.advanceTimersByTimeAsync(3000);
    r.stop();
    await vi.advanceTimersByTimeAsync(6000);
    expect(r.get).toHaveBeenCalledTimes(2);
    expect(r.ends).toEqual([]);
  });
});

