import { act } from '@testing-library/react';
import type { Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { ApiClient } from '../api';
import { fake_client } from '../store/fake-client';
import { boot } from './boot';

afterEach(() => {
  delete document.documentElement.dataset.vantrelBoot;
  vi.unstubAllGlobals();
});

describe('boot', () => {
  it('starts the store, renders the themed frame and marks the document as booted', async () => {
    vi.stubGlobal('matchMedia', undefined);
    const client = fake_client({ listEndpoints: () => ({ endpoints: [{ name: 'ollama' }] }) });
    const container = document.createElement('div');
    document.body.append(container);
    let root: Root | undefined;
    await act(async () => {
      root = boot(container, client as unknown as ApiClient);
    });
    expect(document.documentElement.dataset.vantrelBoot).toBe('ready');
    expect(document.getElementById('vantrel-tokens')?.textContent).toContain('--v-bg:');
    expect(document.documentElement.dataset.theme).toBe('forest');
    expect(container.querySelector('.app.app--calm')).toHaveAttribute('data-view', 'conversation');
    expect(client.count('listTasks')).toBeGreaterThan(0);
    act(() => root?.unmount());
    container.remove();
  });
});
