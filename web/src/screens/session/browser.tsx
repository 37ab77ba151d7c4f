import { useEffect, useRef, useState } from 'react';
import { artifact_url } from '../../api/artifact-url';
import type { BrowserView, TaskBrowser } from '../../api/records/task-tools';
import type { Artifact, Task, TaskDetail } from '../../model/records';
import { BROWSER_POLL_MS, browser_screenshots, latest_artifact, preview_addresses } from '../../model/run/artifacts';
import { is_ended } from '../../model/task-states';
import type { BlockOf, ThreadBlock } from '../../model/thread-block';
import { tool_name } from '../../model/tool-calls';
import { error_message, useNow, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { BrowserCheckReport } from '../files/browser-check-report';
import { ErrorLine } from '../../ui/error-line';

const SCREENSHOTS_MAX = 8;

/** A browser tool call of the newest turn has not answered yet. */
export function browser_running(blocks: readonly ThreadBlock[]): boolean {
  return blocks.some((b) => b.kind === 'tool' && /browser/i.test(tool_name((b as BlockOf<'tool'>).call.name)) && !(b as BlockOf<'tool'>).result);
}

export const screenshot_name = (name: string) => name.replace(/^browser-tool-.*?-\d+-/, '');

export function axe_text(axe: unknown): string | null {
  if (axe === null || axe === undefined) return null;
  const list = Array.isArray(axe) ? axe : Array.isArray((axe as { violations?: unknown }).violations) ? (axe as { violations: unknown[] }).violations : null;
  if (!list) return null;
  return list.length === 0 ? 'no problems' : `${list.length} problem${list.length === 1 ? '' : 's'}`;
}

/** A newer state of a view without a picture keeps the picture that view last had. */
export function keep_picture(prev: BrowserView | null, next: BrowserView): BrowserView {
  return next.frame === null && prev !== null && prev.source === next.source && prev.frame !== null ? { ...next, frame: prev.frame } : next;
}

type Views = { agent: BrowserView | null; preview: BrowserView | null };

/** The browser state, read at once and every second while the task has not ended; each view keeps its last picture. */
function useBrowserState(task: Task) {
  const running = !is_ended(task);
  const bucket = Math.floor(useNow(running ? BROWSER_POLL_MS : null) / BROWSER_POLL_MS);
  const seqs = useRef<{ agentSeq?: number; previewSeq?: number }>({});
  const reply = useKeyedQuery(running ? `browser:${task.id}:${bucket}` : null, (s) => s.api.taskBrowser(task.id, { ...seqs.current }));
  const [views, setViews] = useState<Views>({ agent: null, preview: null });
  const data = reply.data;
  useEffect(() => {
    if (!data) return;
    setViews((held) => {
      const pick = (prev: BrowserView | null, next: BrowserView | null) => (next === null ? null : keep_picture(prev, next));
      const kept = { agent: pick(held.agent, data.agent), preview: pick(held.preview, data.preview) };
      seqs.current = { ...(kept.agent ? { agentSeq: kept.agent.seq } : {}), ...(kept.preview ? { previewSeq: kept.preview.seq } : {}) };
      return kept;
    });
  }, [data]);
  return { state: data as TaskBrowser | null, views, reload: reply.reload };
}

export function BrowserPanel({ task, detail, blocks }: { task: Task; detail: TaskDetail | undefined; blocks: readonly ThreadBlock[] }) {
  const store = useVantrelStore();
  const { state, views, reload } = useBrowserState(task);
  const [agentShown, setAgentShown] = useState(false);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const live = state?.live ?? false;
  const preview = views.preview?.active ? views.preview : null;
  const view = preview && !(agentShown && views.agent) ? preview : views.agent;
  const addresses = preview_addresses(blocks, state?.ports ?? [], Number(window.location.port) || null);
  const shots = detail ? browser_screenshots(detail.artifacts).slice(0, SCREENSHOTS_MAX) : [];
  const check = detail ? latest_artifact(detail.artifacts, 'browser') : null;
  const act = (run: () => Promise<unknown>) => {
    setBusy(true);
    setFailure(null);
    run().then(
      () => {
        setBusy(false);
        reload();
      },
      (e: unknown) => {
        setBusy(false);
        setFailure(error_message(e));
      },
    );
  };
  return (
    <div className="browser-panel">
      {view ? (
        <BrowserViewBox view={view} />
      ) : (
        <p className="muted">{live ? 'The agent has not opened the browser in this round yet.' : 'No browser running. When the agent opens the app to check a UI change, its browser shows here as it works.'}</p>
      )}
      {state?.error && <p className="tone-danger">{state.error}</p>}
      <div className="browser-panel__controls">
        {preview ? (
          <>
            <button type="button" className="v-btn v-btn--secondary v-btn--sm" disabled={busy} onClick={() => act(() => store.api.closeTaskPreview(task.id))}>
              Close preview
            </button>
            {views.agent && (
              <button type="button" className="v-btn v-btn--ghost v-btn--sm" onClick={() => setAgentShown((s) => !s)}>
                {agentShown ? 'Show preview' : 'Show the agent’s browser'}
              </button>
            )}
          </>
        ) : (
          live &&
          addresses.map((a) => (
            <button
              key={a.port}
              type="button"
              className="v-btn v-btn--secondary v-btn--sm"
              disabled={busy}
              title="A read-only view of the app, rendered in the sandbox; nothing leaves it"
              onClick={() => act(() => store.api.openTaskPreview(task.id, { port: a.port, path: a.path }))}
            >
              Open preview {a.label}
            </button>
          ))
        )}
      </div>
      <ErrorLine error={failure} className="tone-danger" />
      {shots.length > 0 && (
        <ul className="browser-panel__shots">
          {shots.map((a) => (
            <Screenshot key={a.id} artifact={a} />
          ))}
        </ul>
      )}
      {check && (
        <section aria-label="Browser check: before and after">
          <h3 className="panel-subtitle">Browser check: before and after</h3>
          <BrowserCheckReport artifact={check} />
        </section>
      )}
    </div>
  );
}

function Screenshot({ artifact }: { artifact: Artifact }) {
  const name = screenshot_name(artifact.name);
  const src = artifact_url(artifact.id);
  return (
    <li>
      <figure>
        {src && <img src={src} alt={`Screenshot ${name}`} loading="lazy" />}
        <figcaption>{name}</figcaption>
      </figure>
    </li>
  );
}

function BrowserViewBox({ view }: { view: BrowserView }) {
  const closed = !view.active;
  const label = view.source === 'preview' ? 'Preview · read-only' : 'Agent’s browser';
  const axe = axe_text(view.axe);
  return (
    <div className="browser-view">
      <div className="browser-view__bar">
        <span className={`v-dot ${closed ? '' : 'v-dot--success'}`} aria-hidden="true" />
        <span>
          {label}
          {closed ? ' · closed' : ''}
        </span>
        <span className="browser-view__url">{view.url ?? 'starting…'}</span>
      </div>
      {view.frame ? (
        <img
          className="browser-view__frame"
          src={`data:${view.frame.mediaType};base64,${view.frame.data}`}
          width={view.frame.width}
          height={view.frame.height}
          alt={`What the browser shows${closed ? ' last' : ' now'}: ${view.title || view.url || ''}`}
        />
      ) : (
        <p className="muted browser-view__empty">No picture yet</p>
      )}
      {view.waiting && <p className="tone-warning">Waiting for you to allow {view.waiting}</p>}
      {view.error && <p className="tone-danger">{view.error}</p>}
      {axe && <p className="muted">Accessibility: {axe}</p>}
      {view.actions.length > 0 && (
        <ol className="browser-view__actions" aria-label="What the browser did" aria-live="polite">
          {view.actions.map((a, i) => (
            <li key={`${a.at}:${i}`}>{a.text}</li>
          ))}
        </ol>
      )}
    </div>
  );
}

