import { build_thread } from '../build-thread';
import { money } from '../format';
import { ref_kind } from '../model-refs';
import type { Approval, Artifact, SupervisorEvent, Task, TaskDetail } from '../records';
import { step_doing, task_approvals } from '../run/activity';
import { task_steps } from '../run/stages';
import { subagent_runs, type SubagentRun } from '../run/subagents';
import { type Throughput } from '../run/throughput';
import { is_ended, session_id, turn_number } from '../task-states';
import type { BlockOf, ThreadBlock } from '../thread-block';
import { strip_workspace, parse_args } from '../tool-calls';

// The crew panels' model: the phase, the board of helper lanes, which helper an
// approval comes from, the report, and the pets walking the lanes.

export type CrewTab = 'crew' | 'solo' | 'chat';

/** A session is a crew's when its first turn has a crew that is not solo. */
export function tab_of_session(tasks: readonly Task[], sessionId: string): Exclude<CrewTab, 'chat'> {
  const first = tasks.filter((t) => session_id(t) === sessionId).reduce<Task | undefined>((low, t) => (!low || turn_number(t) < turn_number(low) ? t : low), undefined);
  return first?.crew && first.crew.status !== 'solo' ? 'crew' : 'solo';
}

export function tab_of_task(task: Task, tasks: readonly Task[]): Exclude<CrewTab, 'chat'> {
  const sid = session_id(task);
  return tab_of_session(tasks.some((t) => t.id === task.id) ? tasks : [...tasks, task], sid);
}

export const PLAN_ARTIFACT = 'crew-plan.json';

export function plan_artifact(detail: Pick<TaskDetail, 'artifacts'> | null | undefined): Artifact | null {
  let best: Artifact | null = null;
  for (const a of detail?.artifacts ?? []) if (a.name === PLAN_ARTIFACT && (!best || Date.parse(a.createdAt) >= Date.parse(best.createdAt))) best = a;
  return best;
}

export interface PlanHelper {
  id: string;
  name: string;
  role: string;
  modelLabel: string | null;
  difficulty: 'easy' | 'medium' | 'hard';
}

export interface CrewPlan {
  goal: string;
  lead?: { name: string } | null | undefined;
  helpers: readonly PlanHelper[];
  atOnce: number;
  oneAgentWhy: string | null;
  budgetUsd: number | null;
}

export type CrewPhase = 'paused' | 'planning' | 'plan' | 'checks' | 'review' | 'ready' | 'done' | 'failed' | 'helpers';

const PHASES: Readonly<Partial<Record<Task['state'], CrewPhase>>> = {
  inbox: 'planning',
  triaged: 'planning',
  planned: 'planning',
  plan_approval: 'plan',
  checks: 'checks',
  local_review: 'review',
  claude_review: 'review',
  awaiting_approval: 'ready',
  shipping: 'ready',
  done: 'done',
  failed: 'failed',
  cancelled: 'failed',
};

export function crew_phase(task: Pick<Task, 'state' | 'pausedAt'>): CrewPhase {
  if (task.pausedAt) return 'paused';
  return PHASES[task.state] ?? 'helpers';
}

export const EXPECTED_MINUTES = { easy: 4, medium: 8, hard: 15 } as const;

export type LaneState = 'planned' | 'waiting' | 'starting' | 'working' | 'thinking' | 'asking' | 'paused' | 'stopped' | 'done' | 'failed';
export type Mood = 'sleeping' | 'sad' | 'happy' | 'asking' | 'thinking' | 'working';

export interface Lane {
  helper: PlanHelper;
  model: string | null;
  files: number;
  costUsd: number;
  summary: string | null;
  stepId: string | null;
  subagents: SubagentRun[];
  state: LaneState;
  doing: string;
  live?: string | undefined;
  thinking?: string | undefined;
  throughput?: Throughput | undefined;
  elapsedMs: number | null;
  progress: number;
  mood: Mood;
}

export interface Board {
  phase: CrewPhase;
  lanes: Lane[];
  working: number;
  waiting: number;
  done: number;
  failed: number;
  asking: number;
}

export interface CrewInput {
  plan: CrewPlan;
  task: Task;
  detail?: TaskDetail | null | undefined;
  events: readonly SupervisorEvent[];
  now: number;
  blocks?: readonly ThreadBlock[] | undefined;
  approvals?: readonly Approval[] | undefined;
}

const short = (model: string | null | undefined) => (model ? model.slice(model.indexOf(':') + 1) : null);

function helper_runs(detail: CrewInput['detail'], events: readonly SupervisorEvent[]): { runs: Map<string, SubagentRun>; all: SubagentRun[] } {
  const steps = task_steps(detail, events);
  const merge = steps.filter((s) => !s.parentStepId && s.kind === 'merge').at(-1);
  const all = subagent_runs(detail, events).flatMap((g) => g.runs);
  const runs = new Map<string, SubagentRun>();
  if (merge) for (const r of all) if (r.parentStepId === merge.id && !runs.has(r.id)) runs.set(r.id, r);
  return { runs, all };
}

const EDIT_TOOLS = new Set(['Edit', 'Write', 'MultiEdit']);

function edited_files(events: readonly SupervisorEvent[], stepId: string | null): string[] {
  if (!stepId) return [];
  const files = new Set<string>();
  for (const e of events) {
    if (e.type !== 'step.progress' || e.data.stepId !== stepId || e.data.message.type !== 'tool_call') continue;
    if (!EDIT_TOOLS.has(e.data.message.name)) continue;
    const a = parse_args(e.data.message.args) as Record<string, unknown> | null;
    const path = a && typeof a === 'object' ? (a.file_path ?? a.path) : null;
    if (typeof path === 'string') files.add(strip_workspace(path));
  }
  return [...files];
}

const run_files = (r: SubagentRun | undefined, events: readonly SupervisorEvent[]) =>
  r?.outcome ? r.outcome.files_changed : edited_files(events, r?.stepId ?? null);

export interface Ask {
  approval: Approval;
  from: PlanHelper | null;
  label: string;
}

const DELIVERY = new Set(['deliver_branch', 'merge_pr', 'merge_local', 'push_remote', 'post_review']);
const ASK_KINDS = new Set(['run_command', 'web_access', 'answer_question']);
const ASK_PHASES = new Set<CrewPhase>(['helpers', 'checks', 'review', 'paused']);
const ROLE_WORDS: Readonly<Record<string, string>> = { coder: 'coder', tester: 'tests', scribe: 'docs' };

function open_call(blocks: readonly ThreadBlock[], stepId: string): BlockOf<'tool'> | null {
  const calls = blocks.filter((b): b is BlockOf<'tool'> => b.kind === 'tool' && b.stepId === stepId && !b.call.parent);
  const last = calls.at(-1);
  return last && !last.result ? last : null;
}

function thread_of(input: CrewInput): readonly ThreadBlock[] {
  return input.blocks ?? build_thread({ task: input.task, detail: input.detail, events: input.events });
}

export function crew_asks(input: CrewInput): Ask[] {
  const phase = crew_phase(input.task);
  if (!ASK_PHASES.has(phase)) return [];
  const blocks = thread_of(input);
  const { runs } = helper_runs(input.detail, input.events);
  const steps = new Map(task_steps(input.detail, input.events).map((s) => [s.id, s]));
  const pending = (input.approvals ?? task_approvals(input.detail, input.events, input.task.id)).filter(
    (a) => a.status === 'pending' && !DELIVERY.has(a.action),
  );
  const leadName = input.plan.lead?.name || input.task.lead?.name;
  return pending.map((approval) => {
    const lower = approval.summary.toLowerCase();
    const named = /\(crew helper ([^)]+)\)/.exec(approval.summary)?.[1]?.trim().toLowerCase();
    let from = named ? (input.plan.helpers.find((h) => h.name.toLowerCase() === named) ?? null) : null;
    if (!from && ASK_KINDS.has(approval.action)) {
      const created = Date.parse(approval.createdAt);
      const candidates = input.plan.helpers
        .map((h) => {
          const stepId = runs.get(h.id)?.stepId;
          const step = stepId ? steps.get(stepId) : undefined;
          const call = step?.state === 'running' ? open_call(blocks, step.id) : null;
          return call ? { h, block: call } : null;
        })
        .filter((c): c is { h: PlanHelper; block: BlockOf<'tool'> } => c !== null);
      const timely = candidates.filter((c) => Date.parse(c.block.at) <= created + 1000);
      const named_target = candidates.filter((c) => {
        const a = parse_args(c.block.call.args) as Record<string, unknown> | null;
        const target = a && typeof a === 'object' ? [a.command, a.url, a.file_path, a.path, a.question].find((v) => typeof v === 'string') : null;
        return typeof target === 'string' && target.length > 2 && lower.includes(target.toLowerCase());
      });
      const only = (list: typeof candidates) => (list.length === 1 ? list[0]!.h : null);
      from = only(named_target) ?? only(timely) ?? only(candidates);
    }
    const label = from ? `From ${from.name} · ${ROLE_WORDS[from.role] ?? from.role}` : `From ${leadName || 'the lead'} (lead)`;
    return { approval, from, label };
  });
}

export function crew_board(input: CrewInput): Board {
  const { plan, task, events, now } = input;
  const phase = crew_phase(task);
  const blocks = thread_of(input);
  const { runs, all } = helper_runs(input.detail, events);
  const steps = new Map(task_steps(input.detail, events).map((s) => [s.id, s]));
  const asks = crew_asks({ ...input, blocks });
  const general = task.kind === 'general';

  const lanes = plan.helpers.map((helper): Lane => {
    const run = runs.get(helper.id);
    const step = run?.stepId ? steps.get(run.stepId) : undefined;
    const base = {
      helper,
      model: short(run?.model) ?? helper.modelLabel,
      files: run_files(run, events).length,
      costUsd: run?.costUsd || step?.costUsd || 0,
      summary: run?.summary ?? null,
      stepId: run?.stepId ?? null,
      subagents: step ? all.filter((r) => r.parentStepId === step.id && (r.state === 'running' || r.state === 'starting')) : [],
    };
    if (!run) {
      if (phase === 'planning' || phase === 'plan') return { ...base, state: 'planned', doing: 'waiting for the go', mood: 'sleeping', progress: 0, elapsedMs: null };
      if (phase === 'failed') return { ...base, state: 'failed', doing: 'did not start', mood: 'sad', progress: 0, elapsedMs: null };
      return { ...base, state: 'waiting', doing: 'waiting to start', mood: 'sleeping', progress: 0, elapsedMs: null };
    }
    const start = run.startedAt ?? run.requestedAt;
    const span = run.endedAt !== null ? run.endedAt - start : null;
    const last_thinking = () => {
      const t = blocks.filter((b): b is BlockOf<'thinking'> => b.kind === 'thinking' && b.stepId === run.stepId).at(-1);
      return t ? { thinking: t.text } : {};
    };
    if (run.state === 'done' || run.state === 'failed') {
      const done = run.state === 'done';
      const tp = step ? step_doing(step, blocks, events, general).throughput : undefined;
      return {
        ...base,
        ...last_thinking(),
        ...(tp ? { throughput: { ...tp, live: false } } : {}),
        state: run.state,
        doing: done ? 'done' : 'did not succeed',
        elapsedMs: span,
        progress: 1,
        mood: done ? 'happy' : 'sad',
      };
    }
    if (run.state === 'paused' || run.state === 'stopped') {
      const paused = run.state === 'paused';
      return {
        ...base,
        state: run.state,
        doing: paused ? 'paused: its work so far is kept' : 'stopped: its part is left out',
        elapsedMs: span,
        progress: paused ? 0.5 : 1,
        mood: paused ? 'sleeping' : 'sad',
      };
    }
    if (run.state === 'waiting') {
      return { ...base, state: 'waiting', doing: `waiting for a slot${run.waitingFor ? `: ${run.waitingFor}` : ''}`, elapsedMs: null, progress: 0, mood: 'sleeping' };
    }
    const elapsedMs = Math.max(0, now - start);
    const progress = Math.min(0.9, Math.max(0.05, elapsedMs / (EXPECTED_MINUTES[helper.difficulty] * 60_000)));
    const timing = { elapsedMs, progress };
    if (asks.some((a) => a.from?.id === helper.id)) return { ...base, ...timing, state: 'asking', doing: 'waiting for you', mood: 'asking' };
    if (!step || step.state !== 'running') return { ...base, ...timing, state: 'starting', doing: 'starting…', mood: 'thinking' };
    const a = step_doing(step, blocks, events, general);
    const working = a.state === 'working';
    return {
      ...base,
      ...timing,
      ...last_thinking(),
      ...(a.throughput ? { throughput: a.throughput } : {}),
      ...(working && a.latest ? { live: a.latest } : {}),
      state: a.state,
      doing: a.doing,
      mood: working ? 'working' : 'thinking',
    };
  });
  const n = (states: LaneState[]) => lanes.filter((l) => states.includes(l.state)).length;
  return {
    phase,
    lanes,
    working: n(['working', 'thinking', 'starting', 'asking', 'paused']),
    waiting: n(['waiting']),
    done: n(['done']),
    failed: n(['failed']),
    asking: n(['asking']),
  };
}

export function board_chips(b: Pick<Board, 'working' | 'waiting' | 'done' | 'failed' | 'asking'>): string[] {
  return [
    [b.working - b.asking, 'working'],
    [b.waiting, 'waiting for a slot'],
    [b.asking, 'waiting for you'],
    [b.done, 'done'],
    [b.failed, 'failed'],
  ]
    .filter(([n]) => (n as number) > 0)
    .map(([n, text]) => `${n} ${text}`);
}

export function lane_controls(lane: Pick<Lane, 'state'>): { pause: boolean; resume: boolean; stop: boolean; steer: boolean; move: boolean } {
  const live = !['planned', 'done', 'failed', 'stopped'].includes(lane.state);
  const paused = lane.state === 'paused';
  return { pause: live && !paused, resume: paused, stop: live, steer: live, move: live };
}

// The report.

export interface ReportRow {
  helper: PlanHelper;
  did: string;
  checks: string;
  ok: boolean;
  model: string | null;
  timeMs: number | null;
  costUsd: number;
}

export interface CrewReport {
  summary: string;
  rows: ReportRow[];
  lead: { timeMs: number; costUsd: number; models: string[] };
  totals: { costUsd: number; budgetUsd: number | null; localShare: number | null; claudeCalls: number; conflicts: number; files: number; timeMs: number };
}

const is_cloud = (model: string | null) => {
  if (!model) return false;
  const kind = ref_kind(model, []);
  return kind === 'claude' || kind === 'codex';
};
const micros = (usd: number) => Math.round(usd * 1e6);

export function crew_report(input: Omit<CrewInput, 'blocks' | 'approvals'>): CrewReport {
  const { plan, task, events, now } = input;
  const steps = task_steps(input.detail, events);
  const { runs } = helper_runs(input.detail, events);
  const rows = plan.helpers.map((helper): ReportRow => {
    const run = runs.get(helper.id);
    const o = run?.outcome;
    let checks: string;
    let ok: boolean;
    if (!o) {
      ok = run?.state !== 'failed';
      checks = ok ? 'no checks' : 'did not finish';
    } else if (o.tests.length === 0) {
      ok = o.ok;
      checks = o.ok ? 'no checks' : 'did not succeed';
    } else {
      const passed = o.tests.filter((t) => t.passed).length;
      ok = passed === o.tests.length;
      checks = ok ? `✓ ${passed} check${passed === 1 ? '' : 's'}` : `${passed}/${o.tests.length} checks passed`;
    }
    const start = run ? (run.startedAt ?? run.requestedAt) : null;
    return {
      helper,
      did: run ? run.summary || 'still working' : 'did not run',
      checks,
      ok,
      model: short(run?.model) ?? helper.modelLabel,
      timeMs: start === null ? null : (run!.endedAt ?? now) - start,
      costUsd: run?.costUsd ?? 0,
    };
  });
  const total = steps.reduce((n, s) => n + micros(s.costUsd), 0);
  const helpersCost = rows.reduce((n, r) => n + micros(r.costUsd), 0);
  const tokens = steps.reduce((n, s) => n + s.inputTokens + s.outputTokens, 0);
  const localTokens = steps.filter((s) => s.model && !is_cloud(s.model)).reduce((n, s) => n + s.inputTokens + s.outputTokens, 0);
  const conflicts = steps
    .filter((s) => s.kind === 'merge' && s.error)
    .reduce((n, s) => n + Number(/^(\d+) conflicting/.exec(s.error!)?.[1] ?? 0), 0);
  const files = new Set([...runs.values()].flatMap((r) => run_files(r, events)));
  // An ended crew's clock stops at its last update: a crew that failed yesterday is not still running.
  const stopped = is_ended(task) || task.state === 'awaiting_approval';
  const timeMs = (stopped ? Date.parse(task.updatedAt) : now) - Date.parse(task.createdAt);
  const helperSteps = new Set([...runs.values()].map((r) => r.stepId));
  const leadModels = [
    ...new Set(steps.filter((s) => !s.parentStepId && s.kind !== 'merge' && !helperSteps.has(s.id) && s.model).map((s) => short(s.model)!)),
  ];
  let review: string | null = null;
  for (const e of events) if (e.type === 'step.progress' && e.data.message.type === 'review') review = e.data.message.summary;
  return {
    summary: review || plan.goal,
    rows,
    lead: { timeMs, costUsd: Math.max(0, total - helpersCost) / 1e6, models: leadModels },
    totals: {
      costUsd: total / 1e6,
      budgetUsd: plan.budgetUsd,
      localShare: tokens > 0 ? localTokens / tokens : null,
      claudeCalls: steps.filter((s) => is_cloud(s.model)).length,
      conflicts,
      files: files.size,
      timeMs,
    },
  };
}

// Lineup texts.

export function lineup_text(plan: Pick<CrewPlan, 'helpers' | 'atOnce'>): string {
  const n = plan.helpers.length;
  if (n === 1) return 'one agent';
  return plan.atOnce === 0 || plan.atOnce >= n ? `${n} helpers · all at once` : `${n} helpers · ${plan.atOnce} at once`;
}

export function one_agent_text(why: string | null | undefined): string {
  const reason = why?.trim().replace(/\.$/, '');
  return `One agent is enough for this${reason ? `: ${reason}` : ''}.`;
}

export const minutes_text = (minutes: number) => (minutes < 1 ? 'under a minute' : `about ${Math.round(minutes)} min`);
export const estimate_text = (usd: number) => `~${money(usd)}`;
export const starts_on_go = (task: Pick<Task, 'state' | 'crew'>) => task.state === 'plan_approval' && task.crew?.status === 'waiting';
export const offers_comparison = (plan: Pick<CrewPlan, 'helpers'>, phase: CrewPhase) => plan.helpers.length >= 2 && (phase === 'ready' || phase === 'done');

export function crew_coder_worker<W extends { paused: boolean; type: string }>(roster: readonly W[], types: readonly { id: string; takes: readonly string[] }[]): W | null {
  return roster.find((w) => !w.paused && types.find((t) => t.id === w.type)?.takes.includes('code')) ?? null;
}

export function latest_helper_proposal(events: readonly SupervisorEvent[], taskId: string) {
  for (let i = events.length - 1; i >= 0; i--) {
    const e = events[i]!;
    if (e.type === 'step.progress' && e.data.taskId === taskId && e.data.message.type === 'crew_helpers') {
      return { helpers: e.data.message.helpers, proposal: e.data.message.proposal };
    }
  }
  return null;
}

// Pets on the lanes.

export const PET_LINGER_MS = 3000;
export const PET_LEAVE_MS = 1400;
export const LANE_MARKS: Readonly<Partial<Record<LaneState, { mark: string; text: string }>>> = {
  working: { mark: '●', text: 'working' },
  thinking: { mark: '●', text: 'working' },
  starting: { mark: '●', text: 'working' },
  asking: { mark: '?', text: 'waiting for you' },
  waiting: { mark: '…', text: 'waiting for a slot' },
  done: { mark: '✓', text: 'done' },
  failed: { mark: '!', text: 'failed' },
  stopped: { mark: '■', text: 'stopped' },
};

export interface Pet {
  id: string;
  name: string;
  kind: 'lead' | 'helper' | 'sub';
  mood: 'working' | 'asking' | 'happy' | 'sad';
  parent?: string | undefined;
}

export interface PetsState {
  /** When each lane turned done or failed. */
  endedAt: Readonly<Record<string, number>>;
  shown: readonly Pet[];
  leaving: readonly (Pet & { until: number })[];
}

export const NO_PETS: PetsState = { endedAt: {}, shown: [], leaving: [] };

export interface PetsInput {
  lanes: readonly Pick<Lane, 'helper' | 'state' | 'subagents'>[];
  lead?: { name: string; asking: boolean; working: boolean } | null | undefined;
  now: number;
  width: number;
  liveliness: 'calm' | 'playful' | string;
  mode: string;
  motion: boolean;
  visible: boolean;
}

const RANK = { asking: 0, working: 1, happy: 2, sad: 2 } as const;
const KIND_RANK = { lead: 0, helper: 1, sub: 2 } as const;

/** One step of the lane pets; off (badges only) unless every pet is shown and moving. */
export function lane_pets(prev: PetsState, input: PetsInput): PetsState & { overflow: number; badgesOnly: boolean } {
  if (input.mode !== 'all' || !input.motion || !input.visible) return { ...NO_PETS, overflow: 0, badgesOnly: true };
  const endedAt: Record<string, number> = {};
  const wanted: Pet[] = [];
  if (input.lead && (input.lead.asking || input.lead.working)) {
    wanted.push({ id: 'lead', name: input.lead.name, kind: 'lead', mood: input.lead.asking ? 'asking' : 'working' });
  }
  const subCap = input.liveliness === 'playful' ? 3 : 1;
  for (const lane of input.lanes) {
    const id = lane.helper.id;
    const ended = lane.state === 'done' || lane.state === 'failed';
    if (ended) endedAt[id] = prev.endedAt[id] ?? input.now;
    const working = lane.state === 'working' || lane.state === 'thinking' || lane.state === 'starting';
    if (lane.state === 'asking') wanted.push({ id, name: lane.helper.name, kind: 'helper', mood: 'asking' });
    else if (working) {
      wanted.push({ id, name: lane.helper.name, kind: 'helper', mood: 'working' });
      const subs = Math.min(lane.subagents.length, subCap);
      for (let i = 1; i <= subs; i++) wanted.push({ id: `${id}:sub-${i}`, name: `${lane.helper.name}’s helper ${i}`, kind: 'sub', mood: 'working', parent: id });
    } else if (ended && input.now - endedAt[id]! < PET_LINGER_MS) {
      wanted.push({ id, name: lane.helper.name, kind: 'helper', mood: lane.state === 'done' ? 'happy' : 'sad' });
    }
  }
  const ids = new Set(wanted.map((p) => p.id));
  const leaving = [
    ...prev.leaving.filter((p) => p.until > input.now && !ids.has(p.id)),
    ...prev.shown.filter((p) => !ids.has(p.id) && !prev.leaving.some((l) => l.id === p.id)).map((p) => ({ ...p, until: input.now + PET_LEAVE_MS })),
  ];
  const cap = Math.max(0, (input.width < 760 ? 6 : 12) - leaving.length);
  const sorted = [...wanted].sort((a, b) => RANK[a.mood] - RANK[b.mood] || KIND_RANK[a.kind] - KIND_RANK[b.kind]);
  const shown: Pet[] = [];
  for (const p of sorted) {
    if (shown.length >= cap) break;
    if (p.parent && !shown.some((s) => s.id === p.parent)) continue;
    shown.push(p);
  }
  return { endedAt, shown, leaving, overflow: wanted.length - shown.length, badgesOnly: false };
}
