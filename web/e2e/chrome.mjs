// Browser test of the app chrome against the stand-in's demo world, through the
// emulated shell, in Debian's Chromium: stop all and start again (the stop
// banner in a detached window too), pause and resume all, the menu and the
// shortcuts by keyboard, the update banner in its phases, the images banner,
// the status line and the workers panel.
//
//   node e2e/chrome.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';


import { STEP_MS, check } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';
import { updateStatus } from './lib/test-server.mjs';
import { LAYOUT_CHOSEN, openApp as open_app } from './lib/open-app.mjs';

const STEP_TIMEOUT_MS = STEP_MS;
const T = { timeout: STEP_TIMEOUT_MS };

async function openApp(page, server, hash = '#/') {
  await open_app(page, server, hash, { storage: { 'vantrel.shell': { statusBar: true }, ...LAYOUT_CHOSEN } });
  // ten lists and the stream: on two busy cores, after a case that stopped and started everything,
  // this took more than 20 s
  await page.getByRole('contentinfo', { name: 'Status line' }).getByText('connected', { exact: true }).waitFor({ timeout: 60_000 });
}

const menuButton = (page) => page.getByRole('button', { name: 'Menu', exact: true }).first();

// Opens the menu by keyboard and runs the item named, moving with the arrows only.
async function runMenuItem(page, name) {
  await menuButton(page).focus();
  await page.keyboard.press('Enter');
  const menu = page.getByRole('menu', { name: 'Menu' });
  await menu.waitFor(T);
  const item = menu.getByRole('menuitem', { name });
  await item.waitFor(T);
  for (let i = 0; i < 40; i += 1) {
    if (await item.evaluate((el) => el === document.activeElement)) break;
    await page.keyboard.press('ArrowUp');
  }
  check(await item.evaluate((el) => el === document.activeElement), `the arrows reach ${name}`);
  await page.keyboard.press('Enter');
  await menu.waitFor({ state: 'detached', ...T });
}

const workers = (standin) => standin.api('GET', '/workers');
const tasks = async (standin) => (await standin.api('GET', '/tasks')).tasks;

const CASES = [
  ['the menu by keyboard: arrows wrap, Escape returns the focus, shortcuts open and close', async ({ page, server, shots }) => {
    await openApp(page, server);
    await menuButton(page).focus();
    await page.keyboard.press('Enter');
    const menu = page.getByRole('menu', { name: 'Menu' });
    await menu.waitFor(T);
    const focused = () => page.evaluate(() => document.activeElement?.textContent ?? '');
    check((await focused()).startsWith('New session'), `the first item has the focus, not ${await focused()}`);
    await page.keyboard.press('ArrowUp');
    check((await focused()).startsWith('Stop all agents'), `ArrowUp wraps to the last item, not ${await focused()}`);
    await page.keyboard.press('ArrowDown');
    check((await focused()).startsWith('New session'), 'ArrowDown wraps to the first');
    await page.screenshot({ path: join(shots, 'menu.png') });
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached', ...T });
    check(await menuButton(page).evaluate((el) => el === document.activeElement), 'Escape gives the focus back to the button');

    await runMenuItem(page, /^Keyboard shortcuts/);
    const dialog = page.getByRole('dialog', { name: 'Keyboard shortcuts' });
    await dialog.waitFor(T);
    check((await dialog.getByRole('row').count()) === 20, 'twenty shortcuts');
    await page.screenshot({ path: join(shots, 'shortcuts.png') });
    // A click on a dialog's text keeps the focus in the dialog, so Escape still closes it.
    await dialog.getByText('New session', { exact: true }).click();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', ...T });
    await page.keyboard.press('Control+k');
    const palette = page.getByRole('dialog', { name: 'Search' });
    await palette.waitFor(T);
    await palette.getByText('Esc close').click();
    await page.keyboard.press('Escape');
    await palette.waitFor({ state: 'detached', ...T });

    await runMenuItem(page, /^Usage/);
    await page.waitForFunction(() => location.hash.startsWith('#/usage'), null, T);
  }],

  ['the menu at the foot of the chat-style sidebar opens inside the window with a shown item focused', async ({ page, server, shots }) => {
    await openApp(page, server);
    await page.evaluate(() => localStorage.setItem('vantrel.appearance', JSON.stringify({ layout: 'chat', appearance: 'dark', followSystem: false })));
    for (const size of [{ width: 1280, height: 820 }, { width: 1024, height: 700 }]) {
      await page.setViewportSize(size);
      await page.reload({ waitUntil: 'load' });
      await menuButton(page).focus();
      await page.keyboard.press('Enter');
      const menu = page.getByRole('menu', { name: 'Menu' });
      await menu.waitFor(T);
      const box = await menu.boundingBox();
      check(box && box.y >= 0 && box.y + box.height <= size.height && box.x + box.width <= size.width, `the menu lies inside ${size.width}x${size.height}: ${JSON.stringify(box)}`);
      const focused = await page.evaluate(() => {
        const r = document.activeElement?.getBoundingClientRect();
        return r ? { top: r.top, bottom: r.bottom, text: document.activeElement?.textContent ?? '' } : null;
      });
      check(focused && focused.top >= 0 && focused.bottom <= size.height && focused.text.startsWith('New session'), `the focused item is shown: ${JSON.stringify(focused)}`);
      const wide = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      check(wide <= 0, `the page does not scroll sideways (${wide} px too wide)`);
      await page.screenshot({ path: join(shots, `menu-chat-${size.width}.png`) });
      await page.keyboard.press('Escape');
      await menu.waitFor({ state: 'detached', ...T });
    }
  }],

  ['a failing screen stays inside its screen: the sidebar and the menu go on working, the shell logs one line', async ({ page, server, shots }) => {
    await openApp(page, server);
    const logged = server.shellState.logLines.length;
    // An engine that refuses to make date formatters, which the content screen makes as it draws.
    await page.evaluate(() => {
      window.__realDateTimeFormat = Intl.DateTimeFormat;
      Intl.DateTimeFormat = function () {
        throw new RangeError('This engine makes no date formatter');
      };
    });
    await page.evaluate(() => (location.hash = '#/content'));
    const failed = page.getByRole('alert', { name: 'screen content failed' });
    await failed.getByRole('heading', { name: 'This screen failed' }).waitFor(T);
    await failed.getByText('This engine makes no date formatter').waitFor(T);
    await page.screenshot({ path: join(shots, 'screen-failed.png') });
    await waitFor('the shell log line', async () => server.shellState.logLines.length > logged);
    const lines = server.shellState.logLines.slice(logged);
    check(lines.length === 1, `one line for one failure: ${lines.join(' | ')}`);
    const line = lines[0];
    check(/^screen content failed: RangeError( at [\w.-]+:\d+:\d+)?$/.test(line), `one line without the message: ${line}`);

    // The sidebar and the menu still work, and the screen comes back once the engine does.
    await page.getByRole('navigation', { name: 'Sessions' }).getByRole('button', { name: /^New / }).first().click();
    await page.waitForFunction(() => location.hash === '#/' || location.hash === '', null, T);
    check((await page.getByText('This screen failed').count()) === 0, 'home draws again');
    await runMenuItem(page, /^Usage/);
    await page.waitForFunction(() => location.hash.startsWith('#/usage'), null, T);
    await page.evaluate(() => (location.hash = '#/content'));
    await failed.getByRole('button', { name: 'Reload this screen' }).waitFor(T);
    await page.evaluate(() => {
      Intl.DateTimeFormat = window.__realDateTimeFormat;
    });
    await failed.getByRole('button', { name: 'Reload this screen' }).click();
    await page.getByRole('heading', { name: 'Content', level: 1 }).waitFor(T);
  }],

  ['stop all and start again, the stop banner in a detached window too', async ({ page, context, server, standin, shots }) => {
    await openApp(page, server);
    const running = (await tasks(standin)).find((t) => t.state === 'in_progress');
    check(running, 'a running task in the demo world');
    const detached = await context.newPage();
    await detached.goto(`${server.origin}/#/window/task/${running.id}`, { waitUntil: 'load' });

    await page.keyboard.press('Control+Shift+Period');
    const ask = page.getByRole('alertdialog', { name: 'Stop every agent and cut sandbox networking?' });
    await ask.waitFor(T);
    check(await ask.getByRole('button', { name: 'Cancel' }).evaluate((el) => el === document.activeElement), 'the focus starts on Cancel');
    await page.screenshot({ path: join(shots, 'stop-confirm.png') });
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    const banner = page.getByRole('alert', { name: 'Stop all' });
    await banner.waitFor(T);
    check((await banner.textContent()).startsWith('Everything is stopped: no agent runs and sandboxes are offline'), 'the banner text');
    await page.getByRole('contentinfo', { name: 'Status line' }).getByText('stopped', { exact: true }).waitFor(T);
    check((await standin.api('GET', '/killswitch')).engaged, 'the stand-in is stopped');
    await detached.getByRole('alert', { name: 'Stop all' }).waitFor(T);
    await page.screenshot({ path: join(shots, 'stopped.png') });
    await detached.screenshot({ path: join(shots, 'stopped-detached.png') });

    await banner.getByRole('button', { name: 'Start…' }).click();
    const release = page.getByRole('alertdialog', { name: 'Start again?' });
    await release.getByRole('button', { name: 'Start', exact: true }).click();
    await banner.waitFor({ state: 'detached', ...T });
    await detached.getByRole('alert', { name: 'Stop all' }).waitFor({ state: 'detached', ...T });
    check(!(await standin.api('GET', '/killswitch')).engaged, 'the stand-in runs again');
    await detached.close();
  }],

  ['pause all and resume all from the menu; the workers panel pauses one slot', async ({ page, server, standin, shots }) => {
    await openApp(page, server, '#/agents');
    const before = (await tasks(standin)).filter((t) => t.pausedAt).map((t) => t.id);
    await runMenuItem(page, 'Pause all agents');
    await waitFor('all workers paused', async () => (await workers(standin)).allPaused);
    const pausedNow = await waitFor('running tasks paused', async () => {
      const list = (await tasks(standin)).filter((t) => t.pausedAt && !before.includes(t.id));
      return list.length > 0 ? list : null;
    });
    const panel = page.getByRole('region', { name: 'Workers' });
    await panel.getByText(/^All \d+ workers paused$/).waitFor(T);
    await page.screenshot({ path: join(shots, 'workers-paused.png') });

    await runMenuItem(page, 'Resume all agents');
    await waitFor('workers running', async () => !(await workers(standin)).allPaused);
    await waitFor('the tasks pause all paused run again', async () => {
      const list = await tasks(standin);
      return pausedNow.every((p) => !list.find((t) => t.id === p.id)?.pausedAt);
    });
    const still = (await tasks(standin)).filter((t) => t.pausedAt).map((t) => t.id);
    check(before.every((id) => still.includes(id)), 'tasks paused before stay paused');

    await panel.getByRole('button', { name: 'Pause Worker 2' }).click();
    await panel.getByRole('button', { name: 'Resume Worker 2' }).waitFor(T);
    const slots = (await workers(standin)).workers.map((w) => w.paused);
    check(JSON.stringify(slots) === '[false,true]', `only slot 2 paused: ${slots}`);
    await panel.getByRole('button', { name: 'Pause Bo' }).click();
    await panel.getByRole('button', { name: 'Resume Bo' }).waitFor(T);
    await page.screenshot({ path: join(shots, 'workers-panel.png') });
    await panel.getByRole('button', { name: 'Resume Worker 2' }).click();
    await panel.getByRole('button', { name: 'Resume Bo' }).click();
    await panel.getByRole('button', { name: 'Pause Bo' }).waitFor(T);
  }],

  ['the update banner in each phase, "Later" for one version, and the images banner retrying', async ({ page, server, shots }) => {
    const phases = [
      ['available', updateStatus('available'), 'Vantrel 1.3.0 is available (you have 1.2.0).'],
      ['downloading', updateStatus('downloading'), 'Downloading Vantrel 1.3.0… 42 MB of 96 MB'],
      ['waiting', updateStatus('waiting'), 'waiting for 2 running tasks to finish.'],
      ['installing', updateStatus('installing'), 'Installing Vantrel 1.3.0… Vantrel restarts into the new version.'],
      ['installed', updateStatus('installed'), 'Vantrel 1.3.0 is installed. Restart Vantrel to finish.'],
      ['failed', updateStatus('available', { error: { kind: 'signature', message: 'The update’s signature does not match' } }), 'The update’s signature does not match'],
    ];
    for (const [name, status, text] of phases) {
      server.shellState.update = status;
      await openApp(page, server);
      const banner = page.getByRole('status', { name: 'App update' });
      await banner.getByText(text).waitFor(T);
      await page.screenshot({ path: join(shots, `update-${name}.png`) });
    }
    // The version in the status line tells of the offered update.
    server.shellState.update = updateStatus('available');
    await openApp(page, server);
    const banner = page.getByRole('status', { name: 'App update' });
    await banner.getByRole('button', { name: 'What’s new' }).click();
    await banner.getByLabel('Release notes').waitFor(T);
    await page.getByRole('contentinfo', { name: 'Status line' }).getByRole('link', { name: 'Version' }).filter({ hasText: '1.3.0 available' }).waitFor(T);
    await page.screenshot({ path: join(shots, 'update-notes.png') });
    await banner.getByRole('button', { name: 'Update now' }).click();
    await waitFor('the install action', async () => server.shellState.updateActions.includes('install'));
    await banner.getByRole('button', { name: 'Later' }).click();
    await banner.waitFor({ state: 'detached', ...T });
    server.shellState.update = updateStatus('available', { update: { version: '1.4.0', notes: '', publishedAt: null } });
    await page.getByRole('status', { name: 'App update' }).getByText('Vantrel 1.4.0 is available').waitFor({ timeout: 70_000 });
    server.shellState.update = null;

    const images = page.getByRole('status', { name: 'Sandbox images' });
    await images.getByText(/^Download failed/).waitFor(T);
    await images.getByRole('link', { name: 'Why? Check connection' }).waitFor(T);
    await images.getByRole('button', { name: 'Load from file…' }).waitFor(T);
    await page.screenshot({ path: join(shots, 'images-failed.png') });
    await images.getByRole('button', { name: 'Retry' }).click();
    await images.getByRole('progressbar', { name: 'Image download' }).waitFor(T);
    await page.screenshot({ path: join(shots, 'images-downloading.png') });
    await images.waitFor({ state: 'detached', timeout: 60_000 });
  }],
];

exit_with(() =>
  run_app_cases(CASES, {
    env: { VANTREL_STANDIN_WORLD: 'demo', VANTREL_STANDIN_STEP_MS: '300' },
    mode: 'shell',
    viewport: { width: 1200, height: 800 },
    csp: true,
    // The shell runs the Supervisor's own release, so the status line has no mismatch to warn of.
    init: async (context, standin) => {
      const { version } = await standin.api('GET', '/about');
      await context.addInitScript((v) => {
        window.__VANTREL_SHELL__ = Object.freeze({ version: v, target: 'x86_64-unknown-linux-gnu', commit: 'e2e', builtAt: '2026-01-01T00:00:00Z' });
        window.__VANTREL_WINDOW__ = location.hash.startsWith('#/window/') ? 'detached-1' : 'main';
      }, version);
    },
    before: (standin) => waitFor('the demo world', async () => (await tasks(standin)).some((t) => t.state === 'in_progress')),
  }),
);

