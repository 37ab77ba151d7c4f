import { count, countdown } from '../format';
import type { ProgressMessage, Step, SupervisorEvent, Task, TaskDetail, TaskState } from '../records';
import { is_ended, is_general } from '../task-states';
import { role_name } from '../work-texts';

// A task's stage timeline, from its steps and events.

export type Msg<T extends ProgressMessage['type']> = Extract<ProgressMessage, { type: T }>;
type EventOf<T extends SupervisorEvent['type']> = Extract<SupervisorEvent, { type: T }>;

export const PROMPT_STAGE_MIN_MS = 5000;
export const QUEUED_GAP_MS = 1000;
export const STAGES_KEPT = 3;
export const LABEL_MAX = 160;
export const PREVIEWS_MAX = 6;

export type StageState = 'running' | 'done' | 'failed' | 'stopped';
export type PrepKind = 'queued' | 'sandbox' | 'setup' | 'model_wait' | 'prompt';

export interface Stage {
  key: string;
  kind: string;
  label: string;
  detail: string | null;
  state: StageState;
  startedAt: number;
  endedAt: number | null;
  stepId: string | null;
  role: string | null;
}

const PREP_LABELS: Readonly<Record<PrepKind, string>> = {
  queued: 'Queued',
  sandbox: 'Starting the sandbox',
  setup: 'Installing dependencies',
  model_wait: 'Waiting for the model server',
  prompt: 'Model reading the prompt',
};
const PREP = new Set<string>(Object.keys(PREP_LABELS));
export const is_preparation = (kind: string) => PREP.has(kind);

const STATE_STAGES: Partial<Record<TaskState, [string, string]>> = {
  plan_approval: ['approval', 'Waiting for you to approve the plan'],
  awaiting_approval: ['approval', 'Waiting for your approval'],
  shipping: ['deliver', 'Delivering'],
  waiting_for_window: ['window', "Waiting for Claude's usage window"],
  blocked_on_user: ['paused', 'Waiting for you'],
};

const STEP_STATES: Readonly<Record<Step['state'], StageState>> = {
  running: 'running',
  succeeded: 'done',
  failed: 'failed',
  interrupted: 'stopped',
};

export function step_stage_kind(step: Pick<Step, 'kind' | 'role'>, general: boolean): [string, string] {
  const role = step.role;
  if (general && (step.kind === 'review' || role === 'local_reviewer' || role === 'final_reviewer')) return ['review', 'Checking the answer'];
  if (general && step.kind === 'agent') return ['code', 'Working on it'];
  if (step.kind === 'gates') return ['checks', 'Checks'];
  if (step.kind === 'merge') return ['merge', "Merging the subagents' work"];
  if (step.kind === 'export') return ['deliver', 'Packaging the branch'];
  if (step.kind === 'selftest') return ['selftest', 'Self-testing the model'];
  if (step.kind === 'triage' || role === 'triage') return ['triage', 'Triage'];
  if (role === 'planner') return ['plan', 'Planning'];
  if (role === 'final_reviewer') return ['final_review', 'Final review'];
  if (step.kind === 'review' || role === 'local_reviewer') return ['review', 'Review'];
  if (role === 'tester') return ['code', 'Testing'];
  if (role === 'coder' || step.kind === 'agent') return ['code', 'Coding'];
  return ['other', role ? role_name(role) : step.kind];
}

export const ms = (iso: string) => Date.parse(iso);
export const short_model = (model: string | null | undefined) => {
  if (!model) return null;
  const i = model.indexOf(':');
  return i >= 0 ? model.slice(i + 1) : model;
};

function task_events<T extends SupervisorEvent['type']>(events: readonly SupervisorEvent[], type: T, taskId: string): EventOf<T>[] {
  return events.filter((e): e is EventOf<T> => e.type === type && (e.data as { taskId?: string }).taskId === taskId);
}

/** The detail's steps, updated by step events; a step that stopped running is never turned back. */
export function task_steps(detail: Pick<TaskDetail, 'steps'> | null | undefined, events: readonly SupervisorEvent[]): Step[] {
  const steps = new Map<string, Step>((detail?.steps ?? []).map((s) => [s.id, s]));
  for (const e of events) {
    if (e.type !== 'step.started' && e.type !== 'step.finished') continue;
    const held = steps.get(e.data.step.id);
    if (!held || held.state === 'running') steps.set(e.data.step.id, e.data.step);
  }
  return [...steps.values()].sort((a, b) => ms(a.startedAt) - ms(b.startedAt));
}

export function task_stages(task: Task, detail: TaskDetail | null | undefined, events: readonly SupervisorEvent[]): Stage[] {
  const stages: Stage[] = [];
  const keys = new Map<string, number>();
  const unique = (key: string) => {
    const n = (keys.get(key) ?? 0) + 1;
    keys.set(key, n);
    return n === 1 ? key : `${key}#${n}`;
  };
  const steps = task_steps(detail, events);
  const top = steps.filter((s) => !s.parentStepId);
  const general = is_general(task);
  const created = ms(task.createdAt);

  // 1. Phases the Supervisor reports.
  let reportedQueued = false;
  const openPhase = new Map<string, Stage>();
  for (const e of task_events(events, 'task.phase', task.id)) {
    const d = e.data;
    if (d.phase === 'queued') reportedQueued = true;
    const key = `${d.phase}:${d.role ?? ''}`;
    const at = ms(e.at);
    const open = openPhase.get(key);
    if (d.state === 'started') {
      if (open) open.detail = d.detail ?? open.detail;
      else {
        const s: Stage = { key: unique(key), kind: d.phase, label: PREP_LABELS[d.phase], detail: d.detail, state: 'running', startedAt: at, endedAt: null, stepId: null, role: d.role };
        openPhase.set(key, s);
        stages.push(s);
      }
    } else if (open) {
      open.state = d.state;
      open.endedAt = at;
      openPhase.delete(key);
    } else {
      stages.push({ key: unique(key), kind: d.phase, label: PREP_LABELS[d.phase], detail: d.detail, state: d.state, startedAt: at - (d.ms ?? 0), endedAt: at, stepId: null, role: d.role });
    }
  }

  // 2. Top-level steps.
  for (const s of top) {
    const [kind, label] = step_stage_kind(s, general);
    const detail = [short_model(s.model), s.tier].filter(Boolean).join(' · ') || null;
    stages.push({
      key: `step:${s.id}`,
      kind,
      label,
      detail,
      state: STEP_STATES[s.state],
      startedAt: ms(s.startedAt),
      endedAt: s.endedAt ? ms(s.endedAt) : null,
      stepId: s.id,
      role: s.kind === 'gates' ? 'checks' : s.role,
    });
  }

  // 3. Model requests of top-level steps.
  const topIds = new Map(top.map((s) => [s.id, s]));
  const prompts: Stage[] = [];
  const openPrompt = new Map<string, Stage>();
  for (const e of events) {
    if (e.type !== 'step.progress' || e.data.message.type !== 'model_request' || !topIds.has(e.data.stepId)) continue;
    const m = e.data.message;
    const key = `prompt:${e.data.stepId}:${m.turn}`;
    const open = openPrompt.get(key);
    if (m.state === 'sent') {
      if (open) continue;
      const s: Stage = {
        key: unique(key),
        kind: 'prompt',
        label: PREP_LABELS.prompt,
        detail: m.contextTokens !== undefined ? `${count(m.contextTokens)} tokens` : null,
        state: 'running',
        startedAt: ms(e.at),
        endedAt: null,
        stepId: e.data.stepId,
        role: topIds.get(e.data.stepId)!.role,
      };
      openPrompt.set(key, s);
      prompts.push(s);
    } else if (open) {
      open.state = 'done';
      open.endedAt = ms(e.at);
      openPrompt.delete(key);
    }
  }
  const seenStep = new Set<string>();
  for (const p of prompts) {
    const first = !seenStep.has(p.stepId!);
    seenStep.add(p.stepId!);
    if (p.state === 'running' && topIds.get(p.stepId!)!.state !== 'running') {
      p.state = 'stopped';
      p.endedAt = p.startedAt;
    }
    const long = p.endedAt !== null && p.endedAt - p.startedAt >= PROMPT_STAGE_MIN_MS;
    if (first || long || p.state === 'running') stages.push(p);
  }

  // 4. State changes.
  let queuedUntil: number | null = null;
  let openState: Stage | null = null;
  for (const e of task_events(events, 'task.state_changed', task.id)) {
    const at = ms(e.at);
    const to = e.data.to;
    if (queuedUntil === null && e.data.from === 'inbox') queuedUntil = at;
    if (openState) {
      openState.endedAt = at;
      if (openState.kind === 'deliver') openState.state = to === 'done' ? 'done' : 'failed';
      else openState.state = to === 'cancelled' || to === 'failed' ? 'stopped' : 'done';
      openState = null;
    }
    const kind = STATE_STAGES[to];
    if (kind) {
      openState = { key: unique(`state:${to}`), kind: kind[0], label: kind[1], detail: e.data.reason, state: 'running', startedAt: at, endedAt: null, stepId: null, role: null };
      stages.push(openState);
    }
  }
  if (openState) {
    const current = STATE_STAGES[task.state];
    if (current && current[0] === openState.kind) openState.detail = task.stateReason;
    else stages.splice(stages.indexOf(openState), 1);
  }

  // 5. A queue the Supervisor did not report.
  if (!reportedQueued) {
    if (task.state === 'inbox' && stages.length === 0) {
      stages.push({ key: 'queued', kind: 'queued', label: PREP_LABELS.queued, detail: task.stateReason, state: 'running', startedAt: created, endedAt: null, stepId: null, role: null });
    } else {
      const starts = [...(queuedUntil !== null ? [queuedUntil] : []), ...stages.map((s) => s.startedAt)];
      const first = starts.length > 0 ? Math.min(...starts) : null;
      if (first !== null && first - created >= QUEUED_GAP_MS) {
        stages.push({ key: 'queued', kind: 'queued', label: PREP_LABELS.queued, detail: null, state: 'done', startedAt: created, endedAt: first, stepId: null, role: null });
      }
    }
  }

  // 6. Nothing runs after the task ended.
  if (is_ended(task)) {
    const end = ms(task.updatedAt);
    for (const s of stages) {
      if (s.state !== 'running') continue;
      s.state = 'stopped';
      s.endedAt = Math.max(s.startedAt, end);
    }
  }

  // 7. In time order, preparation first among equals.
  return stages
    .map((s, i) => ({ s, i }))
    .sort((a, b) => a.s.startedAt - b.s.startedAt || Number(is_preparation(b.s.kind)) - Number(is_preparation(a.s.kind)) || a.i - b.i)
    .map((x) => x.s);
}

const STAGE_RANK: Readonly<Record<string, number>> = { model_wait: 5, prompt: 4, setup: 3, sandbox: 2, queued: 1 };

export function current_stage(stages: readonly Stage[]): Stage | null {
  let best: Stage | null = null;
  for (const s of stages) {
    if (s.state !== 'running') continue;
    const rank = STAGE_RANK[s.kind] ?? 0;
    const bestRank = best ? (STAGE_RANK[best.kind] ?? 0) : -1;
    if (!best || rank > bestRank || (rank === bestRank && s.startedAt >= best.startedAt)) best = s;
  }
  return best;
}

const POSSESSIVE: Readonly<Record<string, string>> = {
  coder: "the coder's",
  planner: "the planner's",
  checks: "the checks'",
  local_reviewer: "the reviewer's",
  final_reviewer: "the final reviewer's",
  subagent: "a subagent's",
  merge: 'the merge',
};
const lower_first = (s: string) => s.charAt(0).toLowerCase() + s.slice(1);

export function stage_text(stage: Pick<Stage, 'kind' | 'label' | 'detail' | 'role'>): string {
  const d = stage.detail;
  switch (stage.kind) {
    case 'queued':
      return d ? `queued: ${lower_first(d)}` : 'queued: starts when a worker is free';
    case 'sandbox':
      return `starting ${POSSESSIVE[stage.role ?? ''] ?? 'the'} sandbox…`;
    case 'setup':
      return d ? `installing dependencies (${d})…` : 'installing dependencies…';
    case 'model_wait':
      return d ? `waiting for the model server (${d.replace(/^\S+ is /, 'it is ')})…` : 'waiting for the model server…';
    case 'prompt':
      return d ? `the model is reading ${d} of context…` : "waiting for the model's first token…";
    default:
      return lower_first(stage.label);
  }
}

export const elapsed_text = (msElapsed: number) => (msElapsed < 1000 ? '0s' : countdown(msElapsed));
export const stage_duration = (stage: Pick<Stage, 'startedAt' | 'endedAt'>, now: number) => elapsed_text((stage.endedAt ?? now) - stage.startedAt);

/** The timeline folds every finished stage but the last `keep`. */
export function fold_stages(stages: readonly Stage[], keep = STAGES_KEPT): { folded: Stage[]; shown: Stage[] } {
  const finished = stages.filter((s) => s.state !== 'running');
  const fold = new Set(finished.slice(0, Math.max(0, finished.length - keep)));
  return { folded: stages.filter((s) => fold.has(s)), shown: stages.filter((s) => !fold.has(s)) };
}
