import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { ConversationTabs } from './conversation-tabs';
import { NoModelBanner } from './no-model-banner';

let store: VantrelStore | null = null;
afterEach(() => {
  store?.stop();
  store = null;
});

describe('NoModelBanner', () => {
  it.each([
    ['no endpoint', [], true],
    ['an endpoint', [{ name: 'ollama', baseUrl: 'http://127.0.0.1:11434', style: 'openai', tags: [], maxConcurrent: 1, billing: 'self_hosted', selfHosted: true }], false],
  ])('with %s', async (_, endpoints, shown) => {
    store = new VantrelStore(fake_client({ listEndpoints: () => ({ endpoints }) }), { retryMs: 150, maxRetryMs: 5000 });
    render(
      <StoreProvider store={store}>
        <NoModelBanner />
      </StoreProvider>,
    );
    expect(screen.queryByRole('heading', { name: 'First, connect a model' })).toBeNull();
    await act(async () => store?.start());
    await vi.waitFor(() => expect(store?.getState().status).toBe('online'));
    expect(screen.queryByRole('heading', { name: 'First, connect a model' }) !== null).toBe(shown);
    if (shown) {
      expect(screen.getByRole('link', { name: 'Add a local model' }).getAttribute('href')).toBe('#/settings/endpoints');
    }
  });
});

describe('ConversationTabs', () => {
  it('moves between the tabs with the arrow keys, one tab stop for the list', () => {
    const onTab = vi.fn();
    render(<ConversationTabs tab="solo" onTab={onTab} />);
    const tabs = screen.getAllByRole('tab');
    expect(tabs.map((t) => t.tabIndex)).toEqual([-1, 0, -1]);
    expect(tabs[1]!.getAttribute('aria-selected')).toBe('true');
    expect(tabs[2]!.title).toBe('Just you and the model you pick: no project, no agents');
    fireEvent.keyDown(tabs[1]!, { key: 'ArrowRight' });
    fireEvent.keyDown(tabs[0]!, { key: 'ArrowLeft' });
    expect(onTab.mock.calls).toEqual([['chat'], ['chat']]);
    expect(screen.getByRole('tablist', { name: 'Crew, Solo or Chat' })).toBeTruthy();
  });
});
