import { describe, expect, it } from 'vitest';

import { step, task } from '../../model/fixtures';
import { cut, CREW, SCRIPTED, seq_of, is } from '../../model/recorded-runs.fixture';
import type { Step, TaskState } from '../../model/records';
import { task_steps } from '../../model/run/stages';
import { current_stage_label, known_steps, stage_strip, state_work_stage, step_work_stage, strip_entry_label } from './stages';

const ENDPOINTS = [
  { name: 'local', baseUrl: 'http://127.0.0.1:11434', tags: [] },
  { name: 'claude', baseUrl: 'https://api.anthropic.com', tags: [] },
];

describe('stage of a step and of a state', () => {
  it.each<[Partial<Step>, string | null]>([
    [{ kind: 'gates' }, 'checks'],
    [{ kind: 'review' }, 'review'],
    [{ kind: 'agent', role: 'local_reviewer' }, 'review'],
    [{ kind: 'agent', role: 'final_reviewer' }, 'review'],
    [{ kind: 'triage' }, 'plan'],
    [{ kind: 'agent', role: 'planner' }, 'plan'],
    [{ kind: 'agent', role: 'triage' }, 'plan'],
    [{ kind: 'agent', role: 'coder' }, 'code'],
    [{ kind: 'merge', role: 'coder' }, null],
    [{ kind: 'export' }, null],
  ])('%o → %s', (over, stage) => {
    expect(step_work_stage(step({ id: 's', ...over }))).toBe(stage);
  });

  it.each<[TaskState, string | null]>([
    ['triaged', 'plan'],
    ['plan_approval', 'plan'],
    ['in_progress', 'code'],
    ['checks', 'checks'],
    ['claude_review', 'review'],
    ['inbox', null],
    ['awaiting_approval', null],
    ['done', null],
  ])('%s → %s', (state, stage) => {
    expect(state_work_stage(state)).toBe(stage);
  });
});

const S = (over: Partial<Step> & { id: string }) => step({ startedAt: '2025-01-01T10:00:01.000Z', ...over });

describe('the stage strip', () => {
  const plan = S({ id: 'p', role: 'planner', model: 'claude:opus', state: 'succeeded' });
  const code = S({ id: 'c', role: 'coder', model: 'local:qwen', state: 'running' });
  it.each<[string, TaskState, Step[], string[]]>([
    ['coding after a plan', 'in_progress', [plan, code], ['done', 'active', 'pending', 'pending']],
    ['a running step wins over a later state', 'checks', [plan, code], ['done', 'active', 'active', 'pending']],
    ['queued, nothing yet', 'inbox', [], ['pending', 'pending', 'pending', 'pending']],
    ['awaiting approval passes every stage', 'awaiting_approval', [plan], ['done', 'done', 'done', 'done']],
    [
      'failed checks of a failed task',
      'failed',
      [plan, { ...code, state: 'succeeded' }, S({ id: 'g', kind: 'gates', state: 'failed' })],
      ['done', 'done', 'failed', 'pending'],
    ],
    ['an interrupted step stays active', 'cancelled', [{ ...code, state: 'interrupted' }], ['pending', 'active', 'pending', 'pending']],
  ])('%s', (_, state, steps, states) => {
    expect(stage_strip(task({ id: 't', state }), steps, ENDPOINTS).map((e) => e.state)).toEqual(states);
  });

  it('names who works each stage by its last step', () => {
    const steps = [plan, S({ id: 'c0', role: 'coder', model: 'claude:sonnet', state: 'failed' }), code, S({ id: 'g', kind: 'gates', state: 'succeeded' })];
    const strip = stage_strip(task({ id: 't', state: 'local_review' }), steps, ENDPOINTS);
    expect(strip.map((e) => [e.who, strip_entry_label(e)])).toEqual([
      ['claude', 'Plan · Claude'],
      ['local', 'Code · local'],
      ['checks', 'Checks'],
      [null, 'Review'],
    ]);
  });

  it('gives the same list while its inputs are the same', () => {
    const steps = [plan];
    const t = task({ id: 't' });
    const first = stage_strip(t, steps, ENDPOINTS);
    expect(stage_strip(t, steps, ENDPOINTS)).toBe(first);
    expect(stage_strip({ ...t, state: 'checks' }, steps, ENDPOINTS)).not.toBe(first);
  });
});

describe('the current stage label', () => {
  const coded = (n: number, last: Step['state']) =>
    Array.from({ length: n }, (_, i) => S({ id: `c${i}`, role: 'coder', state: i === n - 1 ? last : 'failed' }));
  it.each<[string, TaskState, Step[], string | null]>([
    ['first coding round', 'in_progress', coded(1, 'running'), 'Code'],
    ['code ran three times', 'in_progress', coded(3, 'running'), 'Fix loop 2'],
    ['from the state when nothing runs', 'checks', coded(2, 'succeeded'), 'Checks'],
    ['a running review wins over the state', 'in_progress', [S({ id: 'r', kind: 'review' })], 'Review'],
    ['subagents are not rounds', 'in_progress', [...coded(1, 'running'), S({ id: 'sub', role: 'coder', parentStepId: 'c0' })], 'Code'],
    ['no stage', 'awaiting_approval', [], null],
  ])('%s', (_, state, steps, label) => {
    expect(current_stage_label(task({ id: 't', state }), steps)).toBe(label);
  });

  it('follows the recorded runs', () => {
    const at = (run: typeof SCRIPTED, seq: number) => {
      const { task: t, events } = cut(run, seq);
      return current_stage_label(t, task_steps(null, events));
    };
    expect(at(SCRIPTED, seq_of(SCRIPTED, is.step('step.started', 'agent', 'coder')))).toBe('Code');
    expect(at(SCRIPTED, seq_of(SCRIPTED, is.step('step.started', 'gates')))).toBe('Checks');
    expect(at(CREW, seq_of(CREW, is.step('step.started', 'agent', 'planner')))).toBe('Plan');
    // The crew's helpers run as child steps of the merge: still the first coding round.
    expect(at(CREW, seq_of(CREW, is.step('step.started', 'agent', 'scribe')))).toBe('Code');
  });
});

describe('the steps of a task', () => {
  it('are the same list while the detail and events are unchanged', () => {
    const { events } = cut(SCRIPTED, Number.MAX_SAFE_INTEGER);
    const detail = { steps: [] };
    const first = known_steps('t', detail, events);
    expect(first.map((s) => s.state)).toEqual(['succeeded', 'succeeded', 'succeeded']);
    expect(known_steps('t', detail, events)).toBe(first);
    expect(known_steps('t', { steps: [] }, events)).not.toBe(first);
    expect(known_steps('t', detail, events.slice(0, 10))).toHaveLength(1);
  });
});
