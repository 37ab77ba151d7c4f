import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Task } from '../../model/records';
import { fake_client, type FakeClient } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { Sidebar } from './sidebar';

const task = (id: string, min: number) =>
  ({ id, title: `Task ${id}`, repo: 'web', state: 'done', createdAt: '2026-03-01T10:00:00Z', updatedAt: new Date(Date.UTC(2026, 2, 1, 10, min)).toISOString() }) as Task;

function mount(client: FakeClient, tasks: Task[], { openId = null as string | null, onNewSession = vi.fn() } = {}) {
  const store = new VantrelStore(client);
  store.set({ status: 'online', tasks });
  render(
    <StoreProvider store={store}>
      <Sidebar layout="standard" tab="solo" onTab={vi.fn()} route={{ view: 'conversation', taskId: openId }} navigate={vi.fn()} onNewSession={onNewSession} />
    </StoreProvider>,
  );
  return store;
}

const flush = () => act(async () => {});

async function archive(title: string) {
  fireEvent.click(screen.getByRole('button', { name: `Menu for ${title}` }));
  fireEvent.click(screen.getByRole('menuitem', { name: 'Archive' }));
  await flush();
}

describe('Sidebar archive', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] }));
  afterEach(() => vi.useRealTimers());

  it('shows the undo bar for the second of two archives within 6 s, for 6 s once the focus is elsewhere', async () => {
    const client = fake_client({ archiveSession: () => ({}), listMemory: () => ({ books: [], pending: [] }) });
    mount(client, [task('a', 1), task('b', 2), task('c', 3)]);
    await archive('Task a');
    expect(screen.getByRole('status')).toHaveTextContent('Archived “Task a”');
    act(() => screen.getByRole('button', { name: 'Menu for Task c' }).focus());
    await act(async () => vi.advanceTimersByTime(4000));
    await archive('Task b');
    expect(screen.getByRole('status')).toHaveTextContent('Archived “Task b”');
    expect(screen.queryByText('Archived “Task a”')).toBeNull();
    act(() => screen.getByRole('button', { name: 'Menu for Task c' }).focus());
    await act(async () => vi.advanceTimersByTime(5999));
    expect(screen.getByText('Archived “Task b”')).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.queryByText('Archived “Task b”')).toBeNull();
  });

  it('gives the focus of an archived row to Undo, keeps the bar while it has the focus, and gives it to the restored row', async () => {
    const client = fake_client({
      archiveSession: () => ({}),
      unarchiveSession: () => ({}),
      listTasks: () => ({ tasks: [task('a', 1), task('b', 2)] }),
      listMemory: () => ({ books: [], pending: [] }),
    });
    mount(client, [task('a', 1), task('b', 2)]);
    await archive('Task a');
    const undo = screen.getByRole('button', { name: 'Undo' });
    expect(document.activeElement).toBe(undo);
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(screen.getByRole('status')).toHaveTextContent('Archived “Task a”');

    // Leaving the bar gives it the full time again, from then.
    act(() => screen.getByRole('button', { name: 'Menu for Task b' }).focus());
    await act(async () => vi.advanceTimersByTime(5999));
    expect(screen.getByRole('status')).toBeInTheDocument();
    act(() => undo.focus());
    fireEvent.click(undo);
    await flush();
    await flush();
    expect(screen.queryByRole('status')).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('link', { name: /Task a/ }));
  });

  it('undoes an archive and shows a failed archive under its row until OK', async () => {
    let fail = true;
    const client = fake_client({
      archiveSession: () => {
        if (fail) throw new Error('The disk is full');
        return {};
      },
      unarchiveSession: () => ({}),
      listTasks: () => ({ tasks: [task('a', 1)] }),
      listMemory: () => ({ books: [], pending: [] }),
    });
    mount(client, [task('a', 1)]);
    await archive('Task a');
    const row = screen.getByRole('link', { name: /Task a/ }).closest('li')!;
    const alert = within(row).getByRole('alert');
    expect(alert).toHaveTextContent('The disk is full');
    fireEvent.click(within(alert).getByRole('button', { name: 'OK' }));
    expect(within(row).queryByRole('alert')).toBeNull();

    fail = false;
    await archive('Task a');
    expect(screen.queryByRole('link', { name: /Task a/ })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Undo' }));
    await flush();
    await flush();
    expect(client.count('unarchiveSession')).toBe(1);
    expect(screen.getByRole('link', { name: /Task a/ })).toBeInTheDocument();
    expect(screen.queryByRole('status')).toBeNull();
  });
});

describe('Sidebar delete', () => {
  // The open session deleted leaves nothing to show: a new session opens, as a deleted chat opens a new chat.
  it.each([
    ['the open session starts a new one', 'b', 1],
    ['another session leaves the open one', 'a', 0],
  ])('deleting %s', async (_, deleted, opened) => {
    const client = fake_client({ deleteSession: (id: string) => ({ sessionId: id, taskIds: [id] }), listMemory: () => ({ books: [], pending: [] }) });
    const onNewSession = vi.fn();
    mount(client, [task('a', 1), task('b', 2)], { openId: 'b', onNewSession });
    fireEvent.click(screen.getByRole('button', { name: `Menu for Task ${deleted}` }));
    fireEvent.click(screen.getByRole('menuitem', { name: /^Delete/ }));
    fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Delete thread' }));
    await vi.waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(client.calls.find(([n]) => n === 'deleteSession')?.[1]).toEqual([deleted]);
    expect(onNewSession).toHaveBeenCalledTimes(opened);
  });
});

describe('Sidebar projects', () => {
  afterEach(() => localStorage.clear());

  it('folds a project into the shell prefs and removes it after an inline confirmation, showing a failure there', async () => {
    let refuse = true;
    const client = fake_client({
      removeRepo: () => {
        if (refuse) throw new Error('A schedule uses web');
        return { removed: 'web', restartRequired: true };
      },
      listMemory: () => ({ books: [], pending: [] }),
    });
    mount(client, [task('a', 1)]);
    const group = screen.getByRole('region', { name: 'web' });
    fireEvent.click(within(group).getByRole('button', { name: /web/, expanded: true }));
    expect(JSON.parse(localStorage.getItem('vantrel.shell') ?? '{}').collapsed).toEqual(['web']);
    expect(within(group).queryByRole('link')).toBeNull();
    expect(within(group).getByTitle('Show web')).toHaveTextContent('1');

    fireEvent.click(within(group).getByRole('button', { name: 'web menu' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Remove project…' }));
    const confirm = screen.getByRole('group', { name: 'Remove web' });
    expect(confirm).toHaveTextContent('Remove web from Vantrel? Your files on disk are not deleted');
    fireEvent.click(within(confirm).getByRole('button', { name: 'Remove project' }));
    await flush();
    expect(within(confirm).getByRole('alert')).toHaveTextContent('A schedule uses web');
    refuse = false;
    fireEvent.click(within(confirm).getByRole('button', { name: 'Remove project' }));
    await flush();
    expect(client.calls.filter(([n]) => n === 'removeRepo').map(([, a]) => a[0])).toEqual(['web', 'web']);
    expect(screen.queryByRole('group', { name: 'Remove web' })).toBeNull();
  });
});
