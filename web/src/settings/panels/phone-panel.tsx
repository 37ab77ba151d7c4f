import { useId, useState } from 'react';

import type { Device, Relay } from '../../api/records/devices';
import type { SystemCheck } from '../../api/records/system';
import { relative_time } from '../../model/format';
import { check_http_url } from '../../model/validators';
import { Button, FieldRefusal, RestartNotice } from '../../ui';
import { useApi, useNow, useOffers } from '../../store/hooks';
import { PanelError, ReadState, useBusy, useConfirm, usePanelRead, type PanelRead } from './panel-frame';
import { PhonePairing } from './phone-pairing';
import './reach-panels.css';
import type { ApiMethods } from '../../store/client';

export const AGE_REFRESH_MS = 30_000;

type Mode = 'off' | 'vpn' | 'cloudflare_tunnel' | 'own_host';

const MODES: readonly { mode: Mode; label: string; help: string; listen: string | null }[] = [
  { mode: 'off', label: 'Off', help: 'No phone link. Nothing listens for a phone.', listen: null },
  {
    mode: 'vpn',
    label: 'This machine, over my LAN or VPN',
    help: 'Tailscale, WireGuard or your home network. Vantrel listens on the address you give and never starts the VPN.',
    listen: '100.101.102.103:8790',
  },
  {
    mode: 'cloudflare_tunnel',
    label: 'This machine, through my Cloudflare tunnel',
    help: 'You run cloudflared with your own account; it forwards your hostname to Vantrel’s relay port.',
    listen: '127.0.0.1:8790',
  },
  { mode: 'own_host', label: 'My own relay', help: 'A relay you run yourself, for example on a small VPS.', listen: null },
];

// Tunnels a demo code or the developer's demo set up carry the phone without a mode of their own here.
const CARRIED: Readonly<Record<string, string>> = { tester_tunnel: 'Demo code', demo_tunnel: 'Developer' };

export const SAVED_TEXT = 'Saved. It applies after a restart; phones paired through another address scan a new code.';

/** "paired, last seen 5m ago, notifications on" and the like. */
export function device_line(d: Device, now: number): string {
  const state = d.revokedAt ? 'revoked' : d.kind === 'watch' ? 'Apple Watch, paired' : 'paired';
  return (
    state +
    (d.lastSeenAt ? `, last seen ${relative_time(d.lastSeenAt, now)}` : '') +
    (d.push && !d.revokedAt ? ', notifications on' : '') +
    (!d.highRiskApprovals && !d.revokedAt ? ', cannot approve high-risk actions' : '')
  );
}

const listen_of = (r: Relay) => (r.listener ? `${r.listener.host}:${r.listener.port}` : '');

export function PhonePanel() {
  const api = useApi();
  const has = useOffers();
  const relay = usePanelRead<Relay>(() => api.getRelay());
  const devices = usePanelRead<{ devices: Device[] }>(() => api.listDevices());
  return (
    <div className="settings-stack">
      <ReadState read={relay} things="phone path" />
      {relay.data && <PhonePath relay={relay.data} reload={relay.reload} canRestart={has('restartSupervisor')} api={api} />}
      <PairedPhones read={devices} api={api} />
      {relay.data && <PhonePairing relay={relay.data} known={devices.data?.devices ?? null} reloadDevices={devices.reload} api={api} />}
    </div>
  );
}


function PhonePath({ relay, reload, canRestart, api }: { relay: Relay; reload: () => Promise<unknown>; canRestart: boolean; api: ApiMethods }) {
  const [mode, setMode] = useState<Relay['mode']>(relay.mode);
  const [url, setUrl] = useState(relay.phoneUrl ?? '');
  const [bind, setBind] = useState(listen_of(relay));
  const [saved, setSaved] = useState(false);
  const [checks, setChecks] = useState<SystemCheck[] | null>(null);
  const busy = useBusy();
  const id = useId();
  const chosen = MODES.find((m) => m.mode === mode);
  const disabled = busy.busy !== null;
  const urlRefusal = mode !== 'off' && chosen ? check_http_url(url, { required: false }) : null;
  const save = () => {
    if (urlRefusal !== null) return;
    void busy.run('save', async () => {
      const body: { mode: Relay['mode']; url?: string; bind?: string } = { mode };
      if (mode !== 'off' && url.trim()) body.url = url.trim();
      if (chosen?.listen && bind.trim()) body.bind = bind.trim();
      const answer = await api.setRelay(body);
      setSaved(answer.restartRequired);
      setChecks(null);
      await reload();
    });
  };
  return (
    <section className="settings-stack" aria-label="How your phone reaches this machine">
      <form
        className="settings-stack"
        onSubmit={(e) => {
          e.preventDefault();
          save();
        }}
      >
        <fieldset className="settings-stack" disabled={disabled}>
          <legend className="settings-panel__heading">How your phone reaches this machine</legend>
          {CARRIED[relay.mode] && (
            <p className="settings-panel__muted">
              {CARRIED[relay.mode]}: its tunnel carries your phone{relay.phoneUrl ? ` at ${relay.phoneUrl}` : ''}.
            </p>
          )}
          {MODES.map((m) => (
            <label key={m.mode} className="settings-check">
              <input type="radio" name={`${id}-mode`} value={m.mode} checked={mode === m.mode} onChange={() => setMode(m.mode)} />
              <span>
                <span className="settings-check__label">{m.label}</span>
                <span className="settings-check__help">{m.help}</span>
              </span>
            </label>
          ))}
          {mode !== 'off' && chosen && (
            <span className="settings-panel__row reach-panel__add">
              <span className="settings-panel__field reach-panel__grow">
                <label htmlFor={`${id}-url`}>Address phones use</label>
                <input
                  id={`${id}-url`}
                  type="url"
                  value={url}
                  placeholder="https://phone.example.com"
                  aria-invalid={urlRefusal !== null}
                  aria-describedby={urlRefusal ? `${id}-url-refusal` : undefined}
                  onChange={(e) => setUrl(e.target.value)}
                />
                <FieldRefusal id={`${id}-url-refusal`} text={urlRefusal} />
              </span>
              {chosen.listen && (
                <span className="settings-panel__field">
                  <label htmlFor={`${id}-bind`}>Listen on</label>
                  <input id={`${id}-bind`} type="text" value={bind} placeholder={chosen.listen} onChange={(e) => setBind(e.target.value)} />
                </span>
              )}
            </span>
          )}
          <span className="settings-panel__row">
            <Button type="submit" size="sm" variant="primary" disabled={urlRefusal !== null}>
              {busy.busy === 'save' ? 'Saving…' : 'Save'}
            </Button>
            <Button
              size="sm"
              onClick={() => void busy.run('check', async () => setChecks((await api.checkRelay()).checks))}
            >
              {busy.busy === 'check' ? 'Checking…' : 'Check this path'}
            </Button>
          </span>
        </fieldset>
      </form>
      {saved && <RestartNotice text={SAVED_TEXT} restart={canRestart ? () => api.restartSupervisor() : undefined} />}
      {checks && (
        <ul className="settings-panel__list" aria-label="Phone path checks">
          {checks.map((c) => (
            <li key={c.id} className={`reach-panel__check-${c.status}`}>
              <span aria-hidden="true">{c.status === 'ok' ? '✓' : c.status === 'warn' ? '!' : '✗'}</span> {c.title}: {c.detail}
              {c.status !== 'ok' && c.fix && <span className="settings-panel__muted"> {c.fix}</span>}
            </li>
          ))}
        </ul>
      )}
      <PanelError error={busy.error} />
    </section>
  );
}

function PairedPhones({ read, api }: { read: PanelRead<{ devices: Device[] }>; api: ApiMethods }) {
  const now = useNow(AGE_REFRESH_MS);
  const busy = useBusy();
  const { confirm, dialog } = useConfirm();
  const list = read.data?.devices ?? [];
  return (
    <section className="settings-stack" aria-label="Paired phones">
      <h4 className="settings-panel__heading">Paired phones</h4>
      <p className="settings-panel__muted">
        Phones that can see your tasks and approve from anywhere. Revoking one refuses its messages from then on; pair it again with a new code.
      </p>
      <ReadState read={read} things="paired phones" />
      {read.data &&
        (list.length === 0 ? (
          <p className="settings-panel__muted">No phone is paired yet.</p>
        ) : (
          <ul className="settings-panel__list">
            {list.map((d) => (
              <li key={d.id} className="reach-panel__note settings-panel__row" aria-label={d.name}>
                <strong>{d.name}</strong>
                <span className="settings-panel__muted reach-panel__grow">{device_line(d, now)}</span>
                {!d.revokedAt && (
                  <Button
                    size="sm"
                    aria-label={`Revoke ${d.name}`}
                    disabled={busy.busy !== null}
                    onClick={() =>
                      confirm({
                        title: `Revoke ${d.name}?`,
                        message: 'It stops working at once.',
                        confirm: 'Revoke',
                        run: () =>
                          busy.run(`revoke:${d.id}`, async () => {
                            await api.revokeDevice(d.id);
                            await read.reload();
                          }),
                      })
                    }
                  >
                    Revoke
                  </Button>
                )}
              </li>
            ))}
          </ul>
        ))}
      <PanelError error={busy.error} />
      {dialog}
    </section>
  );
}
