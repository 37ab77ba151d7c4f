import { act, fireEvent, render, screen, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { chatMemoryLineSchema, chatSchema, type ChatConnections } from '../../api/records/chat';
import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { ChatMessages } from './chat-messages';
import { mail_chip_text, MailConnections, new_chat_connections } from './mail-connections';
import { MemoryNotes } from './memory-notes';

type Impl = (...a: never[]) => unknown;

function mount(element: ReactElement, impl: Record<string, Impl> = {}) {
  const client = fake_client(impl);
  const store = new VantrelStore(client);
  const view = render(<StoreProvider store={store}>{element}</StoreProvider>);
  return { client, store, view };
}
const calls = (client: ReturnType<typeof fake_client>, name: string) => client.calls.filter(([n]) => n === name).map(([, a]) => a);
const settle = () => act(async () => {});

afterEach(() => vi.useRealTimers());

const line = (over: object) =>
  chatMemoryLineSchema.parse({ id: 'n1', kind: 'fact', text: 'Lives in Porto', project: null, action: 'saved', memoryId: null, ...over });

describe('memory notes', () => {
  it('link a note to the memory settings and label each button with its text', () => {
    const onAction = vi.fn();
    render(<MemoryNotes notes={[line({ state: 'waiting', action: 'ask' })]} onAction={onAction} onView={async () => null} />);
    expect(screen.getByRole('link', { name: 'Lives in Porto' })).toHaveAttribute('href', '#/settings/memory');
    fireEvent.click(screen.getByRole('button', { name: "Don't save: Lives in Porto" }));
    expect(onAction).toHaveBeenCalledWith('n1', 'dismiss');
  });

  it.each([
    ['its body', 'Step 1', 'Step 1'],
    ['nothing: it is gone', null, 'This how-to is gone.'],
  ])('view of a how-to shows Loading… and then %s, and a second press folds it', async (_name, body, shown) => {
    let answer: (text: string | null) => void = () => {};
    const onView = () => new Promise<string | null>((resolve) => (answer = resolve));
    render(<MemoryNotes notes={[line({ kind: 'howto', text: 'Release', state: 'waiting', action: 'ask', howto: { slug: 'release' } })]} onAction={() => {}} onView={onView} />);
    expect(screen.queryByRole('link')).toBeNull();
    const view = screen.getByRole('button', { name: 'View: Release' });
    fireEvent.click(view);
    screen.getByText('Loading…');
    await act(async () => answer(body));
    screen.getByText(shown);
    fireEvent.click(view);
    expect(screen.queryByText(shown)).toBeNull();
  });

  it('a kept note that dropped another says which', () => {
    render(<MemoryNotes notes={[line({ dropped: { text: 'Old note', kind: 'fact', project: null } })]} onAction={() => {}} onView={async () => null} />);
    screen.getByText('(Dropped to make room: Old note)');
    screen.getByRole('button', { name: 'Undo: Lives in Porto' });
  });
});

const mailbox = (name: string, auth: 'password' | 'oauth') => ({
  name, address: `${name}@example.com`, imapHost: 'i', smtpHost: 's', connected: true, folders: [], automations: [], auth, oauth: null,
});

describe('mail connections', () => {
  const conn = (over: Partial<ChatConnections>): ChatConnections => ({ available: true, reason: null, noAccounts: false, intro: null, accounts: [], ask: null, ...over });
  const account = (on: boolean) => ({ account: 'a', address: 'a@x', provider: 'imap' as const, on, state: on ? ('on' as const) : ('off' as const), note: null });

  it.each([
    ['no accounts', conn({ noAccounts: true }), 'Mail: none connected'],
    ['two on of three', conn({ accounts: [account(true), account(true), account(false)] }), 'Mail · 2'],
    ['none on', conn({ accounts: [account(false)] }), 'Mail'],
    ['not known yet', null, 'Mail'],
  ])('the chip with %s reads %s', (_name, c, text) => {
    expect(mail_chip_text(c)).toBe(text);
  });

  it('a new chat offers one switch per mailbox, on when pending, and keeps the pending set', async () => {
    expect(new_chat_connections([mailbox('work', 'oauth'), mailbox('home', 'password')], ['home']).accounts.map((a) => [a.account, a.provider, a.on])).toEqual([
      ['work', 'google', false],
      ['home', 'imap', true],
    ]);
    const pending: string[][] = [];
    const { client } = mount(<MailConnections chatId={null} pending={['home']} onPending={(p) => pending.push(p)} />, {
      listMailboxes: () => ({ mailboxes: [mailbox('work', 'oauth'), mailbox('home', 'password')] }),
    });
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Connections. Mail · 1' }));
    fireEvent.click(screen.getByRole('switch', { name: 'Mail account work' }));
    expect(pending).toEqual([['home', 'work']]);
    expect(calls(client, 'setChatConnection')).toEqual([]);
  });

  it('an existing chat switches through the Supervisor, answers the cloud ask, and reads again on closing', async () => {
    const asked = conn({ accounts: [{ ...account(false), state: 'ask' }], ask: { account: 'a', provider: 'claude', question: 'Let Claude read mail from a?' } });
    const { client } = mount(<MailConnections chatId="c1" pending={[]} onPending={() => {}} />, {
      getChatConnections: () => conn({ accounts: [account(false)], intro: 'Pick one' }),
      setChatConnection: (_id: never, body: { cloud?: string }) => (body.cloud ? conn({ accounts: [account(true)] }) : asked),
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Connections. Mail' }));
    await settle();
    const pop = screen.getByRole('dialog', { name: 'Connections' });
    within(pop).getByText('Pick one');
    fireEvent.click(within(pop).getByRole('switch', { name: 'Mail account a' }));
    await settle();
    fireEvent.click(within(pop).getByRole('button', { name: 'Allow for this chat' }));
    await settle();
    expect(calls(client, 'setChatConnection')).toEqual([
      ['c1', { account: 'a', on: true }],
      ['c1', { account: 'a', cloud: 'allow' }],
    ]);
    screen.getByRole('button', { name: 'Connections. Mail · 1' });
    const reads = calls(client, 'getChatConnections').length;
    fireEvent.keyDown(pop, { key: 'Escape' });
    await settle();
    expect(calls(client, 'getChatConnections').length).toBe(reads + 1);
    expect(screen.getByRole('button', { name: /^Connections\./ })).toHaveFocus();
  });
});

describe('the messages', () => {
  const CHAT = chatSchema.parse({
    id: 'c1', title: 'T', model: 'local:a', modelName: 'a', replying: false, messages: 3, archivedAt: null,
    createdAt: '2026-01-01T00:00:00Z', updatedAt: '2026-01-01T00:00:00Z',
  });
  const message = (id: string, role: 'user' | 'assistant' | 'note', text: string, over: object = {}) => ({
    id, chatId: 'c1', role, text, model: role === 'assistant' ? 'local:a' : null, thinking: null, status: 'done' as const, error: null,
    offerModel: null, attachments: [], toolCalls: [], files: [], memory: [], inputTokens: 0, outputTokens: 0, costUsd: 0,
    createdAt: '2026-01-01T00:00:00Z', endedAt: null, ...over,
  });

  it('mark the route message for 2,500 ms', async () => {
    vi.useFakeTimers();
    Element.prototype.scrollIntoView = vi.fn();
    mount(<ChatMessages chat={CHAT} messages={[message('m1', 'user', 'Hi'), message('m2', 'assistant', 'Hello')]} models={[]} messageId="m2" onChanged={() => {}} />);
    const marked = () => document.querySelector('.chat-msg.is-focused')?.getAttribute('data-message-id') ?? null;
    expect(marked()).toBe('m2');
    await act(async () => vi.advanceTimersByTime(2_499));
    expect(marked()).toBe('m2');
    await act(async () => vi.advanceTimersByTime(1));
    expect(marked()).toBeNull();
  });

  it.each([
    ['a failed reply with another model offered', { status: 'failed', error: 'The model is down.', offerModel: 'local:b' }, 'The model is down. Try b instead.'],
    ['a stopped reply', { status: 'stopped', error: null }, 'Half an answer (stopped)'],
    ['a streaming reply with no text and the chat reading', { status: 'streaming' }, 'Reading notes.md…'],
  ])('show %s', (_name, over, text) => {
    mount(<ChatMessages chat={{ ...CHAT, activity: 'Reading notes.md' }} messages={[message('m1', 'user', 'Hi'), message('m2', 'assistant', over.status === 'streaming' ? '' : 'Half an answer', over)]} models={[]} onChanged={() => {}} />);
    screen.getByText(text);
  });

  it('show a note, the user’s attachments and who described them', () => {
    const described = { text: 'A cat', by: 'x', byName: 'Claude', forName: 'Alpha', hash: 'h' };
    mount(
      <ChatMessages
        chat={CHAT}
        messages={[
          message('m0', 'note', 'Switched to Alpha'),
          message('m1', 'user', 'Look', { attachments: [{ name: 'cat.png', mediaType: 'image/png', kind: 'image', description: described }, { name: 'a.pdf', mediaType: 'application/pdf', kind: 'document' }] }),
        ]}
        models={[]}
        onChanged={() => {}}
      />,
    );
    screen.getByText('Switched to Alpha');
    const bubble = screen.getByRole('group', { name: 'Your message' });
    within(bubble).getByText('Image: cat.png · File: a.pdf');
    within(bubble).getByText('Described for Alpha by Claude');
  });
});
