import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { task } from '../../model/fixtures';
import type { Task } from '../../model/records';
import { fake_client } from '../../store/fake-client';
import { AgentsScreen, tasks_to_load } from './agents-screen';
import { mount_screen } from './test-mount.fixture';

const NOW = Date.parse('2026-01-01T10:00:00.000Z');
const at = (minutesAgo: number) => new Date(NOW - minutesAgo * 60_000).toISOString();

describe('which details the agents screen loads', () => {
  it('loads the shown tasks and at most 20 recent ones updated within the hour, each once', () => {
    const recent = Array.from({ length: 25 }, (_, i) => task({ id: `r${i}`, state: 'done', updatedAt: at(i) }));
    const old = task({ id: 'old', state: 'done', updatedAt: at(61) });
    const shown = [task({ id: 'run', updatedAt: at(300) }), recent[0]!];
    const ids = tasks_to_load(shown, [old, ...recent], NOW);
    // "old" takes one of the first 20 places but is past the hour; r19 and later are beyond the first 20.
    expect(ids).toEqual(['run', 'r0', ...Array.from({ length: 18 }, (_, i) => `r${i + 1}`)]);
  });
});

function world(): Task[] {
  return [
    task({ id: 'a', title: 'Running one', state: 'in_progress' }),
    task({ id: 'b', title: 'Asks you', state: 'blocked_on_user', stateReason: 'Which provider?' }),
    task({ id: 'c', title: 'Paused one', state: 'in_progress', pausedAt: at(1) }),
    task({ id: 'd', title: 'Queued one', state: 'inbox' }),
    task({ id: 'e', title: 'Finished', state: 'done' }),
  ];
}

describe('agents screen', () => {
  it('orders cards by status, filters them, and says what it counts', async () => {
    const client = fake_client({ listTasks: () => ({ tasks: world() }), getTask: () => Promise.reject(new Error('gone')) });
    await mount_screen(<AgentsScreen />, client);
    await screen.findByRole('article', { name: 'Running one' });
    expect(screen.getAllByRole('article').map((a) => a.getAttribute('aria-label'))).toEqual(['Running one', 'Asks you', 'Paused one', 'Queued one']);
    expect(screen.getByText('1 working · 1 waiting for you · 1 paused · 1 queued · 1 worker + Claude')).toBeTruthy();
    expect(within(screen.getByRole('article', { name: 'Asks you' })).getByText('Which provider?')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Working' }));
    expect(screen.getAllByRole('article').map((a) => a.getAttribute('aria-label'))).toEqual(['Running one', 'Paused one']);
    fireEvent.click(screen.getByRole('button', { name: 'Waiting' }));
    expect(screen.getAllByRole('article').map((a) => a.getAttribute('aria-label'))).toEqual(['Asks you']);
  });

  it('shows a failed Stop under its card and leaves the task as it was', async () => {
    const client = fake_client({
      listTasks: () => ({ tasks: world() }),
      stopTask: () => {
        throw new Error('The worker did not answer');
      },
    });
    await mount_screen(<AgentsScreen />, client);
    const card = await screen.findByRole('article', { name: 'Queued one' });
    fireEvent.click(within(card).getByRole('button', { name: 'Stop' }));
    expect((await within(card).findByRole('alert')).textContent).toBe('The worker did not answer');
    await waitFor(() => expect((within(card).getByRole('button', { name: 'Stop' }) as HTMLButtonElement).disabled).toBe(false));
    expect(within(card).getByText('Starts when a worker is free.')).toBeTruthy();
  });

  it('with no card says nothing waits, in the words of the filter', async () => {
    await mount_screen(<AgentsScreen />, fake_client({ listTasks: () => ({ tasks: [task({ id: 'e', state: 'done' })] }) }));
    expect(await screen.findByText('No agent is working')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Waiting' }));
    expect(screen.getByText('Nothing is waiting for you')).toBeTruthy();
    expect(screen.getByText('The queue is empty.')).toBeTruthy();
  });
});
