import { useMemo, useRef, useSyncExternalStore } from 'react';
import { reuse_blocks } from './block-reuse';
import { task_thread } from '../../model/build-thread';
import type { Approval, SupervisorEvent, Task, TaskDetail } from '../../model/records';
import type { LiveEntries, ThreadBlock } from '../../model/thread-block';
import { subagent_runs } from '../../model/run/subagents';
import { useVantrelStore } from '../../store/hooks';
import type { Turn } from './turn-view';

interface Held {
  task: Task;
  detail: TaskDetail | undefined;
  events: readonly SupervisorEvent[] | undefined;
  live: LiveEntries | undefined;
  turn: Turn;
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
const NO_EVENTS: readonly SupervisorEvent[] = [];

/**
 * One turn per task, rebuilt only when its own task, detail, events or live text changed; events
 * that only grow are read from where the last build stopped, by the task's shared builder.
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
      const blocks = reuse_blocks(held?.turn.blocks ?? NO_BLOCKS, task_thread({ task, detail, events: ev, live: lv }));
      const memory = detail?.artifacts.find((a) => a.kind === 'memory');
      const subagents = subagent_runs(detail, ev ?? NO_EVENTS);
      const turn: Turn = { task, blocks, steps: detail?.steps ?? [], subagents, memoryArtifactId: memory?.id ?? null };
      next.set(listed.id, { task, detail, events: ev, live: lv, turn });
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
