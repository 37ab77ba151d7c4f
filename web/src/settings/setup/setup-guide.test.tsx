import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { StoreProvider } from '../../store/hooks';
import { fake_client } from '../../store/fake-client';
import { VantrelStore } from '../../store/store';
import { PAIRED_POLL_MS } from '../panels/phone-pairing';
import { RECHECK_MS } from '../panels/system-panel';
import { SetupGuide } from './setup-guide';
import { SETUP_KEY, setup_progress } from './setup-progress';

const check = (id: string, status: 'ok' | 'warn' | 'fail') => ({ id, title: id, status, detail: `${id} ${status}`, fix: null });
const CHECKS = (runtime: boolean) => ({
  checks: [check('sandbox.backend', runtime ? 'ok' : 'fail'), check('sandbox.image', runtime ? 'ok' : 'warn'), check('gateway.image', runtime ? 'ok' : 'warn')],
  checkedAt: '2026-12-16T07:00:00Z',
});
const pending = () => new Promise(() => {});

function mount(impls: Record<string, (...args: never[]) => unknown>) {
  const client = fake_client({
    detectEndpoints: () => ({ endpoints: [] }), getRecommendations: pending, getHardware: pending, getSettings: pending,
    getClaude: pending, getCodex: pending, codexLoginProgress: pending, ...impls,
  });
  const closed = vi.fn();
  render(
    <StoreProvider store={new VantrelStore(client)}>
      <SetupGuide onClose={closed} />
    </StoreProvider>,
  );
  return { client, closed };
}

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

describe('setup guide', () => {
  it('re-checks every 4 s while the runtime is missing and goes on by itself once it is there', async () => {
    let runtime = false;
    const { client } = mount({ systemChecks: () => CHECKS(runtime) });
    await act(async () => {});
    expect(screen.getByText('Waiting for a container runtime')).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(RECHECK_MS));
    expect(client.count('systemChecks')).toBe(2);
    runtime = true;
    await act(async () => vi.advanceTimersByTime(RECHECK_MS));
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Cloud models');
    // both image checks were ok: the image step is done with the checks
    expect(setup_progress().steps).toMatchObject({ checks: 'done', image: 'done' });
    await act(async () => vi.advanceTimersByTime(RECHECK_MS * 3));
    expect(client.count('systemChecks')).toBe(3);
  });

  it.each([
    [true, true],
    [false, false],
  ])('the image step says the images are ready only when their checks pass (runtime there: %s)', async (runtime, ready) => {
    localStorage.setItem(SETUP_KEY, JSON.stringify({ current: 'image' }));
    mount({ systemChecks: () => CHECKS(runtime), getImages: pending });
    await act(async () => {});
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Sandbox image');
    expect(screen.queryByText(/The sandbox images are ready/) !== null).toBe(ready);
  });

  it('choosing ChatGPT skips the cloud-model step and shows its own', async () => {
    localStorage.setItem(SETUP_KEY, JSON.stringify({ current: 'claude' }));
    mount({ systemChecks: () => CHECKS(true) });
    await act(async () => {});
    fireEvent.click(screen.getByRole('radio', { name: /^Sign in with ChatGPT \(Codex\)/ }));
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('ChatGPT and Codex');
    expect(setup_progress().steps.claude).toBe('skipped');
    expect(document.activeElement).toBe(screen.getByRole('heading', { level: 2 }));
  });

  it('arrow keys move through every cloud choice, ChatGPT only checked on the way, and Continue goes on to its step', async () => {
    localStorage.setItem(SETUP_KEY, JSON.stringify({ current: 'claude' }));
    mount({ systemChecks: () => CHECKS(true) });
    await act(async () => {});
    const radios = screen.getAllByRole('radio');
    // as a browser moves a radio group: the key on the focused choice, then a click on the next
    const arrow = (from: number, to: number) => {
      fireEvent.keyDown(radios[from]!, { key: 'ArrowDown' });
      fireEvent.click(radios[to]!);
    };
    arrow(0, 1);
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Cloud models');
    expect((radios[1] as HTMLInputElement).checked).toBe(true);
    for (const at of [2, 3, 4]) {
      arrow(at - 1, at);
      expect((radios[at] as HTMLInputElement).checked).toBe(true);
    }
    expect(setup_progress().steps.claude).toBe('todo');
    fireEvent.keyDown(radios[4]!, { key: 'ArrowUp' });
    fireEvent.click(radios[1]!);
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('ChatGPT and Codex');
    expect(setup_progress().steps.claude).toBe('skipped');
  });

  it('a cloud choice made before the Claude settings load is saved once they do, and Continue says what it waits for', async () => {
    localStorage.setItem(SETUP_KEY, JSON.stringify({ current: 'claude' }));
    const side = (mode: string) => ({ mode, model: 'claude-sonnet', effort: null });
    let claude = {
      current: side('subscription'), next: side('subscription'), restartRequired: false, canRestart: true,
      apiKey: { source: 'vault', name: 'anthropic', stored: false, editable: true }, loginInProgress: false, preset: 'balanced',
    };
    let answer!: () => void;
    const loaded = new Promise<void>((r) => (answer = r));
    const { client } = mount({
      systemChecks: () => CHECKS(true),
      getClaude: async () => (await loaded, claude),
      claudeStatus: () => ({ mode: 'subscription', loggedIn: false }),
      saveClaude: (body: { mode: string }) => {
        claude = { ...claude, current: side(body.mode), next: side(body.mode) };
        return claude;
      },
    });
    await act(async () => {});
    fireEvent.click(screen.getByRole('radio', { name: /^Local models only/ }));
    const go = screen.getByRole('button', { name: 'Continue' });
    expect(go).toBeDisabled();
    expect(screen.getByText('Loading the Claude settings…')).toBeTruthy();
    expect(client.count('saveClaude')).toBe(0);

    await act(async () => answer());
    await act(async () => {});
    expect(client.calls.filter(([n]) => n === 'saveClaude').map(([, a]) => a[0])).toEqual([{ mode: 'off', restart: true }]);
    expect(go).toBeEnabled();
    expect(screen.queryByText(/Loading the Claude settings|Saving your choice/)).toBeNull();
    // the Claude panel under the choice follows it and offers no mode choice of its own
    expect(screen.getAllByRole('radio')).toHaveLength(5);
  });

  it('the preset step builds the roles sentence when the role table brings none', async () => {
    localStorage.setItem(SETUP_KEY, JSON.stringify({ current: 'preset' }));
    const row = (role: string, primary: string) => ({ role, label: role, primary, fallback: [], source: 'auto', pinned: false });
    mount({
      systemChecks: () => CHECKS(true),
      getSettings: () => ({ current: {}, saved: {}, restartRequired: false }),
      getRoleTable: () => ({
        roles: [row('planner', 'claude'), row('coder', 'ollama:qwen'), row('tester', 'ollama:qwen'), row('final_reviewer', 'claude')],
        options: [],
        cloud: { connected: ['claude'], main: 'claude' },
      }),
    });
    await act(async () => {});
    await act(async () => {});
    expect(screen.getByRole('region', { name: 'Who does what now' }).textContent).toContain('Claude plans and reviews. qwen codes and tests.');
  });

  it('the projects step opens the project dialog and goes on once a folder is added', async () => {
    localStorage.setItem(SETUP_KEY, JSON.stringify({ current: 'git' }));
    const folder = { path: '/home/me/shop', exists: true, isDirectory: true, empty: false, git: 'repo', repoRoot: null, hasCommits: true, branch: 'main',
      remotes: [], push: null, addedAs: null, suggestedName: 'shop', nameTaken: false, gitMissing: null };
    const { client } = mount({
      systemChecks: () => CHECKS(true),
      listRepos: () => ({ repos: [] }),
      inspectFolder: () => folder,
      openFolder: () => ({ name: 'shop', path: folder.path, initialized: false, committed: false, alreadyAdded: false, appended: true }),
      createProject: pending,
    });
    await act(async () => {});
    expect(screen.getByRole('form', { name: 'Connect a git host' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Continue' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Open a local folder…' }));
    const dialog = screen.getByRole('dialog', { name: 'Open folder' });
    fireEvent.change(within(dialog).getByLabelText('Folder by path'), { target: { value: folder.path } });
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Open folder' })));
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Add project' })));
    expect(client.count('openFolder')).toBe(1);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Close' }));
    expect(screen.getByText('Added shop.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    expect(setup_progress().steps.git).toBe('done');
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Who does what');
  });

  it('"Skip and finish" on the last step closes the guide; Close dismisses it for good', async () => {
    localStorage.setItem(SETUP_KEY, JSON.stringify({ current: 'demo' }));
    const { closed } = mount({ systemChecks: () => CHECKS(true) });
    await act(async () => {});
    fireEvent.click(screen.getByRole('button', { name: 'Skip and finish' }));
    expect(closed).toHaveBeenCalledTimes(1);
    expect(setup_progress().steps.demo).toBe('skipped');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(setup_progress().dismissed).toBe(true);
  });

  it('the local-model step goes on once a demo code has added its models', async () => {
    localStorage.setItem(SETUP_KEY, JSON.stringify({ current: 'endpoint' }));
    let joined = false;
    const demo = { name: 'demo', baseUrl: 'https://demo.example.invalid/v1', style: 'openai-chat', tags: ['demo'], maxConcurrent: 1, billing: 'self_hosted', selfHosted: true, health: null };
    const { client } = mount({
      systemChecks: pending,
      listEndpoints: () => ({ endpoints: joined ? [demo] : [] }),
      joinDemo: () => {
        joined = true;
        return { allowance: null, endpoint: 'demo', roles: {}, claudeAccount: null, warnings: [], restartRequired: false };
      },
    });
    await act(async () => {});
    expect(screen.queryByRole('button', { name: 'Continue' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Have a demo code?' }));
    fireEvent.change(screen.getByLabelText('Demo code'), { target: { value: 'demo-abc' } });
    fireEvent.click(screen.getByRole('button', { name: 'Check and use' }));
    await act(async () => {});
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Projects');
    expect(setup_progress().steps.endpoint).toBe('done');
    expect(client.count('joinDemo')).toBe(1);
  });

  it('shows where to change each step later and marks settled steps for screen readers', async () => {
    localStorage.setItem(SETUP_KEY, JSON.stringify({ current: 'checks', steps: { image: 'skipped' } }));
    mount({ systemChecks: pending });
    await act(async () => {});
    expect(screen.getByRole('link', { name: 'Settings › Advanced › System and sandbox' }).getAttribute('href')).toBe('#/settings/system');
    expect(screen.getByRole('button', { name: /Sandbox image\s*\(skipped\)/ })).toBeTruthy();
    expect(screen.getByRole('progressbar', { name: '1 of 9 steps done or skipped' })).toBeTruthy();
  });
});

describe('the phone step', () => {
  const relay = (mode: string) => ({ mode, phoneUrl: 'https://phone.example.com', listener: null, connected: true, warnings: [], setup: [] });
  const device = (id: string, name: string) => ({ id, name, pairedAt: '2026-12-16T07:00:00Z', lastSeenAt: null, revokedAt: null, push: false, highRiskApprovals: true });
  const pixel = device('d-1', 'Pixel 9');
  const polls = (n: number) => act(async () => vi.advanceTimersByTimeAsync(PAIRED_POLL_MS * n));
  beforeEach(() => localStorage.setItem(SETUP_KEY, JSON.stringify({ current: 'phone' })));

  it.each([
    ['the phone path is off', { getRelay: () => relay('off'), listDevices: () => ({ devices: [pixel] }) }],
    ['the client has no phone path', {}],
  ])('without a relay (%s) says pairing is coming soon and Continue finishes the step', async (_, impls) => {
    mount({ systemChecks: pending, ...impls });
    await act(async () => {});
    const pair = screen.getByRole('region', { name: 'Pair a phone' });
    within(pair).getByText('Phone pairing is coming soon');
    within(pair).getByText('The phone app pairs with a QR code once the relay is available. Skip this step for now.');
    expect(within(pair).queryByRole('button')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Demo task');
    expect(setup_progress().steps.phone).toBe('done');
  });

  it('shows a code, keeps Continue while only the phones paired before are there, and finishes with "Done, it is paired"', async () => {
    const devices = [pixel];
    let reads = 0;
    const { client } = mount({
      systemChecks: pending,
      getRelay: () => relay('own_host'),
      // The new phone shows up on the second read after the code was made.
      listDevices: () => {
        if (client.count('createPairing') > 0 && (reads += 1) === 2) devices.push(device('d-2', 'iPhone 16'));
        return { devices: [...devices] };
      },
      createPairing: () => ({ uri: 'vantrel://pair?once=abc', supervisorId: 's', relay: 'https://phone.example.com', expiresAt: new Date(Date.now() + 600_000).toISOString() }),
    });
    await act(async () => {});
    const pair = screen.getByRole('region', { name: 'Pair a phone' });
    fireEvent.click(within(pair).getByRole('button', { name: 'Show the pairing code' }));
    await act(async () => {});
    within(pair).getByRole('img', { name: 'Pairing QR code for the Vantrel phone app' });
    within(pair).getByText(/^Expires at /);
    await polls(1);
    expect(within(pair).queryByText(/^Paired/)).toBeNull();
    screen.getByRole('button', { name: 'Continue' });
    await polls(1);
    expect(within(pair).getByRole('status').textContent).toBe('Paired with iPhone 16');
    within(pair).getByRole('button', { name: 'New code' });
    fireEvent.click(screen.getByRole('button', { name: 'Done, it is paired' }));
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Demo task');
    expect(setup_progress().steps.phone).toBe('done');
  });

  it('reads the phones paired so far before making a code, so an old one does not pass for the new one', async () => {
    let first = true;
    mount({
      systemChecks: pending,
      getRelay: () => relay('vpn'),
      listDevices: () => {
        if (first) {
          first = false;
          return pending();
        }
        return { devices: [pixel] };
      },
      createPairing: () => ({ uri: 'vantrel://pair?once=def', supervisorId: 's', relay: 'https://phone.example.com', expiresAt: new Date(Date.now() + 600_000).toISOString() }),
    });
    await act(async () => {});
    fireEvent.click(screen.getByRole('button', { name: 'Show the pairing code' }));
    await act(async () => {});
    await polls(3);
    expect(screen.queryByText(/^Paired/)).toBeNull();
    screen.getByRole('button', { name: 'Continue' });
  });
});
