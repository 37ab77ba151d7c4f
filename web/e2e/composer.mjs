// The composer in the built application, in the emulated desktop shell, against the stand-in's demo
// world: dropped and pasted files, a folder shared through the shell's picker, a prompt held while
// the engine is out of reach, the project dialogs (open, new) from the composer's project choice,
// a faulted call's alert, a new task composed and sent by keyboard alone, and "/name" opening a screen.
//
//   node e2e/composer.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SCREENSHOTS=/dir        also save the composer with chips and the project dialog

import { mkdir, mkdtemp, readdir, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { chromium } from 'playwright-core';

import { STEP_MS, CHROMIUM, CHROMIUM_ARGS, DIST_DIR, check, run_cases, check_standin_log } from './lib/browser.mjs';
import { petsAtHome } from './lib/open-app.mjs';
import { startStandin, waitFor } from './lib/standin.mjs';
import { startTestServer } from './lib/test-server.mjs';

const OVERALL_TIMEOUT_MS = 300_000;
const STEP_TIMEOUT_MS = STEP_MS;
const BOX = 'textarea.composer__input';
const SHOTS = process.env.VANTREL_SCREENSHOTS ?? null;

async function open(page, server, hash = '#/') {
  await page.goto(`${server.origin}/${hash}`, { waitUntil: 'load' });
  await page.waitForSelector('html[data-vantrel-boot="ready"]', { state: 'attached', timeout: STEP_TIMEOUT_MS });
  await page.waitForSelector(BOX, { timeout: STEP_TIMEOUT_MS });
}

async function online(page) {
  await page.waitForFunction(() => !document.querySelector('fieldset.app__needs-supervisor')?.disabled
    && !document.querySelector(`textarea.composer__input`)?.placeholder.startsWith('Vantrel is starting'), null, { timeout: STEP_TIMEOUT_MS });
}

const shows = (page, text) =>
  page.waitForFunction((t) => document.body.innerText.includes(t), text, { timeout: STEP_TIMEOUT_MS, polling: 50 }).catch(() => {
    throw new Error(`the page never showed ${JSON.stringify(text)}`);
  });

async function focusBox(page) {
  await page.keyboard.press('Control+l');
  await page.waitForFunction((sel) => document.activeElement?.matches(sel), BOX, { timeout: STEP_TIMEOUT_MS });
}

// Drops real files through a DataTransfer; folders need directory entries, which a page cannot make,
// so a folder drop hands the composer an entry of the same shape.
const dropFiles = (page, files) =>
  page.evaluate((list) => {
    const dt = new DataTransfer();
    for (const [name, text] of list) dt.items.add(new File([text], name, { type: 'text/plain' }));
    document.dispatchEvent(new DragEvent('dragenter', { bubbles: true, dataTransfer: dt }));
    document.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));
  }, files);

const dropFolder = (page, name) =>
  page.evaluate((folder) => {
    const entry = { name: folder, isFile: false, isDirectory: true, createReader: () => ({ readEntries: (ok) => ok([]) }) };
    const event = new Event('drop', { bubbles: true, cancelable: true });
    const dataTransfer = { types: ['Files'], files: [], items: [{ kind: 'file', getAsFile: () => null, webkitGetAsEntry: () => entry }], getData: () => '' };
    Object.defineProperty(event, 'dataTransfer', { value: dataTransfer });
    document.dispatchEvent(event);
  }, name);

async function newTasks(standin, prompt) {
  const { tasks } = await standin.api('GET', '/tasks');
  return tasks.filter((t) => t.prompt.startsWith(prompt));
}

async function sendByEnter(page, text) {
  await focusBox(page);
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

const CASES = [
  ['five dropped files: four are attached, the fifth is named in the note, and the four reach the engine', async ({ page, server, standin }) => {
    await open(page, server);
    await online(page);
    await dropFiles(page, [['one.txt', '1'], ['two.md', '# 2'], ['three.csv', 'a,b'], ['four.txt', '4'], ['five.txt', '5']]);
    await shows(page, 'five.txt: A message takes at most 4 files; remove one first.');
    const chips = await page.getByRole('list', { name: 'Attachments' }).getByRole('listitem').count();
    check(chips === 4, `${chips} chips`);
    await page.evaluate(() => {
      const dt = new DataTransfer();
      dt.setData('text/uri-list', 'https://docs.example.com/guide');
      document.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));
    });
    await shows(page, 'https://docs.example.com/guide');
    if (SHOTS) await page.locator('form.composer').screenshot({ path: join(SHOTS, 'composer-chips.png') });
    await sendByEnter(page, 'Summarise these four files');
    await page.waitForFunction(() => location.hash.startsWith('#/tasks/'), null, { timeout: STEP_TIMEOUT_MS });
    const [task] = await newTasks(standin, 'Summarise these four files');
    check(task, 'no task was made');
    check(task.prompt.includes('- https://docs.example.com/guide'), `the prompt reads ${JSON.stringify(task.prompt)}`);
    const kept = (await readdir(join(standin.home, 'standin', 'attachments', task.id))).sort();
    check(JSON.stringify(kept) === JSON.stringify(['four.txt', 'one.txt', 'three.csv', 'two.md']), `kept ${kept}`);
  }],
  ['"/accounts" and Enter in the home prompt opens the Claude accounts, and no task is made', async ({ page, server, standin }) => {
    await open(page, server);
    await online(page);
    await sendByEnter(page, '/accounts');
    await page.waitForFunction(() => location.hash === '#/settings/models?setting=settings-card-accounts', null, { timeout: STEP_TIMEOUT_MS });
    await shows(page, 'Claude accounts');
    check((await newTasks(standin, '/accounts')).length === 0, 'a task was made from "/accounts"');
  }],
  ['a 5,000-character paste becomes "pasted-text.txt"', async ({ page, server }) => {
    await open(page, server);
    await online(page);
    await focusBox(page);
    await page.evaluate((sel) => {
      const dt = new DataTransfer();
      dt.setData('text/plain', 'log line\n'.repeat(556).slice(0, 5000));
      document.querySelector(sel).dispatchEvent(new ClipboardEvent('paste', { bubbles: true, cancelable: true, clipboardData: dt }));
    }, BOX);
    await page.getByRole('button', { name: 'Remove pasted-text.txt' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    check((await page.$eval(BOX, (el) => el.value)) === '', 'the paste also went into the box');
  }],
  ['a dropped folder is shared through the shell\'s picker and named in the prompt', async ({ page, server, standin }) => {
    let asked = null;
    await page.route('**/__vantrel/shell/pick-folder', async (route) => {
      asked = JSON.parse(route.request().postData() ?? '{}').title;
      await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ path: '"/home/owner/data sets/"' }) });
    });
    await open(page, server);
    await online(page);
    await dropFolder(page, 'data sets');
    await page.getByRole('button', { name: 'Share as extra folder' }).click();
    await page.getByRole('button', { name: 'Stop sharing folder /home/owner/data sets' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    check(asked === 'Choose "data sets" to share with this chat', `the picker was titled ${JSON.stringify(asked)}`);
    await sendByEnter(page, 'Look through the shared data');
    await waitFor('the task', async () => (await newTasks(standin, 'Look through the shared data')).length === 1, STEP_TIMEOUT_MS);
    const [task] = await newTasks(standin, 'Look through the shared data');
    check(task.prompt.endsWith('with request_folder (the user approves each; read-only unless you must change files):\n- /home/owner/data sets'),
      `the prompt reads ${JSON.stringify(task.prompt)}`);
  }],
  ['a prompt typed while the engine is out of reach is held, then sent once', async ({ page, server, standin }) => {
    await page.route('**/api/v1/**', (route) => route.abort());
    await open(page, server);
    await focusBox(page);
    await page.keyboard.type('Held while offline');
    await page.keyboard.press('Enter');
    await shows(page, 'Will send when Vantrel is ready: “Held while offline”');
    await page.unroute('**/api/v1/**');
    await waitFor('the held prompt', async () => (await newTasks(standin, 'Held while offline')).length > 0, 30_000);
    await page.waitForTimeout(1500);
    const sent = await newTasks(standin, 'Held while offline');
    check(sent.length === 1, `sent ${sent.length} times`);
  }],
  ['the project dialogs open a folder from the shell\'s picker, make a new project for this message and clone one', async ({ page, server }) => {
    await page.route('**/__vantrel/shell/pick-folder', (route) =>
      route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ path: '/home/owner/code/shop' }) }));
    await open(page, server);
    await online(page);
    const popup = page.getByRole('button', { name: 'Project, priority and checks' });
    await popup.click();
    await page.getByRole('group', { name: 'Project, priority and checks' }).getByRole('combobox', { name: 'Project' }).selectOption('__open');
    const dialog = page.getByRole('dialog', { name: 'Open folder' });
    await dialog.getByText('A git repository on main. Tasks work on their own copy; you approve before anything is merged into it.').waitFor({ timeout: STEP_TIMEOUT_MS });
    await dialog.getByText('It is on GitHub: you can', { exact: false }).waitFor();
    check((await dialog.getByRole('textbox', { name: 'Name in Vantrel' }).inputValue()) === 'shop', 'the suggested name is not filled in');
    if (SHOTS) await dialog.screenshot({ path: join(SHOTS, 'project-dialog-open.png') });
    await dialog.getByRole('button', { name: 'Add project' }).click();
    await dialog.getByText('Added shop.', { exact: false }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await dialog.getByRole('button', { name: 'Use shop for this message' }).click();
    await shows(page, 'This chat will run in shop.');
    // the focus comes back once the dialog has gone, a frame or two later
    await page.waitForFunction((sel) => document.activeElement === document.querySelector(sel), BOX, { timeout: STEP_TIMEOUT_MS }).catch(() => {});
    check(await page.$eval(BOX, (el) => document.activeElement === el), 'the box does not have the focus');

    await popup.click();
    await page.getByRole('group', { name: 'Project, priority and checks' }).getByRole('combobox', { name: 'Project' }).selectOption('__new');
    const made = page.getByRole('dialog', { name: 'New project' });
    await made.getByRole('textbox', { name: 'Create it in' }).fill('/home/owner/projects');
    await made.getByRole('textbox', { name: 'Folder name' }).fill('garden');
    if (SHOTS) await made.screenshot({ path: join(SHOTS, 'project-dialog-new.png') });
    await made.getByRole('button', { name: 'Create project' }).click();
    await made.getByText('Added garden, with a new git repository and a first commit.', { exact: false }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.keyboard.press('Escape');
    await made.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    await shows(page, 'This chat will run in garden.');

    // Clone: an address that fails shows its error; a repository of the connected host is cloned.
    await popup.click();
    await page.getByRole('group', { name: 'Project, priority and checks' }).getByRole('combobox', { name: 'Project' }).selectOption('__clone');
    const clone = page.getByRole('dialog', { name: 'Clone a project' });
    await clone.getByRole('textbox', { name: 'Address' }).fill('https://example.com/owner/missing.git');
    await clone.getByRole('button', { name: 'Clone' }).click();
    await clone.getByRole('alert').waitFor({ timeout: STEP_TIMEOUT_MS });
    await clone.getByRole('combobox', { name: 'From' }).selectOption('github');
    const repository = clone.getByRole('combobox', { name: 'Repository' });
    await clone.locator('option', { hasText: 'owner/web (added as web)' }).waitFor({ state: 'attached', timeout: STEP_TIMEOUT_MS });
    check(await clone.locator('option', { hasText: 'owner/web (added as web)' }).isDisabled(), 'an added repository can be chosen again');
    await repository.selectOption('owner/blog');
    await clone.getByRole('button', { name: 'Clone' }).click();
    await clone.getByText('Added blog', { exact: false }).waitFor({ timeout: STEP_TIMEOUT_MS });
    if (SHOTS) await clone.screenshot({ path: join(SHOTS, 'project-dialog-clone.png') });
    await page.keyboard.press('Escape');
    await clone.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
  }],
  ['a faulted call shows its error as an alert and keeps the text', async ({ page, server, standin }) => {
    await open(page, server);
    await online(page);
    await standin.control('POST', '/faults', { operation: 'createTask', fault: '500', times: 1 });
    await sendByEnter(page, 'This one fails');
    const alert = page.locator('form.composer [role="alert"]');
    await alert.waitFor({ timeout: STEP_TIMEOUT_MS });
    check((await alert.innerText()).length > 0, 'the alert is empty');
    check((await page.$eval(BOX, (el) => el.value)) === 'This one fails', 'the text was lost');
  }],
  ['keyboard only: a new task composed with a priority and checks, then sent', async ({ page, server, standin }) => {
    await open(page, server);
    await online(page);
    await focusBox(page);
    await page.keyboard.type('Add a dark theme');
    // Shift+Tab back from the box is the page's; Tab walks forward into the tools row.
    const tools = ['Attach files', 'Mode: Auto-edit', 'Model and routing', 'Project, priority and checks'];
    for (const name of tools) {
      await page.keyboard.press('Tab');
      const at = await page.evaluate(() => document.activeElement?.getAttribute('aria-label'));
      check(at === name, `Tab reached ${at}, not ${name}`);
    }
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    const priority = await page.evaluate(() => document.activeElement?.closest('label')?.innerText.split('\n')[0]);
    check(priority === 'Priority', `focus is on ${priority}`);
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Escape');
    await page.getByRole('textbox', { name: 'Acceptance checks' }).focus();
    await page.keyboard.type('npm test');
    await focusBox(page);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => location.hash.startsWith('#/tasks/'), null, { timeout: STEP_TIMEOUT_MS });
    const [task] = await newTasks(standin, 'Add a dark theme');
    check(task && task.priority === 1 && JSON.stringify(task.checks) === '["npm test"]', `the task is ${JSON.stringify(task)}`);
  }],
];

async function main() {
  await stat(join(DIST_DIR, 'index.html')).catch(() => {
    throw new Error(`no built page at ${join(DIST_DIR, 'index.html')}: run "npx vite build" in web/ first`);
  });
  await stat(CHROMIUM).catch(() => {
    throw new Error(`no browser at ${CHROMIUM}: install Debian's chromium package`);
  });
  if (SHOTS) await mkdir(SHOTS, { recursive: true });
  const standin = await startStandin({ VANTREL_STANDIN_WORLD: 'demo' });
  const server = await startTestServer({
    mode: 'shell', distDir: DIST_DIR, probeScript: '', home: standin.home, standin: () => ({ url: standin.url, token: standin.token }),
  });
  const browserDir = await mkdtemp(join(tmpdir(), 'vantrel-e2e-composer-'));
  const context = await chromium.launchPersistentContext(browserDir, {
    executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, timeout: 30_000, viewport: { width: 1100, height: 760 },
  });
  const failures = [];
  try {
    await petsAtHome(context);
    await context.addInitScript(() => {
      window.__VANTREL_SHELL__ = Object.freeze({ version: '1.2.0', target: 'x86_64-unknown-linux-gnu', commit: 'e2e', builtAt: '2026-01-01T00:00:00Z' });
      window.__VANTREL_WINDOW__ = 'main';
      localStorage.setItem('vantrel.repo', JSON.stringify('web'));
      localStorage.setItem('vantrel.tab', 'solo');
      localStorage.setItem('vantrel.setup.v1', JSON.stringify({ dismissed: true }));
    });
    failures.push(...(await run_cases(CASES, { context, args: { server, standin }, shots: SHOTS })));
    check_standin_log(standin);
  } catch (error) {
    failures.push(error.message);
  } finally {
    await context.close().catch(() => {});
    await server.close();
    await standin.stop();
    await rm(browserDir, { recursive: true, force: true });
  }
  return failures;
}

const watchdog = setTimeout(() => {
  console.error(`composer e2e: FAILED: no result within ${OVERALL_TIMEOUT_MS} ms`);
  process.exit(1);
}, OVERALL_TIMEOUT_MS);
watchdog.unref();

try {
  const failures = await main();
  if (failures.length > 0) {
    console.error(`composer e2e: FAILED (${failures.length}):\n${failures.map((f) => `  - ${f}`).join('\n')}`);
    process.exit(1);
  }
  console.log('composer e2e: passed');
  process.exit(0);
} catch (error) {
  console.error(`composer e2e: FAILED: ${error.stack ?? error}`);
  process.exit(1);
}
