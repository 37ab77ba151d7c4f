import { role_label } from '../../model/model-refs';
import type { Step, SupervisorEvent, Task, TaskDetail } from '../../model/records';
import { task_activity } from '../../model/run/activity';
import { current_stage, elapsed_text, task_stages, task_steps } from '../../model/run/stages';
import { subagent_runs, type RunState } from '../../model/run/subagents';
import { state_work_stage } from './stages';
import { is_ended, session_status } from '../../model/task-states';
import type { ThreadBlock } from '../../model/thread-block';
import { STEP_KIND_LABELS } from '../../model/work-texts';

// A task as a tree of its agents: the turn at the root, its steps and their
// subagents below, and the stages still to come.

export type NodeKind = 'root' | 'step' | 'subagent' | 'upcoming' | 'more';
export type NodeState = 'waiting' | 'running' | 'done' | 'failed' | 'stopped';

export interface Move {
  from: string;
  to: string;
  reason: string;
}

export interface Routing {
  role: string;
  stepId: string | null;
  chosen: string;
  order: string[];
  reason: string;
  moves: Move[];
}

export interface GraphNode {
  id: string;
  parentId: string | null;
  kind: NodeKind;
  role: string;
  title: string | null;
  model: string | null;
  modelRef: string | null;
  tier: string | null;
  state: NodeState;
  reason: string | null;
  startedAt: number | null;
  endedAt: number | null;
  stepId: string | null;
  routing: Routing | null;
  hidden: number;
}

export interface GraphEdge {
  id: string;
  from: string;
  to: string;
  active: boolean;
  move: Move | null;
}

export interface GraphInput {
  task: Task;
  detail?: TaskDetail | null | undefined;
  events: readonly SupervisorEvent[];
  /** The queue's reason for a queued task, as shown. */
  queueReason?: string | null | undefined;
  /** Decisions known from elsewhere, before the task's own. */
  decisions?: readonly Routing[] | undefined;
  /** The task's thread, for what its running step is doing. */
  blocks?: readonly ThreadBlock[] | undefined;
}

export interface AgentGraph {
  nodes: GraphNode[];
  edges: GraphEdge[];
}

const short_model = (ref: string | null | undefined) => {
  if (!ref) return null;
  const i = ref.indexOf(':');
  return i >= 0 ? ref.slice(i + 1) : ref;
};
const ms = (iso: string | null | undefined) => (iso ? Date.parse(iso) : null);
const FINISHED: ReadonlySet<NodeState> = new Set(['done', 'failed', 'stopped']);
export const is_finished = (n: Pick<GraphNode, 'state'>) => FINISHED.has(n.state);

/** The task's routing decisions: the given ones, then its events', a fallback adding its move to the decision it left. */
export function routing_decisions(taskId: string, events: readonly SupervisorEvent[], given: readonly Routing[] = []): Routing[] {
  const out = given.map((d) => ({ ...d, order: [...d.order], moves: [...d.moves] }));
  for (const e of events) {
    if (e.type !== 'routing.decision' || e.data.taskId !== taskId) continue;
    const d = e.data;
    const role = d.role === 'takeover' ? 'coder' : d.role;
    if (d.kind === 'start' || !d.from) {
      out.push({ role, stepId: null, chosen: d.ref, order: [...d.order], reason: d.reason, moves: [] });
      continue;
    }
    const move = { from: d.from, to: d.ref, reason: d.reason };
    const left = out.findLast((x) => x.role === role && x.chosen === d.from);
    left?.moves.push(move);
    out.push({ role, stepId: null, chosen: d.ref, order: [...d.order], reason: d.reason, moves: [move] });
  }
  return out;
}

function failure_words(n: number): string {
  if (n === 0) return 'its rounds ran out';
  if (n === 1) return 'failed';
  if (n === 2) return 'failed twice';
  return `failed ${n} times`;
}

/** A move for each top-level agent step whose model differs from its role's previous one. */
export function model_changes(steps: readonly Step[]): Map<string, Move> {
  const moves = new Map<string, Move>();
  const last = new Map<string, { model: string; failures: number; error: string | null }>();
  for (const s of steps) {
    if (s.parentStepId || s.kind !== 'agent' || !s.role || !s.model) continue;
    const prev = last.get(s.role);
    const same = prev?.model === s.model;
    if (prev && !same) {
      const why = failure_words(prev.failures);
      moves.set(s.id, { from: short_model(prev.model)!, to: short_model(s.model)!, reason: prev.error ? `${why}: ${prev.error}` : why });
    }
    const failed = s.state === 'failed';
    last.set(s.role, { model: s.model, failures: failed ? (same ? prev.failures + 1 : 1) : 0, error: s.error });
  }
  return moves;
}

const ROOT_STATES = { running: 'running', done: 'done', failed: 'failed', stopped: 'stopped', paused: 'stopped', queued: 'waiting', needs_you: 'waiting' } as const;
const STEP_STATES: Readonly<Record<Step['state'], NodeState>> = { running: 'running', succeeded: 'done', failed: 'failed', interrupted: 'stopped' };
const RUN_STATES: Readonly<Record<RunState, NodeState>> = {
  waiting: 'waiting',
  paused: 'waiting',
  starting: 'running',
  running: 'running',
  done: 'done',
  failed: 'failed',
  stopped: 'stopped',
};

function step_role(s: Step): string {
  if (s.kind === 'gates') return 'Checks';
  if (s.role === 'final_reviewer') return 'Final review';
  if (s.role === 'local_reviewer' || s.kind === 'review') return 'Review';
  if (s.parentStepId && s.role === 'coder') return 'Subagent';
  return s.role ? role_label(s.role) : (STEP_KIND_LABELS[s.kind] ?? s.kind);
}

type Upcoming = 'plan' | 'code' | 'checks' | 'review' | 'deliver';
const UPCOMING: readonly Upcoming[] = ['plan', 'code', 'checks', 'review', 'deliver'];
const UPCOMING_ROLES: Readonly<Record<Upcoming, string>> = { plan: 'Planner', code: 'Coder', checks: 'Checks', review: 'Review', deliver: 'Delivery' };
const UPCOMING_WAITS: Readonly<Record<Upcoming, string>> = {
  plan: 'after triage',
  code: 'after planning',
  checks: 'after coding',
  review: 'after the checks',
  deliver: 'after the review and your approval',
};
const ROLE_STAGES: Readonly<Record<string, Upcoming>> = { planner: 'plan', coder: 'code', checks: 'checks', local_reviewer: 'review', final_reviewer: 'review' };

function upcoming_of(s: Step): Upcoming | null {
  if (s.kind === 'gates') return 'checks';
  if (s.kind === 'export') return 'deliver';
  if (s.kind === 'review' || s.role === 'local_reviewer' || s.role === 'final_reviewer') return 'review';
  if (s.role === 'planner') return 'plan';
  if (s.kind === 'agent' || s.kind === 'merge') return 'code';
  return null;
}

const NO_BLOCKS: readonly ThreadBlock[] = [];

function compute_graph({ task, detail, events, queueReason, decisions: given, blocks = NO_BLOCKS }: GraphInput): AgentGraph {
  const steps = task_steps(detail, events);
  const top = steps.filter((s) => !s.parentStepId);
  const decisions = routing_decisions(task.id, events, given);
  const status = session_status(task);
  const nodes: GraphNode[] = [];
  const rootId = `task:${task.id}`;

  let reason: string | null = null;
  if (status === 'queued') {
    const queued = task_stages(task, detail, events).filter((s) => s.kind === 'queued' && s.state === 'running').at(-1);
    reason = queueReason || queued?.detail || 'Queued';
  } else if (status === 'needs_you') reason = 'Waiting for you';
  nodes.push({
    id: rootId,
    parentId: null,
    kind: 'root',
    role: `Turn ${task.turn ?? 1}`,
    title: task.title,
    model: null,
    modelRef: null,
    tier: null,
    state: ROOT_STATES[status],
    reason,
    startedAt: ms(task.createdAt),
    endedAt: is_ended(task) ? ms(task.updatedAt) : null,
    stepId: null,
    routing: null,
    hidden: 0,
  });

  const changes = model_changes(steps);
  const lastRunning = top.filter((s) => s.state === 'running').at(-1);
  const doing = lastRunning ? (task_activity({ task, detail, events, blocks })?.doing ?? null) : null;
  const known = new Set(steps.map((s) => s.id));
  const byStep = new Map<string, GraphNode>();
  for (const s of steps) {
    let routing: Routing | null = null;
    const base = decisions.find((d) => d.stepId === s.id) ?? decisions.findLast((d) => d.stepId === null && d.role === s.role && d.chosen === s.model);
    const account = s.model ? decisions.findLast((d) => d.role === 'account' && d.chosen === s.model) : undefined;
    if (base) routing = { ...base, moves: [...base.moves] };
    if (account) routing = routing ? { ...routing, reason: `${routing.reason}; ${account.reason}` } : { ...account, role: s.role ?? account.role, moves: [...account.moves] };
    const change = changes.get(s.id);
    if (change) {
      routing ??= { role: s.role ?? s.kind, stepId: s.id, chosen: s.model ?? '', order: [], reason: change.reason, moves: [] };
      routing.moves.push(change);
    }
    const node: GraphNode = {
      id: `step:${s.id}`,
      parentId: s.parentStepId && known.has(s.parentStepId) ? `step:${s.parentStepId}` : rootId,
      kind: 'step',
      role: step_role(s),
      title: s === lastRunning ? doing : null,
      model: short_model(s.model),
      modelRef: s.model,
      tier: s.tier,
      state: STEP_STATES[s.state],
      reason: null,
      startedAt: ms(s.startedAt),
      endedAt: ms(s.endedAt),
      stepId: s.id,
      routing,
      hidden: 0,
    };
    byStep.set(s.id, node);
    nodes.push(node);
  }

  for (const r of subagent_runs(detail, events).flatMap((g) => g.runs)) {
    const own = r.stepId ? byStep.get(r.stepId) : undefined;
    if (own) {
      own.title ??= r.label;
      continue;
    }
    const state = RUN_STATES[r.state];
    nodes.push({
      id: `run:${r.parentStepId}:${r.id}`,
      parentId: byStep.has(r.parentStepId) ? `step:${r.parentStepId}` : rootId,
      kind: 'subagent',
      role: r.kind === 'claude' ? 'Claude subagent' : 'Subagent',
      title: r.label,
      model: short_model(r.model),
      modelRef: r.model,
      tier: r.tier,
      state,
      reason: r.state === 'waiting' ? `waiting for a slot${r.waitingFor ? ` (${r.waitingFor})` : ''}` : null,
      startedAt: r.startedAt,
      endedAt: r.endedAt,
      stepId: null,
      routing: null,
      hidden: 0,
    });
  }

  if (!is_ended(task) && task.mode !== 'ask') {
    const lastTop = top.at(-1);
    const after = lastTop ? upcoming_of(lastTop) : null;
    const next: Upcoming[] = UPCOMING.slice(after ? UPCOMING.indexOf(after) + 1 : 0).filter((s) => s !== 'plan');
    if (!steps.some((s) => s.state === 'running')) {
      const role = current_stage(task_stages(task, detail, events))?.role;
      if (role && ROLE_STAGES[role] === 'plan') next.unshift('plan');
    }
    const live = task.state === 'shipping' ? 'deliver' : state_work_stage(task.state);
    for (const stage of next) {
      const running = stage === live;
      nodes.push({
        id: `next:${stage}`,
        parentId: rootId,
        kind: 'upcoming',
        role: UPCOMING_ROLES[stage],
        title: null,
        model: null,
        modelRef: null,
        tier: null,
        state: running ? 'running' : 'waiting',
        reason: running ? null : stage === 'deliver' && task.state === 'awaiting_approval' ? 'waiting for your approval' : UPCOMING_WAITS[stage],
        startedAt: null,
        endedAt: null,
        stepId: null,
        routing: null,
        hidden: 0,
      });
    }
  }

  return { nodes, edges: nodes.filter((n) => n.parentId !== null).map((n) => edge(n.parentId!, n)) };
}

const edge = (from: string, child: GraphNode): GraphEdge => ({
  id: `${from}->${child.id}`,
  from,
  to: child.id,
  active: child.state === 'running',
  move: child.routing?.moves.at(-1) ?? null,
});

interface GraphMemo {
  task: Task;
  detail: unknown;
  events: unknown;
  length: number;
  queueReason: unknown;
  decisions: unknown;
  blocks: unknown;
  value: AgentGraph;
}
const graphs = new Map<string, GraphMemo>();

/** A task's agent graph; built again only when its task, detail, events or the other inputs change. */
export function agent_graph(input: GraphInput): AgentGraph {
  const held = graphs.get(input.task.id);
  if (
    held &&
    held.task === input.task &&
    held.detail === input.detail &&
    held.events === input.events &&
    held.length === input.events.length &&
    held.queueReason === input.queueReason &&
    held.decisions === input.decisions &&
    held.blocks === input.blocks
  ) {
    return held.value;
  }
  const value = compute_graph(input);
  graphs.set(input.task.id, {
    task: input.task,
    detail: input.detail,
    events: input.events,
    length: input.events.length,
    queueReason: input.queueReason,
    decisions: input.decisions,
    blocks: input.blocks,
    value,
  });
  if (graphs.size > 200) graphs.delete(graphs.keys().next().value!);
  return value;
}

// Folding, order and layout.

export const ROW_HEIGHT = 52;
export const INDENT = 28;
export const NODE_WIDTH = 280;
export const NODE_HEIGHT = 42;
export const MAX_ROWS = 14;
/** Rows drawn beyond the visible part on each side. */
export const OVERSCAN_ROWS = 6;
/** Finished steps kept under the root before the earlier ones fold. */
export const KEPT_STEPS = 4;

export interface PlacedNode {
  node: GraphNode;
  row: number;
  depth: number;
  x: number;
  y: number;
}

export interface PlacedEdge extends GraphEdge {
  /** An SVG path: down from the parent, a curve, then right to the child. */
  path: string;
}

export interface GraphLayout {
  rows: PlacedNode[];
  edges: PlacedEdge[];
  width: number;
  height: number;
}

function compute_layout(graph: AgentGraph, expanded: ReadonlySet<string>): GraphLayout {
  const root = graph.nodes.find((n) => n.parentId === null);
  if (!root) return { rows: [], edges: [], width: NODE_WIDTH + 8, height: 0 };
  const built = new Map(graph.nodes.map((n, i) => [n.id, i]));
  const children = new Map<string, GraphNode[]>();
  for (const n of graph.nodes) if (n.parentId !== null) children.set(n.parentId, [...(children.get(n.parentId) ?? []), n]);
  for (const list of children.values()) {
    list.sort((a, b) => {
      if ((a.startedAt === null) !== (b.startedAt === null)) return a.startedAt === null ? 1 : -1;
      return (a.startedAt ?? 0) - (b.startedAt ?? 0) || built.get(a.id)! - built.get(b.id)!;
    });
  }
  const size = new Map<string, number>();
  const done = new Map<string, boolean>();
  const measure = (n: GraphNode): void => {
    let count = 0;
    let finished = is_finished(n);
    for (const c of children.get(n.id) ?? []) {
      measure(c);
      count += 1 + size.get(c.id)!;
      finished &&= done.get(c.id)!;
    }
    size.set(n.id, count);
    done.set(n.id, finished);
  };
  measure(root);

  let under = children.get(root.id) ?? [];
  const moreId = `more:${root.id}`;
  if (!expanded.has(moreId)) {
    const finished = under.filter((c) => c.startedAt !== null && is_finished(c));
    const gathered = new Set(finished.slice(0, Math.max(0, finished.length - KEPT_STEPS)));
    if (gathered.size > 1) {
      const hidden = [...gathered].reduce((sum, c) => sum + 1 + size.get(c.id)!, 0);
      const more: GraphNode = {
        id: moreId,
        parentId: root.id,
        kind: 'more',
        role: `${gathered.size} earlier steps`,
        title: null,
        model: null,
        modelRef: null,
        tier: null,
        state: 'done',
        reason: null,
        startedAt: null,
        endedAt: null,
        stepId: null,
        routing: null,
        hidden,
      };
      const at = under.findIndex((c) => gathered.has(c));
      under = [...under.slice(0, at), more, ...under.filter((c, i) => i > at && !gathered.has(c))];
    }
  }

  const rows: PlacedNode[] = [];
  const edges: PlacedEdge[] = [];
  const place = (n: GraphNode, depth: number, parent: PlacedNode | null) => {
    const folded = n !== root && n.kind !== 'more' && done.get(n.id)! && size.get(n.id)! > 0 && !expanded.has(n.id);
    const shown = folded ? { ...n, hidden: size.get(n.id)! } : n;
    const p: PlacedNode = { node: shown, row: rows.length, depth, x: INDENT * depth, y: ROW_HEIGHT * rows.length };
    rows.push(p);
    if (parent) edges.push({ ...edge(parent.node.id, shown), path: edge_path(parent, p) });
    if (folded || n.kind === 'more') return;
    for (const c of n === root ? under : (children.get(n.id) ?? [])) place(c, depth + 1, p);
  };
  place(root, 0, null);
  const deepest = Math.max(...rows.map((r) => r.x));
  return { rows, edges, width: deepest + NODE_WIDTH + 8, height: ROW_HEIGHT * rows.length };
}

function edge_path(parent: Pick<PlacedNode, 'x' | 'y'>, child: Pick<PlacedNode, 'x' | 'y'>): string {
  const x = parent.x + 12;
  const mid = child.y + NODE_HEIGHT / 2;
  return `M ${x} ${parent.y + NODE_HEIGHT} V ${mid - 6} Q ${x} ${mid} ${x + 6} ${mid} H ${child.x}`;
}

const layouts = new WeakMap<AgentGraph, { expanded: ReadonlySet<string>; value: GraphLayout }>();

/** The graph folded and laid out, one row per shown node; the same layout again for the same graph and expansion. */
const NONE_EXPANDED: ReadonlySet<string> = new Set();

export function graph_layout(graph: AgentGraph, expanded: ReadonlySet<string> = NONE_EXPANDED): GraphLayout {
  const held = layouts.get(graph);
  if (held && held.expanded === expanded) return held.value;
  const value = compute_layout(graph, expanded);
  layouts.set(graph, { expanded, value });
  return value;
}

/** The height of the scroll area: its rows, at most `maxRows`. */
export const graph_area_height = (rows: number, maxRows = MAX_ROWS) => Math.min(rows, maxRows) * ROW_HEIGHT + 8;

/** The rows to draw for a scroll position: the visible ones and six more on each side. */
export function drawn_rows(scrollTop: number, viewHeight: number, rowCount: number): { first: number; last: number } {
  const first = Math.max(0, Math.floor(scrollTop / ROW_HEIGHT) - OVERSCAN_ROWS);
  const last = Math.min(rowCount - 1, Math.ceil((scrollTop + viewHeight) / ROW_HEIGHT) - 1 + OVERSCAN_ROWS);
  return { first, last };
}

// What a node says.

export const STATE_MARKS: Readonly<Partial<Record<NodeState, string>>> = { done: '✓', failed: '✕', stopped: '–' };
export const NODE_TOOLTIP = 'Its model, why, and its transcript';

export function node_model_text(n: Pick<GraphNode, 'model' | 'tier'>): string | null {
  if (!n.model) return null;
  return n.tier && !n.model.toLowerCase().includes(n.tier.toLowerCase()) ? `${n.model} · ${n.tier}` : n.model;
}

/** The subagents working under a step node, from the whole (unfolded) graph; null for other nodes or none. */
export function node_subagents(graph: AgentGraph, node: Pick<GraphNode, 'id' | 'kind'>): { running: number; total: number } | null {
  if (node.kind !== 'step') return null;
  const under = graph.nodes.filter((n) => n.parentId === node.id);
  if (under.length === 0) return null;
  return { running: under.filter((n) => n.state === 'running').length, total: under.length };
}

/** The node button's accessible name. */
export function node_label(n: GraphNode, now: number, subagents: { running: number; total: number } | null = null): string {
  const line = n.state === 'waiting' ? n.reason : (n.title ?? n.reason);
  // The shown role and line come first and together: the name holds the visible text in its order.
  return [
    n.role,
    line,
    node_model_text(n),
    n.state,
    n.startedAt !== null && elapsed_text((n.endedAt ?? now) - n.startedAt),
    subagents && `${subagents.running} of ${subagents.total} subagents running at once`,
    n.hidden > 0 && `${n.hidden} more inside`,
  ]
    .filter(Boolean)
    .join(', ');
}

/** The model button: its text and its tooltip (the last move, else the order considered, else the model). */
export function node_model_button(n: Pick<GraphNode, 'model' | 'modelRef' | 'tier' | 'routing'>): { text: string; tooltip: string } | null {
  const model = node_model_text(n);
  if (!model) return null;
  const r = n.routing;
  const move = r?.moves.at(-1);
  const shorten = (ref: string) => short_model(ref) ?? ref;
  let tooltip = n.model ?? model;
  if (move) tooltip = `${shorten(move.from)} ${move.reason} → ${shorten(move.to)}`;
  else if (r) tooltip = r.order.length > 0 ? r.order.map(shorten).join(' → ') : 'auto';
  return { text: move ? `↳ ${model}` : model, tooltip };
}

/** The badge of a step node with subagents: live while more than one runs at once. */
export function subagent_badge(subs: { running: number; total: number }): { text: string; live: boolean } {
  return { text: `⫴ ${subs.running}/${subs.total}`, live: subs.running > 1 };
}

const ROUTING_ROLES: Readonly<Record<string, string>> = {
  Coder: 'coder',
  Planner: 'planner',
  Review: 'local_reviewer',
  'Final review': 'final_reviewer',
  Tester: 'tester',
  Triage: 'triage',
};

/** The routing role whose model "Change model for next run" edits, or null when the node maps to none. */
export function node_routing_role(n: Pick<GraphNode, 'kind' | 'role'>): string | null {
  if (n.kind === 'subagent' || n.role === 'Subagent' || n.role === 'Claude subagent') return 'subagent';
  return ROUTING_ROLES[n.role] ?? null;
}

export const change_model_hash = (taskId: string, role: string) => `#/routing?task=${encodeURIComponent(taskId)}&role=${role}`;
