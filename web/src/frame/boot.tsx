import { StrictMode, useEffect } from 'react';
import { createRoot, type Root } from 'react-dom/client';

import { make_api_client, type ApiClient } from '../api';
import { BOOT_AREAS } from '../api/boot-areas';
import { GoToContext } from '../conversation/composer/go-to';
import { set_preview_server } from '../conversation/renderers/html-frame';
import { preview_server } from '../desktop/preview';
import { ScreenBoundary } from '../desktop/screen-boundary';
import { shell_info } from '../desktop/shell';
import { colour_plan } from '../model/crew/identities';
import { StoreProvider } from '../store/hooks';
import { VantrelStore } from '../store/store';
import { App } from './app/app';
import { ApiClientProvider, GuestClientProvider } from './client-context';
import { COMPOSER_GO_TO } from './search/go-to';
import { install_key_focus_ring } from '../ui/key-focus-ring';
import { ThemeProvider, TokensStyle } from '../ui/theme';

// Tests (unit and in a browser) wait for this marker on <html> before they look.
export const BOOT_MARKER = 'ready';
/** How long the first render waits for the first screen's contract areas. */
export const BOOT_AREAS_WAIT_MS = 1500;

export function VantrelRoot({ store, client }: { store: VantrelStore; client: ApiClient }) {
  useEffect(() => {
    document.documentElement.dataset.vantrelBoot = BOOT_MARKER;
  }, []);
  return (
    <ThemeProvider>
      <TokensStyle />
      <StoreProvider store={store}>
        <ApiClientProvider client={client}>
          <GuestClientProvider client={client}>
            <GoToContext.Provider value={COMPOSER_GO_TO}>
              <ScreenBoundary name="app">
                <App />
              </ScreenBoundary>
            </GoToContext.Provider>
          </GuestClientProvider>
        </ApiClientProvider>
      </StoreProvider>
    </ThemeProvider>
  );
}

export function make_store(client: ApiClient): VantrelStore {
  return new VantrelStore(client, {
    unreachableMessage: 'Cannot reach the Vantrel dev server',
    retryMs: 150,
    maxRetryMs: 5000,
    appVersion: shell_info()?.version ?? null,
    crewIdentities: colour_plan,
  });
}

/** The page's entry, run once: client, then the started store, then the render. */
export function boot(container: HTMLElement, client: ApiClient = make_api_client()): Root {
  install_key_focus_ring();
  set_preview_server(preview_server());
  const store = make_store(client);
  store.start();
  const root = createRoot(container);
  // The first calls wait for their areas' schemas; once those are there the calls go out first,
  // and the first render, which holds the page's thread a while, runs while they travel. A chunk
  // that hangs holds the render only a moment: the frame then shows the store's own state.
  const areas_or_deadline = Promise.race([BOOT_AREAS, new Promise((settle) => setTimeout(settle, BOOT_AREAS_WAIT_MS))]);
  void areas_or_deadline.then(() =>
    root.render(
      <StrictMode>
        <VantrelRoot store={store} client={client} />
      </StrictMode>,
    ),
  );
  return root;
}
