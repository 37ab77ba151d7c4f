import { useEffect, useId, useState } from 'react';

import type { About } from '../../api/records/system';
import { version_mismatch } from '../../api/versions';
import { shell_info } from '../../desktop/shell';
import { useUpdateStatus } from '../../desktop/use-update-status';
import { update_status_store, type UpdateStatus, type UpdateStatusStore } from '../../desktop/update-status';
import { error_message, useStoreSelector } from '../../store/hooks';
import { Button, Spinner } from '../../ui';
import {
  build_detail,
  CHECK_HOURS,
  check_now_disabled,
  download_percent,
  hours_label,
  phase_line,
  update_failure,
} from './about-model';
import { PanelError, useBusy, usePanelApi } from './panel-frame';

const UPDATE_NOTE =
  'Updates are signed; Vantrel checks the signature against the key built into this app and refuses anything else. An update never installs while a task is working: it waits until Vantrel is idle. After the restart the Supervisor starts again on the new version, and the sandbox images update themselves.';

export function AboutPanel({ updates = update_status_store }: { updates?: UpdateStatusStore }) {
  const shell = shell_info();
  return (
    <div className="settings-stack">
      <Versions />
      {shell && <Updates store={updates} />}
      <SandboxImages />
    </div>
  );
}

function Versions() {
  const { call, has } = usePanelApi();
  const [about, setAbout] = useState<About | null>(null);
  const [error, setError] = useState<string | null>(null);
  const shell = shell_info();
  useEffect(() => {
    if (!has('about')) return;
    let live = true;
    call('about').then(
      (a: About) => live && setAbout(a),
      (e: unknown) => live && setError(error_message(e)),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const mismatch = version_mismatch(shell?.version, about?.version);
  return (
    <section className="settings-stack" aria-label="Versions">
      <h4 className="settings-panel__heading">Versions</h4>
      {mismatch && (
        <p role="alert" className="settings-panel__error">
          {mismatch.message}
        </p>
      )}
      {error && !about && (
        <p role="alert" className="settings-panel__error">
          Could not ask the Supervisor: {error}
        </p>
      )}
      <dl className="settings-dl" aria-label="Installed versions">
        {shell && (
          <>
            <dt>Vantrel app</dt>
            <dd>
              {shell.version ?? 'unknown'} · {[build_detail(shell.commit, shell.builtAt), shell.target].filter(Boolean).join(' · ')}
            </dd>
          </>
        )}
        {about ? (
          <>
            <dt>Supervisor</dt>
            <dd>
              {about.version} ·{' '}
              {[
                build_detail(about.build.commit, about.build.builtAt),
                about.engine === 'bundled' ? 'bundled engine' : 'from a source checkout',
                `Node ${about.node}`,
                about.platform,
              ].join(' · ')}
            </dd>
            <dt>CLI</dt>
            <dd>
              {about.version} ·{' '}
              {about.engine === 'bundled'
                ? 'bundled with the app (the same engine); run vantrel --version for one installed separately'
                : 'from the same checkout; run vantrel --version for one installed separately'}
            </dd>
            <dt>Sandbox images</dt>
            <dd>{about.imageRelease ?? 'built locally'} · updated on their own; see Sandbox images below</dd>
          </>
        ) : (
          <>
            <dt>Supervisor</dt>
            <dd>not running</dd>
          </>
        )}
      </dl>
      {!shell && <p className="settings-panel__muted">This window runs in a browser; the desktop app shows its own version here and updates itself.</p>}
    </section>
  );
}

function Updates({ store }: { store: UpdateStatusStore }) {
  const view = useUpdateStatus(store);
  const s = view.status;
  return (
    <section className="settings-stack" aria-label="Updates">
      <h4 className="settings-panel__heading">Updates</h4>
      {!s ? (
        <p className="settings-panel__muted">
          <Spinner label="Asking the app about updates" /> Asking the app about updates
        </p>
      ) : (
        <>
          {!s.enabled ? <p className="settings-panel__muted">Updates are off in this build: {s.reason ?? 'no updater'}</p> : <UpdateState s={s} failure={view.failure} store={store} />}
          <UpdateSettings s={s} store={store} />
        </>
      )}
    </section>
  );
}

function UpdateState({ s, failure, store }: { s: UpdateStatus; failure: string | null; store: UpdateStatusStore }) {
  const [notes, setNotes] = useState(false);
  const line = phase_line(s);
  const percent = download_percent(s);
  const trouble = update_failure(s, failure);
  const hasNotes = !!s.update?.notes.trim();
  return (
    <>
      {s.updatedFrom && <p>Updated from {s.updatedFrom} to {s.current}.</p>}
      {line && <p role="status">{line}</p>}
      {s.phase === 'downloading' && <progress aria-label="Update download" max={100} {...(percent !== null ? { value: percent } : {})} />}
      {trouble && (
        <p role={trouble.muted ? undefined : 'alert'} className={trouble.muted ? 'settings-panel__muted' : 'settings-panel__error'}>
          {trouble.text}
        </p>
      )}
      <p className="settings-panel__muted">{s.lastChecked ? `Last checked ${new Date(s.lastChecked).toLocaleString()}.` : 'Not checked yet.'}</p>
      <div className="settings-panel__row">
        <Button disabled={check_now_disabled(s.phase)} onClick={() => void store.act('check')}>
          Check now
        </Button>
        {s.phase === 'available' && s.update && (
          <Button variant="primary" onClick={() => void store.act('install')}>
            Update app to {s.update.version}
          </Button>
        )}
        {s.phase === 'waiting' && <Button onClick={() => void store.act('cancel')}>Stop waiting</Button>}
        {s.phase === 'installed' && (
          <Button variant="primary" onClick={() => void store.act('restart')}>
            Restart now
          </Button>
        )}
        {hasNotes && (
          <Button aria-expanded={notes} onClick={() => setNotes((n) => !n)}>
            {notes ? 'Hide release notes' : 'Release notes'}
          </Button>
        )}
      </div>
      {notes && hasNotes && (
        <pre className="settings-panel__pre" aria-label="Release notes">
          {s.update!.notes}
        </pre>
      )}
      <p className="settings-panel__muted">{UPDATE_NOTE}</p>
    </>
  );
}

function UpdateSettings({ s, store }: { s: UpdateStatus; store: UpdateStatusStore }) {
  const hoursId = useId();
  const channelId = useId();
  return (
    <div className="settings-stack">
      <label className="settings-check">
        <input type="checkbox" checked={s.check} onChange={(e) => void store.configure({ check: e.target.checked })} />
        <span className="settings-check__label">Check for updates automatically</span>
      </label>
      <div className="settings-panel__row">
        <label htmlFor={hoursId}>Every</label>
        <select
          id={hoursId}
          aria-label="Hours between checks"
          disabled={!s.check}
          value={s.checkHours}
          onChange={(e) => void store.configure({ checkHours: Number(e.target.value) as (typeof CHECK_HOURS)[number] })}
        >
          {CHECK_HOURS.map((h) => (
            <option key={h} value={h}>
              {hours_label(h)}
            </option>
          ))}
        </select>
      </div>
      <div className="settings-panel__row">
        <label htmlFor={channelId}>Channel</label>
        <select
          id={channelId}
          aria-label="Update channel"
          value={s.channel}
          onChange={(e) => void store.configure({ channel: e.target.value === 'beta' ? 'beta' : 'stable' })}
        >
          <option value="stable">Stable</option>
          <option value="beta">Beta (prereleases too)</option>
        </select>
      </div>
    </div>
  );
}

function SandboxImages() {
  const { store, call, has } = usePanelApi();
  const online = useStoreSelector((s) => s.status === 'online');
  const images = useStoreSelector((s) => s.images);
  const busy = useBusy();
  const [reachable, setReachable] = useState<string | null>(null);
  if (!online) return null;
  const updating = images?.phase === 'checking' || images?.phase === 'loading';
  return (
    <section className="settings-stack" aria-label="Sandbox images">
      <h4 className="settings-panel__heading">Sandbox images</h4>
      <dl className="settings-dl">
        <dt>Loaded</dt>
        <dd>{images?.version ?? 'unknown'}</dd>
      </dl>
      {images?.detail && <p className="settings-panel__muted">{images.detail}</p>}
      <div className="settings-panel__row">
        <Button
          disabled={busy.busy !== null || updating}
          onClick={() =>
            void busy.run('images', async () => {
              if (!has('updateImages')) throw new Error('This Supervisor cannot load image releases');
              store.trackImages(await call('updateImages'));
            })
          }
        >
          {updating || busy.busy === 'images' ? 'Updating images…' : 'Update images'}
        </Button>
        <Button
          disabled={busy.busy !== null}
          onClick={() =>
            void busy.run('network', async () => {
              if (!has('networkCheck')) throw new Error('This Supervisor cannot check the connection; update Vantrel');
              const r = (await call('networkCheck')) as { host?: string; ok?: boolean };
              setReachable(r.ok ? `${r.host ?? 'The downloads site'} is reachable.` : `${r.host ?? 'The downloads site'} cannot be reached; the step marked ✗ says why.`);
            })
          }
        >
          {busy.busy === 'network' ? 'Checking…' : 'Check connection'}
        </Button>
      </div>
      {reachable && <p role="status">{reachable}</p>}
      <PanelError error={busy.error} />
    </section>
  );
}
