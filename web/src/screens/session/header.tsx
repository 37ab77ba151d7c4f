import { useMemo, useState } from 'react';
import { safe_external_url } from '../../api/safe-url';
import { TaskBypassChip } from '../../conversation/cards/bypass';
import { ProjectDialog, has_project_dialogs } from '../../conversation/composer/project-dialog';
import { pull_request_chip } from '../../conversation/input/command-texts';
import { useThreadSlots } from '../../conversation/thread/slots';
import { duration } from '../../model/format';
import { mode_glyph, mode_label, mode_shown } from '../../model/modes';
import type { Task } from '../../model/records';
import { activity_model, task_activity, type Activity } from '../../model/run/activity';
import { throughput_text } from '../../model/run/throughput';
import { is_ended, is_general } from '../../model/task-states';
import { task_kind_label } from '../../model/work-texts';
import type { Turn } from '../../conversation/thread/turn-view';
import { error_message, useNow, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Glyph, MemberAvatar } from '../../ui';
import { CostChip } from './cost-chip';
import { live_sentence } from './texts';

const MINUTE = 60_000;

/** The task's pull request as a chip; its state is asked once a minute, its address only ever a web one. */
export function PullRequestChip({ task }: { task: Task }) {
  const pr = task.pullRequest;
  const bucket = Math.floor(useNow(MINUTE) / MINUTE);
  const state = useKeyedQuery(pr && !is_ended(task) ? `pr:${task.id}:${bucket}` : pr ? `pr:${task.id}` : null, (store) => store.api.taskPullRequest(task.id));
  if (!pr) return null;
  const chip = state.data ? pull_request_chip(state.data) : { text: `PR #${pr.number}`, tone: 'info' as const };
  const href = safe_external_url(state.data?.url ?? pr.url);
  const title = `Open pull request ${pr.repo}#${pr.number} in the browser`;
  if (!href) return <span className={`chip chip--${chip.tone}`}>{chip.text}</span>;
  return (
    <a className={`chip chip--${chip.tone}`} href={href} target="_blank" rel="noreferrer noopener" title={title}>
      {chip.text}
    </a>
  );
}

export interface SessionHeaderProps {
  task: Task;
  title: string;
  chat: boolean;
  paneOpen: boolean;
  onTogglePane: () => void;
  onReview?: (() => void) | undefined;
  lead?: string | undefined;
  helpers?: readonly { name: string; costUsd: number }[] | undefined;
  agent: string;
  sub?: string | undefined;
}

export function SessionHeader({ task, title, chat, paneOpen, onTogglePane, onReview, helpers, agent, sub }: SessionHeaderProps) {
  const slots = useThreadSlots();
  const project = task_kind_label(task);
  const review = onReview && (
    <button type="button" className="v-btn v-btn--secondary v-btn--sm" onClick={onReview}>
      Review
    </button>
  );
  if (chat) {
    return (
      <header className="session-header session-header--chat" data-vantrel-perch="header">
        <MemberAvatar name={agent} size={36} />
        <div className="session-header__titles">
          <h1 className="session-header__title">{title}</h1>
          <p className="session-header__sub">{sub ?? `${agent} · ${project}`}</p>
        </div>
        <div className="session-header__chips">
          <TaskBypassChip task={task} />
          <PullRequestChip task={task} />
          <CostChip task={task} helpers={helpers} />
          {review}
          <button type="button" className="v-btn v-btn--ghost v-btn--sm" aria-pressed={paneOpen} onClick={onTogglePane}>
            {paneOpen ? 'Hide the Run panel' : 'Show the Run panel'}
          </button>
        </div>
      </header>
    );
  }
  return (
    <header className="session-header" data-vantrel-perch="header">
      <span className="session-header__avatar">{slots.avatar(task) ?? <MemberAvatar name={agent} size={48} />}</span>
      <div className="session-header__titles">
        <p className="session-header__agent">{agent}</p>
        <h1 className="session-header__title">{title}</h1>
        <p className="session-header__sub">{project}</p>
      </div>
      <div className="session-header__chips">
        {mode_shown(task.mode) && (
          <span className="chip mode-chip">
            <span aria-hidden="true">{mode_glyph(task.mode)}</span> {mode_label(task.mode)}
          </span>
        )}
        <TaskBypassChip task={task} />
        <PullRequestChip task={task} />
        <CostChip task={task} helpers={helpers} />
        {review}
        <button
          type="button"
          className="v-btn v-btn--secondary v-btn--sm"
          aria-pressed={paneOpen}
          aria-controls={paneOpen ? 'workspace-pane' : undefined}
          title={paneOpen ? 'Hide details' : 'Show details: cost, limits, changes, terminal…'}
          onClick={onTogglePane}
        >
          {paneOpen ? 'Hide details' : 'Show details'}
        </button>
      </div>
    </header>
  );
}

const NO_EVENTS: never[] = [];

/** What the current task's agent does, from its activity; null while it does nothing. */
export function useActivity(turn: Turn | undefined, periodMs: number | null = 1000): { activity: Activity | null; now: number } {
  const now = useNow(periodMs);
  const detail = useStoreSelector((s) => (turn ? s.details[turn.task.id] : undefined));
  const events = useStoreSelector((s) => (turn ? s.events[turn.task.id] : undefined)) ?? NO_EVENTS;
  const roster = useStoreSelector((s) => s.roster);
  const activity = useMemo(
    () => (turn ? task_activity({ task: turn.task, detail, events, roster: roster?.workers ?? [], blocks: turn.blocks }) : null),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the clock re-reads the activity once a second
    [turn, detail, events, roster, now],
  );
  return { activity, now };
}

const elapsed = (ms: number) => (ms < 1000 ? '0s' : duration(ms));
const WAITING: ReadonlySet<Activity['state']> = new Set(['approval', 'paused', 'queued']);

export function LiveAgentLine({ turn }: { turn: Turn | undefined }) {
  const { activity: a, now } = useActivity(turn);
  const slots = useThreadSlots();
  const beat = useStoreSelector((s) => (turn ? (s.events[turn.task.id]?.length ?? 0) : 0));
  if (!a || !turn) return null;
  const sentence = live_sentence(a);
  const rate = throughput_text(a.throughput);
  const model = activity_model(a);
  return (
    <section className="live-line" aria-label="Active agent" data-vantrel-perch="status">
      <p className="v-sr-only" role="status">
        {sentence}
      </p>
      <div className="live-line__row" aria-hidden="true">
        <span className="live-line__avatar">{slots.avatar(turn.task) ?? <MemberAvatar name={a.name} size={32} />}</span>
        <span className="live-line__text">{sentence}</span>
        {/* They move a few rounds each time the agent's work moves on (a new event re-keys them), and
            waiting on the user, a worker or a resume they stand still: each of their frames repaints
            the window, most of a core in a software-drawn web view. */}
        <span key={beat} className={`live-line__dots${WAITING.has(a.state) ? ' live-line__dots--still' : ''}`}>
          <i />
          <i />
          <i />
        </span>
        <span className="live-line__time">{elapsed(now - a.since)}</span>
        {rate && (
          <span className="live-line__rate" title={a.state === 'working' || a.state === 'thinking' ? 'Output tokens a second, now' : 'Output tokens a second, last reply'}>
            {rate}
          </span>
        )}
        {model && <span className="chip">{model}</span>}
      </div>
      {a.latest && (a.state === 'working' || a.state === 'thinking') && <p className="live-line__latest">{a.latest}</p>}
      {a.subagents.length > 0 && (
        <ul className="live-line__subagents">
          {a.subagents.map((s, i) => {
            const r = throughput_text(s.throughput);
            return (
              <li key={`${s.stepId ?? i}`}>
                <Glyph text="⎿" /> {s.name}
                {s.model ? ` · ${s.model}` : ''} · {s.doing}
                {r && <span title="Output tokens a second (UI-104)"> · {r}</span>} · {elapsed(now - s.since)}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

/** Whether the task is programming, and the way to change that; a change starts a new task. */
export function KindBar({ task, onOpen }: { task: Task; onOpen: (task: Task) => void }) {
  const store = useVantrelStore();
  const repos = useStoreSelector((s) => s.repos);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [picking, setPicking] = useState(false);
  const [repo, setRepo] = useState('');
  const [dialog, setDialog] = useState(false);
  const general = is_general(task);
  const change = async (kind: 'code' | 'general', to?: string) => {
    setBusy(true);
    setError(null);
    try {
      onOpen(await store.setTaskKind(task.id, kind, to || undefined));
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };
  const names = repos;
  const errorLine = error && (
    <span role="alert" className="kind-bar__error">
      {error}
    </span>
  );
  if (!general && !task.repo && task.state === 'blocked_on_user') {
    return (
      <div className="kind-bar kind-bar--ask" role="status">
        <span>This needs a project folder: pick one or let Vantrel make a new one</span>
        <select aria-label="Project" value={repo} onChange={(e) => setRepo(e.target.value)}>
          <option value="">No project</option>
          {names.map((n) => (
            <option key={n} value={n}>
              {n}
            </option>
          ))}
        </select>
        <button type="button" className="v-btn v-btn--primary v-btn--sm" disabled={busy || !repo} onClick={() => void change('code', repo)}>
          Use this project
        </button>
        {has_project_dialogs(store) && (
          <button type="button" className="v-btn v-btn--secondary v-btn--sm" disabled={busy} onClick={() => setDialog(true)}>
            New project…
          </button>
        )}
        <button type="button" className="v-btn v-btn--ghost v-btn--sm" disabled={busy} onClick={() => void change('general')}>
          Not programming
        </button>
        {errorLine}
        {dialog && (
          <ProjectDialog
            kind="new"
            store={store}
            onClose={() => setDialog(false)}
            onAdded={(name) => {
              setDialog(false);
              void store.refreshRepos().catch(() => {});
              void change('code', name);
            }}
          />
        )}
      </div>
    );
  }
  if (!general && is_ended(task)) return null;
  const label = general ? `${task_kind_label(task)} · Vantrel works on this with its tools, in a scratch folder` : `Programming · ${task.repo}`;
  let action;
  if (general && !task.repo) {
    action =
      names.length === 0 ? (
        <button type="button" className="v-btn v-btn--ghost v-btn--sm" disabled title="Pick a project to work on its code">
          Treat as programming
        </button>
      ) : picking ? (
        <>
          <select aria-label="Project" value={repo} onChange={(e) => setRepo(e.target.value)}>
            <option value="">Pick a project</option>
            {names.map((n) => (
              <option key={n} value={n}>
                {n}
              </option>
            ))}
          </select>
          <button type="button" className="v-btn v-btn--primary v-btn--sm" disabled={busy || !repo} onClick={() => void change('code', repo)}>
            {repo ? `Start in ${repo}` : 'Start'}
          </button>
        </>
      ) : (
        <button type="button" className="v-btn v-btn--ghost v-btn--sm" onClick={() => setPicking(true)}>
          Treat as programming
        </button>
      );
  } else if (general) {
    action = (
      <button type="button" className="v-btn v-btn--ghost v-btn--sm" disabled={busy} title={`Start this again as a programming task in ${task.repo}`} onClick={() => void change('code', task.repo)}>
        Treat as programming
      </button>
    );
  } else {
    action = (
      <button type="button" className="v-btn v-btn--ghost v-btn--sm" disabled={busy} title="Start this again as a task that is not programming" onClick={() => void change('general', task.repo)}>
        Not programming
      </button>
    );
  }
  return (
    <div className="kind-bar" role="note">
      <span>{label}</span>
      {action}
      {errorLine}
    </div>
  );
}
