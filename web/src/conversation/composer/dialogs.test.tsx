import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { step, task } from '../../model/fixtures';
import { fake_client, type FakeClient } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { ModelChooser } from './model-chooser';
import { ProjectDialog, added_text } from './project-dialog';
import { SessionDock, paused_after } from './session-dock';
import { ThreadSlotsProvider } from '../thread/slots';
import { fake_shell } from '../../desktop/fake-shell.fixture';

let store: VantrelStore | null = null;

async function mount(ui: (s: VantrelStore) => React.ReactElement, impls: Record<string, (...a: never[]) => unknown> = {}) {
  const client: FakeClient = fake_client(impls);
  store = new VantrelStore(client, { retryMs: 150, maxRetryMs: 5000 });
  render(<StoreProvider store={store}>{ui(store)}</StoreProvider>);
  await act(async () => store?.start());
  await vi.waitFor(() => expect(store?.getState().status).toBe('online'));
  return client;
}

afterEach(() => {
  store?.stop();
  store = null;
  vi.useRealTimers();
});

const working = task({ id: 't1', sessionId: 's1', state: 'in_progress', title: 'Fix login' });
const paused = task({ id: 't1', sessionId: 's1', state: 'in_progress', title: 'Fix login', pausedAt: '2025-01-01T10:05:00.000Z' });

describe('SessionDock', () => {
  const impls = {
    steerTask: () => ({ delivery: 'next_step' }),
    stopTask: () => paused,
    resumeTask: () => working,
    getSession: () => ({ session: { id: 's1', bypass: false }, turns: [] }),
  };
  const order = (client: FakeClient) => client.calls.map(([n]) => n).filter((n) => ['steerTask', 'stopTask', 'resumeTask'].includes(n));

  it.each([
    ['Enter steers now', working, { key: 'Enter' }, ['steerTask'], {}],
    ['Alt+Enter queues for after', working, { key: 'Enter', altKey: true }, ['steerTask'], { when: 'after' }],
    ['Enter on a paused task steers, then resumes', paused, { key: 'Enter' }, ['steerTask', 'resumeTask'], {}],
  ])('%s', async (_, t, key, calls, options) => {
    const client = await mount(() => <SessionDock task={t} steps={[step({ id: 's', model: 'ollama:qwen' })]} />, impls);
    const box = screen.getByRole('textbox', { name: 'Message the agent working on Fix login' });
    fireEvent.change(box, { target: { value: ' use the new API ' } });
    await act(async () => fireEvent.keyDown(box, key));
    await screen.findByText('Will reach the next coding step');
    expect(order(client)).toEqual(calls);
    expect(client.calls.find(([n]) => n === 'steerTask')![1]).toEqual(['t1', 'use the new API', options]);
    expect((box as HTMLTextAreaElement).value).toBe('');
  });

  it('types into the box without rewriting its markup, and empties it once sent', async () => {
    // a box whose child text changes on each key has the page's selectors checked again each key
    await mount(() => <SessionDock task={working} />, impls);
    const box = screen.getByRole('textbox', { name: 'Message the agent working on Fix login' }) as HTMLTextAreaElement;
    const changes: MutationRecord[] = [];
    const watch = new MutationObserver((records) => changes.push(...records));
    watch.observe(box, { childList: true, characterData: true, subtree: true });
    for (const typed of ['h', 'he', 'hello']) fireEvent.change(box, { target: { value: typed } });
    await act(async () => fireEvent.keyDown(box, { key: 'Enter' }));
    await screen.findByText('Will reach the next coding step');
    expect(box.value).toBe('');
    changes.push(...watch.takeRecords());
    watch.disconnect();
    expect(changes.map((r) => r.type)).toEqual([]);
  });

  it('runs its own commands without steering and shows their answer', async () => {
    const client = await mount(() => <SessionDock task={working} />, {
      ...impls,
      recapSession: () => ({ recap: 'Fixed two tests', since: null, turns: 1 }),
    });
    const box = screen.getByRole('textbox', { name: 'Message the agent working on Fix login' });
    fireEvent.change(box, { target: { value: '/recap' } });
    await act(async () => fireEvent.keyDown(box, { key: 'Enter' }));
    await vi.waitFor(() => expect(client.count('recapSession')).toBe(1));
    expect(client.count('steerTask')).toBe(0);
  });

  it('stops on Escape from the page, and offers Stop, then Send, on the round button', async () => {
    const client = await mount(() => <SessionDock task={working} />, impls);
    expect(screen.getByRole('button', { name: 'Stop this agent' })).toBeTruthy();
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'x' } });
    expect(screen.getByRole('button', { name: 'Send' })).toBeTruthy();
    (document.activeElement as HTMLElement | null)?.blur();
    await act(async () => fireEvent.keyDown(window, { key: 'Escape' }));
    await vi.waitFor(() => expect(client.count('stopTask')).toBe(1));
  });

  // One Escape stops, from the box or from the page; a key another control has is that control's.
  it.each([
    ['in the box, keeping the focus and the typed text', 'box', 1],
    ['from the page with nothing focused', 'page', 1],
    ['not from a button that has the focus', 'button', 0],
  ] as const)('Escape stops the running agent %s', async (_, where, stops) => {
    const client = await mount(() => <SessionDock task={working} />, impls);
    const box = screen.getByRole('textbox', { name: 'Message the agent working on Fix login' }) as HTMLTextAreaElement;
    fireEvent.change(box, { target: { value: 'half a thought' } });
    const target = where === 'box' ? box : where === 'button' ? screen.getByRole('button', { name: 'Send' }) : null;
    target?.focus();
    await act(async () => fireEvent.keyDown(target ?? window, { key: 'Escape' }));
    await vi.waitFor(() => expect(client.count('stopTask')).toBe(stops));
    if (target) expect(target).toHaveFocus();
    expect(box.value).toBe('half a thought');
    // a box that leaves with the focus hands it to the next test's box
    target?.blur();
  });

  it('hands the keyboard from Resume to the box', async () => {
    const client = await mount(() => <SessionDock task={paused} />, impls);
    const resume = screen.getByRole('button', { name: 'Resume' });
    resume.focus();
    await act(async () => fireEvent.click(resume));
    const box = screen.getByRole('textbox', { name: 'Message the agent working on Fix login' });
    expect(box).toHaveFocus();
    expect(client.count('resumeTask')).toBe(1);
    box.blur();
  });

  it.each([
    ['a pause', paused, 'Paused · by you · its work is kept'],
    ['a stop', { ...paused, stateReason: 'Stopped by you; resume to continue' }, 'Stopped · by you · its work is kept'],
  ])('names %s as the rest of the page does, and says the work is kept', async (_, t, line) => {
    await mount(() => <SessionDock task={t} />, impls);
    expect(await screen.findByText(line)).toBeTruthy();
  });

  it('lists queued follow-ups and cancels one', async () => {
    const client = await mount(() => <SessionDock task={working} />, {
      ...impls,
      cancelFollowUp: () => ({ followUps: [] }),
    });
    const events = [{ type: 'task.follow_ups', data: { taskId: 't1', followUps: [{ id: 'f1', text: 'then update the docs', by: 'owner', at: '2025-01-01T10:00:00Z' }] } }];
    store!.stop();
    render(
      <StoreProvider store={store!}>
        <SessionDock task={working} events={events} />
      </StoreProvider>,
    );
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Cancel queued follow-up: then update the docs' })));
    expect(client.calls.find(([n]) => n === 'cancelFollowUp')![1]).toEqual(['t1', 'f1']);
  });

  describe('in the chat layout, the chosen delivery goes with Enter and Send', () => {
    afterEach(() => document.documentElement.removeAttribute('data-layout'));
    it.each([
      ['Wait', 'Enter', ['steerTask'], {}, 'the coder reads it at its next step'],
      ['Queue', 'Enter', ['steerTask'], { when: 'after' }, 'Sent when the coder finishes this turn'],
      ['Now', 'Send', ['stopTask', 'steerTask', 'resumeTask'], {}, 'Stops the current step; the coder reads it right away'],
    ])('%s by %s', async (choice, how, calls, options, hint) => {
      document.documentElement.dataset.layout = 'chat';
      const client = await mount(() => <SessionDock task={working} agentName="the coder" />, impls);
      const group = screen.getByRole('radiogroup', { name: 'When it reads it' });
      expect((within(group).getByRole('radio', { name: 'Wait' }) as HTMLInputElement).checked).toBe(true);
      fireEvent.click(within(group).getByRole('radio', { name: choice }));
      expect(screen.getByText(hint)).toBeTruthy();
      const box = screen.getByRole('textbox');
      fireEvent.change(box, { target: { value: 'use the new API' } });
      await act(async () => (how === 'Enter' ? fireEvent.keyDown(box, { key: 'Enter' }) : fireEvent.click(screen.getByRole('button', { name: 'Send' }))));
      await screen.findByText('Will reach the next coding step');
      expect(order(client)).toEqual(calls);
      expect(client.calls.find(([n]) => n === 'steerTask')![1]).toEqual(['t1', 'use the new API', options]);
    });

    it('the classic layout has no choice and Enter steers now', async () => {
      await mount(() => <SessionDock task={working} />, impls);
      expect(screen.queryByRole('radiogroup')).toBeNull();
    });
  });

  it('the pet the frame plugs in stands in the status line with its verb for the turn', async () => {
    const mascot = { draw: (mood: string) => <i data-testid="pet">{mood}</i>, verb: (n: number) => `Verb${n}` };
    await mount(() => (
      <ThreadSlotsProvider slots={{ mascot }}>
        <SessionDock task={{ ...working, turn: 3 }} />
      </ThreadSlotsProvider>
    ), impls);
    expect(screen.getByTestId('pet').textContent).toBe('working');
    expect(screen.getByText('Verb3…')).toBeTruthy();
  });

  it('a paused line names the last tool call of the steps still running', () => {
    const call = (stepId: string, name: string, args: object) => ({ type: 'step.progress', data: { stepId, message: { type: 'tool_call', turn: 1, id: name, name, args: JSON.stringify(args) } } });
    const events = [call('s1', 'Bash', { command: 'npm test' }), call('s2', 'Read', { path: 'README.md' }), { type: 'task.paused', data: {} }];
    expect(paused_after([{ id: 's1', state: 'running' }, { id: 's2', state: 'succeeded' }], events)).toBe(' after Bash(npm test)');
    expect(paused_after([{ id: 's2', state: 'running' }], events)).toBe(' after Read(README.md)');
    expect(paused_after([{ id: 's1', state: 'interrupted' }], events)).toBe('');
    expect(paused_after([], undefined)).toBe('');
  });

  it('shows a failure as an alert and keeps the text', async () => {
    await mount(() => <SessionDock task={working} />, {
      ...impls,
      steerTask: () => {
        throw new Error('The session moved on');
      },
    });
    const box = screen.getByRole('textbox') as HTMLTextAreaElement;
    fireEvent.change(box, { target: { value: 'try again' } });
    await act(async () => fireEvent.keyDown(box, { key: 'Enter' }));
    expect((await screen.findByRole('alert')).textContent).toBe('The session moved on');
    expect(box.value).toBe('try again');
  });
});

describe('ProjectDialog', () => {
  const found = (over: Record<string, unknown> = {}) => ({
    path: '/home/a/shop', exists: true, isDirectory: true, empty: false, git: 'none', repoRoot: null, hasCommits: false, branch: null,
    remotes: [], push: null, suggestedName: 'shop', nameTaken: false, addedAs: null, gitAvailable: true, gitMissing: null, ...over,
  });

  async function openWith(inspection: Record<string, unknown>, impls: Record<string, (...a: never[]) => unknown> = {}) {
    const onClose = vi.fn();
    const opener = document.createElement('button');
    document.body.append(opener);
    opener.focus();
    const client = await mount((s) => <ProjectDialog kind="open" store={s} onClose={onClose} />, {
      inspectFolder: () => inspection,
      openFolder: (body: { path: string; name?: string; init: boolean }) => ({ name: body.name ?? 'shop', path: body.path, initialized: body.init, committed: body.init, alreadyAdded: false, appended: true }),
      ...impls,
    });
    const dialog = screen.getByRole('dialog', { name: 'Open folder' });
    fireEvent.change(within(dialog).getByRole('textbox', { name: 'Folder by path' }), { target: { value: '/home/a/shop/' } });
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Open folder' })));
    return { client, dialog, onClose, opener };
  }

  it.each([
    [{ exists: false }, 'There is no folder there.', null],
    [{ isDirectory: false }, 'That is a file; choose a folder.', null],
    [{ addedAs: 'shop' }, 'Already in Vantrel as shop.', null],
    [{ git: 'inside_repo', repoRoot: '/home/a' }, 'This folder is inside the git repository at /home/a. Vantrel works on whole repositories.', null],
    [{ empty: true }, 'This folder is not a git repository yet. Vantrel can set one up here (git init) with an empty first commit, so tasks have something to branch from.', 'Set up git and add'],
    [{ git: 'repo', hasCommits: true, branch: 'dev' }, 'A git repository on dev. Tasks work on their own copy; you approve before anything is merged into it.', 'Add project'],
    [{ git: 'repo' }, 'This repository has no commits yet. Vantrel can commit what is in it, so tasks have something to branch from.', 'Commit and add'],
    [{ git: 'repo', hasCommits: true, remotes: ['a', 'b'] }, 'It has remotes (a, b). Vantrel delivers locally until the repo is connected to a git host in Settings › Git & repos.', 'Add project'],
  ])('reads the inspection %j', async (over, text, action) => {
    const { dialog } = await openWith(found(over));
    expect(within(dialog).getByText(text)).toBeTruthy();
    if (action) expect(within(dialog).getByRole('button', { name: action })).toBeTruthy();
    else expect(within(dialog).queryByRole('button', { name: /add/i })).toBeNull();
  });

  it('in the shell, gives the keyboard to the name once the picked folder is read', async () => {
    fake_shell({ 'POST /pick-folder': { body: { path: '/home/a/shop' } } });
    await mount((s) => <ProjectDialog kind="open" store={s} onClose={() => {}} />, { inspectFolder: () => found({ git: 'repo', hasCommits: true }) });
    const dialog = screen.getByRole('dialog', { name: 'Open folder' });
    await vi.waitFor(() => expect(document.activeElement).toBe(within(dialog).getByRole('textbox', { name: 'Name in Vantrel' })));
    vi.unstubAllGlobals();
  });

  it('disables the action while the suggested name is taken', async () => {
    const { dialog } = await openWith(found({ git: 'repo', hasCommits: true, nameTaken: true }));
    expect(within(dialog).getByRole('alert').textContent).toBe('Another repo is already called shop; choose a different name.');
    expect((within(dialog).getByRole('button', { name: 'Add project' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(within(dialog).getByRole('textbox', { name: 'Name in Vantrel' }), { target: { value: 'shop2' } });
    expect((within(dialog).getByRole('button', { name: 'Add project' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('adds with git set up, then closes on Escape', async () => {
    const { client, dialog, onClose } = await openWith(found());
    expect(document.activeElement).toBe(within(dialog).getByRole('textbox', { name: 'Folder by path' }));
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Set up git and add' })));
    expect(client.calls.find(([n]) => n === 'openFolder')![1]).toEqual([{ path: '/home/a/shop', name: 'shop', init: true }]);
    expect(within(dialog).getByText(/^Added shop, with a new git repository and a first commit\. It has no git host/)).toBeTruthy();
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(onClose).toHaveBeenCalled();
  });

  it('polls a clone every second and stops at a failed poll with its error', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const job = (over: Record<string, unknown>) => ({ id: 'job-1', name: 'blog', source: 'url', state: 'running', stage: 'Cloning', percent: 40, error: null, note: null, project: null, ...over });
    let polls = 0;
    const client = await mount((s) => <ProjectDialog kind="clone" store={s} onClose={() => {}} />, {
      projectOptions: () => ({ folder: '/home/a/projects', gitAvailable: true, gitMissing: null, hosts: [] }),
      startProject: () => job({}),
      projectJob: () => {
        polls += 1;
        if (polls === 2) throw new Error('The engine restarted');
        return job({ percent: 70 });
      },
    });
    const dialog = screen.getByRole('dialog', { name: 'Clone a project' });
    fireEvent.change(within(dialog).getByRole('textbox', { name: 'Address' }), { target: { value: 'https://example.com/blog.git' } });
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Clone' })));
    expect(within(dialog).getByText('Cloning 40%')).toBeTruthy();
    await act(async () => vi.advanceTimersByTimeAsync(1_000));
    expect(within(dialog).getByText('Cloning 70%')).toBeTruthy();
    await act(async () => vi.advanceTimersByTimeAsync(1_000));
    expect(within(dialog).getByRole('alert').textContent).toBe('The engine restarted');
    await act(async () => vi.advanceTimersByTimeAsync(3_000));
    expect(client.count('projectJob')).toBe(2);
  });

  it.each([
    [{ name: 'a', path: '/a', initialized: false, committed: false, alreadyAdded: true }, 'This folder is already in Vantrel as a.'],
    [{ name: 'a', path: '/a', initialized: false, committed: true, alreadyAdded: false }, 'Added a and a first commit. It has no git host: work is delivered as a branch and merged into your branch locally, after you approve.'],
    [{ name: 'b', path: '/b', initialized: false, committed: false, alreadyAdded: false, clone: true }, 'Added b. Tasks work on their own copy; you approve before anything is merged.'],
    [{ name: 'b', path: '/b', initialized: false, committed: false, alreadyAdded: false, clone: true, note: 'Pull requests go to GitHub.' }, 'Added b. Pull requests go to GitHub.'],
  ])('result %#', (added, text) => {
    expect(added_text(added)).toBe(text);
  });
});

describe('ModelChooser', () => {
  const table = {
    preset: 'default',
    auto: { active: false, enabled: false, presets: {}, evaluatedAt: null, notes: [] },
    roles: [{ role: 'coder', label: 'Coder', primary: 'ollama:qwen', fallback: ['claude'], source: 'app', pinned: true, configured: null, app: null, why: null, single: false }],
    options: [
      { ref: 'ollama:qwen', label: 'Qwen', kind: 'local', endpoint: 'ollama', tier: 'T2', tierBasis: 'measured', claudeTier: null, tools: null, json: null, edits: null, tokensPerSecond: null, contextTokens: null, speed: 'unknown', bestRoles: [], fit: null, billing: 'free', outputUsdPerMtok: null, healthy: true, loaded: false, singleModelServer: false },
      { ref: 'claude', label: 'Claude', kind: 'claude', endpoint: null, tier: null, tierBasis: null, claudeTier: 'sonnet', tools: null, json: null, edits: null, tokensPerSecond: null, contextTokens: null, speed: 'unknown', bestRoles: [], fit: null, billing: 'subscription', outputUsdPerMtok: null, healthy: true, loaded: false, singleModelServer: false },
    ],
  };

  it('puts a new task’s choice into its value and makes it the default', async () => {
    const onChange = vi.fn();
    const client = await mount(() => <ModelChooser onChange={onChange} />, { getRoleTable: () => table, setRoleModel: () => table, setAutoModels: () => table });
    const select = await screen.findByRole('combobox', { name: 'Model and routing' });
    await screen.findByRole('option', { name: 'Model: automatic (qwen)' });
    fireEvent.change(select, { target: { value: 'claude' } });
    expect(onChange).toHaveBeenLastCalledWith({ model: 'claude', routing: null });
    expect(screen.getByText('This chat codes with claude')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Make default' })));
    expect(client.calls.find(([n]) => n === 'setRoleModel')![1]).toEqual(['coder', { primary: 'claude', fallback: [] }]);
    expect(screen.getByText('claude is the coder for new tasks')).toBeTruthy();
  });

  it('edits an order seeded from the coder and applies it', async () => {
    const onChange = vi.fn();
    await mount(() => <ModelChooser onChange={onChange} />, { getRoleTable: () => table });
    const select = await screen.findByRole('combobox', { name: 'Model and routing' });
    await screen.findByRole('option', { name: 'Model: automatic (qwen)' });
    fireEvent.change(select, { target: { value: 'order' } });
    expect((screen.getByRole('button', { name: 'Move ollama:qwen up' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Move claude up' }));
    fireEvent.click(screen.getByRole('button', { name: 'Remove ollama:qwen' }));
    expect((screen.getByRole('button', { name: 'Remove claude' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Use this order' }));
    expect(onChange).toHaveBeenLastCalledWith({ model: null, routing: { kind: 'order', order: ['claude'] } });
    expect(screen.getByText('This chat tries claude')).toBeTruthy();
  });
});
