import { act, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { Approval } from '../api/records/approval';
import { fake_client } from '../store/fake-client';
import { StoreProvider } from '../store/hooks';
import type { AutomationNotice } from '../store/state';
import { VantrelStore } from '../store/store';
import { ApprovalNotifications, AutomationToasts } from './desktop-notices';
import { fake_shell } from './fake-shell.fixture';
import { StartupLineBar } from './startup-line-bar';

let store: VantrelStore;
function show(ui: ReactNode) {
  store = new VantrelStore(fake_client({ getSettings: () => ({ current: {}, saved: {}, restartRequired: false, quietHours: [] }) }));
  return render(<StoreProvider store={store}>{ui}</StoreProvider>);
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('StartupLineBar', () => {
  it('waits for a Supervisor in a browser once the store is offline, asking the shell nothing', () => {
    const { fetch } = fake_shell({}, false);
    show(<StartupLineBar />);
    expect(screen.queryByRole('status')).toBeNull();
    act(() => store.set({ status: 'offline' }));
    expect(screen.getByRole('status')).toHaveTextContent(
      'Waiting for a Supervisor. Start one with pnpm vantrel serve; this page connects by itself.',
    );
    expect(screen.getByText('pnpm vantrel serve').tagName).toBe('CODE');
    expect(fetch).not.toHaveBeenCalled();
  });

  it('shows a failed start as an alert with its log and a way to try again', async () => {
    const { sent } = fake_shell({
      'GET /supervisor': { body: { state: 'failed', canStart: true, error: 'The engine exited with 3', logTail: ['one', 'two'] } },
    });
    show(<StartupLineBar />);
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveClass('startup-line', 'startup-line--failed');
    expect(alert).toHaveTextContent('The engine exited with 3');
    fireEvent.click(screen.getByRole('button', { name: 'Show log' }));
    expect(alert.querySelector('pre')?.textContent).toBe('one\ntwo');
    fireEvent.click(screen.getByRole('button', { name: 'Hide log' }));
    expect(alert.querySelector('pre')).toBeNull();
    const before = sent.length;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await vi.waitFor(() => expect(sent.length).toBeGreaterThan(before));
  });

  it('starts a stopped Supervisor and says so with a spinner', async () => {
    const { sent } = fake_shell({
      'GET /supervisor': { body: { state: 'stopped', canStart: true } },
      'POST /supervisor/start': { status: 202, body: { state: 'starting', canStart: true } },
    });
    show(<StartupLineBar />);
    expect(await screen.findByRole('status', { name: 'Starting Vantrel' })).toBeInTheDocument();
    expect(screen.getByText(/Starting Vantrel… What needs Vantrel turns on by itself/)).toBeInTheDocument();
    await vi.waitFor(() => expect(sent.filter((s) => s.url.endsWith('/supervisor/start'))).toHaveLength(1));
  });

  it('says so while connected when the Supervisor stops answering, restarts one of ours, and goes once it answers', async () => {
    let state = 'not_answering';
    const { sent } = fake_shell({
      'GET /supervisor': () => ({ body: { state, canStart: true, ownedByApp: true } }),
      'POST /supervisor/start': () => ({ status: 202, body: { state: 'starting', canStart: true, ownedByApp: true } }),
    });
    show(<StartupLineBar />);
    act(() => store.set({ status: 'online' }));
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveClass('startup-line--hung');
    expect(alert).toHaveTextContent('The Supervisor is not answering. What you asked for waits until it does.');
    fireEvent.click(screen.getByRole('button', { name: 'Restart the Supervisor' }));
    await vi.waitFor(() => expect(sent.filter((s) => s.method === 'POST' && s.url.endsWith('/supervisor/start'))).toHaveLength(1));
    await vi.waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
    state = 'running';
    await vi.waitFor(() => expect(sent.filter((s) => s.url.endsWith('/supervisor')).length).toBeGreaterThan(1), { timeout: 10_000 });
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

const approval = (id: string): Approval =>
  ({ id, taskId: 't', action: 'answer_question', risk: 'low', status: 'pending', summary: '', createdAt: '2026-01-01T00:00:00Z' }) as Approval;

describe('ApprovalNotifications', () => {
  it('falls back to the browser notification for a new approval while the page has no focus', async () => {
    fake_shell({ 'POST /notify': { status: 503, body: { error: 'x', message: 'no daemon' } } });
    const shown: [string, NotificationOptions | undefined][] = [];
    const Fake = Object.assign(
      function (this: unknown, title: string, options?: NotificationOptions) {
        shown.push([title, options]);
      },
      { permission: 'default', requestPermission: vi.fn(async () => 'granted') },
    );
    vi.stubGlobal('Notification', Fake);
    vi.spyOn(document, 'hasFocus').mockReturnValue(false);
    show(<ApprovalNotifications />);
    act(() => store.set({ status: 'online', approvals: [approval('a')] }));
    act(() => store.set({ approvals: [approval('a'), approval('b')] }));
    await vi.waitFor(() => expect(shown).toHaveLength(1));
    expect(shown[0]).toEqual(['Vantrel needs you', { body: 'An agent has a question for you.' }]);
    expect(Fake.requestPermission).toHaveBeenCalledTimes(1);
  });

  it('stays quiet while the page has focus', async () => {
    const { sent } = fake_shell({ 'POST /notify': { status: 204 } });
    vi.spyOn(document, 'hasFocus').mockReturnValue(true);
    show(<ApprovalNotifications />);
    act(() => store.set({ status: 'online', approvals: [] }));
    act(() => store.set({ approvals: [approval('b')] }));
    await new Promise((r) => setTimeout(r, 20));
    expect(sent.filter((s) => s.url.endsWith('/notify'))).toHaveLength(0);
  });
});

describe('AutomationToasts', () => {
  const notice = (seq: number): AutomationNotice => ({
    seq,
    at: new Date().toISOString(),
    automation: 'nightly',
    runId: null,
    title: `Run ${seq}`,
    message: 'done',
  });

  it('shows a toast when the shell cannot, keeps three, and closes each after 10 s or by its button', async () => {
    fake_shell({}, false);
    show(<AutomationToasts />);
    for (const seq of [1, 2, 3, 4]) {
      act(() => store.set({ automationNotices: [...store.getState().automationNotices, notice(seq)] }));
      await screen.findByText(`Run ${seq}`);
    }
    expect(screen.queryByText('Run 1')).toBeNull();
    expect(screen.getAllByRole('link', { name: 'Open nightly' })[0]).toHaveAttribute('href', '#/automations/nightly');
    fireEvent.click(screen.getAllByRole('button', { name: 'Close' })[0] as HTMLElement);
    expect(screen.queryByText('Run 2')).toBeNull();
    expect(screen.getByText('Run 3')).toBeInTheDocument();
  });

  it('lets a toast close by itself after 10 s', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    fake_shell({}, false);
    show(<AutomationToasts />);
    act(() => store.set({ automationNotices: [notice(1)] }));
    await screen.findByText('Run 1');
    await act(async () => vi.advanceTimersByTimeAsync(10_000));
    expect(screen.queryByText('Run 1')).toBeNull();
  });

  it('uses the system notification when the shell shows it', async () => {
    const { sent } = fake_shell({ 'POST /notify': { status: 204 } });
    show(<AutomationToasts />);
    act(() => store.set({ automationNotices: [notice(1)] }));
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]?.body).toEqual({ title: 'Run 1', body: 'done' });
    expect(screen.queryByText('Run 1')).toBeNull();
  });
});
