import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { reuse_blocks } from '../../model/block-reuse';
import { ThreadBuilder } from '../../model/build-thread';
import type { Approval, SupervisorEvent, Task, TaskDetail } from '../../model/records';
import type { LiveEntries, ThreadBlock } from '../../model/thread-block';
import { plan_note, subagent_runs, task_activity, throughput_text, working_line } from '../../model/run-activity';
import { is_budget_paused, is_ended, is_paused, turns_of_session } from '../../model/task-states';
import { useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { ApprovalCard } from '../cards/approval-card';
import { TaskBypassChip } from '../cards/bypass';
import { QuestionCard } from '../cards/question-card';
import { RaiseBudgetForm } from '../cards/raise-budget-form';
import { SessionFooter } from '../composer/session-footer';
import { useChatLayout } from '../renderers/appearance';
import { ThreadActionsProvider, useThreadSlots, type ThreadActions } from './slots';
import { ThreadView } from './thread-view';
import type { LiveActivity, Turn } from './turn-view';
import { visible_text } from '../../model/text/visible-text';

const NO_EVENTS: readonly SupervisorEvent[] = [];

/** What the newest turn's task is doing now: its working line, plan note and reply rate. */
function useLiveActivity(turn: Turn | undefined): LiveActivity | null {
  const detail = useStoreSelector((s) => (turn ? s.details[turn.task.id] : undefined));
  const events = useStoreSelector((s) => (turn ? s.events[turn.task.id] : undefined)) ?? NO_EVENTS;
  const roster = useStoreSelector((s) => s.roster);
  return useMemo(() => {
    if (!turn) return null;
    const activity = task_activity({ task: turn.task, detail, events, roster: roster?.workers ?? [], blocks: turn.blocks });
    const note = activity ? plan_note(turn.task, detail) : null;
    const first = turn.blocks.find((b) => b.kind === 'step');
    return {
      line: working_line(activity, turn.blocks),
      plan: note && first ? { text: note, beforeKey: first.key } : null,
      rate: throughput_text(activity?.throughput),
    };
  }, [turn, detail, events, roster]);
}

interface Held {
  task: Task;
  detail: TaskDetail | undefined;
  events: readonly SupervisorEvent[] | undefined;
  live: LiveEntries | undefined;
  turn: Turn;
  builder: ThreadBuilder;
}

/** What the store holds of one task. */
export interface TaskPart {
  detail: TaskDetail | undefined;
  events: readonly SupervisorEvent[] | undefined;
  live: LiveEntries | undefined;
}

const same_parts = (a: readonly TaskPart[], b: readonly TaskPart[]) =>
  a.length === b.length && a.every((p, i) => p.detail === b[i]!.detail && p.events === b[i]!.events && p.live === b[i]!.live);

/**
 * The store's detail, events and live text of each task named, as one list that stays the same
 * object while none of them changed: an event of another task draws nothing here.
 */
export function useTaskParts(ids: readonly string[]): readonly TaskPart[] {
  const store = useVantrelStore();
  const held = useRef<readonly TaskPart[]>([]);
  const get = () => {
    const s = store.getState();
    const parts = ids.map((id) => ({ detail: s.details[id], events: s.events[id], live: s.live[id] }));
    if (!same_parts(held.current, parts)) held.current = parts;
    return held.current;
  };
  return useSyncExternalStore(store.subscribe, get, get);
}

const NO_BLOCKS: readonly ThreadBlock[] = [];

/**
 * One turn per task, rebuilt only when its own task, detail, events or live text changed; events
 * that only grow are read from where the last build stopped.
 */
export function useTurns(tasks: readonly Task[]): Turn[] {
  const ids = useMemo(() => tasks.map((t) => t.id), [tasks]);
  const parts = useTaskParts(ids);
  const cache = useRef(new Map<string, Held>());
  return useMemo(() => {
    const next = new Map<string, Held>();
    const turns = tasks.map((listed, i) => {
      const { detail, events: ev, live: lv } = parts[i] ?? { detail: undefined, events: undefined, live: undefined };
      const task = detail?.task ?? listed;
      const held = cache.current.get(listed.id);
      if (held && held.task === task && held.detail === detail && held.events === ev && held.live === lv) {
        next.set(listed.id, held);
        return held.turn;
      }
      const builder = held?.builder ?? new ThreadBuilder();
      const blocks = reuse_blocks(held?.turn.blocks ?? NO_BLOCKS, builder.build({ task, detail, events: ev, live: lv }));
      const memory = detail?.artifacts.find((a) => a.kind === 'memory');
      const turn: Turn = { task, blocks, steps: detail?.steps ?? [], subagents: subagent_runs(detail, ev ?? []), memoryArtifactId: memory?.id ?? null };
      next.set(listed.id, { task, detail, events: ev, live: lv, turn, builder });
      return turn;
    });
    cache.current = next;
    return turns;
  }, [tasks, parts]);
}

const NO_APPROVALS: readonly Approval[] = [];

/** The session's pending approvals, from the store's list and every turn's detail, each once; a decided copy wins. */
export function session_needs(taskIds: readonly string[], listed: readonly Approval[], details: readonly (TaskDetail | undefined)[]): Approval[] {
  const ids = new Set(taskIds);
  const byId = new Map<string, Approval>();
  const decided = new Set<string>();
  for (const a of [...listed, ...details.flatMap((d) => d?.approvals ?? NO_APPROVALS)]) {
    if (!ids.has(a.taskId)) continue;
    if (a.status !== 'pending') decided.add(a.id);
    else if (!byId.has(a.id)) byId.set(a.id, a);
  }
  return [...byId.values()].filter((a) => !decided.has(a.id));
}

function useSessionNeeds(sessionTasks: readonly Task[]): Approval[] {
  const listed = useStoreSelector((s) => s.approvals);
  const ids = useMemo(() => sessionTasks.map((t) => t.id), [sessionTasks]);
  const parts = useTaskParts(ids);
  return useMemo(() => session_needs(ids, listed, parts.map((p) => p.detail)), [ids, listed, parts]);
}

/** "Waiting for you": docked cards; in the chat layout questions get their own card and the rest are inline. */
function Needs({ needs, tasks, title }: { needs: readonly Approval[]; tasks: readonly Task[]; title: string }) {
  const chat = useChatLayout();
  const slots = useThreadSlots();
  return (
    <section className="session-host__needs" aria-label="Waiting for you">
      <h2 className="session-host__needs-title">Waiting for you</h2>
      {needs.map((a) => {
        const task = tasks.find((t) => t.id === a.taskId);
        return chat && a.action === 'answer_question' ? (
          <QuestionCard key={a.id} approval={a} task={task} sessionTitle={title} avatar={task ? slots.avatar(task) : null} />
        ) : (
          <ApprovalCard key={a.id} approval={a} task={task} docked inline={chat} />
        );
      })}
    </section>
  );
}

/** Under the header of a task paused at its budget: the form that raises it, started from its known limit. */
function BudgetHeader({ task }: { task: Task }) {
  const version = useStoreSelector((s) => s.spendVersion);
  const ledger = useKeyedQuery(`ledger:${task.id}:${task.state}:${version}`, (store) => store.taskLedger(task.id));
  if (ledger.loading && !ledger.data && !ledger.error) return null;
  return <RaiseBudgetForm key={ledger.data ? 'known' : 'unknown'} task={task} budget={ledger.data?.budget ?? null} />;
}

/** The Session slot until the session view exists: the route's session as a transcript, then the prompt box. */
export function SessionThreadHost({ taskId, composer }: { taskId: string; composer?: (session: Task) => ReactNode }) {
  const store = useVantrelStore();
  const tasks = useStoreSelector((s) => s.tasks);
  const opened = useStoreSelector((s) => s.details[taskId]?.task);
  const task = tasks.find((t) => t.id === taskId) ?? opened;
  const sessionTasks = useMemo(() => (task ? turns_of_session(tasks, task) : []), [tasks, task]);
  const ids = sessionTasks.map((t) => t.id).join('\n') || taskId;
  // loaded again once the connection is up: a load tried while connecting fails
  const online = useStoreSelector((s) => s.status === 'online');
  useEffect(() => {
    for (const id of ids.split('\n')) store.loadTask(id).catch(() => {});
  }, [ids, store, online]);
  const turns = useTurns(sessionTasks);
  const newest = turns[turns.length - 1];
  const runningSteps = useMemo(() => new Set((newest?.steps ?? []).filter((s) => s.state === 'running').map((s) => s.id)), [newest?.steps]);
  const live = useLiveActivity(newest);
  const [quiet, setQuiet] = useState(true);
  const actions = useMemo<ThreadActions>(
    () => (newest && !is_ended(newest.task) ? { stop: (id: string) => void store.stopTask(id).catch(() => {}) } : {}),
    [newest, store],
  );
  const needs = useSessionNeeds(sessionTasks);
  if (!task) return <p className="session-host__empty" role="status">Loading the session…</p>;
  const current = newest?.task;
  const title = visible_text(sessionTasks[0]?.title || task.title);
  const header = current && (
    <div className="session-host__head">
      <TaskBypassChip task={current} />
      {is_budget_paused(current) && !is_paused(current) && <BudgetHeader task={current} />}
    </div>
  );
  return (
    <section className="session-host" aria-label="Session">
      <ThreadActionsProvider value={actions}>
        <ThreadView
          turns={turns}
          runningSteps={runningSteps}
          live={live}
          quiet={quiet}
          onShowAll={() => setQuiet((q) => !q)}
          dockPending
          header={header}
          needs={<Needs needs={needs} tasks={sessionTasks} title={title} />}
          waiting={needs.length}
        />
      </ThreadActionsProvider>
      {composer && newest && <div className="session-host__composer">{composer(newest.task)}</div>}
    </section>
  );
}

/** What the app mounts in the Session slot: the transcript above the session's prompt box. */
export function SessionSlot({ taskId }: { taskId: string }) {
  return <SessionThreadHost taskId={taskId} composer={(session) => <SessionFooter session={session} />} />;
}
