import { describe, expect, it } from 'vitest';

import { build_thread } from '../build-thread';
import { approval, artifact, step, task } from '../fixtures';
import { at_ms, CREW, cut, is, SCRIPTED, seq_of } from '../recorded-runs.fixture';
import type { SupervisorEvent } from '../records';
import { activity_chip, task_activity, working_line } from './activity';
import { next_browser_frame, plan_note, pr_link, preview_addresses } from './artifacts';
import { current_stage, fold_stages, stage_duration, stage_text, task_stages, task_steps, type Stage } from './stages';
import { group_summary, moves_runs, nested_steps, run_line, subagent_result, subagent_runs, type SubagentRun } from './subagents';
import { throughput_rows, throughput_text } from './throughput';
import { general_tool_phrase, tool_phrase } from './tool-phrases';
import { outcome } from '../fixtures';

const T0 = Date.parse(SCRIPTED.createdAt);
const stage_rows = (stages: Stage[]) => stages.map((s) => [s.kind, s.state, (s.startedAt - T0) / 1000, s.endedAt === null ? null : (s.endedAt - T0) / 1000]);

function activity_at(seq: number, over = {}) {
  const { task: t, events } = cut(SCRIPTED, seq, over);
  const blocks = build_thread({ task: t, events });
  return { a: task_activity({ task: t, events, blocks }), blocks, events, task: t };
}

const S = (match: Parameters<typeof seq_of>[1], nth = 1) => seq_of(SCRIPTED, match, nth);
const LAST = Number.MAX_SAFE_INTEGER;

describe('the recorded scripted run', () => {
  it.each<[string, number, object, string | null]>([
    ['queued', S(is.phase('queued', 'started')), { state: 'queued', doing: 'queued: waiting for a free worker', since: at_ms(SCRIPTED, 0) }, null],
    ['in its sandbox', S(is.phase('sandbox', 'started')), { state: 'working', doing: "starting the coder's sandbox…", since: at_ms(SCRIPTED, 3.4) }, "Working… starting the coder's sandbox"],
    ['reading its prompt', S(is.message('model_request')), { state: 'thinking', doing: 'the model is reading 12k tokens of context…', name: 'Cogs', role: 'Coder', model: 'qwen2.5-coder' }, 'Working… the model is reading 12k tokens of context'],
    ['thinking', S(is.message('thinking')), { state: 'thinking', doing: 'thinking…', latest: 'The tests come first.', since: at_ms(SCRIPTED, 4.6) }, null],
    ['writing, its throughput live', S(is.message('throughput')), { state: 'thinking', doing: 'writing…' }, 'Working… writing · 42.5 tok/s'],
    ['running the tests', S(is.message('tool_output')), { state: 'working', doing: 'running tests', latest: '12 tests running', since: at_ms(SCRIPTED, 5.8) }, 'Working… running tests · 42.5 tok/s'],
    ['after the tests', S(is.message('throughput'), 2), { state: 'thinking', doing: 'thinking…', since: at_ms(SCRIPTED, 6.6) }, 'Working… · 38.2 tok/s avg'],
    ['in the checks', S(is.step('step.started', 'gates')), { state: 'checks', doing: 'running the checks', name: 'Vantrel', role: 'Checks', since: at_ms(SCRIPTED, 9.4) }, 'Working… running the checks'],
  ])('%s', (_, seq, activity, line) => {
    const { a, blocks } = activity_at(seq, { lead: { name: 'Cogs', colour: 'sky', look: 'none' } });
    expect(a).toMatchObject(activity);
    expect(working_line(a, blocks)).toBe(line);
  });

  it('shows its stages as they open and close, and its whole timeline once done', () => {
    const at = (seq: number) => {
      const { task: t, events } = cut(SCRIPTED, seq);
      return task_stages(t, null, events);
    };
    const queued = at(S(is.phase('queued', 'started')));
    expect(stage_rows(queued)).toEqual([['queued', 'running', 0, null]]);
    expect(stage_text(current_stage(queued)!)).toBe('queued: waiting for a free worker');
    const sandbox = at(S(is.phase('sandbox', 'started')));
    expect(stage_rows(sandbox)).toEqual([['queued', 'done', 0, 3], ['sandbox', 'running', 3.4, null]]);
    expect(stage_text(current_stage(sandbox)!)).toBe("starting the coder's sandbox…");
    const prompt = at(S(is.message('model_request')));
    expect(current_stage(prompt)).toMatchObject({ kind: 'prompt', detail: '12k tokens' });
    expect(current_stage(at(S(is.step('step.started', 'gates'))))).toMatchObject({ kind: 'checks', label: 'Checks', role: 'checks' });

    const { a, task: t, events } = activity_at(LAST);
    expect(a).toBeNull();
    expect(stage_rows(task_stages(t, null, events))).toEqual([
      ['queued', 'done', 0, 3],
      ['sandbox', 'done', 3.4, 3.8],
      ['code', 'done', 3.8, 9],
      ['prompt', 'done', 4.2, 4.6],
      ['checks', 'done', 9.4, 9.8],
      ['review', 'done', 10.2, 10.2],
    ]);
  });

  it('finds its dev server once, leaving out the page’s own port', () => {
    const live = activity_at(S(is.message('tool_output'))).blocks;
    expect(preview_addresses(live).map((p) => p.label)).toEqual(['localhost:5173/app']);
    const done = activity_at(LAST).blocks;
    expect(preview_addresses(done, [3000]).map((p) => p.label)).toEqual(['localhost:5173/app', 'localhost:3000/']);
    expect(preview_addresses(done, [3000], 5173).map((p) => p.label)).toEqual(['localhost:3000/']);
  });

  it('a later address on the same port wins', () => {
    const { task: t, events } = cut(SCRIPTED, LAST);
    const later = { seq: LAST, at: iso(60), type: 'step.progress', data: { taskId: SCRIPTED.taskId, stepId: 'step-2', message: { type: 'tool_result', turn: 3, id: 'call-9', name: 'Bash', ok: true, preview: 'up at http://127.0.0.1:5173/' } } } as SupervisorEvent;
    const blocks = build_thread({ task: t, events: [...events, { ...later, data: { ...later.data, message: { type: 'tool_call', turn: 3, id: 'call-9', name: 'Bash', args: '{"command":"npm run dev"}' } } } as SupervisorEvent, later] });
    expect(preview_addresses(blocks).map((p) => p.label)).toEqual(['localhost:5173/']);
  });

  it('rates the coder step’s throughput', () => {
    const { events } = cut(SCRIPTED, LAST);
    expect(throughput_rows(task_steps(null, events), events)).toEqual([{ stepId: 'step-2', label: 'Coder', text: '38.2 tok/s avg' }]);
  });

  it('is computed once per task and number of events', () => {
    const { task: t, events, blocks } = activity_at(S(is.message('tool_output')));
    const first = task_activity({ task: t, events, blocks });
    expect(task_activity({ task: t, events, blocks })).toBe(first);
    expect(task_activity({ task: t, events: events.slice(0, -1), blocks })).not.toBe(first);
  });

  it('keeps one answer per reader, so readers taking turns do not read the events again', () => {
    const { task: t, events, blocks } = activity_at(S(is.message('tool_output')));
    // the sidebar passes no blocks, the session header and the pets the thread's
    const row = task_activity({ task: t, events, blocks: [] });
    const header = task_activity({ task: t, events, blocks });
    expect(task_activity({ task: t, events, blocks: [] })).toBe(row);
    expect(task_activity({ task: t, events: [...events], blocks })).toBe(header);
    expect(row).not.toEqual(header);
  });
});

const C = (match: Parameters<typeof seq_of>[1], nth = 1) => seq_of(CREW, match, nth);

describe('the recorded crew run', () => {
  it('lists the helpers under the merge step as its sub-agents', () => {
    const { task: t, events } = cut(CREW, C(is.message('thinking', (m) => m.done === undefined), 2));
    const blocks = build_thread({ task: t, events });
    const a = task_activity({ task: t, events, blocks })!;
    expect(a.subagents.map((s) => [s.name, s.role, s.model, s.state, s.doing])).toEqual([
      ['Make the change', 'Coder', 'qwen2.5-coder', 'thinking', 'thinking…'],
      ['Write the tests', 'Tester', 'qwen2.5-coder', 'thinking', 'thinking…'],
      ['Update the docs', 'Subagent', null, 'queued', 'waiting for a slot (2 at once)'],
    ]);
    const groups = subagent_runs(null, events);
    expect(groups.map((g) => group_summary(g))).toEqual(['2 subagents running · 1 waiting for a slot']);
  });

  it('while its coder waits on the approval, the helpers and the timeline say so', () => {
    const { task: t, events } = cut(CREW, C(is.type('approval.requested')));
    const blocks = build_thread({ task: t, events });
    const a = task_activity({ task: t, events, blocks })!;
    expect(a.state).toBe('approval');
    expect(a.subagents.map((s) => [s.name, s.state, s.doing])[0]).toEqual(['Make the change', 'working', 'running tests']);
  });

  it('has a timeline from plan to review', () => {
    const { task: t, events } = cut(CREW, LAST);
    expect(task_stages(t, null, events).map((s) => [s.label, s.state])).toEqual([
      ['Queued', 'done'],
      ['Starting the sandbox', 'done'],
      ['Planning', 'done'],
      ['Model reading the prompt', 'done'],
      ["Merging the subagents' work", 'done'],
      ['Coding', 'done'],
      ['Checks', 'done'],
      ['Review', 'done'],
    ]);
  });
});

// Synthetic events for the stage rules.
let seq = 0;
const ev = (s: number, type: string, data: object) => ({ seq: ++seq, at: new Date(T0 + s * 1000).toISOString(), type, data }) as SupervisorEvent;
const change = (s: number, from: string, to: string, reason: string | null = null) => ev(s, 'task.state_changed', { taskId: 't1', from, to, reason });
const created = new Date(T0).toISOString();
const iso = (s: number) => new Date(T0 + s * 1000).toISOString();

describe('stages', () => {
  it.each([
    [0.5, []],
    [3, [['queued', 'done', 0, 3]]],
  ])('a task started %s s after creation', (s, queued) => {
    const t = task({ id: 't1', createdAt: created, state: 'in_progress' });
    const stages = task_stages(t, null, [change(s, 'inbox', 'triaged')]);
    expect(stage_rows(stages)).toEqual(queued);
  });

  it('a task still in the inbox waits in a running Queued stage with its reason', () => {
    const t = task({ id: 't1', createdAt: created, state: 'inbox', stateReason: 'Two tasks ahead of it' });
    const [queued] = task_stages(t, null, []);
    expect(queued).toMatchObject({ kind: 'queued', state: 'running', detail: 'Two tasks ahead of it' });
    expect(stage_text(queued!)).toBe('queued: two tasks ahead of it');
  });

  it('an approval that led to done is a done stage; a failed task stops what ran at its last update', () => {
    const done = task({ id: 't1', createdAt: created, state: 'done', updatedAt: iso(9) });
    const stages = task_stages(done, null, [change(0.1, 'in_progress', 'awaiting_approval'), change(5, 'awaiting_approval', 'done')]);
    expect(stage_rows(stages)).toEqual([['approval', 'done', 0.1, 5]]);
    const failed = task({ id: 't1', createdAt: created, state: 'failed', updatedAt: iso(20) });
    const detail = { task: failed, steps: [step({ id: 's1', startedAt: iso(0.5), role: 'coder' })], artifacts: [], approvals: [] };
    const phases = [ev(0.2, 'task.phase', { taskId: 't1', phase: 'setup', state: 'started', role: 'coder', detail: 'npm ci', reason: null, ms: null })];
    expect(stage_rows(task_stages(failed, detail, phases))).toEqual([
      ['setup', 'stopped', 0.2, 20],
      ['code', 'stopped', 0.5, 20],
    ]);
  });

  it('shipping that ends in failure is a failed delivery', () => {
    const t = task({ id: 't1', createdAt: created, state: 'failed', updatedAt: iso(9) });
    expect(stage_rows(task_stages(t, null, [change(0.1, 'awaiting_approval', 'shipping'), change(4, 'shipping', 'failed')]))).toEqual([['deliver', 'failed', 0.1, 4]]);
  });

  it('setup outranks the queue as the current stage', () => {
    const base = { detail: null, stepId: null, role: null, endedAt: null, state: 'running' as const, key: '', label: '' };
    const stages: Stage[] = [
      { ...base, kind: 'setup', startedAt: 1 },
      { ...base, kind: 'queued', startedAt: 2 },
    ];
    expect(current_stage(stages)?.kind).toBe('setup');
  });

  it.each<[Partial<Stage>, string]>([
    [{ kind: 'queued', detail: null }, 'queued: starts when a worker is free'],
    [{ kind: 'sandbox', role: 'local_reviewer' }, "starting the reviewer's sandbox…"],
    [{ kind: 'sandbox', role: 'mystery' }, 'starting the sandbox…'],
    [{ kind: 'setup', detail: 'pnpm install' }, 'installing dependencies (pnpm install)…'],
    [{ kind: 'model_wait', detail: 'ollama is loading qwen3' }, 'waiting for the model server (it is loading qwen3)…'],
    [{ kind: 'model_wait', detail: null }, 'waiting for the model server…'],
    [{ kind: 'prompt', detail: null }, "waiting for the model's first token…"],
    [{ kind: 'checks', label: 'Checks' }, 'checks'],
  ])('stage text %j', (over, text) => {
    expect(stage_text({ kind: 'x', label: '', detail: null, role: null, ...over })).toBe(text);
  });

  it('reads durations and folds all finished stages but the last three', () => {
    expect([stage_duration({ startedAt: 0, endedAt: 999 }, 0), stage_duration({ startedAt: 0, endedAt: null }, 65_000)]).toEqual(['0s', '1m 05s']);
    const mk = (i: number, state: Stage['state']) => ({ key: `k${i}`, kind: 'code', label: '', detail: null, state, startedAt: i, endedAt: null, stepId: null, role: null });
    const stages = [mk(1, 'done'), mk(2, 'done'), mk(3, 'failed'), mk(4, 'done'), mk(5, 'done'), mk(6, 'running')];
    const { folded, shown } = fold_stages(stages);
    expect(folded.map((s) => s.key)).toEqual(['k1', 'k2']);
    expect(shown.map((s) => s.key)).toEqual(['k3', 'k4', 'k5', 'k6']);
  });
});

describe('tool phrases', () => {
  const bash = (command: string) => ({ name: 'Bash', args: JSON.stringify({ command }) });
  it.each([
    [bash('npm run test'), 'running tests'],
    [bash('cd web && npx vitest run'), 'running tests'],
    [bash('(cargo test -q)'), 'running tests'],
    [bash('go test ./...'), 'running tests'],
    [bash('ls -la'), 'running ls -la'],
    [bash('echo attest'), 'running echo attest'],
    [bash('npm testify'), 'running npm testify'],
    [{ name: 'Edit', args: '{"file_path":"/workspace/src/a.ts"}' }, 'editing src/a.ts'],
    [{ name: 'Write', args: '{}' }, 'writing a file'],
    [{ name: 'Grep', args: '{"pattern":"TODO"}' }, 'searching for TODO'],
    [{ name: 'Agent', args: '{"description":"x"}' }, 'starting a subagent'],
    [{ name: 'TodoWrite', args: '{"todos":[]}' }, 'updating its to-do list'],
    [{ name: 'mcp__gh__search', args: '{"query":"bug"}' }, 'using search on bug'],
  ])('%j reads %s', (call, phrase) => expect(tool_phrase(call)).toBe(phrase));

  it.each([
    [{ name: 'mcp__mail__email_search', args: '{"query":"invoice","from":"ana@x.io"}' }, 'Searching mail for "invoice" from "ana@x.io"'],
    [{ name: 'email_search', args: '{}' }, 'Searching mail'],
    [{ name: 'web_fetch', args: '{}' }, 'Looking things up'],
    [{ name: 'doc_read', args: '{"path":"/docs/plan.pdf"}' }, 'Reading plan.pdf'],
    [{ name: 'Edit', args: '{"file_path":"/w/notes.md"}' }, 'Writing notes.md'],
    [{ name: 'Glob', args: '{}' }, 'Searching the files'],
    [{ name: 'Bash', args: '{}' }, 'Working it out'],
  ])('general %j reads %s', (call, phrase) => expect(general_tool_phrase(call)).toBe(phrase));

  it.each([
    [{ tokensPerSec: 142.6, live: true }, '143 tok/s'],
    [{ tokensPerSec: 9.04, live: false }, '9.0 tok/s avg'],
    [{ tokensPerSec: 0, live: true }, null],
  ])('throughput %j', (t, text) => expect(throughput_text(t)).toBe(text));
});

describe('activity rules', () => {
  const running = task({ id: 't1', createdAt: created, updatedAt: iso(1), state: 'in_progress' });

  it('a running task waits only on approvals that hold it; a pending web approval names its host', () => {
    const approvals = [approval({ id: 'a1', action: 'merge_pr' })];
    expect(task_activity({ task: running, detail: { task: running, steps: [], artifacts: [], approvals }, events: [], blocks: [] })).toMatchObject({ state: 'thinking' });
    const web = approval({ id: 'a2', action: 'web_access', summary: 'Allow docs.rs for project app', createdAt: iso(4) });
    const a = task_activity({ task: running, detail: { task: running, steps: [], artifacts: [], approvals: [...approvals, web] }, events: [], blocks: [] });
    expect(a).toMatchObject({ state: 'approval', doing: 'Waiting for you to allow docs.rs', since: T0 + 4000 });
  });

  it.each([
    [{ pausedAt: iso(2) }, { state: 'paused', doing: 'paused', since: T0 + 2000 }],
    [{ stateReason: 'Pausing: finishing the current step' }, { state: 'pausing', doing: 'pausing after this step' }],
    [{ state: 'planned' as const }, { state: 'thinking', doing: 'starting to code' }],
    [{ state: 'checks' as const }, { state: 'checks', doing: 'starting the checks' }],
    [{ state: 'triaged' as const, kind: 'general' as const }, { state: 'thinking', doing: 'getting started' }],
    [{ state: 'done' as const }, null],
  ])('%j', (over, activity) => {
    const t = { ...running, ...over };
    const a = task_activity({ task: t, detail: null, events: [], blocks: [] });
    if (activity === null) expect(a).toBeNull();
    else expect(a).toMatchObject(activity);
  });
});

describe('sub-agent runs', () => {
  const status = (s: number, id: string, state: string, more: object = {}) =>
    ev(s, 'step.progress', {
      taskId: 't1',
      stepId: 'p',
      message: { type: 'subagent_status', id, state, stepId: '', model: null, tier: null, label: `run ${id}`, summary: '', tokens: 0, durationMs: 0, ...more },
    });

  it('stays as it was after any event of the recorded runs that is said to leave the runs alone', () => {
    for (const run of [CREW, SCRIPTED]) {
      const { events } = cut(run, LAST);
      let kept = 0;
      for (let i = 1; i < events.length; i += 1) {
        if (moves_runs(events[i]!)) continue;
        kept += 1;
        expect(subagent_runs(null, events.slice(0, i + 1))).toEqual(subagent_runs(null, events.slice(0, i)));
      }
      expect(kept).toBeGreaterThan(0);
    }
  });

  // copies of the events share no list read before, so they are read from the start
  const from_start = (events: readonly SupervisorEvent[]) => subagent_runs(null, events.map((e) => ({ ...e })));

  it.each([
    ['crew', CREW],
    ['scripted', SCRIPTED],
  ])('the recorded %s run read as its events arrive gives what a reading from the start gives', (_, run) => {
    const { events } = cut(run, LAST);
    let before: { answer: unknown; copy: unknown } | null = null;
    for (let i = 1; i <= events.length; i += 1) {
      const answer = subagent_runs(null, events.slice(0, i));
      expect(answer).toEqual(from_start(events.slice(0, i)));
      // an answer handed out earlier (a view may still hold it) is left as it was
      if (before) expect(before.answer).toEqual(before.copy);
      before = { answer, copy: structuredClone(answer) };
    }
  });

  it.each<[string, (events: readonly SupervisorEvent[]) => readonly SupervisorEvent[]]>([
    ['cut back to its start', (events) => events.slice(0, 3)],
    ['without its first events', (events) => events.slice(4)],
    ['with its last event replaced', (events) => [...events.slice(0, -1), { ...events[events.length - 1]! }]],
    ['replaced by another run', () => cut(SCRIPTED, LAST).events],
  ])('a list %s after the whole run was read is read from its start', (_, change) => {
    const { events } = cut(CREW, LAST);
    subagent_runs(null, events);
    const next = change(events);
    expect(subagent_runs(null, next)).toEqual(from_start(next));
  });

  it('counts running, waiting and finished runs of one group', () => {
    const groups = subagent_runs(null, [status(1, 'a', 'running'), status(1, 'b', 'waiting', { reason: '2 at once' }), status(1, 'c', 'done')]);
    expect(groups).toHaveLength(1);
    expect(group_summary(groups[0]!)).toBe('1 subagent running · 1 waiting for a slot · 1 finished');
    expect(group_summary({ runs: groups[0]!.runs.map((r) => ({ ...r, state: 'failed' as const })) })).toBe('3 subagents finished · 3 failed');
    expect(groups[0]).toMatchObject({ key: 'p:parts', at: 'step:p', replaces: [] });
  });

  it('an Agent call becomes a claude run that replaces its tool block until its result', () => {
    const call = ev(2, 'step.progress', { taskId: 't1', stepId: 'p', message: { type: 'tool_call', turn: 3, id: 'c9', name: 'Agent', args: '{"description":"Find the flaky test\\nthen fix","subagent_type":"explorer"}' } });
    const result = ev(9, 'step.progress', { taskId: 't1', stepId: 'p', message: { type: 'tool_result', turn: 3, id: 'c9', name: 'Agent', ok: true, preview: 'Found it in cart.test.ts' } });
    const [open] = subagent_runs(null, [call]);
    expect(open).toMatchObject({ key: 'p:turn-3', at: `p:${call.seq}`, replaces: [`p:${call.seq}`] });
    expect(open!.runs[0]).toMatchObject({ kind: 'claude', label: 'Find the flaky test', model: 'explorer', state: 'starting' });
    const [closed] = subagent_runs(null, [call, result]);
    expect(closed!.runs[0]).toMatchObject({ state: 'done', summary: 'Found it in cart.test.ts', endedAt: T0 + 9000 });
  });

  it('reads a run line with tier only when the model does not name it', () => {
    const r: SubagentRun = { ...subagent_runs(null, [status(1, 'a', 'running')])[0]!.runs[0]!, model: 'box:qwen3-small', tier: 'small', costUsd: 0.02, tokens: 1500 };
    expect(run_line(r, T0 + 66_000)).toBe('running · qwen3-small · 1m 05s · $0.02 · 1.5k tokens');
    expect(run_line({ ...r, state: 'waiting', waitingFor: 'a slot on box', tier: 'fast', costUsd: 0, tokens: 0 }, T0 + 1000)).toBe('waiting for a slot (a slot on box) · qwen3-small (fast) · 0s');
  });

  it('lists nested steps as parts of a merge or subagents, and words their results', () => {
    const steps = [step({ id: 'm', kind: 'merge' }), step({ id: 'a', parentStepId: 'm', role: 'coder' }), step({ id: 'b', parentStepId: 'a', kind: 'agent' })];
    expect(nested_steps(steps).map((n) => [n.step.id, n.depth, n.label])).toEqual([
      ['a', 1, 'Part · coder'],
      ['b', 2, 'Subagent · agent'],
    ]);
    const o = { ...outcome('Fixed totals\nand more'), files_changed: ['a', 'b'], tests: [{ command: 'x', passed: true }, { command: 'y', passed: false }], costUsd: 0.5 };
    expect(subagent_result(o)).toBe('done · Fixed totals · 2 files changed · 1/2 checks passed · merged · $0.50');
    expect(subagent_result({ ...outcome(''), ok: false, merged: false, conflict: 'a.ts', error: null })).toBe('did not succeed · no summary · conflicts, not merged');
  });
});

describe('run panel helpers', () => {
  it.each([
    [{ mode: 'auto_edit' as const, title: 'Fix the cart', prompt: '' }, null, 'Plan: Fix the cart'],
    [{ mode: 'ask' as const, title: 'Fix the cart', prompt: '' }, null, null],
    [{ mode: 'auto_edit' as const, title: '', prompt: '\n  Do it\nnow' }, null, 'Plan: Do it'],
    [{ mode: 'auto_edit' as const, title: 'x', prompt: '' }, { steps: [step({ id: 'p', role: 'planner' })], artifacts: [] }, null],
    [{ mode: 'auto_edit' as const, title: 'x', prompt: '' }, { steps: [], artifacts: [artifact({ id: 'a', kind: 'plan' })] }, null],
    // The cut never splits a cluster of several code units.
    [{ mode: 'auto_edit' as const, title: `${'x'.repeat(132)}👨‍👩‍👧yyyy`, prompt: '' }, null, `Plan: ${'x'.repeat(132)}👨‍👩‍👧…`],
  ])('plan note %#', (t, detail, note) => expect(plan_note(t, detail)).toBe(note));

  const pr = { repo: 'me/shop', number: 7, url: 'https://git.example/me/shop/pull/7', headSha: 'a'.repeat(40) };
  it.each([
    [{ repo: 'shop', reviewOf: pr, base: null }, [], { text: 'Review of PR #7', url: 'https://git.example/me/shop/pull/7' }],
    [{ repo: 'shop', reviewOf: null, base: { ref: 'main', sha: 'b'.repeat(40), fetchRef: 'refs/pull/7/head' } }, [{ repo: 'shop', reviewOf: pr }], { text: 'Fix for PR #7 into main', url: 'https://git.example/me/shop/pull/7' }],
    [{ repo: 'shop', reviewOf: null, base: { ref: 'dev', sha: 'b'.repeat(40), fetchRef: 'refs/heads/feature' } }, [], { text: 'Fix for a PR into dev', url: null }],
    [{ repo: 'shop', reviewOf: { ...pr, url: 'javascript:alert(1)' }, base: null }, [], { text: 'Review of PR #7', url: null }],
  ])('pull-request link %#', (t, tasks, link) => expect(pr_link(t, tasks)).toEqual(link));
});

describe('browser frames', () => {
  const f = (source: string, frame: string | null) => ({ source, frame });
  it.each([
    [null, f('s1', null), f('s1', null)],
    [f('s1', 'a.png'), f('s1', null), f('s1', 'a.png')],
    [f('s1', 'a.png'), f('s2', null), f('s2', null)],
    [f('s1', 'a.png'), f('s1', 'b.png'), f('s1', 'b.png')],
  ])('after %j, %j shows %j', (prev, next, shown) => expect(next_browser_frame(prev, next)).toEqual(shown));
});

describe('the state word beside an agent', () => {
  it.each([
    [null, 'Idle', 'neutral'],
    ['approval', 'Waiting for you', 'warning'],
    ['queued', 'Queued', 'neutral'],
    ['paused', 'Paused', 'neutral'],
    ['pausing', 'Pausing', 'info'],
    ['checks', 'Working', 'info'],
    ['thinking', 'Working', 'info'],
  ] as const)('%s reads %s', (state, text, tone) => {
    expect(activity_chip(state ? { state } : null)).toEqual({ text, tone });
  });
});
