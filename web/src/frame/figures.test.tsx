import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { figures, needs_you_among } from '../model/figures';
import { approval, task } from '../model/fixtures';
import type { Approval, Task } from '../model/records';
import { fake_client } from '../store/fake-client';
import { ActivityScreen } from '../screens/activity/activity-screen';
import { AgentsScreen } from '../screens/agents/agents-screen';
import { InboxScreen } from '../screens/inbox/inbox-screen';
import { AppMenu } from './chrome/app-menu';
import { StatusLine } from './chrome/status-line';
import { mount } from './chrome/test-store.fixture';

// One small world in which every count differs from its neighbours' wrong
// rules: a task with two approvals, a failed task, a budget stop, a paused and
// a queued task. Each place that shows a count must show the one figure.
function world(): { tasks: Task[]; approvals: Approval[] } {
  const tasks = [
    task({ id: 'run', title: 'Running one', state: 'in_progress' }),
    task({ id: 'rest', title: 'Paused one', state: 'in_progress', pausedAt: '2025-01-01T10:00:00.000Z' }),
    task({ id: 'wait', title: 'Queued one', state: 'inbox' }),
    task({ id: 'ship', title: 'Two asks', state: 'awaiting_approval' }),
    task({ id: 'ask', title: 'A question', state: 'blocked_on_user' }),
    task({ id: 'cap', title: 'At its budget', state: 'blocked_on_user', stateReason: 'Budget reached: $2.00 of $2.00' }),
    task({ id: 'bad', title: 'Broke', state: 'failed' }),
    task({ id: 'ok', title: 'Finished', state: 'done' }),
  ];
  const approvals = [
    approval({ id: 'a1', taskId: 'ship', action: 'deliver_branch' }),
    approval({ id: 'a2', taskId: 'ship', action: 'run_command' }),
    approval({ id: 'a3', taskId: 'ask', action: 'answer_question' }),
    approval({ id: 'old', taskId: 'ok', status: 'approved' }),
  ];
  return { tasks, approvals };
}

describe('figures', () => {
  it('counts each figure by one rule', () => {
    const { tasks, approvals } = world();
    // need you: 3 approvals, the budget stop, the failed task and the question's task; running: working and paused
    expect(figures(tasks, approvals, [])).toEqual({ needsYou: 6, waitingForYou: 3, running: 2, working: 1, paused: 1, queued: 1 });
    expect(figures(tasks, approvals, [{ approvalId: 'a1', taskId: 'ship', state: null }, { approvalId: null, taskId: 'bad', state: 'failed' }]).needsYou).toBe(4);
    expect(needs_you_among(tasks, approvals, [], (t) => t.id === 'ship' || t.id === 'run')).toBe(2);
  });

  it('every place that shows a count shows the same one', async () => {
    const { tasks, approvals } = world();
    const client = fake_client({
      listTasks: () => ({ tasks }),
      listApprovals: () => ({ approvals }),
      getTask: () => Promise.reject(new Error('gone')),
      getActivity: () => ({ at: '2025-01-01T10:00:00.000Z', slots: [], endpoints: [],
        queue: [{ taskId: 'wait', position: 1, guestId: null, priority: 2, reason: 'slot', detail: 'both workers are busy' }] }),
    });
    await mount(
      <>
        <StatusLine mode="auto_edit" taskId={null} />
        <AppMenu route={{ view: 'conversation', taskId: null }} navigate={vi.fn()} onNewSession={vi.fn()} onShortcuts={vi.fn()} />
        <AgentsScreen />
        <ActivityScreen />
        <InboxScreen />
      </>,
      client,
    );
    const status = await screen.findByRole('contentinfo', { name: 'Status line' });
    const agents = document.querySelector('.agents') as HTMLElement;
    const places: [string, () => Promise<unknown>][] = [
      ['status line: running', () => within(status).findByText('2 running')],
      ['agents header', () => within(agents).findByText('1 working · 3 waiting for you · 1 paused · 1 queued · 1 worker + Claude')],
      ['agents inbox button', () => within(agents).findByRole('button', { name: 'Inbox · 6 need you' })],
      ['activity header', () => screen.findByText('2 running · 1 queued')],
      ['inbox header', () => within(screen.getByRole('region', { name: 'Inbox' })).findByText('6 need you')],
    ];
    for (const [place, find] of places) await expect(find(), place).resolves.toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Menu' }));
    const menu = screen.getByRole('menu', { name: 'Menu' });
    expect(within(menu).getByRole('menuitem', { name: /^Agents/ })).toHaveTextContent('Agents2 running');
    expect(within(menu).getByRole('menuitem', { name: /^Inbox/ })).toHaveTextContent('Inbox6');
  });
});
