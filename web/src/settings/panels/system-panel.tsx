import { useCallback, useEffect, useRef, useState } from 'react';

import { safe_external_url } from '../../api/safe-url';
import type { SystemCheck } from '../../api/records/system';
import { task_state_info } from '../../model/task-states';
import { ApprovalCard } from '../../conversation/cards/approval-card';
import { error_message, useApi, useOffers, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { Badge, Button, Spinner } from '../../ui';
import { DEMO_TASK } from '../setup/setup-progress';
import { PanelError, useBusy } from './panel-frame';
import { ErrorLine } from '../../ui/error-line';

export const RECHECK_MS = 4000;
const MARK = { ok: '✓', warn: '!', fail: '✗' } as const;

export const backend_fails = (checks: readonly SystemCheck[]) => checks.some((c) => c.id === 'sandbox.backend' && c.status === 'fail');

function summary(checks: readonly SystemCheck[]): string {
  const n = (s: SystemCheck['status']) => checks.filter((c) => c.status === s).length;
  const w = n('warn');
  const f = n('fail');
  return `${n('ok')} ok, ${w} ${w === 1 ? 'warning' : 'warnings'}, ${f} ${f === 1 ? 'problem' : 'problems'}`;
}

function CheckList({ checks }: { checks: readonly SystemCheck[] }) {
  return (
    <ul className="settings-panel__list" aria-label="System checks">
      {checks.map((c) => (
        <li key={c.id} className="settings-panel__item">
          <span>
            <span aria-hidden>{MARK[c.status]}</span> <strong>{c.title}</strong> <span className="v-sr-only">({c.status})</span>
          </span>
          <span className="settings-panel__muted">{c.detail}</span>
          {c.fix && <span className="settings-panel__muted">How to fix: {c.fix}</span>}
          {c.links?.map((l) => {
            const href = safe_external_url(l.url);
            return href ? (
              <a key={l.url} href={href} target="_blank" rel="noopener noreferrer">
                {l.label}
              </a>
            ) : null;
          })}
        </li>
      ))}
    </ul>
  );
}

/**
 * The system checks. While the container runtime is missing they run again every 4 s; in the setup guide
 * (`onContinue`) they add the ready line and "Continue", and a runtime that shows up by itself finishes the step.
 */
export function SystemChecks({ onContinue, only }: { onContinue?: (checks: readonly SystemCheck[]) => void; only?: readonly string[] } = {}) {
  const api = useApi();
  const has = useOffers();
  const [checks, setChecks] = useState<readonly SystemCheck[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [checking, setChecking] = useState(true);
  const [showAll, setShowAll] = useState(false);
  const [wsl, setWsl] = useState<'idle' | 'waiting' | string>('idle');
  const waited = useRef(false);
  const continueRef = useRef(onContinue);
  continueRef.current = onContinue;
  const alive = useRef(true);

  const run = useCallback(async () => {
    setChecking(true);
    try {
      const r = await api.systemChecks();
      if (!alive.current) return;
      setChecks(r.checks);
      setError(null);
      if (backend_fails(r.checks)) waited.current = true;
      else if (waited.current) {
        // the runtime showed up by itself: go on as if Continue was pressed
        waited.current = false;
        continueRef.current?.(r.checks);
      }
    } catch (e) {
      if (alive.current) setError(error_message(e));
    } finally {
      if (alive.current) setChecking(false);
    }
  }, [api]);

  useEffect(() => {
    alive.current = true;
    void run();
    return () => {
      alive.current = false;
    };
  }, [run]);

  const missing = checks !== null && backend_fails(checks);
  useEffect(() => {
    if (!missing) return;
    const timer = setInterval(() => void run(), RECHECK_MS);
    return () => clearInterval(timer);
  }, [missing, run]);

  const shown = checks ? (only ? checks.filter((c) => only.includes(c.id)) : checks) : null;
  const failures = shown?.filter((c) => c.status === 'fail') ?? [];
  const warnings = shown?.filter((c) => c.status === 'warn') ?? [];
  const setup = onContinue !== undefined;
  const folded = setup && failures.length === 0 && !showAll;
  const wslCheck = shown?.find((c) => c.action === 'enable_wsl2');

  return (
    <div className="settings-stack">
      {!setup && (
        <>
          <h4 className="settings-panel__heading">System checks</h4>
          <p className="settings-panel__muted">
            What Vantrel needs on this machine (sandbox runtime, images, Gateway, endpoints, Claude, integrations and disk), with what to do about anything
            missing.
          </p>
        </>
      )}
      {checking && checks === null && (
        <p className="settings-panel__muted">
          <Spinner label="Running the checks" /> Running the checks
        </p>
      )}
      {error && <ErrorLine error={`Could not run the checks: ${error}`} className="settings-panel__error" />}
      {shown && (
        <>
          {/* Images that only wait (for the runtime, say) are not ready: the image step says so only when they are. */}
          {setup && failures.length === 0 && (!only || warnings.length === 0) && (
            <p role="status">
              ✓ {only ? 'The sandbox images are ready.' : 'This computer has what Vantrel needs.'}
              {!only && warnings.length > 0 && ' The warnings below are set up in the next steps.'}
            </p>
          )}
          <p className="settings-panel__muted">{summary(shown)}</p>
          {missing && (
            <div role="status" className="settings-panel__banner">
              <Spinner label="Waiting for a container runtime" />
              <span>
                <strong>Waiting for a container runtime</strong> Vantrel runs tasks in containers. Install one of the runtimes below and start it; this page
                notices within a few seconds and goes on by itself.
              </span>
            </div>
          )}
          {folded ? (
            <Button variant="ghost" onClick={() => setShowAll(true)}>
              Show all {shown.length} checks
            </Button>
          ) : (
            <CheckList checks={shown} />
          )}
          {wslCheck && (
            <div className="settings-stack">
              <strong>Enable WSL2</strong>
              <span className="settings-panel__muted">{wslCheck.fix ?? wslCheck.detail}</span>
              <Button
                disabled={wsl === 'waiting'}
                onClick={() => {
                  setWsl('waiting');
                  api.enableWsl2().then(
                    () => setWsl('idle'),
                    (e: unknown) => setWsl(error_message(e)),
                  );
                }}
              >
                {wsl === 'waiting' ? 'Waiting for the administrator prompt…' : 'Enable WSL2…'}
              </Button>
              {wsl !== 'idle' && wsl !== 'waiting' && <ErrorLine error={`Could not start it: ${wsl}`} className="settings-panel__error" />}
            </div>
          )}
        </>
      )}
      <div className="settings-panel__row">
        {setup && (
          <Button variant="primary" disabled={checks === null} onClick={() => checks && onContinue(checks)}>
            Continue
          </Button>
        )}
        <Button disabled={checking || !has('systemChecks')} onClick={() => void run()}>
          {checking ? 'Checking…' : 'Check again'}
        </Button>
      </div>
    </div>
  );
}

/** The sandbox images: their status, automatic downloads, and a download now. */
export function SandboxImagesBlock({ onLoaded }: { onLoaded?: () => void } = {}) {
  const store = useVantrelStore();
  const api = store.api;
  const has = store.offers;
  const images = useStoreSelector((s) => s.images);
  const busy = useBusy();
  const [done, setDone] = useState<string | null>(null);
  const can = has('updateImages');
  return (
    <section className="settings-stack" aria-label="Sandbox images">
      <h4 className="settings-panel__heading">Sandbox images</h4>
      <p className="settings-panel__muted">Tasks run in sandboxes built from Vantrel’s images. They download by themselves; you can also start a download here.</p>
      {images && (
        <p className="settings-panel__muted">
          {images.detail}
          {images.version ? ` · ${images.version}` : ''}
        </p>
      )}
      {images && images.bytesTotal > 0 && images.phase === 'loading' && (
        <progress aria-label="Image download" max={100} value={Math.round((images.bytesDone / images.bytesTotal) * 100)} />
      )}
      {has('setAutoImages') && images && (
        <label className="settings-check">
          <input
            type="checkbox"
            checked={images.auto}
            onChange={(e) => void busy.run('auto', async () => store.trackImages(await api.setAutoImages(e.target.checked)))}
          />
          <span>Download the images automatically</span>
        </label>
      )}
      {can ? (
        <div className="settings-panel__row">
          <Button
            disabled={busy.busy !== null}
            onClick={() =>
              void busy.run('download', async () => {
                const status = await api.updateImages();
                store.trackImages(status);
                setDone(status.version ? `Loaded release ${status.version}` : 'Loaded the images.');
                onLoaded?.();
              })
            }
          >
            {busy.busy === 'download' ? 'Downloading…' : images?.version ? 'Download again' : 'Download now'}
          </Button>
        </div>
      ) : (
        <p className="settings-panel__muted">This Supervisor cannot load image releases; update Vantrel.</p>
      )}
      {done && <p role="status">{done}</p>}
      {busy.error && <ErrorLine error={`Could not load the images: ${busy.error}`} className="settings-panel__error" />}
    </section>
  );
}

const other_endpoints = (names: readonly string[]) => names.filter((n) => n !== 'claude').length;

/** The demo task: started here, followed to its approval. */
export function DemoTask({ taskId, onStarted, onSettled }: { taskId: string | null; onStarted?: (id: string) => void; onSettled?: (settled: boolean) => void }) {
  const store = useVantrelStore();
  const [started, setStarted] = useState<string | null>(taskId);
  const task = useStoreSelector((s) => (started ? s.tasks.find((t) => t.id === started) : undefined));
  const approvals = useStoreSelector((s) => s.approvals);
  const endpoints = useStoreSelector((s) => s.endpoints);
  const busy = useBusy();
  const mine = started ? approvals.filter((a) => a.taskId === started) : [];
  const pending = mine.find((a) => a.status === 'pending');
  const ended = task ? ['done', 'failed', 'cancelled'].includes(task.state) : false;
  const settled = ended || mine.some((a) => a.status !== 'pending');
  const settledRef = useRef(onSettled);
  settledRef.current = onSettled;
  useEffect(() => settledRef.current?.(settled), [settled]);
  useEffect(() => {
    if (started) void store.refreshApprovals().catch(() => {});
  }, [started, task?.state, store]);

  return (
    <section className="settings-stack" aria-label="Demo task">
      <h4 className="settings-panel__heading">Demo task</h4>
      <p className="settings-panel__muted">
        Vantrel adds a <code>--version</code> flag to the bundled demo CLI: a local model writes the change in a sandbox, the checks run, and you approve the
        result.
      </p>
      {!started && other_endpoints(endpoints.map((e) => e.name)) === 0 && (
        <p className="settings-panel__muted">No model endpoint is set up yet; add one first, or the task cannot start.</p>
      )}
      {!started && (
        <div className="settings-panel__row">
          <Button
            variant="primary"
            disabled={busy.busy !== null}
            onClick={() =>
              void busy.run('start', async () => {
                const t = await store.createTask({ title: DEMO_TASK.title, prompt: DEMO_TASK.prompt, repo: DEMO_TASK.project, checks: [...DEMO_TASK.checks] });
                setStarted(t.id);
                onStarted?.(t.id);
              })
            }
          >
            {busy.busy === 'start' ? 'Starting…' : 'Run the demo task'}
          </Button>
        </div>
      )}
      <PanelError error={busy.error} />
      {started && (
        <div className="settings-stack">
          <div className="settings-panel__row">
            <strong>{task?.title ?? DEMO_TASK.title}</strong>
            {task && <Badge tone={task_state_info(task.state).tone}>{task_state_info(task.state).label}</Badge>}
            {!ended && !pending && <Spinner label="Working" />}
          </div>
          {task?.stateReason && <p className="settings-panel__muted">{task.stateReason}</p>}
          <a href={`#/tasks/${encodeURIComponent(started)}`}>Open it in the conversation view</a>
          {pending && <ApprovalCard approval={pending} task={task} />}
        </div>
      )}
    </section>
  );
}

export function SystemPanel() {
  return (
    <div className="settings-stack">
      <SystemChecks />
      <SandboxImagesBlock />
      <section className="settings-stack" aria-label="Building them from source instead">
        <h4 className="settings-panel__heading">Building them from source instead</h4>
        <p className="settings-panel__muted">
          From a Vantrel checkout, <code>pnpm image:build</code> builds them. On a Mac without Docker or Podman, <code>pnpm vm:build</code> builds Vantrel’s own
          VM, which loads the images when it starts.
        </p>
      </section>
      <DemoTask taskId={null} />
    </div>
  );
}
