import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { StoreProvider } from '../store/hooks';
import { ThemeProvider } from '../ui/theme';
import { fake_client } from '../store/fake-client';
import { VantrelStore } from '../store/store';
import { DEMO_PROXY_RETRY_MS, SettingsPage } from './settings-page';
import { ANCHOR_TRIES, ANCHOR_TRY_MS } from './use-anchor';

const VIEW = {
  current: { workers: { parallel: 2 }, budgets: { api_usd_per_task: null, api_usd_per_day: null } },
  saved: { workers: { parallel: 2 }, budgets: { api_usd_per_task: null, api_usd_per_day: null } },
  restartRequired: false,
};

// What the Models page's forms read; left pending, they stay in their loading state.
const pending = () => new Promise(() => {});
const MODEL_FORMS = { detectEndpoints: () => ({ endpoints: [] }), getRecommendations: pending, getHardware: pending };

let running: VantrelStore | null = null;

function mount(impls: Record<string, (...args: never[]) => unknown>, props: { section: string | null; setting?: string | null; find?: string | null; online?: boolean }) {
  const client = fake_client({ ...MODEL_FORMS, getSettings: () => VIEW, ...impls });
  const store = new VantrelStore(client);
  if (props.online) {
    store.start();
    running = store;
  }
  const page = (section: string | null) => (
    <ThemeProvider>
      <StoreProvider store={store}>
        <SettingsPage section={section} setting={props.setting ?? null} find={props.find ?? null} />
      </StoreProvider>
    </ThemeProvider>
  );
  const { rerender } = render(page(props.section));
  return Object.assign(client, { open: (section: string) => rerender(page(section)) });
}

afterEach(() => {
  running?.stop();
  running = null;
  vi.useRealTimers();
});

describe('settings page', () => {
  it('saves a card’s change and shows the restart banner the answer asks for, with a way to restart', async () => {
    const saved = { ...VIEW, saved: { ...VIEW.saved, workers: { parallel: 4 } }, restartRequired: true };
    const client = mount({ saveSettings: () => saved, restartSupervisor: () => ({ ok: true }) }, { section: 'crew' });
    const field = await screen.findByLabelText('Parallel workers');
    fireEvent.change(field, { target: { value: '4' } });
    const form = screen.getByRole('form', { name: 'Your crew settings' });
    fireEvent.click(within(form).getByRole('button', { name: 'Save 1 change' }));
    expect(await screen.findByText('Saved. Restart the Supervisor to apply.')).toBeTruthy();
    expect(client.calls.find(([n]) => n === 'saveSettings')?.[1]).toEqual([{ workers: { parallel: 4 } }]);
    expect(within(form).getByText('changed, applies after restart')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Restart now' }));
    expect(await screen.findByText('Restarting; the app reconnects by itself.')).toBeTruthy();
    expect(client.calls.filter(([n]) => n === 'restartSupervisor')).toHaveLength(1);
  });

  it.each([
    ['after Restart now, once the Supervisor no longer asks for one', 'restart'],
    ['when another page is opened after a restart made elsewhere', 'page'],
  ])('drops the restart banner %s', async (_name, how) => {
    let restarted = false;
    const client = mount({
      getSettings: () => (restarted ? VIEW : { ...VIEW, restartRequired: true }),
      restartSupervisor: () => {
        restarted = true;
        return { ok: true };
      },
    }, { section: 'crew' });
    await screen.findByText('Saved. Restart the Supervisor to apply.');
    if (how === 'restart') {
      fireEvent.click(screen.getByRole('button', { name: 'Restart now' }));
    } else {
      restarted = true;
      client.open('models');
    }
    await waitFor(() => expect(screen.queryByText('Saved. Restart the Supervisor to apply.')).toBeNull(), { timeout: 4000 });
    expect(client.count('getSettings')).toBeGreaterThanOrEqual(2);
  });

  it('goes from the search into its hits by keyboard: Down and Up walk them, Enter opens the first, Tab reaches them before the page list', async () => {
    mount({}, { section: 'models' });
    const box = screen.getByRole('searchbox', { name: 'Search settings' });
    fireEvent.change(box, { target: { value: 'budget' } });
    const hits = within(screen.getByRole('region', { name: 'Search results' })).getAllByRole('link');
    expect(hits.length).toBeGreaterThan(1);
    const rail = within(screen.getByRole('navigation', { name: 'Settings pages' })).getAllByRole('link')[0]!;
    expect(hits[0]!.compareDocumentPosition(rail) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    box.focus();
    fireEvent.keyDown(box, { key: 'ArrowDown' });
    expect(hits[0]).toHaveFocus();
    fireEvent.keyDown(hits[0]!, { key: 'ArrowDown' });
    expect(hits[1]).toHaveFocus();
    fireEvent.keyDown(hits[1]!, { key: 'ArrowUp' });
    fireEvent.keyDown(hits[0]!, { key: 'ArrowUp' });
    expect(box).toHaveFocus();
    const first = hits[0]!.getAttribute('href');
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(window.location.hash).toBe(first);
    expect((box as HTMLInputElement).value).toBe('');
  });

  it('keeps the edits and says why when a save fails', async () => {
    mount({ saveSettings: () => { throw new Error('disk full'); } }, { section: 'crew' });
    const field = await screen.findByLabelText('Parallel workers');
    fireEvent.change(field, { target: { value: '5' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save 1 change' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Not saved: disk full');
    expect((screen.getByLabelText('Parallel workers') as HTMLInputElement).value).toBe('5');
  });

  it('shows the read failure in each card with sections and still shows the panels', async () => {
    mount({ getSettings: () => { throw new Error('unavailable'); } }, { section: 'advanced' });
    expect((await screen.findAllByText('Could not load settings: unavailable')).length).toBe(1);
    expect(document.getElementById('settings-about')).toBeTruthy();
  });

  it.each([
    ['about', 'Advanced'],
    ['nope', 'Models'],
    ['developer', 'Models'],
  ])('route %s shows the %s page', async (section, label) => {
    mount({ getDemoProxy: () => ({ available: false, reason: 'off', listen: null, url: null }) }, { section });
    // the page asked for is drawn until the Supervisor says its demo proxy is off
    await waitFor(() => expect(screen.getAllByRole('heading', { level: 2 }).map((h) => h.textContent)).toEqual([label]));
    expect(screen.queryByRole('link', { name: 'Developer' })).toBeNull();
  });

  it('lists the developer page when the demo proxy runs', async () => {
    mount({ getDemoProxy: () => ({ available: true, reason: null, listen: '127.0.0.1:1', url: null }), listDemoCodes: () => ({ codes: [] }), createDemoCode: () => ({}) }, { section: 'developer' });
    expect(await screen.findByRole('link', { name: 'Developer' })).toBeTruthy();
    expect((await screen.findByRole('heading', { level: 2 })).textContent).toBe('Developer');
  });

  it('asks again after a failed answer on whether the demo proxy runs, and shows the developer page once it does', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let answers = 0;
    const client = mount({
      getDemoProxy: () => {
        answers += 1;
        if (answers === 1) throw new Error('No reply within 15 s (timed out)');
        return { available: true, reason: null, listen: '127.0.0.1:1', url: null };
      },
      listDemoCodes: () => ({ codes: [] }),
      createDemoCode: () => ({}),
    }, { section: 'developer', online: true });
    // the page asked for, not the Models page, while the answer is not in
    expect((await screen.findByRole('heading', { level: 2 })).textContent).toBe('Developer');
    await act(() => vi.advanceTimersByTimeAsync(DEMO_PROXY_RETRY_MS));
    expect(await screen.findByRole('form', { name: 'New code' })).toBeTruthy();
    expect(client.count('getDemoProxy')).toBeGreaterThanOrEqual(2);
    expect(screen.getByRole('link', { name: 'Developer' })).toBeTruthy();
  });

  it('opens another page at the top of the pane, wherever the last one was scrolled to', async () => {
    const client = mount({}, { section: 'crew' });
    await screen.findByLabelText('Parallel workers');
    const pane = document.querySelector<HTMLElement>('.settings-hub__main')!;
    pane.scrollTop = 900;
    client.open('crew');
    expect(pane.scrollTop).toBe(900);
    client.open('models');
    expect(pane.scrollTop).toBe(0);
  });

  it('searches, counts the hits, and a chosen page clears the search', async () => {
    mount({}, { section: 'models' });
    const box = screen.getByRole('searchbox', { name: 'Search settings' });
    fireEvent.change(box, { target: { value: 'zzzz-nothing' } });
    expect(screen.getByText('Nothing matches. Try another word.')).toBeTruthy();
    fireEvent.change(box, { target: { value: 'theme' } });
    expect(screen.getByRole('status').textContent).toMatch(/^\d+ match(es)?$/);
    expect(screen.getAllByRole('link', { name: /^Theme and vantrels/ })[0]!.getAttribute('href')).toBe('#/settings/appearance?setting=settings-card-appearance');
    expect(screen.getByRole('link', { name: 'Models' }).getAttribute('aria-current')).toBeNull();
    fireEvent.click(screen.getByRole('link', { name: 'Connections' }));
    expect((box as HTMLInputElement).value).toBe('');
  });
});

describe('settings anchor', () => {
  it('opens the folded card, marks it, then unmarks it', async () => {
    vi.useFakeTimers();
    mount({}, { section: 'accounts' });
    await act(async () => vi.advanceTimersByTime(ANCHOR_TRY_MS));
    const card = document.getElementById('settings-card-accounts')!;
    expect(card.closest('details')!.open).toBe(true);
    expect(card.hasAttribute('data-target')).toBe(true);
    await act(async () => vi.advanceTimersByTime(2400));
    expect(card.hasAttribute('data-target')).toBe(false);
  });

  it.each([
    ['the page body', null, 'settings-card-accounts'],
    ['the search box', 'Search settings', 'search-box'],
  ])('a card anchor takes the focus from %s only when nothing was focused', async (_, focused, expected) => {
    vi.useFakeTimers();
    mount({}, { section: 'accounts' });
    if (focused) act(() => screen.getByRole('searchbox', { name: focused }).focus());
    await act(async () => vi.advanceTimersByTime(ANCHOR_TRY_MS));
    const active = document.activeElement;
    expect(expected === 'search-box' ? active?.getAttribute('type') : active?.id).toBe(expected === 'search-box' ? 'search' : expected);
  });

  it('keeps the card in sight while the cards above it grow, until the user scrolls', async () => {
    vi.useFakeTimers();
    // The observers of the cards in the pane, by what they watch.
    const watching = new Map<Element, ResizeObserverCallback>();
    vi.stubGlobal('ResizeObserver', class {
      constructor(private readonly callback: ResizeObserverCallback) {}
      observe(target: Element) {
        watching.set(target, this.callback);
      }
      disconnect() {
        for (const [target, callback] of watching) if (callback === this.callback) watching.delete(target);
      }
    });
    mount({}, { section: 'accounts' });
    const pane = document.querySelector<HTMLElement>('.settings-hub__main')!;
    pane.style.overflowY = 'auto';
    const scrolls = vi.fn();
    pane.scrollTo = scrolls;
    await act(async () => vi.advanceTimersByTime(ANCHOR_TRY_MS));
    expect(scrolls).toHaveBeenCalledTimes(1);
    const grow = () => new Set([...pane.children].map((card) => watching.get(card))).forEach((callback) => callback?.([], {} as ResizeObserver));
    grow(); // the sizes as they were
    grow();
    expect(scrolls).toHaveBeenCalledTimes(2);
    fireEvent.wheel(pane);
    grow();
    expect(scrolls).toHaveBeenCalledTimes(2);
    vi.unstubAllGlobals();
  });

  // A panel holds several settings; its search hits name one of them.
  it.each([
    ['Follow the system light or dark setting', 'checkbox', 'Follow the system light or dark setting'],
    ['Reduce motion', 'checkbox', 'Reduce motion'],
    ['Accent colour', null, 'settings-appearance'],
  ])('a hit for "%s" in the appearance panel goes to its own control', async (find, role, expected) => {
    vi.useFakeTimers();
    mount({}, { section: 'appearance', setting: 'settings-appearance', find });
    await act(async () => vi.advanceTimersByTime(ANCHOR_TRY_MS));
    if (role) expect(document.activeElement).toBe(screen.getByRole(role, { name: expected }));
    // no control of that label: the panel, as before
    else expect(document.activeElement?.id).toBe(expected);
  });

  it('focuses a field anchor and gives up on one that never shows up', async () => {
    vi.useFakeTimers();
    const spy = vi.spyOn(document, 'getElementById');
    mount({}, { section: 'crew', setting: 'setting-workers.parallel' });
    await act(async () => {});
    await act(async () => vi.advanceTimersByTime(ANCHOR_TRY_MS));
    expect(document.activeElement?.id).toBe('setting-workers.parallel');
    spy.mockClear();
    act(() => {});
    const { unmount } = render(<div />);
    unmount();
    // a missing anchor: tried 40 times, then no more
    const client = fake_client({ getSettings: () => VIEW });
    render(
      <StoreProvider store={new VantrelStore(client)}>
        <SettingsPage section="crew" setting="setting-never-there" />
      </StoreProvider>,
    );
    await act(async () => vi.advanceTimersByTime(ANCHOR_TRY_MS * (ANCHOR_TRIES + 10)));
    const looked = spy.mock.calls.filter(([id]) => id === 'setting-never-there').length;
    expect(looked).toBe(ANCHOR_TRIES);
  });
});
