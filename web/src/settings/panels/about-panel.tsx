import { useEffect, useId, useState } from 'react';

import type { About, NetworkCheck } from '../../api/records/system';
import { version_mismatch } from '../../api/versions';
import { shell_pick_folder } from '../../desktop/pick-folder';
import { shell_info } from '../../desktop/shell';
import { useUpdateStatus } from '../../desktop/use-update-status';
import { update_status_store, type UpdateStatus, type UpdateStatusStore } from '../../desktop/update-status';
import { redact } from '../../model/redact';
import { build_update_diagnostics, image_banner, image_release_files, network_report_lines } from '../../model/settings-texts';
import { error_message, useApi, useOffers, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { Button, Spinner } from '../../ui';
import {
  build_detail,
  CHECK_HOURS,
  check_now_disabled,
  download_percent,
  DOWNLOADS_SITE,
  files_version,
  hours_label,
  phase_line,
  report_app_update,
  report_client,
  update_failure,
} from './about-model';
import { PanelError, useBusy } from './panel-frame';
import { ErrorLine } from '../../ui/error-line';

const UPDATE_NOTE =
  'Updates are signed; Vantrel checks the signature against the key built into this app and refuses anything else. An update never installs while a task is working: it waits until Vantrel is idle. After the restart the Supervisor starts again on the new version, and the sandbox images update themselves.';

type AboutRead = { about: About | null; error: string | null };

export function AboutPanel({ updates = update_status_store, downloadsSite = DOWNLOADS_SITE }: { updates?: UpdateStatusStore; downloadsSite?: string }) {
  const api = useApi();
  const has = useOffers();
  const shell = shell_info();
  const [read, setRead] = useState<AboutRead>({ about: null, error: null });
  useEffect(() => {
    if (!has('about')) return;
    let live = true;
    api.about().then(
      (a: About) => live && setRead({ about: a, error: null }),
      (e: unknown) => live && setRead({ about: null, error: error_message(e) }),
    );
    return () => {
      live = false;
    };
  }, [api, has]);
  return (
    <div className="settings-stack">
      <Versions read={read} />
      {shell && <Updates store={updates} />}
      <SandboxImages about={read.about} updates={shell ? updates : null} downloadsSite={downloadsSite} />
    </div>
  );
}

function Versions({ read }: { read: AboutRead }) {
  const { about, error } = read;
  const shell = shell_info();
  const mismatch = version_mismatch(shell?.version, about?.version);
  return (
    <section className="settings-stack" aria-label="Versions">
      <h4 className="settings-panel__heading">Versions</h4>
      {mismatch && <ErrorLine error={mismatch.message} className="settings-panel__error" />}
      {error && !about && <ErrorLine error={`Could not ask the Supervisor: ${error}`} className="settings-panel__error" />}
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

const IMAGES_BUSY = new Set(['checking', 'downloading', 'loading']);
const FOLDER_TITLE = 'The folder with images.json, images.json.sig and the image archives';

type Release = { state: 'reading' } | { state: 'read'; version: string } | { state: 'failed'; error: string } | { state: 'none' };

function SandboxImages({ about, updates, downloadsSite }: { about: About | null; updates: UpdateStatusStore | null; downloadsSite: string }) {
  const store = useVantrelStore();
  const api = store.api;
  const has = store.offers;
  const online = useStoreSelector((s) => s.status === 'online');
  const images = useStoreSelector((s) => s.images);
  const busy = useBusy();
  const [release, setRelease] = useState<Release>({ state: has('checkImageRelease') ? 'reading' : 'none' });
  const [network, setNetwork] = useState<{ result: NetworkCheck } | { error: string } | null>(null);
  const [report, setReport] = useState<{ text: string; copied: boolean } | null>(null);
  const [files, setFiles] = useState(false);
  const reportId = useId();
  useEffect(() => {
    if (!online || !has('checkImageRelease')) return;
    let live = true;
    api.checkImageRelease().then(
      (r: { version: string }) => live && setRelease({ state: 'read', version: r.version }),
      (e: unknown) => live && setRelease({ state: 'failed', error: error_message(e) }),
    );
    return () => {
      live = false;
    };
  }, [online, api, has]);
  if (!online) return null;

  const shell = shell_info();
  const updating = images !== null && IMAGES_BUSY.has(images.phase);
  const banner = images ? image_banner({ ...images, missing: images.missing ?? [] }) : null;
  const latest = release.state === 'reading' ? '…' : release.state === 'read' ? release.version : (images?.latest ?? 'unknown');
  const published = release.state === 'read' ? release.version : null;
  const load = (source?: string) =>
    busy.run('images', async () => {
      if (!has('updateImages')) throw new Error('This Supervisor cannot load image releases');
      store.trackImages(await api.updateImages(source));
    });
  const checkConnection = () =>
    busy.run('network', async () => {
      setNetwork(null);
      if (!has('networkCheck')) {
        setNetwork({ error: 'This Supervisor cannot check the connection; update Vantrel' });
        return;
      }
      try {
        setNetwork({ result: await api.networkCheck() });
      } catch (e) {
        setNetwork({ error: `Could not run the connection check: ${redact(error_message(e))}` });
      }
    });
  const diagnostics = () =>
    busy.run('report', async () => {
      const text = await build_update_diagnostics(
        {
          about: has('about') ? () => api.about() : undefined,
          imageStatus: has('imageStatus') ? () => api.imageStatus() : undefined,
          checkImageRelease: has('checkImageRelease') ? () => api.checkImageRelease() : undefined,
          networkCheck: has('networkCheck') ? () => api.networkCheck() : undefined,
          systemChecks: has('systemChecks') ? async () => (await api.systemChecks()).checks : undefined,
        },
        {
          app: report_client(shell),
          os: typeof navigator === 'undefined' ? null : navigator.userAgent,
          appUpdate: report_app_update(shell, updates?.getView().status ?? null),
          network: network && 'result' in network ? network.result : undefined,
          now: new Date(),
          redact,
        },
      );
      const copied = await (navigator.clipboard?.writeText(text).then(() => true, () => false) ?? Promise.resolve(false));
      setReport({ text, copied });
    });
  const arch = about?.platform ?? '';
  const version = files_version(published, about?.version, shell?.version);
  return (
    <section className="settings-stack" aria-label="Sandbox images">
      <h4 className="settings-panel__heading">Sandbox images</h4>
      <dl className="settings-dl">
        <dt>Loaded</dt>
        <dd>{images?.version ?? about?.imageRelease ?? 'unknown'}</dd>
        <dt>Latest</dt>
        <dd>{latest}</dd>
        {images?.engine && (
          <>
            <dt>Engine</dt>
            <dd>
              {images.engine.name}
              {images.engine.reason ? ` · Why ${images.engine.name}: ${images.engine.reason}` : ''}
            </dd>
          </>
        )}
      </dl>
      {images?.engine?.warning && <p className="settings-panel__muted">{images.engine.warning}</p>}
      {banner ? (
        <p role={banner.tone === 'danger' ? 'alert' : 'status'} className={banner.tone === 'danger' ? 'settings-panel__error' : undefined}>
          {banner.text}
        </p>
      ) : (
        images?.detail && <p className="settings-panel__muted">{images.detail}</p>
      )}
      {banner?.percent != null && <progress aria-label="Image download" max={100} value={banner.percent} />}
      {release.state === 'failed' && <ErrorLine error={`Could not read the published release: ${release.error}`} className="settings-panel__error" />}
      {images?.lastError && (
        <p className="settings-panel__muted">
          Last error ({new Date(images.lastError.at).toLocaleString()}): {images.lastError.message}
        </p>
      )}
      <div className="settings-panel__row">
        <Button disabled={busy.busy !== null || updating} onClick={() => void load()}>
          {updating || busy.busy === 'images' ? 'Updating images…' : 'Update images'}
        </Button>
        <Button disabled={busy.busy !== null} onClick={() => void checkConnection()}>
          {busy.busy === 'network' ? 'Checking…' : 'Check connection'}
        </Button>
        <Button disabled={busy.busy !== null} onClick={() => void diagnostics()}>
          {busy.busy === 'report' ? 'Collecting…' : 'Copy diagnostics'}
        </Button>
        {shell && (
          <Button
            disabled={busy.busy !== null || updating}
            onClick={() =>
              void busy.run('pick', async () => {
                const folder = await shell_pick_folder(FOLDER_TITLE);
                if (folder) await load(folder);
              })
            }
          >
            Load images from a file…
          </Button>
        )}
      </div>
      <PanelError error={busy.error} />
      {network && 'error' in network && <ErrorLine error={network.error} className="settings-panel__error" />}
      {network && 'result' in network && (
        <div className="settings-stack" role="status" aria-label="Connection check">
          <p>
            {network.result.ok
              ? `${network.result.host} is reachable.`
              : `${network.result.host} cannot be reached; the step marked ✗ says why.`}
          </p>
          <pre className="settings-panel__pre">{redact(network_report_lines(network.result).join('\n'))}</pre>
        </div>
      )}
      {report && (
        <div className="settings-panel__field">
          {report.copied && <p role="status">Copied: paste it into your report</p>}
          <label htmlFor={reportId}>Update diagnostics</label>
          <textarea id={reportId} readOnly rows={12} value={report.text} className="settings-panel__pre" />
        </div>
      )}
      <p className="settings-panel__muted">
        When Vantrel cannot download the images itself, get them in your browser and load them from the folder: the signature and every archive are checked just
        the same.
      </p>
      <span className="settings-panel__row">
        <Button variant="ghost" aria-expanded={files} onClick={() => setFiles((f) => !f)}>
          {files ? 'Hide the files' : 'Show the files to download'}
        </Button>
      </span>
      {files && <ImageFiles site={downloadsSite} version={version} arch={arch} />}
    </section>
  );
}

function ImageFiles({ site, version, arch }: { site: string; version: string; arch: string }) {
  const archName = arch.endsWith('arm64') ? 'arm64' : 'amd64';
  if (!site) {
    const names = image_release_files(version, arch, '').map((f) => f.slice(f.lastIndexOf('/') + 1));
    return (
      <p className="settings-panel__muted">
        This build of Vantrel names no downloads site, so there are no links here. The files are {names.join(', ')} ({archName}); ask whoever gave you
        Vantrel where to get them.
      </p>
    );
  }
  return (
    <div className="settings-stack">
      <ul className="settings-panel__list" aria-label="Files to download">
        {image_release_files(version, arch, site).map((url) => (
          <li key={url}>
            <a href={url} target="_blank" rel="noreferrer noopener">
              {url.slice(url.lastIndexOf('/') + 1)}
            </a>
          </li>
        ))}
      </ul>
      <p className="settings-panel__muted">The archive names follow images.json; if one differs, use the name it lists ({archName}).</p>
    </div>
  );
}
