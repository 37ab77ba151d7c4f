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
/** How long it then waits for the session list, which the tasks' reply brings first. */
export const BOOT_LIST_WAIT_MS = 250;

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
  const root = createRoot(container);
  // The first calls need their areas' schemas. Started once all are there, they go out in the store's
  // order, the tasks first (started earlier, each went when its own area came, the tasks' last), and
  // the first render, which holds the page's thread a while, runs while they travel. A chunk that
  // hangs holds them only a moment: the frame then shows the store's own state.
  const areas_or_deadline = Promise.race([BOOT_AREAS, new Promise((settle) => setTimeout(settle, BOOT_AREAS_WAIT_MS))]);
  void areas_or_deadline
    .then(() => {
      store.start();
      return first_list(store);
    })
    .then(() =>
      root.render(
        <StrictMode>
          <VantrelRoot store={store} client={client} />
        </StrictMode>,
      ),
    );
  return root;
}

/**
 * Settles once the store has the session list or has given up connecting, or after a moment: the
 * tasks' reply comes a few milliseconds after the calls go out, and a frame drawn just before it
 * would draw its sidebar a second time, list and all, right after.
 */
function first_list(store: VantrelStore): Promise<void> {
  return new Promise((settle) => {
    const there = () => {
      const s = store.getState();
      return s.tasks.length > 0 || s.status !== 'connecting';
    };
    if (there()) return settle();
    const done = () => {
      clearTimeout(timer);
      stop();
      settle();
    };
    const timer = setTimeout(done, BOOT_LIST_WAIT_MS);
    const stop = store.subscribe(() => there() && done());
  });
}
