// Opening the built app on a case's page with the local storage it boots
// with: the storage is written on a blank page of the app's origin, so the
// app boots once, at the given route, already reading it.
import { BLANK_PAGE } from './test-server.mjs';
import { STEP_MS } from './browser.mjs';

const READY_TIMEOUT_MS = STEP_MS;

/** A dark standard layout, already chosen. */
export const LAYOUT_CHOSEN = {
  'vantrel.appearance': { layout: 'standard', appearance: 'dark', followSystem: false },
  'vantrel.layout-chosen': '1',
};
/** What most cases boot with: the layout above and the setup guide dismissed. */
export const APP_PREFS = { ...LAYOUT_CHOSEN, 'vantrel.setup.v1': { dismissed: true } };

/**
 * Keeps the pets at home for a context whose cases are not about them: they
 * wander over every page (a fifth of a core in the renderer while a page is
 * open) and nobody looks at them there; pets.mjs and pets-placement.mjs bring
 * them out, and a case that stores `vantrels` itself gets what it stored.
 * Runs before the app on every page, so a reload keeps them in too.
 */
export async function petsAtHome(context) {
  await context.addInitScript(() => {
    const key = 'vantrel.appearance';
    try {
      const stored = JSON.parse(localStorage.getItem(key) ?? 'null');
      // A page with no appearance stored but the old theme key reads that key instead: left alone.
      if (stored === null && localStorage.getItem('vantrel.theme') === null) {
        localStorage.setItem(key, JSON.stringify({ vantrels: 'off' }));
      } else if (stored && typeof stored === 'object' && !('vantrels' in stored)) {
        localStorage.setItem(key, JSON.stringify({ ...stored, vantrels: 'off' }));
      }
    } catch {
      // not JSON: the app's own reading deals with it
    }
  });
}

/**
 * Opens `hash` on the app at `server` after writing `storage` (a key to a
 * string, or to a value stored as JSON) into the origin's local storage;
 * `clear` empties it first, `merge` (a key to an object) is merged over the
 * stored JSON object of that key. Resolves once the app has booted and
 * reached the Supervisor.
 */
export async function openApp(page, server, hash = '#/', { storage = APP_PREFS, clear = false, merge = {} } = {}) {
  const text = (value) => (typeof value === 'string' ? value : JSON.stringify(value));
  await page.goto(`${server.origin}${BLANK_PAGE}`, { waitUntil: 'load' });
  await page.evaluate(([wipe, entries, merged]) => {
    if (wipe) localStorage.clear();
    for (const [key, value] of entries) localStorage.setItem(key, value);
    for (const [key, value] of merged) {
      const stored = JSON.parse(localStorage.getItem(key) ?? '{}');
      localStorage.setItem(key, JSON.stringify({ ...stored, ...value }));
    }
  }, [clear, Object.entries(storage).map(([key, value]) => [key, text(value)]), Object.entries(merge)]);
  await page.goto(`${server.origin}/${hash}`, { waitUntil: 'load' });
  await page.waitForSelector('html[data-vantrel-boot="ready"]', { state: 'attached', timeout: READY_TIMEOUT_MS });
  // Controls that need the Supervisor stay off until the page has reached it;
  // a case that keeps it away goes on after the wait.
  await page.waitForFunction(() => !document.querySelector('fieldset.app__needs-supervisor')?.disabled, null, { timeout: READY_TIMEOUT_MS, polling: 50 })
    .catch(() => {});
}
