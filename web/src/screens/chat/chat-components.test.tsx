import { act, fireEvent, render, screen, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { chatModelSchema, chatSchema, type ChatModel } from '../../api/records/chat';
import { approval } from '../../model/fixtures';
import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { ChatComposer } from './chat-composer';
import { ChatFiles } from './chat-files';
import { ChatHeader } from './chat-header';
import { ChatView } from './chat-view';
import { MailDraftCard } from './mail-draft-card';
import { ModelList } from './model-list';

type Impl = (...a: never[]) => unknown;

const NO_MAIL = { available: true, reason: null, noAccounts: true, intro: null, accounts: [], ask: null };

function mount(element: ReactElement, impl: Record<string, Impl> = {}) {
  const client = fake_client({ getChatConnections: () => NO_MAIL, listRoles: () => ({ claudeMode: null }), ...impl });
  const store = new VantrelStore(client);
  render(<StoreProvider store={store}>{element}</StoreProvider>);
  return client;
}

const calls = (client: ReturnType<typeof fake_client>, name: string) => client.calls.filter(([n]) => n === name).map(([, a]) => a);
const settle = () => act(async () => {});

afterEach(() => {
  vi.unstubAllGlobals();
  delete (window as { __VANTREL_SHELL__?: unknown }).__VANTREL_SHELL__;
  localStorage.clear();
});

const CHAT = chatSchema.parse({
  id: 'c1', title: 'Notes', model: 'local:a', modelName: 'a', replying: false, tools: true, thinking: 'normal', messages: 2,
  archivedAt: null, createdAt: '2026-01-01T00:00:00Z', updatedAt: '2026-01-01T00:00:00Z',
});
const model = (over: Partial<ChatModel>): ChatModel =>
  chatModelSchema.parse({ ref: 'local:a', name: 'a', kind: 'local', line: '', seesImages: false, streams: true, contextTokens: null, ...over });
const MODELS = [model({ ref: 'local:a', name: 'Alpha' }), model({ ref: 'local:b', name: 'Beta' })];

const DRAFT = {
  approvalId: 'ap1', account: 'support', from: 'support@example.com', to: ['ana@example.com'], cc: [], subject: 'Plan', body: 'Hi',
  inReplyTo: null, attachments: [], newRecipients: [] as string[], readFrom: [], canSend: true,
};

describe('the mail draft card', () => {
  it.each([
    ['to someone new: asks before saving and sends confirmed', ['new@example.com'], true],
    ['to known people: saves at once and sends unconfirmed', [], false],
  ])('%s', async (_name, fresh, confirmed) => {
    const client = mount(<MailDraftCard approval={approval({ id: 'ap1', taskId: 'c1', chatId: 'c1', action: 'email_draft', risk: 'low' })} chatId="c1" />, {
      listChatMailDrafts: () => ({ drafts: [{ ...DRAFT, newRecipients: fresh }] }),
      decideApproval: (id: never) => approval({ id, status: 'approved' }),
      sendChatMailDraft: () => ({ result: 'sent', folder: 'Sent' }),
    });
    await screen.findByText('ana@example.com');
    fireEvent.click(screen.getByRole('button', { name: 'Save as draft' }));
    await settle();
    if (fresh.length > 0) {
      expect(calls(client, 'decideApproval')).toEqual([]);
      screen.getByText(`This goes to someone new (${fresh[0]}). Save it as a draft anyway? Nothing is sent.`);
      fireEvent.click(screen.getByRole('button', { name: 'Not yet' }));
    }
    fireEvent.click(screen.getByRole('button', { name: 'Send…' }));
    const question = screen.getByRole('group', { name: 'Send it now?' });
    expect(question.textContent).toContain(
      `Send this email now from support to ana@example.com${fresh.length ? `, including someone new (${fresh[0]})` : ''}? It goes out at once.`,
    );
    fireEvent.click(within(question).getByRole('button', { name: 'Send it now' }));
    await settle();
    expect(calls(client, 'sendChatMailDraft')).toEqual([['c1', 'ap1', { confirmed }]]);
    expect(calls(client, 'decideApproval')).toEqual(fresh.length ? [] : [['ap1', { decision: 'approve' }]]);
  });

  it('a high-risk draft to known people asks before saving without naming anyone new', async () => {
    const client = mount(<MailDraftCard approval={approval({ id: 'ap1', taskId: 'c1', chatId: 'c1', action: 'email_draft', risk: 'high' })} chatId="c1" />, {
      listChatMailDrafts: () => ({ drafts: [DRAFT] }),
      decideApproval: (id: never) => approval({ id, status: 'approved' }),
    });
    await screen.findByText('ana@example.com');
    fireEvent.click(screen.getByRole('button', { name: 'Save as draft' }));
    screen.getByText('This is marked high risk. Save it as a draft anyway? Nothing is sent.');
    fireEvent.click(screen.getByRole('button', { name: 'Yes, save it' }));
    await settle();
    expect(calls(client, 'decideApproval')).toEqual([['ap1', { decision: 'approve' }]]);
  });

  it('before the draft is found a high-risk request cannot be saved; an error re-enables the buttons', async () => {
    mount(<MailDraftCard approval={approval({ id: 'ap1', taskId: 'c1', chatId: 'c1', action: 'email_draft', risk: 'high', summary: 'Mail Ana' })} chatId="c1" />, {
      listChatMailDrafts: () => ({ drafts: [] }),
      decideApproval: () => Promise.reject(new Error('The Supervisor said no')),
    });
    await screen.findByText('Mail Ana');
    expect(screen.getByRole('button', { name: 'Save as draft' })).toBeDisabled();
    fireEvent.click(screen.getByRole('button', { name: 'Don’t' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('The Supervisor said no');
    expect(screen.getByRole('button', { name: 'Don’t' })).toBeEnabled();
  });

  it('an edit is sent split and trimmed, and Done editing waits for an address, a subject and a message', async () => {
    const client = mount(<MailDraftCard approval={approval({ id: 'ap1', taskId: 'c1', chatId: 'c1', action: 'email_draft' })} chatId="c1" />, {
      listChatMailDrafts: () => ({ drafts: [DRAFT] }),
      editChatMailDraft: () => DRAFT,
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Edit' }));
    const field = (name: string) => screen.getByRole('textbox', { name });
    const done = screen.getByRole('button', { name: 'Done editing' });
    fireEvent.change(field('To'), { target: { value: ' ;, ' } });
    expect(done).toBeDisabled();
    fireEvent.change(field('To'), { target: { value: 'a@x.io; b@x.io\nc@x.io' } });
    fireEvent.change(field('Subject'), { target: { value: '  New plan ' } });
    expect(done).toBeEnabled();
    fireEvent.click(done);
    await settle();
    expect(calls(client, 'editChatMailDraft')).toEqual([['c1', 'ap1', { to: ['a@x.io', 'b@x.io', 'c@x.io'], cc: [], subject: 'New plan', body: 'Hi' }]]);
  });
});

describe('a reply’s files', () => {
  const FILES = ['notes.md', 'run.sh', 'Tool.AppImage', 'start.desktop', 'app.JAR', 'setup.exe', 'go.run', 'fw.bin', 'data.csv'].map((name) => ({ name, size: 10, mediaType: 'text/plain' }));

  it('in the shell are saved and opened through it, and only names the desktop would not run are opened', async () => {
    (window as { __VANTREL_SHELL__?: unknown }).__VANTREL_SHELL__ = { version: '1' };
    const fetches: { url: string; body: unknown }[] = [];
    vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
      fetches.push({ url, body: JSON.parse(String(init.body)) });
      return new Response(JSON.stringify(url.endsWith('/save') ? { saved: '/home/me/run.sh' } : { opened: true }), { status: 200 });
    });
    mount(<ChatFiles chatId="c1" files={FILES} />);
    const opened = screen.getAllByRole('button', { name: /^Open / }).map((b) => b.getAttribute('aria-label'));
    expect(opened).toEqual(['Open notes.md', 'Open data.csv']);
    fireEvent.click(screen.getByRole('button', { name: 'Save run.sh' }));
    expect(await screen.findByRole('status')).toHaveTextContent('Saved to /home/me/run.sh');
    fireEvent.click(screen.getByRole('button', { name: 'Open notes.md' }));
    await settle();
    expect(fetches).toEqual([
      { url: '/__vantrel/shell/save', body: { path: '/api/v1/chats/c1/file?name=run.sh', name: 'run.sh' } },
      { url: '/__vantrel/shell/open', body: { path: '/api/v1/chats/c1/file?name=notes.md', name: 'notes.md' } },
    ]);
  });

  it('in the shell shows a refusal of the opener as an alert', async () => {
    (window as { __VANTREL_SHELL__?: unknown }).__VANTREL_SHELL__ = { version: '1' };
    vi.stubGlobal('fetch', async () => new Response(JSON.stringify({ error: 'bad_request', message: 'This file could run as a program' }), { status: 400 }));
    mount(<ChatFiles chatId="c1" files={FILES.slice(0, 1)} />);
    fireEvent.click(screen.getByRole('button', { name: 'Open notes.md' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('This file could run as a program');
  });

  it('in a browser are downloaded from the API and never opened', async () => {
    const created: Blob[] = [];
    vi.stubGlobal('URL', Object.assign(Object.create(URL), { createObjectURL: (b: Blob) => (created.push(b), 'blob:x'), revokeObjectURL: () => {} }));
    const client = mount(<ChatFiles chatId="c1" files={FILES.slice(0, 2)} />, { chatFileBytes: () => new Uint8Array([35, 33]) });
    expect(screen.queryAllByRole('button', { name: /^Open / })).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Save run.sh' }));
    await settle();
    expect(calls(client, 'chatFileBytes')).toEqual([['c1', 'run.sh']]);
    expect(created).toHaveLength(1);
  });
});

describe('the composer', () => {
  const file = (name: string, type: string, size: number) => new File([new Uint8Array(size)], name, { type });
  const attach = async (files: File[]) => {
    const input = document.querySelector<HTMLInputElement>('input[type="file"]')!;
    await act(async () => {
      fireEvent.change(input, { target: { files } });
    });
    await settle();
  };

  it('notes a 2 MB PDF and keeps the first four of six files', async () => {
    mount(<ChatComposer models={MODELS} chat={CHAT} onSent={() => {}} />);
    await attach([file('big.pdf', 'application/pdf', 2_000_000), ...[1, 2, 3, 4, 5].map((n) => file(`f${n}.txt`, 'text/plain', 3))]);
    expect(screen.getByRole('status')).toHaveTextContent('big.pdf is over 1024 KiB');
    const chips = within(screen.getByRole('list', { name: 'Attachments' })).getAllByRole('listitem');
    expect(chips.map((c) => c.textContent)).toEqual(['f1.txt×', 'f2.txt×', 'f3.txt×', 'f4.txt×']);
    await attach([file('f6.txt', 'text/plain', 3)]);
    expect(within(screen.getByRole('list', { name: 'Attachments' })).getAllByRole('listitem')).toHaveLength(4);
  });

  it('an image for a model that cannot see blocks sending with an alert', async () => {
    mount(<ChatComposer models={MODELS} chat={CHAT} onSent={() => {}} />);
    await attach([file('cat.png', 'image/png', 10)]);
    fireEvent.change(screen.getByRole('textbox', { name: 'Message' }), { target: { value: 'Look' } });
    expect(screen.getByRole('alert')).toHaveTextContent("Alpha can't see images, and no connected model can.");
    expect(screen.getByRole('button', { name: 'Send' })).toBeDisabled();
  });

  it('a new model picked for an existing chat goes with the next message alone, by Enter', async () => {
    const sent: string[] = [];
    const client = mount(<ChatComposer models={MODELS} chat={CHAT} onSent={(id) => sent.push(id)} />, {
      sendChatMessage: () => ({ chat: CHAT, messages: [] }),
    });
    fireEvent.click(screen.getByRole('button', { name: 'Model: Alpha. Change' }));
    fireEvent.click(within(screen.getByRole('listbox', { name: 'Models' })).getByRole('option', { name: /Beta/ }));
    screen.getByText('From your next message: Beta');
    const box = screen.getByRole('textbox', { name: 'Message' });
    fireEvent.change(box, { target: { value: ' Hi ' } });
    fireEvent.keyDown(box, { key: 'Enter' });
    await settle();
    expect(calls(client, 'sendChatMessage')).toEqual([['c1', { text: 'Hi', model: 'local:b' }]]);
    expect(sent).toEqual(['c1']);
    expect(box).toHaveValue('');
    expect(localStorage.getItem('vantrel.chat.model')).toBe('local:b');
  });

  it('refuses a message over the limit beside the box, with Send off and the text kept', async () => {
    const client = mount(<ChatComposer models={MODELS} chat={CHAT} onSent={() => {}} />, { sendChatMessage: () => ({ chat: CHAT, messages: [] }) });
    const box = screen.getByRole('textbox', { name: 'Message' });
    const long = 'x'.repeat(100_001);
    fireEvent.change(box, { target: { value: long } });
    const shown = screen.getByText('The message is 1 character over the limit of 100,000. Attach a long text as a file instead.');
    expect(box).toHaveAttribute('aria-invalid', 'true');
    expect(box).toHaveAttribute('aria-describedby', shown.id);
    expect(screen.getByRole('button', { name: 'Send' })).toBeDisabled();
    fireEvent.keyDown(box, { key: 'Enter' });
    await settle();
    expect(calls(client, 'sendChatMessage')).toEqual([]);
    expect(box).toHaveValue(long);
  });

  it.each([
    ['Shift+Enter', { key: 'Enter', shiftKey: true }],
    ['Enter that ends a composed character', { key: 'Enter', keyCode: 229 }],
  ])('%s stays in the box', async (_what, press) => {
    const client = mount(<ChatComposer models={MODELS} chat={CHAT} onSent={() => {}} />, { sendChatMessage: () => ({ chat: CHAT, messages: [] }) });
    const box = screen.getByRole('textbox', { name: 'Message' });
    fireEvent.change(box, { target: { value: 'Hi' } });
    fireEvent.keyDown(box, press);
    await settle();
    expect(calls(client, 'sendChatMessage')).toEqual([]);
  });

  it('a new chat with tools off sends tools false and remembers the switch', async () => {
    const client = mount(<ChatComposer models={MODELS} chat={null} onSent={() => {}} />, {
      createChat: () => ({ chat: { ...CHAT, id: 'c9' }, messages: [] }),
    });
    fireEvent.click(screen.getByRole('button', { name: 'Tools on' }));
    expect(localStorage.getItem('vantrel.chat.tools')).toBe('0');
    fireEvent.change(screen.getByRole('textbox', { name: 'New chat' }), { target: { value: 'Hi' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await settle();
    expect(calls(client, 'createChat')).toEqual([[{ text: 'Hi', model: 'local:a', tools: false }]]);
  });
});

describe('the composer’s thinking and paste', () => {
  const DEEP = [model({ ref: 'local:a', name: 'Alpha', deepNote: 'Slow here' }), model({ ref: 'local:one', name: 'One', thinkingModes: ['normal'] }), model({ ref: 'local:none', name: 'None', thinkingModes: [] })];

  it('a level picked is told to the Supervisor, noted, and sent with the next message', async () => {
    const client = mount(<ChatComposer models={DEEP} chat={CHAT} onSent={() => {}} />, {
      setChatModelThinking: () => Promise.reject(new Error('ignored')),
      sendChatMessage: () => ({ chat: CHAT, messages: [] }),
    });
    fireEvent.click(screen.getByRole('button', { name: 'Thinking: Normal' }));
    fireEvent.click(within(screen.getByRole('menu', { name: 'Thinking' })).getByRole('menuitemradio', { name: /Deep/ }));
    await settle();
    expect(calls(client, 'setChatModelThinking')).toEqual([[{ ref: 'local:a', choice: 'deep' }]]);
    screen.getByRole('button', { name: 'Thinking: Deep' });
    screen.getByText('Slow here', { selector: '.chat-composer__note' });
    fireEvent.change(screen.getByRole('textbox', { name: 'Message' }), { target: { value: 'Hi' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await settle();
    expect(calls(client, 'sendChatMessage')).toEqual([['c1', { text: 'Hi', thinking: 'deep' }]]);
  });

  it.each([
    ['one level: shown but fixed', 'local:one', true],
    ['no levels: hidden', 'local:none', null],
  ])('a model with %s', (_name, ref, disabled) => {
    mount(<ChatComposer models={DEEP} chat={{ ...CHAT, model: ref }} onSent={() => {}} />);
    const chip = screen.queryByRole('button', { name: /^Thinking:/ });
    expect(chip === null ? null : chip.hasAttribute('disabled')).toBe(disabled);
  });

  it('pasted files are attached and the paste itself is kept out of the box', async () => {
    mount(<ChatComposer models={MODELS} chat={CHAT} onSent={() => {}} />);
    const box = screen.getByRole('textbox', { name: 'Message' });
    const pasted = fireEvent.paste(box, { clipboardData: { files: [new File(['hi'], 'notes.md', { type: '' })] } });
    await settle();
    await settle();
    expect(pasted).toBe(false);
    within(screen.getByRole('list', { name: 'Attachments' })).getByText('notes.md');
  });

  it('an image the engine left out of an empty paste is read from the clipboard, under a name', async () => {
    const item = { types: ['image/png'], getType: async () => new Blob([new Uint8Array([137, 80, 78, 71])], { type: 'image/png' }) };
    // Defined, not assigned: user-event may have left a getter-only clipboard on navigator, and
    // assigning over an inherited getter throws.
    vi.stubGlobal('navigator', Object.create(navigator, { clipboard: { value: { read: async () => [item] } } }));
    try {
      mount(<ChatComposer models={MODELS} chat={CHAT} onSent={() => {}} />);
      fireEvent.paste(screen.getByRole('textbox', { name: 'Message' }), { clipboardData: { files: [], types: [] } });
      await vi.waitFor(() => within(screen.getByRole('list', { name: 'Attachments' })).getByText(/^pasted-image-\d{8}-\d{6}\.png$/));
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('shows the chat’s model-gone text while that model is in use', () => {
    mount(<ChatComposer models={MODELS} chat={{ ...CHAT, model: 'gone:x', modelName: 'x', modelGone: 'x is no longer served' }} onSent={() => {}} />);
    screen.getByText('x is no longer served');
    screen.getByRole('button', { name: 'Model: x. Change' });
  });
});

describe('the chat view', () => {
  const thread = (id: string) => ({ chat: { ...CHAT, id }, messages: [] });

  it('reads the chat again after a send, and opens another chat a reply names', async () => {
    const opened: string[] = [];
    let replyTo = 'c1';
    const client = mount(<ChatView chatId="c1" onOpen={(id) => opened.push(id)} onGone={() => {}} onMakeTask={() => {}} />, {
      getChat: () => thread('c1'),
      sendChatMessage: () => thread(replyTo),
    });
    screen.getByText('Loading chat');
    const box = await screen.findByRole('textbox', { name: 'Message' });
    const reads = calls(client, 'getChat').length;
    for (const next of ['c1', 'c7']) {
      replyTo = next;
      fireEvent.change(box, { target: { value: 'Hi' } });
      fireEvent.keyDown(box, { key: 'Enter' });
      await settle();
      await settle();
    }
    expect(calls(client, 'getChat').length).toBe(reads + 1);
    expect(opened).toEqual(['c7']);
  });

  it('a first message keeps the cursor in the composer of the chat it made', async () => {
    const client = fake_client({
      getChatConnections: () => NO_MAIL, listRoles: () => ({ claudeMode: null }), listChatModels: () => ({ models: MODELS }),
      createChat: () => thread('c9'), getChat: () => thread('c9'),
    });
    const store = new VantrelStore(client);
    store.set({ status: 'online' });
    const view = (id: string | null) => (
      <StoreProvider store={store}>
        <ChatView chatId={id} onOpen={(next) => view_of.rerender(view(next))} onGone={() => {}} onMakeTask={() => {}} />
      </StoreProvider>
    );
    const view_of = render(view(null));
    const box = screen.getByRole('textbox', { name: 'New chat' });
    await screen.findByRole('button', { name: /^Model: Alpha/ });
    box.focus();
    fireEvent.change(box, { target: { value: 'Hi' } });
    fireEvent.keyDown(box, { key: 'Enter' });
    const message = await screen.findByRole('textbox', { name: 'Message' });
    await vi.waitFor(() => expect(message).toHaveFocus());
  });

  it('without a chat shows the empty state and the new chat composer', () => {
    mount(<ChatView chatId={null} onOpen={() => {}} onGone={() => {}} onMakeTask={() => {}} />);
    screen.getByRole('heading', { name: 'Ask anything' });
    screen.getByText('Just you and the model you pick. No project, no agents.');
    screen.getByRole('form', { name: 'New chat' });
  });
});

describe('the chat header', () => {
  it('asks before deleting a chat in its own dialog, Cancel first, and then leaves it', async () => {
    const gone = vi.fn();
    const client = mount(<ChatHeader chat={CHAT} messages={[]} models={MODELS} onMakeTask={() => {}} onGone={gone} />, { deleteChat: () => ({ deleted: true }) });
    const ask = () => {
      fireEvent.click(screen.getByRole('button', { name: 'More for this chat' }));
      fireEvent.click(screen.getByRole('menuitem', { name: 'Delete' }));
      return screen.getByRole('alertdialog', { name: 'Delete "Notes" and its messages?' });
    };
    // A destructive answer is never where the focus starts: Enter there cancels.
    expect(within(ask()).getByRole('button', { name: 'Cancel' })).toHaveFocus();
    fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Cancel' }));
    expect(calls(client, 'deleteChat')).toEqual([]);
    fireEvent.click(within(ask()).getByRole('button', { name: 'Delete' }));
    await settle();
    expect(calls(client, 'deleteChat')).toEqual([['c1']]);
    expect(gone).toHaveBeenCalledOnce();
  });

  it('renames a chat from a labelled entry holding its title; a blank name renames nothing', async () => {
    const client = mount(<ChatHeader chat={CHAT} messages={[]} models={MODELS} onMakeTask={() => {}} onGone={() => {}} />, { updateChat: () => ({ chat: CHAT }) });
    fireEvent.click(screen.getByRole('button', { name: 'More for this chat' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Rename' }));
    const dialog = screen.getByRole('alertdialog', { name: 'Rename the chat' });
    const entry = within(dialog).getByRole('textbox', { name: 'Chat name' });
    expect(entry).toHaveFocus();
    expect(entry).toHaveValue('Notes');
    fireEvent.change(entry, { target: { value: '   ' } });
    expect(within(dialog).getByRole('button', { name: 'Rename' })).toBeDisabled();
    fireEvent.submit(entry);
    expect(calls(client, 'updateChat')).toEqual([]);
    fireEvent.change(entry, { target: { value: '  Trip notes ' } });
    fireEvent.submit(entry);
    await settle();
    expect(calls(client, 'updateChat')).toEqual([['c1', { title: 'Trip notes' }]]);
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('opens one menu at a time and hands the brief to the chosen tab', () => {
    const made: [string, string][] = [];
    mount(
      <ChatHeader chat={CHAT} messages={[{ ...msg('user', 'Hi') }, { ...msg('assistant', 'Hello') }]} models={MODELS} onMakeTask={(b, t) => made.push([b, t])} onGone={() => {}} />,
    );
    fireEvent.click(screen.getByRole('button', { name: 'More for this chat' }));
    fireEvent.click(screen.getByRole('button', { name: 'Make this a task' }));
    expect(screen.getAllByRole('menu')).toHaveLength(1);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Crew: a lead and helpers' }));
    expect(made).toEqual([['From a chat:\n\nMe: Hi\n\nModel: Hello', 'crew']]);
  });
});

function msg(role: 'user' | 'assistant', text: string) {
  return {
    id: `${role}-1`, chatId: 'c1', role, text, model: role === 'assistant' ? 'local:a' : null, thinking: null, status: 'done' as const, error: null,
    offerModel: null, attachments: [], toolCalls: [], files: [], memory: [], inputTokens: 0, outputTokens: 0, costUsd: 0,
    createdAt: '2026-01-01T00:00:00Z', endedAt: null,
  };
}

describe('the model list', () => {
  // Opened before the models are read, it starts on the current model once they come, so the arrow
  // keys go on from there; a focus moved out meanwhile stays where it was moved.
  it.each([
    ['stays on the list', false, 'Beta'],
    ['moved out', true, null],
  ])('opened empty, with the focus that %s', (_, moveOut, focused) => {
    const { rerender } = render(
      <>
        <button type="button">Elsewhere</button>
        <ModelList models={[]} current="local:b" onPick={() => {}} onClose={() => {}} />
      </>,
    );
    expect(screen.getByRole('listbox', { name: 'Models' })).toHaveFocus();
    if (moveOut) screen.getByRole('button', { name: 'Elsewhere' }).focus();
    rerender(
      <>
        <button type="button">Elsewhere</button>
        <ModelList models={MODELS} current="local:b" onPick={() => {}} onClose={() => {}} />
      </>,
    );
    if (focused) expect(screen.getByRole('option', { name: new RegExp(focused) })).toHaveFocus();
    else expect(screen.getByRole('button', { name: 'Elsewhere' })).toHaveFocus();
  });
});
