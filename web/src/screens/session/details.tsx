import { lazy, Suspense, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useThreadSlots } from '../../conversation/thread/slots';
import type { Turn } from '../../conversation/thread/turn-view';
import { duration } from '../../model/format';
import type { SupervisorEvent, Task } from '../../model/records';
import { can_pause, is_ended, is_general, is_paused } from '../../model/task-states';
import { worker_label } from '../../model/work-texts';
import { error_message, useNow, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { MemberAvatar } from '../../ui';
import { AgentGraphTab, StageStrip } from '../agents/task-agents';
import { BrowserPanel, browser_running } from './browser';
import { ContextMeter, ContextTab } from './context-tab';
import { DiffTab } from './diff-tab';
import { OverviewTab } from './overview-tab';
import { PlanTab } from './plan-tab';
import { TaskMenu } from './task-menu';
import { TeamTab } from './team-tab';
import { TerminalTab } from './terminal-tab';
import { is_agent_call, tools_of } from './tool-blocks';
import { ErrorLine } from '../../ui/error-line';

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

/** When an ended task stopped: its last step's end, else its last change. */
function ended_at(task: Task, steps: readonly { endedAt: string | null }[]): number {
  const ends = steps.map((s) => (s.endedAt ? Date.parse(s.endedAt) : NaN)).filter((t) => !Number.isNaN(t));
  return ends.length > 0 ? Math.max(...ends) : Date.parse(task.updatedAt);
}

const short_model = (m: string | null) => (m ? (m.includes(':') ? m.slice(m.indexOf(':') + 1) : m) : null);

export function DetailsPane({ task, turns, onClose, onReview, onStep, chosen, onChoose }: DetailsPaneProps) {
  const store = useVantrelStore();
  const slots = useThreadSlots();
  const turn = turns[turns.length - 1];
  const detail = useStoreSelector((s) => s.details[task.id]);
  const events = useStoreSelector((s) => s.events[task.id]) ?? NO_EVENTS;
  const blocks = useMemo(() => turns.flatMap((t) => t.blocks), [turns]);
  const ended = is_ended(task);
  const now = useNow(ended ? null : 1000);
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
  const run_ms = Math.max(0, (ended ? ended_at(task, steps) : now) - started);
  return (
    <aside className="details-pane" id="workspace-pane" aria-label="Details" data-vantrel-perch="drawer">
      <div className="details-pane__head">
        <span className="details-pane__avatar">{slots.avatar(task) ?? <MemberAvatar name={worker_label(steps)} size={32} />}</span>
        <div className="details-pane__who">
          <strong>{worker_label(steps)}</strong>
          <span className="muted">
            {model ?? 'no model yet'} · sandbox · {duration(run_ms)}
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
      <ErrorLine error={failure} className="details-pane__error tone-danger" />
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
