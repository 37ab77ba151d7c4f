import { describe, expect, it } from 'vitest';

import {
  board_chips,
  crew_asks,
  crew_board,
  crew_coder_worker,
  crew_phase,
  crew_report,
  lane_controls,
  lane_pets,
  latest_helper_proposal,
  lineup_text,
  minutes_text,
  estimate_text,
  NO_PETS,
  offers_comparison,
  one_agent_text,
  plan_artifact,
  tab_of_task,
  type Lane,
  type PetsInput,
} from './progress';
import { approval, artifact, task } from '../fixtures';
import { at_ms, CREW, cut, is, seq_of } from '../recorded-runs.fixture';
import type { SupervisorEvent } from '../records';
import { task_steps } from '../run/stages';

const plan = CREW.plan;
const C = (match: Parameters<typeof seq_of>[1], nth = 1) => seq_of(CREW, match, nth);
const LAST = Number.MAX_SAFE_INTEGER;
// Points of the recorded run.
const PLANNED = C((e) => e.type === 'artifact.added' && e.data.artifact.name === 'crew-plan.json');
const PLANNER_DONE = C(is.step('step.finished', 'agent', 'planner'));
const TESTER_THINKS = C(is.message('thinking', (m) => m.text === 'Which cases does the toggle need?'));
const MIKA_ASKS = C(is.type('approval.requested'));
const RAVI_STARTS = C(is.message('subagent_status', (m) => m.id === 'h3' && m.state === 'running'));
const DECIDED = C(is.message('tool_result', (m) => m.id === 'h1-test'));
const MERGED = C(is.step('step.finished', 'merge'));
const NOW = at_ms(CREW, 60);

function board_at(seq: number, now: number, over = {}) {
  const { task: t, events } = cut(CREW, seq, over);
  return crew_board({ plan, task: t, events, now });
}
const lanes = (b: ReturnType<typeof crew_board>) => b.lanes.map((l) => [l.helper.name, l.state, l.doing, l.mood, Number(l.progress.toFixed(3))]);

describe('the recorded crew run', () => {
  const planned = ['planned', 'waiting for the go', 'sleeping', 0];
  const waiting = ['waiting', 'waiting to start', 'sleeping', 0];
  const slot = ['waiting', 'waiting for a slot: 2 at once', 'sleeping', 0];
  const done = ['done', 'done', 'happy', 1];
  // Mika (medium, 8 min) and Tove (easy, 4 min) started at 5.8 s, Ravi (easy) at 7 s; the board is read at 60 s.
  const mika = 54.2 / 480;
  const tove = 54.2 / 240;
  const ravi = 53 / 240;
  const r = (n: number) => Number(n.toFixed(3));
  it.each<[string, number, object, (string | number)[][], string[]]>([
    ['waiting for the go', PLANNED, { state: 'plan_approval' }, [['Mika', ...planned], ['Tove', ...planned], ['Ravi', ...planned]], []],
    ['before the merge step', PLANNER_DONE, {}, [['Mika', ...waiting], ['Tove', ...waiting], ['Ravi', ...waiting]], ['3 waiting for a slot']],
    [
      'two at work, the third waiting for a slot',
      TESTER_THINKS,
      {},
      [['Mika', 'thinking', 'thinking…', 'thinking', r(mika)], ['Tove', 'thinking', 'thinking…', 'thinking', r(tove)], ['Ravi', ...slot]],
      ['2 working', '1 waiting for a slot'],
    ],
    [
      'Mika asks to run the tests',
      MIKA_ASKS,
      {},
      [['Mika', 'asking', 'waiting for you', 'asking', r(mika)], ['Tove', 'thinking', 'thinking…', 'thinking', r(tove)], ['Ravi', ...slot]],
      ['1 working', '1 waiting for a slot', '1 waiting for you'],
    ],
    [
      'Tove is done and Ravi takes the slot',
      RAVI_STARTS,
      {},
      [['Mika', 'asking', 'waiting for you', 'asking', r(mika)], ['Tove', ...done], ['Ravi', 'thinking', 'thinking…', 'thinking', r(ravi)]],
      ['1 working', '1 waiting for you', '1 done'],
    ],
    [
      'the tests allowed',
      DECIDED,
      {},
      [['Mika', 'thinking', 'thinking…', 'thinking', r(mika)], ['Tove', ...done], ['Ravi', 'thinking', 'thinking…', 'thinking', r(ravi)]],
      ['2 working', '1 done'],
    ],
    ['all merged', MERGED, {}, [['Mika', ...done], ['Tove', ...done], ['Ravi', ...done]], ['3 done']],
  ])('%s', (_, seq, over, rows, chips) => {
    const board = board_at(seq, NOW, over);
    expect(lanes(board)).toEqual(rows);
    expect(board_chips(board)).toEqual(chips);
  });

  it('counts a lane’s files, time and thinking', () => {
    const board = board_at(MERGED, NOW);
    expect(board.lanes.map((l) => [l.files, l.model, l.elapsedMs, l.summary])).toEqual([
      [2, 'qwen2.5-coder', 11_201, 'Make the change: done'],
      [1, 'qwen2.5-coder', 1_200, 'Write the tests: done'],
      [2, 'qwen2.5-coder', 10_401, 'Update the docs: done'],
    ]);
    expect(board.lanes[1]!.thinking).toBe('Which cases does the toggle need? On and off, and the saved choice.');
    // before its outcome, a lane counts the files its calls touched
    expect(board_at(TESTER_THINKS, NOW).lanes.map((l) => l.files)).toEqual([1, 0, 0]);
  });

  it('an easy part running for 20 minutes is 0.9 done; one just started shows a little', () => {
    expect(board_at(TESTER_THINKS, at_ms(CREW, 5.8 + 20 * 60)).lanes[1]!.progress).toBe(0.9);
    expect(board_at(TESTER_THINKS, at_ms(CREW, 6)).lanes[1]!.progress).toBe(0.05);
  });

  it('labels the ask with the helper it names, until it is decided', () => {
    const asks = (seq: number) => {
      const { task: t, events } = cut(CREW, seq);
      return crew_asks({ plan, task: t, events, now: 0 }).map((a) => [a.from?.id ?? null, a.label, a.approval.summary]);
    };
    expect(asks(MIKA_ASKS)).toEqual([['h1', 'From Mika · coder', 'Run "npm test" in the sandbox (crew helper Mika)']]);
    expect(asks(DECIDED)).toEqual([]);
  });

  it('reports what each helper did, the totals, and stops the clock at the end', () => {
    const { task: t, events } = cut(CREW, LAST);
    const report = crew_report({ plan, task: t, events, now: at_ms(CREW, 86_400) });
    expect(report.summary).toBe('The change does what was asked: Let the crew add a settings page, with approval before the tests.');
    expect(report.rows.map((row) => [row.helper.name, row.did, row.checks, row.ok, row.model, row.timeMs])).toEqual([
      ['Mika', 'Make the change: done', '✓ 1 check', true, 'qwen2.5-coder', 11_201],
      ['Tove', 'Write the tests: done', '✓ 1 check', true, 'qwen2.5-coder', 1_200],
      ['Ravi', 'Update the docs: done', '✓ 1 check', true, 'qwen2.5-coder', 10_401],
    ]);
    expect(report.lead).toEqual({ timeMs: 23_401, costUsd: 0, models: ['qwen2.5-coder'] });
    expect(report.totals).toEqual({ costUsd: 0, budgetUsd: null, localShare: 1, claudeCalls: 0, conflicts: 1, files: 4, timeMs: 23_401 });
  });

  it('counts a cloud review in the lead’s cost and models, and in the local share', () => {
    // the same run, its review made by a Claude model
    const { task: t, events } = cut(CREW, LAST);
    const cloud = events.map((e) =>
      (e.type === 'step.started' || e.type === 'step.finished') && e.data.step.kind === 'review'
        ? ({ ...e, data: { step: { ...e.data.step, model: 'claude:sonnet', inputTokens: 3000, outputTokens: 200, costUsd: 0.08 } } } as SupervisorEvent)
        : e,
    );
    const report = crew_report({ plan, task: t, events: cloud, now: 0 });
    const local = 12_300 + 3 * 480 + 1_440;
    expect(report.lead).toMatchObject({ costUsd: 0.08, models: ['qwen2.5-coder', 'sonnet'] });
    expect(report.totals).toMatchObject({ costUsd: 0.08, claudeCalls: 1, localShare: local / (local + 3_200) });
  });

  it.each(['failed', 'cancelled'] as const)('a %s crew’s time stops at its last update', (state) => {
    const { task: t, events } = cut(CREW, DECIDED, { state, updatedAt: new Date(at_ms(CREW, 80)).toISOString() });
    expect(crew_report({ plan, task: t, events, now: at_ms(CREW, 86_400) }).totals.timeMs).toBe(80_000);
  });

  it('a running crew’s rows say what is still going', () => {
    const { task: t, events } = cut(CREW, MIKA_ASKS);
    const report = crew_report({ plan, task: t, events, now: NOW });
    expect(report.rows.map((row) => [row.did, row.checks, row.timeMs])).toEqual([
      ['still working', 'no checks', 54_200],
      ['still working', 'no checks', 54_200],
      ['still working', 'no checks', 54_200],
    ]);
    expect(report.totals.timeMs).toBe(60_000);
    expect(report.summary).toBe(plan.goal);
  });
});

describe('asks', () => {
  // A second open call: Tove starts writing while Mika's command is open.
  const base = cut(CREW, MIKA_ASKS - 1);
  const mikaCall = base.events.at(-1)!;
  const at = (dt: number) => new Date(Date.parse(mikaCall.at) + dt).toISOString();
  const toveStep = task_steps(null, base.events).find((st) => st.role === 'tester')!;
  const toveCall = { seq: LAST, at: at(100), type: 'step.progress', data: { taskId: CREW.taskId, stepId: toveStep.id, message: { type: 'tool_call', turn: 2, id: 'w9', name: 'Write', args: '{"file_path":"src/faq.test.ts"}' } } } as SupervisorEvent;
  const ask = (summary: string) =>
    crew_asks({
      plan,
      task: base.task,
      events: [...base.events, toveCall],
      now: 0,
      approvals: [approval({ id: 'x', taskId: CREW.taskId, action: 'run_command', summary, createdAt: at(200) })],
    })[0]!.label;

  it.each([
    ['Run a command in the sandbox', 'From Juno (lead)'],
    ['Run npm test', 'From Mika · coder'],
    ['Allow writing src/faq.test.ts', 'From Tove · tests'],
    ['Run npm test (crew helper Tove)', 'From Tove · tests'],
  ])('%j is %s', (summary, label) => expect(ask(summary)).toBe(label));

  it('leaves delivery approvals out', () => {
    const asks = crew_asks({ plan, task: base.task, events: base.events, now: 0, approvals: [approval({ id: 'd', action: 'merge_pr', summary: '(crew helper Tove)' })] });
    expect(asks).toEqual([]);
  });
});

describe('phases, tabs and texts', () => {
  it.each([
    [{ state: 'in_progress' as const, pausedAt: '2026-01-01T00:00:00Z' }, 'paused'],
    [{ state: 'triaged' as const }, 'planning'],
    [{ state: 'plan_approval' as const }, 'plan'],
    [{ state: 'claude_review' as const }, 'review'],
    [{ state: 'shipping' as const }, 'ready'],
    [{ state: 'cancelled' as const }, 'failed'],
    [{ state: 'waiting_for_window' as const }, 'helpers'],
  ])('%j is in phase %s', (t, phase) => expect(crew_phase(t)).toBe(phase));

  it('puts every turn of a crew session on the crew tab', () => {
    const first = task({ id: 's1', crew: { status: 'started', startedBy: 'user', changes: [] } });
    const second = task({ id: 's1-2', sessionId: 's1', turn: 2 });
    const solo = task({ id: 'x', crew: { status: 'solo', startedBy: null, changes: [] } });
    const all = [first, second, solo];
    expect(all.map((t) => tab_of_task(t, all))).toEqual(['crew', 'crew', 'solo']);
  });

  it('finds the newest plan artifact', () => {
    const older = artifact({ id: 'a', name: 'crew-plan.json', createdAt: '2026-01-01T00:00:00Z' });
    const newer = artifact({ id: 'b', name: 'crew-plan.json', createdAt: '2026-01-02T00:00:00Z' });
    expect(plan_artifact({ artifacts: [newer, older, artifact({ id: 'c' })] })).toBe(newer);
  });

  it.each([
    [{ helpers: [plan.helpers[0]!], atOnce: 1 }, 'one agent'],
    [{ helpers: plan.helpers.slice(0, 2), atOnce: 2 }, '2 helpers · all at once'],
    [{ helpers: plan.helpers, atOnce: 2 }, '3 helpers · 2 at once'],
  ])('lineup %#', (p, text) => expect(lineup_text(p)).toBe(text));

  it('words the one-agent case, times and estimates', () => {
    expect(one_agent_text('The change is one file.')).toBe('One agent is enough for this: The change is one file.');
    expect(one_agent_text(null)).toBe('One agent is enough for this.');
    expect([minutes_text(0.5), minutes_text(7.6), estimate_text(1.2)]).toEqual(['under a minute', 'about 8 min', '~$1.20']);
    expect([offers_comparison(plan, 'done'), offers_comparison(plan, 'helpers'), offers_comparison({ helpers: [plan.helpers[0]!] }, 'ready')]).toEqual([true, false, false]);
  });

  it('picks the first unpaused worker that takes code', () => {
    const types = [{ id: 'coder', takes: ['code'] }, { id: 'docs', takes: ['docs'] }];
    const roster = [{ id: 'a', paused: true, type: 'coder' }, { id: 'b', paused: false, type: 'docs' }, { id: 'c', paused: false, type: 'coder' }];
    expect(crew_coder_worker(roster, types)?.id).toBe('c');
  });

  it('reads the newest helper proposal of the task', () => {
    const msg = (seq: number, task: string, title: string) =>
      ({ seq, at: '2026-01-01T00:00:00Z', type: 'step.progress', data: { taskId: task, stepId: 'p', message: { type: 'crew_helpers', helpers: [], proposal: { name: 'Fizz', role: 'tester', title, task: 't', files: [], difficulty: 'easy', ask: 'ok?' } } } }) as SupervisorEvent;
    expect(latest_helper_proposal([msg(1, 't1', 'first'), msg(2, 't1', 'second'), msg(3, 't2', 'other')], 't1')?.proposal?.title).toBe('second');
    expect(latest_helper_proposal([], 't1')).toBeNull();
  });
});

describe('lane controls', () => {
  it.each([
    ['planned', { pause: false, resume: false, stop: false, steer: false, move: false }],
    ['working', { pause: true, resume: false, stop: true, steer: true, move: true }],
    ['paused', { pause: false, resume: true, stop: true, steer: true, move: true }],
    ['done', { pause: false, resume: false, stop: false, steer: false, move: false }],
  ] as const)('a %s lane', (state, controls) => expect(lane_controls({ state })).toEqual(controls));
});

describe('lane pets', () => {
  const lane = (id: string, state: Lane['state'], subs = 0) => ({
    helper: { id, name: id.toUpperCase(), role: 'coder', modelLabel: null, difficulty: 'easy' as const },
    state,
    subagents: Array.from({ length: subs }, () => ({}) as Lane['subagents'][number]),
  });
  const input = (over: Partial<PetsInput>): PetsInput => ({ lanes: [], now: 0, width: 1000, liveliness: 'calm', mode: 'all', motion: true, visible: true, ...over });

  it('shows only badges unless every pet moves on a visible board', () => {
    expect(lane_pets(NO_PETS, input({ mode: 'some', lanes: [lane('a', 'working')] }))).toMatchObject({ badgesOnly: true, shown: [] });
    expect(lane_pets(NO_PETS, input({ motion: false, lanes: [lane('a', 'working')] })).badgesOnly).toBe(true);
  });

  it('orders asking first, caps sub-pets by liveliness, lingers after done and walks pets out', () => {
    const step1 = lane_pets(NO_PETS, input({ lanes: [lane('a', 'working', 5), lane('b', 'asking'), lane('c', 'done')], liveliness: 'playful' }));
    expect(step1.shown.map((p) => p.name)).toEqual(['B', 'A', 'A’s helper 1', 'A’s helper 2', 'A’s helper 3', 'C']);
    const calm = lane_pets(NO_PETS, input({ lanes: [lane('a', 'working', 5)] }));
    expect(calm.shown.map((p) => p.id)).toEqual(['a', 'a:sub-1']);
    const later = lane_pets(step1, input({ now: 3000, lanes: [lane('a', 'working'), lane('b', 'asking'), lane('c', 'done')] }));
    expect(later.shown.map((p) => p.id)).toEqual(['b', 'a']);
    expect(later.leaving.map((p) => [p.id, p.until])).toEqual([
      ['a:sub-1', 4400],
      ['a:sub-2', 4400],
      ['a:sub-3', 4400],
      ['c', 4400],
    ]);
    expect(lane_pets(later, input({ now: 4400, lanes: [lane('a', 'working')] })).leaving.map((p) => p.id)).toEqual(['b']);
  });

  it('caps a narrow board at 6, less the pets leaving, and counts the rest', () => {
    const many = Array.from({ length: 8 }, (_, i) => lane(`h${i}`, 'working'));
    const narrow = lane_pets(NO_PETS, input({ width: 700, lanes: many }));
    expect([narrow.shown.length, narrow.overflow]).toEqual([6, 2]);
    const after = lane_pets(narrow, input({ width: 700, now: 10, lanes: many.slice(2) }));
    expect(after.leaving).toHaveLength(2);
    expect([after.shown.length, after.overflow]).toEqual([4, 2]);
  });
});
