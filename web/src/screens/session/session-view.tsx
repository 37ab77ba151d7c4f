import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { ApprovalCard } from '../../conversation/cards/approval-card';
import { QuestionCard } from '../../conversation/cards/question-card';
import { Composer, type ComposerDraft } from '../../conversation/composer/composer';
import { NoModelBanner } from '../../conversation/composer/no-model-banner';
import { SessionDock } from '../../conversation/composer/session-dock';
import type { CarriedText } from '../../conversation/composer/use-prompt-box';
import { recap_text, should_recap_on_return } from '../../conversation/input/command-texts';
import { motion_allowed, useChatLayout } from '../../conversation/renderers/appearance';
import { session_needs, useTurns } from '../../conversation/thread/session-host';
import { ThreadActionsProvider, ThreadSlotsProvider, useThreadSlots, type ThreadActions, type ThreadSlots } from '../../conversation/thread/slots';
import { ThreadView } from '../../conversation/thread/thread-view';
import type { Turn } from '../../conversation/thread/turn-view';
import { task_lead } from '../../model/crew/identities';
import { crew_asks, type Ask } from '../../model/crew/progress';
import { command_label, current_platform_text, platform_of } from '../../model/key-labels';
import type { Approval, SupervisorEvent, Task, TaskMode } from '../../model/records';
import { working_line } from '../../model/run/activity';
import { latest_artifact, plan_note } from '../../model/run/artifacts';
import { throughput_text } from '../../model/run/throughput';
import { TERMINAL_TASK_STATES } from '../../api/records/task';
import { is_budget_paused, is_ended, session_id, turns_of_session } from '../../model/task-states';
import { worker_label } from '../../model/work-texts';
import { ScreenBoundary } from '../../desktop/screen-boundary';
import { error_message, useNow, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { is_crew_task, useCrewPlan } from '../../store/screen-hooks';
import { EmptyState, Spinner, Splitter } from '../../ui';
import { lazy_part } from '../../ui/lazy-screen';
import { CrewAsks } from '../crew/crew-asks';
import { CrewHome } from '../crew/crew-home';
import { CostPanel, AnswerPanel, FindingsPanel, PlanArtifact, RewindDialog, type RewindResult } from './panels';
import type { DetailTab } from './details';
import { KindBar, LiveAgentLine, SessionHeader, useActivity } from './header';
import { usePaneOpen, useShellFlags, useWorkspaceWidth } from './prefs';
import { CONFETTI_MS, confetti_pieces, crew_sub_line, is_finish } from './texts';
import { visible_text } from '../../model/text/visible-text';
import './session.css';

// The details pane and a chat's run panel are a chunk of their own, fetched when first opened.
const DetailsPane = lazy_part(() => import('./details').then((m) => m.DetailsPane));
const RunPanel = lazy_part(() => import('./run-panel').then((m) => m.RunPanel));
/** Fetches the details pane and the run panel ahead of the first session opened. */
export function preload_session_parts(): void {
  DetailsPane.preload();
  RunPanel.preload();
}
// A crew run's plan, board and report are a chunk of their own, fetched with the first crew run shown.
const CrewPlan = lazy_part(() => import('../crew/crew-plan').then((m) => m.CrewPlan));
const CrewBoard = lazy_part(() => import('../crew/crew-board').then((m) => m.CrewBoard));
const CrewReport = lazy_part(() => import('../crew/crew-report').then((m) => m.CrewReport));

export interface SessionViewProps {
  taskId: string | null;
  tab?: 'crew' | 'solo' | 'chat';
  home?: ReactNode;
  mode?: TaskMode;
  navigate?: (hash: string) => void;
  onTab?: (tab: 'crew' | 'solo' | 'chat') => void;
  /** an example goal chosen on the crew home, for the prompt box */
  onExample?: (text: string) => void;
  /** the business approval level of a task's project, drawn by the business screens; none until given */
  levelBanner?: (repo: string) => ReactNode;
}

const go = (hash: string) => {
  window.location.hash = hash;
};
// The app picks tabs on its own Ctrl+digit keys; a tab chosen here goes the same way.
function choose_tab(tab: 'crew' | 'solo' | 'chat') {
  const digit = { crew: '1', solo: '2', chat: '3' }[tab];
  window.dispatchEvent(new KeyboardEvent('keydown', { key: digit, ctrlKey: true, bubbles: true }));
}
const open_task_hash = (id: string) => `#/tasks/${encodeURIComponent(id)}`;
const NO_EVENTS: readonly SupervisorEvent[] = [];

/** A session takes a new turn, and rewinds, once its newest task is between turns. */
export function can_take_turn(task: Task): boolean {
  return TERMINAL_TASK_STATES.includes(task.state) || task.state === 'awaiting_approval' || (task.state === 'shipping' && task.pullRequest !== null);
}

// ---- loading ----

function useSession(taskId: string | null) {
  const store = useVantrelStore();
  const tasks = useStoreSelector((s) => s.tasks);
  const opened = useStoreSelector((s) => (taskId ? s.details[taskId]?.task : undefined));
  const online = useStoreSelector((s) => s.status === 'online');
  const task = taskId ? (tasks.find((t) => t.id === taskId) ?? opened) : undefined;
  const sessionTasks = useMemo(() => (task ? turns_of_session(tasks, task) : []), [tasks, task]);
  const [failure, setFailure] = useState<{ id: string; error: string } | null>(null);
  const ids = sessionTasks.map((t) => t.id).join('\n') || taskId || '';
  // A task that goes from the store (its session deleted elsewhere) is asked for again, which tells
  // that it is gone, where the view waited for it without end.
  const present = task !== undefined;
  useEffect(() => {
    if (!ids) return;
    let current = true;
    for (const id of ids.split('\n')) {
      store.loadTask(id).then(
        () => current && id === taskId && setFailure(null),
        (e: unknown) => current && id === taskId && online && setFailure({ id, error: error_message(e) }),
      );
    }
    return () => {
      current = false;
    };
  }, [ids, store, online, taskId, present]);
  return { task, sessionTasks, failure: failure && failure.id === taskId && !task ? failure.error : null };
}

// ---- live activity for the thread ----

function useLiveActivity(turn: Turn | undefined) {
  const { activity } = useActivity(turn, null);
  const detail = useStoreSelector((s) => (turn ? s.details[turn.task.id] : undefined));
  return useMemo(() => {
    if (!turn) return null;
    const note = activity ? plan_note(turn.task, detail) : null;
    const first = turn.blocks.find((b) => b.kind === 'step');
    return { line: working_line(activity, turn.blocks), plan: note && first ? { text: note, beforeKey: first.key } : null, rate: throughput_text(activity?.throughput) };
  }, [turn, activity, detail]);
}

// ---- confetti ----

/** Bursts once when the shown task goes from unfinished to finished while on screen. */
function useFinishBurst(task: Task | undefined, enabled: boolean): boolean {
  const seen = useRef<{ id: string; finished: boolean } | null>(null);
  const [burst, setBurst] = useState(0);
  const id = task?.id ?? null;
  const finished = task ? is_finish(task.state) : false;
  useEffect(() => {
    if (id === null) return;
    const held = seen.current;
    seen.current = { id, finished };
    if (held && held.id === id && !held.finished && finished && enabled && motion_allowed()) setBurst(Date.now());
  }, [id, finished, enabled]);
  useEffect(() => {
    if (!burst) return;
    const timer = setTimeout(() => setBurst(0), CONFETTI_MS);
    return () => clearTimeout(timer);
  }, [burst]);
  return burst !== 0;
}

function Confetti() {
  return (
    <div className="confetti" aria-hidden="true" data-testid="confetti">
      {confetti_pieces().map((p, i) => (
        <i
          key={i}
          style={{ '--dx': `${p.dx}px`, '--rise': `${p.rise}px`, animationDelay: `${p.delayMs}ms`, background: p.colour } as CSSProperties}
        />
      ))}
    </div>
  );
}

// ---- recap on return ----

function useRecap(sessionId: string | null, turns: readonly Task[]) {
  const store = useVantrelStore();
  const [recap, setRecap] = useState<string | null>(null);
  const left = useRef<number | null>(null);
  const lastRecap = useRef<number | null>(null);
  const latest = useRef(turns);
  latest.current = turns;
  useEffect(() => {
    setRecap(null);
    left.current = null;
    lastRecap.current = null;
    if (!sessionId) return;
    let current = true;
    const leave = () => {
      if (left.current === null) left.current = Date.now();
    };
    const back = () => {
      if (document.visibilityState === 'hidden') return;
      const leftAt = left.current;
      left.current = null;
      if (leftAt === null) return;
      const now = Date.now();
      const newest = latest.current[latest.current.length - 1];
      const base = { leftAt, now, turns: latest.current.length, newestTurnUpdatedAt: newest ? Date.parse(newest.updatedAt) : 0, lastRecapAt: lastRecap.current };
      if (!should_recap_on_return({ ...base, enabled: undefined })) return;
      void (async () => {
        let enabled: boolean | undefined;
        try {
          const settings = (await store.api.getSettings()) as { conversation?: { recap_on_return?: boolean } };
          enabled = settings.conversation?.recap_on_return;
        } catch {
          enabled = undefined;
        }
        if (!current || !should_recap_on_return({ ...base, enabled })) return;
        const reply = await store.api.recapSession(sessionId, { since: new Date(leftAt).toISOString() });
        lastRecap.current = Date.now();
        if (current && reply.recap) setRecap(recap_text(reply.recap));
      })().catch(() => {});
    };
    const visibility = () => (document.visibilityState === 'hidden' ? leave() : back());
    window.addEventListener('blur', leave);
    window.addEventListener('focus', back);
    document.addEventListener('visibilitychange', visibility);
    return () => {
      current = false;
      window.removeEventListener('blur', leave);
      window.removeEventListener('focus', back);
      document.removeEventListener('visibilitychange', visibility);
    };
  }, [sessionId, store]);
  return { recap, dismiss: () => setRecap(null) };
}

// ---- needs ----

export interface SessionNeeds {
  cards: Approval[];
  asks: Ask[];
}

/** Pending approvals split into the crew's asks and the others; a crew run with a plan leaves its plan approval out. */
export function split_needs(needs: readonly Approval[], crew: { asks: (approvals: Approval[]) => Ask[] } | null): SessionNeeds {
  if (!crew) return { cards: [...needs], asks: [] };
  const rest = needs.filter((a) => a.action !== 'approve_plan');
  const asks = crew.asks(rest);
  const asked = new Set(asks.filter((a) => a.from !== null).map((a) => a.approval.id));
  return { cards: rest.filter((a) => !asked.has(a.id)), asks: asks.filter((a) => a.from !== null) };
}

function Needs({ cards, asks, tasks, title, lead, task }: { cards: readonly Approval[]; asks: readonly Ask[]; tasks: readonly Task[]; title: string; lead: string; task: Task }) {
  const chat = useChatLayout();
  const slots = useThreadSlots();
  return (
    <section className="session-needs" aria-label="Waiting for you">
      <h2 className="session-needs__title">Waiting for you</h2>
      {asks.length > 0 && <CrewAsks asks={asks} lead={lead} task={task} />}
      {cards.map((a) => {
        const t = tasks.find((x) => x.id === a.taskId);
        return chat && a.action === 'answer_question' ? (
          <QuestionCard key={a.id} approval={a} task={t} sessionTitle={title} avatar={t ? slots.avatar(t) : null} />
        ) : (
          <ApprovalCard key={a.id} approval={a} task={t} docked inline={chat} />
        );
      })}
    </section>
  );
}

// ---- the view ----

export function SessionView({ taskId, tab = 'solo', home, mode, navigate = go, onTab = choose_tab, onExample, levelBanner }: SessionViewProps) {
  const chat = useChatLayout();
  if (!taskId) {
    const command = command_label(platform_of(current_platform_text(typeof navigator === 'undefined' ? undefined : navigator)));
    if (tab === 'crew') {
      return (
        <section className="session-home" aria-label="Home">
          <CrewHome prompt={home} onExample={(text) => onExample?.(text)} onSolo={() => onTab('solo')} onOpen={(id) => navigate(open_task_hash(id))} />
        </section>
      );
    }
    return (
      <section className="session-home" aria-label="Home">
        <EmptyState
          title="What do you want to work on?"
          body={
            <p>
              Describe it below and press <kbd>Enter</kbd>. Your crew works in a sandbox and comes back with the changes for you to check. <kbd>{command}K</kbd> jumps to any
              session or setting.
            </p>
          }
        />
        {home ?? <NoModelBanner />}
      </section>
    );
  }
  return <OpenSession key={taskId} taskId={taskId} chat={chat} mode={mode} navigate={navigate} onTab={onTab} levelBanner={levelBanner} />;
}

function OpenSession({ taskId, chat, mode, navigate, onTab, levelBanner }: {
  taskId: string;
  chat: boolean;
  mode?: TaskMode | undefined;
  navigate: (hash: string) => void;
  onTab?: ((tab: 'crew' | 'solo' | 'chat') => void) | undefined;
  levelBanner?: ((repo: string) => ReactNode) | undefined;
}) {
  const store = useVantrelStore();
  const { task, sessionTasks, failure } = useSession(taskId);
  const turns = useTurns(sessionTasks);
  const newest = turns[turns.length - 1];
  const current = newest?.task;
  const detail = useStoreSelector((s) => (current ? s.details[current.id] : undefined));
  const events = useStoreSelector((s) => (current ? s.events[current.id] : undefined)) ?? NO_EVENTS;
  const listed = useStoreSelector((s) => s.approvals);
  const details = useStoreSelector((s) => s.details);
  const [flags, setFlags] = useShellFlags();
  const [paneOpen, setPaneOpen] = usePaneOpen();
  const width = useWorkspaceWidth();
  const [allDetails, setAllDetails] = useState(false);
  const [chosen, setChosen] = useState<Record<string, DetailTab>>({});
  const [rewinding, setRewinding] = useState(false);
  const [rewindNote, setRewindNote] = useState<string | null>(null);
  const [draft, setDraft] = useState<ComposerDraft | null>(null);
  const inputRef = useRef<HTMLTextAreaElement | null>(null);
  // what is typed goes on from the dock to the composer and back
  const carry = useRef<CarriedText | null>(null);
  const live = useLiveActivity(newest);
  const burst = useFinishBurst(current, flags.confetti);
  const sid = current ? session_id(current) : null;
  const { recap, dismiss } = useRecap(sid, sessionTasks);
  const now = useNow(1000);

  const first = sessionTasks[0];
  const crewRun = first !== undefined && is_crew_task(first) && sessionTasks.length === 1;
  const plan = useCrewPlan(crewRun && current ? current : null);
  const steps = detail?.steps ?? [];
  const roster = useStoreSelector((s) => s.roster);
  // The session's agent stays its agent while checks or a review step run.
  const agent = current ? task_lead(current, roster?.workers ?? []).name : worker_label(steps);
  const lead = plan?.lead?.name || current?.lead?.name || agent;

  const needs = useMemo(
    () => session_needs(sessionTasks.map((t) => t.id), listed, sessionTasks.map((t) => details[t.id])),
    [sessionTasks, listed, details],
  );
  const split = useMemo(
    () =>
      split_needs(
        needs,
        plan && current ? { asks: (approvals) => crew_asks({ plan, task: current, detail, events, now: Date.now(), blocks: newest?.blocks, approvals }) } : null,
      ),
    [needs, plan, current, detail, events, newest?.blocks],
  );
  const waiting = split.cards.length + (split.asks.length > 0 ? 1 : 0);

  const runningSteps = useMemo(() => new Set((newest?.steps ?? []).filter((s) => s.state === 'running').map((s) => s.id)), [newest?.steps]);
  const betweenTurns = current ? can_take_turn(current) : false;
  const actions = useMemo<ThreadActions>(
    () =>
      betweenTurns
        ? {
            reply: (text: string) => {
              setDraft({ key: `reply:${Date.now()}`, text });
              requestAnimationFrame(() => inputRef.current?.focus());
            },
          }
        : current
          ? { stop: (id: string) => void store.stopTask(id).catch(() => {}) }
          : {},
    [betweenTurns, current, store],
  );

  const historyKey = rewinding && sid && current && betweenTurns ? `history:${sid}:${sessionTasks.length}:${current.state}` : null;
  const history = useKeyedQuery(historyKey, (s) => s.api.sessionHistory(sid ?? ''));
  const openRewind = useCallback(() => setRewinding(true), []);
  const onRewound = (r: RewindResult) => {
    setRewinding(false);
    setRewindNote(r.note);
    history.reload();
    if (r.prompt) setDraft({ key: `rewind:${Date.now()}`, text: r.prompt });
  };

  const openTask = useCallback((t: Task) => navigate(open_task_hash(t.id)), [navigate]);
  const chooseTab = useCallback((id: string, t: DetailTab) => setChosen((c) => ({ ...c, [id]: t })), []);
  const scrollToStep = useCallback((stepId: string) => {
    document.querySelector(`[data-step-id="${CSS.escape(stepId)}"]`)?.scrollIntoView({ block: 'center' });
  }, []);

  // the same slots from draw to draw: every item of the thread reads them
  const hasPlan = Boolean(plan);
  const planSlots = useMemo<Partial<ThreadSlots>>(() => ({ planCard: (artifact, fallback) => (hasPlan ? fallback : <PlanArtifact artifact={artifact} />) }), [hasPlan]);

  if (!task) {
    if (failure) return <EmptyState title="Task not found" body={<p>{failure}</p>} />;
    return (
      <div className="session-loading" role="status">
        <Spinner label="Loading task" /> Loading task
      </div>
    );
  }
  if (!current || !newest) return null;

  const title = visible_text(first?.title || task.title);
  const hasDiff = detail ? latest_artifact(detail.artifacts, 'diff') !== null : false;
  const onReview = hasDiff ? () => navigate(`#/review?task=${encodeURIComponent(current.id)}`) : undefined;
  const helperNames = plan?.helpers.map((h) => h.name) ?? [];
  const sub = chat ? crew_sub_line(lead, helperNames, agent, current.repo || 'no project') : undefined;
  const waitingPlan = plan !== null && current.state === 'plan_approval' && current.crew?.status === 'waiting';
  const togglePane = () => {
    setPaneOpen(!paneOpen);
    if (paneOpen) setAllDetails(false);
  };

  const header = (
    <div className="session-parts">
      <KindBar task={current} onOpen={openTask} />
      {current.repo && levelBanner?.(current.repo)}
      {is_budget_paused(current) && <CostPanel task={current} />}
      {turns.length === 1 && <AnswerPanel task={current} detail={detail} />}
      <FindingsPanel task={current} detail={detail} onOpen={openTask} />
      {recap && (
        <div className="session-recap" role="note">
          <span>{recap}</span>
          <button type="button" className="v-btn v-btn--ghost v-btn--sm" onClick={dismiss}>
            Dismiss
          </button>
        </div>
      )}
    </div>
  );
  const footer = (
    <>
      {plan && <CrewPlan plan={plan} task={current} lead={lead} waiting={waitingPlan} onSolo={() => onTab?.('solo')} />}
      {plan && <CrewReport plan={plan} task={current} detail={detail} events={events} lead={lead} now={now} />}
      {rewindNote && (
        <p className="session-rewind-note" role="status">
          {rewindNote}
        </p>
      )}
    </>
  );

  const pane = (() => {
    if (chat && paneOpen && !allDetails) {
      return <RunPanel task={current} turns={turns} plan={plan} lead={lead} onAllDetails={() => setAllDetails(true)} onClose={() => setPaneOpen(false)} navigate={navigate} />;
    }
    if (paneOpen) {
      return (
        <>
          <Splitter label="Resize the details" controls="workspace-pane" value={width.size} min={width.min} max={width.max} direction={-1} onChange={width.set} onReset={width.reset} />
          <DetailsPane
            task={current}
            turns={turns}
            onClose={() => {
              setPaneOpen(false);
              setAllDetails(false);
            }}
            onReview={onReview}
            onStep={scrollToStep}
            chosen={chosen}
            onChoose={chooseTab}
          />
        </>
      );
    }
    if (!chat && crewRun) return <CrewBoard task={current} lead={lead} events={events} plan={plan} detail={detail} />;
    return null;
  })();

  return (
    <ThreadSlotsProvider slots={planSlots}>
      <div className={`session-view${chat ? ' session-view--chat' : ''}`} style={{ '--workspace-w': `${width.size}px` } as CSSProperties}>
        <section className="session-main" aria-label="Session">
          <SessionHeader
            task={current}
            title={title}
            chat={chat}
            paneOpen={paneOpen}
            onTogglePane={togglePane}
            onReview={onReview}
            agent={agent}
            sub={sub}
          />
          <ThreadActionsProvider value={actions}>
            <ThreadView
              turns={turns}
              runningSteps={runningSteps}
              live={live}
              quiet={!flags.fullLog}
              onShowAll={() => setFlags({ fullLog: !flags.fullLog })}
              onReview={onReview}
              onRewind={betweenTurns ? openRewind : undefined}
              dockPending
              header={header}
              footer={footer}
              needs={<Needs cards={split.cards} asks={split.asks} tasks={sessionTasks} title={title} lead={lead} task={current} />}
              waiting={waiting}
            />
          </ThreadActionsProvider>
          <div className="session-dock">
            <LiveAgentLine turn={newest} />
            {is_ended(current) || betweenTurns ? (
              <Composer session={current} mode={mode ?? current.mode ?? 'auto_edit'} inputRef={inputRef} draft={draft} onRewind={openRewind} onCreated={openTask} agentName={agent} carry={carry} />
            ) : (
              <SessionDock task={current} steps={steps} events={events} mode={mode ?? current.mode ?? 'auto_edit'} inputRef={inputRef} agentName={agent} carry={carry} />
            )}
            {chat && is_ended(current) && <p className="session-dock__hint muted">Enter sends · Shift Enter new line</p>}
          </div>
        </section>
        {pane && (
          <div className="session-side">
            <ScreenBoundary name={chat && !allDetails ? 'panel run' : 'panel details'}>{pane}</ScreenBoundary>
          </div>
        )}
        {burst && <Confetti />}
        {rewinding && sid && (
          <RewindDialog
            sessionId={sid}
            checkpoints={history.data?.checkpoints ?? []}
            loading={history.loading}
            error={history.error}
            onClose={() => setRewinding(false)}
            onRewound={onRewound}
            onForked={(t) => {
              setRewinding(false);
              openTask(t);
            }}
          />
        )}
      </div>
    </ThreadSlotsProvider>
  );
}

