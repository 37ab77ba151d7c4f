import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { UpdateStatusStore, type UpdateStatus } from '../../desktop/update-status';
import type { VantrelStore } from '../../store/store';
import { ImagesBanner } from './images-banner';
import { StatusLine } from './status-line';
import { mount } from './test-store.fixture';
import { UpdateBanner } from './update-banner';
import { update_banner } from '../../desktop/update-banner-model';
import { fake_client } from '../../store/fake-client';
import { step, task } from '../../model/fixtures';

const base: UpdateStatus = {
  enabled: true, reason: null, current: '1.2.0', os: 'linux', channel: 'stable', check: true, checkHours: 6,
  phase: 'available', lastChecked: null, update: { version: '1.3.0', notes: '  Faster start.\n', publishedAt: null },
  downloaded: 0, total: null, busyTasks: 0, error: null, updatedFrom: null,
};
const none: ReadonlySet<string> = new Set();

describe('update banner model', () => {
  it.each([
    ['off', { enabled: false }, null],
    ['available', {}, ['info', 'Vantrel 1.3.0 is available (you have 1.2.0).', null]],
    ['available, bad signature', { error: { kind: 'signature', message: 'The signature does not match' } }, ['danger', 'The signature does not match', null]],
    ['available, a check failed', { error: { kind: 'network', message: 'offline' } }, ['info', 'Vantrel 1.3.0 is available (you have 1.2.0).', null]],
    ['available without update', { update: null }, null],
    ['downloading', { phase: 'downloading', downloaded: 5_242_880, total: 104_857_600 }, ['progress', 'Downloading Vantrel 1.3.0… 5.0 MB of 100 MB', 5]],
    ['downloading, total unknown', { phase: 'downloading', downloaded: 20_971_520, total: 0 }, ['progress', 'Downloading Vantrel 1.3.0… 20 MB', null]],
    ['downloading past the total', { phase: 'downloading', downloaded: 2_000, total: 1_000 }, ['progress', 'Downloading Vantrel 1.3.0… 0.0 MB of 0.0 MB', 100]],
    ['waiting, no answer', { phase: 'waiting', busyTasks: -1 }, ['warning', 'Vantrel 1.3.0 is downloaded and verified. It installs when Vantrel is idle: waiting for the Supervisor to answer.', null]],
    ['waiting for one', { phase: 'waiting', busyTasks: 1 }, ['warning', 'Vantrel 1.3.0 is downloaded and verified. It installs when Vantrel is idle: waiting for 1 running task to finish.', null]],
    ['waiting for three', { phase: 'waiting', busyTasks: 3 }, ['warning', 'Vantrel 1.3.0 is downloaded and verified. It installs when Vantrel is idle: waiting for 3 running tasks to finish.', null]],
    ['installing on windows', { phase: 'installing', os: 'windows' }, ['progress', 'Installing Vantrel 1.3.0… The installer closes Vantrel and opens the new version.', null]],
    ['installing, no update named', { phase: 'installing', update: null }, ['progress', 'Installing The update… Vantrel restarts into the new version.', null]],
    ['installed', { phase: 'installed' }, ['success', 'Vantrel 1.3.0 is installed. Restart Vantrel to finish.', null]],
    ['up to date', { phase: 'up_to_date' }, null],
  ] as const)('%s', (_, over, expected) => {
    const model = update_banner({ ...base, ...over } as UpdateStatus, none);
    expect(model && [model.tone, model.text, model.percent]).toEqual(expected);
  });

  it('a snoozed version hides only itself; the last failure replaces the text', () => {
    const snoozed = new Set(['1.3.0']);
    expect(update_banner(base, snoozed)).toBeNull();
    expect(update_banner({ ...base, update: { ...base.update!, version: '1.4.0' } }, snoozed)?.text).toContain('1.4.0');
    expect(update_banner(base, none, 'Could not reach the update site')?.text).toBe('Could not reach the update site');
  });
});

describe('UpdateBanner', () => {
  it('offers update, notes and Later, which hides that version for the page', async () => {
    let status: UpdateStatus = base;
    const post = vi.fn(async () => status);
    const source = new UpdateStatusStore({ get: async () => status, post }, () => true);
    render(<UpdateBanner source={source} />);
    const banner = await screen.findByRole('status', { name: 'App update' });
    expect(banner).toHaveClass('imagesbanner', 'imagesbanner--info', 'updatebanner');
    fireEvent.click(screen.getByRole('button', { name: 'What’s new' }));
    expect(screen.getByLabelText('Release notes')).toHaveTextContent('Faster start.');
    fireEvent.click(screen.getByRole('button', { name: 'Update now' }));
    await vi.waitFor(() => expect(post).toHaveBeenCalledWith('install'));
    fireEvent.click(screen.getByRole('button', { name: 'Later' }));
    expect(screen.queryByRole('status', { name: 'App update' })).toBeNull();
    status = { ...base, update: { ...base.update!, version: '1.4.0' } };
    await act(async () => source.poll());
    expect(screen.getByRole('status', { name: 'App update' })).toHaveTextContent('Vantrel 1.4.0 is available');
  });

  it('shows the download progress bar with its percent', async () => {
    const status = { ...base, phase: 'downloading', downloaded: 5_242_880, total: 104_857_600 };
    const source = new UpdateStatusStore({ get: async () => status, post: async () => status }, () => true);
    render(<UpdateBanner source={source} />);
    const bar = await screen.findByRole('progressbar', { name: 'Update download' });
    expect(bar).toHaveAttribute('value', '5');
    expect(screen.queryByRole('button')).toBeNull();
  });
});

describe('ImagesBanner', () => {
  let store: VantrelStore | null = null;
  afterEach(() => {
    store?.stop();
    store = null;
  });
  const images = (over: object) => ({
    phase: 'failed', auto: true, version: null, bytesDone: 0, bytesTotal: 0, detail: 'Images missing', error: 'Download failed: timeout',
    nextRetryAt: null, missing: ['sandbox'], ...over,
  });

  it('retries a failed download, tracks the answer and shows a failed retry in place of the text', async () => {
    const client = fake_client({ imageStatus: () => images({}) });
    client.on('updateImages', () => images({ phase: 'downloading', bytesDone: 50, bytesTotal: 200, detail: 'Downloading images', error: null }));
    ({ store } = await mount(<ImagesBanner />, client));
    const banner = await screen.findByRole('status', { name: 'Sandbox images' });
    expect(banner).toHaveClass('imagesbanner--danger');
    expect(banner).toHaveTextContent('Download failed: timeout');
    expect(screen.getByRole('link', { name: 'Why? Check connection' })).toHaveAttribute('href', '#/settings/about');
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(await screen.findByRole('progressbar', { name: 'Image download' })).toHaveAttribute('value', '25');
    expect(screen.getByRole('link', { name: 'Details' })).toHaveAttribute('href', '#/settings/system');

    act(() => store!.trackImages(images({}) as never));
    client.on('updateImages', () => {
      throw new Error('The Supervisor refused');
    });
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await vi.waitFor(() => expect(screen.getByRole('status', { name: 'Sandbox images' })).toHaveTextContent('The Supervisor refused'));
  });

  it('turns the automatic download on when it is off', async () => {
    const client = fake_client({ imageStatus: () => images({ phase: 'disabled', auto: false, error: null, detail: 'Automatic download is off' }) });
    client.on('setAutoImages', () => images({ phase: 'downloading', bytesDone: 0, bytesTotal: 0, error: null, detail: 'Starting' }));
    ({ store } = await mount(<ImagesBanner />, client));
    fireEvent.click(await screen.findByRole('button', { name: 'Turn on' }));
    await vi.waitFor(() => expect(screen.getByRole('status', { name: 'Sandbox images' })).toHaveTextContent('Starting'));
    expect(client.calls.find(([n]) => n === 'setAutoImages')?.[1]).toEqual([true]);
  });
});

describe('StatusLine', () => {
  let store: VantrelStore | null = null;
  afterEach(() => {
    store?.stop();
    store = null;
    delete (window as { __VANTREL_SHELL__?: unknown }).__VANTREL_SHELL__;
  });

  it('shows the stopped item while the switch is engaged, and the connection', async () => {
    const client = fake_client({ getKillSwitch: () => ({ engaged: true, engagedAt: null, by: 'ana', removing: false }) });
    ({ store } = await mount(<StatusLine mode="auto_edit" taskId={null} />, client));
    const line = screen.getByRole('contentinfo', { name: 'Status line' });
    const stopped = await screen.findByTitle('Stopped by ana: no agent runs, sandboxes are offline');
    expect(stopped).toHaveTextContent('■ all stopped');
    expect(line).toHaveTextContent(/^(reconnecting|connected)■ all stoppedClaude idle/);
  });

  it('lists the open task, its model, the Claude window, parked and running counts and the cost, in order', async () => {
    const client = fake_client({
      listTasks: () => ({ tasks: [task({ id: 't1', repo: 'web', branch: 'vantrel/t1' }), task({ id: 't2' })] }),
      listWindows: () => ({
        windows: [{ endpoint: 'claude', state: 'limited', resetAt: null, probeAt: null, probeFailures: 0, limitedSince: null, reason: 'limit',
          usageWindow: 'five_hour', utilization: 0.97, usageResetAt: null, vantrelShare: 0.5, updatedAt: '2026-01-01T10:00:00.000Z' }],
        parkedTasks: 2,
      }),
    });
    ({ store } = await mount(<StatusLine mode="auto_edit" taskId="t1" />, client));
    const steps = [step({ id: 's1', model: 'ollama:qwen', costUsd: 0.5 }), step({ id: 's2', model: 'claude:opus', costUsd: 1 }), step({ id: 's3', kind: 'checks' as never, costUsd: 0 })];
    act(() => store!.set({ details: { t1: { task: task({ id: 't1' }), steps, artifacts: [], approvals: [] } } }));
    const line = screen.getByRole('contentinfo', { name: 'Status line' });
    await vi.waitFor(() => expect(line).toHaveTextContent('2 running'));
    const items = Array.from(line.querySelectorAll('.statusline__item')).map((el) => el.textContent);
    expect(items.slice(1)).toEqual([
      'web · vantrel/t1',
      'Claudeclaude:opus',
      'Claude 5-hour (Vantrel 50%)',
      '2 parked',
      '2 running',
      'Session cost: $1.50',
    ]);
    expect(screen.getByText('Claude 5-hour (Vantrel 50%)')).toHaveClass('statusline__item--warning');
  });

  it('warns of an app older than its Supervisor', async () => {
    (window as { __VANTREL_SHELL__?: unknown }).__VANTREL_SHELL__ = { version: '1.2.0' };
    const client = fake_client({ about: () => ({ version: '1.3.0' }) });
    ({ store } = await mount(<StatusLine mode="plan" taskId={null} />, client));
    const version = await screen.findByRole('link', { name: 'Version' });
    await vi.waitFor(() => expect(version).toHaveTextContent('v1.2.0 ⚠'));
    expect(version).toHaveAttribute('title', expect.stringContaining('Update the app so both run the same release.'));
    expect(version).toHaveClass('statusline__item--warning');
    expect(screen.getByRole('contentinfo')).toHaveTextContent('Plan');
  });
});
