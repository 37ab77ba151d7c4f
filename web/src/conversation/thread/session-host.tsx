import { useMemo, useRef } from 'react';
import { reuse_blocks } from './block-reuse';
import { build_thread } from '../../model/build-thread';
import type { Approval, SupervisorEvent, Task, TaskDetail } from '../../model/records';
import type { LiveEntries, ThreadBlock } from '../../model/thread-block';
import { subagent_runs } from '../../model/run/subagents';
import { useStoreSelector } from '../../store/hooks';
import type { Turn } from './turn-view';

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
