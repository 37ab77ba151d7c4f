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

  it('draws the frame after a moment when a contract area never arrives', async () => {
    vi.useFakeTimers();
    vi.resetModules();
    vi.doMock('../api/boot-areas', () => ({ BOOT_AREAS: new Promise(() => {}) }));
    try {
      const fresh = await import('./boot');
      const container = document.createElement('div');
      document.body.append(container);
      let root: Root | undefined;
      await act(async () => {
        root = fresh.boot(container, fake_client({}) as unknown as ApiClient);
      });
      expect(container).toBeEmptyDOMElement();
      await act(async () => vi.advanceTimersByTime(fresh.BOOT_AREAS_WAIT_MS));
      expect(container.querySelector('.app')).not.toBeNull();
      act(() => root?.unmount());
      container.remove();
    } finally {
      vi.doUnmock('../api/boot-areas');
      vi.useRealTimers();
    }
  });

  it('shows a failure the frame itself meets, never a blank window, and still marks the page booted', async () => {
    vi.resetModules();
    vi.doMock('./app/app', () => ({
      App: () => {
        throw new Error('the frame broke');
      },
    }));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      const fresh = await import('./boot');
      const container = document.createElement('div');
      document.body.append(container);
      let root: Root | undefined;
      await act(async () => {
        root = fresh.boot(container, fake_client({}) as unknown as ApiClient);
      });
      await vi.waitFor(() => expect(container.querySelector('[role="alert"]')).toHaveTextContent('the frame broke'));
      expect(document.documentElement.dataset.vantrelBoot).toBe('ready');
      act(() => root?.unmount());
      container.remove();
    } finally {
      vi.doUnmock('./app/app');
    }
  });
});
