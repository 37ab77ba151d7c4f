import { act, render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { vi } from 'vitest';
import { fake_client, type FakeClient } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';

/** A screen on a started store behind a fake client, once the store is online. */
export async function mount_screen(ui: ReactNode, client: FakeClient = fake_client()) {
  const store = new VantrelStore(client, { retryMs: 150, maxRetryMs: 5000 });
  const view = render(<StoreProvider store={store}>{ui}</StoreProvider>);
  await act(async () => store.start());
  await vi.waitFor(() => {
    if (store.getState().status !== 'online') throw new Error('not online yet');
  });
  return { store, view, client };
}
