import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { ThemeProvider } from '../../ui/theme';
import { App } from './app';
import { task } from '../../model/fixtures';

let store: VantrelStore | null = null;

function go(hash: string) {
  act(() => {
    history.replaceState(null, '', hash);
    window.dispatchEvent(new HashChangeEvent('hashchange'));
  });
}

async function show(hash: string, { online = false, endpoints = [] as string[], impls = {} } = {}) {
  history.replaceState(null, '', hash);
  store = new VantrelStore(
    fake_client({ listEndpoints: () => ({ endpoints: endpoints.map((name) => ({ name })) }), ...impls }),
    { retryMs: 150, maxRetryMs: 5000 },
  );
  const view = render(
    <ThemeProvider>
      <StoreProvider store={store}>
        <App />
      </StoreProvider>
    </ThemeProvider>,
  );
  if (online) {
    await act(async () => {
      store?.start();
    });
    await vi.waitFor(() => expect(store?.getState().status).toBe('online'));
  }
  return view;
}

const frame = () => document.querySelector('.app') as HTMLElement;
const needs = () => document.querySelector('fieldset.app__needs-supervisor') as HTMLFieldSetElement;

beforeEach(() => vi.stubGlobal('matchMedia', undefined));
afterEach(() => {
  store?.stop();
  store = null;
  vi.unstubAllGlobals();
  localStorage.clear();
  history.replaceState(null, '', '#/');
});

describe('App frame', () => {
  it.each([
    ['#/', false],
    ['#/appearance', false],
    ['#/inbox', true],
    ['#/settings/crew', true],
  ])('while offline, %s is disabled: %s', async (hash, disabled) => {
    await show(hash);
    expect(needs().disabled).toBe(disabled);
  });

  it('enables every screen once the store is online', async () => {
    await show('#/inbox', { online: true, endpoints: ['ollama'] });
    expect(needs().disabled).toBe(false);
  });

  it('shows the main window with the sidebar, its splitter and the view', async () => {
    await show('#/agents?task=t1');
    expect(frame()).toHaveAttribute('data-view', 'agents');
    expect(frame()).not.toHaveAttribute('data-window');
    expect(frame()).toHaveAttribute('data-statusbar', 'off');
    expect(frame().style.getPropertyValue('--sidebar-w')).toBe('264px');
    expect(document.getElementById('app-sidebar')).toBeInTheDocument();
    fireEvent.keyDown(screen.getByRole('separator', { name: 'Resize the sidebar' }), { key: 'ArrowRight' });
    expect(frame().style.getPropertyValue('--sidebar-w')).toBe('280px');
  });

  it('drops the sidebar in a detached window', async () => {
    await show('#/window/task/t1');
    expect(frame()).toHaveAttribute('data-window', 'alone');
    expect(document.getElementById('app-sidebar')).toBeNull();
    expect(screen.queryByRole('separator')).toBeNull();
  });

  it.each([
    ['a detached window', '#/window/task/t1'],
    ['the main window on a session', '#/tasks/t1'],
    ['the main window at home', '#/'],
  ])('puts the cursor in the prompt box of %s once it is drawn', async (_, hash) => {
    await show(hash, { online: true, endpoints: ['ollama'], impls: { listTasks: () => ({ tasks: [task({ id: 't1' })] }) } });
    await vi.waitFor(() => expect(document.activeElement).toHaveAttribute('data-vantrel-prompt'), { timeout: 4000 });
  });

  it('hands a focus that left with the screen behind to the new screen, and leaves a placed one alone', async () => {
    await show('#/tickets', { online: true, endpoints: ['ollama'] });
    // The control that had the focus leaves the page with the screen it was on.
    const link = document.createElement('button');
    needs().append(link);
    link.focus();
    go('#/agents');
    link.remove();
    await vi.waitFor(() => expect(document.activeElement).toBe(screen.getByRole('heading', { level: 1, name: /Agents/ })), { timeout: 4000 });
    // A focus anybody placed stays where it is.
    const sidebarSearch = screen.getAllByRole('button', { name: /Search/ })[0] as HTMLElement;
    sidebarSearch.focus();
    go('#/tickets');
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(document.activeElement).toBe(sidebarSearch);
  });

  it('holds the appearance settings on the appearance view', async () => {
    await show('#/appearance');
    expect(await screen.findByRole('heading', { name: 'Themes & appearance' })).toBeInTheDocument();
    expect(screen.getByRole('heading', { name: 'Appearance' })).toBeInTheDocument();
  });

  it('opens the setup guide once on a first start with only the claude endpoint', async () => {
    await show('#/', { online: true, endpoints: ['claude'] });
    await vi.waitFor(() => expect(location.hash).toBe('#/setup'));
    go('#/');
    await act(async () => store?.retryNow());
    expect(location.hash).toBe('#/');
  });

  it('does not redirect once a local endpoint exists', async () => {
    await show('#/', { online: true, endpoints: ['claude', 'ollama'] });
    expect(location.hash).toBe('#/');
  });

  it('follows the menu commands', async () => {
    await show('#/tasks/t1');
    const command = (detail: string) => act(() => void window.dispatchEvent(new CustomEvent('vantrel:shell-command', { detail })));
    command('toggle-mission-control');
    expect(location.hash).toBe('#/agents?task=t1');
    go(location.hash);
    command('toggle-mission-control');
    expect(location.hash).toBe('#/tasks/t1');
    go(location.hash);
    command('open-about');
    go(location.hash);
    expect(location.hash).toBe('#/settings/advanced?task=t1&setting=settings-card-about');
    command('open-folder');
    expect(screen.queryByRole('region', { name: 'Open folder' })).toBeNull();
  });

  it.each(['open-about', 'toggle-mission-control'])('the menu command %s takes a focus left in the sidebar to the screen it opened', async (detail) => {
    await show('#/', { online: true, endpoints: ['ollama'] });
    const row = document.querySelector<HTMLElement>('#app-sidebar button')!;
    row.focus();
    act(() => void window.dispatchEvent(new CustomEvent('vantrel:shell-command', { detail })));
    go(location.hash);
    await vi.waitFor(() => expect(document.getElementById('main-view')?.contains(document.activeElement)).toBe(true), { timeout: 4000 });
  });

  it('acts on the global keys', async () => {
    await show('#/inbox?task=t2');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(location.hash).toBe('#/tasks/t2');
    go(location.hash);
    fireEvent.keyDown(window, { key: 'm', ctrlKey: true });
    expect(location.hash).toBe('#/agents?task=t2');
    go(location.hash);
    fireEvent.keyDown(window, { key: '/' });
    // The palette, once its chunk is in.
    await screen.findByRole('dialog');
  });

  // From the prompt box, the focus's element leaves with the screen; from the sidebar it stays, and
  // Tab would go on in the sidebar.
  it.each([
    ['the prompt box', () => document.querySelector<HTMLElement>('[data-vantrel-prompt]')],
    ['a sidebar button', () => document.querySelector<HTMLElement>('#app-sidebar button')],
  ])('a key that opens another screen from %s leaves the focus on that screen', async (_from, start) => {
    await show('#/', { online: true, endpoints: ['ollama'] });
    const prompt = () => document.querySelector<HTMLElement>('[data-vantrel-prompt]');
    await vi.waitFor(() => expect(prompt()).not.toBeNull());
    start()!.focus();
    fireEvent.keyDown(start()!, { key: ',', ctrlKey: true });
    go(location.hash);
    // On the new screen (its heading once its chunk is in), not on the page body.
    await vi.waitFor(() => expect(document.getElementById('main-view')?.contains(document.activeElement)).toBe(true));
    expect(document.querySelector('.app')).toHaveAttribute('data-view', 'settings');
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    go(location.hash);
    await vi.waitFor(() => expect(document.activeElement).toBe(prompt()));
  });

  it('cycles the prompt mode with Shift+Tab, skipping nothing while settings are unknown', async () => {
    await show('#/');
    const cycle = () => fireEvent.keyDown(window, { key: 'Tab', shiftKey: true });
    expect(frame()).toHaveAttribute('data-mode', 'auto_edit');
    cycle();
    expect(frame()).toHaveAttribute('data-mode', 'autonomous');
    cycle();
    expect(frame()).toHaveAttribute('data-mode', 'plan');
    expect(document.querySelector('[data-vantrel-mode-news]')).toHaveTextContent('Mode: Plan, writes a plan for your approval first');
    expect(document.querySelector('[data-vantrel-mode-news]')).toHaveAttribute('role', 'status');
  });

  it.each(['#/', '#/settings/crew', '#/design', '#/setup', '#/inbox'])('gives %s one main landmark and a skip link to it', async (hash) => {
    await show(hash, { online: true, endpoints: ['ollama'] });
    expect(screen.getAllByRole('main')).toHaveLength(1);
    fireEvent.click(screen.getByRole('link', { name: 'Skip to the main view' }));
    expect(screen.getByRole('main')).toHaveFocus();
    expect(location.hash).toBe(hash);
  });
});
