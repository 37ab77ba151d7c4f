import type { Activity as ActivityReply } from '../../api/records/workers';
import type { Task } from '../../model/records';
import { elapsed_text } from '../../model/run/stages';
import { is_running_or_paused, queued_text, running_text } from '../../model/figures';
import { queue } from '../../model/task-states';

// What runs and waits right now: running tasks, the queue with why each task
// waits, and who holds or waits for each model server's slots.

export type QueueReason = ActivityReply['queue'][number]['reason'];

export const QUEUE_REASON_TEXTS: Readonly<Record<QueueReason, string>> = {
  slot: 'Waiting for a worker',
  images: 'Waiting for the sandbox images',
  worker: 'Waiting for its named worker',
  owner_first: "Behind the owner's tasks",
  held: 'Held',
  dependency: 'Waiting for a task it depends on',
  project: "Waiting for its project's limit",
};

export interface QueueEntry {
  task: Task;
  position: number;
  guest: boolean;
  reason: QueueReason | null;
  detail: string;
}

export interface SlotUser {
  taskId: string | null;
  label: string;
  since: number;
  mine: boolean;
}

export interface EndpointUse {
  endpoint: string;
  size: number;
  active: SlotUser[];
  waiting: SlotUser[];
}

export interface ActivityModel {
  running: Task[];
  queue: QueueEntry[];
  endpoints: EndpointUse[];
}

const is_guest = (t: Pick<Task, 'guestId'>) => t.guestId != null;

function compute_activity(reply: ActivityReply | null | undefined, tasks: readonly Task[]): ActivityModel {
  const byId = new Map(tasks.map((t) => [t.id, t]));
  const running = tasks
    .filter(is_running_or_paused)
    .map((t, i) => ({ t, i }))
    .sort((a, b) => Number(is_guest(a.t)) - Number(is_guest(b.t)) || Date.parse(a.t.updatedAt) - Date.parse(b.t.updatedAt) || a.i - b.i)
    .map((x) => x.t);

  let entries: QueueEntry[];
  if (reply) {
    entries = reply.queue.flatMap((q) => {
      const task = byId.get(q.taskId);
      return task ? [{ task, position: q.position, guest: q.guestId != null, reason: q.reason, detail: q.detail }] : [];
    });
  } else {
    const queued = queue(tasks);
    entries = [...queued.filter((t) => !is_guest(t)), ...queued.filter(is_guest)].map((task, i) => ({
      task,
      position: i + 1,
      guest: is_guest(task),
      reason: null,
      detail: task.stateReason ?? 'Waiting to start',
    }));
  }

  const user = (u: { taskId: string | null; since: string }): SlotUser => {
    const task = u.taskId ? byId.get(u.taskId) : undefined;
    return {
      taskId: u.taskId,
      label: task ? task.title : u.taskId ? 'another task' : 'Vantrel',
      since: Date.parse(u.since),
      mine: task !== undefined && !is_guest(task),
    };
  };
  const endpoints = (reply?.endpoints ?? [])
    .map((e) => ({ endpoint: e.endpoint, size: e.size, active: e.active.map(user), waiting: e.waiting.map(user) }))
    .sort((a, b) => b.active.length + b.waiting.length - (a.active.length + a.waiting.length) || (a.endpoint < b.endpoint ? -1 : a.endpoint > b.endpoint ? 1 : 0));

  return { running, queue: entries, endpoints };
}

let held: { reply: unknown; tasks: unknown; value: ActivityModel } | null = null;

/** The activity model; the same object again for the same reply and tasks. */
export function activity_model(reply: ActivityReply | null | undefined, tasks: readonly Task[]): ActivityModel {
  if (held && held.reply === reply && held.tasks === tasks) return held.value;
  const value = compute_activity(reply, tasks);
  held = { reply, tasks, value };
  return value;
}

/** The reason's text, then the detail; the detail alone without a reason. */
export function queue_entry_text(e: Pick<QueueEntry, 'reason' | 'detail'>): string {
  if (!e.reason) return e.detail;
  const text = QUEUE_REASON_TEXTS[e.reason];
  return e.detail ? `${text}: ${e.detail}` : text;
}

export const MAX_PIPS = 8;

/** The endpoint's pips: one per slot up to eight, the busy ones filled. */
export function slot_pips(e: Pick<EndpointUse, 'size' | 'active'>): boolean[] {
  return Array.from({ length: Math.max(0, Math.min(e.size, MAX_PIPS)) }, (_, i) => i < e.active.length);
}

export const endpoint_use_text = (e: Pick<EndpointUse, 'size' | 'active'>) => `${e.active.length}/${e.size} in use`;
export const endpoint_aria = (e: EndpointUse) => `${e.endpoint}: ${e.active.length} of ${e.size} in use, ${e.waiting.length} waiting`;

export function activity_meta(m: ActivityModel): string {
  const servers = m.endpoints.length > 0 ? ` · ${m.endpoints.length} model servers` : '';
  return `${running_text(m.running.length)} · ${queued_text(m.queue.length)}${servers}`;
}

/** A slot user: what holds the slot and for how long. */
export const slot_user_text = (u: Pick<SlotUser, 'label' | 'since'>, now: number) => `${u.label} · ${elapsed_text(now - u.since)}`;
