import { describe, expect, it } from 'vitest';
import { approval, task } from '../../model/fixtures';
import type { TaskDetail } from '../../model/records';
import { session_needs } from './session-host';

const detail = (taskId: string, approvals: ReturnType<typeof approval>[]): TaskDetail => ({ task: task({ id: taskId }), steps: [], artifacts: [], approvals });

describe('the session’s needs', () => {
  it('lists each pending approval of the session once, from the store and every turn, leaving out decided ones', () => {
    const listed = [approval({ id: 'a', taskId: 't1' }), approval({ id: 'b', taskId: 't2', status: 'approved' }), approval({ id: 'x', taskId: 'other' })];
    const details = [
      detail('t1', [approval({ id: 'a', taskId: 't1' }), approval({ id: 'c', taskId: 't1' })]),
      detail('t2', [approval({ id: 'b', taskId: 't2' }), approval({ id: 'd', taskId: 't2', status: 'rejected' })]),
      undefined,
    ];
    expect(session_needs(['t1', 't2', 't3'], listed, details).map((a) => a.id)).toEqual(['a', 'c']);
  });
});
