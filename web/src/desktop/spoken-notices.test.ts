import { describe, expect, it } from 'vitest';

import { approval, task } from '../model/fixtures';
import { approval_announcement, task_end_announcement, TaskEndTracker } from './spoken-notices';

describe('spoken notices', () => {
  it.each([
    ['a question', approval({ id: 'p1', action: 'answer_question', summary: 'Which runner?' }), 'The agent has a question: Which runner?'],
    ['a chat’s website', approval({ id: 'p1', action: 'web_access', chatId: 'c1', summary: 'docs.rs' }), 'Let this chat read a website?: docs.rs'],
    ['a long summary, cut', approval({ id: 'p1', action: 'deploy', summary: 'x'.repeat(500) }), `Deploy?: ${'x'.repeat(399)}…`],
  ])('%s reads as its card does', (_name, shown, text) => {
    expect(approval_announcement(shown)).toBe(text);
  });

  it.each([
    ['done', null, 'Finished: Move the runner'],
    ['failed', 'npm test failed', 'Failed: Move the runner. npm test failed'],
    ['failed', null, 'Failed: Move the runner'],
    ['cancelled', null, null],
  ] as const)('a task %s (reason %j) says %j', (state, stateReason, text) => {
    expect(task_end_announcement(task({ id: 't1', title: 'Move the runner', state, stateReason }))).toBe(text);
  });

  it('tells of a task that ends while watched, never of one first seen ended', () => {
    const tracker = new TaskEndTracker();
    expect(tracker.take([task({ id: 'a', state: 'in_progress' }), task({ id: 'old', state: 'done' })])).toEqual([]);
    const ended = tracker.take([task({ id: 'a', state: 'failed' }), task({ id: 'old', state: 'done' }), task({ id: 'new', state: 'done' })]);
    expect(ended.map((t) => t.id)).toEqual(['a']);
    expect(tracker.take([task({ id: 'a', state: 'failed' })])).toEqual([]);
  });
});
