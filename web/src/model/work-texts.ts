import type { Step, StepKind } from './records';
import type { Tone } from './task-states';

export const STEP_KIND_LABELS: Readonly<Record<string, string>> = {
  agent: 'Agent',
  gates: 'Gates',
  export: 'Export',
  triage: 'Triage',
  review: 'Review',
  merge: 'Merge',
  selftest: 'Self-testing',
};

// Where a step stands for the worker doing it (run panel, avatars).
export const WORKER_KIND_LABELS: Readonly<Record<StepKind, string>> = {
  triage: 'Triage',
  agent: 'Agent',
  gates: 'Checks',
  review: 'Review',
  export: 'Export',
  command: 'Command',
  merge: 'Merge',
  selftest: 'Self-testing',
};

export const STEP_STATE_TONES: Readonly<Record<Step['state'], Tone>> = {
  running: 'info',
  succeeded: 'success',
  failed: 'danger',
  interrupted: 'warning',
};

/** A step's state in words: a step cut short reads as the stop the rest of the page names. */
export const STEP_STATE_WORDS: Readonly<Record<Step['state'], string>> = {
  running: 'running',
  succeeded: 'succeeded',
  failed: 'failed',
  interrupted: 'stopped',
};

export const FINISH_STATUS_TONES: Readonly<Record<string, Tone>> = {
  completed: 'success',
  max_turns: 'warning',
  error: 'danger',
  paused: 'neutral',
};

export const RISK_TONES: Readonly<Record<'low' | 'medium' | 'high', Tone>> = {
  low: 'neutral',
  medium: 'warning',
  high: 'danger',
};

/** A role as a worker's name: coder reads Coder, local_reviewer Local reviewer. */
export function role_name(role: string): string {
  const spaced = role.replaceAll('_', ' ');
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

export function step_label(step: Pick<Step, 'kind' | 'role' | 'parentStepId'>): string {
  const base =
    step.kind === 'agent' && step.parentStepId ? 'Subagent' : (STEP_KIND_LABELS[step.kind] ?? step.kind);
  return step.role && step.role !== step.kind ? `${base} · ${role_name(step.role)}` : base;
}

/** The worker a list of steps stands for: its last step's role, else its kind. */
export function worker_label(steps: readonly Pick<Step, 'kind' | 'role'>[]): string {
  const last = steps[steps.length - 1];
  if (!last) return 'Agent';
  return last.role ? role_name(last.role) : WORKER_KIND_LABELS[last.kind];
}

const STEER_DELIVERY: Readonly<Record<string, string>> = {
  now: 'Sent',
  next_step: 'Will reach the next coding step',
  queued: 'Queued until the agent finishes',
  new_round: 'Started the session’s next turn on top of its work',
};

export const steer_delivery_text = (delivery: string) => STEER_DELIVERY[delivery] ?? 'Sent';

/**
 * What became of a message sent to an agent, from the steer reply (a finished turn's message starts
 * the next); `sent` says a plain delivery in the screen's own words.
 */
export function steer_reply_text(reply: unknown, sent = 'Sent'): string {
  const delivery = (reply as { delivery?: unknown } | null | undefined)?.delivery;
  const said = typeof delivery === 'string' ? steer_delivery_text(delivery) : 'Sent';
  return said === 'Sent' ? sent : said;
}

// ---- kill switch ----

export function kill_switch_banner(state: { removing?: boolean | undefined }): string {
  const base = 'Everything is stopped: no agent runs and sandboxes are offline';
  return state.removing ? `${base}. Removing them…` : base;
}

export function kill_switch_by(
  state: { by: string | null; engagedAt: string | null },
  time: (iso: string) => string,
): string {
  const parts: string[] = [];
  if (state.by) parts.push(`by ${state.by}`);
  if (state.engagedAt) parts.push(`at ${time(state.engagedAt)}`);
  return parts.join(' ');
}

// ---- general tasks ----

export function task_kind_label(task: { kind?: string | undefined; repo: string }): string {
  if (task.kind === 'general') return task.repo ? `Not programming · reads ${task.repo}` : 'Not programming';
  return task.repo || 'no project yet';
}
