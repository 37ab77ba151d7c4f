// What the accessibility checks of both engines share: the pinned axe-core,
// the routes to check (from the app's own route table, so a new view is
// checked without touching a test) and the page functions that wait for a
// screen and read axe's serious findings.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { runnerImport } from 'vite';

import { WEB } from './browser.mjs';

export const THEMES = ['dark', 'light'];
export const AXE = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const load = async (path) => (await runnerImport(join(WEB, path), { configFile: false, logLevel: 'error' })).module;
const routes = await load('src/frame/routes/route.ts');
const { LEGACY_SETTINGS } = await load('src/settings/pages.ts');

export const { format_route } = routes;
const SETTINGS_PAGES = [...new Set(Object.values(LEGACY_SETTINGS).map((p) => p.page))];
export const ROUTES = [
  { view: 'conversation' },
  { view: 'conversation', taskId: 'demo-running' },
  { view: 'conversation', taskId: 'task-13' },
  ...routes.PLAIN_VIEWS.map((view) => ({ view })),
  ...SETTINGS_PAGES.map((section) => ({ view: 'settings', section })),
  { view: 'routing' },
  { view: 'design' },
  { view: 'tickets' },
  { view: 'automations' },
  { view: 'code' },
];

/**
 * In the page: goes to the hash and resolves once the page has drawn two frames after its
 * hashchange. Going between routes of one view (settings pages) leaves the view's marker as it
 * was, so without this the old page could pass for the new one.
 */
export function go_to(hash) {
  return new Promise((resolve) => {
    const drawn = () => requestAnimationFrame(() => requestAnimationFrame(() => resolve()));
    const before = location.hash;
    window.addEventListener('hashchange', drawn, { once: true });
    location.hash = hash;
    if (location.hash === before) {
      window.removeEventListener('hashchange', drawn);
      drawn();
    }
  });
}

/** In the page: whether the view is drawn, online, and done loading what it shows. */
export function screen_ready(view) {
  const root = document.querySelector('.app');
  const main = document.querySelector('#main-view fieldset.app__needs-supervisor:not([disabled])');
  if (root?.getAttribute('data-view') !== view || !main) return false;
  // A screen's chunk still coming shows only its placeholder: that is not the screen yet.
  if (main.querySelector('[data-vantrel-loading]')) return false;
  const loading = (t) => /^Loading\b/.test((t ?? '').trim());
  // A settings panel still reading shows a spinner named "Reading the …".
  const spinning = (t) => /^(Loading|Reading)\b/.test((t ?? '').trim());
  return ![...main.querySelectorAll('*')].some((el) => (el.children.length === 0 && loading(el.textContent)) || spinning(el.getAttribute('aria-label')));
}

/**
 * In the page (axe loaded): the serious and critical findings, one line each; null when the
 * page lost the engine during the run (the whole view is then disabled, as it should be
 * offline, and axe would report that moment instead of the screen).
 */
export async function axe_serious() {
  const offline = () => document.querySelector('#main-view fieldset.app__needs-supervisor')?.disabled === true;
  let lost = offline();
  const watch = new MutationObserver(() => { lost ||= offline(); });
  watch.observe(document.body, { subtree: true, attributes: true, attributeFilter: ['disabled'] });
  // With a modal dialog open, the page behind its backdrop can be neither read nor reached: the
  // dialog is what is checked (behind the backdrop, axe judged a button's contrast now and then).
  const modal = [...document.querySelectorAll('[aria-modal="true"]')].at(-1);
  const judge = async () => (await window.axe.run(modal ?? document, { resultTypes: ['violations'] })).violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id} (${v.impact}) at ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`);
  let found = await judge();
  // A finding is one that is still there a moment later: a control switching state while axe reads
  // it (a button enabled mid-check, still at its disabled look) is the page changing, not a fault.
  if (found.length > 0) {
    await new Promise((resolve) => setTimeout(resolve, 500));
    const again = await judge();
    found = found.filter((f) => again.includes(f));
  }
  watch.disconnect();
  if (lost || offline()) return null;
  return found;
}
