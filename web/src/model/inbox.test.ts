import { describe, expect, it } from 'vitest';
import { approval, task } from './fixtures';
import { clear_sentence, clear_summary, entry_action, inbox } from './inbox';

const budget = task({ id: 'b', state: 'blocked_on_user', stateReason: 'Budget reached ($2.00)' });
const failed = task({ id: 'f', state: 'failed' });
const waiting = task({ id: 'w', state: 'blocked_on_user', stateReason: 'Needs a token' });
const question = approval({ id: 'q', action: 'answer_question', taskId: 'w' });
const plan = approval({ id: 'p', action: 'approve_plan' });

describe('inbox', () => {
  it('lists pending approvals, budget pauses and tasks needing attention, in that order', () => {
    const box = inbox(
      [budget, failed, waiting, task({ id: 'ok', state: 'done' })],
      [question, plan, approval({ id: 'old', status: 'approved' })],
      [],
    );
    expect(box.entries.map((e) => [e.key, e.kind])).toEqual([
      ['approval:q', 'question'],
      ['approval:p', 'plan'],
      ['task:b', 'budget'],
      ['task:f', 'failed'],
      ['task:w', 'waiting'],
    ]);
    expect(box.count).toBe(5);
  });

  it('leaves paused tasks out, budget-paused ones too', () => {
    const paused = { pausedAt: '2025-01-01T10:00:00Z' };
    const box = inbox([{ ...budget, ...paused }, { ...failed, ...paused }], [], []);
    expect(box.entries).toEqual([]);
  });

  it('hides a dismissed task only while it keeps the state it was dismissed in', () => {
    const dismissed = [{ approvalId: null, taskId: 'f', state: 'failed' as const }];
    expect(inbox([failed], [], dismissed).hidden.map((e) => e.key)).toEqual(['task:f']);
    // dismissed while it waited on the user, now failed: shown again
    const earlier = [{ approvalId: null, taskId: 'f', state: 'blocked_on_user' as const }];
    expect(inbox([failed], [], earlier).count).toBe(1);
  });

  it('hides a dismissed approval whatever happens to its task', () => {
    const box = inbox([], [plan], [{ approvalId: 'p', taskId: 't1', state: null }]);
    expect(box.count).toBe(0);
    expect(box.hidden[0]?.key).toBe('approval:p');
  });
});

describe('clearing the inbox', () => {
  const entries = inbox([budget, failed, waiting], [question, plan], []).entries;

  it.each([
    [{ what: 'questions' as const }, 'Hides 1 question from the inbox: it stays pending on its task. Nothing is approved, rejected or answered.'],
    [{ what: 'notifications' as const }, 'Dismisses 1 notification.'],
    [
      { what: 'all' as const },
      'Dismisses 1 notification. Hides 1 approval, 1 question and 2 waiting tasks from the inbox: they stay pending on their tasks. Nothing is approved, rejected or answered.',
    ],
    [{ what: 'approvals' as const, taskId: 'nobody' }, 'Nothing to clear.'],
  ])('%o: %s', (filter, sentence) => {
    expect(clear_sentence(clear_summary(entries, filter))).toBe(sentence);
  });

  it('gives refs to dismiss for the matching entries only', () => {
    expect(clear_summary(entries, { what: 'all', taskId: 'w' }).refs).toEqual([{ approvalId: 'q' }, { taskId: 'w' }]);
  });

  it('offers Dismiss for a notification and Hide for the rest', () => {
    const [q, , b, f] = entries;
    expect(entry_action(f!)).toEqual({ label: 'Dismiss', hint: 'Removes it from the inbox.' });
    expect(entry_action(q!).hint).toBe('Hides it from the inbox. It stays unanswered on its task.');
    expect(entry_action(b!).hint).toBe('Hides it from the inbox. The task keeps waiting.');
  });
});
