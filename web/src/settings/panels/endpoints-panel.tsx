import { useId, useState } from 'react';

import type { Endpoint } from '../../api/records/models';
import { relative_time } from '../../model/format';
import { is_local_address } from '../../model/model-refs';
import { AddModelForm } from '../../screens/models/add-model-form';
import { HardwareAdvice } from '../../screens/models/hardware-advice';
import { useNow, useStoreSelector, useSupervisorRestart, useVantrelStore } from '../../store/hooks';
import { Badge, Button, ConfirmDialog, RestartNotice } from '../../ui';
import { check_limits, limits_form, limits_line, type LimitInput, type LimitsForm } from './limits';
import { PanelError, useBusy } from './panel-frame';
import { DemoJoinForm } from './demo-codes-panel';
import { ErrorLine } from '../../ui/error-line';

const cloud = (name: string) => name === 'claude' || name.startsWith('claude@');

function health_line(e: Endpoint, now: number): string {
  const h = e.health;
  if (!h) return 'Not checked yet';
  const when = `checked ${relative_time(h.checkedAt, now)}`;
  if (!h.ok) return `Down: ${h.error || 'no answer'} (${when})`;
  const n = h.models.length;
  return `Healthy, ${h.latencyMs ?? 0} ms, ${n} ${n === 1 ? 'model' : 'models'} (${when})`;
}

function billing_note(e: Endpoint): string | null {
  if (e.selfHosted === true || e.billing === 'self_hosted' || is_local_address(e.baseUrl)) return 'Your own server, not billed.';
  if (e.billing === 'unknown' || e.billing === undefined) {
    return 'A public address: Vantrel cannot tell whether it bills, so demo keys leave it out until you say under Edit limits.';
  }
  return null;
}

export function EndpointsPanel() {
  const store = useVantrelStore();
  const api = store.api;
  const endpoints = useStoreSelector((s) => s.endpoints).filter((e) => !cloud(e.name));
  const now = useNow(10_000);
  const [editing, setEditing] = useState<string | null>(null);
  // The endpoint whose editor just closed: its Edit limits button, drawn again, takes the focus back.
  const [closed, setClosed] = useState<string | null>(null);
  const [removing, setRemoving] = useState<Endpoint | null>(null);
  const [removed, setRemoved] = useState<string[]>([]);
  const restart = useSupervisorRestart();
  const [adding, setAdding] = useState(true);
  // Set once an endpoint was added: the form shown with the panel leaves the focus alone, but Add another
  // takes it from the form that leaves, and a form it opens takes it from Add another.
  const [added, setAdded] = useState(false);
  const busy = useBusy();
  return (
    <div className="settings-stack">
      <h4 className="settings-panel__heading">Model endpoints</h4>
      <p className="settings-panel__muted">
        Local or remote model servers that do the drafting and testing. Which model takes each role, and each model’s self-test scores, are on the{' '}
        <a href="#/models">Models screen</a>
      </p>
      {endpoints.length === 0 ? (
        <p className="settings-panel__muted">No endpoint yet. Add one below.</p>
      ) : (
        <ul className="settings-panel__list" aria-label="Configured endpoints">
          {endpoints.map((e) => {
            const gone = removed.includes(e.name);
            return (
              <li key={e.name} className="settings-panel__item">
                <div className="settings-panel__row">
                  <strong>{e.name}</strong>
                  <Badge tone={gone ? 'warning' : !e.health ? 'neutral' : e.health.ok ? 'success' : 'danger'}>
                    {gone ? 'removed, applies after restart' : !e.health ? 'unchecked' : e.health.ok ? 'healthy' : 'down'}
                  </Badge>
                  <span className="settings-panel__muted">{e.baseUrl}</span>
                </div>
                <span className="settings-panel__muted">{health_line(e, now)}</span>
                {e.limits && <span className="settings-panel__muted">{limits_line(e.limits)}</span>}
                {billing_note(e) && <span className="settings-panel__muted">{billing_note(e)}</span>}
                {gone && <RestartNotice text={`Commented out of config.toml. Restart the Supervisor to stop using ${e.name}`} restart={restart} />}
                {editing === e.name ? (
                  <LimitsEditor
                    endpoint={e}
                    onDone={() => {
                      setEditing(null);
                      setClosed(e.name);
                    }}
                  />
                ) : (
                  !gone && (
                    <div className="settings-panel__row">
                      <Button size="sm" autoFocus={closed === e.name} onClick={() => setEditing(e.name)}>
                        Edit limits
                      </Button>
                      <Button
                        size="sm"
                        disabled={busy.busy !== null}
                        onClick={() =>
                          void busy.run(`test-${e.name}`, async () => {
                            await api.checkEndpoint(e.name);
                            await store.refreshEndpoints();
                          })
                        }
                      >
                        {busy.busy === `test-${e.name}` ? 'Testing…' : 'Test'}
                      </Button>
                      <Button size="sm" variant="danger" disabled={busy.busy !== null} onClick={() => setRemoving(e)}>
                        {busy.busy === `remove-${e.name}` ? 'Removing…' : 'Remove'}
                      </Button>
                    </div>
                  )
                )}
              </li>
            );
          })}
        </ul>
      )}
      <PanelError error={busy.error} />
      {removing && (
        <ConfirmDialog
          title={`Remove ${removing.name}?`}
          message={
            removing.name.startsWith('demo')
              ? `Remove ${removing.name}? Vantrel stops using the demo code's models now. The code itself stays: join it again below to bring them back.`
              : `Vantrel stops using ${removing.name}; its block in config.toml is commented out.`
          }
          confirmLabel="Remove"
          onCancel={() => setRemoving(null)}
          onConfirm={() => {
            const name = removing.name;
            setRemoving(null);
            void busy.run(`remove-${name}`, async () => {
              await api.removeEndpoint(name);
              setRemoved((r) => [...r, name]);
            });
          }}
        />
      )}
      <section className="settings-stack" aria-label="Hardware">
        <h4 className="settings-panel__heading">Hardware</h4>
        <HardwareAdvice compact />
      </section>
      <section className="settings-stack" aria-label="Add an endpoint">
        <h4 className="settings-panel__heading">Add an endpoint</h4>
        {adding ? (
          <AddModelForm
            advice={false}
            autoFocus={added}
            onAdded={() => {
              setAdding(false);
              setAdded(true);
            }}
          />
        ) : (
          <Button autoFocus={added} onClick={() => setAdding(true)}>
            Add another
          </Button>
        )}
        <DemoJoinForm />
      </section>
    </div>
  );
}

function Duration({ label, input, onChange, disabled, autoFocus }: { label: string; input: LimitInput; onChange: (i: LimitInput) => void; disabled?: boolean; autoFocus?: boolean }) {
  const id = useId();
  return (
    <span className="settings-panel__row">
      <label htmlFor={id}>{label}</label>
      <input id={id} type="text" inputMode="decimal" size={6} value={input.value} disabled={disabled} autoFocus={autoFocus} onChange={(e) => onChange({ ...input, value: e.target.value })} />
      <select aria-label={`${label} unit`} value={input.unit} disabled={disabled} onChange={(e) => onChange({ ...input, unit: e.target.value === 'minutes' ? 'minutes' : 'seconds' })}>
        <option value="seconds">seconds</option>
        <option value="minutes">minutes</option>
      </select>
    </span>
  );
}

/** The request limits of one endpoint, checked before they are saved. */
export function LimitsEditor({ endpoint, onDone }: { endpoint: Endpoint; onDone: () => void }) {
  const store = useVantrelStore();
  const api = store.api;
  const [form, setForm] = useState<LimitsForm>(() => limits_form(endpoint.limits, endpoint.selfHosted));
  const [error, setError] = useState<string | null>(null);
  const busy = useBusy();
  const contextId = useId();
  const whoId = useId();
  const set = (change: Partial<LimitsForm>) => {
    setForm((f) => ({ ...f, ...change }));
    setError(null);
  };
  const save = () => {
    const checked = check_limits(form);
    if ('error' in checked) {
      setError(checked.error);
      return;
    }
    void busy.run('save', async () => {
      await api.updateEndpointLimits(endpoint.name, checked.body);
      await store.refreshEndpoints();
      onDone();
    });
  };
  return (
    <form
      className="settings-stack"
      aria-label="Request limits"
      onSubmit={(e) => {
        e.preventDefault();
        save();
      }}
    >
      <h5 className="settings-panel__heading">Request limits</h5>
      <p className="settings-panel__muted">Saved to this endpoint’s entry in config.toml; new requests use them at once.</p>
      {/* The button that opened the form is gone: the focus starts in its first field. */}
      <Duration label="Idle timeout" input={form.idle} onChange={(idle) => set({ idle })} autoFocus />
      <Duration label="First-byte timeout" input={form.first} onChange={(first) => set({ first })} />
      <Duration label="Total time" input={form.total} onChange={(total) => set({ total })} disabled={form.noTotal} />
      <label className="settings-check">
        <input type="checkbox" checked={form.noTotal} onChange={(e) => set({ noTotal: e.target.checked })} />
        <span>No limit on total time</span>
      </label>
      <span className="settings-panel__field">
        <label htmlFor={contextId}>Context (tokens, empty = automatic)</label>
        <input id={contextId} type="text" inputMode="numeric" value={form.context} onChange={(e) => set({ context: e.target.value })} />
      </span>
      <span className="settings-panel__field">
        <label htmlFor={whoId}>Who runs this server?</label>
        <select id={whoId} value={form.who} onChange={(e) => set({ who: e.target.value as LimitsForm['who'] })}>
          <option value="auto">Decide from its address</option>
          <option value="self">My own server, not billed</option>
          <option value="billed">A service that bills</option>
        </select>
      </span>
      {form.who === 'billed' && <p className="settings-panel__muted">This is a paid API: demo keys count it in dollars.</p>}
      <ErrorLine error={error} className="settings-panel__error" />
      <PanelError error={busy.error} />
      <div className="settings-panel__row">
        <Button type="submit" variant="primary" disabled={busy.busy !== null}>
          Save limits
        </Button>
        <Button onClick={onDone}>Cancel</Button>
      </div>
    </form>
  );
}
