import { task_worker_avatar, type RosterWorkerLike } from '../crew/identities';
import type { Approval, Step, SupervisorEvent, Task, TaskDetail, TaskState } from '../records';
import { is_general, is_pausing, is_paused, is_running, session_status } from '../task-states';
import { clip } from '../text/grapheme';
import type { BlockOf, ThreadBlock } from '../thread-block';
import { role_name } from '../work-texts';
import { current_stage, is_preparation, ms, short_model, type Stage, stage_text, task_stages, task_steps } from './stages';
import { type RunGroup, subagent_runs } from './subagents';
import { step_throughput, type Throughput, throughput_text } from './throughput';
import { general_tool_phrase, tool_phrase } from './tool-phrases';

// The one-line activity of a running task: what it does now and why it waits.

export type ActivityState = 'queued' | 'pausing' | 'paused' | 'approval' | 'checks' | 'working' | 'thinking';

export interface Activity {
  name: string;
  role: string;
  model: string | null;
  modelRef: string | null;
  tier: string | null;
  state: ActivityState;
  doing: string;
  since: number;
  latest?: string | undefined;
  throughput?: Throughput | undefined;
  subagents: Activity[];
  stepId: string | null;
}

const HOLDING = new Set(['run_command', 'web_access', 'answer_question']);

export function task_approvals(detail: Pick<TaskDetail, 'approvals'> | null | undefined, events: readonly SupervisorEvent[], taskId: string): Approval[] {
  const all = new Map<string, Approval>((detail?.approvals ?? []).map((a) => [a.id, a]));
  for (const e of events) {
    if (e.type !== 'approval.requested' && e.type !== 'approval.decided') continue;
    if (e.data.approval.taskId !== taskId) continue;
    const held = all.get(e.data.approval.id);
    if (!held || held.status === 'pending') all.set(e.data.approval.id, e.data.approval);
  }
  return [...all.values()];
}

function last_line(text: string): string | null {
  const lines = text.split(/\r?\n/).map((l) => l.trim()).filter(Boolean);
  return lines[lines.length - 1] ?? null;
}
const tail_clip = (line: string, max = 120) => clip(line, max + 1, 'tail');

const own_blocks = (blocks: readonly ThreadBlock[], stepId: string) =>
  blocks.filter((b) => b.stepId === stepId && b.kind !== 'step' && !(b.kind === 'tool' && b.call.parent) && !(b.kind === 'assistant' && b.parent));

function open_thinking(blocks: readonly ThreadBlock[], stepId: string): BlockOf<'thinking'> | null {
  const open = blocks.filter((b): b is BlockOf<'thinking'> => b.kind === 'thinking' && b.stepId === stepId && !b.done);
  return open[open.length - 1] ?? null;
}

function last_message_at(events: readonly SupervisorEvent[], stepId: string, fallback: number): number {
  for (let i = events.length - 1; i >= 0; i--) {
    const e = events[i]!;
    if (e.type !== 'step.progress' || e.data.stepId !== stepId) continue;
    const t = e.data.message.type;
    if (t !== 'thinking' && t !== 'tool_output' && t !== 'throughput') return ms(e.at);
  }
  return fallback;
}

/** What a running step is doing: its open tool call, else its thinking or writing. */
export function step_doing(step: Step, blocks: readonly ThreadBlock[], events: readonly SupervisorEvent[], general: boolean) {
  const own = own_blocks(blocks, step.id);
  const last = own[own.length - 1];
  const throughput = step_throughput(events, step.id) ?? undefined;
  if (last && last.kind === 'tool' && !last.result) {
    const line = last.live ? last_line(last.live) : null;
    return {
      state: 'working' as const,
      doing: general ? general_tool_phrase(last.call) : tool_phrase(last.call),
      since: ms(last.at),
      ...(line ? { latest: tail_clip(line) } : {}),
      ...(throughput ? { throughput } : {}),
    };
  }
  const thinking = open_thinking(blocks, step.id);
  const latest = thinking ? last_line(thinking.text) : null;
  return {
    state: 'thinking' as const,
    doing: throughput?.live && !thinking ? 'writing…' : 'thinking…',
    since: last_message_at(events, step.id, ms(step.startedAt)),
    ...(latest ? { latest } : {}),
    ...(throughput ? { throughput } : {}),
  };
}

const GENERAL_WAITS: Partial<Record<TaskState, string>> = {
  triaged: 'getting started',
  in_progress: 'getting the next step ready',
  local_review: 'checking the answer',
};
const WAITS: Partial<Record<TaskState, string>> = {
  triaged: 'planning',
  planned: 'starting to code',
  in_progress: 'getting the next step ready',
  checks: 'starting the checks',
  local_review: 'starting the review',
  claude_review: 'starting the review',
  shipping: 'delivering the change',
};

export interface ActivityInput {
  task: Task;
  detail?: TaskDetail | null | undefined;
  events: readonly SupervisorEvent[];
  roster?: readonly RosterWorkerLike[] | undefined;
  blocks: readonly ThreadBlock[];
}

/** What the task's events say, whoever asks: the same for every reader of the same events. */
interface EventFacts {
  approvals: Approval[];
  steps: Step[];
  stages: Stage[];
  groups: RunGroup[];
}

function event_facts(task: Task, detail: TaskDetail | null | undefined, events: readonly SupervisorEvent[]): EventFacts {
  return {
    approvals: task_approvals(detail, events, task.id).filter((a) => a.status === 'pending'),
    steps: task_steps(detail, events),
    stages: task_stages(task, detail, events),
    groups: subagent_runs(detail, events),
  };
}

function compute_activity({ task, events, roster = [], blocks }: ActivityInput, facts: EventFacts): Activity | null {
  const status = session_status(task);
  const approvals = facts.approvals;
  const holding = is_running(task) ? approvals.filter((a) => HOLDING.has(a.action)) : approvals;
  const awaiting = task.state === 'awaiting_approval' || holding.length > 0;
  if (!(status === 'running' || status === 'paused' || status === 'queued' || awaiting)) return null;

  const general = is_general(task);
  const steps = facts.steps;
  const top = steps.filter((s) => !s.parentStepId);
  const running = top.filter((s) => s.state === 'running').at(-1) ?? null;
  const who = running ?? top.at(-1) ?? null;
  const agent = steps.filter((s) => s.kind === 'agent' && s.model).at(-1) ?? null;
  const avatar = task_worker_avatar(task, who ? [who] : [], roster);
  const gates = who?.kind === 'gates';
  const base = {
    name: gates ? 'Vantrel' : avatar.name,
    role: gates ? 'Checks' : avatar.role,
    model: short_model(agent?.model),
    modelRef: agent?.model ?? null,
    tier: agent?.tier ?? null,
    subagents: [] as Activity[],
    stepId: who?.id ?? null,
  };
  const stages = facts.stages;
  const stage = current_stage(stages);
  const updated = ms(task.updatedAt);

  let a: Activity;
  if (status === 'queued') {
    const q = stages.filter((s) => s.kind === 'queued' && s.state === 'running').at(-1);
    a = { ...base, state: 'queued', doing: q?.detail ? stage_text(q) : 'queued: starts when a worker is free', since: q ? q.startedAt : updated };
  } else if (is_pausing(task) || is_paused(task)) {
    const pausing = is_pausing(task);
    a = { ...base, state: pausing ? 'pausing' : 'paused', doing: pausing ? 'pausing after this step' : 'paused', since: task.pausedAt ? ms(task.pausedAt) : updated };
  } else if (awaiting) {
    const web = approvals.filter((x) => x.action === 'web_access').at(-1);
    const host = web ? /^Allow\s+(\S+)/.exec(web.summary)?.[1] : undefined;
    const lastApproval = approvals.at(-1);
    a = { ...base, state: 'approval', doing: host ? `Waiting for you to allow ${host}` : 'waiting for approval', since: lastApproval ? ms(lastApproval.createdAt) : updated };
  } else if (running && running.kind === 'gates') {
    a = { ...base, state: 'checks', doing: 'running the checks', since: ms(running.startedAt) };
  } else if (running) {
    a = { ...base, ...step_doing(running, blocks, events, general) };
  } else {
    const lastEnd = top.at(-1)?.endedAt;
    const doing = (general ? GENERAL_WAITS[task.state] : WAITS[task.state]) ?? 'getting the next step ready';
    a = { ...base, state: task.state === 'checks' ? 'checks' : 'thinking', doing, since: lastEnd ? ms(lastEnd) : updated };
  }

  const prep = stage && is_preparation(stage.kind) && stage.kind !== 'queued' ? stage : null;
  if (prep && (a.state === 'thinking' || a.state === 'working' || a.state === 'checks')) {
    const own = prep.kind === 'model_wait' || (prep.kind === 'prompt' && prep.stepId === running?.id);
    if (!running || (a.state === 'thinking' && own)) {
      a = { ...a, state: prep.kind === 'model_wait' ? 'queued' : prep.kind === 'prompt' ? 'thinking' : 'working', doing: stage_text(prep), since: prep.startedAt };
      delete a.latest;
    }
  }

  const runs = facts.groups.flatMap((g) => g.runs).filter((r) => (running ? r.parentStepId === running.id : true) && r.state !== 'done' && r.state !== 'failed');
  const byId = new Map(steps.map((s) => [s.id, s]));
  a.subagents = runs.map((r) => {
    const step = r.stepId ? byId.get(r.stepId) : undefined;
    const sub = {
      name: r.label,
      role: step?.role ? role_name(step.role) : 'Subagent',
      model: short_model(r.model ?? step?.model),
      modelRef: r.model ?? step?.model ?? null,
      tier: r.tier ?? step?.tier ?? null,
      subagents: [],
      stepId: step?.id ?? null,
    };
    if (r.state === 'waiting') {
      return { ...sub, state: 'queued' as const, doing: `waiting for a slot${r.waitingFor ? ` (${r.waitingFor})` : ''}`, since: r.requestedAt };
    }
    if (step && step.state === 'running') return { ...sub, ...step_doing(step, blocks, events, general) };
    return { ...sub, state: 'thinking' as const, doing: r.state === 'starting' ? 'starting…' : 'thinking…', since: r.startedAt ?? r.requestedAt };
  });
  return a;
}

interface Read {
  roster: readonly RosterWorkerLike[] | undefined;
  blocks: readonly ThreadBlock[];
  value: Activity | null;
}
interface Memo {
  task: Task;
  detail: unknown;
  events: readonly SupervisorEvent[];
  facts: EventFacts;
  /** One answer per reader's blocks and roster: the sidebar, the session header and the pets each pass their own. */
  reads: Read[];
}
const memo = new Map<string, Memo>();
const READS_KEPT = 4;
const TASKS_KEPT = 200;

const same_list = (a: readonly unknown[] | undefined, b: readonly unknown[] | undefined) => a === b || ((a?.length ?? 0) === 0 && (b?.length ?? 0) === 0);
// a list grown or replaced ends differently; the store never edits one in place
const same_events = (a: readonly SupervisorEvent[], b: readonly SupervisorEvent[]) => a === b || (a.length === b.length && a[a.length - 1] === b[b.length - 1]);

/**
 * The activity of a task, held per task and number of events: its readers share what the events
 * say, and each keeps its own answer until the task, its detail or its events change.
 */
export function task_activity(input: ActivityInput): Activity | null {
  const { task, detail, events } = input;
  let held = memo.get(task.id);
  if (!held || held.task !== task || held.detail !== detail || !same_events(held.events, events)) {
    held = { task, detail, events, facts: event_facts(task, detail, events), reads: [] };
    memo.delete(task.id);
    memo.set(task.id, held);
    if (memo.size > TASKS_KEPT) memo.delete(memo.keys().next().value!);
  }
  const read = held.reads.find((r) => same_list(r.roster, input.roster) && same_list(r.blocks, input.blocks));
  if (read) return read.value;
  const value = compute_activity(input, held.facts);
  held.reads.push({ roster: input.roster, blocks: input.blocks, value });
  if (held.reads.length > READS_KEPT) held.reads.shift();
  return value;
}

export function activity_model(a: Pick<Activity, 'model' | 'tier'>): string | null {
  if (!a.model) return a.tier;
  return a.tier && !a.model.toLowerCase().includes(a.tier.toLowerCase()) ? `${a.model} · ${a.tier}` : a.model;
}

export function working_line(a: Activity | null, blocks: readonly ThreadBlock[]): string | null {
  if (!a || !(a.state === 'thinking' || a.state === 'working' || a.state === 'checks')) return null;
  if (a.stepId && open_thinking(blocks, a.stepId)) return null;
  if (blocks.some((b) => b.kind === 'assistant' && b.streaming)) return null;
  const phrase = a.doing.replace(/…$/, '');
  const rate = throughput_text(a.throughput);
  return `Working…${phrase === 'thinking' ? '' : ` ${phrase}`}${rate ? ` · ${rate}` : ''}`;
}

/** The one-word state beside an agent: the same state its "doing" line says. */
export function activity_chip(a: Pick<Activity, 'state'> | null): { text: string; tone: 'info' | 'warning' | 'neutral' } {
  if (!a) return { text: 'Idle', tone: 'neutral' };
  switch (a.state) {
    case 'approval':
      return { text: 'Waiting for you', tone: 'warning' };
    case 'queued':
      return { text: 'Queued', tone: 'neutral' };
    case 'paused':
      return { text: 'Paused', tone: 'neutral' };
    case 'pausing':
      return { text: 'Pausing', tone: 'info' };
    default:
      return { text: 'Working', tone: 'info' };
  }
}
