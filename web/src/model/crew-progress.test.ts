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
  type CrewPlan,
  type Lane,
  type PetsInput,
} from './crew-progress';
import { approval, artifact, task } from './fixtures';
import { at_ms, CREW, cut } from './recorded-runs.fixture';
import type { SupervisorEvent } from './records';

const plan = CREW.plan as CrewPlan;

function board_at(seq: number, now: number, over = {}) {
  const { task: t, events } = cut(CREW, seq, over);
  return crew_board({ plan, task: t, events, now });
}
const lanes = (b: ReturnType<typeof crew_board>) => b.lanes.map((l) => [l.helper.name, l.state, l.doing, l.mood, Number(l.progress.toFixed(3))]);

describe('the recorded crew run', () => {
  it.each<[string, number, object, (string | number)[][], string[]]>([
    ['waiting for the go', 4, { state: 'plan_approval' }, [['Patch', 'planned', 'waiting for the go', 'sleeping', 0], ['Dot', 'planned', 'waiting for the go', 'sleeping', 0]], []],
    ['before the merge step', 4, {}, [['Patch', 'waiting', 'waiting to start', 'sleeping', 0], ['Dot', 'waiting', 'waiting to start', 'sleeping', 0]], ['2 waiting for a slot']],
    [
      'both waiting for a slot',
      7,
      {},
      [['Patch', 'waiting', 'waiting for a slot: 2 at once', 'sleeping', 0], ['Dot', 'waiting', 'waiting for a slot: 2 at once', 'sleeping', 0]],
      ['2 waiting for a slot'],
    ],
    [
      'Patch runs tests, Dot thinks',
      15,
      {},
      [['Patch', 'working', 'running tests', 'working', 0.156], ['Dot', 'thinking', 'thinking…', 'thinking', 0.077]],
      ['2 working'],
    ],
    [
      'Patch asks to run its tests',
      16,
      {},
      [['Patch', 'asking', 'waiting for you', 'asking', 0.156], ['Dot', 'thinking', 'thinking…', 'thinking', 0.077]],
      ['1 working', '1 waiting for you'],
    ],
    ['Dot is done', 21, {}, [['Patch', 'asking', 'waiting for you', 'asking', 0.156], ['Dot', 'done', 'done', 'happy', 1]], ['1 waiting for you', '1 done']],
    ['all done', 34, {}, [['Patch', 'done', 'done', 'happy', 1], ['Dot', 'done', 'done', 'happy', 1]], ['2 done']],
  ])('%s', (_, seq, over, rows, chips) => {
    const board = board_at(seq, at_ms(CREW, 58.5), over);
    expect(lanes(board)).toEqual(rows);
    expect(board_chips(board)).toEqual(chips);
  });

  it('counts a lane’s files and its thinking', () => {
    const board = board_at(21, at_ms(CREW, 58.5));
    expect(board.lanes[1]).toMatchObject({ files: 1, model: 'llama3', summary: 'Documented the cart.', elapsedMs: 28_500, thinking: 'Where do the docs live? In docs/.' });
    expect(board.lanes[0]).toMatchObject({ files: 1, model: 'qwen3-coder', elapsedMs: 37_500 });
  });

  it('an easy part running for 20 minutes is 0.9 done; one just started shows a little', () => {
    expect(board_at(15, at_ms(CREW, 21 + 20 * 60)).lanes[0]!.progress).toBe(0.9);
    expect(board_at(15, at_ms(CREW, 22)).lanes[0]!.progress).toBe(0.05);
  });

  it('labels the ask with the helper it names', () => {
    const { task: t, events } = cut(CREW, 16);
    expect(crew_asks({ plan, task: t, events, now: 0 }).map((a) => [a.approval.id, a.from?.id ?? null, a.label])).toEqual([['ap1', 'h1', 'From Patch · coder']]);
    const done = cut(CREW, 34);
    expect(crew_asks({ plan, task: done.task, events: done.events, now: 0 })).toEqual([]);
  });

  it('reports what each helper did, the totals, and stops the clock at the end', () => {
    const { task: t, events } = cut(CREW, 34);
    const report = crew_report({ plan, task: t, events, now: at_ms(CREW, 86_400) });
    expect(report.summary).toBe('Cart totals are right and documented.');
    expect(report.rows.map((r) => [r.helper.name, r.did, r.checks, r.ok, r.model, r.timeMs])).toEqual([
      ['Patch', 'Cart totals fixed.', '✓ 2 checks', true, 'qwen3-coder', 59_000],
      ['Dot', 'Documented the cart.', 'no checks', true, 'llama3', 28_500],
    ]);
    expect(report.lead).toEqual({ timeMs: 100_500, costUsd: 0.5, models: ['opus', 'sonnet'] });
    expect(report.totals).toEqual({ costUsd: 0.5, budgetUsd: 2, localShare: 26_600 / 39_800, claudeCalls: 2, conflicts: 0, files: 3, timeMs: 100_500 });
  });

  it.each(['failed', 'cancelled'] as const)('a %s crew’s time stops at its last update', (state) => {
    const { task: t, events } = cut(CREW, 24, { state, updatedAt: new Date(at_ms(CREW, 80)).toISOString() });
    expect(crew_report({ plan, task: t, events, now: at_ms(CREW, 86_400) }).totals.timeMs).toBe(80_000);
  });

  it('a running crew’s rows say what is still going', () => {
    const { task: t, events } = cut(CREW, 16);
    const report = crew_report({ plan, task: t, events, now: at_ms(CREW, 41) });
    expect(report.rows.map((r) => [r.did, r.checks, r.timeMs])).toEqual([
      ['still working', 'no checks', 20_000],
      ['still working', 'no checks', 19_500],
    ]);
    expect(report.totals.timeMs).toBe(41_000);
    expect(report.summary).toBe(plan.goal);
  });
});

describe('asks', () => {
  // A second open call: Dot starts writing while Patch's command is open.
  const base = cut(CREW, 15);
  const dotCall = { seq: 100, at: new Date(at_ms(CREW, 30.1)).toISOString(), type: 'step.progress', data: { taskId: CREW.taskId, stepId: 'hs2', message: { type: 'tool_call', turn: 2, id: 'w9', name: 'Write', args: '{"file_path":"docs/faq.md"}' } } } as SupervisorEvent;
  const ask = (summary: string) =>
    crew_asks({
      plan,
      task: base.task,
      events: [...base.events, dotCall],
      now: 0,
      approvals: [approval({ id: 'x', taskId: CREW.taskId, action: 'run_command', summary, createdAt: new Date(at_ms(CREW, 30.2)).toISOString() })],
    })[0]!.label;

  it.each([
    ['Run a command in the sandbox', 'From Juno (lead)'],
    ['Run pnpm test cart', 'From Patch · coder'],
    ['Allow writing docs/faq.md', 'From Dot · docs'],
    ['Run pnpm test cart (crew helper Dot)', 'From Dot · docs'],
  ])('%j is %s', (summary, label) => expect(ask(summary)).toBe(label));

  it('leaves delivery approvals out', () => {
    const asks = crew_asks({ plan, task: base.task, events: base.events, now: 0, approvals: [approval({ id: 'd', action: 'merge_pr', summary: '(crew helper Dot)' })] });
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
    [{ helpers: plan.helpers, atOnce: 2 }, '2 helpers · all at once'],
    [{ helpers: [...plan.helpers, plan.helpers[0]!], atOnce: 2 }, '3 helpers · 2 at once'],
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
