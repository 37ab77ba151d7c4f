import type { Step, Task, TaskState } from './records';

export type Tone = 'neutral' | 'info' | 'success' | 'warning' | 'danger' | 'accent';
export type StateGroup = 'active' | 'needs_you' | 'done';

export interface StateInfo {
  label: string;
  tone: Tone;
  group: StateGroup;
}

export const TASK_STATES: Readonly<Record<TaskState, StateInfo>> = {
  inbox: { label: 'queued', tone: 'neutral', group: 'active' },
  triaged: { label: 'triaged', tone: 'neutral', group: 'active' },
  planned: { label: 'planned', tone: 'neutral', group: 'active' },
  plan_approval: { label: 'plan approval', tone: 'warning', group: 'needs_you' },
  in_progress: { label: 'working', tone: 'info', group: 'active' },
  checks: { label: 'checks', tone: 'info', group: 'active' },
  local_review: { label: 'local review', tone: 'info', group: 'active' },
  claude_review: { label: 'Claude review', tone: 'info', group: 'active' },
  awaiting_approval: { label: 'awaiting approval', tone: 'warning', group: 'needs_you' },
  shipping: { label: 'shipping', tone: 'info', group: 'active' },
  done: { label: 'done', tone: 'success', group: 'done' },
  waiting_for_window: { label: 'waiting for Claude', tone: 'neutral', group: 'active' },
  blocked_on_user: { label: 'blocked on you', tone: 'warning', group: 'needs_you' },
  failed: { label: 'failed', tone: 'danger', group: 'needs_you' },
  cancelled: { label: 'cancelled', tone: 'neutral', group: 'done' },
};

// Work that is not programming reads in plainer words.
const GENERAL_LABELS: Partial<Record<TaskState, string>> = {
  triaged: 'getting started',
  planned: 'getting started',
  in_progress: 'working',
  local_review: 'checking the answer',
  claude_review: 'checking the answer',
  blocked_on_user: 'needs you',
};

export function task_state_info(state: TaskState, general = false): StateInfo {
  const info = TASK_STATES[state];
  const label = general ? GENERAL_LABELS[state] : undefined;
  return label === undefined ? info : { ...info, label };
}

export const RUNNING_STATES: ReadonlySet<TaskState> = new Set([
  'triaged',
  'planned',
  'in_progress',
  'checks',
  'local_review',
  'claude_review',
  'shipping',
]);
export const QUEUED_STATES: ReadonlySet<TaskState> = new Set(['inbox', 'waiting_for_window']);
export const ENDED_STATES: ReadonlySet<TaskState> = new Set(['done', 'failed', 'cancelled']);
export const PAUSABLE_STATES: ReadonlySet<TaskState> = new Set([
  'inbox',
  'triaged',
  'planned',
  'in_progress',
  'checks',
  'local_review',
  'claude_review',
]);

export const is_running = (task: Task) => RUNNING_STATES.has(task.state);
export const is_queued = (task: Task) => QUEUED_STATES.has(task.state);
export const is_ended = (task: Task) => ENDED_STATES.has(task.state);
export const is_general = (task: Task) => task.kind === 'general';
export const is_paused = (task: Task) => task.pausedAt != null;
export const can_pause = (task: Task) => !is_paused(task) && PAUSABLE_STATES.has(task.state);

export function is_pausing(task: Task): boolean {
  return (
    !is_paused(task) &&
    (task.stateReason === 'Pausing: finishing the current step' || task.stateReason === 'Stopping')
  );
}

export function stopped_by_user(task: Task): boolean {
  return is_paused(task) && task.stateReason === 'Stopped by you; resume to continue';
}

/** The one word for a paused task on every screen: "Stopped" when the user stopped it, else "Paused". */
export const paused_word = (task: Task): 'Stopped' | 'Paused' => (stopped_by_user(task) ? 'Stopped' : 'Paused');

export function is_budget_paused(task: Task): boolean {
  return task.state === 'blocked_on_user' && (task.stateReason ?? '').startsWith('Budget reached');
}

/** Queued tasks in the order they will start: priority, then age. */
export function queue(tasks: readonly Task[]): Task[] {
  return tasks
    .filter(is_queued)
    .sort((a, b) => a.priority - b.priority || compare_text(a.createdAt, b.createdAt));
}

export function cost(tasks: readonly { costUsd?: number | undefined }[]): number {
  return tasks.reduce((sum, t) => sum + (t.costUsd ?? 0), 0);
}

export function last_model(steps: readonly Step[]): string | null {
  for (let i = steps.length - 1; i >= 0; i--) {
    const step = steps[i];
    if (step && step.kind === 'agent' && step.model) return step.model;
  }
  return null;
}

function compare_text(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

// ---- sessions ----

export type SessionStatus = 'running' | 'needs_you' | 'paused' | 'queued' | 'done' | 'failed' | 'stopped';

export const SESSION_STATUS: Readonly<Record<SessionStatus, { label: string; tone: Tone }>> = {
  running: { label: 'running', tone: 'info' },
  needs_you: { label: 'needs you', tone: 'warning' },
  paused: { label: 'paused', tone: 'neutral' },
  queued: { label: 'queued', tone: 'neutral' },
  done: { label: 'done', tone: 'success' },
  failed: { label: 'failed', tone: 'danger' },
  stopped: { label: 'stopped', tone: 'neutral' },
};

export const session_id = (task: Task) => task.sessionId ?? task.id;
export const turn_number = (task: Task) => task.turn ?? 1;

export function session_status(task: Task): SessionStatus {
  if (is_paused(task)) return 'paused';
  if (task.state === 'failed') return 'failed';
  if (task.state === 'done') return 'done';
  if (task.state === 'cancelled') return 'stopped';
  if (is_running(task)) return 'running';
  if (is_queued(task)) return 'queued';
  return 'needs_you';
}

/** A session's status is its last turn's, unless an earlier turn still waits on an approval. */
export function session_status_of_turns(turns: readonly Task[]): SessionStatus {
  const last = turns[turns.length - 1];
  if (!last) return 'done';
  const status = session_status(last);
  const finished = status === 'done' || status === 'failed' || status === 'stopped';
  if (finished && turns.some((t) => t !== last && t.state === 'awaiting_approval')) return 'needs_you';
  return status;
}

export function turns_of_session(tasks: readonly Task[], task: Task): Task[] {
  const id = session_id(task);
  const turns = tasks.filter((t) => session_id(t) === id);
  if (!turns.some((t) => t.id === task.id)) turns.push(task);
  return turns.sort((a, b) => turn_number(a) - turn_number(b));
}

/** One task per session: its highest turn, in the order the sessions first appear. */
export function latest_turns(tasks: readonly Task[]): Task[] {
  const latest = new Map<string, Task>();
  for (const t of tasks) {
    const held = latest.get(session_id(t));
    if (!held || turn_number(t) > turn_number(held)) latest.set(session_id(t), t);
  }
  return [...latest.values()];
}
