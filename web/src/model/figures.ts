import { inbox, type InboxDismissal } from './inbox';
import type { Approval, Task } from './records';
import { queue, session_status } from './task-states';

// The counts that several places show, each by one rule, so the sidebar, the
// menu, the status line, Agents, Activity and the inbox never disagree.

export interface Figures {
  /** shown inbox items (approvals, budget stops, failed and waiting tasks): every "need you" */
  needsYou: number;
  /** tasks whose status is "needs you": the Agents screen's waiting cards */
  waitingForYou: number;
  /** working and paused tasks (the Activity screen's running list): every "running" */
  running: number;
  /** of those, the ones not paused */
  working: number;
  paused: number;
  /** the queued tasks, in the store's queue */
  queued: number;
}

export function figures(tasks: readonly Task[], approvals: readonly Approval[], dismissals: readonly InboxDismissal[]): Figures {
  let waitingForYou = 0;
  let working = 0;
  let paused = 0;
  for (const t of tasks) {
    const s = session_status(t);
    if (s === 'needs_you') waitingForYou++;
    if (s === 'running') working++;
    if (s === 'paused') paused++;
  }
  return { needsYou: inbox(tasks, approvals, dismissals).count, waitingForYou, running: working + paused, working, paused, queued: queue(tasks).length };
}

/** Working or paused: what "running" counts everywhere. */
export function is_running_or_paused(task: Task): boolean {
  const s = session_status(task);
  return s === 'running' || s === 'paused';
}

export const running_count = (tasks: readonly Task[]) => tasks.filter(is_running_or_paused).length;

const count = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export const needs_you_text = (n: number) => count(n, 'needs you', 'need you');
/** The inbox's own count, as the inbox header, the sidebar and the crew home write it (one form). */
export const need_you_text = (n: number) => `${n} need you`;
export const running_text = (n: number) => `${n} running`;
export const queued_text = (n: number) => `${n} queued`;
export const parked_text = (n: number) => `${n} parked`;
export const tasks_parked_text = (n: number) => `${count(n, 'task', 'tasks')} parked until the window reopens.`;

/** "Need you" over some of the tasks (a tab's): their inbox items, nothing else. */
export function needs_you_among(tasks: readonly Task[], approvals: readonly Approval[], dismissals: readonly InboxDismissal[], keep: (task: Task) => boolean): number {
  const kept = tasks.filter(keep);
  const ids = new Set(kept.map((t) => t.id));
  return inbox(kept, approvals.filter((a) => ids.has(a.taskId)), dismissals).count;
}
