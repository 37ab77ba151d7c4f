import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BrowserView } from '../../api/records/task-tools';
import { approval, step, task } from '../../model/fixtures';
import { duration } from '../../model/format';
import type { Approval, SupervisorEvent, Task } from '../../model/records';
import { fake_client, type FakeClient } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { keep_picture } from './browser';
import { DetailTabs, type DetailTab } from './details';
import { TeamTab } from './team-tab';
import { PullRequestChip } from './header';
import { SessionView, split_needs } from './session-view';

// The crew's own panels are another module's; here they only say where they were put.
vi.mock('../crew/crew-home', () => ({ CrewHome: () => <p>crew home</p> }));
vi.mock('../crew/crew-plan', () => ({ CrewPlan: () => null }));
vi.mock('../crew/crew-board', () => ({ CrewBoard: () => <p>crew board</p> }));
vi.mock('../crew/crew-report', () => ({ CrewReport: () => null }));
vi.mock('../crew/crew-asks', () => ({ CrewAsks: () => null }));

let store: VantrelStore | null = null;
let client: FakeClient;
beforeEach(() => {
  localStorage.clear();
  delete document.documentElement.dataset.layout;
});
afterEach(() => {
  store?.stop();
  store = null;
});

const detail = (t: Task, approvals: Approval[] = []) => ({ task: t, steps: [], artifacts: [], approvals });

async function mount(tasks: Task[], impls: Record<string, (...a: never[]) => unknown> = {}, taskId = tasks.at(-1)!.id) {
  client = fake_client({
    listTasks: () => ({ tasks }),
    getTask: (id: string) => detail(tasks.find((t) => t.id === id) ?? task({ id })),
    sessionCost: () => ({ sessionId: 's1', models: [], totals: { inputTokens: 0, outputTokens: 0, costUsd: 0, wallMs: 0 }, claudeAvoided: { steps: 0, inputTokens: 0, outputTokens: 0, estimatedUsd: 0 }, turns: [] }),
    listRoles: () => ({ preset: 'balanced', claudeMode: 'api_key', roles: [] }),
    getTaskLedger: () => ({ taskId: 'x', models: [], totals: { inputTokens: 0, outputTokens: 0, costUsd: 0, wallMs: 0 }, claudeAvoided: { steps: 0, inputTokens: 0, outputTokens: 0, estimatedUsd: 0 }, budget: { limitUsd: 0, extraUsd: 0, spentUsd: 0 } }),
    listSchedules: () => ({ schedules: [] }),
    inputSettings: () => ({ keybindings: null, editorMode: 'normal', vimInsertModeRemaps: {} }),
    listRepoFiles: () => ({ files: [], truncated: false }),
    listPlaybooks: () => ({ playbooks: [], errors: [] }),
    startMode: (repo: string) => ({ repo, mode: 'auto_edit', bypass: false, setting: null, source: null, note: null, suggestion: null, bypassDisabled: null }),
    getSession: () => ({ session: { id: 's1', bypass: false }, turns: [] }),
    taskTerminal: () => ({ mode: 'read_only', reason: 'The agent is working', sandbox: 'round', warning: '' }),
    taskLiveDiff: () => ({ live: true, diff: '', at: '2026-01-01T00:00:00Z', error: null }),
    ...impls,
  });
  store = new VantrelStore(client, { retryMs: 150, maxRetryMs: 5000 });
  const view = render(
    <StoreProvider store={store}>
      <SessionView taskId={taskId} tab="solo" home={<p>home</p>} />
    </StoreProvider>,
  );
  await act(async () => store?.start());
  await vi.waitFor(() => expect(store?.getState().status).toBe('online'));
  return view;
}

const session = (over: Partial<Task>[] = []) =>
  [
    task({ id: 's1', title: 'Add a login page', state: 'awaiting_approval' }),
    task({ id: 's2', sessionId: 's1', turn: 2, state: 'done' }),
    task({ id: 's3', sessionId: 's1', turn: 3, state: 'in_progress' }),
  ].map((t, i) => ({ ...t, ...over[i] }));

describe('SessionView', () => {
  it('loads every turn of the session and lists an older turn’s pending approval', async () => {
    const tasks = session();
    const older = approval({ id: 'ap1', taskId: 's1', summary: 'Deliver the login page' });
    await mount(tasks, { getTask: (id: string) => detail(tasks.find((t) => t.id === id)!, id === 's1' ? [older] : []) });
    await vi.waitFor(() => expect(new Set(client.calls.filter(([n]) => n === 'getTask').map(([, a]) => a[0]))).toEqual(new Set(['s1', 's2', 's3'])));
    const needs = await screen.findByRole('region', { name: 'Waiting for you' });
    expect(within(needs).getByText('Deliver the login page')).toBeTruthy();
    for (const prompt of ['do s1', 'do s2', 'do s3']) expect(screen.getByText(prompt)).toBeTruthy();
  });

  it.each([
    ['checks', step({ id: 'g1', taskId: 's3', kind: 'gates', role: null, state: 'running' })],
    ['a local review', step({ id: 'r1', taskId: 's3', kind: 'review', role: 'local_reviewer', state: 'running' })],
  ])('keeps the session’s agent in the header while %s run', async (_name, running) => {
    const tasks = session([{}, {}, { lead: { name: 'Juno', colour: 'rose', look: 'none' } }]);
    await mount(tasks, { getTask: (id: string) => ({ ...detail(tasks.find((t) => t.id === id)!), steps: id === 's3' ? [running] : [] }) });
    await vi.waitFor(() => expect(document.querySelector('.session-header__agent')?.textContent).toBe('Juno'));
    expect(screen.queryAllByText(/local_reviewer/)).toEqual([]);
  });

  it.each([
    ['waiting for the user', 'awaiting_approval', null, true],
    ['paused', 'in_progress', '2026-01-01T00:00:00Z', true],
    ['working', 'in_progress', null, false],
  ] as const)('the live line’s dots stand still only while the agent waits (%s)', async (_name, state, pausedAt, still) => {
    await mount([task({ id: 't1', state, pausedAt })]);
    const line = await screen.findByRole('region', { name: 'Active agent' });
    expect(line.querySelector('.live-line__dots')?.classList.contains('live-line__dots--still')).toBe(still);
  });

  it('says so when the routed task cannot be found', async () => {
    await mount([], { getTask: () => Promise.reject(new Error('No task "gone"')) }, 'gone');
    expect(await screen.findByText('Task not found')).toBeTruthy();
    expect(screen.getByText('No task "gone"')).toBeTruthy();
  });

  it('in the chat layout shows the Run panel, swaps it for all details, and closing writes closed', async () => {
    document.documentElement.dataset.layout = 'chat';
    localStorage.setItem('vantrel.workspace', 'open');
    await mount(session());
    const run = await screen.findByRole('complementary', { name: 'Run' });
    fireEvent.click(within(run).getByRole('button', { name: 'All details' }));
    const pane = await screen.findByRole('complementary', { name: 'Details' });
    expect(screen.queryByRole('complementary', { name: 'Run' })).toBeNull();
    fireEvent.click(within(pane).getByRole('button', { name: 'Close details' }));
    expect(localStorage.getItem('vantrel.workspace')).toBe('closed');
    expect(screen.queryByRole('complementary', { name: 'Details' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Show the Run panel' }));
    expect(await screen.findByRole('complementary', { name: 'Run' })).toBeTruthy();
  });

  it('puts the crew board at the side of a crew run while the details are closed', async () => {
    const crew = [task({ id: 'c1', state: 'in_progress', crew: { status: 'started', startedBy: 'user', changes: [] } })];
    await mount(crew);
    expect(await screen.findByText('crew board')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Show details' }));
    expect(screen.queryByText('crew board')).toBeNull();
    expect(await screen.findByRole('complementary', { name: 'Details' })).toBeTruthy();
  });

  it('stops the details’ run time at the end of an ended task', async () => {
    const done = task({ id: 'd1', state: 'done', updatedAt: '2025-01-01T12:00:00.000Z' });
    const worked = step({ id: 'w1', taskId: 'd1', startedAt: '2025-01-01T10:00:00.000Z', endedAt: '2025-01-01T10:05:00.000Z', state: 'succeeded' });
    await mount([done], { getTask: () => ({ ...detail(done), steps: [worked] }) });
    fireEvent.click(await screen.findByRole('button', { name: 'Show details' }));
    const pane = screen.getByRole('complementary', { name: 'Details' });
    await vi.waitFor(() => expect(within(pane).getByText(/sandbox ·/).textContent).toContain(`sandbox · ${duration(5 * 60_000)}`));
  });

  it('bursts confetti for a finish seen on screen', async () => {
    const running = [task({ id: 'f1', state: 'in_progress' })];
    await mount(running);
    await screen.findByRole('region', { name: 'Session' });
    expect(screen.queryByTestId('confetti')).toBeNull();
    act(() =>
      client.last().event({ seq: 1, at: '2026-01-01T10:10:00Z', type: 'task.state_changed', data: { taskId: 'f1', from: 'in_progress', to: 'done', reason: null } } as SupervisorEvent),
    );
    expect(await screen.findByTestId('confetti')).toBeTruthy();
  });

  it('keeps the keyboard and the draft in the prompt box when the work ends and the dock gives way to the composer', async () => {
    const next = task({ id: 'k2', sessionId: 'k1', turn: 2, state: 'in_progress' });
    await mount([task({ id: 'k1', state: 'in_progress' })], { continueSession: () => next });
    const dock = await vi.waitFor(() => {
      const box = document.querySelector<HTMLTextAreaElement>('[data-vantrel-prompt]');
      expect(box).not.toBeNull();
      return box!;
    });
    dock.focus();
    fireEvent.change(dock, { target: { value: 'then add a test for it' } });
    dock.setSelectionRange(9, 14);
    act(() =>
      client.last().event({ seq: 1, at: '2026-01-01T10:10:00Z', type: 'task.state_changed', data: { taskId: 'k1', from: 'in_progress', to: 'done', reason: null } } as SupervisorEvent),
    );
    const box = await vi.waitFor(() => {
      const next = screen.getByRole('textbox', { name: 'Reply in this session' }) as HTMLTextAreaElement;
      expect(document.activeElement).toBe(next);
      return next;
    });
    expect([box.value, box.selectionStart, box.selectionEnd]).toEqual(['then add a test for it', 9, 14]);
    // the draft is the composer's own now: Enter sends it as the next turn, and the dock of that turn
    // starts empty, since what was sent is gone from the box
    fireEvent.keyDown(box, { key: 'Enter' });
    await vi.waitFor(() => expect(client.calls.find(([n]) => n === 'continueSession')?.[1][1]).toMatchObject({ prompt: 'then add a test for it' }));
    const steer = await screen.findByRole('textbox', { name: `Message the agent working on ${next.title}` });
    expect((steer as HTMLTextAreaElement).value).toBe('');
  });

  it('says the open session is not found once it is deleted elsewhere, where it kept loading', async () => {
    let gone = false;
    const shown = task({ id: 'g1', state: 'done' });
    await mount([shown], {
      listTasks: () => ({ tasks: gone ? [] : [shown] }),
      getTask: () => {
        if (gone) throw new Error('No task with the id g1');
        return detail(shown);
      },
    });
    await screen.findByRole('region', { name: 'Session' });
    gone = true;
    act(() =>
      client.last().event({ seq: 1, at: '2026-01-01T10:10:00Z', type: 'session.deleted', data: { sessionId: 'g1', taskIds: ['g1'], title: 'x', repo: 'web', guestId: null, by: 'owner' } } as SupervisorEvent),
    );
    expect(await screen.findByText('Task not found')).toBeTruthy();
    expect(screen.getByText('No task with the id g1')).toBeTruthy();
  });

  it('opens a finished task without confetti, and none when the preference is off', async () => {
    await mount([task({ id: 'd1', state: 'done' })]);
    await screen.findByRole('region', { name: 'Session' });
    expect(screen.queryByTestId('confetti')).toBeNull();
    store?.stop();
    localStorage.setItem('vantrel.shell', JSON.stringify({ confetti: false }));
    await mount([task({ id: 'd2', state: 'in_progress' })]);
    act(() =>
      client.last().event({ seq: 1, at: '2026-01-01T10:10:00Z', type: 'task.state_changed', data: { taskId: 'd2', from: 'in_progress', to: 'done', reason: null } } as SupervisorEvent),
    );
    await vi.waitFor(() => expect(store?.getState().tasks.find((t) => t.id === 'd2')?.state).toBe('done'));
    expect(screen.queryByTestId('confetti')).toBeNull();
  });

  it('asks for the live diff every few seconds while the task runs, and stops once it ended', async () => {
    localStorage.setItem('vantrel.workspace', 'open');
    await mount([task({ id: 'p1', state: 'in_progress' })]);
    await screen.findByRole('complementary', { name: 'Details' });
    await vi.waitFor(() => expect(client.count('taskLiveDiff')).toBeGreaterThanOrEqual(1));
    const first = client.count('taskLiveDiff');
    await vi.waitFor(() => expect(client.count('taskLiveDiff')).toBeGreaterThan(first), { timeout: 4500 });
    act(() =>
      client.last().event({ seq: 1, at: '2026-01-01T10:10:00Z', type: 'task.state_changed', data: { taskId: 'p1', from: 'in_progress', to: 'done', reason: null } } as SupervisorEvent),
    );
    await vi.waitFor(() => expect(store?.getState().tasks[0]?.state).toBe('done'));
    const ended = client.count('taskLiveDiff');
    await new Promise((r) => setTimeout(r, 3500));
    expect(client.count('taskLiveDiff')).toBe(ended);
  }, 15000);
});

describe('the recap on return', () => {
  it('after three minutes away from a session that moved on, shows the recap until dismissed', async () => {
    const tasks = session([{}, {}, { state: 'done', updatedAt: '2099-01-01T00:00:00.000Z' }]);
    const recapSession = vi.fn(() => ({ recap: 'The tests pass now.', taskId: 's3', since: null }));
    await mount(tasks, { recapSession, getSettings: () => ({ conversation: { recap_on_return: true } }) });
    await screen.findByRole('region', { name: 'Session' });
    const start = Date.now();
    const clock = vi.spyOn(Date, 'now').mockReturnValue(start);
    act(() => void window.dispatchEvent(new Event('blur')));
    clock.mockReturnValue(start + 60_000);
    act(() => void window.dispatchEvent(new Event('focus')));
    act(() => void window.dispatchEvent(new Event('blur')));
    clock.mockReturnValue(start + 60_000 + 200_000);
    act(() => void window.dispatchEvent(new Event('focus')));
    expect(await screen.findByText('While you were away: The tests pass now.')).toBeTruthy();
    expect(recapSession).toHaveBeenCalledTimes(1);
    expect(recapSession.mock.calls[0]).toEqual(['s1', { since: new Date(start + 60_000).toISOString() }]);
    clock.mockRestore();
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByText(/While you were away/)).toBeNull();
  });
});

describe('the session’s needs', () => {
  const plan = approval({ id: 'plan', action: 'approve_plan' });
  const ask = approval({ id: 'ask', action: 'run_command', summary: 'npm i (crew helper Patch)' });
  const other = approval({ id: 'other' });
  it('leaves out the plan approval of a crew run with a plan and splits off the helpers’ asks', () => {
    const asks = (list: Approval[]) => list.map((a) => ({ approval: a, from: a.id === 'ask' ? ({ name: 'Patch' } as never) : null, label: '' }));
    const split = split_needs([plan, ask, other], { asks });
    expect(split.cards.map((a) => a.id)).toEqual(['other']);
    expect(split.asks.map((a) => a.approval.id)).toEqual(['ask']);
  });
  it('keeps every card of a solo task', () => {
    expect(split_needs([plan, other], null).cards.map((a) => a.id)).toEqual(['plan', 'other']);
  });
});

describe('DetailTabs', () => {
  it('moves with the arrows (wrapping), jumps with Home and End, one tab in the tab order', () => {
    const tabs: DetailTab[] = ['overview', 'terminal', 'diff', 'context'];
    const picked: DetailTab[] = [];
    const { rerender } = render(<DetailTabs tabs={tabs} selected="overview" onSelect={(t) => picked.push(t)} idBase="d" />);
    const buttons = screen.getAllByRole('tab');
    expect(buttons.map((b) => b.tabIndex)).toEqual([0, -1, -1, -1]);
    fireEvent.keyDown(buttons[0]!, { key: 'ArrowLeft' });
    fireEvent.keyDown(buttons[0]!, { key: 'ArrowRight' });
    fireEvent.keyDown(buttons[0]!, { key: 'End' });
    fireEvent.keyDown(buttons[3]!, { key: 'ArrowRight' });
    fireEvent.keyDown(buttons[2]!, { key: 'Home' });
    expect(picked).toEqual(['context', 'terminal', 'context', 'overview', 'overview']);
    rerender(<DetailTabs tabs={tabs} selected="diff" onSelect={() => {}} idBase="d" />);
    expect(screen.getByRole('tab', { selected: true }).textContent).toBe('Diff');
  });
});

describe('the team tab', () => {
  // One Agent call of the thread, on a step that runs or not, with or without its result.
  const call = (id: string, args: object, result: { ok: boolean; preview: string } | null, stepId = 'done-step') => ({
    kind: 'tool' as const,
    key: id,
    at: '2026-01-01T10:00:00Z',
    stepId,
    call: { type: 'tool_call' as const, turn: 1, id, name: 'Agent', args: JSON.stringify(args) },
    result: result && { type: 'tool_result' as const, turn: 1, id, name: 'Agent', ...result },
  });
  const steps = [step({ id: 'live-step', role: 'coder', state: 'running' }), step({ id: 'done-step', state: 'succeeded' })];

  afterEach(() => vi.useRealTimers());

  it('shows each call’s description, else its detail line, with its state; a running one counts its time', () => {
    vi.useFakeTimers({ now: Date.parse('2026-01-01T10:00:42Z') });
    const cases: [ReturnType<typeof call>, string, string][] = [
      [call('a', { subagent_type: 'code-reviewer', description: 'Review the login form', model: 'qwen' }, { ok: true, preview: 'Two findings' }), 'Review the login form', 'done'],
      [call('b', { subagent_type: 'explore' }, { ok: true, preview: '\nFound 3 call sites\nin src/' }), 'Found 3 call sites', 'done'],
      [call('c', { subagent_type: 'explore', description: '  ' }, { ok: false, preview: 'Error: the model is not loaded' }), 'Error: the model is not loaded', 'failed'],
      [call('d', { subagent_type: 'explore' }, null, 'live-step'), 'Running… 42s', 'running'],
      [call('e', { subagent_type: 'explore' }, null), 'No result', 'stopped'],
    ];
    render(<TeamTab task={task({ id: 't1' })} blocks={cases.map(([b]) => b)} model="qwen2.5-coder" steps={steps} />);
    const cards = screen.getAllByRole('listitem');
    expect(cards.slice(1).map((c) => [...c.querySelectorAll('span')].map((x) => x.textContent))).toEqual(cases.map(([, text, state]) => [text, state]));
    expect(cards[1]!.querySelector('strong')!.textContent).toBe('code reviewer · qwen');
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.getByText('Running… 43s')).toBeTruthy();
  });
});

describe('the browser’s picture', () => {
  const view = (over: Partial<BrowserView>): BrowserView => ({ source: 'agent', seq: 1, active: true, url: 'http://localhost:5173/', title: 'App', actions: [], frame: null, axe: null, error: null, waiting: null, updatedAt: '2026-01-01T00:00:00Z', ...over });
  const frame = { mediaType: 'image/jpeg' as const, data: 'AAAA', width: 10, height: 10 };
  it('keeps the last picture of the same view when a newer state has none', () => {
    const kept = keep_picture(view({ frame }), view({ seq: 2, url: 'http://localhost:5173/next' }));
    expect([kept.frame, kept.seq, kept.url]).toEqual([frame, 2, 'http://localhost:5173/next']);
    expect(keep_picture(view({ frame }), view({ source: 'preview', seq: 2 })).frame).toBeNull();
    const newer = { ...frame, data: 'BBBB' };
    expect(keep_picture(view({ frame }), view({ frame: newer })).frame).toBe(newer);
  });
});

describe('the pull-request chip', () => {
  it('shows an address that is not a web one as plain text', async () => {
    const t = task({ id: 'pr', state: 'done', pullRequest: { repo: 'web', number: 7, url: 'javascript:alert(1)', headSha: 'a'.repeat(40) } });
    client = fake_client({ taskPullRequest: () => ({ number: 7, url: 'javascript:alert(1)', title: 'x', state: 'open', draft: false, ci: 'success', headSha: 'a', checkedAt: '2026-01-01T00:00:00Z' }) });
    store = new VantrelStore(client, { retryMs: 150, maxRetryMs: 5000 });
    render(
      <StoreProvider store={store}>
        <PullRequestChip task={t} />
      </StoreProvider>,
    );
    await act(async () => store?.start());
    expect(await screen.findByText('PR #7 open · checks passed')).toBeTruthy();
    expect(screen.queryByRole('link')).toBeNull();
  });
});
