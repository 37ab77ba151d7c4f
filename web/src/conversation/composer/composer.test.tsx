import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { task } from '../../model/fixtures';
import type { TaskMode } from '../../model/records';
import { fake_client, type FakeClient } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { Composer, type ComposerProps } from './composer';
import { fake_folder } from './folder-entries.fixture';
import { GoToContext, type GoToTable } from './go-to';
import { ModeMenu } from './mode-menu';

let store: VantrelStore | null = null;
const ended = task({ id: 't1', sessionId: 's1', state: 'done' });

function setup(impls: Record<string, (...a: never[]) => unknown> = {}) {
  const client: FakeClient = fake_client({
    inputSettings: () => ({ keybindings: null, editorMode: 'normal', vimInsertModeRemaps: {} }),
    listRepoFiles: () => ({ files: ['src/main.ts', 'docs/guide.md'], truncated: false }),
    listPlaybooks: () => ({ playbooks: [], errors: [] }),
    startMode: (repo: string) => ({ repo, mode: 'auto_edit', bypass: false, setting: null, source: null, note: null, suggestion: null, bypassDisabled: null }),
    createTask: (body: { prompt: string }) => task({ id: 'new1', prompt: body.prompt }),
    continueSession: () => task({ id: 't2', sessionId: 's1' }),
    getSession: () => ({ session: { id: 's1', bypass: false }, turns: [] }),
    runTerminalCommand: (_: string, body: { command: string }) => ({ command: body.command, exitCode: 0, output: 'a\nb', truncated: false, timedOut: false, note: null }),
    ...impls,
  });
  store = new VantrelStore(client, { retryMs: 150, maxRetryMs: 5000 });
  return client;
}

async function online() {
  await act(async () => store?.start());
  await vi.waitFor(() => expect(store?.getState().status).toBe('online'));
}

const ACCOUNTS = { name: 'accounts', description: 'Settings › Models', hash: '#/settings/models?setting=accounts' };
const GO_TO: GoToTable = { list: [ACCOUNTS], find: (name) => (name.toLowerCase() === 'accounts' ? ACCOUNTS : null) };

async function show(props: ComposerProps = {}, impls: Record<string, (...a: never[]) => unknown> = {}) {
  const client = setup(impls);
  const onCreated = vi.fn();
  render(
    <StoreProvider store={store!}>
      <GoToContext.Provider value={GO_TO}>
        <Composer defaultRepo="app" onCreated={onCreated} {...props} />
      </GoToContext.Provider>
    </StoreProvider>,
  );
  await online();
  const box = screen.getByRole('textbox', { name: props.session ? 'Reply in this session' : 'Describe a new task' }) as HTMLTextAreaElement;
  return { client, box, onCreated };
}

function typeIn(box: HTMLTextAreaElement, text: string) {
  fireEvent.change(box, { target: { value: text, selectionStart: text.length } });
  box.setSelectionRange(text.length, text.length);
  fireEvent.select(box);
}

const bodyOf = (client: FakeClient, name: string) => client.calls.filter(([n]) => n === name).map(([, a]) => a.at(-1));

beforeEach(() => window.localStorage.clear());
afterEach(() => {
  store?.stop();
  store = null;
  vi.restoreAllMocks();
});

describe('Composer keys', () => {
  it('takes mentions before commands, and Enter only when not composing', async () => {
    const { box, client } = await show();
    typeIn(box, 'see @gui');
    await screen.findByRole('listbox', { name: 'Files and tickets' });
    fireEvent.keyDown(box, { key: 'Tab' });
    expect(box.value).toBe('see @docs/guide.md ');
    typeIn(box, '/co');
    fireEvent.keyDown(box, { key: 'Tab' });
    expect(box.value).toBe('/compact ');
    typeIn(box, 'fix it');
    fireEvent.keyDown(box, { key: 'Enter', keyCode: 229 });
    fireEvent.keyDown(box, { key: 'Enter', shiftKey: true });
    expect(client.count('createTask')).toBe(0);
  });

  it('sends the new-task body on Enter and background work on Ctrl+B', async () => {
    const { box, client, onCreated } = await show();
    typeIn(box, 'fix the login');
    await act(async () => fireEvent.keyDown(box, { key: 'Enter' }));
    await vi.waitFor(() => expect(onCreated).toHaveBeenCalledTimes(1));
    expect(bodyOf(client, 'createTask')[0]).toEqual({ prompt: 'fix the login', repo: 'app', priority: 2, mode: 'auto_edit', checks: [] });
    expect(JSON.parse(window.localStorage.getItem('vantrel.repo')!)).toBe('app');
    typeIn(box, 'tidy the docs');
    await act(async () => fireEvent.keyDown(box, { key: 'b', ctrlKey: true }));
    await screen.findByText('new1 runs in the background in app; /tasks lists it');
    expect(onCreated).toHaveBeenCalledTimes(1);
  });

  it('opens the screen a bare "/name" names, and sends "/name more" or an unknown name as a task', async () => {
    const { box, client, onCreated } = await show();
    typeIn(box, '/Accounts');
    await act(async () => fireEvent.keyDown(box, { key: 'Enter' }));
    expect(window.location.hash).toBe(ACCOUNTS.hash);
    expect(box.value).toBe('');
    expect(client.count('createTask')).toBe(0);
    typeIn(box, '/nowhere');
    await act(async () => fireEvent.keyDown(box, { key: 'Enter' }));
    await vi.waitFor(() => expect(onCreated).toHaveBeenCalledTimes(1));
    expect(bodyOf(client, 'createTask')[0]).toMatchObject({ prompt: '/nowhere' });
    history.replaceState(null, '', '#/');
  });

  it('steps through the history of sent inputs, newest first, ending empty', async () => {
    window.localStorage.setItem('vantrel.promptHistory', JSON.stringify(['older']));
    const { box } = await show();
    typeIn(box, 'newest');
    await act(async () => fireEvent.keyDown(box, { key: 'Enter' }));
    await vi.waitFor(() => expect(box.value).toBe(''));
    expect(JSON.parse(window.localStorage.getItem('vantrel.promptHistory')!)).toEqual(['newest', 'older']);
    const steps: [string, string][] = [['ArrowUp', 'newest'], ['ArrowUp', 'older'], ['ArrowUp', 'older'], ['ArrowDown', 'newest'], ['ArrowDown', '']];
    for (const [key, want] of steps) {
      act(() => {
        box.setSelectionRange(0, 0);
        fireEvent.keyDown(box, { key });
      });
      expect(box.value).toBe(want);
    }
  });

  it('opens the rewind chooser on a second Escape within 600 ms in an empty box', async () => {
    const onRewind = vi.fn();
    const { box } = await show({ session: ended, onRewind });
    let now = 10_000;
    vi.spyOn(Date, 'now').mockImplementation(() => now);
    fireEvent.keyDown(box, { key: 'Escape' });
    now += 700;
    fireEvent.keyDown(box, { key: 'Escape' });
    expect(onRewind).not.toHaveBeenCalled();
    now += 599;
    fireEvent.keyDown(box, { key: 'Escape' });
    expect(onRewind).toHaveBeenCalledTimes(1);
    typeIn(box, 'text');
    fireEvent.keyDown(box, { key: 'Escape' });
    fireEvent.keyDown(box, { key: 'Escape' });
    expect(onRewind).toHaveBeenCalledTimes(1);
  });

  it('only warns on the first "!" and runs the second', async () => {
    const { box, client } = await show({ session: ended });
    typeIn(box, '!ls');
    await act(async () => fireEvent.keyDown(box, { key: 'Enter' }));
    await screen.findByText(/Send it again to run it\.$/);
    expect(client.count('runTerminalCommand')).toBe(0);
    expect(box.value).toBe('!ls');
    await act(async () => fireEvent.keyDown(box, { key: 'Enter' }));
    const panel = await screen.findByRole('region', { name: 'Shell command output' });
    expect(within(panel).getByText('! ls · exit 0')).toBeTruthy();
    expect(client.count('runTerminalCommand')).toBe(1);
  });
});

describe('the box in each layout', () => {
  afterEach(() => delete document.documentElement.dataset.layout);

  it.each<[string, 'chat' | 'standard', ComposerProps, string, number]>([
    ['a finished session, chat layout', 'chat', { session: ended, agentName: 'Rivet' }, 'Message Rivet', 1],
    ['a finished session, standard layout', 'standard', { session: ended, agentName: 'Rivet' }, 'Reply to continue this session: it builds on the work so far…', 2],
    ['the crew home, chat layout', 'chat', { crew: { lead: 'Cogs' } }, 'Describe the goal', 1],
    ['the crew home, standard layout', 'standard', { crew: { lead: 'Cogs' } }, 'Describe the goal. Cogs will split it into parts if that helps.', 2],
  ])('%s', async (_name, layout, props, placeholder, rows) => {
    document.documentElement.dataset.layout = layout;
    setup();
    render(
      <StoreProvider store={store!}>
        <Composer defaultRepo="app" {...props} />
      </StoreProvider>,
    );
    await online();
    const box = screen.getByRole('textbox') as HTMLTextAreaElement;
    expect([box.placeholder, box.rows]).toEqual([placeholder, rows]);
  });
});

describe('a prompt held while offline', () => {
  async function held(impls: Record<string, (...a: never[]) => unknown> = {}) {
    const client = setup(impls);
    const onCreated = vi.fn();
    render(
      <StoreProvider store={store!}>
        <Composer defaultRepo="app" onCreated={onCreated} />
      </StoreProvider>,
    );
    const box = screen.getByRole('textbox', { name: 'Describe a new task' }) as HTMLTextAreaElement;
    expect(box.placeholder).toBe('Vantrel is starting: type now, it sends when it is ready');
    typeIn(box, 'ship the fix');
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(box.value).toBe('');
    expect(screen.getByText(/Will send when Vantrel is ready: “ship the fix”/)).toBeTruthy();
    return { client, box, onCreated };
  }

  it('is sent once when the store comes online', async () => {
    const { client, onCreated } = await held();
    await online();
    await vi.waitFor(() => expect(onCreated).toHaveBeenCalledTimes(1));
    await act(async () => new Promise((r) => setTimeout(r, 50)));
    expect(client.count('createTask')).toBe(1);
    expect(screen.queryByText(/Will send when Vantrel is ready/)).toBeNull();
  });

  it('goes back into the box before what was typed since when the send fails', async () => {
    const { box } = await held({
      createTask: () => {
        throw new Error('The queue is full');
      },
    });
    typeIn(box, 'and the docs');
    await online();
    await screen.findByRole('alert');
    expect(screen.getByRole('alert').textContent).toBe('The queue is full');
    expect(box.value).toBe('ship the fix\nand the docs');
  });

  it('is dropped by Cancel', async () => {
    const { client } = await held();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await online();
    expect(client.count('createTask')).toBe(0);
  });
});

describe('attachments', () => {
  const drop = (items: unknown[], files: File[] = []) =>
    act(async () => {
      const event = new Event('drop', { bubbles: true, cancelable: true });
      Object.assign(event, { dataTransfer: { types: ['Files'], items, files, getData: () => '' } });
      document.dispatchEvent(event);
      await new Promise((r) => setTimeout(r, 20));
    });
  const fileItem = (f: File) => ({ kind: 'file', getAsFile: () => f, webkitGetAsEntry: () => ({ name: f.name, isFile: true, isDirectory: false }) });

  it('attaches four of five dropped files and notes the fifth', async () => {
    const { box, client } = await show();
    await drop(['a', 'b', 'c', 'd', 'e'].map((n) => fileItem(new File([n], `${n}.txt`))));
    expect(screen.getAllByRole('button', { name: /^Remove [a-e]\.txt$/ })).toHaveLength(4);
    expect(screen.getByText('e.txt: A message takes at most 4 files; remove one first.')).toBeTruthy();
    typeIn(box, 'read these');
    await act(async () => fireEvent.keyDown(box, { key: 'Enter' }));
    await vi.waitFor(() => expect(client.count('createTask')).toBe(1));
    const sent = bodyOf(client, 'createTask')[0] as { attachments: { name: string; mediaType: string; data: string }[] };
    expect(sent.attachments.map((a) => a.name)).toEqual(['a.txt', 'b.txt', 'c.txt', 'd.txt']);
    expect(sent.attachments[0]).toEqual({ name: 'a.txt', mediaType: 'text/plain', data: 'YQ==' });
    expect(screen.queryByRole('list', { name: 'Attachments' })).toBeNull();
  });

  it('offers a dropped folder and attaches a copy without what it must leave out', async () => {
    await show();
    const folder = fake_folder('app', { 'README.md': '# app', '.git': { HEAD: 'x' }, '.env': 'K=1' });
    await drop([{ kind: 'file', getAsFile: () => null, webkitGetAsEntry: () => folder }]);
    expect(screen.getByText('Folder app:')).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Attach a copy' }));
      await new Promise((r) => setTimeout(r, 20));
    });
    expect(screen.getByRole('button', { name: 'Remove app.zip' })).toBeTruthy();
    expect(screen.getByText('app: left out 2 files (credentials, version control, dependencies).')).toBeTruthy();
    expect(screen.queryByText('Folder app:')).toBeNull();
  });

  it('puts a link in the prompt as its own paragraph and plain dropped text into the box', async () => {
    const { box, client } = await show();
    const dropText = (data: Record<string, string>) =>
      act(async () => {
        const event = new Event('drop', { bubbles: true, cancelable: true });
        Object.assign(event, { dataTransfer: { types: Object.keys(data), items: [], files: [], getData: (t: string) => data[t] ?? '' } });
        document.dispatchEvent(event);
        await new Promise((r) => setTimeout(r, 10));
      });
    await dropText({ 'text/uri-list': 'https://docs.example/page' });
    await dropText({ 'text/plain': 'mailto:a@b.c' });
    expect(screen.getByText('mailto:a@b.c: Not attached: only http and https links can be fetched.')).toBeTruthy();
    await dropText({ 'text/plain': 'hello' });
    expect(box.value).toBe('hello');
    await act(async () => fireEvent.keyDown(box, { key: 'Enter' }));
    await vi.waitFor(() => expect(client.count('createTask')).toBe(1));
    expect((bodyOf(client, 'createTask')[0] as { prompt: string }).prompt).toBe(
      'hello\n\nThe user shared a link; fetch it with your web tools (each site asks for approval first):\n- https://docs.example/page\n',
    );
  });

  it('turns a long paste into a text file', async () => {
    const { box } = await show();
    const text = 'x'.repeat(5_000);
    fireEvent.paste(box, { clipboardData: { files: [], getData: () => text } });
    await screen.findByRole('button', { name: 'Remove pasted-text.txt' });
    expect(box.value).toBe('');
  });

  it('attaches the image of a paste the engine left empty', async () => {
    const { box } = await show();
    const item = { types: ['image/png'], getType: async () => new Blob([new Uint8Array([137, 80, 78, 71])], { type: 'image/png' }) };
    // Defined, not assigned: user-event may have left a getter-only clipboard on navigator, and
    // assigning over an inherited getter throws.
    vi.stubGlobal('navigator', Object.create(navigator, { clipboard: { value: { read: async () => [item] } } }));
    try {
      fireEvent.paste(box, { clipboardData: { files: [], types: [], getData: () => '' } });
      await screen.findByRole('button', { name: /^Remove pasted-image-\d{8}-\d{6}\.png$/ });
    } finally {
      vi.unstubAllGlobals();
    }
    expect(box.value).toBe('');
  });
});

describe('ModeMenu', () => {
  it('turns bypass off before it sets another mode', async () => {
    const order: string[] = [];
    setup({
      getSession: () => ({ session: { id: 's1', bypass: true }, turns: [] }),
      setSessionBypass: (_: string, on: boolean) => {
        order.push(`bypass ${on}`);
        return { id: 's1', bypass: on };
      },
    });
    const onSet = vi.fn((m: TaskMode) => order.push(`mode ${m}`));
    render(
      <StoreProvider store={store!}>
        <ModeMenu mode="auto_edit" onSet={onSet} sessionId="s1" />
      </StoreProvider>,
    );
    await online();
    const select = await screen.findByRole('combobox', { name: 'Bypass permissions mode' });
    await act(async () => fireEvent.change(select, { target: { value: 'plan' } }));
    expect(order).toEqual(['bypass false', 'mode plan']);
  });

  it('asks before bypass and keeps an error in the dialog', async () => {
    setup({
      setSessionBypass: () => {
        throw new Error('Bypass is off for this project');
      },
    });
    render(
      <StoreProvider store={store!}>
        <ModeMenu mode="plan" onSet={() => {}} sessionId="s1" />
      </StoreProvider>,
    );
    await online();
    const select = screen.getByRole('combobox', { name: 'Plan mode' });
    select.focus();
    fireEvent.change(select, { target: { value: 'bypass' } });
    const dialog = screen.getByRole('alertdialog', { name: 'Turn on Bypass permissions?' });
    expect(document.activeElement?.textContent).toBe('Cancel');
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Turn on Bypass permissions' })));
    expect(within(dialog).getByRole('alert').textContent).toContain('Bypass is off for this project');
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(document.activeElement).toBe(select);
  });
});

describe('Composer refusals', () => {
  const many = Array.from({ length: 11 }, (_, i) => `npm run check-${i}`).join('\n');
  it.each([
    ['a prompt over the limit', 'x'.repeat(20_001), '', 'The message is 1 character over the limit of 20,000. Attach a long text as a file instead.'],
    ['eleven checks', 'fix it', many, 'A task takes up to 10 checks; remove 1.'],
    ['a check too long', 'fix it', `npm test\n${'y'.repeat(2_001)}`, 'Check 2 is longer than 2,000 characters.'],
  ])('refuses %s beside its field, with Send off and the text kept', async (_what, prompt, checks, refusal) => {
    const { box, client } = await show();
    if (checks) {
      fireEvent.click(screen.getByRole('button', { name: 'Project, priority and checks' }));
      fireEvent.click(await screen.findByRole('button', { name: '+ Checks' }));
      fireEvent.change(screen.getByRole('textbox', { name: 'Acceptance checks' }), { target: { value: checks } });
    }
    typeIn(box, prompt);
    const shown = await screen.findByText(refusal);
    const field = checks ? screen.getByRole('textbox', { name: 'Acceptance checks' }) : box;
    expect(field.getAttribute('aria-invalid')).toBe('true');
    expect(field.getAttribute('aria-describedby')).toBe(shown.id);
    expect((screen.getByRole('button', { name: 'Send' }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => fireEvent.keyDown(box, { key: 'Enter' }));
    expect(client.count('createTask')).toBe(0);
    expect(box.value).toBe(prompt);
  });
});
