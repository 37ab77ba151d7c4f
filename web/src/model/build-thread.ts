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
  tools: BlockOf<'tool'>[];
}

/** Builds a task's conversation thread, in display order. */
export function build_thread({ task, detail, events = [], live }: ThreadInput): ThreadBlock[] {
  const steps = new Map<string, Step>((detail?.steps ?? []).map((s) => [s.id, s]));
  const artifacts = new Map<string, Artifact>((detail?.artifacts ?? []).map((a) => [a.id, a]));
  const approvals = new Map<string, Approval>((detail?.approvals ?? []).map((a) => [a.id, a]));
  const blocks: ThreadBlock[] = [{ kind: 'prompt', key: 'prompt', at: task.createdAt, task }];
  const facts = new Map<string, StepFacts>();
  const fact = (stepId: string) => {
    let f = facts.get(stepId);
    if (!f) facts.set(stepId, (f = { maxTurns: null, usage: new Map(), finished: false, lastText: null, tools: [] }));
    return f;
  };
  const calls = new Map<string, BlockOf<'tool'>>();
  const thinking = new Map<string, BlockOf<'thinking'>>();
  const blocked = new Map<string, BlockOf<'blocked'>>();
  let stateSeen = false;

  const step_message = (stepId: string, m: ProgressMessage, key: string, at: string) => {
    const f = fact(stepId);
    const add = (b: ThreadBlock) => blocks.push(b);
    switch (m.type) {
      case 'started':
        f.maxTurns = m.maxTurns;
        break;
      case 'assistant':
        if (m.text.trim() === '') break;
        f.lastText = m.text.trim();
        add({ kind: 'assistant', key, at, stepId, text: m.text, ...(m.parent ? { parent: m.parent } : {}) });
        break;
      case 'thinking': {
        const tk = `${stepId}:${m.turn}`;
        let b = thinking.get(tk);
        if (!b || b.done) {
          if (m.text.trim() === '') break;
          b = { kind: 'thinking', key, at, stepId, turn: m.turn, text: '', done: false, durationMs: null, truncated: false };
          thinking.set(tk, b);
          add(b);
        }
        b.text += m.text;
        if (m.done) {
          b.done = true;
          b.durationMs = m.durationMs ?? Math.max(0, Date.parse(at) - Date.parse(b.at));
          b.truncated = m.truncated ?? false;
        }
        break;
      }
      case 'tool_call': {
        const b: BlockOf<'tool'> = { kind: 'tool', key, at, stepId, call: m, result: null };
        calls.set(`${stepId}:${m.id}`, b);
        f.tools.push(b);
        add(b);
        break;
      }
      case 'tool_result': {
        const b = calls.get(`${stepId}:${m.id}`);
        if (b) {
          b.result = m;
          delete b.live;
        }
        break;
      }
      case 'tool_output': {
        const b = calls.get(`${stepId}:${m.id}`);
        if (b && !b.result) b.live = m.tail;
        break;
      }
      case 'delegate': {
        const b = f.tools.find((t) => is_delegation_tool(t.call.name) && !t.delegation);
        if (b) b.delegation = { id: m.id, outcome: null };
        break;
      }
      case 'subagent': {
        const b = f.tools.find((t) => t.delegation?.id === m.id);
        if (b?.delegation) b.delegation = { id: m.id, outcome: m.outcome };
        else add({ kind: 'subagent', key, at, stepId, id: m.id, outcome: m.outcome });
        break;
      }
      case 'crew_note':
        add({ kind: 'assistant', key, at, stepId, text: m.text });
        break;
      case 'usage':
        f.usage.set(m.turn, { inputTokens: m.inputTokens, outputTokens: m.outputTokens });
        break;
      case 'rate_limit':
        if (m.status !== 'allowed') add({ kind: 'rate_limit', key, at, stepId, message: m });
        break;
      case 'review':
        f.lastText = m.summary.trim();
        add({ kind: 'review', key, at, stepId, message: m });
        break;
      case 'steer':
      case 'question':
        add({ kind: m.type, key, at, stepId, text: m.text });
        break;
      case 'compacted':
        add({ kind: 'note', key, at, stepId, text: compaction_text(m) });
        break;
      case 'permission':
        add({ kind: 'note', key, at, stepId, text: permission_text(m) });
        break;
      case 'finished':
        f.finished = true;
        add({ kind: 'finished', key, at, stepId, message: m, showSummary: m.summary.trim() !== f.lastText });
        break;
    }
  };

  for (const ev of events) {
    switch (ev.type) {
      case 'routing.decision':
        blocks.push({ kind: 'note', key: `routing:${ev.seq}`, at: ev.at, stepId: '', text: ev.data.text });
        break;
      case 'task.state_changed':
        stateSeen = true;
        blocks.push({
          kind: 'state',
          key: `state:${ev.seq}`,
          at: ev.at,
          from: ev.data.from,
          to: ev.data.to,
          reason: ev.data.reason,
          general: task.kind === 'general',
        });
        break;
      case 'step.started':
      case 'step.finished': {
        // A step that already left "running" is never turned back by an older event.
        const held = steps.get(ev.data.step.id);
        if (!held || held.state === 'running') steps.set(ev.data.step.id, ev.data.step);
        break;
      }
      case 'artifact.added':
        artifacts.set(ev.data.artifact.id, ev.data.artifact);
        break;
      case 'approval.requested':
      case 'approval.decided': {
        const held = approvals.get(ev.data.approval.id);
        if (!held || held.status === 'pending') approvals.set(ev.data.approval.id, ev.data.approval);
        break;
      }
      case 'egress.decision':
        egress(ev.data.record, ev.at);
        break;
      case 'access.changed':
        if (ev.data.area === 'web') access(ev.data.outcome, ev.data.target);
        break;
      case 'step.progress':
        step_message(ev.data.stepId, ev.data.message, `${ev.data.stepId}:${ev.seq}`, ev.at);
        break;
    }
  }

  function egress(r: Extract<SupervisorEvent, { type: 'egress.decision' }>['data']['record'], at: string) {
    if (r.taskId !== task.id) return;
    const key = `${r.host}:${r.port}`;
    const held = blocked.get(key);
    if (r.allowed) {
      if (held) held.allowed = true;
      return;
    }
    const isPrivate = REFUSALS[r.reason];
    if (isPrivate === undefined) return;
    if (held) {
      held.count++;
      return;
    }
    const b: BlockOf<'blocked'> = {
      kind: 'blocked',
      key: `blocked:${key}`,
      at,
      host: r.host,
      port: r.port,
      count: 1,
      allowed: false,
      private: isPrivate,
    };
    blocked.set(key, b);
    blocks.push(b);
  }

  function access(outcome: string, target: string) {
    for (const [hostPort, b] of blocked) {
      const web = b.host === target && (b.port === 80 || b.port === 443);
      if (outcome === 'opened' || ((outcome === 'granted' || outcome === 'allowed_once') && (web || hostPort === target))) {
        b.allowed = true;
      }
    }
  }

  for (const b of thinking.values()) {
    const s = b.stepId ? steps.get(b.stepId) : undefined;
    if (!b.done && s && s.state !== 'running') b.done = true;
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

  for (const a of artifacts.values()) {
    if (HIDDEN_ARTIFACTS.has(a.kind)) continue;
    const kind = ARTIFACT_KINDS[a.kind] ?? 'artifact';
    // The finished block already carries the walkthrough of a step that finished.
    if (kind === 'summary' && a.stepId && facts.get(a.stepId)?.finished) continue;
    blocks.push({ kind, key: `artifact:${a.id}`, at: a.createdAt, ...(a.stepId ? { stepId: a.stepId } : {}), artifact: a });
  }

  for (const a of approvals.values()) {
    blocks.push({ kind: 'approval', key: `approval:${a.id}`, at: a.createdAt, approval: a });
  }

  if (!stateSeen && task.state !== 'inbox') {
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

  return order(blocks, steps, calls);
}

function parent_call(b: ThreadBlock): string | undefined {
  if (b.kind === 'assistant') return b.parent;
  if (b.kind === 'tool') return b.call.parent;
  return undefined;
}

function order(blocks: ThreadBlock[], steps: Map<string, Step>, calls: Map<string, BlockOf<'tool'>>): ThreadBlock[] {
  const depths = step_depth(steps.values());
  const roots = step_roots(steps.values());
  const keyed = blocks.map((b, index) => {
    const parent = parent_call(b);
    const depth = (b.stepId ? (depths.get(b.stepId) ?? 0) : 0) + (parent ? 1 : 0);
    const out: ThreadBlock = depth > 0 ? { ...b, depth } : b;
    const root = b.stepId ? roots.get(b.stepId) : undefined;
    const own = Date.parse(b.at);
    let group = own;
    if (root) group = Date.parse(root.startedAt);
    else if (parent) {
      const call = calls.get(`${b.stepId}:${parent}`);
      if (call) group = Date.parse(call.at);
    }
    return { out, group, own, rank: RANK[b.kind] ?? 0, index };
  });
  keyed.sort((x, y) => x.group - y.group || x.own - y.own || x.rank - y.rank || x.index - y.index);
  return keyed.map((k) => k.out);
}
