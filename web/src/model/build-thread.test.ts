import { describe, expect, it } from 'vitest';
import { build_thread, task_thread, ThreadBuilder } from './build-thread';
import { approval, artifact, delegate, finished, outcome, step, task } from './fixtures';
import type { ProgressMessage, SupervisorEvent } from './records';
import type { BlockOf, ThreadBlock } from './thread-block';

const at = (s: number) => new Date(Date.parse('2025-01-01T10:00:00.000Z') + s * 1000).toISOString();
let seq = 0;
function ev(s: number, type: string, data: object): SupervisorEvent {
  return { seq: ++seq, at: at(s), type, data } as SupervisorEvent;
}
const progress = (s: number, stepId: string, message: ProgressMessage) => ev(s, 'step.progress', { taskId: 't1', stepId, message });
const keys = (blocks: ThreadBlock[]) => blocks.map((b) => b.key);
const find = <K extends ThreadBlock['kind']>(blocks: ThreadBlock[], kind: K) =>
  blocks.filter((b): b is BlockOf<K> => b.kind === kind);

// Queued tasks show no current-state block, which keeps the fixtures short.
const t1 = task({ id: 't1', state: 'inbox', createdAt: at(0), updatedAt: at(0) });

describe('build_thread', () => {
  it('orders prompt, step and approval of one instant in that order, then the current state', () => {
    const blocks = build_thread({
      task: { ...t1, state: 'awaiting_approval', updatedAt: at(5) },
      detail: {
        task: t1,
        steps: [step({ id: 's1', startedAt: at(0), state: 'succeeded' })],
        artifacts: [],
        approvals: [approval({ id: 'a1', createdAt: at(0) })],
      },
    });
    expect(keys(blocks)).toEqual(['prompt', 'step:s1', 'approval:a1', 'state:current']);
  });

  it('makes messages of a step into blocks with exact texts', () => {
    seq = 0;
    const events = [
      ev(1, 'task.state_changed', { taskId: 't1', from: 'inbox', to: 'in_progress', reason: null }),
      progress(1, 's1', { type: 'started', model: 'm', maxTurns: 30 }),
      progress(2, 's1', { type: 'assistant', turn: 1, text: 'Looking.' }),
      progress(3, 's1', { type: 'usage', turn: 1, inputTokens: 100, outputTokens: 10 }),
      progress(4, 's1', { type: 'usage', turn: 2, inputTokens: 50, outputTokens: 5 }),
      progress(5, 's1', { type: 'compacted', beforeTokens: 120000, afterTokens: 30500 }),
      progress(6, 's1', {
        type: 'permission',
        tool: 'Bash',
        subject: 'x'.repeat(130),
        decision: 'allow',
        by: 'classifier',
        verdict: 'low',
        reason: 'reads only.',
        model: 'small',
      }),
      progress(7, 's1', { type: 'rate_limit', status: 'allowed', resetAt: null, window: null, utilization: null }),
      progress(8, 's1', finished(' Looking. ')),
    ];
    const blocks = build_thread({
      task: t1,
      detail: { task: t1, steps: [step({ id: 's1', startedAt: at(1), state: 'succeeded' })], artifacts: [], approvals: [] },
      events,
    });
    expect(blocks.map((b) => b.kind)).toEqual(['prompt', 'step', 'state', 'assistant', 'note', 'note', 'finished']);
    const [stepBlock] = find(blocks, 'step');
    expect(stepBlock).toMatchObject({ maxTurns: 30, live: { inputTokens: 150, outputTokens: 15 } });
    expect(find(blocks, 'note').map((b) => b.text)).toEqual([
      'Context compacted (120,000 → 30,500 tokens)',
      `Smart approvals allowed \`${'x'.repeat(120)}…\`: reads only (low risk, small)`,
    ]);
    // the summary repeats what the step last said
    expect(find(blocks, 'finished')[0]?.showSummary).toBe(false);
  });

  it('keeps a step finished when a late start event arrives', () => {
    seq = 0;
    const done = step({ id: 's1', state: 'succeeded', endedAt: at(5) });
    const events = [ev(5, 'step.finished', { step: done }), ev(6, 'step.started', { step: step({ id: 's1' }) })];
    const [b] = find(build_thread({ task: t1, events }), 'step');
    expect(b?.step.state).toBe('succeeded');
  });

  it('closes the thinking of an ended step without a duration; times a done one', () => {
    seq = 0;
    const events = [
      progress(1, 's1', { type: 'thinking', turn: 1, text: 'hmm ' }),
      progress(4, 's1', { type: 'thinking', turn: 1, text: 'ok', done: true }),
      progress(5, 's1', { type: 'thinking', turn: 2, text: 'again' }),
    ];
    const steps = [step({ id: 's1', startedAt: at(0), state: 'failed' })];
    const thinking = find(build_thread({ task: t1, detail: { task: t1, steps, artifacts: [], approvals: [] }, events }), 'thinking');
    expect(thinking.map((b) => [b.text, b.done, b.durationMs])).toEqual([
      ['hmm ok', true, 3000],
      ['again', true, null],
    ]);
  });

  it('completes tool calls with results, outputs and delegations', () => {
    seq = 0;
    const done = outcome('did it');
    const events = [
      progress(1, 's1', { type: 'tool_call', turn: 1, id: 'c1', name: 'bash', args: '{"command":"ls"}' }),
      progress(2, 's1', { type: 'tool_output', id: 'c1', tail: 'a\nb' }),
      progress(3, 's1', { type: 'tool_call', turn: 1, id: 'c2', name: 'mcp__vantrel__delegate', args: '{}' }),
      progress(3, 's1', delegate('d1')),
      progress(4, 's1', { type: 'tool_result', turn: 1, id: 'c1', name: 'bash', ok: true, preview: 'a\nb\nc' }),
      progress(5, 's1', { type: 'subagent', id: 'd1', outcome: done }),
      progress(6, 's1', { type: 'subagent', id: 'd9', outcome: done }),
    ];
    const blocks = build_thread({ task: t1, events });
    const [bash, delegation] = find(blocks, 'tool');
    expect(bash?.result?.preview).toBe('a\nb\nc');
    expect(bash?.live).toBeUndefined();
    expect(delegation?.delegation).toEqual({ id: 'd1', outcome: done });
    expect(find(blocks, 'subagent').map((b) => b.id)).toEqual(['d9']);
  });

  it('shows a sub-agent step together at its start, nested one level', () => {
    seq = 0;
    const steps = [
      step({ id: 'top', startedAt: at(0) }),
      step({ id: 'sub', parentStepId: 'top', startedAt: at(2) }),
      step({ id: 'subsub', parentStepId: 'sub', startedAt: at(3) }),
    ];
    const events = [
      progress(1, 'top', { type: 'assistant', turn: 1, text: 'delegating' }),
      progress(4, 'subsub', { type: 'assistant', turn: 1, text: 'deep work' }),
      progress(5, 'top', { type: 'assistant', turn: 2, text: 'meanwhile' }),
      progress(9, 'sub', { type: 'assistant', turn: 1, text: 'sub done' }),
    ];
    const blocks = build_thread({ task: t1, detail: { task: t1, steps, artifacts: [], approvals: [] }, events });
    expect(blocks.map((b) => [b.key, b.depth])).toEqual([
      ['prompt', undefined],
      ['step:top', undefined],
      ['top:1', undefined],
      ['step:sub', 1],
      ['step:subsub', 2],
      ['subsub:2', 2],
      ['sub:4', 1],
      ['top:3', undefined],
    ]);
  });

  it('places and nests what a sub-agent wrote inside a tool call at that call', () => {
    seq = 0;
    const events = [
      progress(1, 's1', { type: 'tool_call', turn: 1, id: 'c1', name: 'Task', args: '{}' }),
      progress(2, 's1', { type: 'assistant', turn: 2, text: 'parent talks' }),
      progress(3, 's1', { type: 'assistant', turn: 1, text: 'child talks', parent: 'c1' }),
    ];
    const blocks = build_thread({ task: t1, events });
    expect(blocks.map((b) => [b.key, b.depth])).toEqual([
      ['prompt', undefined],
      ['s1:1', undefined],
      ['s1:3', 1],
      ['s1:2', undefined],
    ]);
  });

  it('counts refusals of one host and port into one blocked block, allowed by a grant', () => {
    seq = 0;
    const refuse = (s: number) =>
      ev(s, 'egress.decision', {
        record: { id: s, taskId: 't1', host: 'example.com', port: 443, allowed: false, reason: 'host not in allowlist' },
      });
    const events = [
      refuse(1),
      refuse(2),
      refuse(3),
      ev(4, 'egress.decision', {
        record: { id: 4, taskId: 'other', host: 'example.com', port: 443, allowed: false, reason: 'host not in allowlist' },
      }),
      ev(5, 'access.changed', { area: 'web', outcome: 'granted', target: 'example.com', taskId: 't1' }),
    ];
    expect(find(build_thread({ task: t1, events }), 'blocked')).toEqual([
      { kind: 'blocked', key: 'blocked:example.com:443', at: at(1), host: 'example.com', port: 443, count: 3, allowed: true, private: false },
    ]);
  });

  it('leaves out the walkthrough of a step that sent its finish message', () => {
    seq = 0;
    const art = (id: string, stepId: string) => artifact({ id, stepId, kind: 'walkthrough', createdAt: at(9) });
    const events = [
      progress(8, 's1', finished('done')),
      ev(9, 'artifact.added', { artifact: art('w1', 's1') }),
      ev(9, 'artifact.added', { artifact: art('w2', 's2') }),
      ev(9, 'artifact.added', { artifact: { ...art('b', 's2'), kind: 'brief' } }),
    ];
    expect(find(build_thread({ task: t1, events }), 'summary').map((b) => b.key)).toEqual(['artifact:w2']);
  });

  it('adds live text of a running step until its events cover the turn', () => {
    seq = 0;
    const steps = [step({ id: 's1', startedAt: at(0) })];
    const live = { s1: { stepId: 's1', turn: 2, text: 'Writing…', end: 8, at: at(3) } };
    const detail = { task: t1, steps, artifacts: [], approvals: [] };
    const first = [progress(1, 's1', { type: 'assistant', turn: 1, text: 'one' })];
    expect(find(build_thread({ task: t1, detail, events: first, live }), 'assistant').at(-1)).toMatchObject({
      key: 'live:s1',
      streaming: true,
      text: 'Writing…',
    });
    const covered = [...first, progress(4, 's1', { type: 'assistant', turn: 2, text: 'two' })];
    expect(keys(build_thread({ task: t1, detail, events: covered, live }))).not.toContain('live:s1');
  });
});

describe('ThreadBuilder, as events arrive one after another', () => {
  // Every kind of event that changes a block made earlier, and a sub-agent's nested step.
  seq = 100;
  const stream: SupervisorEvent[] = [
    ev(1, 'task.state_changed', { taskId: 't1', from: 'inbox', to: 'in_progress', reason: null }),
    ev(1, 'step.started', { step: step({ id: 's1', taskId: 't1', startedAt: at(1), state: 'running' }) }),
    progress(1, 's1', { type: 'started', model: 'm', maxTurns: 30 }),
    progress(2, 's1', { type: 'thinking', turn: 1, text: 'Weighing ' }),
    progress(3, 's1', { type: 'thinking', turn: 1, text: 'it up.', done: true, durationMs: 900 }),
    progress(3, 's1', { type: 'assistant', turn: 1, text: 'Reading the file.' }),
    progress(4, 's1', { type: 'tool_call', turn: 1, id: 'c1', name: 'bash', args: '{"command":"ls"}' }),
    progress(5, 's1', { type: 'tool_output', id: 'c1', tail: 'a\n' }),
    progress(6, 's1', { type: 'tool_result', turn: 1, id: 'c1', name: 'bash', ok: true, preview: 'a\nb' }),
    progress(7, 's1', { type: 'tool_call', turn: 2, id: 'c2', name: 'mcp__vantrel__delegate', args: '{}' }),
    progress(7, 's1', delegate('d1')),
    ev(8, 'step.started', { step: step({ id: 's2', taskId: 't1', parentStepId: 's1', startedAt: at(8), state: 'running' }) }),
    progress(9, 's2', { type: 'assistant', turn: 1, text: 'The helper says hello.' }),
    progress(10, 's1', { type: 'subagent', id: 'd1', outcome: outcome('Helped.') }),
    ev(11, 'egress.decision', { record: { id: 1, taskId: 't1', host: 'example.com', port: 443, allowed: false, reason: 'host not in allowlist' } }),
    ev(12, 'egress.decision', { record: { id: 2, taskId: 't1', host: 'example.com', port: 443, allowed: false, reason: 'host not in allowlist' } }),
    ev(13, 'access.changed', { area: 'web', outcome: 'granted', target: 'example.com', taskId: 't1' }),
    ev(14, 'artifact.added', { artifact: artifact({ id: 'r1', taskId: 't1', stepId: 's1', kind: 'diff', createdAt: at(14) }) }),
    ev(15, 'approval.requested', { approval: approval({ id: 'a1', taskId: 't1', createdAt: at(15) }) }),
    progress(16, 's1', { type: 'thinking', turn: 3, text: 'Still open' }),
    ev(17, 'step.finished', { step: step({ id: 's1', taskId: 't1', startedAt: at(1), state: 'succeeded' }) }),
    progress(17, 's1', finished('Done.')),
  ];
  const input = (n: number) => ({ task: t1, detail: null, events: stream.slice(0, n) });

  it('gives after every event the thread a build from nothing gives', () => {
    const builder = new ThreadBuilder();
    for (let n = 0; n <= stream.length; n += 1) expect(builder.build(input(n))).toStrictEqual(build_thread(input(n)));
  });

  it('keeps the object of every block the new events leave alone, and replaces the ones they change', () => {
    const builder = new ThreadBuilder();
    const before = builder.build(input(8));
    const after = builder.build(input(9));
    const byKey = new Map(before.map((b) => [b.key, b]));
    const changed = after.filter((b) => byKey.get(b.key) !== b).map((b) => b.key);
    // the tool result changes its call; the step block is made afresh from the step each time
    const call = `s1:${stream[6]!.seq}`;
    expect(changed.sort()).toEqual([call, 'step:s1']);
    expect(byKey.get(call)).toMatchObject({ live: 'a\n', result: null });
  });

  it('is read once by every reader of the task: the same inputs give the same list, other inputs the thread they make', () => {
    const shared = { ...t1, id: 't-shared' };
    const events = stream.slice(0, 9);
    const first = task_thread({ task: shared, detail: null, events });
    // the pets' moods reading what the session view just read
    expect(task_thread({ task: shared, detail: null, events })).toBe(first);
    const grown = stream.slice(0, 12);
    const next = task_thread({ task: shared, detail: null, events: grown });
    expect(next).toStrictEqual(build_thread({ task: shared, detail: null, events: grown }));
    // a block the new events left alone is the same object
    expect(next.find((b) => b.kind === 'assistant')).toBe(first.find((b) => b.kind === 'assistant'));
    expect(task_thread({ task: shared, detail: null, events })).toStrictEqual(build_thread({ task: shared, detail: null, events }));
  });

  it('starts again when the events are no longer the ones read, or the detail changed', () => {
    const builder = new ThreadBuilder();
    builder.build(input(10));
    const reordered = { ...input(10), events: [...stream.slice(0, 4), ...stream.slice(5, 10)] };
    expect(builder.build(reordered)).toEqual(build_thread(reordered));
    const detail = { task: t1, steps: [step({ id: 's1', taskId: 't1', startedAt: at(1), state: 'failed' })], artifacts: [], approvals: [] };
    expect(builder.build({ ...input(10), detail })).toEqual(build_thread({ ...input(10), detail }));
    const renamed = { ...t1, title: 'Renamed' };
    expect(builder.build({ ...input(12), task: renamed, detail })).toEqual(build_thread({ ...input(12), task: renamed, detail }));
  });
});
