import { describe, expect, it } from 'vitest';

import {
  agent_graph,
  change_model_hash,
  drawn_rows,
  graph_area_height,
  graph_layout,
  model_changes,
  node_label,
  node_model_button,
  node_routing_role,
  node_subagents,
  routing_decisions,
  subagent_badge,
  type GraphInput,
  type GraphNode,
  type Routing,
} from './agent-graph';
import { step, task } from '../../model/fixtures';
import { CREW, cut } from '../../model/recorded-runs.fixture';
import type { Step, SupervisorEvent, Task } from '../../model/records';

const T0 = Date.parse('2025-01-01T10:00:00.000Z');
const iso = (s: number) => new Date(T0 + s * 1000).toISOString();
let seq = 0;
const ev = (s: number, type: string, data: object) => ({ seq: ++seq, at: iso(s), type, data }) as SupervisorEvent;
const decision = (over: object) =>
  ev(1, 'routing.decision', { taskId: 't1', role: 'coder', ref: 'local:qwen', label: 'qwen', kind: 'start', reason: 'preset', order: [], from: null, text: '', ...over });
const run_status = (stepId: string, id: string, state: string, more: object = {}) =>
  ev(5, 'step.progress', {
    taskId: 't1',
    stepId,
    message: { type: 'subagent_status', id, state, stepId: '', model: null, tier: null, label: `run ${id}`, summary: '', tokens: 0, durationMs: 0, ...more },
  });

const T = (over: Partial<Task> = {}) => task({ id: 't1', title: 'Fix login', ...over });
const S = (id: string, at: number, over: Partial<Step> = {}) => step({ id, kind: 'agent', role: 'coder', model: 'local:qwen', startedAt: iso(at), state: 'succeeded', endedAt: iso(at + 1), ...over });
const coders = (n: number) => Array.from({ length: n }, (_, i) => S(`s${i}`, i * 2));

function graph(over: Partial<GraphInput> & { steps?: Step[] } = {}) {
  const { steps = [], ...rest } = over;
  const t = rest.task ?? T();
  return agent_graph({ task: t, detail: { task: t, steps, artifacts: [], approvals: [] } as never, events: [], ...rest });
}
const node = (g: { nodes: GraphNode[] }, id: string) => g.nodes.find((n) => n.id === id)!;
const shown = (g: ReturnType<typeof graph>, expanded?: Set<string>) => graph_layout(g, expanded).rows.map((r) => `${'  '.repeat(r.depth)}${r.node.role}${r.node.hidden ? ` +${r.node.hidden}` : ''}`);

describe('routing decisions', () => {
  it('adds a fallback as a move to the decision it left and as a decision of its own', () => {
    const events = [
      decision({ ref: 'local:qwen', order: ['local:qwen', 'claude:sonnet'], reason: 'the preset' }),
      decision({ role: 'takeover', kind: 'takeover', ref: 'claude:sonnet', from: 'local:qwen', reason: 'took over' }),
      decision({ role: 'planner', ref: 'claude:opus', kind: 'fallback', from: null }),
      decision({ taskId: 'other', ref: 'x:y' }),
    ];
    const given: Routing[] = [{ role: 'tester', stepId: 's9', chosen: 'local:small', order: [], reason: 'known', moves: [] }];
    const move = { from: 'local:qwen', to: 'claude:sonnet', reason: 'took over' };
    expect(routing_decisions('t1', events, given)).toEqual([
      given[0],
      { role: 'coder', stepId: null, chosen: 'local:qwen', order: ['local:qwen', 'claude:sonnet'], reason: 'the preset', moves: [move] },
      { role: 'coder', stepId: null, chosen: 'claude:sonnet', order: [], reason: 'took over', moves: [move] },
      { role: 'planner', stepId: null, chosen: 'claude:opus', order: [], reason: 'preset', moves: [] },
    ]);
    expect(given[0]!.moves).toEqual([]);
  });
});

describe('model changes between steps of a role', () => {
  const run = (models: [string, Step['state'], string?][]) =>
    models.map(([model, state, error], i) => S(`s${i}`, i * 2, { model, state, error: error ?? null }));
  it.each<[string, [string, Step['state'], string?][], string | null]>([
    ['one failure', [['local:qwen', 'failed', 'timed out'], ['claude:sonnet', 'running']], 'failed: timed out'],
    ['twice', [['local:qwen', 'failed'], ['local:qwen', 'failed'], ['claude:sonnet', 'running']], 'failed twice'],
    ['three times', [['local:qwen', 'failed'], ['local:qwen', 'failed'], ['local:qwen', 'failed'], ['claude:sonnet', 'running']], 'failed 3 times'],
    ['a success breaks the run of failures', [['local:qwen', 'failed'], ['local:qwen', 'succeeded'], ['local:qwen', 'failed'], ['claude:sonnet', 'running']], 'failed'],
    ['no failure', [['local:qwen', 'succeeded'], ['claude:sonnet', 'running']], 'its rounds ran out'],
    ['the same model moves nothing', [['local:qwen', 'failed'], ['local:qwen', 'running']], null],
  ])('%s', (_, models, reason) => {
    const steps = run(models);
    const move = model_changes(steps).get(steps.at(-1)!.id);
    expect(move?.reason ?? null).toBe(reason);
    if (move) expect([move.from, move.to]).toEqual(['qwen', 'sonnet']);
  });

  it('compares a role only with itself and ignores subagents', () => {
    const steps = [S('a', 0), S('b', 2, { role: 'planner', model: 'claude:opus' }), S('c', 4, { parentStepId: 'a', model: 'claude:haiku' }), S('d', 6)];
    expect(model_changes(steps).size).toBe(0);
  });
});

describe('building the graph', () => {
  it.each<[string, Partial<Task>, Partial<GraphInput>, Partial<GraphNode>]>([
    ['running', { state: 'in_progress', turn: 3 }, {}, { role: 'Turn 3', state: 'running', reason: null, endedAt: null }],
    ['queued with a reason from the queue', { state: 'inbox' }, { queueReason: 'Waiting for a worker: 2 ahead' }, { state: 'waiting', reason: 'Waiting for a worker: 2 ahead' }],
    ['queued, told by its phase', { state: 'inbox' }, { events: [ev(0, 'task.phase', { taskId: 't1', phase: 'queued', state: 'started', role: null, detail: 'Behind 2 tasks', reason: 'slot', ms: null })] }, { reason: 'Behind 2 tasks' }],
    ['queued, nothing known', { state: 'inbox' }, {}, { reason: 'Queued' }],
    ['needs you', { state: 'awaiting_approval' }, {}, { state: 'waiting', reason: 'Waiting for you' }],
    ['paused', { state: 'in_progress', pausedAt: iso(9) }, {}, { state: 'stopped' }],
    ['done', { state: 'done', updatedAt: iso(60) }, {}, { role: 'Turn 1', state: 'done', startedAt: T0, endedAt: T0 + 60_000 }],
  ])('the root of a task %s', (_, over, input, root) => {
    expect(node(graph({ task: T(over), ...input }), 'task:t1')).toMatchObject({ kind: 'root', parentId: null, title: 'Fix login', ...root });
  });

  it.each<[Partial<Step>, string]>([
    [{ kind: 'gates', role: null }, 'Checks'],
    [{ kind: 'review', role: 'final_reviewer' }, 'Final review'],
    [{ kind: 'review', role: null }, 'Review'],
    [{ kind: 'agent', role: 'local_reviewer' }, 'Review'],
    [{ kind: 'agent', role: 'planner' }, 'Planner'],
    [{ kind: 'agent', role: 'tester' }, 'Tester'],
    [{ kind: 'export', role: null }, 'Export'],
  ])('a step %o is named %s', (over, role) => {
    expect(node(graph({ task: T({ state: 'done' }), steps: [S('x', 0, over)] }), 'step:x').role).toBe(role);
  });

  it('hangs steps under their parent and names a child coder a subagent', () => {
    const g = graph({ task: T({ state: 'done' }), steps: [S('m', 0, { kind: 'merge' }), S('c', 1, { parentStepId: 'm' }), S('lost', 2, { parentStepId: 'gone' })] });
    expect(g.nodes.map((n) => [n.id, n.parentId, n.role])).toEqual([
      ['task:t1', null, 'Turn 1'],
      ['step:m', 'task:t1', 'Coder'],
      ['step:c', 'step:m', 'Subagent'],
      ['step:lost', 'task:t1', 'Subagent'],
    ]);
    expect(g.edges.map((e) => e.id)).toContain('step:m->step:c');
  });

  it('gives a step the routing behind its model, the account reason and its model change', () => {
    const steps = [S('a', 0, { state: 'failed', error: 'crashed' }), S('b', 2, { model: 'claude:sonnet', state: 'running', endedAt: null })];
    const events = [
      decision({ ref: 'local:qwen', order: ['local:qwen'], reason: 'the preset' }),
      decision({ role: 'account', ref: 'claude:sonnet', reason: 'the team account' }),
    ];
    const g = graph({ steps, events });
    expect(node(g, 'step:a').routing).toMatchObject({ chosen: 'local:qwen', reason: 'the preset', moves: [] });
    const b = node(g, 'step:b');
    expect(b.routing).toMatchObject({ chosen: 'claude:sonnet', reason: 'the team account', moves: [{ from: 'qwen', to: 'sonnet', reason: 'failed: crashed' }] });
    expect(g.edges.find((e) => e.to === 'step:b')).toMatchObject({ active: true, move: { reason: 'failed: crashed' } });
    expect(node_model_button(b)).toEqual({ text: '↳ sonnet', tooltip: 'qwen failed: crashed → sonnet' });
    expect(node_model_button(node(g, 'step:a'))).toEqual({ text: 'qwen', tooltip: 'qwen' });
  });

  it('adds the account reason to the decision of the role', () => {
    const events = [decision({ ref: 'claude:sonnet', order: ['claude:sonnet', 'local:qwen'], reason: 'hard task' }), decision({ role: 'account', ref: 'claude:sonnet', reason: 'the team account' })];
    const n = node(graph({ steps: [S('a', 0, { model: 'claude:sonnet' })], events }), 'step:a');
    expect(n.routing!.reason).toBe('hard task; the team account');
    expect(node_model_button(n)!.tooltip).toBe('sonnet → qwen');
  });

  it('shows subagent runs without a step of their own under their step', () => {
    const steps = [S('a', 0, { state: 'running', endedAt: null }), S('child', 3, { parentStepId: 'a', state: 'running', endedAt: null })];
    const events = [
      run_status('a', 'r1', 'waiting'),
      run_status('a', 'r2', 'waiting', { reason: 'the GPU is busy' }),
      run_status('a', 'r3', 'running', { model: 'local:small', tier: 'small' }),
      run_status('a', 'r4', 'running', { stepId: 'child', label: 'write the tests' }),
    ];
    const g = graph({ steps, events });
    const runs = g.nodes.filter((n) => n.kind === 'subagent');
    expect(runs.map((n) => [n.id, n.parentId, n.state, n.reason])).toEqual([
      ['run:a:r1', 'step:a', 'waiting', 'waiting for a slot'],
      ['run:a:r2', 'step:a', 'waiting', 'waiting for a slot (the GPU is busy)'],
      ['run:a:r3', 'step:a', 'running', null],
    ]);
    expect(node(g, 'step:child').title).toBe('write the tests');
    const subs = node_subagents(g, node(g, 'step:a'));
    expect(subs).toEqual({ running: 2, total: 4 });
    expect(subagent_badge(subs!)).toEqual({ text: '⫴ 2/4', live: true });
    expect(subagent_badge({ running: 1, total: 4 }).live).toBe(false);
    expect(node_label(runs[1]!, T0)).toBe('Subagent, waiting for a slot (the GPU is busy), waiting');
    expect(node_label(runs[2]!, T0 + 10_000)).toBe('Subagent, run r3, small, running, 5s');
  });
});

describe('upcoming stages', () => {
  const roles = (g: ReturnType<typeof graph>) => g.nodes.filter((n) => n.kind === 'upcoming').map((n) => `${n.role}:${n.state}:${n.reason ?? ''}`);
  it.each<[string, Partial<Task>, Step[], SupervisorEvent[], string[]]>([
    [
      'a task not yet begun, coding live',
      { state: 'in_progress' },
      [],
      [],
      ['Coder:running:', 'Checks:waiting:after coding', 'Review:waiting:after the checks', 'Delivery:waiting:after the review and your approval'],
    ],
    ['after the checks ran', { state: 'checks' }, [S('c', 0), S('g', 2, { kind: 'gates', role: null })], [], ['Review:waiting:after the checks', 'Delivery:waiting:after the review and your approval']],
    ['awaiting approval', { state: 'awaiting_approval' }, [S('r', 0, { kind: 'review', role: 'local_reviewer' })], [], ['Delivery:waiting:waiting for your approval']],
    ['shipping', { state: 'shipping' }, [S('r', 0, { kind: 'review', role: 'local_reviewer' })], [], ['Delivery:running:']],
    [
      'the planner starting its sandbox',
      { state: 'triaged' },
      [],
      [ev(0, 'task.phase', { taskId: 't1', phase: 'sandbox', state: 'started', role: 'planner', detail: null, reason: null, ms: null })],
      ['Planner:running:', 'Coder:waiting:after planning', 'Checks:waiting:after coding', 'Review:waiting:after the checks', 'Delivery:waiting:after the review and your approval'],
    ],
    ['in ask mode', { state: 'in_progress', mode: 'ask' }, [], [], []],
    ['once done', { state: 'done' }, [S('c', 0)], [], []],
  ])('%s', (_, over, steps, events, expected) => {
    expect(roles(graph({ task: T(over), steps, events }))).toEqual(expected);
  });
});

describe('folding and layout', () => {
  it.each<[string, number, string[]]>([
    ['10 finished steps keep the last 4', 10, ['Turn 1', '  6 earlier steps +6', '  Coder', '  Coder', '  Coder', '  Coder']],
    ['5 finished steps fold nothing', 5, ['Turn 1', '  Coder', '  Coder', '  Coder', '  Coder', '  Coder']],
  ])('%s', (_, n, rows) => {
    const g = graph({ task: T({ state: 'done' }), steps: coders(n) });
    expect(shown(g)).toEqual(rows);
    expect(shown(g, new Set(['more:task:t1']))).toHaveLength(n + 1);
  });

  it('folds a finished step with finished subagents until it is expanded', () => {
    const steps = [S('m', 0, { kind: 'merge' }), S('a', 1, { parentStepId: 'm' }), S('b', 1, { parentStepId: 'm', role: 'tester' }), S('a2', 2, { parentStepId: 'a' })];
    const g = graph({ task: T({ state: 'done' }), steps });
    expect(shown(g)).toEqual(['Turn 1', '  Coder +3']);
    expect(node_label(graph_layout(g).rows[1]!.node, 0)).toBe('Coder, qwen, done, 1s, 3 more inside');
    expect(shown(g, new Set(['step:m']))).toEqual(['Turn 1', '  Coder', '    Subagent +1', '    Tester']);
  });

  it('keeps a step with a running subagent open', () => {
    const steps = [S('m', 0, { kind: 'merge' }), S('a', 1, { parentStepId: 'm', state: 'running', endedAt: null })];
    expect(shown(graph({ steps }))).toEqual(['Turn 1', '  Coder', '    Subagent', '  Checks', '  Review', '  Delivery']);
  });

  it('orders started children by start, then the rest as built', () => {
    const steps = [S('late', 5, { state: 'running', endedAt: null }), S('early', 1, { role: 'planner' })];
    expect(shown(graph({ steps }))).toEqual(['Turn 1', '  Planner', '  Coder', '  Checks', '  Review', '  Delivery']);
  });

  it('places rows and edges on the grid', () => {
    const steps = [S('m', 0, { kind: 'merge', state: 'running', endedAt: null }), S('a', 1, { parentStepId: 'm', state: 'running', endedAt: null })];
    const layout = graph_layout(graph({ task: T({ mode: 'ask' }), steps }));
    expect(layout.rows.map((r) => [r.row, r.x, r.y])).toEqual([[0, 0, 0], [1, 28, 52], [2, 56, 104]]);
    expect(layout.edges.map((e) => e.path)).toEqual(['M 12 42 V 67 Q 12 73 18 73 H 28', 'M 40 94 V 119 Q 40 125 46 125 H 56']);
    expect([layout.width, layout.height]).toEqual([56 + 288, 3 * 52]);
  });

  it('draws a 500-step graph from six rows above to six below the view', () => {
    const layout = graph_layout(graph({ task: T({ mode: 'ask' }), steps: coders(500) }), new Set(['more:task:t1']));
    expect(layout.rows).toHaveLength(501);
    expect(graph_area_height(layout.rows.length)).toBe(14 * 52 + 8);
    expect(graph_area_height(3)).toBe(3 * 52 + 8);
    expect(drawn_rows(0, 736, 501)).toEqual({ first: 0, last: 20 });
    expect(drawn_rows(52 * 100, 736, 501)).toEqual({ first: 94, last: 120 });
    expect(drawn_rows(52 * 490, 736, 501)).toEqual({ first: 484, last: 500 });
  });

  it('builds and lays out again only when an input changes', () => {
    const input = { task: T(), detail: null, events: [] as SupervisorEvent[] };
    const g = agent_graph(input);
    expect(agent_graph({ ...input })).toBe(g);
    expect(graph_layout(g)).toBe(graph_layout(g));
    expect(agent_graph({ ...input, task: T({ title: 'Other' }) })).not.toBe(g);
  });
});

describe('the recorded crew run', () => {
  it('shows the finished run folded: the merge holds its three helpers', () => {
    const { task: t, events } = cut(CREW, Number.MAX_SAFE_INTEGER);
    const g = agent_graph({ task: t, events });
    expect(g.nodes.filter((n) => n.kind === 'upcoming')).toEqual([]);
    expect(shown(g)).toEqual(['Turn 1', '  Planner', '  Coder +3', '  Coder', '  Checks', '  Review']);
    expect(shown(g, new Set(['step:step-5']))).toEqual(['Turn 1', '  Planner', '  Coder', '    Subagent', '    Tester', '    Scribe', '  Coder', '  Checks', '  Review']);
  });
});

describe('the actions of a node', () => {
  it.each<[Partial<GraphNode>, string | null]>([
    [{ kind: 'subagent', role: 'Claude subagent' }, 'subagent'],
    [{ kind: 'step', role: 'Subagent' }, 'subagent'],
    [{ kind: 'step', role: 'Coder' }, 'coder'],
    [{ kind: 'upcoming', role: 'Planner' }, 'planner'],
    [{ kind: 'step', role: 'Review' }, 'local_reviewer'],
    [{ kind: 'step', role: 'Final review' }, 'final_reviewer'],
    [{ kind: 'step', role: 'Checks' }, null],
    [{ kind: 'root', role: 'Turn 1' }, null],
  ])('%o changes %s', (n, role) => {
    expect(node_routing_role(n as GraphNode)).toBe(role);
  });

  it('points the routing screen at the task and role', () => {
    expect(change_model_hash('t 1/a', 'coder')).toBe('#/routing?task=t%201%2Fa&role=coder');
  });
});
