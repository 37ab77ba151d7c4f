import { describe, expect, it } from 'vitest';
import { merge_live, prune_live, visible_live } from './live-reply';
import type { LiveMessage, SupervisorEvent } from './records';
import type { LiveEntries } from './thread-block';

const delta = (turn: number, offset: number, text: string): LiveMessage => ({
  live: true,
  at: '2025-01-01T10:00:00Z',
  type: 'step.progress',
  data: { taskId: 't1', stepId: 's1', message: { type: 'reply_delta', turn, offset, text } },
});
const fold = (...ds: LiveMessage[]) => ds.reduce<LiveEntries>((e, d) => merge_live(e, d), {});
const text = (e: LiveEntries) => e.s1?.text;

describe('merge_live', () => {
  it.each([
    ['appends in order', [delta(1, 0, 'Hel'), delta(1, 3, 'lo')], 'Hello'],
    ['keeps only what an overlap adds', [delta(1, 0, 'Hel'), delta(1, 2, 'llo')], 'Hello'],
    ['marks a gap', [delta(1, 0, 'Hel'), delta(1, 2, 'llo'), delta(1, 10, 'world')], 'Hello … world'],
    ['marks a missed beginning', [delta(1, 40, 'tail')], '… tail'],
    ['starts over on a newer turn', [delta(1, 0, 'old'), delta(2, 5, 'new')], '… new'],
    ['ignores an older turn', [delta(2, 0, 'new'), delta(1, 3, 'old')], 'new'],
  ])('%s', (_, deltas, expected) => {
    expect(text(fold(...deltas))).toBe(expected);
  });

  it('returns the same entries when nothing is added', () => {
    const held = fold(delta(1, 0, 'Hello'));
    expect(merge_live(held, delta(1, 1, 'ell'))).toBe(held);
    expect(merge_live(held, delta(1, 5, ''))).toBe(held);
    expect(held.s1?.end).toBe(5);
  });
});

describe('covering live text', () => {
  const live = fold(delta(2, 0, 'Writing'));
  const progress = (seq: number, message: object) =>
    ({ seq, at: '2025-01-01T10:00:01Z', type: 'step.progress', data: { taskId: 't1', stepId: 's1', message } }) as SupervisorEvent;

  it('drops an entry once its turn is in the events, keeps it for older turns and sub-agents', () => {
    const older = [progress(1, { type: 'assistant', turn: 1, text: 'x' }), progress(2, { type: 'usage', turn: 2, parent: 'c', inputTokens: 1, outputTokens: 1 })];
    expect(prune_live(live, older)).toBe(live);
    expect(visible_live(live, older)).toHaveLength(1);
    expect(prune_live(live, [progress(3, { type: 'tool_call', turn: 2, id: 'c', name: 'x', args: '' })])).toEqual({});
  });

  it('drops every entry of a finished step', () => {
    const finished = { seq: 9, at: '2025-01-01T10:00:02Z', type: 'step.finished', data: { step: { id: 's1' } } } as SupervisorEvent;
    expect(visible_live(live, [finished])).toEqual([]);
  });

  it('never shows blank text', () => {
    expect(visible_live(fold(delta(3, 0, '  ')), [])).toEqual([]);
  });
});
