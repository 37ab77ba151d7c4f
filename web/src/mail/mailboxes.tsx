import { useEffect, useRef, useState } from 'react';

import type { Mailbox } from '../api/records/automations';
import type { MailboxSignIn } from '../api/records/extensions';
import { PermissionDisplay } from './permissions';
import { Badge, Button, ConfirmDialog, FieldRefusal } from '../ui';
import { error_message, useVantrelStore } from '../store/hooks';
import { guide_of, mailbox_help } from './guides';
import { finish_address_problem, type PollEnd, poll_sign_in } from '../model/sign-in';
import { oauth_status, provider_name } from './texts';
import { safe_external_url } from '../api/safe-url';
import { ErrorLine } from '../ui/error-line';

type OAuthMailbox = Mailbox & { oauth: NonNullable<Mailbox['oauth']> };

/** The OAuth mailboxes with their sign-in and sign-out. */
export function MailboxSignIns({ mailboxes, reload }: { mailboxes: readonly Mailbox[]; reload: () => void }) {
  const oauth = mailboxes.filter((m): m is OAuthMailbox => m.auth === 'oauth' && m.oauth !== null);
  return (
    <section className="auto-section" aria-labelledby="auto-mailboxes">
      <h2 id="auto-mailboxes">Mailboxes</h2>
      {oauth.length === 0 ? (
        <p className="auto-muted">No mailbox signs in with Google or Microsoft.</p>
      ) : (
        oauth.map((m) => <SignInRow key={m.name} mailbox={m} reload={reload} />)
      )}
    </section>
  );
}

function SignInRow({ mailbox, reload }: { mailbox: OAuthMailbox; reload: () => void }) {
  const store = useVantrelStore();
  const api = store.api;
  const [running, setRunning] = useState<MailboxSignIn | null>(null);
  const [result, setResult] = useState<PollEnd | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [pasted, setPasted] = useState('');
  const [askSignOut, setAskSignOut] = useState(false);
  const stop = useRef<(() => void) | null>(null);
  useEffect(() => () => stop.current?.(), []);

  const status = oauth_status(mailbox.oauth);
  const provider = provider_name(mailbox.oauth.provider);

  const finishWith = (end: PollEnd) => {
    stop.current?.();
    stop.current = null;
    setRunning(null);
    setPasted('');
    setProblem(null);
    setResult(end);
    reload();
  };

  const start = async (flow: 'browser' | 'device') => {
    setBusy(true);
    setError(null);
    setResult(null);
    try {
      const s = await api.startMailboxSignIn(mailbox.name, { flow });
      setRunning(s);
      stop.current = poll_sign_in({
        started: s,
        get: (id) => api.getMailboxSignIn(mailbox.name, id),
        onUpdate: setRunning,
        onProblem: setProblem,
        onEnd: finishWith,
      });
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };

  const finish = async () => {
    if (!running) return;
    const address = pasted.trim();
    const refused = finish_address_problem(address, running.url);
    if (refused) return setError(refused);
    setBusy(true);
    setError(null);
    try {
      const s = await api.finishMailboxSignIn(mailbox.name, running.id, { redirectUrl: address });
      if (s.state !== 'pending') finishWith({ tone: s.state === 'signed_in' ? 'success' : 'danger', text: s.state === 'signed_in' ? (s.account ? `Signed in as ${s.account}.` : 'Signed in.') : (s.error ?? 'The sign-in failed.') });
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };

  const cancel = async () => {
    if (!running) return;
    setBusy(true);
    setError(null);
    try {
      await api.cancelMailboxSignIn(mailbox.name, running.id);
      finishWith({ tone: 'danger', text: 'The sign-in was cancelled.' });
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };

  const signOut = async () => {
    setBusy(true);
    setError(null);
    try {
      await api.signOutMailbox(mailbox.name);
      setAskSignOut(false);
      reload();
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };

  const link = running?.url ? safe_external_url(running.url) : null;
  const verify = running?.verificationUri ? safe_external_url(running.verificationUri) : null;
  const pastedRefusal = pasted.trim() === '' ? null : finish_address_problem(pasted, running?.url);
  return (
    <div className="screen-box auto-signin" data-mailbox={mailbox.name}>
      <div className="screen-row">
        <strong>{mailbox.address}</strong>
        <Badge tone={status.tone}>{status.label}</Badge>
      </div>
      <p className="auto-muted">{status.detail}</p>
      {running === null && (
        <div className="screen-row">
          {status.maySignIn && (
            <>
              <Button variant="primary" size="sm" disabled={busy} onClick={() => void start('browser')}>{`Sign in with ${provider}`}</Button>
              {mailbox.oauth.provider === 'microsoft' && (
                <Button size="sm" disabled={busy} onClick={() => void start('device')}>Use a code instead</Button>
              )}
            </>
          )}
          {mailbox.oauth.signedIn && (
            <Button size="sm" aria-label={`Sign out ${mailbox.address}`} disabled={busy} onClick={() => setAskSignOut(true)}>Sign out</Button>
          )}
        </div>
      )}
      {running?.flow === 'device' && (
        <div className="screen-box auto-panel">
          <p>
            Open {verify ? <a href={verify} target="_blank" rel="noopener noreferrer">{running.verificationUri}</a> : running.verificationUri}{' '}
            and enter the code <code className="auto-code">{running.userCode}</code>
          </p>
          <p className="auto-muted">Waiting for you to finish signing in…</p>
          <Button size="sm" disabled={busy} onClick={() => void cancel()}>Cancel</Button>
        </div>
      )}
      {running?.flow === 'browser' && (
        <div className="screen-box auto-panel">
          <p>
            {link ? <a href={link} target="_blank" rel="noopener noreferrer">{`Open the ${provider} sign-in page`}</a> : `Open the ${provider} sign-in page`}{' '}
            <span className="auto-muted">Vantrel finishes by itself when you are done.</span>
          </p>
          <label className="auto-field">
            <span>If the browser ends on a page that cannot be reached, paste its address</span>
            <input
              type="text"
              value={pasted}
              aria-invalid={pastedRefusal !== null}
              aria-describedby={pastedRefusal ? 'auto-finish-refusal' : undefined}
              onChange={(e) => setPasted(e.target.value)}
              autoComplete="off"
              spellCheck={false}
            />
            <FieldRefusal id="auto-finish-refusal" text={pastedRefusal} />
          </label>
          <div className="screen-row">
            <Button variant="primary" size="sm" disabled={busy || pasted.trim() === '' || pastedRefusal !== null} onClick={() => void finish()}>Finish</Button>
            <Button size="sm" disabled={busy} onClick={() => void cancel()}>Cancel</Button>
          </div>
        </div>
      )}
      {problem && <p className="auto-error" role="status">{problem}</p>}
      <ErrorLine error={error} className="auto-error" />
      {result && <p className={`auto-result auto-result--${result.tone}`} role="status">{result.text}</p>}
      {askSignOut && (
        <ConfirmDialog
          title={`Sign out of ${mailbox.address}?`}
          message="Its automations stop until you sign in again."
          confirmLabel="Sign out"
          cancelLabel="Keep signed in"
          danger
          busy={busy}
          error={error}
          onConfirm={() => void signOut()}
          onCancel={() => setAskSignOut(false)}
        />
      )}
    </div>
  );
}

/** Every mailbox with its permission check and its setup guide. */
export function MailCapabilities({ mailboxes }: { mailboxes: readonly Mailbox[] }) {
  return (
    <section className="auto-section" aria-labelledby="auto-capabilities">
      <h2 id="auto-capabilities">What each mailbox can do</h2>
      {mailboxes.map((m) => <Capability key={m.name} mailbox={m} />)}
    </section>
  );
}

function Capability({ mailbox }: { mailbox: Mailbox }) {
  const store = useVantrelStore();
  const [checked, setChecked] = useState<Mailbox | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const shown = checked ?? mailbox;
  const guide = guide_of(shown);
  const check = async () => {
    setBusy(true);
    setError(null);
    try {
      setChecked(await store.api.checkMailbox(mailbox.name));
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="screen-box auto-capability" data-mailbox={mailbox.name}>
      <div className="screen-row">
        <strong>{shown.address}</strong>
        <span className="auto-muted">{`(${shown.name})`}</span>
        <Button size="sm" aria-label={`Check ${shown.name}`} disabled={busy} onClick={() => void check()}>
          {busy ? 'Checking…' : 'Check'}
        </Button>
        {error && <span className="auto-error" role="alert">{error}</span>}
      </div>
      {shown.checks ? (
        <PermissionDisplay
          permissions={guide.permissions}
          checks={shown.checks}
          help={mailbox_help(guide, shown.name)}
          noun={shown.auth === 'oauth' ? 'sign-in' : 'password'}
        />
      ) : (
        <p className="auto-muted">Not checked yet: Check signs in and logs in to IMAP and SMTP; nothing is sent.</p>
      )}
      <details className="auto-guide">
        <summary>{`How to set up ${guide.label}`}</summary>
        <p>{guide.credential}</p>
        <p className="auto-muted">{`Where: ${guide.where}`}</p>
        <ol>
          {guide.steps.map((s) => <li key={s}>{s}</li>)}
        </ol>
        <p>
          <code className="auto-code">{guide.command}</code>
        </p>
        <table className="auto-table">
          <thead>
            <tr>
              <th scope="col">To let Vantrel…</th>
              <th scope="col">Needs</th>
            </tr>
          </thead>
          <tbody>
            {guide.permissions.map((p) => (
              <tr key={p.id}>
                <td>{p.feature}</td>
                <td>{p.permission + (p.kind === 'write' ? ' (only to send; reading works without it)' : '')}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </details>
    </div>
  );
}
