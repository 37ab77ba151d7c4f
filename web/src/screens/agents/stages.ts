import { ref_kind, type EndpointLike, type ModelKind } from '../../model/model-refs';
import type { Step, SupervisorEvent, Task, TaskDetail, TaskState } from '../../model/records';
import { task_steps } from '../../model/run/stages';

// Which of plan, code, checks and review a step or a task is in, and a task's
// strip of the four stages.

export const WORK_STAGES = ['plan', 'code', 'checks', 'review'] as const;
export type WorkStage = (typeof WORK_STAGES)[number];
/** A work stage, or time spent waiting for the user. */
export type StageKind = WorkStage | 'waiting';

export const STAGE_LABELS: Readonly<Record<StageKind, string>> = {
  plan: 'Plan',
  code: 'Code',
  checks: 'Checks',
  review: 'Review',
  waiting: 'Waiting for you',
};

export function step_work_stage(step: Pick<Step, 'kind' | 'role'>): WorkStage | null {
  if (step.kind === 'gates') return 'checks';
  if (step.kind === 'review' || step.role === 'local_reviewer' || step.role === 'final_reviewer') return 'review';
  if (step.kind === 'triage' || step.role === 'triage' || step.role === 'planner') return 'plan';
  if (step.kind === 'agent') return 'code';
  return null;
}

const STATE_STAGES: Partial<Record<TaskState, WorkStage>> = {
  triaged: 'plan',
  planned: 'plan',
  plan_approval: 'plan',
  in_progress: 'code',
  checks: 'checks',
  local_review: 'review',
  claude_review: 'review',
};
export const state_work_stage = (state: TaskState): WorkStage | null => STATE_STAGES[state] ?? null;

// States past every stage.
const PASSED: ReadonlySet<TaskState> = new Set(['awaiting_approval', 'shipping', 'done']);

export type StripState = 'pending' | 'active' | 'done' | 'failed';
export type StripWho = ModelKind | 'checks';

export interface StripEntry {
  stage: WorkStage;
  label: string;
  state: StripState;
  who: StripWho | null;
}

function strip_state(last: Step | undefined, index: number, current: number): StripState {
  if (last?.state === 'running') return 'active';
  if (index < current) return 'done';
  if (index === current) return 'active';
  if (last?.state === 'succeeded') return 'done';
  if (last?.state === 'failed') return 'failed';
  if (last?.state === 'interrupted') return 'active';
  return 'pending';
}

function compute_strip(task: Pick<Task, 'state'>, steps: readonly Step[], endpoints: readonly EndpointLike[]): StripEntry[] {
  const stage = state_work_stage(task.state);
  const current = PASSED.has(task.state) ? WORK_STAGES.length : stage ? WORK_STAGES.indexOf(stage) : -1;
  return WORK_STAGES.map((s, i) => {
    const of = steps.filter((x) => step_work_stage(x) === s);
    const last = of[of.length - 1];
    let who: StripWho | null = null;
    if (s === 'checks') who = of.length > 0 ? 'checks' : null;
    else if (last?.model) who = ref_kind(last.model, endpoints);
    return { stage: s, label: STAGE_LABELS[s], state: strip_state(last, i, current), who };
  });
}

const held_steps = new Map<string, { detail: unknown; events: unknown; length: number; value: Step[] }>();

/** A task's steps as `task_steps` gives them, the same list again while its detail and events are unchanged. */
export function known_steps(taskId: string, detail: Pick<TaskDetail, 'steps'> | null | undefined, events: readonly SupervisorEvent[]): Step[] {
  const held = held_steps.get(taskId);
  if (held && held.detail === detail && held.events === events && held.length === events.length) return held.value;
  const value = task_steps(detail, events);
  held_steps.set(taskId, { detail, events, length: events.length, value });
  if (held_steps.size > 200) held_steps.delete(held_steps.keys().next().value!);
  return value;
}

interface StripMemo {
  state: TaskState;
  endpoints: readonly EndpointLike[];
  value: StripEntry[];
}
const strips = new WeakMap<readonly Step[], StripMemo>();

/** The four stages of a task; the same list again while its steps, state and endpoints are the same. */
export function stage_strip(task: Pick<Task, 'state'>, steps: readonly Step[], endpoints: readonly EndpointLike[]): StripEntry[] {
  const held = strips.get(steps);
  if (held && held.state === task.state && held.endpoints === endpoints) return held.value;
  const value = compute_strip(task, steps, endpoints);
  strips.set(steps, { state: task.state, endpoints, value });
  return value;
}

const WHO_NAMES: Partial<Record<StripWho, string>> = { claude: 'Claude', local: 'local' };

export function strip_entry_label(entry: Pick<StripEntry, 'label' | 'who'>): string {
  const who = entry.who ? WHO_NAMES[entry.who] : undefined;
  return who ? `${entry.label} · ${who}` : entry.label;
}

/**
 * The stage a task is in, for its card: the last running step's, else its
 * state's. Subagents' steps are not rounds of the task, so only top-level code
 * steps count towards the fix loops.
 */
export function current_stage_label(task: Pick<Task, 'state'>, steps: readonly Step[]): string | null {
  const running = steps.filter((s) => s.state === 'running' && step_work_stage(s) !== null).at(-1);
  const stage = running ? step_work_stage(running) : state_work_stage(task.state);
  if (!stage) return null;
  if (stage === 'code') {
    const rounds = steps.filter((s) => !s.parentStepId && step_work_stage(s) === 'code').length;
    if (rounds > 1) return `Fix loop ${rounds - 1}`;
  }
  return STAGE_LABELS[stage];
}
