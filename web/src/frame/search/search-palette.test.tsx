import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { last_announcement } from '../../ui/announcer';
import { fake_client, type FakeClient } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { SearchPalette } from './search-palette';

const hit = (q: string) => ({ sessionId: `s-${q}`, taskId: `s-${q}`, turn: 1, title: `Result for ${q}`, repo: 'web', field: 'prompt', snippet: `about [${q}]`, at: '2026-01-01T00:00:00Z' });

function mount(client: FakeClient) {
  const store = new VantrelStore(client);
  store.set({ status: 'online' });
  const navigate = vi.fn();
  const onClose = vi.fn();
  render(
    <StoreProvider store={store}>
      <SearchPalette onClose={onClose} navigate={navigate} onAction={vi.fn()} />
    </StoreProvider>,
  );
  const input = screen.getByRole('combobox', { name: 'Search chats, messages, tasks, projects, settings and commands' });
  const type = (text: string) => fireEvent.change(input, { target: { value: text } });
  return { input, type, navigate, onClose };
}

const flush = () => act(async () => {});

describe('SearchPalette', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    localStorage.clear();
  });

  it('sends one pair of searches 180 ms after the last key', async () => {
    const client = fake_client({ searchSessions: () => ({ hits: [] }), searchChats: () => ({ hits: [] }), listChats: () => ({ chats: [] }) });
    const { type } = mount(client);
    for (const text of ['c', 'ca', 'cac', 'cache']) {
      type(text);
      await act(async () => vi.advanceTimersByTime(100));
    }
    expect(screen.getByRole('status')).toHaveTextContent('Searching…');
    await act(async () => vi.advanceTimersByTime(79));
    expect([client.count('searchSessions'), client.count('searchChats')]).toEqual([0, 0]);
    await act(async () => vi.advanceTimersByTime(1));
    await flush();
    expect(client.calls.filter(([n]) => n.startsWith('search')).map(([n, a]) => [n, (a[0] as { q: string }).q])).toEqual([
      ['searchSessions', 'cache'],
      ['searchChats', 'cache'],
    ]);
    expect(screen.getByRole('status')).toHaveTextContent(/^\d+ results?$/);
  });

  it('drops the answer to an older query and keeps the hits of a search that did not fail', async () => {
    const waiting = new Map<string, (v: unknown) => void>();
    const client = fake_client({
      searchSessions: (query: { q: string }) => new Promise((resolve) => waiting.set(query.q, resolve)),
      searchChats: (query: { q: string }) => {
        if (query.q === 'beta') throw new Error('Chat search is down');
        return { hits: [] };
      },
      listChats: () => ({ chats: [] }),
    });
    const { type, input } = mount(client);
    type('alpha');
    await act(async () => vi.advanceTimersByTime(180));
    type('beta');
    await act(async () => vi.advanceTimersByTime(180));
    await flush();
    waiting.get('beta')?.({ hits: [hit('beta')] });
    await flush();
    waiting.get('alpha')?.({ hits: [hit('alpha')] });
    await flush();
    expect(screen.getByRole('status')).toHaveTextContent('Some results are missing: Chat search is down');
    const message = within(screen.getByRole('group', { name: 'In messages' })).getByRole('option', { name: /Result for beta/ });
    expect(screen.queryByText('Result for alpha')).toBeNull();
    // the match shows as its own text, never as markup
    expect(message.querySelector('mark')).toHaveTextContent('beta');

    fireEvent.keyDown(input, { key: 'Enter' });
    expect(localStorage.getItem('vantrel.search.recent')).toBe('["beta"]');
  });

  it('says itself as it opens, the row the arrows reach, and the count once a search settles', async () => {
    const client = fake_client({ searchSessions: () => ({ hits: [] }), searchChats: () => ({ hits: [] }), listChats: () => ({ chats: [] }) });
    const { input, type } = mount(client);
    await act(async () => vi.advanceTimersByTime(300));
    expect(last_announcement()).toMatch(/^Search\. New session, Start a new task, Commands, 1 of \d+$/);
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    expect(last_announcement()).toMatch(/^Keyboard shortcuts, Every shortcut, Commands, 2 of \d+$/);
    type('settings');
    await act(async () => vi.advanceTimersByTime(180));
    await flush();
    expect(last_announcement()).toMatch(/^\d+ results\. Settings, Every setting, searchable, Settings, 1 of \d+$/);
  });
});
