import { useEffect, useId, useRef, useState } from 'react';

import type { DemoCode, DemoProxy, DemoStatus } from '../../api/records/sharing';
import { useApi, useNow, useOffers, useStoreSelector, useSupervisorRestart, useVantrelStore } from '../../store/hooks';
import { Badge, Button, ConfirmDialog, RestartNotice, SecretField, useSecret } from '../../ui';
import {
  ask_for_new_code,
  CLAUDE_TIERS,
  code_state,
  code_usage_line,
  demo_status_line,
  NEW_CODE,
  new_code_request,
  WORKS_FOR,
  type ClaudeTier,
  type NewCodeForm,
} from './demo-codes-model';
import { PanelError, ReadState, useBusy, usePanelRead } from './panel-frame';

import './presets-demo.css';
import { ErrorLine } from '../../ui/error-line';

interface Joined {
  name: string | null;
  until: string | null;
  phone: string | null;
  phoneTunnel: boolean;
  restart: boolean;
  warnings: string[];
}

const local_date = (at: string) => new Date(at).toLocaleDateString();
const local_time = (at: string) => new Date(at).toLocaleString();

/** The tester's side: join a code someone lent, and what it still allows today. */
export function DemoJoinForm({ onJoined }: { onJoined?: () => void }) {
  const store = useVantrelStore();
  const api = store.api;
  const has = store.offers;
  const [open, setOpen] = useState(false);
  const [split, setSplit] = useState(false);
  const [url, setUrl] = useState('');
  const secret = useSecret();
  const [joined, setJoined] = useState<Joined | null>(null);
  const [status, setStatus] = useState<DemoStatus | null>(null);
  const busy = useBusy();
  const restart = useSupervisorRestart();
  const urlId = useId();
  const headingId = useId();
  if (!has('joinDemo')) return null;

  const readStatus = () => {
    if (!has('demoStatus')) return;
    api.demoStatus().then(
      (s: DemoStatus) => setStatus(s),
      () => {},
    );
  };
  const join = () =>
    void busy.run('join', async () => {
      const typed = secret.value.trim();
      if (!typed || (split && !url.trim())) throw new Error(split ? 'Give the demo proxy URL and the code.' : 'Paste the demo code first.');
      const reply = await secret.submit((value) =>
        api.joinDemo(split ? { url: url.trim(), code: value.trim() } : { combined: value.trim() }),
      );
      const a = reply.allowance;
      setJoined({
        name: a?.name ?? reply.endpoint ?? null,
        until: a?.expiresAt ?? null,
        phone: reply.phoneUrl ?? null,
        phoneTunnel: a?.limits.phone === true,
        restart: reply.restartRequired,
        warnings: reply.warnings,
      });
      setUrl('');
      await store.refreshEndpoints();
      readStatus();
      onJoined?.();
    });

  return (
    <section className="settings-stack" aria-labelledby={open ? headingId : undefined}>
      {!open ? (
        <span className="settings-panel__row">
          <Button
            variant="ghost"
            aria-expanded={false}
            onClick={() => {
              setOpen(true);
              readStatus();
            }}
          >
            Have a demo code?
          </Button>
        </span>
      ) : (
        <form
          className="settings-stack"
          aria-label="Use a demo code"
          onSubmit={(e) => {
            e.preventDefault();
            join();
          }}
        >
          <h5 id={headingId} className="settings-panel__heading">
            Use a demo code
          </h5>
          <p className="settings-panel__muted">
            Someone running Vantrel can lend you their models for testing. Paste the code they gave you; it is checked before anything is added, and kept in your vault.
          </p>
          <span className="settings-panel__row">
            <Button
              size="sm"
              variant="ghost"
              onClick={() => {
                setSplit((s) => !s);
                secret.clear();
                busy.setError(null);
              }}
            >
              {split ? 'I have one string' : 'I have a URL and a code'}
            </Button>
          </span>
          {split && (
            <span className="settings-panel__field">
              <label htmlFor={urlId}>Demo proxy URL</label>
              <input id={urlId} type="url" value={url} placeholder="https://" onChange={(e) => setUrl(e.target.value)} />
            </span>
          )}
          <SecretField label={split ? 'Code' : 'Demo code'} value={secret.value} onChange={secret.set} disabled={busy.busy !== null} autoFocus />
          <PanelError error={busy.error && secret.redact(busy.error)} />
          <span className="settings-panel__row">
            <Button type="submit" variant="primary" disabled={busy.busy !== null}>
              {busy.busy === 'join' ? 'Checking…' : 'Check and use'}
            </Button>
          </span>
        </form>
      )}
      {joined && (
        <div role="status" className="settings-stack">
          <p>
            Joined as {joined.name ?? 'a tester'}
            {joined.until ? `, until ${local_date(joined.until)}` : ''}
          </p>
          {joined.phone ? (
            <p className="settings-panel__muted">Your phone reaches this Vantrel at {joined.phone}</p>
          ) : (
            joined.phoneTunnel && <p className="settings-panel__muted">Your phone tunnel is set up. The models wait for the code owner’s machine.</p>
          )}
          {joined.warnings.map((w) => (
            <p key={w} className="settings-panel__muted">
              {w}
            </p>
          ))}
          {joined.restart && <RestartNotice text="Restart Vantrel to use everything the code allows." restart={restart} />}
        </div>
      )}
      {status && status.state !== 'none' && (
        <div className="settings-stack">
          <p className="settings-panel__muted">{demo_status_line(status)}</p>
          {status.relay && (
            <p className="settings-panel__muted">
              Phone relay: {status.relay.state}
              {status.relay.message ? ` · ${status.relay.message}` : ''}
            </p>
          )}
          {ask_for_new_code(status) && <p>Ask the person who gave it to you for a new code.</p>}
        </div>
      )}
    </section>
  );
}

/** The developer's side: where testers reach this machine, the codes lent, and a new one. */
export function DemoCodesPanel() {
  const api = useApi();
  const has = useOffers();
  const proxy = usePanelRead<{ listen: string | null; url: string | null }>(() => api.getDemoProxy());
  const codes = usePanelRead<{ codes: DemoCode[] }>(() => api.listDemoCodes());
  const [revoking, setRevoking] = useState<DemoCode | null>(null);
  const [made, setMade] = useState<{ name: string; secret: string; combined: string | null; includes: string[]; skipped: string[] } | null>(null);
  const busy = useBusy();
  const now = useNow(60_000);
  return (
    <div className="settings-stack">
      <span className="settings-panel__row">
        <h4 className="settings-panel__heading">Demo codes</h4>
        <Badge tone="warning">developer only</Badge>
      </span>
      <p className="settings-panel__muted">
        A demo code lets a tester’s own Vantrel use your local model, and Claude through your API key if you allow it, for free. Each code has its own daily
        limits and stops at its expiry or when you revoke it.
      </p>
      {proxy.data && (
        <p className="settings-panel__muted">
          The demo proxy listens on {proxy.data.listen ?? 'no address'}
          {proxy.data.url ? `; testers reach it at ${proxy.data.url}` : ''}.
        </p>
      )}
      {has('getDemoTunnel') && <TunnelSection />}
      <section className="settings-stack" aria-label="Your codes">
        <h5 className="settings-panel__heading">Your codes</h5>
        <ReadState read={codes} things="demo codes" />
        {codes.data && codes.data.codes.length === 0 && <p className="settings-panel__muted">No demo code yet.</p>}
        {codes.data && codes.data.codes.length > 0 && (
          <ul className="settings-panel__list" aria-label="Demo codes">
            {codes.data.codes.map((c) => {
              const state = code_state(c, now);
              return (
                <li key={c.name} className="settings-panel__item" aria-label={c.name}>
                  <span className="settings-panel__row">
                    <strong>{c.name}</strong>
                    <Badge tone={state === 'live' ? 'success' : 'neutral'}>{state}</Badge>
                  </span>
                  <span className="settings-panel__muted">{code_usage_line(c, local_time(c.expiresAt))}</span>
                  {c.phone && (
                    <span className="settings-panel__muted">
                      Phone tunnel: {c.phone.state === 'not_synced' ? 'Not synced' : c.phone.hostname ?? c.phone.state}
                      {c.phone.problem ? ` · ${c.phone.problem}` : ''}
                    </span>
                  )}
                  {state !== 'revoked' && has('revokeDemoCode') && (
                    <span className="settings-panel__row">
                      <Button size="sm" variant="danger" aria-label={`Revoke ${c.name}`} disabled={busy.busy !== null} onClick={() => setRevoking(c)}>
                        Revoke
                      </Button>
                    </span>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </section>
      <PanelError error={busy.error} />
      {made ? (
        <ShownOnce made={made} onDone={() => setMade(null)} />
      ) : (
        <NewCode
          onMade={(m) => {
            setMade(m);
            void codes.reload();
          }}
        />
      )}
      {revoking && (
        <ConfirmDialog
          title={`Revoke ${revoking.name}?`}
          message="It stops working at once, mid-request too."
          confirmLabel="Revoke"
          danger
          onCancel={() => setRevoking(null)}
          onConfirm={() => {
            const name = revoking.name;
            setRevoking(null);
            void busy.run('revoke', async () => {
              await api.revokeDemoCode(name);
              await codes.reload();
            });
          }}
        />
      )}
    </div>
  );
}

function TunnelSection() {
  const api = useApi();
  const tunnel = usePanelRead<DemoProxy>(() => api.getDemoTunnel());
  const [models, setModels] = useState('');
  const [relay, setRelay] = useState('');
  const token = useSecret();
  const busy = useBusy();
  const modelsId = useId();
  const relayId = useId();
  const t = tunnel.data;
  const set = t !== null && (t.proxyUrl !== null || t.relayUrl !== null);
  return (
    <section className="settings-stack" aria-label="Cloudflare tunnel">
      <h5 className="settings-panel__heading">Cloudflare tunnel</h5>
      <ReadState read={tunnel} things="tunnel" />
      {t && set && (
        <>
          <dl className="settings-dl">
            <dt>Models</dt>
            <dd>{t.proxyUrl ?? 'not set'}</dd>
            <dt>Phone relay</dt>
            <dd>{t.relayUrl ?? 'not set'}</dd>
          </dl>
          <span className="settings-panel__row">
            <Button
              variant="danger"
              disabled={busy.busy !== null}
              onClick={() =>
                void busy.run('remove', async () => {
                  await api.teardownDemoTunnel();
                  await tunnel.reload();
                })
              }
            >
              Remove tunnel
            </Button>
            <span className="settings-panel__muted">Stops cloudflared and deletes the tunnel and its DNS records.</span>
          </span>
        </>
      )}
      {t && !set && (
        <form
          className="settings-stack"
          aria-label="Set up the tunnel"
          onSubmit={(e) => {
            e.preventDefault();
            void busy.run('setup', async () => {
              const typed = token.value.trim();
              await token.submit((value) =>
                api.setupDemoTunnel({ proxyHost: models.trim(), relayHost: relay.trim(), ...(typed ? { token: value.trim() } : {}) }),
              );
              await tunnel.reload();
            });
          }}
        >
          <span className="settings-panel__field">
            <label htmlFor={modelsId}>Name for your models</label>
            <input id={modelsId} type="text" value={models} placeholder="models.example.com" onChange={(e) => setModels(e.target.value)} />
          </span>
          <span className="settings-panel__field">
            <label htmlFor={relayId}>Name for your own phone’s relay</label>
            <input id={relayId} type="text" value={relay} placeholder="relay.example.com" onChange={(e) => setRelay(e.target.value)} />
          </span>
          <SecretField
            label={`Cloudflare API token${t.tokenStored ? ' (one is stored; leave empty to keep it)' : ''}`}
            value={token.value}
            onChange={token.set}
            hint={t.tokenStored ? undefined : 'Or store it first with vantrel secret set.'}
          />
          <PanelError error={busy.error && token.redact(busy.error)} />
          <span className="settings-panel__row">
            <Button type="submit" variant="primary" disabled={busy.busy !== null}>
              {busy.busy === 'setup' ? 'Setting up…' : 'Set up tunnel'}
            </Button>
          </span>
        </form>
      )}
      {t && set && <PanelError error={busy.error} />}
    </section>
  );
}

function NewCode({ onMade }: { onMade: (m: { name: string; secret: string; combined: string | null; includes: string[]; skipped: string[] }) => void }) {
  const api = useApi();
  const endpoints = useStoreSelector((s) => s.endpoints);
  const [form, setForm] = useState<NewCodeForm>(NEW_CODE);
  const [error, setError] = useState<string | null>(null);
  const busy = useBusy();
  const ids = { name: useId(), hours: useId(), claude: useId(), claudeUsd: useId(), paid: useId(), tokens: useId(), models: useId() };
  const set = (patch: Partial<NewCodeForm>) => {
    setForm((f) => ({ ...f, ...patch }));
    setError(null);
  };
  // What can be shared as of now: the models on the local servers.
  const shared = endpoints
    .filter((e) => e.name !== 'claude' && !e.name.startsWith('claude@') && !e.name.startsWith('demo'))
    .flatMap((e) => (e.health?.models ?? []).map((m) => `${e.name}:${m}`));
  const make = () => {
    const checked = new_code_request(form, shared);
    if ('error' in checked) {
      setError(checked.error);
      return;
    }
    void busy.run('make', async () => {
      const reply = await api.createDemoCode(checked.request);
      onMade({
        name: reply.code.name,
        secret: reply.secret,
        combined: reply.combined,
        includes: reply.code.models.map((m: { id: string }) => m.id),
        skipped: (reply.skipped ?? []).map((s: { model: string; reason: string }) => `${s.model}: ${s.reason}`),
      });
      setForm(NEW_CODE);
    });
  };
  return (
    <form
      className="settings-stack"
      aria-label="New code"
      onSubmit={(e) => {
        e.preventDefault();
        make();
      }}
    >
      <h5 className="settings-panel__heading">New code</h5>
      <span className="settings-panel__field">
        <label htmlFor={ids.name}>Who it is for</label>
        <input id={ids.name} type="text" value={form.name} placeholder="alex" onChange={(e) => set({ name: e.target.value })} />
      </span>
      <span className="settings-panel__field">
        <label htmlFor={ids.hours}>Works for</label>
        <select id={ids.hours} value={form.hours} onChange={(e) => set({ hours: Number(e.target.value) })}>
          {WORKS_FOR.map(([h, text]) => (
            <option key={h} value={h}>
              {text}
            </option>
          ))}
        </select>
      </span>
      <fieldset className="settings-stack">
        <legend className="settings-panel__heading">Models</legend>
        {(
          [
            ['all', 'Every model you have set up that can be shared, as of now'],
            ['coder', 'Your local coder model'],
          ] as const
        ).map(([value, text]) => (
          <label key={value} className="settings-check">
            <input type="radio" name={ids.models} checked={form.models === value} onChange={() => set({ models: value })} />
            <span className="settings-check__label">{text}</span>
          </label>
        ))}
      </fieldset>
      <span className="settings-panel__field">
        <label htmlFor={ids.claude}>Claude</label>
        <select id={ids.claude} value={form.claude} onChange={(e) => set({ claude: e.target.value as ClaudeTier })}>
          {CLAUDE_TIERS.map(([value, text]) => (
            <option key={value} value={value}>
              {text}
            </option>
          ))}
        </select>
      </span>
      {form.claude !== 'none' && (
        <div className="settings-stack">
          <label className="settings-check">
            <input type="checkbox" checked={form.claudeLimited} onChange={(e) => set({ claudeLimited: e.target.checked })} />
            <span className="settings-check__label">Limit Claude per day</span>
          </label>
          {form.claudeLimited ? (
            <span className="settings-panel__field">
              <label htmlFor={ids.claudeUsd}>Claude dollars a day</label>
              <input id={ids.claudeUsd} type="number" min={0} step={0.01} value={form.claudeUsd} onChange={(e) => set({ claudeUsd: e.target.value })} />
            </span>
          ) : (
            <ErrorLine error="No daily limit: a leaked code can spend without limit on your API key until you revoke it or it expires. Your backstop is a spend limit in the Anthropic console." className="settings-panel__error" />
          )}
        </div>
      )}
      <span className="settings-panel__field">
        <label htmlFor={ids.paid}>Dollars a day on paid models</label>
        <input id={ids.paid} type="number" min={0} step={0.01} value={form.paidUsd} onChange={(e) => set({ paidUsd: e.target.value })} />
      </span>
      <label className="settings-check">
        <input type="checkbox" checked={form.phone} onChange={(e) => set({ phone: e.target.checked })} />
        <span className="settings-check__label">A phone tunnel on their machine, when a Worker is deployed</span>
      </label>
      <span className="settings-panel__field">
        <label htmlFor={ids.tokens}>Tokens a day (Claude not counted)</label>
        <input id={ids.tokens} type="number" min={1000} step={1000} value={form.tokens} onChange={(e) => set({ tokens: e.target.value })} />
      </span>
      <ErrorLine error={error} className="settings-panel__error" />
      <PanelError error={busy.error} />
      <span className="settings-panel__row">
        <Button type="submit" variant="primary" disabled={busy.busy !== null}>
          {busy.busy === 'make' ? 'Making…' : 'Make code'}
        </Button>
      </span>
    </form>
  );
}

/** The new code, once: only its hash stays with the Supervisor, and nothing of it stays here after "Done". */
function ShownOnce({ made, onDone }: { made: { name: string; secret: string; combined: string | null; includes: string[]; skipped: string[] }; onDone: () => void }) {
  const [copied, setCopied] = useState(false);
  const ref = useRef<HTMLElement>(null);
  // the form it replaces had the focus; keyboard users land on the code
  useEffect(() => ref.current?.focus(), []);
  const text = made.combined ?? made.secret;
  return (
    <section ref={ref} tabIndex={-1} className="settings-stack settings-panel__banner settings-demo__once" aria-label={`Code for ${made.name}`}>
      <p>Code for {made.name} — shown once; Vantrel keeps only its hash. Send it privately.</p>
      <code className="settings-demo__secret" aria-label="The new code">
        {text}
      </code>
      <p className="settings-panel__muted">Includes: {made.includes.length > 0 ? made.includes.join(', ') : 'no model'}</p>
      {made.skipped.length > 0 && <p className="settings-panel__muted">Leaves out: {made.skipped.join('; ')}</p>}
      <span className="settings-panel__row">
        <Button
          onClick={() =>
            void navigator.clipboard?.writeText(text).then(
              () => setCopied(true),
              () => {},
            )
          }
        >
          {copied ? 'Copied' : 'Copy'}
        </Button>
        <Button variant="primary" onClick={onDone}>
          Done
        </Button>
      </span>
    </section>
  );
}

