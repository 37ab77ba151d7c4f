import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { shell_pick_folder } from '../../desktop/pick-folder';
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

vi.mock('../../desktop/pick-folder', () => ({ shell_pick_folder: vi.fn() }));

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

const PASSWORD = 'pr0xy-Secret-77';
const PROXY = `http://alice:${PASSWORD}@proxy.example.invalid:3128`;
const IMAGES = {
  phase: 'ready', auto: true, version: 'rel-1', bytesDone: 0, bytesTotal: 0, detail: 'Images are ready', error: null, nextRetryAt: null, missing: [],
  lastError: { at: '2026-12-15T08:00:00Z', message: 'the image site did not answer' },
};
const NETWORK = {
  host: 'downloads.example.invalid', at: '2026-12-16T07:00:00Z', ok: false,
  steps: [
    { id: 'dns', title: 'DNS', status: 'ok', detail: '203.0.113.7', error: null, ms: 4 },
    { id: 'tls', title: 'TLS', status: 'fail', detail: 'handshake', error: `proxy ${PROXY} answered 407`, ms: 30 },
  ],
  node: '22.11.0', platform: 'linux-arm64', caMode: 'system', proxy: { source: 'env', https: PROXY, http: null, noProxy: null }, pac: null, autoSelectFamily: true,
};
const ABOUT = { version: '1.4.0', apiVersion: '1', build: { commit: null, builtAt: null }, engine: 'bundled', node: '22.1.0', platform: 'linux-arm64', imageRelease: 'rel-1' };

function mountImages(impls: Record<string, (...args: never[]) => unknown>, { shell = false, site = '', omit = [] as string[] } = {}) {
  if (shell) (window as { __VANTREL_SHELL__?: unknown }).__VANTREL_SHELL__ = { version: '1.4.0', target: 'aarch64-unknown-linux-gnu' };
  const client = fake_client(
    {
      about: () => ABOUT, imageStatus: () => IMAGES, checkImageRelease: () => ({ version: 'rel-2', images: [] }), networkCheck: () => NETWORK,
      systemChecks: () => ({ checks: [{ id: 'disk', title: 'Disk space', status: 'ok', detail: '120 GB free', fix: null }], checkedAt: '2026-12-16T07:00:00Z' }),
      updateImages: () => ({ ...IMAGES, phase: 'downloading', bytesDone: 30, bytesTotal: 120, detail: 'Downloading the sandbox images', lastError: null }),
      ...impls,
    },
    omit,
  );
  const store = new VantrelStore(client);
  store.set({ status: 'online', images: IMAGES as never });
  const updates = new UpdateStatusStore({ get: async () => ({ ...BASE, enabled: false, reason: 'no update key' }), post: async () => BASE }, () => shell);
  render(
    <StoreProvider store={store}>
      <AboutPanel updates={updates} downloadsSite={site} />
    </StoreProvider>,
  );
  const section = screen.getByRole('region', { name: 'Sandbox images' });
  return { client, section };
}

describe('Sandbox images', () => {
  it('loads the images from a folder the shell picks, then follows their download', async () => {
    vi.mocked(shell_pick_folder).mockResolvedValue('/home/me/images');
    const { client, section } = mountImages({}, { shell: true });
    expect(await within(section).findByText('rel-2')).toBeTruthy();
    expect(within(section).getByText(/^Last error \(.+\): the image site did not answer$/)).toBeTruthy();
    fireEvent.click(within(section).getByRole('button', { name: 'Load images from a file…' }));
    expect(await within(section).findByText('Downloading the sandbox images')).toBeTruthy();
    expect((within(section).getByRole('progressbar', { name: 'Image download' }) as HTMLProgressElement).value).toBe(25);
    expect(within(section).getByRole('button', { name: 'Updating images…' })).toBeTruthy();
    expect(shell_pick_folder).toHaveBeenCalledWith('The folder with images.json, images.json.sig and the image archives');
    expect(client.calls.filter(([n]) => n === 'updateImages').map(([, a]) => a)).toEqual([['/home/me/images']]);
  });

  it('a cancelled folder choice loads nothing', async () => {
    vi.mocked(shell_pick_folder).mockResolvedValue(null);
    const { client, section } = mountImages({}, { shell: true });
    fireEvent.click(within(section).getByRole('button', { name: 'Load images from a file…' }));
    await act(async () => {});
    expect(client.count('updateImages')).toBe(0);
    expect(within(section).getByRole('button', { name: 'Update images' })).toBeTruthy();
  });

  it('the connection check names the failed step and never shows the proxy password', async () => {
    const { section } = mountImages({});
    // a browser window has no folder picker to load from
    expect(within(section).queryByRole('button', { name: 'Load images from a file…' })).toBeNull();
    fireEvent.click(within(section).getByRole('button', { name: 'Check connection' }));
    const result = await within(section).findByRole('status', { name: 'Connection check' });
    expect(within(result).getByText('downloads.example.invalid cannot be reached; the step marked ✗ says why.')).toBeTruthy();
    expect(result.textContent).toContain('✗ TLS (30 ms): handshake');
    expect(result.textContent).toContain('   → proxy http://[redacted]@proxy.example.invalid:3128 answered 407');
    expect(document.body.textContent).not.toContain(PASSWORD);
  });

  it('copies the update diagnostics, redacted, and shows them in a read-only box', async () => {
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    try {
      const { section } = mountImages({}, { shell: true, omit: ['systemChecks'] });
      await screen.findByText('Updates are off in this build: no update key');
      fireEvent.click(within(section).getByRole('button', { name: 'Copy diagnostics' }));
      expect(await within(section).findByText('Copied: paste it into your report')).toBeTruthy();
      const box = within(section).getByLabelText('Update diagnostics') as HTMLTextAreaElement;
      expect(box.readOnly).toBe(true);
      const text = box.value;
      expect(writeText).toHaveBeenCalledWith(text);
      expect(text).not.toContain(PASSWORD);
      expect(text).toContain('[redacted]@proxy.example.invalid:3128');
      expect(text).toContain('App: desktop 1.4.0 (aarch64-unknown-linux-gnu)');
      expect(text).toContain('loaded: rel-1 · latest published: rel-2');
      expect(text).toContain('1.4.0 · off (no update key) · channel stable');
      expect(text).toContain('## System checks\nunavailable: not available from this Supervisor');
    } finally {
      delete (navigator as { clipboard?: unknown }).clipboard;
    }
  });

  it.each([
    ['Check connection', { omit: ['networkCheck'] }, {}, 'This Supervisor cannot check the connection; update Vantrel'],
    ['Check connection', {}, { networkCheck: () => { throw new Error('socket hang up'); } }, 'Could not run the connection check: socket hang up'],
    ['Update images', { omit: ['updateImages'] }, {}, 'This Supervisor cannot load image releases'],
  ] as const)('"%s" fails plainly %#', async (button, options, impls, text) => {
    const { section } = mountImages(impls as never, { omit: [...((options as { omit?: string[] }).omit ?? [])] });
    fireEvent.click(within(section).getByRole('button', { name: button }));
    expect((await within(section).findByRole('alert')).textContent).toBe(text);
  });

  it('shows why the published release could not be read', async () => {
    const { section } = mountImages({ checkImageRelease: () => { throw new Error('bad signature'); } });
    expect((await within(section).findByRole('alert')).textContent).toBe('Could not read the published release: bad signature');
    expect(within(section).getByText('unknown')).toBeTruthy();
  });

  it.each([
    ['https://dl.example.invalid', ['images.json', 'images.json.sig', 'sandbox-rel-2-arm64.tar.gz', 'gateway-rel-2-arm64.tar.gz']],
    ['', []],
  ])('lists the files to download from site "%s"', async (site, links) => {
    const { section } = mountImages({}, { site });
    await within(section).findByText('rel-2');
    fireEvent.click(within(section).getByRole('button', { name: 'Show the files to download' }));
    const shown = within(section).queryAllByRole('link');
    expect(shown.map((a) => a.textContent)).toEqual(links);
    if (site) expect(shown[2]!.getAttribute('href')).toBe('https://dl.example.invalid/images/latest/sandbox-rel-2-arm64.tar.gz');
    else expect(within(section).getByText(/^This build of Vantrel names no downloads site, so there are no links here/)).toBeTruthy();
    fireEvent.click(within(section).getByRole('button', { name: 'Hide the files' }));
    expect(within(section).queryByRole('link')).toBeNull();
  });
});
