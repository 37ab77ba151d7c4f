import { useState } from 'react';
import type { BusinessService } from '../../api/records/business-services';
import { MAIL_GUIDES } from '../../mail/guides';
import { MailCapabilities } from '../../mail/mailboxes';
import { useAutomations } from '../../store/screen-hooks';
import { error_message, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Badge, Button } from '../../ui';
import { ConnectForm, type TestResult } from '../connections/connect-form';
import { GoogleSignIn } from '../connections/connections-card';
import { ADS_NOTE, as_specs, grant_noun, STATE_LABELS } from '../connections/forms';
import { PermissionDisplay } from '../../mail/permissions';
import { kind_text, type Provider, SETUP_STEPS, shown_step, STEP_BADGES, step_state, type StepPermission, WRITES_NOTE } from './steps';
import '../home/business-home.css';
import '../connections/connections.css';
import './business-setup.css';
import { ErrorLine } from '../../ui/error-line';

const go = (hash: string) => {
  location.hash = hash;
};

/** The live service's permissions for a provider, when it lists any. */
function live_permissions(service: BusinessService | undefined, provider: Provider): StepPermission[] | null {
  if (!service) return null;
  const specs = service.forms.find((f) => f.provider === provider.provider)?.permissions ?? service.permissions ?? [];
  if (specs.length === 0) return null;
  return specs.map((p) => ({ permission: p.permission, why: p.feature, kind: p.kind, ...(p.kind === 'write' ? { optional: true } : {}) }));
}

function MailStep({ provider }: { provider: Provider & { mail: keyof typeof MAIL_GUIDES } }) {
  const { mailboxes } = useAutomations();
  const guide = MAIL_GUIDES[provider.mail];
  return (
    <>
      <p>Add it in a terminal (the password or sign-in goes straight to the vault):</p>
      <pre className="biz-code">{guide.command}</pre>
      {provider.mail !== 'password' && (
        <p>
          , restart, then <code>vantrel mailbox login &lt;name&gt;</code> or Sign in on the Automations screen.
        </p>
      )}
      {mailboxes === null ? null : mailboxes.length === 0 ? <p className="biz-muted">No mailbox yet.</p> : <MailCapabilities mailboxes={mailboxes} />}
    </>
  );
}

export function BusinessSetup({ navigate = go }: { taskId?: string | null; navigate?: (hash: string) => void }) {
  const store = useVantrelStore();
  const [counter, setCounter] = useState(0);
  const services = useKeyedQuery('biz-services', (s) => s.api.listBusinessServices());
  const connections = useKeyedQuery(`biz-connections:${counter}`, (s) => s.api.listBusinessConnections());
  const [picked, setPicked] = useState<number | null>(null);
  const [providerIndex, setProviderIndex] = useState(0);
  const [testing, setTesting] = useState<string | null>(null);
  const [results, setResults] = useState<Record<string, TestResult | { error: string }>>({});

  const list = connections.data?.connections ?? [];
  const states = SETUP_STEPS.map((s) => step_state(s, list));
  const index = shown_step(picked, states);
  const step = SETUP_STEPS[index]!;
  const provider = step.providers[providerIndex] ?? step.providers[0]!;
  const service = services.data?.services.find((s) => s.service === provider.service);
  const permissions = live_permissions(service, provider) ?? provider.permissions;
  const mine = list.filter((c) => step.services.includes(c.service));
  const done = states.filter((s) => s === 'done').length;
  const last = index === SETUP_STEPS.length - 1;

  const pick = (i: number) => {
    setPicked(i);
    setProviderIndex(0);
  };
  // Once something is done on a step it stays shown, though it may now count as done.
  const keep = () => setPicked(index);
  const test = async (id: string) => {
    keep();
    setTesting(id);
    try {
      const result = await store.api.testBusinessConnection(id);
      setResults((r) => ({ ...r, [id]: result }));
    } catch (err) {
      setResults((r) => ({ ...r, [id]: { error: error_message(err) } }));
    } finally {
      setTesting(null);
      setCounter((n) => n + 1);
    }
  };

  return (
    <div className="biz-screen">
      <header className="biz-head" data-vantrel-perch="header">
        <h1>Set up business</h1>
        <span className="biz-muted">{`${done} of ${SETUP_STEPS.length} connected`}</span>
        <span className="biz-spacer" />
        <Button onClick={() => navigate('#/business')}>Business home</Button>
      </header>
      <div className="biz-setup">
        <ol className="biz-steps" aria-label="Steps">
          {SETUP_STEPS.map((s, i) => (
            <li key={s.area}>
              <button type="button" className="biz-step" aria-current={i === index ? 'step' : undefined} onClick={() => pick(i)}>
                <span className="biz-step__n">{i + 1}</span>
                <span className="biz-step__title">{s.title}</span>
                <Badge tone={STEP_BADGES[states[i]!].tone}>{STEP_BADGES[states[i]!].text}</Badge>
              </button>
            </li>
          ))}
        </ol>
        <section className="biz-stepcard" aria-label={step.title}>
          <h2>{step.title}</h2>
          <p>{step.value}</p>
          {step.providers.length > 1 && (
            <label className="biz-field biz-narrow">
              Provider
              <select value={providerIndex} onChange={(e) => setProviderIndex(Number(e.target.value))}>
                {step.providers.map((p, i) => (
                  <option key={p.provider} value={i}>
                    {p.label}
                  </option>
                ))}
              </select>
            </label>
          )}
          <h3>{`1. Make the credential on ${provider.label}`}</h3>
          <p>
            <strong>{provider.credential}</strong> <span className="biz-muted">{provider.url}</span>
          </p>
          <p className="biz-label">Where to click</p>
          <ol className="biz-clicks">
            {provider.steps.map((s, i) => (
              <li key={i}>{s}</li>
            ))}
          </ol>
          <h3>2. Give it only these permissions</h3>
          <table className="biz-table">
            <thead>
              <tr>
                <th scope="col">Permission</th>
                <th scope="col">For</th>
                <th scope="col">Kind</th>
              </tr>
            </thead>
            <tbody>
              {permissions.map((p, i) => (
                <tr key={i}>
                  <td>
                    <code>{p.permission}</code>
                  </td>
                  <td>{p.why}</td>
                  <td>{kind_text(p)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          {service?.forms.find((f) => f.provider === provider.provider)?.permissionsHelp && (
            <p className="biz-muted">{service.forms.find((f) => f.provider === provider.provider)?.permissionsHelp}</p>
          )}
          {step.area === 'ads' && !service && <p className="biz-muted">{ADS_NOTE}</p>}
          <p className="biz-muted">{WRITES_NOTE}</p>
          <h3>3. Connect and test</h3>
          <p>{step.test}</p>
          {provider.mail ? (
            <MailStep provider={provider as Provider & { mail: keyof typeof MAIL_GUIDES }} />
          ) : (
            <>
              {mine.length > 0 && (
                <ul className="biz-conns">
                  {mine.map((c) => {
                    const r = results[c.id];
                    const checks = r && 'checks' in r ? (r.checks ?? []) : (c.checks ?? []);
                    const specs = as_specs([...(service?.permissions ?? []), ...(service?.forms.flatMap((f) => f.permissions ?? []) ?? [])]);
                    return (
                      <li key={c.id} className="biz-conn" aria-label={c.label}>
                        <div className="biz-row">
                          <Badge tone={STATE_LABELS[c.state].tone}>{STATE_LABELS[c.state].text}</Badge>
                          <strong>{c.label}</strong>
                          {/* an account without an outside name is told apart by its own name */}
                          {(c.account ?? (c.id !== c.label ? c.id : null)) && <span className="biz-muted">{c.account ?? c.id}</span>}
                          <span className="biz-spacer" />
                          <Button size="sm" disabled={testing !== null} onClick={() => void test(c.id)}>
                            {testing === c.id ? 'Testing…' : 'Test'}
                          </Button>
                        </div>
                        {c.lastError && <p className="biz-danger">{c.lastError}</p>}
                        {c.auth === 'oauth' && c.state !== 'connected' && (
                          <GoogleSignIn
                            connection={c.id}
                            disabled={testing !== null}
                            onDone={() => {
                              keep();
                              setCounter((n) => n + 1);
                            }}
                          />
                        )}
                        {r && 'error' in r && <ErrorLine error={r.error} className="biz-danger" />}
                        {r && 'ok' in r && <p className={r.ok ? 'biz-ok' : 'biz-danger'}>{`${r.ok ? 'Test passed' : 'Test failed'}: ${r.detail}`}</p>}
                        {checks.length > 0 && <PermissionDisplay permissions={specs} checks={checks} noun={grant_noun(service)} />}
                      </li>
                    );
                  })}
                </ul>
              )}
              {services.error ? (
                <ErrorLine error={services.error} className="biz-alert" />
              ) : !services.data ? (
                <p className="biz-muted" role="status">
                  Loading services
                </p>
              ) : service ? (
                <ConnectForm
                  key={`${step.area}:${provider.provider}`}
                  service={service}
                  provider={provider.provider}
                  onAdded={(a) => {
                    keep();
                    if (a) setResults((r) => ({ ...r, [a.id]: a.result }));
                    setCounter((n) => n + 1);
                  }}
                />
              ) : (
                <p className="biz-muted">{`This Vantrel has no ${provider.label} connector installed.`}</p>
              )}
            </>
          )}
          <div className="biz-row">
            <span className="biz-spacer" />
            <Button variant="primary" onClick={() => (last ? navigate('#/business') : pick(index + 1))}>
              {last ? 'Finish' : 'Next step'}
            </Button>
          </div>
        </section>
      </div>
    </div>
  );
}
