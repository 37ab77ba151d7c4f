import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import type { PushRequest } from '../../api/records/task-tools';
import { push_lines } from '../../conversation/input/command-texts';
import { DiffView } from '../../conversation/renderers/diff-view';
import { useThreadSlots } from '../../conversation/thread/slots';
import type { Turn } from '../../conversation/thread/turn-view';
import { count, duration, money } from '../../model/format';
import { mode_glyph, mode_label, mode_shown } from '../../model/modes';
import type { SupervisorEvent, Task, TaskDetail } from '../../model/records';
import { fold_stages, folder_diffs, latest_artifact, pr_link, task_stages, throughput_rows, type Stage } from '../../model/run-activity';
import { can_pause, is_ended, is_general, is_paused, is_queued, is_running, task_state_info } from '../../model/task-states';
import { parse_diff } from '../../model/text/diff';
import { context_usage } from '../../model/thread-notes';
import type { BlockOf } from '../../model/thread-block';
import { agent_call, bash_call, call_detail, call_edit, call_status, parse_args, strip_workspace, tool_name } from '../../model/tool-calls';
import { task_kind_label, worker_label } from '../../model/work-texts';
import { safe_external_url } from '../../api/safe-url';
import { error_message, useNow, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { useArtifactContent } from '../../store/screen-hooks';
import { ConfirmDialog, MemberAvatar, Meter, Spinner, trap_tab } from '../../ui';
import { AgentGraphTab, StageStrip } from '../agents/task-agents';
import { BrowserPanel, browser_running } from './browser';
import { CostPanel, PlanArtifact } from './panels';
import { PullRequestChip } from './header';
import { run_limits_text } from './texts';
import { useDismiss } from './use-dismiss';

// The files tab is a chunk of its own, fetched when first opened.
const FilesTab = lazy(() => import('../files/files-tab').then((m) => ({ default: m.FilesTab })));

export type DetailTab = 'overview' | 'team' | 'graph' | 'terminal' | 'diff' | 'files' | 'browser' | 'plan' | 'context';
export const TAB_LABELS: Readonly<Record<DetailTab, string>> = {
  overview: 'Overview',
  team: 'Team',
  graph: 'Graph',
  terminal: 'Terminal',
  diff: 'Diff',
  files: 'Files',
  browser: 'Browser',
  plan: 'Plan',
  context: 'Context',
};

const NO_EVENTS: readonly SupervisorEvent[] = [];
const tools_of = (blocks: readonly Turn['blocks'][number][]) => blocks.filter((b): b is BlockOf<'tool'> => b.kind === 'tool');
const is_agent_call = (b: BlockOf<'tool'>) => tool_name(b.call.name) === 'Agent' || tool_name(b.call.name) === 'Task';
const is_bash = (b: BlockOf<'tool'>) => tool_name(b.call.name) === 'Bash';

/** The tabs a task shows, in order. */
export function tabs_of(task: Task, blocks: readonly Turn['blocks'][number][]): DetailTab[] {
  const team = tools_of(blocks).some(is_agent_call);
  return (['overview', 'team', 'graph', 'terminal', 'diff', 'files', 'browser', 'plan', 'context'] as const).filter(
    (t) => (t !== 'team' || team) && (t !== 'diff' || !is_general(task)),
  );
}

// ---- tabs ----

export function DetailTabs({ tabs, selected, onSelect, idBase }: { tabs: readonly DetailTab[]; selected: DetailTab; onSelect: (t: DetailTab) => void; idBase: string }) {
  const refs = useRef(new Map<DetailTab, HTMLButtonElement>());
  const move = (e: KeyboardEvent, i: number) => {
    let next: number | null = null;
    if (e.key === 'ArrowRight' || e.key === 'ArrowDown') next = (i + 1) % tabs.length;
    else if (e.key === 'ArrowLeft' || e.key === 'ArrowUp') next = (i - 1 + tabs.length) % tabs.length;
    else if (e.key === 'Home') next = 0;
    else if (e.key === 'End') next = tabs.length - 1;
    if (next === null) return;
    e.preventDefault();
    const tab = tabs[next]!;
    onSelect(tab);
    refs.current.get(tab)?.focus();
  };
  return (
    <div className="detail-tabs" role="tablist" aria-label="Details">
      {tabs.map((t, i) => (
        <button
          key={t}
          ref={(el) => {
            if (el) refs.current.set(t, el);
            else refs.current.delete(t);
          }}
          type="button"
          role="tab"
          id={`${idBase}-tab-${t}`}
          aria-controls={`${idBase}-panel`}
          aria-selected={t === selected}
          tabIndex={t === selected ? 0 : -1}
          className="detail-tabs__tab"
          onClick={() => onSelect(t)}
          onKeyDown={(e) => move(e, i)}
        >
          {TAB_LABELS[t]}
        </button>
      ))}
    </div>
  );
}

// ---- task menu ----

export function TaskMenu({ task }: { task: Task }) {
  const store = useVantrelStore();
  const [open, setOpen] = useState(false);
  const [push, setPush] = useState<{ lines: string[] } | { error: string } | null>(null);
  const [discard, setDiscard] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useDismiss(open, box, close);
  const askPush = async () => {
    setOpen(false);
    try {
      const reply: PushRequest = await store.requestPush(task.id);
      setPush({ lines: push_lines(reply) });
    } catch (e) {
      setPush({ error: error_message(e) });
    }
  };
  return (
    <div className="task-menu" ref={box}>
      <button ref={button} type="button" className="v-btn v-btn--ghost v-btn--sm" aria-label="Task actions" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        ⋯
      </button>
      {open && (
        <div className="task-menu__list" role="menu">
          <button type="button" role="menuitem" className="task-menu__item" onClick={() => void askPush()} autoFocus>
            Push to remote…
          </button>
          <button
            type="button"
            role="menuitem"
            className="task-menu__item task-menu__item--danger"
            onClick={() => {
              setOpen(false);
              setDiscard(true);
            }}
          >
            Discard task…
          </button>
        </div>
      )}
      {push && <PushDialog push={push} onClose={() => { setPush(null); button.current?.focus(); }} />}
      {discard && (
        <ConfirmDialog
          title="Discard this task?"
          message="Its agent stops and its work is thrown away; this cannot be undone. To keep the work, use Stop instead and resume later."
          confirmLabel="Discard"
          danger
          busy={busy}
          error={error}
          onCancel={() => {
            setDiscard(false);
            setError(null);
          }}
          onConfirm={() => {
            setBusy(true);
            setError(null);
            store.cancelTask(task.id).then(
              () => {
                setBusy(false);
                setDiscard(false);
              },
              (e: unknown) => {
                setBusy(false);
                setError(error_message(e));
              },
            );
          }}
        />
      )}
    </div>
  );
}

function PushDialog({ push, onClose }: { push: { lines: string[] } | { error: string }; onClose: () => void }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => box.current?.querySelector<HTMLElement>('button')?.focus(), []);
  const ok = 'lines' in push;
  return (
    <div className="v-dialog-backdrop">
      <div
        ref={box}
        className="v-dialog"
        role="dialog"
        aria-modal="true"
        aria-label={ok ? 'Push to remote' : 'Nothing to push'}
        tabIndex={-1}
        onKeyDown={(e) => {
          if (e.key === 'Escape') onClose();
          if (box.current) trap_tab(e, box.current);
        }}
      >
        <h2 className="v-dialog__title">{ok ? 'Push to remote' : 'Nothing to push'}</h2>
        <div className="v-dialog__body">{ok ? push.lines.map((l, i) => <p key={i}>{l}</p>) : <p>{push.error}</p>}</div>
        <div className="v-dialog__actions">
          <button type="button" className="v-btn v-btn--primary" onClick={onClose}>
            OK
          </button>
        </div>
      </div>
    </div>
  );
}

// ---- the pane ----

export interface DetailsPaneProps {
  task: Task;
  turns: readonly Turn[];
  onClose: () => void;
  onReview?: (() => void) | undefined;
  onStep?: ((stepId: string) => void) | undefined;
  /** the chosen tab per task, kept by the view */
  chosen: Readonly<Record<string, DetailTab>>;
  onChoose: (taskId: string, tab: DetailTab) => void;
}

const short_model = (m: string | null) => (m ? (m.includes(':') ? m.slice(m.indexOf(':') + 1) : m) : null);

export function DetailsPane({ task, turns, onClose, onReview, onStep, chosen, onChoose }: DetailsPaneProps) {
  const store = useVantrelStore();
  const slots = useThreadSlots();
  const turn = turns[turns.length - 1];
  const detail = useStoreSelector((s) => s.details[task.id]);
  const events = useStoreSelector((s) => s.events[task.id]) ?? NO_EVENTS;
  const blocks = useMemo(() => turns.flatMap((t) => t.blocks), [turns]);
  const now = useNow(1000);
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const steps = detail?.steps ?? [];
  const agentStep = steps.filter((s) => s.kind === 'agent' && s.model).at(-1);
  const model = short_model(agentStep?.model ?? null);
  const started = steps[0]?.startedAt ? Date.parse(steps[0].startedAt) : Date.parse(task.createdAt);
  const tabs = tabs_of(task, blocks);
  const browsing = browser_running(turn?.blocks ?? []);
  const want = chosen[task.id] ?? (browsing ? 'browser' : 'overview');
  const tab = tabs.includes(want) ? want : 'overview';
  const idBase = `details-${task.id}`;

  useEffect(() => {
    const open = (e: Event) => {
      if ((e as CustomEvent<string>).detail === task.id) onChoose(task.id, 'browser');
    };
    window.addEventListener('vantrel:open-browser', open);
    return () => window.removeEventListener('vantrel:open-browser', open);
  }, [task.id, onChoose]);

  const control = (run: () => Promise<unknown>) => {
    setBusy(true);
    setFailure(null);
    run().then(
      () => setBusy(false),
      (e: unknown) => {
        setBusy(false);
        setFailure(error_message(e));
      },
    );
  };
  const ended = is_ended(task);
  return (
    <aside className="details-pane" id="workspace-pane" aria-label="Details" data-vantrel-perch="drawer">
      <div className="details-pane__head">
        <span className="details-pane__avatar">{slots.avatar(task) ?? <MemberAvatar name={worker_label(steps)} size={32} />}</span>
        <div className="details-pane__who">
          <strong>{worker_label(steps)}</strong>
          <span className="muted">
            {model ?? 'no model yet'} · sandbox · {duration(Math.max(0, now - started))}
          </span>
        </div>
        <div className="details-pane__controls">
          {!ended &&
            (is_paused(task) ? (
              <button type="button" className="v-btn v-btn--secondary v-btn--sm" disabled={busy} onClick={() => control(() => store.resumeTask(task.id))}>
                Resume
              </button>
            ) : (
              <button type="button" className="v-btn v-btn--secondary v-btn--sm" disabled={busy} onClick={() => control(() => store.pauseTask(task.id))}>
                Pause
              </button>
            ))}
          {can_pause(task) && (
            <button type="button" className="v-btn v-btn--danger v-btn--sm" disabled={busy} onClick={() => control(() => store.stopTask(task.id))}>
              ■ Stop
            </button>
          )}
          {!ended && <TaskMenu task={task} />}
          <button type="button" className="v-btn v-btn--ghost v-btn--sm" aria-label="Close details" title="Close details" onClick={onClose}>
            ×
          </button>
        </div>
      </div>
      {failure && (
        <p role="alert" className="details-pane__error tone-danger">
          {failure}
        </p>
      )}
      <StageStrip task={task} steps={steps} />
      <DetailTabs tabs={tabs} selected={tab} onSelect={(t) => onChoose(task.id, t)} idBase={idBase} />
      <div className="details-pane__body" role="tabpanel" id={`${idBase}-panel`} aria-labelledby={`${idBase}-tab-${tab}`} tabIndex={0}>
        {tab === 'overview' && <OverviewTab task={task} turns={turns} detail={detail} events={events} now={now} />}
        {tab === 'team' && <TeamTab task={task} blocks={blocks} model={model} steps={steps} />}
        {tab === 'graph' && <AgentGraphTab task={task} onStep={onStep} />}
        {tab === 'terminal' && <TerminalTab task={task} blocks={blocks} />}
        {tab === 'diff' && <DiffTab task={task} detail={detail} blocks={blocks} onReview={onReview} />}
        {tab === 'files' && (
          <Suspense fallback={null}>
            <FilesTab task={task} detail={detail} />
          </Suspense>
        )}
        {tab === 'browser' && <BrowserPanel task={task} detail={detail} blocks={blocks} />}
        {tab === 'plan' && <PlanTab detail={detail} />}
        {tab === 'context' && <ContextTab model={agentStep?.model ?? null} events={events} blocks={blocks} />}
      </div>
      <ContextMeter model={agentStep?.model ?? null} events={events} />
    </aside>
  );
}

// ---- context ----

function newest_usage(events: readonly SupervisorEvent[]) {
  let stepId: string | null = null;
  for (let i = events.length - 1; i >= 0 && stepId === null; i--) {
    const e = events[i]!;
    if (e.type === 'step.progress' && e.data.message.type === 'usage') stepId = e.data.stepId;
  }
  if (stepId === null) return null;
  const messages = events.flatMap((e) => (e.type === 'step.progress' && e.data.stepId === stepId ? [e.data.message] : []));
  return context_usage(messages);
}

function useContextWindow(model: string | null): number | null {
  const qualifications = useStoreSelector((s) => s.qualifications);
  if (!model) return null;
  const q = [...qualifications].reverse().find((x) => x.ref === model && x.report);
  return q?.report?.contextTokens || null;
}

function ContextMeter({ model, events }: { model: string | null; events: readonly SupervisorEvent[] }) {
  const usage = useMemo(() => newest_usage(events), [events]);
  const window = useContextWindow(model);
  if (!usage) return null;
  return (
    <div className="details-pane__foot">
      <span>
        <strong>Context</strong> {window ? `${count(usage.tokens)} of ${count(window)}` : `${count(usage.tokens)} tokens`}
      </span>
      {window && <Meter value={usage.tokens / window} label="Context used" tone={usage.tokens / window >= 0.9 ? 'warning' : 'accent'} />}
      {usage.compactions > 0 && <span className="muted">Compacted {usage.compactions} time{usage.compactions === 1 ? '' : 's'}.</span>}
    </div>
  );
}

function ContextTab({ model, events, blocks }: { model: string | null; events: readonly SupervisorEvent[]; blocks: readonly Turn['blocks'][number][] }) {
  const usage = useMemo(() => newest_usage(events), [events]);
  const reads = useMemo(() => {
    const seen = new Set<string>();
    for (const b of tools_of(blocks)) {
      if (tool_name(b.call.name) !== 'Read') continue;
      const a = parse_args(b.call.args) as { file_path?: unknown; path?: unknown } | null;
      const path = typeof a?.file_path === 'string' ? a.file_path : typeof a?.path === 'string' ? a.path : null;
      if (path) seen.add(strip_workspace(path));
    }
    return [...seen];
  }, [blocks]);
  return (
    <div className="context-tab">
      <dl className="facts">
        <dt>Model</dt>
        <dd>{model ?? 'none yet'}</dd>
        <dt>In context</dt>
        <dd>{usage ? `${count(usage.tokens)} tokens` : 'no turns yet'}</dd>
        <dt>Turn</dt>
        <dd>{usage ? (usage.maxTurns ? `${usage.turn} of ${usage.maxTurns}` : `${usage.turn}`) : '–'}</dd>
        <dt>Compactions</dt>
        <dd>{usage?.compactions ?? 0}</dd>
      </dl>
      <h3 className="panel-subtitle">Files read</h3>
      {reads.length === 0 ? (
        <p className="muted">None yet.</p>
      ) : (
        <ul className="files-read">
          {reads.map((r) => (
            <li key={r}>
              <code>{r}</code>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

// ---- team ----

const TEAM_STATE = { ok: 'done', waiting: 'stopped', running: 'running', failed: 'failed' } as const;

/** The lead and one card per Agent call of the thread. */
export function TeamTab({ blocks, model, steps }: { task: Task; blocks: readonly Turn['blocks'][number][]; model: string | null; steps: TaskDetail['steps'] }) {
  const running = new Set(steps.filter((s) => s.state === 'running').map((s) => s.id));
  const calls = tools_of(blocks).filter(is_agent_call);
  const live = (b: BlockOf<'tool'>) => (b.stepId ? running.has(b.stepId) : false);
  // A running call's detail line counts its time.
  const now = useNow(calls.some((b) => !b.result && live(b)) ? 1000 : null);
  return (
    <ul className="team-tab">
      <li className="team-card">
        <strong>
          Lead · {worker_label(steps)}
          {model ? ` · ${model}` : ''}
        </strong>
        <span className="muted">plans, writes the hard parts, decides</span>
      </li>
      {calls.map((b) => {
        const a = agent_call(b.call);
        const state = TEAM_STATE[call_status(b, live(b))];
        // A call with no description says what it came to instead.
        const text = a.description.trim() !== '' ? a.description : call_detail(b, live(b), now);
        return (
          <li key={b.key} className="team-card">
            <strong>
              {a.kind}
              {a.model ? ` · ${a.model}` : ''}
            </strong>
            <span>{text}</span>
            <span className={`chip chip--${state === 'done' ? 'success' : state === 'failed' ? 'danger' : 'info'}`}>{state}</span>
          </li>
        );
      })}
    </ul>
  );
}

// ---- terminal ----

interface Entry {
  command: string;
  output: string;
  status: 'done' | 'failed' | 'running';
}

export function terminal_output(r: { note: string | null; output: string; timedOut: boolean; truncated: boolean }): string {
  let out = [r.note, r.output].filter((x) => x !== null && x !== '').join('\n');
  if (r.timedOut) out += '\n(timed out)';
  else if (r.truncated) out += '\n(output cut)';
  return out;
}

function TerminalTab({ task, blocks }: { task: Task; blocks: readonly Turn['blocks'][number][] }) {
  const store = useVantrelStore();
  const commands = tools_of(blocks).filter(is_bash).map((b) => bash_call(b, !b.result));
  const terminal = useKeyedQuery(`terminal:${task.id}:${task.state}`, (s) => s.taskTerminal(task.id));
  const [understood, setUnderstood] = useState(false);
  const [entries, setEntries] = useState<Entry[]>([]);
  const [value, setValue] = useState('');
  const [busy, setBusy] = useState(false);
  const run = async () => {
    const command = value.trim();
    if (!command || busy) return;
    setBusy(true);
    setValue('');
    setEntries((all) => [...all, { command, output: '', status: 'running' }]);
    let done: Entry;
    try {
      const r = await store.runTerminalCommand(task.id, command);
      done = { command, output: terminal_output(r), status: r.exitCode === 0 ? 'done' : 'failed' };
    } catch (e) {
      done = { command, output: error_message(e), status: 'failed' };
    }
    setEntries((all) => [...all.slice(0, -1), done]);
    setBusy(false);
  };
  const t = terminal.data;
  return (
    <div className="terminal-tab">
      {commands.length === 0 ? (
        <p className="muted">No shell commands yet. Their output streams here.</p>
      ) : (
        <div className="terminal-screen" aria-label="Agent's commands">
          {commands.map((c, i) => (
            <div key={i} className={`terminal-entry terminal-entry--${c.status}`}>
              <div className="terminal-entry__command">/workspace $ {c.command}</div>
              {c.output && <pre className="terminal-entry__output">{c.output}</pre>}
              {c.status === 'running' && <span className="terminal-cursor" aria-hidden="true">▌</span>}
            </div>
          ))}
        </div>
      )}
      {terminal.error && !t && <p className="tone-danger">{terminal.error}</p>}
      {t && t.mode === 'read_only' && <p className="muted">Read-only: {t.reason}</p>}
      {t && t.mode === 'writable' && !understood && (
        <div className="terminal-warning" role="note">
          <p>{t.warning}</p>
          <button type="button" className="v-btn v-btn--secondary v-btn--sm" onClick={() => setUnderstood(true)}>
            I understand, let me type
          </button>
        </div>
      )}
      {t && t.mode === 'writable' && understood && (
        <div className="terminal-screen terminal-screen--own">
          <p className="muted">{t.reason} Your commands are audited.</p>
          {entries.map((e, i) => (
            <div key={i} className={`terminal-entry terminal-entry--${e.status}`}>
              <div className="terminal-entry__command">you /workspace $ {e.command}</div>
              {e.output && <pre className="terminal-entry__output">{e.output}</pre>}
              {e.status === 'running' && <span className="terminal-cursor" aria-hidden="true">▌</span>}
            </div>
          ))}
          <form
            className="terminal-prompt"
            onSubmit={(e) => {
              e.preventDefault();
              void run();
            }}
          >
            <span aria-hidden="true">/workspace $ </span>
            <input aria-label="Command" value={value} disabled={busy} onChange={(e) => setValue(e.target.value)} autoComplete="off" spellCheck={false} />
          </form>
        </div>
      )}
    </div>
  );
}

// ---- diff ----

const LIVE_MS = 3000;

/** The live diff, every 3 s while the task runs and again on each new successful edit; null once it ends. */
export function useLiveDiff(task: Task, blocks: readonly Turn['blocks'][number][]) {
  const running = !is_ended(task);
  const edits = tools_of(blocks).filter((b) => b.result?.ok && call_edit(b.call) !== null).length;
  const bucket = Math.floor(useNow(running ? LIVE_MS : null) / LIVE_MS);
  return useKeyedQuery(running ? `live-diff:${task.id}:${bucket}:${edits}` : null, (s) => s.taskLiveDiff(task.id));
}

function DiffTab({ task, detail, blocks, onReview }: { task: Task; detail: TaskDetail | undefined; blocks: readonly Turn['blocks'][number][]; onReview?: (() => void) | undefined }) {
  const live = useLiveDiff(task, blocks);
  if (!is_ended(task)) {
    const d = live.data;
    if (!d) return <p className="muted">{live.error ?? 'Reading the changes so far'}</p>;
    return (
      <div className="diff-tab">
        <p className="muted">{d.live ? 'Live: updates while the agent works' : 'As the last round left them'}</p>
        {d.diff.trim() ? <DiffView text={d.diff} repo={task.repo} taskId={task.id} /> : <p className="muted">No changes yet.</p>}
      </div>
    );
  }
  const artifact = detail ? latest_artifact(detail.artifacts, 'diff') : null;
  const extra = detail ? folder_diffs_of(detail) : [];
  if (!artifact && extra.length === 0) return <p className="muted">No changes yet.</p>;
  return (
    <div className="diff-tab">
      {artifact && (
        <>
          {onReview && (
            <button type="button" className="v-btn v-btn--primary v-btn--sm" onClick={onReview}>
              Review changes
            </button>
          )}
          <ArtifactDiff id={artifact.id} repo={task.repo} taskId={task.id} />
        </>
      )}
      {extra.map(({ repo, artifact: a }) => (
        <section key={a.id} className="diff-tab__extra" aria-label={`${repo}.diff`}>
          <h3 className="panel-subtitle">{repo}.diff</h3>
          <p className="muted">Added with /add-dir. These changes get their own checks, review and approval in a turn of their own in {repo}, after this one.</p>
          <ArtifactDiff id={a.id} repo={repo} taskId={task.id} empty={`No changes to ${repo}.`} />
        </section>
      ))}
    </div>
  );
}

const folder_diffs_of = (d: TaskDetail) => folder_diffs(d.artifacts);

function ArtifactDiff({ id, repo, taskId, empty = 'No changes yet.' }: { id: string; repo: string; taskId: string; empty?: string }) {
  const content = useArtifactContent(id);
  if (content.status === 'loading') return <p className="muted">Loading the diff</p>;
  if (content.status === 'error') return <p className="tone-danger">Could not load the diff: {content.error}</p>;
  return content.content.trim() ? <DiffView text={content.content} repo={repo} taskId={taskId} /> : <p className="muted">{empty}</p>;
}

// ---- plan ----

function PlanTab({ detail }: { detail: TaskDetail | undefined }) {
  if (!detail) return <p className="muted">Loading the plan</p>;
  const plan = latest_artifact(detail.artifacts, 'plan');
  if (!plan) return <p className="muted">No plan for this session.</p>;
  return <PlanArtifact artifact={plan} />;
}

// ---- overview ----

function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <>
      <dt>{label}</dt>
      <dd>{children}</dd>
    </>
  );
}

const CLAUDE_BASES = new Set(['max_quality', 'claude_only', 'claude_led']);

function OverviewTab({ task, turns, detail, events, now }: { task: Task; turns: readonly Turn[]; detail: TaskDetail | undefined; events: readonly SupervisorEvent[]; now: number }) {
  const presets = useStoreSelector((s) => s.presets);
  const tasks = useStoreSelector((s) => s.tasks);
  const blocks = useMemo(() => turns.flatMap((t) => t.blocks), [turns]);
  const preset = presets?.presets.find((p) => p.name === presets.active) ?? null;
  const sessionSteps = turns.flatMap((t) => t.steps);
  const cost = sessionSteps.reduce((n, s) => n + (s.costUsd ?? 0), 0);
  const tokens = sessionSteps.reduce((n, s) => n + (s.inputTokens ?? 0) + (s.outputTokens ?? 0), 0);
  const speed = throughput_rows(detail?.steps ?? [], events);
  const delivery = pr_link(task, tasks);
  const ticketUrl = task.ticket ? safe_external_url((task.ticket as { url?: string | null }).url ?? null) : null;
  const general = is_general(task);
  const budgetPaused = task.state === 'blocked_on_user' && (task.stateReason ?? '').startsWith('Budget reached');
  return (
    <div className="overview-tab">
      <dl className="facts">
        <Fact label="Project">
          {general ? (
            task_kind_label(task)
          ) : (
            <span className="chip" title={`Branch ${task.branch}`}>
              {task.repo} · sandbox
            </span>
          )}
        </Fact>
        {preset && (
          <Fact label="Who does what">
            <span className={CLAUDE_BASES.has(preset.name) || CLAUDE_BASES.has(preset.base) ? 'chip chip--claude' : 'chip'} title={preset.description}>
              {preset.label}
            </span>
          </Fact>
        )}
        {mode_shown(task.mode) && (
          <Fact label="Mode">
            <span className="chip mode-chip">
              <span aria-hidden="true">{mode_glyph(task.mode)}</span> {mode_label(task.mode)}
            </span>
          </Fact>
        )}
        <Fact label="Session so far">
          {money(cost)} · {count(tokens)} tokens{turns.length > 1 ? ` · ${turns.length} turns` : ''}
        </Fact>
        {speed.length > 0 && <Fact label="Speed">{speed.map((r) => `${r.label} · ${r.text}`).join(', ')}</Fact>}
        {(delivery || task.ticket || task.pullRequest) && (
          <Fact label="Links">
            {delivery &&
              (delivery.url ? (
                <a className="chip" href={delivery.url} target="_blank" rel="noreferrer noopener">
                  {delivery.text}
                </a>
              ) : (
                <span className="chip">{delivery.text}</span>
              ))}
            {task.ticket &&
              (ticketUrl ? (
                <a className="chip" href={ticketUrl} target="_blank" rel="noreferrer noopener" title={`Open ${task.ticket.ref} in the browser`}>
                  {task.ticket.ref}
                </a>
              ) : (
                <span className="chip">{task.ticket.ref}</span>
              ))}
            <PullRequestChip task={task} />
          </Fact>
        )}
      </dl>
      {!budgetPaused && <CostPanel task={task} />}
      <RunLimitsLine task={task} now={now} />
      <ChangesSoFar task={task} blocks={blocks} />
      <PhaseTimeline task={task} detail={detail} events={events} now={now} />
    </div>
  );
}

const LIMITS_MS = 30_000;

function RunLimitsLine({ task, now }: { task: Task; now: number }) {
  const bucket = Math.floor(now / LIMITS_MS);
  const text = useMemo(() => run_limits_text(task.runLimits, bucket * LIMITS_MS), [task.runLimits, bucket]);
  if (!text) return null;
  return (
    <p className="run-limits" aria-label="Limits for this run">
      {text}{' '}
      <a href="#/settings/approvals?setting=settings-section-limits" title="Change them in Settings › Approvals & limits">
        Change
      </a>
    </p>
  );
}

const last_segment = (p: string) => p.split('/').pop() || p;

export function changes_summary(files: readonly { path: string; additions: number; deletions: number }[]) {
  const add = files.reduce((n, f) => n + f.additions, 0);
  const del = files.reduce((n, f) => n + f.deletions, 0);
  const names = files.slice(0, 3).map((f) => last_segment(f.path)).join(', ') + (files.length > 3 ? ` +${files.length - 3}` : '');
  return { count: `${files.length} file${files.length === 1 ? '' : 's'}`, add: `+${add}`, del: `−${del}`, names };
}

export function ChangesSoFar({ task, blocks }: { task: Task; blocks: readonly Turn['blocks'][number][] }) {
  const live = useLiveDiff(task, blocks);
  const [open, setOpen] = useState(false);
  const files = useMemo(() => (live.data ? parse_diff(live.data.diff) : []), [live.data]);
  if (is_ended(task) || files.length === 0 || !live.data) return null;
  const s = changes_summary(files);
  return (
    <section className="changes-so-far" aria-label="Changes so far">
      <div className="changes-so-far__head">
        <strong>Changes so far</strong>
        <span>{s.count}</span>
        <span className="tone-success">{s.add}</span>
        <span className="tone-danger">{s.del}</span>
        <span className="muted">{s.names}</span>
        <button type="button" className="link-button" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          {open ? 'Hide' : 'Show'}
        </button>
      </div>
      {open && <DiffView text={live.data.diff} repo={task.repo} taskId={task.id} />}
    </section>
  );
}

const STATE_WORDS = { running: 'in progress', done: 'done', failed: 'failed', stopped: 'stopped' } as const;
const STATE_MARKS = { done: '✓', failed: '✕', stopped: '–' } as const;
// Phases that wait (on the user, a worker or Claude's window) show a still mark: nothing turns while they last,
// and a spinner's every frame repaints the window.
const WAITING_KINDS: ReadonlySet<string> = new Set(['approval', 'paused', 'queued', 'window']);
const since = (ms: number) => (ms < 1000 ? '0s' : duration(ms));

export function PhaseTimeline({ task, detail, events, now }: { task: Task; detail: TaskDetail | undefined; events: readonly SupervisorEvent[]; now: number }) {
  const [unfolded, setUnfolded] = useState(false);
  const stages = useMemo(() => task_stages(task, detail, events), [task, detail, events]);
  const shown = is_running(task) || is_queued(task) || is_paused(task) || task_state_info(task.state).group === 'needs_you';
  if (!shown || stages.length === 0) return null;
  const { folded, shown: visible } = fold_stages(stages, 2);
  const time = (s: Stage) => (s.endedAt ?? now) - s.startedAt;
  const foldedMs = folded.reduce((n, s) => n + time(s), 0);
  const list = unfolded ? stages : visible;
  return (
    <section className="phase-timeline" aria-label="What is happening">
      <h3 className="panel-subtitle">What is happening</h3>
      {folded.length > 0 && !unfolded && (
        <button type="button" className="link-button" onClick={() => setUnfolded(true)}>
          {folded.length} earlier {folded.length === 1 ? 'phase' : 'phases'} · {since(foldedMs)}
        </button>
      )}
      <ol className="phase-timeline__list">
        {list.map((s) => (
          <li key={s.key} className={`phase phase--${s.state}`} aria-label={`${s.label}, ${s.detail ?? ''}: ${STATE_WORDS[s.state]}, ${since(time(s))}`}>
            <span className="phase__mark" aria-hidden="true">
              {s.state !== 'running' ? STATE_MARKS[s.state] : WAITING_KINDS.has(s.kind) ? '…' : <Spinner />}
            </span>
            <span className="phase__label">{s.label}</span>
            {s.detail && <span className="muted">{s.detail}</span>}
            <span className="phase__time">{since(time(s))}</span>
          </li>
        ))}
      </ol>
    </section>
  );
}
