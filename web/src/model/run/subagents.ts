import { count, money } from '../format';
import type { Step, SupervisorEvent, TaskDetail } from '../records';
import { clip } from '../text/grapheme';
import type { ThreadBlock } from '../thread-block';
import { is_delegation_tool } from '../tool-calls';
import { elapsed_text, LABEL_MAX, ms, type Msg, short_model, task_steps } from './stages';
import { arg_text } from './tool-phrases';

// A task's sub-agent runs, grouped as the delegating tool started them.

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

export const first_line = (text: string) => text.split(/\r?\n/).find((l) => l.trim() !== '')?.trim() ?? '';

const RUN_MESSAGES = new Set(['tool_call', 'delegate', 'subagent_status', 'subagent', 'tool_result']);

/** Whether an event can change the runs `subagent_runs` finds: events of no other kind leave them as they were. */
export const moves_runs = (e: SupervisorEvent): boolean =>
  e.type === 'step.started' || e.type === 'step.finished' || (e.type === 'step.progress' && RUN_MESSAGES.has(e.data.message.type));

/** What the events alone say of the runs, up to `count` events: grown as events are appended. */
interface RunFold {
  count: number;
  first: SupervisorEvent | undefined;
  last: SupervisorEvent | undefined;
  runs: Map<string, SubagentRun>;
  groups: Map<string, RunGroup>;
  grouped: Set<SubagentRun>;
  tracked: Set<SubagentRun>;
  pendingDelegations: Map<string, SubagentRun[]>;
  /** The last answer, and the detail it was read with. */
  detail: unknown;
  result: RunGroup[] | null;
}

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

const empty_fold = (): RunFold => ({
  count: 0,
  first: undefined,
  last: undefined,
  runs: new Map(),
  groups: new Map(),
  grouped: new Set(),
  tracked: new Set(),
  pendingDelegations: new Map(),
  detail: undefined,
  result: null,
});

function fold_event(f: RunFold, e: SupervisorEvent) {
  if (e.type !== 'step.progress') return;
  const { stepId, message: m } = e.data;
  const { runs, groups, tracked, pendingDelegations } = f;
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
      f.grouped.add(r);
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

/** The groups from a fold and the steps, on copies: the fold itself goes on growing. */
function finish_runs(f: RunFold, steps: readonly Step[]): RunGroup[] {
  const copies = new Map<SubagentRun, SubagentRun>();
  const copy_of = (r: SubagentRun) => {
    let c = copies.get(r);
    if (!c) copies.set(r, (c = { ...r }));
    return c;
  };
  const runs = new Map<string, SubagentRun>();
  for (const [k, r] of f.runs) runs.set(k, copy_of(r));
  const groups = new Map<string, RunGroup>();
  for (const [k, g] of f.groups) groups.set(k, { ...g, replaces: [...g.replaces], runs: g.runs.map(copy_of) });
  const tracked = new Set([...f.tracked].map(copy_of));
  const grouped = new Set([...f.grouped].map(copy_of));
  const byStep = new Map(steps.map((s) => [s.id, s]));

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
    if (grouped.has(r)) continue;
    const key = `${r.parentStepId}:parts`;
    let g = groups.get(key);
    if (!g) groups.set(key, (g = { key, parentStepId: r.parentStepId, at: `step:${r.parentStepId}`, replaces: [], runs: [] }));
    g.runs.push(r);
    grouped.add(r);
  }
  return [...groups.values()];
}

/** How many event lists' folds are held: a few tasks are read at once (the session, the sidebar, the pets). */
const FOLDS_KEPT = 8;
const folds: RunFold[] = [];

/** The held fold whose events are the first ones of these, the longest such. */
function fold_for(events: readonly SupervisorEvent[]): RunFold {
  let best: RunFold | null = null;
  for (const f of folds) {
    if (f.count === 0 || f.count > events.length || events[0] !== f.first || events[f.count - 1] !== f.last) continue;
    if (!best || f.count > best.count) best = f;
  }
  if (best) {
    folds.splice(folds.indexOf(best), 1);
  } else {
    best = empty_fold();
    if (folds.length >= FOLDS_KEPT) folds.shift();
  }
  folds.push(best);
  return best;
}

/**
 * A task's sub-agent runs, grouped. Events appended to a list read before are folded in from where
 * the last reading stopped, and the last answer stands while none of them can move a run; any
 * other list is read from its start.
 */
export function subagent_runs(detail: Pick<TaskDetail, 'steps'> | null | undefined, events: readonly SupervisorEvent[]): RunGroup[] {
  if (events.length === 0) return finish_runs(empty_fold(), task_steps(detail, events));
  const f = fold_for(events);
  let moved = f.detail !== detail || !f.result;
  for (let i = f.count; i < events.length; i += 1) {
    const e = events[i]!;
    if (!moves_runs(e)) continue;
    moved = true;
    fold_event(f, e);
  }
  f.count = events.length;
  f.first = events[0];
  f.last = events[events.length - 1];
  if (moved) {
    f.result = finish_runs(f, task_steps(detail, events));
    f.detail = detail;
  }
  return f.result!;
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
