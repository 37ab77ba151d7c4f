import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { reuse_blocks } from '../../model/block-reuse';
import { build_thread } from '../../model/build-thread';
import type { SupervisorEvent, Task, TaskDetail } from '../../model/records';
import type { LiveEntries, ThreadBlock } from '../../model/thread-block';
import { plan_note, subagent_runs, task_activity, throughput_text, working_line } from '../../model/run-activity';
import { is_ended, turns_of_session } from '../../model/task-states';
import { useStoreSelector, useVantrelStore } from '../../store/hooks';
import { SessionFooter } from '../composer/session-footer';
import { ThreadActionsProvider, type ThreadActions } from './slots';
import { ThreadView } from './thread-view';
import type { LiveActivity, Turn } from './turn-view';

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
}

const NO_BLOCKS: readonly ThreadBlock[] = [];

/** One turn per task, rebuilt only when its own task, detail, events or live text changed. */
export function useTurns(tasks: readonly Task[]): Turn[] {
  const details = useStoreSelector((s) => s.details);
  const events = useStoreSelector((s) => s.events);
  const live = useStoreSelector((s) => s.live);
  const cache = useRef(new Map<string, Held>());
  return useMemo(() => {
    const next = new Map<string, Held>();
    const turns = tasks.map((listed) => {
      const detail = details[listed.id];
      const task = detail?.task ?? listed;
      const ev = events[listed.id];
      const lv = live[listed.id];
      const held = cache.current.get(listed.id);
      if (held && held.task === task && held.detail === detail && held.events === ev && held.live === lv) {
        next.set(listed.id, held);
        return held.turn;
      }
      const blocks = reuse_blocks(held?.turn.blocks ?? NO_BLOCKS, build_thread({ task, detail, events: ev, live: lv }));
      const memory = detail?.artifacts.find((a) => a.kind === 'memory');
      const turn: Turn = { task, blocks, steps: detail?.steps ?? [], subagents: subagent_runs(detail, ev ?? []), memoryArtifactId: memory?.id ?? null };
      next.set(listed.id, { task, detail, events: ev, live: lv, turn });
      return turn;
    });
    cache.current = next;
    return turns;
  }, [tasks, details, events, live]);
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
  if (!task) return <p className="session-host__empty" role="status">Loading the session…</p>;
  return (
    <section className="session-host" aria-label="Session">
      <ThreadActionsProvider value={actions}>
        <ThreadView turns={turns} runningSteps={runningSteps} live={live} quiet={quiet} onShowAll={() => setQuiet((q) => !q)} />
      </ThreadActionsProvider>
      {composer && newest && <div className="session-host__composer">{composer(newest.task)}</div>}
    </section>
  );
}

/** What the app mounts in the Session slot: the transcript above the session's prompt box. */
export function SessionSlot({ taskId }: { taskId: string }) {
  return <SessionThreadHost taskId={taskId} composer={(session) => <SessionFooter session={session} />} />;
}
