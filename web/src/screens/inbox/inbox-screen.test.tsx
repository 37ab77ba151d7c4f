import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { approval, task } from '../../model/fixtures';
import type { Approval, Task } from '../../model/records';
import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { InboxScreen } from './inbox-screen';
import { MentionsSection } from './mentions-section';

const failed = (id: string) => task({ id, title: `Task ${id}`, state: 'failed', stateReason: 'The tests kept failing' });

function mount(tasks: Task[], approvals: Approval[] = [], extra: Record<string, (...a: never[]) => unknown> = {}) {
  // the reply holds every dismissal still current, those made before too
  const held: unknown[] = [];
  const client = fake_client({
    dismissInbox: (items: { taskId?: string; approvalId?: string }[]) => {
      for (const i of items) {
        held.push({
          key: i.approvalId ? `approval:${i.approvalId}` : `task:${i.taskId}`,
          approvalId: i.approvalId ?? null,
          taskId: i.taskId ?? 't0',
          state: i.taskId ? (tasks.find((t) => t.id === i.taskId)?.state ?? null) : null,
          dismissedAt: '2025-01-01T10:00:00.000Z',
          by: 'owner',
        });
      }
      return { dismissals: [...held] };
    },
    restoreInbox: () => ({ dismissals: [] }),
    listSocialMentions: () => ({ mentions: [] }),
    ...extra,
  });
  const store = new VantrelStore(client);
  store.set({ status: 'online', tasks, approvals });
  const opened: string[] = [];
  render(
    <StoreProvider store={store}>
      <InboxScreen onOpenTask={(id) => opened.push(id)} />
    </StoreProvider>,
  );
  return { client, store, opened };
}

const dismissed = (client: ReturnType<typeof fake_client>) => client.calls.filter(([n]) => n === 'dismissInbox').map(([, a]) => a[0]);

describe('InboxScreen', () => {
  it('dismisses a single failure at once', async () => {
    const { client } = mount([failed('t1'), task({ id: 't2', state: 'blocked_on_user', stateReason: 'Waiting for your answer' })]);
    expect(screen.getByText('2 need you')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss failures' }));
    await waitFor(() => expect(dismissed(client)).toEqual([[{ taskId: 't1' }]]));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(await screen.findByText('1 need you')).toBeTruthy();
  });

  it('gives the keyboard to the next entry as one is dismissed, the one before at the end, then the list', async () => {
    mount([failed('t1'), failed('t2'), failed('t3')]);
    const button = (id: string) => screen.getByRole('button', { name: `Dismiss: Task ${id}` });
    const dismiss = async (id: string) => {
      button(id).focus();
      fireEvent.click(button(id));
      await waitFor(() => expect(screen.queryByRole('button', { name: `Dismiss: Task ${id}` })).toBeNull());
    };
    await dismiss('t2');
    expect(document.activeElement).toBe(button('t3'));
    await dismiss('t3');
    expect(document.activeElement).toBe(button('t1'));
    await dismiss('t1');
    expect(document.activeElement).toBe(screen.getByRole('region', { name: 'Inbox entries' }));
  });

  it('asks first with two failures, on the failures only', async () => {
    const { client } = mount([failed('t1'), failed('t2'), task({ id: 't3', state: 'blocked_on_user', stateReason: 'Waiting' })]);
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss failures' }));
    const dialog = screen.getByRole('alertdialog', { name: 'Clear the inbox' });
    expect((within(dialog).getByRole('combobox', { name: 'Which items' }) as HTMLSelectElement).value).toBe('notifications');
    expect(within(dialog).getByText('Dismisses 2 notifications.')).toBeTruthy();
    expect(client.count('dismissInbox')).toBe(0);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Clear 2' }));
    await waitFor(() => expect(dismissed(client)).toEqual([[{ taskId: 't1' }, { taskId: 't2' }]]));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
  });

  it('clears one task’s entries through the dialog and restores them from the cleared list', async () => {
    const t1 = task({ id: 't1', title: 'Ship it', state: 'awaiting_approval' });
    const { client } = mount([t1, failed('t2')], [approval({ id: 'a1', taskId: 't1', action: 'deliver_branch' })]);
    fireEvent.click(screen.getByRole('button', { name: 'Clear…' }));
    const dialog = screen.getByRole('alertdialog', { name: 'Clear the inbox' });
    expect(within(dialog).getByRole('button', { name: 'Clear 2' })).toBeTruthy();
    fireEvent.change(within(dialog).getByRole('combobox', { name: 'From which task' }), { target: { value: 't1' } });
    expect(within(dialog).getByText('Hides 1 approval from the inbox: it stays pending on its task. Nothing is approved, rejected or answered.')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Clear 1' }));
    await waitFor(() => expect(dismissed(client)).toEqual([[{ approvalId: 'a1' }]]));

    fireEvent.click(await screen.findByRole('button', { name: '1 cleared · Show' }));
    expect(screen.getByText('Ship it · approval')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Restore: Ship it' }));
    await waitFor(() => expect(client.calls.filter(([n]) => n === 'restoreInbox').map(([, a]) => a[0])).toEqual([[{ approvalId: 'a1' }]]));
  });

  it('shows an error when dismissing fails', async () => {
    mount([failed('t1')], [], {
      dismissInbox: () => {
        throw new Error('The Supervisor refused');
      },
    });
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss: Task t1' }));
    expect((await screen.findByRole('alert')).textContent).toBe('The Supervisor refused');
  });

  it('opens an entry’s task from its head; a chat’s approval without a task cannot be opened', () => {
    const { opened } = mount([failed('t1')], [approval({ id: 'a9', taskId: 'gone', chatId: 'c1', action: 'run_command' })]);
    const chat = screen.getByRole('button', { name: /^In a chat/ });
    expect((chat as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: /Task t1 The tests kept failing/ }));
    expect(opened).toEqual(['t1']);
    expect(screen.getByRole('button', { name: 'Hide: In a chat' }).getAttribute('title')).toBe(
      'Hides it from the inbox. It stays pending on its task; nothing is approved or rejected.',
    );
  });

  it('says all clear with no entries', () => {
    mount([task({ id: 't1', state: 'done' })]);
    expect(screen.getByText('All clear')).toBeTruthy();
    expect(screen.getByText('Nothing needs you')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Clear…' })).toBeNull();
  });
});

const mention = (id: string, url: string | null) => ({
  id, account: 'brand', platform: 'bluesky', kind: 'comment', authorName: `@${id}`, authorId: id, text: `Hello from ${id}`,
  url, createdAt: '2025-01-01T10:00:00.000Z', receivedAt: '2025-01-01T10:00:00.000Z', status: 'open', replyActionId: null,
});

function mountMentions(impls: Record<string, (...a: never[]) => unknown>) {
  const client = fake_client(impls);
  const store = new VantrelStore(client);
  store.set({ status: 'online' });
  const view = render(
    <StoreProvider store={store}>
      <MentionsSection />
    </StoreProvider>,
  );
  return { client, view };
}

describe('MentionsSection', () => {
  it('links only web addresses, asks to send a reply and reads the list again', async () => {
    let open = [mention('ana', 'https://bsky.example/post/1'), mention('odd', 'javascript:alert(1)')];
    const { client } = mountMentions({
      listSocialMentions: () => ({ mentions: open }),
      replyToMention: () => {
        open = open.slice(1);
        return {};
      },
    });
    const section = await screen.findByRole('region', { name: 'Mentions and comments' });
    const links = within(section).getAllByRole('link');
    expect(links.map((l) => [l.textContent, l.getAttribute('href')])).toEqual([['Open on bluesky', 'https://bsky.example/post/1']]);
    fireEvent.click(within(section).getAllByRole('button', { name: 'Reply…' })[0]!);
    const box = within(section).getByRole('textbox', { name: 'Reply to @ana' });
    expect(document.activeElement).toBe(box);
    fireEvent.change(box, { target: { value: 'Yes, on phones too' } });
    fireEvent.click(within(section).getByRole('button', { name: 'Ask to send' }));
    expect(await within(section).findByText('Reply waiting for approval above (unless a rule allows it).')).toBeTruthy();
    expect(client.calls.filter(([n]) => n === 'replyToMention').map(([, a]) => a)).toEqual([['ana', { text: 'Yes, on phones too' }]]);
    await waitFor(() => expect(within(section).queryByText('Hello from ana')).toBeNull());
    expect(client.count('listSocialMentions')).toBe(2);
  });

  it('counts a failed read as none and shows nothing', async () => {
    const { client, view } = mountMentions({
      listSocialMentions: () => {
        throw new Error('no social accounts');
      },
    });
    await waitFor(() => expect(client.count('listSocialMentions')).toBe(1));
    expect(view.container.textContent).toBe('');
  });
});
