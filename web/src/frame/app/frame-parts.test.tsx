import { render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { ThemeProvider } from '../../ui/theme';
import { App } from './app';

// Parts of the frame that meet a fault of their own.
vi.mock('../sidebar/sidebar-host', () => ({
  SidebarHost: () => {
    throw new Error('the sidebar broke');
  },
}));
vi.mock('../chrome/images-banner', () => ({
  ImagesBanner: () => {
    throw new Error('the banner broke');
  },
}));

afterEach(() => history.replaceState(null, '', '#/'));

describe('a part of the frame that fails', () => {
  it('stays in its own place: the screen and the rest of the frame go on', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    history.replaceState(null, '', '#/appearance');
    const store = new VantrelStore(fake_client({}), {});
    render(
      <ThemeProvider>
        <StoreProvider store={store}>
          <App />
        </StoreProvider>
      </ThemeProvider>,
    );
    expect(await screen.findByRole('heading', { name: 'Themes & appearance' })).toBeInTheDocument();
    // The sidebar says it failed; the banner, which can go unseen, leaves its place empty.
    expect(screen.getByRole('alert', { name: 'sidebar failed' })).toBeInTheDocument();
    expect(screen.getAllByRole('alert')).toHaveLength(1);
    expect(document.getElementById('main-view')).toBeInTheDocument();
  });
});
