import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import { UpdateStatusStore, type UpdateStatus } from '../../desktop/update-status';
import { StoreProvider } from '../../store/hooks';
import { fake_client } from '../../store/fake-client';
import { VantrelStore } from '../../store/store';
import { build_detail, hours_label } from './about-model';
import { AboutPanel } from './about-panel';

const BASE: UpdateStatus = {
  enabled: true, reason: null, current: '1.4.0', os: 'linux', channel: 'stable', check: true, checkHours: 6, phase: 'idle',
  lastChecked: null, update: null, downloaded: 0, total: null, busyTasks: 0, error: null, updatedFrom: null,
};

function mount(status: Partial<UpdateStatus>) {
  (window as { __VANTREL_SHELL__?: unknown }).__VANTREL_SHELL__ = { version: '1.4.0', commit: '0000000000000000', target: 'linux-x64' };
  const posted: [string, unknown][] = [];
  const updates = new UpdateStatusStore(
    { get: async () => ({ ...BASE, ...status }), post: async (sub, body) => (posted.push([sub, body]), { ...BASE, ...status }) },
    () => true,
  );
  render(
    <StoreProvider store={new VantrelStore(fake_client({ about: () => ({ version: '1.4.0', apiVersion: '1', build: { commit: 'abcdef0123456789', builtAt: '2026-12-01T10:05:00Z' }, engine: 'bundled', node: '22.1.0', platform: 'linux-x64', imageRelease: '1.4.0' }) }))}>
      <AboutPanel updates={updates} />
    </StoreProvider>,
  );
  return posted;
}

afterEach(() => {
  delete (window as { __VANTREL_SHELL__?: unknown }).__VANTREL_SHELL__;
});

const UPDATE = { version: '1.5.0', notes: 'Faster.', publishedAt: null };

describe('About and updates', () => {
  it.each([
    [{ phase: 'checking' }, 'Checking for updates…', true, null],
    [{ phase: 'up_to_date' }, 'Vantrel 1.4.0 is the latest version on the stable channel.', false, null],
    [{ phase: 'idle', checkHours: 1 }, 'Vantrel checks for updates every 1 hour.', false, null],
    [{ phase: 'idle', check: false }, 'Automatic checks are off.', false, null],
    [{ phase: 'available', update: UPDATE }, 'Vantrel 1.5.0 is available (you have 1.4.0).', false, 'Update app to 1.5.0'],
    [{ phase: 'downloading', update: UPDATE, downloaded: 5_242_880, total: 10_485_760 }, 'Downloading Vantrel 1.5.0… 5.0 MB of 10 MB', true, null],
    [{ phase: 'waiting', update: UPDATE, busyTasks: 2 }, /waiting for 2 running tasks to finish/, true, 'Stop waiting'],
    [{ phase: 'installed', update: UPDATE }, null, true, 'Restart now'],
  ] as [Partial<UpdateStatus>, string | RegExp | null, boolean, string | null][])('%o', async (status, line, checkOff, action) => {
    mount(status);
    const check = await screen.findByRole('button', { name: 'Check now' });
    if (line) expect(screen.getByText(line)).toBeTruthy();
    expect((check as HTMLButtonElement).disabled).toBe(checkOff);
    if (action) expect(screen.getByRole('button', { name: action })).toBeTruthy();
    if (status.phase === 'downloading') expect((screen.getByRole('progressbar', { name: 'Update download' }) as HTMLProgressElement).value).toBe(50);
  });

  it('with updates off, still offers the check, interval and channel settings', async () => {
    const posted = mount({ enabled: false, reason: 'this build has no update key' });
    expect(await screen.findByText('Updates are off in this build: this build has no update key')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Check now' })).toBeNull();
    fireEvent.change(screen.getByRole('combobox', { name: 'Update channel' }), { target: { value: 'beta' } });
    await act(async () => {});
    expect(posted).toEqual([['settings', { channel: 'beta' }]]);
  });

  it('disables "Every" while automatic checks are off', async () => {
    mount({ check: false });
    expect(((await screen.findByRole('combobox', { name: 'Hours between checks' })) as HTMLSelectElement).disabled).toBe(true);
  });

  it('counts an all-zero commit as unknown', async () => {
    mount({});
    expect(await screen.findByText(/1\.4\.0 · development build · linux-x64/)).toBeTruthy();
    expect(await screen.findByText(/abcdef0123 · 2026-12-01 10:05 UTC · bundled engine · Node 22.1.0/)).toBeTruthy();
  });

  it.each([
    [1, '1 hour'], [12, '12 hours'], [24, '1 day'], [168, '7 days'],
  ])('%i hours read %s', (n, text) => expect(hours_label(n)).toBe(text));

  it.each([
    ['0000000', null, 'development build'],
    [null, '2026-01-02T03:04:59Z', '2026-01-02 03:04 UTC'],
  ])('build %s %s reads %s', (commit, at, text) => expect(build_detail(commit, at)).toBe(text));
});
