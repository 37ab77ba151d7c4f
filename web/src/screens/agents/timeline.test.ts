import { describe, expect, it } from 'vitest';

import { approval, step, task } from '../../model/fixtures';
import { cut, SCRIPTED } from '../../model/recorded-runs.fixture';
import type { Step } from '../../model/records';
import { bar_place, clip_span, segment_text, segment_tooltip, timeline_lanes, TIMELINE_WINDOW_MS, type TimelineInput } from './timeline';

const NOW = Date.parse('2025-01-01T12:00:00.000Z');
const ago = (min: number) => new Date(NOW - min * 60_000).toISOString();
const frac = (min: number) => 1 - (min * 60_000) / TIMELINE_WINDOW_MS;
const ENDPOINTS = [
  { name: 'local', baseUrl: 'http://127.0.0.1:11434', tags: [] },
  { name: 'claude', baseUrl: 'https://api.anthropic.com', tags: [] },
];

const details = (steps: Record<string, Step[]>) => Object.fromEntries(Object.entries(steps).map(([id, list]) => [id, { steps: list }]));
function lanes(over: Partial<TimelineInput> & { steps?: Record<string, Step[]> }) {
  const { steps = {}, ...rest } = over;
  return timeline_lanes({ now: NOW, tasks: [], details: details(steps), events: {}, approvals: [], slots: 1, endpoints: ENDPOINTS, ...rest });
}
const shape = (ls: ReturnType<typeof lanes>) => ls.map((l) => [l.label, l.segments.map((s) => s.taskId)]);
const coder = (id: string, taskId: string, from: number, to: number | null, model = 'local:qwen'): Step =>
  step({ id, taskId, role: 'coder', model, startedAt: ago(from), endedAt: to === null ? null : ago(to), state: to === null ? 'running' : 'succeeded' });

describe('clipping a span to the last hour', () => {
  it.each<[string, number, number, { start: number; end: number } | null]>([
    ['inside', 30, 15, { start: frac(30), end: frac(15) }],
    ['begun before the hour', 70, 15, { start: 0, end: frac(15) }],
    ['ended before the hour', 90, 61, null],
    ['still going', 10, 0, { start: frac(10), end: 1 }],
  ])('%s', (_, from, to, span) => {
    const got = clip_span(NOW - from * 60_000, NOW - to * 60_000, NOW);
    if (span === null) expect(got).toBeNull();
    else {
      expect(got!.start).toBeCloseTo(span.start);
      expect(got!.end).toBeCloseTo(span.end);
    }
  });
});

describe('the lanes of the last hour', () => {
  const a = task({ id: 'a', title: 'Fix login' });
  const b = task({ id: 'b', title: 'Add search' });

  it.each<[string, number, Record<string, Step[]>, [string, string[]][]]>([
    [
      'two tasks overlapping on one slot take two lanes',
      1,
      { a: [coder('a1', 'a', 40, 20)], b: [coder('b1', 'b', 30, 10)] },
      [['Worker 1', ['a']], ['Worker 2', ['b']], ['Claude', []], ['You', []]],
    ],
    [
      'a task that starts as another ends shares its lane',
      1,
      { a: [coder('a1', 'a', 40, 20)], b: [coder('b1', 'b', 20, 10)] },
      [['Worker 1', ['a', 'b']], ['Claude', []], ['You', []]],
    ],
    [
      'every slot is a lane, idle ones too',
      3,
      { a: [coder('a1', 'a', 40, 20)] },
      [['Worker 1', ['a']], ['Worker 2', []], ['Worker 3', []], ['Claude', []], ['You', []]],
    ],
    [
      'a Claude step never takes a worker lane',
      1,
      { a: [coder('a1', 'a', 40, 20), coder('a2', 'a', 20, null, 'claude:sonnet')], b: [coder('b1', 'b', 15, 5)] },
      [['Worker 1', ['a', 'b']], ['Claude', ['a']], ['You', []]],
    ],
    [
      "a task's steps are one block: a gap does not free its lane",
      1,
      { a: [coder('a1', 'a', 50, 40), step({ id: 'g', taskId: 'a', kind: 'gates', startedAt: ago(20), endedAt: ago(15), state: 'succeeded' })], b: [coder('b1', 'b', 30, 25)] },
      [['Worker 1', ['a', 'a']], ['Worker 2', ['b']], ['Claude', []], ['You', []]],
    ],
    [
      'steps without a stage or outside the hour give nothing',
      0,
      { a: [step({ id: 'x', taskId: 'a', kind: 'export', startedAt: ago(10) }), coder('old', 'a', 120, 90)] },
      [['Worker 1', []], ['Claude', []], ['You', []]],
    ],
  ])('%s', (_, slots, steps, expected) => {
    expect(shape(lanes({ tasks: [a, b], steps, slots }))).toEqual(expected);
  });

  it('spans a step begun before the hour from the left edge to now, live', () => {
    const [w] = lanes({ tasks: [a], steps: { a: [coder('a1', 'a', 70, null)] } });
    expect(w!.segments).toEqual([{ start: 0, end: 1, kind: 'code', taskId: 'a', title: 'Fix login', live: true }]);
    expect(segment_text(w!.segments[0]!)).toBe('Code: Fix login (now)');
  });

  it("puts approvals on the user's lane until they are decided", () => {
    const pending = approval({ id: 'p', taskId: 'a', createdAt: ago(5) });
    const decided = approval({ id: 'd', taskId: 'gone', summary: 'Allow npm', status: 'approved', createdAt: ago(30), decidedAt: ago(25) });
    const you = lanes({ tasks: [a], approvals: [pending, decided] }).at(-1)!;
    expect(you.label).toBe('You');
    expect(you.segments.map((s) => [s.title, s.live, s.kind])).toEqual([
      ['Allow npm', false, 'waiting'],
      ['Fix login', true, 'waiting'],
    ]);
    expect(segment_tooltip(you.segments[0]!)).toBe('Waiting for you: Allow npm');
    expect(you.segments[1]!.end).toBe(1);
  });

  it("lays out the recorded run's code, checks and review on one lane", () => {
    const { task: t, events } = cut(SCRIPTED, Number.MAX_SAFE_INTEGER);
    const now = Date.parse(t.updatedAt);
    const [w] = timeline_lanes({ now, tasks: [t], details: {}, events: { [t.id]: events }, approvals: [], slots: 1, endpoints: [{ name: 'local', baseUrl: 'http://localhost:11434', tags: [] }] });
    expect(w!.segments.map((s) => s.kind)).toEqual(['code', 'checks', 'review']);
    // A review that took no time is still drawn.
    const review = w!.segments[2]!;
    expect(review.end - review.start).toBe(0);
    expect(bar_place(review).width).toBe(0.5);
  });

  it('computes again only when an input changes', () => {
    const input = { now: NOW, tasks: [a], details: details({ a: [coder('a1', 'a', 40, 20)] }), events: {}, approvals: [], slots: 1, endpoints: ENDPOINTS };
    const first = timeline_lanes(input);
    expect(timeline_lanes({ ...input })).toBe(first);
    expect(timeline_lanes({ ...input, now: NOW + 30_000 })).not.toBe(first);
  });
});

describe('placing a bar', () => {
  it.each([
    [{ start: 0.25, end: 0.75 }, { left: 25, width: 50 }],
    [{ start: 0.5, end: 0.501 }, { left: 50, width: 0.5 }],
  ])('%o', (seg, place) => {
    const got = bar_place(seg);
    expect(got.left).toBeCloseTo(place.left);
    expect(got.width).toBeCloseTo(place.width);
  });
});
