import { visible_live } from './live-reply';
import type { Approval, Artifact, ProgressMessage, Step, SupervisorEvent, Task, TaskDetail } from './records';
import { step_depth, step_roots } from './step-tree';
import type { BlockOf, LiveEntries, ThreadBlock } from './thread-block';
import { compaction_text, permission_text } from './thread-notes';
import { is_delegation_tool } from './tool-calls';

export interface ThreadInput {
  task: Task;
  detail?: TaskDetail | null | undefined;
  events?: readonly SupervisorEvent[] | undefined;
  live?: LiveEntries | undefined;
}

const HIDDEN_ARTIFACTS = new Set(['brief', 'crew_plan']);
const ARTIFACT_KINDS: Readonly<Record<string, 'diff' | 'gates' | 'summary'>> = {
  diff: 'diff',
  gates: 'gates',
  walkthrough: 'summary',
};
const REFUSALS: Readonly<Record<string, boolean>> = {
  'host not in allowlist': false,
  'resolves to a private or reserved address': true,
};
const RANK: Partial<Record<ThreadBlock['kind'], number>> = { prompt: -2, step: -1, approval: 1 };

interface StepFacts {
  maxTurns: number | null;
  usage: Map<number, { inputTokens: number; outputTokens: number }>;
  finished: boolean;
  lastText: string | null;
  /** keys of the step's tool blocks, in order */
  tools: string[];
}

type ToolBlock = BlockOf<'tool'>;
type EgressRecord = Extract<SupervisorEvent, { type: 'egress.decision' }>['data']['record'];

/** Builds a task's conversation thread, in display order. */
export function build_thread(input: ThreadInput): ThreadBlock[] {
  return new ThreadBuilder().build(input);
}

/**
 * The thread of one task, built again as its inputs change. While the task and its detail stay
 * the same and its events only grow at the end (as the stream appends them), only the new events
 * are read: a block they change is replaced by a changed copy, every other block keeps its object.
 */
export class ThreadBuilder {
  private task: Task | null = null;
  private detail: TaskDetail | null | undefined = undefined;
  /** the events read so far: their count and the last of them */
  private read = 0;
  private lastEvent: SupervisorEvent | undefined;
  private firstEvent: SupervisorEvent | undefined;
  private steps = new Map<string, Step>();
  private artifacts = new Map<string, Artifact>();
  private approvals = new Map<string, Approval>();
  /** the blocks made from events, in the order they were made, by key */
  private blocks = new Map<string, ThreadBlock>();
  private facts = new Map<string, StepFacts>();
  private calls = new Map<string, string>();
  private thinking = new Map<string, string>();
  private blocked = new Map<string, string>();
  private stateSeen = false;
  private depthCopies = new WeakMap<ThreadBlock, ThreadBlock>();

  build({ task, detail, events = [], live }: ThreadInput): ThreadBlock[] {
    const held = this.task;
    const grows =
      held !== null &&
      held.id === task.id &&
      held.kind === task.kind &&
      this.detail === detail &&
      events.length >= this.read &&
      (this.read === 0 || (events[0] === this.firstEvent && events[this.read - 1] === this.lastEvent));
    if (!grows) this.reset(task, detail);
    else if (held !== task) {
      // a listed copy of the same task: only the blocks made from the task itself change
      this.task = task;
      this.blocks.set('prompt', { kind: 'prompt', key: 'prompt', at: task.createdAt, task });
    }
    for (let i = this.read; i < events.length; i += 1) this.event(events[i]!);
    this.read = events.length;
    this.firstEvent = events[0];
    this.lastEvent = events[events.length - 1];
    return this.finish(events, live);
  }

  private reset(task: Task, detail: TaskDetail | null | undefined) {
    this.task = task;
    this.detail = detail;
    this.read = 0;
    this.steps = new Map((detail?.steps ?? []).map((s) => [s.id, s]));
    this.artifacts = new Map((detail?.artifacts ?? []).map((a) => [a.id, a]));
    this.approvals = new Map((detail?.approvals ?? []).map((a) => [a.id, a]));
    this.blocks = new Map([['prompt', { kind: 'prompt', key: 'prompt', at: task.createdAt, task }]]);
    this.facts = new Map();
    this.calls = new Map();
    this.thinking = new Map();
    this.blocked = new Map();
    this.stateSeen = false;
  }

  private fact(stepId: string): StepFacts {
    let f = this.facts.get(stepId);
    if (!f) this.facts.set(stepId, (f = { maxTurns: null, usage: new Map(), finished: false, lastText: null, tools: [] }));
    return f;
  }

  private add(b: ThreadBlock) {
    this.blocks.set(b.key, b);
  }

  /** A changed copy of a block takes its place; the block itself stays as it was. */
  private change<B extends ThreadBlock>(key: string, patch: (b: B) => Partial<B>) {
    const b = this.blocks.get(key) as B | undefined;
    if (b) this.blocks.set(key, { ...b, ...patch(b) });
  }

  private event(ev: SupervisorEvent) {
    switch (ev.type) {
      case 'routing.decision':
        this.add({ kind: 'note', key: `routing:${ev.seq}`, at: ev.at, stepId: '', text: ev.data.text });
        break;
      case 'task.state_changed':
        this.stateSeen = true;
        this.add({
          kind: 'state',
          key: `state:${ev.seq}`,
          at: ev.at,
          from: ev.data.from,
          to: ev.data.to,
          reason: ev.data.reason,
          general: this.task!.kind === 'general',
        });
        break;
      case 'step.started':
      case 'step.finished': {
        // A step that already left "running" is never turned back by an older event.
        const held = this.steps.get(ev.data.step.id);
        if (!held || held.state === 'running') this.steps.set(ev.data.step.id, ev.data.step);
        break;
      }
      case 'artifact.added':
        this.artifacts.set(ev.data.artifact.id, ev.data.artifact);
        break;
      case 'approval.requested':
      case 'approval.decided': {
        const held = this.approvals.get(ev.data.approval.id);
        if (!held || held.status === 'pending') this.approvals.set(ev.data.approval.id, ev.data.approval);
        break;
      }
      case 'egress.decision':
        this.egress(ev.data.record, ev.at);
        break;
      case 'access.changed':
        if (ev.data.area === 'web') this.access(ev.data.outcome, ev.data.target);
        break;
      case 'step.progress':
        this.step_message(ev.data.stepId, ev.data.message, `${ev.data.stepId}:${ev.seq}`, ev.at);
        break;
    }
  }

  private step_message(stepId: string, m: ProgressMessage, key: string, at: string) {
    const f = this.fact(stepId);
    switch (m.type) {
      case 'started':
        f.maxTurns = m.maxTurns;
        break;
      case 'assistant':
        if (m.text.trim() === '') break;
        f.lastText = m.text.trim();
        this.add({ kind: 'assistant', key, at, stepId, text: m.text, ...(m.parent ? { parent: m.parent } : {}) });
        break;
      case 'thinking': {
        const tk = `${stepId}:${m.turn}`;
        const heldKey = this.thinking.get(tk);
        let b = heldKey ? (this.blocks.get(heldKey) as BlockOf<'thinking'>) : undefined;
        if (!b || b.done) {
          if (m.text.trim() === '') break;
          b = { kind: 'thinking', key, at, stepId, turn: m.turn, text: '', done: false, durationMs: null, truncated: false };
          this.thinking.set(tk, key);
        }
        const text = b.text + m.text;
        this.add(
          m.done
            ? { ...b, text, done: true, durationMs: m.durationMs ?? Math.max(0, Date.parse(at) - Date.parse(b.at)), truncated: m.truncated ?? false }
            : { ...b, text },
        );
        break;
      }
      case 'tool_call':
        this.calls.set(`${stepId}:${m.id}`, key);
        f.tools.push(key);
        this.add({ kind: 'tool', key, at, stepId, call: m, result: null });
        break;
      case 'tool_result': {
        const k = this.calls.get(`${stepId}:${m.id}`);
        if (k) {
          // the result ends the output tail
          const { live: _live, ...rest } = this.blocks.get(k) as ToolBlock;
          this.blocks.set(k, { ...rest, result: m });
        }
        break;
      }
      case 'tool_output': {
        const k = this.calls.get(`${stepId}:${m.id}`);
        if (k && !(this.blocks.get(k) as ToolBlock).result) this.change<ToolBlock>(k, () => ({ live: m.tail }));
        break;
      }
      case 'delegate': {
        const k = f.tools.find((t) => {
          const b = this.blocks.get(t) as ToolBlock;
          return is_delegation_tool(b.call.name) && !b.delegation;
        });
        if (k) this.change<ToolBlock>(k, () => ({ delegation: { id: m.id, outcome: null } }));
        break;
      }
      case 'subagent': {
        const k = f.tools.find((t) => (this.blocks.get(t) as ToolBlock).delegation?.id === m.id);
        if (k) this.change<ToolBlock>(k, () => ({ delegation: { id: m.id, outcome: m.outcome } }));
        else this.add({ kind: 'subagent', key, at, stepId, id: m.id, outcome: m.outcome });
        break;
      }
      case 'crew_note':
        this.add({ kind: 'assistant', key, at, stepId, text: m.text });
        break;
      case 'usage':
        f.usage.set(m.turn, { inputTokens: m.inputTokens, outputTokens: m.outputTokens });
        break;
      case 'rate_limit':
        if (m.status !== 'allowed') this.add({ kind: 'rate_limit', key, at, stepId, message: m });
        break;
      case 'review':
        f.lastText = m.summary.trim();
        this.add({ kind: 'review', key, at, stepId, message: m });
        break;
      case 'steer':
      case 'question':
        this.add({ kind: m.type, key, at, stepId, text: m.text });
        break;
      case 'compacted':
        this.add({ kind: 'note', key, at, stepId, text: compaction_text(m) });
        break;
      case 'permission':
        this.add({ kind: 'note', key, at, stepId, text: permission_text(m) });
        break;
      case 'finished':
        f.finished = true;
        this.add({ kind: 'finished', key, at, stepId, message: m, showSummary: m.summary.trim() !== f.lastText });
        break;
    }
  }

  private egress(r: EgressRecord, at: string) {
    if (r.taskId !== this.task!.id) return;
    const hostPort = `${r.host}:${r.port}`;
    const held = this.blocked.get(hostPort);
    if (r.allowed) {
      if (held) this.change<BlockOf<'blocked'>>(held, () => ({ allowed: true }));
      return;
    }
    const isPrivate = REFUSALS[r.reason];
    if (isPrivate === undefined) return;
    if (held) {
      this.change<BlockOf<'blocked'>>(held, (b) => ({ count: b.count + 1 }));
      return;
    }
    const key = `blocked:${hostPort}`;
    this.blocked.set(hostPort, key);
    this.add({ kind: 'blocked', key, at, host: r.host, port: r.port, count: 1, allowed: false, private: isPrivate });
  }

  private access(outcome: string, target: string) {
    for (const [hostPort, key] of this.blocked) {
      const b = this.blocks.get(key) as BlockOf<'blocked'>;
      const web = b.host === target && (b.port === 80 || b.port === 443);
      if (!b.allowed && (outcome === 'opened' || ((outcome === 'granted' || outcome === 'allowed_once') && (web || hostPort === target)))) {
        this.change<BlockOf<'blocked'>>(key, () => ({ allowed: true }));
      }
    }
  }

  /** The blocks that follow from the steps, artifacts, approvals and live text as they are now. */
  private finish(events: readonly SupervisorEvent[], live: LiveEntries | undefined): ThreadBlock[] {
    const task = this.task!;
    const steps = this.steps;
    const facts = this.facts;
    const blocks: ThreadBlock[] = [];
    for (const b of this.blocks.values()) {
      // a thinking block still open whose step ended is shown closed
      const s = b.kind === 'thinking' && !b.done && b.stepId ? steps.get(b.stepId) : undefined;
      blocks.push(s && s.state !== 'running' ? { ...b, done: true } as ThreadBlock : b);
    }

    for (const entry of visible_live(live ?? {}, events)) {
      if (steps.get(entry.stepId)?.state !== 'running') continue;
      blocks.push({ kind: 'assistant', key: `live:${entry.stepId}`, at: entry.at, stepId: entry.stepId, text: entry.text, streaming: true });
    }

    for (const s of steps.values()) {
      const f = facts.get(s.id);
      const tokens = { inputTokens: 0, outputTokens: 0 };
      for (const u of f?.usage.values() ?? []) {
        tokens.inputTokens += u.inputTokens;
        tokens.outputTokens += u.outputTokens;
      }
      blocks.push({ kind: 'step', key: `step:${s.id}`, at: s.startedAt, stepId: s.id, step: s, maxTurns: f?.maxTurns ?? null, live: tokens });
    }

    for (const a of this.artifacts.values()) {
      if (HIDDEN_ARTIFACTS.has(a.kind)) continue;
      const kind = ARTIFACT_KINDS[a.kind] ?? 'artifact';
      // The finished block already carries the walkthrough of a step that finished.
      if (kind === 'summary' && a.stepId && facts.get(a.stepId)?.finished) continue;
      blocks.push({ kind, key: `artifact:${a.id}`, at: a.createdAt, ...(a.stepId ? { stepId: a.stepId } : {}), artifact: a });
    }

    for (const a of this.approvals.values()) {
      blocks.push({ kind: 'approval', key: `approval:${a.id}`, at: a.createdAt, approval: a });
    }

    if (!this.stateSeen && task.state !== 'inbox') {
      blocks.push({
        kind: 'state',
        key: 'state:current',
        at: task.updatedAt,
        from: null,
        to: task.state,
        reason: task.stateReason,
        general: task.kind === 'general',
      });
    }

    return this.order(blocks);
  }

  private order(blocks: ThreadBlock[]): ThreadBlock[] {
    const steps = this.steps;
    const depths = step_depth(steps.values());
    const roots = step_roots(steps.values());
    const keyed = blocks.map((b, index) => {
      const parent = parent_call(b);
      const depth = (b.stepId ? (depths.get(b.stepId) ?? 0) : 0) + (parent ? 1 : 0);
      const root = b.stepId ? roots.get(b.stepId) : undefined;
      const own = time_of(b.at);
      let group = own;
      if (root) group = time_of(root.startedAt);
      else if (parent) {
        const key = this.calls.get(`${b.stepId}:${parent}`);
        const call = key ? this.blocks.get(key) : undefined;
        if (call) group = time_of(call.at);
      }
      return { out: depth > 0 ? this.with_depth(b, depth) : b, group, own, rank: RANK[b.kind] ?? 0, index };
    });
    keyed.sort((x, y) => x.group - y.group || x.own - y.own || x.rank - y.rank || x.index - y.index);
    return keyed.map((k) => k.out);
  }

  /** The same copy of a nested block each time, so an unchanged block keeps its object. */
  private with_depth(b: ThreadBlock, depth: number): ThreadBlock {
    const held = this.depthCopies.get(b);
    if (held && held.depth === depth) return held;
    const copy = { ...b, depth };
    this.depthCopies.set(b, copy);
    return copy;
  }
}

/** How many times `time_of` keeps; past that it starts again. */
const TIMES_KEPT = 65_536;
const times = new Map<string, number>();

/**
 * The milliseconds of a time text, each text parsed once: every build orders all the thread's
 * blocks by time, and a long thread's thousands of parses were most of an event's cost.
 */
export function time_of(at: string): number {
  let t = times.get(at);
  if (t === undefined) {
    t = Date.parse(at);
    if (times.size >= TIMES_KEPT) times.clear();
    times.set(at, t);
  }
  return t;
}

function parent_call(b: ThreadBlock): string | undefined {
  if (b.kind === 'assistant') return b.parent;
  if (b.kind === 'tool') return b.call.parent;
  return undefined;
}

interface SharedThread {
  builder: ThreadBuilder;
  input: ThreadInput;
  blocks: ThreadBlock[];
}

/** How many tasks' threads stay held once read. */
const SHARED_TASKS = 8;
const shared = new Map<string, SharedThread>();

/**
 * A task's thread as every reader of it sees it (the session view, the pets' moods): one builder
 * per task, so each event is read and each block held once, and the same inputs give the same
 * list. A long running session read by two builders was built twice on every event.
 */
export function task_thread(input: ThreadInput): ThreadBlock[] {
  const id = input.task.id;
  const held = shared.get(id);
  if (held) shared.delete(id);
  const was = held?.input;
  if (held && was!.task === input.task && was!.detail === input.detail && was!.events === input.events && was!.live === input.live) {
    shared.set(id, held);
    return held.blocks;
  }
  const builder = held?.builder ?? new ThreadBuilder();
  const blocks = builder.build(input);
  shared.set(id, { builder, input: { task: input.task, detail: input.detail, events: input.events, live: input.live }, blocks });
  if (shared.size > SHARED_TASKS) shared.delete(shared.keys().next().value!);
  return blocks;
}
