import { check_http_url } from './validators';

export const FOREIGN_SIGN_IN = 'That address belongs to another sign-in; start again.';

/**
 * Why a pasted address may not finish a sign-in, or null when it may. When the sign-in started
 * from an address carrying a `state`, only an address with the same `state` is sent: anything else
 * could complete somebody else's sign-in with this one's code. The address is never logged.
 */
export function finish_address_problem(pasted: string, signInUrl: string | null | undefined): string | null {
  const scheme = check_http_url(pasted);
  if (scheme) return scheme;
  const expected = state_of(signInUrl);
  if (expected === null) return null;
  return state_of(pasted.trim()) === expected ? null : FOREIGN_SIGN_IN;
}

function state_of(address: string | null | undefined): string | null {
  if (!address) return null;
  try {
    const url = new URL(address);
    const fromQuery = url.searchParams.get('state');
    if (fromQuery) return fromQuery;
    // Some providers answer in the fragment.
    const fromHash = new URLSearchParams(url.hash.replace(/^#/, '')).get('state');
    return fromHash || null;
  } catch {
    return null;
  }
}

export type SignInState = 'pending' | 'signed_in' | 'failed' | 'expired' | 'cancelled';

export interface SignInLike {
  id: string;
  state: SignInState;
  expiresAt: string;
  account: string | null;
  error: string | null;
}

export interface PollEnd {
  tone: 'success' | 'danger';
  text: string;
}

export const POLL_MS = 1500;
export const TIMED_OUT = 'The sign-in timed out. Try again.';

/** The line shown once a sign-in has left "pending". */
export function sign_in_result(s: Pick<SignInLike, 'state' | 'account' | 'error'>): PollEnd {
  switch (s.state) {
    case 'signed_in':
      return { tone: 'success', text: s.account ? `Signed in as ${s.account}.` : 'Signed in.' };
    case 'expired':
      return { tone: 'danger', text: TIMED_OUT };
    case 'cancelled':
      return { tone: 'danger', text: 'The sign-in was cancelled.' };
    default:
      return { tone: 'danger', text: s.error ?? 'The sign-in failed.' };
  }
}

export interface PollOptions<S extends SignInLike> {
  started: S;
  get: (id: string) => Promise<S>;
  /** Each fresh reply while it is still pending. */
  onUpdate: (s: S) => void;
  /** A failed poll that keeps the beat; null once a poll succeeds again. */
  onProblem: (message: string | null) => void;
  onEnd: (end: PollEnd) => void;
  now?: () => number;
}

function status_of(error: unknown): number | null {
  return typeof error === 'object' && error !== null && typeof (error as { status?: unknown }).status === 'number'
    ? (error as { status: number }).status
    : null;
}

/**
 * Polls a sign-in every 1.5 s until it leaves "pending", its time runs out or it is gone (404); other
 * failures keep the beat. The returned function stops it, as when the screen goes.
 */
export function poll_sign_in<S extends SignInLike>(o: PollOptions<S>): () => void {
  const now = o.now ?? Date.now;
  const expires = Date.parse(o.started.expiresAt);
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const end = (e: PollEnd) => {
    stopped = true;
    o.onEnd(e);
  };
  const tick = async () => {
    timer = null;
    if (stopped) return;
    if (Number.isFinite(expires) && now() >= expires) return end({ tone: 'danger', text: TIMED_OUT });
    try {
      const s = await o.get(o.started.id);
      if (stopped) return;
      o.onProblem(null);
      if (s.state !== 'pending') return end(sign_in_result(s));
      o.onUpdate(s);
    } catch (error) {
      if (stopped) return;
      const message = error instanceof Error ? error.message : String(error);
      if (status_of(error) === 404) return end({ tone: 'danger', text: message });
      o.onProblem(message);
    }
    if (!stopped) timer = setTimeout(tick, POLL_MS);
  };
  if (o.started.state !== 'pending') {
    end(sign_in_result(o.started));
  } else {
    timer = setTimeout(tick, POLL_MS);
  }
  return () => {
    stopped = true;
    if (timer !== null) clearTimeout(timer);
  };
}
