// Browser test of the file viewer against the stand-in's demo world, in
// Debian's Chromium: a folder opens its index page (in the shell its scripts
// run only when asked), a PDF and an SVG are drawn, a table sorts,
// Markdown shows an image from the task's files, a text's versions compare,
// and a task file is saved and opened through the emulated shell, where a
// script is offered for saving only. The code browser's keyboard walk and
// missing repo file are in code.mjs.
//
//   node e2e/files.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { STEP_MS, check } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';
import { openApp as open_app } from './lib/open-app.mjs';

const STEP_TIMEOUT_MS = STEP_MS;
const T = { timeout: STEP_TIMEOUT_MS };
const TASK_TITLE = 'Write the launch notes and page';

async function filesTask(standin) {
  const { tasks } = await standin.api('GET', '/tasks');
  const task = tasks.find((t) => t.title === TASK_TITLE || t.prompt === TASK_TITLE);
  check(task, 'the demo world has no task with files');
  return task;
}

async function openApp(page, server) {
  await open_app(page, server);
  await page.locator('#root').waitFor(T);
}

/** Asks for a task file the way the rest of the app does: the open-file event. */
async function openFile(page, standin, origin, path) {
  const task = await filesTask(standin);
  await page.evaluate((detail) => window.dispatchEvent(new CustomEvent('vantrel:open-file', { detail })), { taskId: task.id, origin, path });
  return page.getByRole('dialog', { name: /^File / });
}

const BROWSER_CASES = [
  ['a folder opens its index page, without running its scripts', async ({ page, server, standin, shots }) => {
    await openApp(page, server);
    const dialog = await openFile(page, standin, 'delivered', 'site');
    const viewer = dialog.getByRole('region', { name: 'File site/index.html' });
    await viewer.waitFor(T);
    check(await dialog.evaluate((el) => el.contains(document.activeElement)), 'the focus did not move into the viewer');
    await viewer.getByText('HTML page · ').waitFor(T);
    const frame = page.frameLocator('iframe[title="Preview of site/index.html"]');
    await frame.getByRole('heading', { name: 'The new checkout' }).waitFor(T);
    check(await frame.getByText('Scripts are off.').count() === 1, 'the page ran its script without being asked');
    await page.screenshot({ path: join(shots, 'viewer-html.png') });
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
  }],

  ['Markdown shows the task\'s image and not one from above its files', async ({ page, server, standin, shots }) => {
    await openApp(page, server);
    const dialog = await openFile(page, standin, 'delivered', 'notes/launch.md');
    const chart = dialog.getByRole('img', { name: 'Sign-ups per day' });
    await chart.waitFor(T);
    await page.waitForFunction(() => {
      const img = document.querySelector('img[alt="Sign-ups per day"]');
      return img && img.src.startsWith('blob:') && img.complete && img.naturalWidth === 120;
    }, null, T);
    check(await dialog.locator('img[alt="outside"][src]').count() === 0, 'an image above the task files loaded');
    await dialog.getByText('The launch notes, with the sign-up chart').waitFor(T);
    await page.screenshot({ path: join(shots, 'viewer-markdown.png') });
    await dialog.getByRole('button', { name: 'Source' }).click();
    await dialog.getByLabel('Source of notes/launch.md').getByText('# Launch notes').waitFor(T);
    await dialog.getByRole('button', { name: 'Close the viewer' }).click();
    await dialog.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
  }],

  ['a text with three versions compares the shown one with the one before', async ({ page, server, standin, shots }) => {
    await openApp(page, server);
    const dialog = await openFile(page, standin, 'delivered', 'CHANGES.txt');
    const version = dialog.getByRole('combobox', { name: 'Version' });
    await version.waitFor(T);
    check(await version.inputValue() === '3', 'the newest version is not shown first');
    await dialog.getByText('- Faster pay button').waitFor(T);
    await dialog.getByRole('button', { name: 'Compare' }).click();
    await dialog.locator('.file-viewer__body').getByText('Faster pay button').waitFor(T);
    await page.screenshot({ path: join(shots, 'viewer-compare.png') });
    await version.selectOption('1');
    await dialog.getByRole('button', { name: 'Compare' }).waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    check(await dialog.getByText('Faster pay button').count() === 0, 'version 1 shows the newest text');
  }],

  ['a PDF is drawn page by page and an SVG shown as a picture', async ({ page, server, standin, shots }) => {
    await openApp(page, server);
    let dialog = await openFile(page, standin, 'delivered', 'report.pdf');
    await dialog.getByRole('img', { name: 'Page 1 of 1' }).waitFor(T);
    await page.waitForFunction(() => {
      const canvas = document.querySelector('canvas.pdf__page');
      if (!canvas) return false;
      const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
      for (let i = 0; i < data.length; i += 4) if (data[i] < 128 && data[i + 3] > 0) return true;
      return false;
    }, null, T);
    await page.screenshot({ path: join(shots, 'viewer-pdf.png') });
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    dialog = await openFile(page, standin, 'delivered', 'brand/logo.svg');
    const logo = dialog.getByRole('img', { name: 'brand/logo.svg' });
    await logo.waitFor(T);
    check((await logo.getAttribute('src')).startsWith('data:image/svg+xml'), 'the SVG is not shown from its text');
    await page.waitForFunction(() => document.querySelector('img[alt="brand/logo.svg"]')?.naturalWidth === 96, null, T);
  }],

  ['a table file sorts by its header; a deleted file says so', async ({ page, server, standin, shots }) => {
    await openApp(page, server);
    let dialog = await openFile(page, standin, 'delivered', 'data/prices.csv');
    const table = dialog.getByRole('table', { name: 'Table data/prices.csv' });
    await table.waitFor(T);
    await table.getByText('says "best value"').waitFor(T);
    await table.getByRole('button', { name: 'price' }).click();
    const firstPlan = () => table.locator('tbody tr').first().locator('td').nth(1).textContent();
    check(await firstPlan() === 'Starter', `ascending price starts with ${await firstPlan()}`);
    await table.getByRole('button', { name: 'price' }).click();
    check(await firstPlan() === 'Team', `descending price starts with ${await firstPlan()}`);
    await page.screenshot({ path: join(shots, 'viewer-table.png') });
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    dialog = await openFile(page, standin, 'changed', 'src/old-cart.ts');
    await dialog.getByText('The task deleted this file.').waitFor(T);
    check(await dialog.getByRole('button', { name: 'Save to…' }).count() === 0, 'a deleted file offers saving');
  }],
];

const SHELL_CASES = [
  ['in the shell a folder\'s index page runs its scripts only when asked, from the preview address', async ({ page, server, standin, shots }) => {
    await openApp(page, server);
    const dialog = await openFile(page, standin, 'delivered', 'site');
    const viewer = dialog.getByRole('region', { name: 'File site/index.html' });
    const frame = () => page.frameLocator('iframe[title="Preview of site/index.html"]');
    await frame().getByText('Scripts are off.').waitFor(T);
    await viewer.getByRole('button', { name: 'Run scripts' }).click();
    await frame().getByText('Scripts ran inside the frame.').waitFor(T);
    await viewer.getByRole('button', { name: 'Scripts on' }).waitFor(T);
    check(/^\/__vantrel\/preview\//.test(new URL(await dialog.locator('iframe').getAttribute('src'), server.origin).pathname), 'the page is not served from the preview address');
    await page.screenshot({ path: join(shots, 'viewer-html-scripts.png') });
  }],

  ['a task file is saved and opened through the shell; a script is saved but never opened', async ({ page, server, standin, shots }) => {
    await openApp(page, server);
    let dialog = await openFile(page, standin, 'delivered', 'notes/launch.md');
    await dialog.getByRole('img', { name: 'Sign-ups per day' }).waitFor(T);
    await dialog.getByRole('button', { name: 'Save to…' }).click();
    await dialog.getByText(/^Saved .*\/Downloads\/launch\.md$/).waitFor(T);
    const [saved] = server.shellState.saved;
    check(/^\/api\/v1\/artifacts\/[^/]+\/content\?download=1$/.test(saved?.path ?? ''), `the shell saved ${saved?.path}`);
    check(saved.text.startsWith('# Launch notes'), 'the saved bytes are not the notes');
    await dialog.getByRole('button', { name: 'Open' }).click();
    await waitFor('the opened file', () => server.shellState.opened.length > 0);
    check(server.shellState.opened[0].name === 'launch.md', `the shell opened ${server.shellState.opened[0].name}`);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });

    dialog = await openFile(page, standin, 'delivered', 'deploy.sh');
    await dialog.getByText('echo "deploying the launch page"').waitFor(T);
    check(await dialog.getByRole('button', { name: 'Open' }).count() === 0, 'a script is offered for opening');
    await dialog.getByRole('button', { name: 'Save to…' }).click();
    await dialog.getByText(/^Saved .*\/Downloads\/deploy\.sh$/).waitFor(T);
    await page.screenshot({ path: join(shots, 'viewer-shell-script.png') });
    check(server.shellState.opened.length === 1, 'the script was opened');
  }],
];

async function run() {
  const env = { VANTREL_STANDIN_WORLD: 'demo' };
  const before = (standin) => waitFor('the task with files', async () => Boolean(await filesTask(standin).catch(() => null)));
  const browser = await run_app_cases(BROWSER_CASES, { env, csp: true, before, viewport: { width: 1280, height: 860 } });
  const shell = await run_app_cases(SHELL_CASES, {
    env,
    mode: 'shell',
    csp: true,
    before,
    init: async (context) => {
      await context.addInitScript(() => {
        window.__VANTREL_SHELL__ = Object.freeze({ version: '0.0.0', target: 'x86_64-unknown-linux-gnu', commit: 'e2e', builtAt: '2026-01-01T00:00:00Z' });
      });
    },
  });
  return [...browser, ...shell];
}

exit_with(run);
