// Browser test of what assistive technology meets, against the stand-in's demo
// world in Debian's Chromium: axe-core over every route in the dark and the
// light theme, then over the main dialogs open. Fails on any serious or
// critical finding, naming the route or dialog, the rule and the elements.
//
//   node e2e/access.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { AXE, ROUTES, THEMES, axe_serious, format_route, go_to, screen_ready } from './lib/access-routes.mjs';
import { openApp as open_app } from './lib/open-app.mjs';
import { STEP_MS } from './lib/browser.mjs';

const T = { timeout: STEP_MS };

async function openApp(page, server, appearance) {
  await open_app(page, server, '#/', { storage: {
    'vantrel.appearance': { layout: 'standard', appearance, followSystem: false }, 'vantrel.layout-chosen': '1', 'vantrel.tab': 'solo',
  } });
  await page.evaluate(AXE);
}

/** Goes to the route in the page and waits until its screen is online and has loaded what it shows. */
async function show(page, route) {
  const hash = format_route(route);
  await page.evaluate(go_to, hash);
  await page.waitForFunction(screen_ready, route.view, T);
  return hash;
}

/** The serious and critical findings on the page as it is, one line each. */
async function serious(page, where) {
  let found = await page.evaluate(axe_serious);
  for (let i = 0; found === null && i < 3; i++) {
    console.log(`     ${where}: the page lost the engine during the check; once it is back, again`);
    await page.waitForFunction(() => document.querySelector('#main-view fieldset.app__needs-supervisor:not([disabled])'), null, T);
    found = await page.evaluate(axe_serious);
  }
  if (found === null) throw new Error(`${where}: the page kept losing the engine`);
  return found.map((f) => `${where}: ${f}`);
}

function fail_on(findings) {
  if (findings.length > 0) throw new Error(`axe found:\n  ${findings.join('\n  ')}`);
}

// Each opens its dialog from the route and gives the dialog's locator.
const DIALOGS = [
  ['search palette', { view: 'conversation' }, async (page) => {
    await page.keyboard.press('Control+k');
    return page.getByRole('dialog', { name: 'Search' });
  }],
  ['keyboard shortcuts', { view: 'conversation' }, async (page) => {
    await page.keyboard.press('Control+/');
    return page.getByRole('dialog', { name: 'Keyboard shortcuts' });
  }],
  ['settings: remove an endpoint', { view: 'settings', section: 'models' }, async (page) => {
    await page.locator('#main-view').getByRole('button', { name: 'Remove', exact: true }).first().click();
    return page.getByRole('alertdialog', { name: /^Remove / });
  }],
  ['open folder (new project)', { view: 'conversation' }, async (page) => {
    await page.getByRole('button', { name: 'Open folder…' }).click();
    return page.getByRole('dialog', { name: 'Open folder' });
  }],
  ['guest invite', { view: 'guests' }, async (page) => {
    await page.getByRole('button', { name: 'Invite a friend' }).click();
    return page.getByRole('alertdialog').filter({ has: page.getByRole('heading', { name: 'Invite a friend' }) });
  }],
  ['rewind', { view: 'conversation', taskId: 'task-13' }, async (page) => {
    await page.getByRole('button', { name: /Checkpoint · Rewind/ }).first().click();
    const dialog = page.getByRole('dialog', { name: 'Rewind' });
    await dialog.getByRole('radio').first().waitFor(T);
    return dialog;
  }],
  ['approval card: allow all web', { view: 'conversation', prompt: 'Fix the login redirect loop' }, async (page) => {
    const card = page.getByRole('region', { name: 'Waiting for you' }).getByRole('group', { name: /wants to open a website$/ });
    await card.getByRole('button', { name: 'Allow all web for this task…' }).click();
    return page.getByRole('alertdialog', { name: 'Allow all web for this task?' });
  }],
  ['delete a session', { view: 'conversation' }, async (page) => {
    const row = page.locator('.sb-row').first();
    await row.hover();
    await row.getByRole('button', { name: /^Menu for / }).click();
    await page.getByRole('menuitem', { name: 'Delete…' }).click();
    return page.getByRole('alertdialog', { name: /^Delete “/ });
  }],
];

const CASES = [
  ...THEMES.map((theme) => [`every route in the ${theme} theme has no serious or critical finding`, async ({ page, server }) => {
    await openApp(page, server, theme);
    const findings = [];
    for (const route of ROUTES) {
      const hash = await show(page, route);
      findings.push(...(await serious(page, `${theme} ${hash}`)));
    }
    fail_on(findings);
  }]),
  ...THEMES.map((theme) => [`the main dialogs in the ${theme} theme have no serious or critical finding`, async ({ page, server, standin, shots }) => {
    const findings = [];
    const { tasks } = await standin.api('GET', '/tasks');
    for (const [name, { prompt, ...route }, open] of DIALOGS) {
      if (prompt) route.taskId = tasks.find((t) => t.prompt === prompt).id;
      await openApp(page, server, theme);
      await show(page, route);
      const dialog = await open(page);
      await dialog.waitFor(T);
      if (theme === 'light') await page.screenshot({ path: join(shots, `dialog-${name.replace(/\W+/g, '-')}.png`) });
      findings.push(...(await serious(page, `${theme} ${name}`)));
    }
    fail_on(findings);
  }]),
];

// The pets are out: their layer is part of every screen the sweep judges.
exit_with(() => run_app_cases(CASES, { env: { VANTREL_STANDIN_WORLD: 'demo' }, viewport: { width: 1280, height: 860 }, pets: true }));
