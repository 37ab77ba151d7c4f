import { act, fireEvent, render, screen, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { read_shell_prefs, reset_shell_prefs } from '../../desktop/shell-prefs';
import { StoreProvider } from '../../store/hooks';

import { task } from '../../model/fixtures';
import type { VantrelStore } from '../../store/store';
import { AppMenu } from './app-menu';
import { ChromeControls } from './controls';
import { ShortcutsDialog } from './shortcuts-dialog';
import { engine, mount } from './test-store.fixture';
import { CallsAvoidedTile, SpentTodayTile } from '../../ui/tiles';
import { WorkersPanel } from './workers-panel';

let store: VantrelStore | null = null;
afterEach(() => {
  store?.stop();
  store = null;
  localStorage.clear();
  reset_shell_prefs();
});

describe('WorkersPanel', () => {
  it('pauses one slot alone and words each slot by what it runs', async () => {
    const e = engine([task({ id: 't1', title: 'Fix the login' })]);
    e.client.on('listWorkers', () => ({
      workers: [
        { slot: 1, paused: false, taskId: 't1' },
        { slot: 2, paused: false, taskId: null },
      ],
      allPaused: false,
    }));
    ({ store } = await mount(<WorkersPanel />, e.client));
    const slots = await screen.findByRole('list', { name: 'Worker slots' });
    expect(within(slots).getAllByRole('listitem').map((li) => li.textContent)).toEqual([
      'onWorker 1Running “Fix the login”Pause',
      'onWorker 2Idle: takes the next taskPause',
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Pause Worker 2' }));
    await screen.findByRole('button', { name: 'Resume Worker 2' });
    expect(e.client.count('pauseWorker')).toBe(1);
    expect(e.client.count('pauseAllWorkers')).toBe(0);
    expect(screen.getByText('2 workers, 1 paused')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Pause Worker 1' })).toBeInTheDocument();
  });

  it('disables every control while one action runs and shows its failure', async () => {
    const e = engine([]);
    let fail: (e: Error) => void = () => {};
    e.client.on('pauseWorker', () => new Promise((_, reject) => (fail = reject)));
    ({ store } = await mount(<WorkersPanel />, e.client));
    fireEvent.click(await screen.findByRole('button', { name: 'Pause Worker 1' }));
    await vi.waitFor(() => expect(screen.getByRole('button', { name: 'Pause Worker 2' })).toBeDisabled());
    expect(screen.getByRole('combobox')).toBeDisabled();
    await act(async () => fail(new Error('Worker 1 is gone')));
    expect(await screen.findByRole('alert')).toHaveTextContent('Worker 1 is gone');
    expect(screen.getByRole('button', { name: 'Pause Worker 2' })).toBeEnabled();
  });

  it('lists named workers with their state and pauses one by name', async () => {
    const worker = (over: object) => ({
      id: 'w1', name: 'Ada', type: 'coder', avatar: { glyph: 'A', color: null }, models: {}, projects: [], instructions: '',
      paused: false, createdAt: '2026-01-01T00:00:00Z', updatedAt: '2026-01-01T00:00:00Z', running: [], problem: null, ...over,
    });
    const e = engine([]);
    e.client.on('listRoster', () => ({
      workers: [worker({ running: ['t1', 't2'], projects: ['app', 'web'] }), worker({ id: 'w2', name: 'Bo', paused: true, running: ['t3'] })],
      types: [{ id: 'coder', name: 'Coder' }],
      problems: [],
    }));
    e.client.on('pauseNamedWorker', () => worker({ paused: true, running: ['t1', 't2'], projects: ['app', 'web'] }));
    ({ store } = await mount(<WorkersPanel />, e.client));
    const named = await screen.findByRole('region', { name: 'Named workers' });
    expect(within(named).getByText('2 named workers, 1 paused')).toBeInTheDocument();
    expect(within(named).getByText('Ada · Coder · running 2 · app, web')).toBeInTheDocument();
    expect(within(named).getByText('Bo · Coder · paused, finishing 1')).toBeInTheDocument();
    fireEvent.click(within(named).getByRole('button', { name: 'Pause Ada' }));
    expect(await within(named).findByText('Ada · Coder · paused, finishing 2 · app, web')).toBeInTheDocument();
  });
});

describe('AppMenu', () => {
  const props = { route: { view: 'inbox' as const, taskId: 't1' }, onNewSession: vi.fn(), onShortcuts: vi.fn() };

  it('opens on the first item, wraps with the arrows, jumps with Home and End, and Escape gives the focus back', async () => {
    const navigate = vi.fn();
    ({ store } = await mount(<AppMenu {...props} navigate={navigate} />));
    const button = screen.getByRole('button', { name: 'Menu' });
    fireEvent.click(button);
    const menu = screen.getByRole('menu', { name: 'Menu' });
    const items = within(menu).getAllByRole('menuitem');
    expect(items[0]).toHaveFocus();
    expect(items[0]).toHaveTextContent(/^New sessionCtrl\+N$/);
    fireEvent.keyDown(menu, { key: 'ArrowUp' });
    expect(items.at(-1)).toHaveFocus();
    expect(items.at(-1)).toHaveTextContent('Stop all agents');
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    expect(items[0]).toHaveFocus();
    fireEvent.keyDown(menu, { key: 'End' });
    expect(items.at(-1)).toHaveFocus();
    fireEvent.keyDown(menu, { key: 'Home' });
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    expect(items[1]).toHaveTextContent('Agents');
    expect(within(menu).getByRole('menuitem', { name: 'Inbox' })).toHaveAttribute('aria-current', 'page');
    fireEvent.keyDown(menu, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(button).toHaveFocus();
  });

  it('runs an item after closing, keeping the open task; Tab, an outside press and a new route close it', async () => {
    const navigate = vi.fn();
    let view;
    ({ store, view } = await mount(<AppMenu {...props} navigate={navigate} />));
    const rerender = (ui: ReactElement) => view.rerender(<StoreProvider store={store!}><ChromeControls>{ui}</ChromeControls></StoreProvider>);
    const button = screen.getByRole('button', { name: 'Menu' });
    fireEvent.click(button);
    fireEvent.click(screen.getByRole('menuitem', { name: /^Usage/ }));
    expect(navigate).toHaveBeenCalledWith({ view: 'usage', taskId: 't1' });
    expect(screen.queryByRole('menu')).toBeNull();

    fireEvent.click(button);
    fireEvent.keyDown(screen.getByRole('menu'), { key: 'Tab' });
    expect(screen.queryByRole('menu')).toBeNull();

    fireEvent.click(button);
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();

    fireEvent.click(button);
    rerender(<AppMenu {...props} route={{ view: 'inbox', taskId: 't2' }} navigate={navigate} />);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('offers "Start again" while stopped, and counts what needs the user', async () => {
    const e = engine([task({ id: 'a' }), task({ id: 'b', state: 'failed' })]);
    e.client.on('getKillSwitch', () => ({ engaged: true, engagedAt: null, by: null, removing: false }));
    ({ store } = await mount(<AppMenu {...props} navigate={vi.fn()} />, e.client));
    fireEvent.click(screen.getByRole('button', { name: 'Menu' }));
    const menu = screen.getByRole('menu');
    await within(menu).findByRole('menuitem', { name: 'Start again' });
    expect(within(menu).queryByRole('menuitem', { name: /Stop all agents/ })).toBeNull();
    expect(within(menu).getByRole('menuitem', { name: /^Agents\s*1 running$/ })).toBeInTheDocument();
    expect(within(menu).getByRole('menuitem', { name: /^Inbox\s*1$/ })).toBeInTheDocument();
    expect(within(menu).getByRole('menuitem', { name: 'Pause all agents' })).toBeInTheDocument();
  });
});

describe('ShortcutsDialog', () => {
  it('lists the 19 rows with platform keys, focuses Close and returns the focus on Escape', () => {
    const opener = document.createElement('button');
    document.body.append(opener);
    opener.focus();
    const onClose = vi.fn();
    const { unmount } = render(<ShortcutsDialog onClose={onClose} />);
    const dialog = screen.getByRole('dialog', { name: 'Keyboard shortcuts' });
    const rows = within(dialog).getAllByRole('row');
    expect(rows).toHaveLength(20);
    expect(rows[19]).toHaveTextContent('Shift+F10The pets’ menu');
    expect(rows[3]).toHaveTextContent('Ctrl+Shift+LGo to the card waiting for you');
    expect(rows[14]).toHaveTextContent('Ctrl+Shift+.Stop all agents');
    expect(rows[10]).toHaveTextContent('Alt+EnterQueue a follow-up');
    const close = within(dialog).getByRole('button', { name: 'Close' });
    expect(close).toHaveFocus();
    // Tab cycles between the single-key switch and Close; the switch turns "/", j and k off for good.
    const single = within(dialog).getByRole('checkbox', { name: /^Single-key shortcuts/ });
    fireEvent.keyDown(dialog, { key: 'Tab' });
    expect(single).toHaveFocus();
    fireEvent.keyDown(dialog, { key: 'Tab', shiftKey: true });
    expect(close).toHaveFocus();
    expect(single).toBeChecked();
    fireEvent.click(single);
    expect(read_shell_prefs().singleKeys).toBe(false);
    expect(JSON.parse(localStorage.getItem('vantrel.shell')!)).toMatchObject({ singleKeys: false });
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(onClose).toHaveBeenCalled();
    unmount();
    expect(opener).toHaveFocus();
    opener.remove();
  });
});

describe('tiles', () => {
  it.each([
    [null, 'Spent today$1.25No daily budget set', null],
    [10, 'Spent today$1.25of $10.00 daily budget', ['Daily budget: $1.25 of $10.00', 'v-meter--accent']],
    [1.4, 'Spent today$1.25of $1.40 daily budget', ['Daily budget: $1.25 of $1.40', 'v-meter--warning']],
  ] as const)('spent today with a budget of %s', (limit, text, meter) => {
    render(<SpentTodayTile spentUsd={1.25} limitUsd={limit} />);
    const tile = screen.getByRole('group', { name: 'Spent today' });
    expect(tile).toHaveTextContent(new RegExp(`^${text.replace(/[$.]/g, '\\$&')}$`));
    const found = within(tile).queryByRole('meter');
    if (meter === null) expect(found).toBeNull();
    else {
      expect(found).toHaveAccessibleName(meter[0]);
      expect(found).toHaveClass(meter[1]);
    }
  });

  it('calls avoided reads the steps, dollars saved and tokens kept local', () => {
    render(<CallsAvoidedTile steps={42} savedUsd={3.5} tokens={125_000} />);
    expect(screen.getByRole('group', { name: 'Claude calls avoided' })).toHaveTextContent('Claude calls avoided42≈ $3.50 saved · 125k tokens kept local');
  });
});
