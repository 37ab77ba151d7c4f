import { useEffect, useId, useRef, useState } from 'react';
import type { BusinessService } from '../../api/records/business-services';
import type { BusinessConnection, BusinessSignIn } from '../../api/records/funds';
import { safe_external_url } from '../../api/safe-url';
import { finish_address_problem, poll_sign_in, type SignInLike } from '../../model/sign-in';
import { error_message, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Badge, Button, Card } from '../../ui';
import { PermissionDisplay } from '../../mail/permissions';
import { AccountForm, type Added, ConnectForm, type Editing, type TestResult } from './connect-form';
import { as_specs, grant_noun, STATE_LABELS } from './forms';
import './connections.css';
import { ErrorLine } from '../../ui/error-line';

export const CARD_HELP =
  'Accounts Vantrel may use for your business: analytics, DNS and deployments, payments, social accounts, email campaigns and ads. Credentials stay in the encrypted vault and are added by Vantrel to each call; agents never see them. Accounts added here apply at once; those in config.toml show a badge and are edited there. Every change waits for your approval with its exact plan, unless a project rule in config.toml allows it; moving money always asks, and ads follow their spend policy (Ad spend caps, below).';

const local_time = (at: string) => new Date(at).toLocaleString();

/** A button that asks once more before it runs. */
export function ConfirmButton({ label, confirmLabel, question, busy, disabled, onConfirm }: {
  label: string;
  confirmLabel: string;
  question: string;
  busy?: boolean;
  disabled?: boolean;
  onConfirm: () => void;
}) {
  const [asking, setAsking] = useState(false);
  if (!asking) {
    return (
      <Button size="sm" disabled={disabled || busy} onClick={() => setAsking(true)}>
        {label}
      </Button>
    );
  }
  return (
    <span className="biz-confirm" role="group" aria-label={question}>
      <span>{question}</span>
      <Button
        autoFocus
        size="sm"
        variant="danger"
        disabled={disabled || busy}
        onClick={() => {
          setAsking(false);
          onConfirm();
        }}
      >
        {confirmLabel}
      </Button>
      <Button size="sm" onClick={() => setAsking(false)}>
        Cancel
      </Button>
    </span>
  );
}

const as_like = (s: BusinessSignIn): SignInLike => ({
  id: s.id,
  state: s.state === 'done' ? 'signed_in' : s.state,
  expiresAt: s.expiresAt,
  account: s.account,
  error: s.error,
});

/** Google sign-in of an OAuth connection: opened in the browser, polled while pending, finished by a pasted address if need be. */
export function GoogleSignIn({ connection, disabled, onDone }: { connection: string; disabled: boolean; onDone: () => void }) {
  const store = useVantrelStore();
  const uid = useId();
  const [signIn, setSignIn] = useState<BusinessSignIn | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  // The refusal of a pasted address stays until the address changes: the poll's own problem line
  // (cleared by each poll that answers) must not take it away a moment after it showed.
  const [refused, setRefused] = useState<string | null>(null);
  const [ended, setEnded] = useState<string | null>(null);
  const [pasted, setPasted] = useState('');
  const done = useRef(onDone);
  done.current = onDone;
  const pending = signIn?.state === 'pending';
  const started = signIn?.id ?? null;

  useEffect(() => {
    if (!signIn || !started || signIn.state !== 'pending') return;
    return poll_sign_in({
      started: as_like(signIn),
      get: async (id) => as_like(await store.api.getBusinessSignIn(connection, id)),
      onUpdate: () => {},
      onProblem: setProblem,
      onEnd: (end) => {
        setSignIn(null);
        if (end.tone === 'success') done.current();
        else setEnded(end.text);
      },
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one poll per started sign-in; the poll keeps the sign-in it started with
  }, [started, connection, store]);

  const start = async () => {
    setProblem(null);
    setRefused(null);
    setEnded(null);
    try {
      const s = await store.api.startBusinessSignIn(connection);
      setSignIn(s);
      const url = safe_external_url(s.url ?? '');
      if (url) window.open(url, '_blank', 'noopener,noreferrer');
    } catch (err) {
      setProblem(error_message(err));
    }
  };
  const finish = async () => {
    if (!signIn) return;
    const address = pasted.trim();
    const foreign = finish_address_problem(address, signIn.url);
    if (foreign) return setRefused(foreign);
    setRefused(null);
    try {
      const s = await store.api.finishBusinessSignIn(connection, signIn.id, { redirectUrl: address });
      setPasted('');
      if (s.state === 'done') {
        setSignIn(null);
        done.current();
      } else setSignIn(s);
    } catch (err) {
      setRefused(error_message(err));
    }
  };
  const link = safe_external_url(signIn?.url ?? '');
  return (
    <div className="biz-signin">
      <Button size="sm" variant="primary" disabled={disabled || pending} onClick={() => void start()}>
        Sign in with Google
      </Button>
      {pending && (
        <div className="biz-signin__wait">
          <p>
            Finish in the browser.{' '}
            {link && (
              <a href={link} target="_blank" rel="noopener noreferrer">
                Open the Google page again
              </a>
            )}
            . If it cannot reach this machine, paste the address it ended on:
          </p>
          <div className="biz-row">
            <label className="biz-field biz-grow" htmlFor={`${uid}-addr`}>
              Address the browser ended on
              <input
                id={`${uid}-addr`}
                placeholder="http://127.0.0.1:…/callback?code=…"
                value={pasted}
                onChange={(e) => {
                  setPasted(e.target.value);
                  setRefused(null);
                }}
              />
            </label>
            <Button size="sm" disabled={pasted.trim() === ''} onClick={() => void finish()}>
              Finish
            </Button>
          </div>
          {refused && <ErrorLine error={refused} className="biz-danger" />}
          {signIn.error && <p className="biz-danger">{signIn.error}</p>}
        </div>
      )}
      {(problem || ended) && <ErrorLine error={ended ?? problem} className="biz-danger" />}
    </div>
  );
}

interface RowProps {
  connection: BusinessConnection;
  service: BusinessService | undefined;
  test: TestResult | undefined;
  busy: boolean;
  testing: boolean;
  onTest: () => void;
  onRemove: () => void;
  onEdit: () => void;
  editError: string | null;
  onSignedIn: () => void;
}

export function ConnectionRow({ connection: c, service, test, busy, testing, onTest, onRemove, onEdit, editError, onSignedIn }: RowProps) {
  const state = STATE_LABELS[c.state];
  const config = c.origin === 'config';
  const checks = test?.checks ?? c.checks ?? [];
  const specs = as_specs([...(service?.permissions ?? []), ...(service?.forms.flatMap((f) => f.permissions ?? []) ?? [])]);
  const help = service?.permissionsHelp ?? service?.forms.find((f) => f.provider === c.options.provider)?.permissionsHelp;
  return (
    <li className="biz-conn" aria-label={c.label}>
      <div className="biz-row">
        <strong>{c.label}</strong>
        <code>{c.id}</code>
        <Badge tone={state.tone}>{state.text}</Badge>
        {config && <Badge>config.toml</Badge>}
      </div>
      <p className="biz-muted">
        {[c.account, `projects ${c.projects.length > 0 ? c.projects.join(', ') : 'every project'}`].filter(Boolean).join(' · ')}
        {c.checkedAt ? ` · checked ${local_time(c.checkedAt)}` : ''}
      </p>
      {test ? (
        <p className={test.ok ? 'biz-ok' : 'biz-danger'}>{`${test.ok ? 'Test passed: ' : 'Test failed: '}${test.detail}`}</p>
      ) : (
        c.lastError && <p className="biz-danger">{c.lastError}</p>
      )}
      {checks.length > 0 && <PermissionDisplay permissions={specs} checks={checks} help={help ?? null} noun={grant_noun(service)} />}
      <div className="biz-row">
        {c.auth === 'oauth' && <GoogleSignIn connection={c.id} disabled={busy} onDone={onSignedIn} />}
        <Button size="sm" disabled={busy} onClick={onTest}>
          {testing ? 'Testing…' : 'Test'}
        </Button>
        {config ? (
          <span className="biz-muted">
            Edited in config.toml; credential in the vault as <code>{`business.${c.id}.token`}</code>
          </span>
        ) : (
          <>
            {service && service.forms.length > 0 && (
              <Button size="sm" disabled={busy} data-opener={c.id} onClick={onEdit}>
                Edit
              </Button>
            )}
            <ConfirmButton
              label="Disconnect"
              confirmLabel={`Disconnect ${c.id}`}
              question="Delete its credentials from the vault? Agents and reports lose access at once."
              busy={busy}
              onConfirm={onRemove}
            />
          </>
        )}
      </div>
      {editError && <p className="biz-danger">{editError}</p>}
    </li>
  );
}

/** The "Business connections" card of the settings' business section. */
export function BusinessConnectionsCard() {
  const store = useVantrelStore();
  const [version, setVersion] = useState(0);
  const services = useKeyedQuery('biz-services', (s) => s.api.listBusinessServices());
  const connections = useKeyedQuery(`biz-connections:${version}`, (s) => s.api.listBusinessConnections());
  const actions = useKeyedQuery(`biz-actions:${version}`, (s) => s.api.listBusinessActions({ limit: 20 }));
  const [running, setRunning] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [tests, setTests] = useState<Record<string, TestResult>>({});
  const [editing, setEditing] = useState<{ service: BusinessService; account: Editing; from: string } | null>(null);
  // The connection whose editor just closed, a fresh object each time: its Edit takes the focus back,
  // since the editor's buttons leave the page with it and Edit stays mounted (no autoFocus).
  const [back, setBack] = useState<{ id: string } | null>(null);
  const rows = useRef<HTMLUListElement>(null);
  useEffect(() => {
    if (back) rows.current?.querySelector<HTMLElement>(`[data-opener="${CSS.escape(back.id)}"]`)?.focus();
  }, [back]);
  const close = () => {
    if (editing) setBack({ id: editing.from });
    setEditing(null);
  };
  const [editError, setEditError] = useState<{ id: string; message: string } | null>(null);
  const reload = () => setVersion((v) => v + 1);
  const service_of = (id: string) => services.data?.services.find((s) => s.service === id);

  const change = async (name: string, run: () => Promise<void>) => {
    setRunning(name);
    setError(null);
    try {
      await run();
    } catch (err) {
      setError(error_message(err));
    } finally {
      setRunning(null);
      reload();
    }
  };
  const added = (a: Added) => {
    if (a) setTests((t) => ({ ...t, [a.id]: a.result }));
    close();
    reload();
  };
  const edit = async (c: BusinessConnection) => {
    setEditError(null);
    const service = service_of(c.service);
    if (!service) return;
    try {
      const account = await store.api.getBusinessAccount(c.id);
      setEditing({ service, account, from: c.id });
    } catch (err) {
      setEditError({ id: c.id, message: error_message(err) });
    }
  };

  const list = connections.data?.connections ?? [];
  return (
    <Card title="Business connections" className="biz-card">
      <p className="biz-muted">{CARD_HELP}</p>
      <ErrorLine error={error} className="biz-alert" />
      {connections.error ? (
        <ErrorLine error={connections.error} className="biz-alert" />
      ) : !connections.data ? (
        <p className="biz-muted" role="status">
          Loading connections
        </p>
      ) : list.length === 0 ? (
        <p className="biz-muted">Nothing connected yet.</p>
      ) : (
        <ul ref={rows} className="biz-conns">
          {list.map((c) => (
            <ConnectionRow
              key={c.id}
              connection={c}
              service={service_of(c.service)}
              test={tests[c.id]}
              busy={running !== null}
              testing={running === `test:${c.id}`}
              onTest={() =>
                void change(`test:${c.id}`, async () => {
                  const result = await store.api.testBusinessConnection(c.id);
                  setTests((t) => ({ ...t, [c.id]: result }));
                })
              }
              onRemove={() => void change(`remove:${c.id}`, async () => void (await store.api.removeBusinessConnection(c.id)))}
              onEdit={() => void edit(c)}
              editError={editError?.id === c.id ? editError.message : null}
              onSignedIn={reload}
            />
          ))}
        </ul>
      )}
      {editing && (
        <section className="biz-connect" aria-label={`Edit ${editing.account.id}`}>
          <h4>{`Edit ${editing.account.id}`}</h4>
          <AccountForm
            key={editing.account.id}
            service={editing.service}
            editing={editing.account}
            onSaved={added}
            onCancel={close}
            disabled={running !== null}
          />
        </section>
      )}
      <h4>Connect a service</h4>
      <ErrorLine error={services.error} className="biz-alert" />
      {services.data?.services.map((s) => (
        <ConnectForm key={s.service} service={s} onAdded={added} disabled={running !== null} />
      ))}
      <h4>Recent actions</h4>
      {actions.error ? (
        <ErrorLine error={actions.error} className="biz-alert" />
      ) : actions.data && actions.data.actions.length === 0 ? (
        <p className="biz-muted">No business actions yet.</p>
      ) : (
        <ul className="biz-actions">
          {actions.data?.actions.map((a) => (
            <li key={a.seq}>
              <span>{a.title}</span>{' '}
              <Badge tone={a.outcome === 'failed' ? 'danger' : a.kind === 'write' ? 'warning' : 'neutral'}>{a.outcome}</Badge>
              <span className="biz-muted">
                {` ${local_time(a.at)} · ${a.connection} · ${a.action}`}
                {a.risk ? ` · ${a.risk} risk` : ''}
                {a.by ? ` · by ${a.by}` : ''}
              </span>
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}
