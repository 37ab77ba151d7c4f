import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { ThemeProvider } from '../../ui/theme';
import { App } from './app';

// The usage screen fails while `broken` holds, the way a bad date once failed it.
const usage = vi.hoisted(() => ({ broken: true }));
vi.mock('../../screens/usage/usage-screen', () => ({
  UsageScreen: function UsageScreen() {
    if (usage.broken) throw new RangeError('Invalid time value for /home/someone/private');
    return <h1>Usage works</h1>;
  },
}));

let store: VantrelStore | null = null;
const posted: { url: string; body: string }[] = [];

async function show(hash: string) {
  history.replaceState(null, '', hash);
  store = new VantrelStore(fake_client({ listEndpoints: () => ({ endpoints: [{ name: 'ollama' }] }) }), { retryMs: 150, maxRetryMs: 5000 });
  render(
    <ThemeProvider>
      <StoreProvider store={store}>
        <App />
      </StoreProvider>
    </ThemeProvider>,
  );
  await act(async () => store?.start());
  await vi.waitFor(() => expect(store?.getState().status).toBe('online'));
}

beforeEach(() => {
  usage.broken = true;
  posted.length = 0;
  vi.stubGlobal('matchMedia', undefined);
  vi.stubGlobal('__VANTREL_SHELL__', { version: 'test' });
  vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
    posted.push({ url, body: String(init?.body ?? '') });
    return new Response('{"logged":true}', { status: 200 });
  });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  store?.stop();
  store = null;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
  history.replaceState(null, '', '#/');
});

describe('a failing screen', () => {
  it('stays inside its screen, logs one line without user data, and the sidebar still works', async () => {
    await show('#/');
    // Arriving on a screen that fails logs it once, not once more for the route change.
    act(() => {
      history.replaceState(null, '', '#/usage');
      window.dispatchEvent(new HashChangeEvent('hashchange'));
    });
    const panel = await screen.findByRole('alert', { name: 'screen usage failed' });
    expect(within(panel).getByRole('heading', { name: 'This screen failed' })).toBeInTheDocument();
    expect(panel).toHaveTextContent('Invalid time value for /home/someone/private');

    await vi.waitFor(() => expect(posted.filter((p) => p.url === '/__vantrel/shell/log')).not.toHaveLength(0));
    await act(async () => {});
    expect(posted.filter((p) => p.url === '/__vantrel/shell/log')).toHaveLength(1);
    const line = (JSON.parse(posted.find((p) => p.url === '/__vantrel/shell/log')!.body) as { line: string }).line;
    expect(line).toMatch(/^screen usage failed: RangeError at screen-boundary\.test\.tsx:\d+:\d+$/);

    const sidebar = screen.getByRole('navigation', { name: 'Sessions' });
    fireEvent.click(within(sidebar).getAllByRole('button', { name: /^New / })[0]!);
    await vi.waitFor(() => expect(document.querySelector('.app')).toHaveAttribute('data-view', 'conversation'));
    expect(screen.queryByText('This screen failed')).not.toBeInTheDocument();
  });

  it('tries again on "Reload this screen" and goes home on "Go home"', async () => {
    await show('#/usage');
    await screen.findByText('This screen failed');
    fireEvent.click(screen.getByRole('button', { name: 'Reload this screen' }));
    expect(await screen.findByText('This screen failed')).toBeInTheDocument();

    usage.broken = false;
    fireEvent.click(screen.getByRole('button', { name: 'Reload this screen' }));
    expect(await screen.findByRole('heading', { name: 'Usage works' })).toBeInTheDocument();

    usage.broken = true;
    act(() => {
      history.replaceState(null, '', '#/usage?task=t2');
      window.dispatchEvent(new HashChangeEvent('hashchange'));
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Go home' }));
    await vi.waitFor(() => expect(document.querySelector('.app')).toHaveAttribute('data-view', 'conversation'));
    expect(location.hash).toBe('#/');
    expect(screen.queryByText('This screen failed')).not.toBeInTheDocument();
  });
});
