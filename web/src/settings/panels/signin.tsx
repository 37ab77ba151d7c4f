import { useCallback, useEffect, useId, useRef, useState } from 'react';

import { safe_external_url } from '../../api/safe-url';
import { accept_login_code, LOGIN_CODE_HINT, login_code_refusal, type LoginStatus } from '../../model/accounts';
import { clock_time } from '../../model/format';
import { type AppStep, with_time_limit } from './signin-report';
import { error_message } from '../../store/hooks';
import { Button, FieldRefusal, Spinner } from '../../ui';
import { ErrorLine } from '../../ui/error-line';

/** A sign-in page address as a link only when it is http(s) on another origin; anything else stays text. */
export function signin_href(url: string, origin: string = window.location.origin): string | null {
  const safe = safe_external_url(url);
  if (!safe) return null;
  return new URL(safe).origin === origin ? null : safe;
}

export function SigninAddress({ url, label = 'Open the sign-in page' }: { url: string; label?: string }) {
  const href = signin_href(url);
  return href ? (
    <a href={href} target="_blank" rel="noopener noreferrer">
      {label}
    </a>
  ) : (
    <span className="settings-panel__muted">
      {label}: <code>{url}</code>
    </span>
  );
}

/** The address as the log keeps it: without its query, which may carry a state or a code. */
const without_query = (url: string) => url.split(/[?#]/)[0] ?? '';

export const STEP_LIMITS_MS = { status: 120_000, start: 150_000, code: 240_000 } as const;
const STEP_WHAT = { status: 'asking for the login', start: 'Log in', code: 'the code went in' } as const;
export const LOG_SIZE = 40;

export const time_limit_text = (step: keyof typeof STEP_LIMITS_MS) =>
  `No answer from the Supervisor ${STEP_LIMITS_MS[step] / 1000} s after ${STEP_WHAT[step]}. It may still be working: press Check again in a moment, or use Copy diagnostics and send the report.`;

export const CODE_HINT = LOGIN_CODE_HINT;
export const STILL_LOGGED_OUT =
  'The sign-in finished, but the account still reads as not logged in. Start the login again; if it fails the same way, use Copy diagnostics and send the report.';

export interface BrowserLogin {
  id: string;
  url: string;
  expiresAt: string;
}

export interface BrowserSigninOps {
  status: () => Promise<LoginStatus>;
  start: () => Promise<BrowserLogin>;
  submit: (id: string, code: string) => Promise<LoginStatus>;
  cancel: (id: string) => Promise<unknown>;
  logout: () => Promise<LoginStatus>;
}

type Phase = 'idle' | 'starting' | 'waiting' | 'verifying' | 'logging_out' | 'checking';

function login_line(s: LoginStatus): string {
  if (!s.loggedIn) return 'Not logged in';
  return `Logged in${s.email ? ` as ${s.email}` : ''}${s.subscriptionType ? ` (${s.subscriptionType})` : ''}`;
}

/**
 * Claude Code's browser login: start it, open the page, paste the code back. For an extra account
 * (`account` set) each step has a time limit and goes into a step log the diagnostics report reads.
 */
export function BrowserCodeSignIn({
  account,
  ops,
  restarting = false,
  onLog,
  onChange,
  diagnostics,
}: {
  account: string | null;
  ops: BrowserSigninOps;
  restarting?: boolean;
  /** every step of an extra account, for its diagnostics */
  onLog?: (step: AppStep) => void;
  onChange?: (status: LoginStatus) => void;
  diagnostics?: React.ReactNode;
}) {
  const extra = account !== null;
  const [status, setStatus] = useState<LoginStatus | null>(null);
  const [readError, setReadError] = useState<string | null>(null);
  const [phase, setPhase] = useState<Phase>('checking');
  const [login, setLogin] = useState<BrowserLogin | null>(null);
  const [code, setCode] = useState('');
  const refusal = login_code_refusal(code);
  const [hint, setHint] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [expired, setExpired] = useState(false);
  const [copied, setCopied] = useState(false);
  const alive = useRef(true);
  const codeId = useId();
  const opsRef = useRef(ops);
  opsRef.current = ops;
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;

  const log = useCallback(
    (step: string, detail?: string) => onLog?.({ at: new Date().toISOString(), step, ...(detail ? { detail } : {}) }),
    [onLog],
  );
  const limited = useCallback(
    <T,>(step: keyof typeof STEP_LIMITS_MS, promise: Promise<T>) =>
      extra ? with_time_limit(promise, STEP_LIMITS_MS[step], time_limit_text(step)) : promise,
    [extra],
  );
  const took = useCallback(
    (next: LoginStatus) => {
      setStatus(next);
      setReadError(null);
      onChangeRef.current?.(next);
    },
    [],
  );

  const check = useCallback(async () => {
    setPhase('checking');
    setError(null);
    log('status read');
    try {
      const next = await limited('status', opsRef.current.status());
      if (!alive.current) return;
      log('status', next.loggedIn ? 'logged in' : 'not logged in');
      took(next);
    } catch (e) {
      if (!alive.current) return;
      log('status failed', error_message(e));
      setReadError(error_message(e));
    } finally {
      if (alive.current) setPhase((p) => (p === 'checking' ? 'idle' : p));
    }
  }, [limited, log, took]);

  useEffect(() => {
    alive.current = true;
    void check();
    return () => {
      alive.current = false;
    };
  }, [check]);

  // The pending sign-in ends at its expiry; the button then offers a new one.
  useEffect(() => {
    if (!login) return;
    const left = Date.parse(login.expiresAt) - Date.now();
    if (!(left > 0)) {
      setExpired(true);
      return;
    }
    const timer = setTimeout(() => setExpired(true), left);
    return () => clearTimeout(timer);
  }, [login]);

  const start = async () => {
    setPhase('starting');
    setError(null);
    setHint(false);
    setExpired(false);
    log('start');
    try {
      const next = await limited('start', opsRef.current.start());
      if (!alive.current) return;
      log('sign-in page', without_query(next.url));
      setLogin(next);
      setCode('');
      setPhase('waiting');
    } catch (e) {
      if (!alive.current) return;
      log('start failed', error_message(e));
      setError(error_message(e));
      setPhase('idle');
    }
  };

  const finish = async () => {
    if (!login) return;
    const accepted = accept_login_code(code);
    if (accepted === null) {
      setHint(true);
      return;
    }
    setHint(false);
    setPhase('verifying');
    setError(null);
    log('code', `${accepted.length} characters, ${accepted.includes('#') ? 'with' : 'without'} “#”`);
    try {
      const next = await limited('code', opsRef.current.submit(login.id, accepted));
      if (!alive.current) return;
      setCode('');
      took(next);
      log('code answered', next.loggedIn ? 'logged in' : 'not logged in');
      if (next.loggedIn) {
        setLogin(null);
        setPhase('idle');
      } else {
        if (extra) setError(STILL_LOGGED_OUT);
        setPhase('waiting');
      }
    } catch (e) {
      if (!alive.current) return;
      log('code failed', error_message(e));
      setError(error_message(e));
      setPhase('waiting');
    }
  };

  const cancel = () => {
    if (login) opsRef.current.cancel(login.id).catch(() => {});
    log('cancel');
    setLogin(null);
    setCode('');
    setHint(false);
    setError(null);
    setPhase('idle');
  };

  const logout = async () => {
    setPhase('logging_out');
    setError(null);
    try {
      const next = await opsRef.current.logout();
      if (alive.current) took(next);
    } catch (e) {
      if (alive.current) setError(error_message(e));
    } finally {
      if (alive.current) setPhase('idle');
    }
  };

  const busy = phase !== 'idle' && phase !== 'waiting';
  const pending = login !== null && !expired;
  return (
    <div className="settings-stack">
      {phase === 'checking' && status === null ? (
        <p className="settings-panel__muted">
          <Spinner label="Asking Claude Code for the login" /> Asking Claude Code for the login
        </p>
      ) : readError ? (
        <ErrorLine error={`Could not read the login: ${readError}`} className="settings-panel__error" />
      ) : status ? (
        <p className="settings-panel__muted">{login_line(status)}</p>
      ) : null}
      {restarting ? (
        <p className="settings-panel__muted">Logging in waits until the Supervisor is back.</p>
      ) : pending ? (
        <div className="settings-stack">
          <p>
            {extra
              ? `Sign in with the Claude account for “${account}”, then paste the code the page shows.`
              : 'Sign in with your Claude account in the browser.'}
          </p>
          <SigninAddress url={login.url} />
          <p className="settings-panel__muted">No browser window? Copy this link into your browser:</p>
          <div className="settings-panel__row">
            <code className="settings-panel__link-text">{login.url}</code>
            <Button
              size="sm"
              onClick={() => {
                void navigator.clipboard?.writeText(login.url).then(() => alive.current && setCopied(true), () => {});
              }}
            >
              {copied ? 'Copied' : 'Copy link'}
            </Button>
          </div>
          <div className="settings-panel__field">
            <label htmlFor={codeId}>Paste the code the page shows</label>
            {/* a text box would join pasted lines silently; the code must arrive as pasted to be refused */}
            <textarea
              id={codeId}
              rows={2}
              autoComplete="off"
              spellCheck={false}
              value={code}
              aria-invalid={refusal !== null}
              aria-describedby={refusal ? `${codeId}-refusal` : undefined}
              disabled={phase === 'verifying'}
              onChange={(e) => {
                setCode(e.target.value);
                setHint(false);
              }}
              onKeyDown={(e) => {
                if (e.key === 'Enter') {
                  e.preventDefault();
                  if (refusal === null) void finish();
                }
              }}
            />
            <FieldRefusal id={`${codeId}-refusal`} text={refusal} />
          </div>
          {hint && !refusal && <p className="settings-panel__muted">{CODE_HINT}</p>}
          <div className="settings-panel__row">
            <Button variant="primary" disabled={phase === 'verifying' || refusal !== null || !code.trim()} onClick={() => void finish()}>
              {phase === 'verifying' ? (extra ? 'Finishing…' : 'Checking…') : extra ? 'Finish login' : 'Finish'}
            </Button>
            <Button onClick={cancel}>Cancel</Button>
          </div>
          <p className="settings-panel__muted">
            {extra ? 'This login stops at' : 'This sign-in stops at'} {clock_time(login.expiresAt)}
          </p>
        </div>
      ) : (
        <>
          {phase === 'starting' && (
            <p className="settings-panel__muted">
              <Spinner label="Opening a login sandbox" /> Opening a login sandbox and asking Claude Code for its sign-in page (up to two minutes)
            </p>
          )}
          <div className="settings-panel__row">
            <Button variant={status?.loggedIn ? 'secondary' : 'primary'} disabled={busy} onClick={() => void start()}>
              {phase === 'starting' ? 'Opening a login sandbox…' : expired || status?.loggedIn ? 'Log in again' : 'Log in'}
            </Button>
            {status?.loggedIn && (
              <Button disabled={busy} onClick={() => void logout()}>
                {phase === 'logging_out' ? 'Logging out…' : 'Log out'}
              </Button>
            )}
            <Button disabled={busy} onClick={() => void check()}>
              {phase === 'checking' ? 'Checking…' : 'Check again'}
            </Button>
          </div>
        </>
      )}
      <ErrorLine error={error} className="settings-panel__error" />
      {diagnostics}
    </div>
  );
}

export interface DeviceLogin {
  id: string;
  url: string;
  code: string;
  expiresAt: string;
}

export interface DeviceProgress {
  state: 'waiting' | 'succeeded' | 'failed';
  message: string | null;
  status: LoginStatus | null;
}

export interface DeviceSigninOps {
  status: () => Promise<LoginStatus>;
  start: () => Promise<DeviceLogin>;
  progress: (id: string) => Promise<DeviceProgress>;
  cancel: (id: string) => Promise<unknown>;
  logout: () => Promise<LoginStatus>;
}

export const DEVICE_POLL_MS = 2000;
export const DEVICE_FAILED = 'The sign-in did not succeed. Start it again.';

/** Codex's device-code sign-in: a page and a one-time code to enter there, followed every 2 s. */
export function DeviceCodeSignIn({
  ops,
  enabled,
  onChange,
}: {
  ops: DeviceSigninOps;
  /** the Supervisor runs with the ChatGPT sign-in on */
  enabled: boolean;
  onChange?: (status: LoginStatus) => void;
}) {
  const [status, setStatus] = useState<LoginStatus | null>(null);
  const [readError, setReadError] = useState<string | null>(null);
  const [login, setLogin] = useState<DeviceLogin | null>(null);
  const [phase, setPhase] = useState<'idle' | 'starting' | 'waiting' | 'signing_out' | 'checking'>('checking');
  const [error, setError] = useState<string | null>(null);
  const alive = useRef(true);
  const opsRef = useRef(ops);
  opsRef.current = ops;
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;

  const took = (next: LoginStatus) => {
    setStatus(next);
    setReadError(null);
    onChangeRef.current?.(next);
  };

  const check = useCallback(async () => {
    setPhase('checking');
    try {
      const next = await opsRef.current.status();
      if (alive.current) {
        setStatus(next);
        setReadError(null);
        onChangeRef.current?.(next);
      }
    } catch (e) {
      if (alive.current) setReadError(error_message(e));
    } finally {
      if (alive.current) setPhase((p) => (p === 'checking' ? 'idle' : p));
    }
  }, []);

  useEffect(() => {
    alive.current = true;
    void check();
    return () => {
      alive.current = false;
    };
  }, [check]);

  // Follow the pending sign-in while it waits.
  useEffect(() => {
    if (!login || phase !== 'waiting') return;
    const timer = setTimeout(async () => {
      try {
        const p = await opsRef.current.progress(login.id);
        if (!alive.current) return;
        if (p.state === 'waiting') {
          setLogin({ ...login });
          return;
        }
        setLogin(null);
        setPhase('idle');
        if (p.state === 'succeeded' && p.status) took(p.status);
        else setError(p.message || DEVICE_FAILED);
        if (p.state === 'succeeded' && !p.status) void check();
      } catch (e) {
        if (!alive.current) return;
        setError(error_message(e));
        setLogin({ ...login });
      }
    }, DEVICE_POLL_MS);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one timer per login state; check is new each render and reads that state
  }, [login, phase]);

  if (!enabled) {
    return <p className="settings-panel__muted">Sign in once the Supervisor runs with the ChatGPT sign-in on (after its restart).</p>;
  }

  const start = async () => {
    setPhase('starting');
    setError(null);
    try {
      const next = await opsRef.current.start();
      if (!alive.current) return;
      setLogin(next);
      setPhase('waiting');
    } catch (e) {
      if (!alive.current) return;
      setError(error_message(e));
      setPhase('idle');
    }
  };
  const cancel = () => {
    if (login) opsRef.current.cancel(login.id).catch(() => {});
    setLogin(null);
    setPhase('idle');
  };
  const signOut = async () => {
    setPhase('signing_out');
    setError(null);
    try {
      const next = await opsRef.current.logout();
      if (alive.current) took(next);
    } catch (e) {
      if (alive.current) setError(error_message(e));
    } finally {
      if (alive.current) setPhase('idle');
    }
  };
  const busy = phase === 'starting' || phase === 'signing_out' || phase === 'checking';
  return (
    <div className="settings-stack">
      {readError ? (
        <ErrorLine error={`Could not read the sign-in: ${readError}`} className="settings-panel__error" />
      ) : status ? (
        <p className="settings-panel__muted">{status.loggedIn ? `Signed in${status.authMethod ? ` with ${status.authMethod}` : ''}` : 'Not signed in'}</p>
      ) : null}
      {login && phase === 'waiting' ? (
        <div className="settings-stack">
          <SigninAddress url={login.url} />
          <p>Sign in to ChatGPT in the browser.</p>
          <p>
            Enter this one-time code there: <strong className="settings-panel__code">{login.code}</strong>
          </p>
          <p className="settings-panel__muted">
            <Spinner label="Waiting for you to enter the code" /> Waiting for you to enter the code
          </p>
          <div className="settings-panel__row">
            <Button onClick={cancel}>Cancel</Button>
          </div>
        </div>
      ) : (
        <div className="settings-panel__row">
          <Button variant={status?.loggedIn ? 'secondary' : 'primary'} disabled={busy} onClick={() => void start()}>
            {phase === 'starting' ? 'Opening a sign-in sandbox…' : status?.loggedIn ? 'Sign in again' : 'Sign in with ChatGPT'}
          </Button>
          {status?.loggedIn && (
            <Button disabled={busy} onClick={() => void signOut()}>
              {phase === 'signing_out' ? 'Signing out…' : 'Sign out'}
            </Button>
          )}
          <Button disabled={busy} onClick={() => void check()}>
            {phase === 'checking' ? 'Checking…' : 'Check again'}
          </Button>
        </div>
      )}
      <ErrorLine error={error} className="settings-panel__error" />
    </div>
  );
}
