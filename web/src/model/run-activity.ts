import { safe_external_url } from '../api/safe-url';
import { task_worker_avatar, type RosterWorkerLike } from './crew/identities';
import { count, countdown, money } from './format';
import type { Approval, Artifact, ProgressMessage, Step, SupervisorEvent, Task, TaskDetail, TaskState } from './records';
import { is_ended, is_general, is_pausing, is_paused, is_running, session_status } from './task-states';
import { clip } from './text/grapheme';
import type { BlockOf, ThreadBlock } from './thread-block';
import { is_delegation_tool, parse_args, tool_target } from './tool-calls';
import { role_name } from './work-texts';

// What a running task is doing: its stage timeline, the one-line activity, its
// sub-agent runs and the local addresses its tools printed. All derived.

type Msg<T extends ProgressMessage['type']> = Extract<ProgressMessage, { type: T }>;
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

const ms = (iso: string) => Date.parse(iso);
const short_model = (model: string | null | undefined) => {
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

// Tool phrases.

const TEST_COMMAND =
  /(?:^|[\s;&|(])(?:(?:npm|pnpm|yarn|bun)\s+(?:run\s+)?test|npx\s+(?:vitest|jest)|vitest|jest|pytest|(?:cargo|go|mvn|gradle|dotnet|make)\s+test|phpunit|rspec)(?=$|[\s;&|)])/;
export const runs_tests = (command: string) => TEST_COMMAND.test(command);

function arg_text(args: string, keys: readonly string[]): string | null {
  const a = parse_args(args);
  if (!a || typeof a !== 'object' || Array.isArray(a)) return null;
  for (const k of keys) {
    const v = (a as Record<string, unknown>)[k];
    if (typeof v === 'string' && v.trim() !== '') return v;
  }
  return null;
}

const bare_tool = (name: string) => name.replace(/^mcp__.*__/, '');

export function tool_phrase(call: Pick<BlockOf<'tool'>['call'], 'name' | 'args'>): string {
  const name = bare_tool(call.name);
  const shown = tool_target(call.args).trim();
  // Arguments with nothing to show come back whole; they name no target.
  const target = shown.startsWith('{') ? '' : shown;
  const on = (verb: string, none: string) => (target ? `${verb} ${target}` : none);
  if (is_delegation_tool(call.name) || name === 'Agent' || name === 'Task') return 'starting a subagent';
  switch (name) {
    case 'Bash': {
      const command = arg_text(call.args, ['command']) ?? target;
      if (runs_tests(command)) return 'running tests';
      return on('running', 'running a command');
    }
    case 'Edit':
    case 'MultiEdit':
      return on('editing', 'editing a file');
    case 'Write':
      return on('writing', 'writing a file');
    case 'Read':
      return on('reading', 'reading a file');
    case 'Grep':
      return on('searching for', 'searching the code');
    case 'Glob':
      return on('looking for', 'looking for files');
    case 'TodoWrite':
      return 'updating its to-do list';
    default:
      return target ? `using ${name} on ${target}` : `using ${name}`;
  }
}

export function general_tool_phrase(call: Pick<BlockOf<'tool'>['call'], 'name' | 'args'>): string {
  const name = bare_tool(call.name).toLowerCase();
  const path = arg_text(call.args, ['path', 'file_path', 'file', 'name']);
  const file = path ? (path.split('/').filter(Boolean).pop() ?? path) : null;
  const quoted = (v: string | null) => (v ? `"${clip(v, 60)}"` : null);
  switch (true) {
    case name === 'email_search': {
      const query = quoted(arg_text(call.args, ['query', 'q']));
      const from = quoted(arg_text(call.args, ['from', 'sender']));
      if (query) return `Searching mail for ${query}${from ? ` from ${from}` : ''}`;
      return from ? `Searching mail from ${from}` : 'Searching mail';
    }
    case name === 'email_read':
      return 'Reading a message';
    case name === 'email_draft':
      return 'Writing a draft';
    case ['web_search', 'websearch', 'web_fetch', 'webfetch', 'http_request', 'browser_check'].includes(name):
      return 'Looking things up';
    case name === 'doc_write' || name === 'doc_fill_form':
    case ['write', 'edit', 'multiedit', 'notebookedit', 'notebook_edit'].includes(name):
      return file ? `Writing ${file}` : 'Writing a file';
    case name.startsWith('doc_') || name === 'read':
      return file ? `Reading ${file}` : 'Reading a file';
    case ['grep', 'glob', 'ls', 'code_search'].includes(name):
      return 'Searching the files';
    default:
      return 'Working it out';
  }
}

// Throughput.

export interface Throughput {
  tokensPerSec: number;
  live: boolean;
}

export function step_throughput(events: readonly SupervisorEvent[], stepId: string): Throughput | null {
  for (let i = events.length - 1; i >= 0; i--) {
    const e = events[i]!;
    if (e.type === 'step.progress' && e.data.stepId === stepId && e.data.message.type === 'throughput' && !e.data.message.parent) {
      return { tokensPerSec: e.data.message.tokensPerSec, live: !e.data.message.done };
    }
  }
  return null;
}

export function throughput_text(t: Throughput | null | undefined): string | null {
  if (!t || !(t.tokensPerSec > 0)) return null;
  const rate = t.tokensPerSec >= 100 ? String(Math.round(t.tokensPerSec)) : t.tokensPerSec.toFixed(1);
  return `${rate} tok/s${t.live ? '' : ' avg'}`;
}

export function throughput_rows(steps: readonly Step[], events: readonly SupervisorEvent[]): { stepId: string; label: string; text: string }[] {
  const rows: { stepId: string; label: string; text: string }[] = [];
  for (const s of steps) {
    if (s.kind !== 'agent') continue;
    const text = throughput_text(step_throughput(events, s.id));
    if (!text) continue;
    rows.push({ stepId: s.id, label: `${s.role ? role_name(s.role) : 'Agent'}${s.parentStepId ? ' (subagent)' : ''}`, text });
  }
  return rows;
}

// Activity.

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

function compute_activity({ task, detail, events, roster = [], blocks }: ActivityInput): Activity | null {
  const status = session_status(task);
  const approvals = task_approvals(detail, events, task.id).filter((a) => a.status === 'pending');
  const holding = is_running(task) ? approvals.filter((a) => HOLDING.has(a.action)) : approvals;
  const awaiting = task.state === 'awaiting_approval' || holding.length > 0;
  if (!(status === 'running' || status === 'paused' || status === 'queued' || awaiting)) return null;

  const general = is_general(task);
  const steps = task_steps(detail, events);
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
  const stages = task_stages(task, detail, events);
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

  const groups = subagent_runs(detail, events);
  const runs = groups.flatMap((g) => g.runs).filter((r) => (running ? r.parentStepId === running.id : true) && r.state !== 'done' && r.state !== 'failed');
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

interface Memo {
  task: Task;
  detail: unknown;
  length: number;
  roster: unknown;
  blocks: unknown;
  value: Activity | null;
}
const memo = new Map<string, Memo>();

/** The activity of a task; computed again only when its inputs or its number of events change. */
export function task_activity(input: ActivityInput): Activity | null {
  const held = memo.get(input.task.id);
  if (
    held &&
    held.task === input.task &&
    held.detail === input.detail &&
    held.length === input.events.length &&
    held.roster === input.roster &&
    held.blocks === input.blocks
  ) {
    return held.value;
  }
  const value = compute_activity(input);
  memo.set(input.task.id, { task: input.task, detail: input.detail, length: input.events.length, roster: input.roster, blocks: input.blocks, value });
  if (memo.size > 200) memo.delete(memo.keys().next().value!);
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

// Sub-agent runs.

export type RunState = 'starting' | 'running' | 'waiting' | 'paused' | 'done' | 'failed' | 'stopped';

export interface SubagentRun {
  id: string;
  kind: 'vantrel' | 'claude';
  parentStepId: string;
  label: string;
  state: RunState;
  waitingFor: string | null;
  model: string | null;
  tier: string | null;
  stepId: string | null;
  requestedAt: number;
  startedAt: number | null;
  endedAt: number | null;
  costUsd: number;
  tokens: number;
  summary: string | null;
  outcome: Msg<'subagent'>['outcome'] | null;
}

export interface RunGroup {
  key: string;
  parentStepId: string;
  at: string;
  replaces: string[];
  runs: SubagentRun[];
}

const first_line = (text: string) => text.split(/\r?\n/).find((l) => l.trim() !== '')?.trim() ?? '';

const RUN_MESSAGES = new Set(['tool_call', 'delegate', 'subagent_status', 'subagent', 'tool_result']);

export function subagent_runs(detail: Pick<TaskDetail, 'steps'> | null | undefined, events: readonly SupervisorEvent[]): RunGroup[] {
  const steps = task_steps(detail, events);
  const byStep = new Map(steps.map((s) => [s.id, s]));
  const runs = new Map<string, SubagentRun>();
  const groups = new Map<string, RunGroup>();
  const groupOf = new Map<SubagentRun, RunGroup>();
  const tracked = new Set<SubagentRun>();
  const pendingDelegations = new Map<string, SubagentRun[]>();

  const new_run = (id: string, kind: SubagentRun['kind'], parent: string, label: string, at: number): SubagentRun => ({
    id,
    kind,
    parentStepId: parent,
    label: clip(label, LABEL_MAX),
    state: 'starting',
    waitingFor: null,
    model: null,
    tier: null,
    stepId: null,
    requestedAt: at,
    startedAt: null,
    endedAt: null,
    costUsd: 0,
    tokens: 0,
    summary: null,
    outcome: null,
  });
  const finished = (r: SubagentRun) => r.state === 'done' || r.state === 'failed';

  for (const e of events) {
    if (e.type !== 'step.progress') continue;
    const { stepId, message: m } = e.data;
    if (!RUN_MESSAGES.has(m.type)) continue;
    const at = ms(e.at);
    switch (m.type) {
      case 'tool_call': {
        if (m.parent) break;
        const vantrel = is_delegation_tool(m.name);
        if (!vantrel && m.name !== 'Agent' && m.name !== 'Task') break;
        const label = first_line(arg_text(m.args, ['task', 'description', 'prompt']) ?? '') || (vantrel ? 'subtask' : 'subagent');
        const r = new_run(m.id, vantrel ? 'vantrel' : 'claude', stepId, label, at);
        if (!vantrel) r.model = arg_text(m.args, ['model', 'subagent_type']);
        runs.set(`${stepId}:${m.id}`, r);
        if (vantrel) pendingDelegations.set(stepId, [...(pendingDelegations.get(stepId) ?? []), r]);
        const key = `${stepId}:turn-${m.turn}`;
        let g = groups.get(key);
        if (!g) groups.set(key, (g = { key, parentStepId: stepId, at: `${stepId}:${e.seq}`, replaces: [], runs: [] }));
        g.replaces.push(`${stepId}:${e.seq}`);
        g.runs.push(r);
        groupOf.set(r, g);
        break;
      }
      case 'delegate': {
        const waiting = pendingDelegations.get(stepId) ?? [];
        let r = waiting.shift();
        if (r) runs.delete(`${stepId}:${r.id}`);
        else r = new_run(m.id, 'vantrel', stepId, '', at);
        r.id = m.id;
        r.label = clip(first_line(m.request.task) || r.label || 'subtask', LABEL_MAX);
        runs.set(m.id, r);
        break;
      }
      case 'subagent_status': {
        let r = runs.get(m.id);
        if (!r) runs.set(m.id, (r = new_run(m.id, 'vantrel', stepId, m.label || 'subtask', at)));
        tracked.add(r);
        if (m.label) r.label = clip(m.label, LABEL_MAX);
        if (m.model) r.model = m.model;
        if (m.tier) r.tier = m.tier;
        if (m.stepId) r.stepId = m.stepId;
        if (m.tokens) r.tokens = m.tokens;
        if (finished(r)) break;
        r.state = m.state;
        if (m.state === 'waiting') r.waitingFor = m.reason ?? null;
        if (m.state === 'running') r.startedAt = at;
        if (m.state === 'stopped') r.endedAt = at;
        if (m.state === 'done' || m.state === 'failed') {
          r.summary = m.summary || r.summary;
          r.endedAt = m.durationMs > 0 && r.startedAt !== null ? r.startedAt + m.durationMs : at;
        }
        break;
      }
      case 'subagent': {
        const r = runs.get(m.id) ?? runs.get(`${stepId}:${m.id}`);
        if (!r) break;
        const o = m.outcome;
        r.state = o.ok ? 'done' : 'failed';
        r.waitingFor = null;
        r.endedAt = at;
        r.model = o.model || r.model;
        r.tier = o.tier ?? r.tier;
        r.stepId = o.stepId || r.stepId;
        r.costUsd = o.costUsd;
        r.summary = o.error || o.summary;
        r.outcome = o;
        break;
      }
      case 'tool_result': {
        if (m.parent) break;
        const r = runs.get(`${stepId}:${m.id}`);
        if (!r || r.kind !== 'claude' || tracked.has(r) || finished(r)) break;
        if (/\b(async|background)\b/i.test(m.preview)) break;
        r.state = m.ok ? 'done' : 'failed';
        r.endedAt = at;
        r.summary = first_line(m.preview) || null;
        break;
      }
    }
  }

  // Nested steps are runs too: the run that names them, or one of their own.
  for (const s of steps) {
    if (!s.parentStepId) continue;
    let r = [...runs.values()].find((x) => x.stepId === s.id);
    if (!r) {
      const parent = byStep.get(s.parentStepId);
      const label = `${parent?.kind === 'merge' ? 'Part' : 'Subagent'} · ${s.role ?? s.kind}`;
      r = new_run(`step:${s.id}`, 'vantrel', s.parentStepId, label, ms(s.startedAt));
      r.stepId = s.id;
      runs.set(r.id, r);
    }
    r.startedAt ??= ms(s.startedAt);
    r.model ??= s.model;
    r.tier ??= s.tier;
    if (!r.costUsd) r.costUsd = s.costUsd;
    if (!r.tokens) r.tokens = s.inputTokens + s.outputTokens;
    if (!r.outcome && !tracked.has(r)) {
      if (s.state === 'running') r.state = 'running';
      else {
        r.state = s.state === 'succeeded' ? 'done' : 'failed';
        r.endedAt = s.endedAt ? ms(s.endedAt) : r.endedAt;
      }
    }
  }

  for (const r of new Set(runs.values())) {
    if (groupOf.has(r)) continue;
    const key = `${r.parentStepId}:parts`;
    let g = groups.get(key);
    if (!g) groups.set(key, (g = { key, parentStepId: r.parentStepId, at: `step:${r.parentStepId}`, replaces: [], runs: [] }));
    g.runs.push(r);
    groupOf.set(r, g);
  }
  return [...groups.values()];
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

export function group_summary(g: Pick<RunGroup, 'runs'>): string {
  const n = (s: RunState | RunState[]) => g.runs.filter((r) => ([] as RunState[]).concat(s).includes(r.state)).length;
  const running = n(['running', 'starting']);
  const waiting = n('waiting');
  const paused = n('paused');
  const failed = n('failed');
  if (running + waiting + paused === 0) {
    return `${plural(g.runs.length, 'subagent')} finished${failed > 0 ? ` · ${failed} failed` : ''}`;
  }
  const rest = g.runs.length - running - waiting - paused;
  return [
    running > 0 && `${plural(running, 'subagent')} running`,
    waiting > 0 && `${waiting} waiting for a slot`,
    paused > 0 && `${paused} paused`,
    rest > 0 && `${rest} finished`,
  ]
    .filter(Boolean)
    .join(' · ');
}

const with_tier = (model: string, tier: string | null) => (tier && !model.toLowerCase().includes(tier.toLowerCase()) ? `${model} (${tier})` : model);

export function run_line(r: SubagentRun, now: number): string {
  const state = r.state === 'waiting' ? `waiting for a slot${r.waitingFor ? ` (${r.waitingFor})` : ''}` : r.state;
  const start = r.startedAt ?? r.requestedAt;
  return [
    state,
    r.model && with_tier(short_model(r.model)!, r.tier),
    elapsed_text((r.endedAt ?? now) - start),
    r.costUsd > 0 && money(r.costUsd),
    r.tokens > 0 && `${count(r.tokens)} tokens`,
  ]
    .filter(Boolean)
    .join(' · ');
}

export function run_blocks(r: SubagentRun, blocks: readonly ThreadBlock[], steps: readonly Pick<Step, 'id' | 'parentStepId'>[]): ThreadBlock[] {
  if (r.kind === 'claude') {
    return blocks.filter((b) => b.stepId === r.parentStepId && ((b.kind === 'tool' && b.call.parent === r.id) || (b.kind === 'assistant' && b.parent === r.id)));
  }
  if (!r.stepId) return [];
  const under = new Set([r.stepId]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const s of steps) {
      if (s.parentStepId && under.has(s.parentStepId) && !under.has(s.id)) {
        under.add(s.id);
        grew = true;
      }
    }
  }
  return blocks.filter((b) => b.stepId !== undefined && under.has(b.stepId) && b.kind !== 'step');
}

export function nested_steps(steps: readonly Step[]): { step: Step; depth: number; label: string }[] {
  const byId = new Map(steps.map((s) => [s.id, s]));
  return steps
    .filter((s) => s.parentStepId)
    .map((s) => {
      let depth = 0;
      for (let p = s.parentStepId ? byId.get(s.parentStepId) : undefined; p && depth < steps.length; p = p.parentStepId ? byId.get(p.parentStepId) : undefined) depth++;
      const parent = byId.get(s.parentStepId!);
      return { step: s, depth: Math.max(1, depth), label: `${parent?.kind === 'merge' ? 'Part' : 'Subagent'} · ${s.role ?? s.kind}` };
    });
}

export function subagent_result(o: Msg<'subagent'>['outcome']): string {
  const passed = o.tests.filter((t) => t.passed).length;
  return [
    o.ok ? 'done' : 'did not succeed',
    o.error || clip(first_line(o.summary), 140) || 'no summary',
    o.files_changed.length > 0 && `${plural(o.files_changed.length, 'file')} changed`,
    o.tests.length > 0 && `${passed}/${o.tests.length} checks passed`,
    o.conflict ? 'conflicts, not merged' : o.merged && 'merged',
    o.costUsd > 0 && money(o.costUsd),
  ]
    .filter(Boolean)
    .join(' · ');
}

export const model_with_tier = (model: string, tier: string | null | undefined) =>
  tier && !model.toLowerCase().includes(tier.toLowerCase()) ? `${model} · ${tier}` : model;

// Plan note, previews and the run panel's artifacts.

export function plan_note(task: Pick<Task, 'mode' | 'title' | 'prompt'>, detail: Pick<TaskDetail, 'steps' | 'artifacts'> | null | undefined): string | null {
  if (task.mode === 'ask') return null;
  if (detail?.artifacts.some((a) => a.kind === 'plan')) return null;
  if (detail?.steps.some((s) => s.role === 'planner')) return null;
  const title = task.title.trim() || first_line(task.prompt);
  return title ? clip(`Plan: ${title}`, 140) : null;
}

export interface PreviewAddress {
  port: number;
  path: string;
  label: string;
  url: string;
}

const PREVIEW = /\bhttps?:\/\/(?:localhost|127\.0\.0\.1|0\.0\.0\.0|\[::1\]):(\d{2,5})(\/[^\s"'<>`)\]]*)?/g;

/**
 * Local addresses the task's tools printed, newest first, each port once. The
 * page's own port is left out: a link there would open the app itself.
 */
export function preview_addresses(blocks: readonly ThreadBlock[], knownPorts: readonly number[] = [], ownPort?: number | null): PreviewAddress[] {
  const found = new Map<number, string>();
  const tools = blocks.filter((b): b is BlockOf<'tool'> => b.kind === 'tool' && !/browser/i.test(b.call.name));
  for (const b of [...tools].reverse()) {
    const texts = [b.live ?? '', b.result?.preview ?? ''];
    for (const text of texts) {
      const hits = [...text.matchAll(PREVIEW)].reverse();
      for (const m of hits) {
        const port = Number(m[1]);
        if (port < 1 || port > 65535 || port === ownPort || found.has(port)) continue;
        found.set(port, (m[2] ?? '/').replace(/[.,;:]+$/, '') || '/');
      }
    }
  }
  for (const p of knownPorts) if (!found.has(p) && p !== ownPort) found.set(p, '/');
  return [...found]
    .slice(0, PREVIEWS_MAX)
    .map(([port, path]) => ({ port, path, label: `localhost:${port}${path}`, url: `http://localhost:${port}${path}` }));
}

const newest = (a: Pick<Artifact, 'createdAt'>, b: Pick<Artifact, 'createdAt'>) => ms(b.createdAt) - ms(a.createdAt);

export function browser_screenshots(artifacts: readonly Artifact[], browserSession?: string | null): Artifact[] {
  const prefix = browserSession ? `browser-tool-${browserSession}` : 'browser-tool-';
  return artifacts.filter((a) => a.kind === 'screenshot' && a.name.startsWith(prefix)).sort(newest);
}

export function latest_artifact(artifacts: readonly Artifact[], kind: Artifact['kind']): Artifact | null {
  let best: Artifact | null = null;
  for (const a of artifacts) if (a.kind === kind && (!best || ms(a.createdAt) >= ms(best.createdAt))) best = a;
  return best;
}

export function folder_diffs(artifacts: readonly Artifact[]): { repo: string; artifact: Artifact }[] {
  const byName = new Map<string, Artifact>();
  for (const a of artifacts) {
    if (a.kind !== 'dir_diff') continue;
    const held = byName.get(a.name);
    if (!held || ms(a.createdAt) >= ms(held.createdAt)) byName.set(a.name, a);
  }
  return [...byName.values()].map((a) => ({ repo: a.name.replace(/\.diff$/, ''), artifact: a }));
}

export function pr_link(
  task: Pick<Task, 'repo' | 'reviewOf' | 'base'>,
  tasks: readonly Pick<Task, 'repo' | 'reviewOf'>[] = [],
): { text: string; url: string | null } | null {
  if (task.reviewOf) return { text: `Review of PR #${task.reviewOf.number}`, url: safe_external_url(task.reviewOf.url) };
  if (!task.base) return null;
  const n = /^refs\/(?:pull|merge-requests)\/(\d+)\//.exec(task.base.fetchRef)?.[1];
  const review = n ? tasks.find((t) => t.repo === task.repo && t.reviewOf && String(t.reviewOf.number) === n) : undefined;
  return {
    text: `Fix for ${n ? `PR #${n}` : 'a PR'} into ${task.base.ref}`,
    url: review?.reviewOf ? safe_external_url(review.reviewOf.url) : null,
  };
}

export function walkthrough(task: Pick<Task, 'mode' | 'kind' | 'state'>, artifacts: readonly Artifact[]): Artifact | null {
  const finished = is_ended(task as Task);
  if (!((finished && task.mode === 'ask') || task.kind === 'general')) return null;
  return latest_artifact(artifacts, 'walkthrough');
}

export const deliverables = (artifacts: readonly Artifact[]) => [...new Set(artifacts.filter((a) => a.kind === 'deliverable').map((a) => a.name))];

export const BROWSER_POLL_MS = 1000;

/** The browser panel keeps its last frame when a newer answer for the same source has none. */
export function next_browser_frame<F extends { source: string; frame: string | null }>(prev: F | null, next: F): F {
  return next.frame === null && prev !== null && prev.source === next.source && prev.frame !== null ? prev : next;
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
