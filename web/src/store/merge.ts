import type { Approval, Task } from '../model/records';
import type { AutomationRun, Qualification, StoreState } from './state';

/** Whether ISO time a is strictly after b (texts with and without fractions compare wrongly). */
export const later = (a: string, b: string) => Date.parse(a) > Date.parse(b);

/** A local copy in another state and strictly newer than the reply wins over it. */
export function newer_local(local: Task | undefined, incoming: Task): Task {
  if (local && local.state !== incoming.state && later(local.updatedAt, incoming.updatedAt)) return local;
  return incoming;
}

export function merge_task_list(local: readonly Task[], reply: readonly Task[]): readonly Task[] {
  const byId = new Map(local.map((t) => [t.id, t]));
  let same = local.length === reply.length;
  const next = reply.map((t, i) => {
    const kept = newer_local(byId.get(t.id), t);
    if (kept !== local[i]) same = false;
    return kept;
  });
  return same ? local : next;
}

export function replace_task(tasks: readonly Task[], task: Task, addIfMissing: boolean): readonly Task[] {
  const at = tasks.findIndex((t) => t.id === task.id);
  if (at < 0) return addIfMissing ? [task, ...tasks] : tasks;
  const next = tasks.slice();
  next[at] = task;
  return next;
}

export function replace_by<T>(list: readonly T[], item: T, same: (a: T) => boolean, append: boolean): readonly T[] {
  const at = list.findIndex(same);
  if (at < 0) return append ? [...list, item] : list;
  const next = list.slice();
  next[at] = item;
  return next;
}

/**
 * An approval's record from its event. A decided one is final: a request replayed after it (the
 * stream replays from where it was asked to) leaves it as it is. A new one goes in newest first.
 */
export function apply_approval(list: readonly Approval[], approval: Approval): readonly Approval[] {
  const at = list.findIndex((a) => a.id === approval.id);
  if (at >= 0) {
    if (list[at]!.status !== 'pending' && approval.status === 'pending') return list;
    const next = list.slice();
    next[at] = approval;
    return next;
  }
  const before = list.findIndex((a) => later(approval.createdAt, a.createdAt));
  return before < 0 ? [...list, approval] : [...list.slice(0, before), approval, ...list.slice(before)];
}

export function insert_qualification(list: readonly Qualification[], q: Qualification): readonly Qualification[] {
  return [...list.filter((x) => x.id !== q.id), q].sort((a, b) =>
    a.startedAt < b.startedAt ? 1 : a.startedAt > b.startedAt ? -1 : 0,
  );
}

/** Newest `createdAt` first, ties by id descending. */
export function insert_run(list: readonly AutomationRun[], run: AutomationRun, limit = Infinity): AutomationRun[] {
  const next = [...list.filter((r) => r.id !== run.id), run].sort((a, b) =>
    a.createdAt !== b.createdAt ? (a.createdAt < b.createdAt ? 1 : -1) : a.id < b.id ? 1 : a.id > b.id ? -1 : 0,
  );
  return next.slice(0, limit);
}

function without_keys<V>(map: Readonly<Record<string, V>>, ids: ReadonlySet<string>): Readonly<Record<string, V>> {
  if (!Object.keys(map).some((k) => ids.has(k))) return map;
  return Object.fromEntries(Object.entries(map).filter(([k]) => !ids.has(k)));
}

/** The patch that removes every trace of the given tasks. */
export function forget_patch(state: StoreState, taskIds: readonly string[]): Partial<StoreState> {
  const ids = new Set(taskIds);
  const keep = <T>(list: readonly T[], id: (x: T) => string) =>
    list.some((x) => ids.has(id(x))) ? list.filter((x) => !ids.has(id(x))) : list;
  return {
    tasks: keep(state.tasks, (t) => t.id),
    approvals: keep(state.approvals, (a) => a.taskId),
    details: without_keys(state.details, ids),
    events: without_keys(state.events, ids),
    live: without_keys(state.live, ids),
    followUps: without_keys(state.followUps, ids),
    inboxDismissals: keep(state.inboxDismissals, (d) => d.taskId),
  };
}
