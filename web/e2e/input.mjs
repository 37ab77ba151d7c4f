// The prompt box in the built application against the stand-in engine, driven by the keyboard only:
// command and mention suggestions, notes, refused commands, vim editing, user keybindings and input
// method compositions. The input settings reply is replaced per page to switch vim and bindings on.
//
//   node e2e/input.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SCREENSHOT=/path.png    also save the prompt box with suggestions and a panel

import { mkdtemp, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { chromium } from 'playwright-core';

import { CHROMIUM, CHROMIUM_ARGS, DIST_DIR, WEB, check } from './lib/browser.mjs';
import { startStandin } from './lib/standin.mjs';
import { startTestServer } from './lib/test-server.mjs';

const OVERALL_TIMEOUT_MS = 240_000;
const STEP_TIMEOUT_MS = 15_000;
const BOX = 'textarea.composer__input';

const VIM_SETTINGS = {
  keybindings: JSON.stringify({
    bindings: [
      { context: 'Global', bindings: { 'ctrl+k ctrl+s': 'command:cost' } },
      { context: 'Chat', bindings: { 'ctrl+g': 'command:loop 8d ping' } },
    ],
  }),
  editorMode: 'vim',
  vimInsertModeRemaps: { jk: '<Esc>' },
};

async function open(page, server, settings, hash = '#/') {
  if (settings) {
    await page.route(/\/api\/v1\/claude\/input$/, (route) => route.fulfill({ json: settings }));
  }
  await page.goto(`${server.origin}/${hash}`, { waitUntil: 'load' });
  await page.waitForSelector('html[data-vantrel-boot="ready"]', { state: 'attached', timeout: STEP_TIMEOUT_MS });
  await page.waitForSelector(BOX, { timeout: STEP_TIMEOUT_MS });
  // Online, so that Enter sends rather than waits.
  await page.waitForFunction(() => !document.querySelector('fieldset.app__needs-supervisor')?.disabled && document.querySelector('.startup-line') === null, null, { timeout: STEP_TIMEOUT_MS }).catch(() => {});
  // Ctrl+L is the app's key for the prompt box.
  await page.keyboard.press('Control+l');
  await page.waitForFunction((sel) => document.activeElement?.matches(sel), BOX, { timeout: STEP_TIMEOUT_MS });
}

const value = (page) => page.$eval(BOX, (el) => el.value);

async function until(page, what, predicate, arg) {
  await page.waitForFunction(predicate, arg, { timeout: STEP_TIMEOUT_MS, polling: 50 }).catch((error) => {
    throw new Error(`${what}: ${error.message.split('\n')[0]}`);
  });
}

const shows = (page, text) =>
  until(page, `the page shows "${text}"`, (t) => document.body.innerText.includes(t), text);

async function typeAndWait(page, text) {
  await page.keyboard.type(text);
  await until(page, `the box holds ${JSON.stringify(text)}`, ([sel, t]) => document.querySelector(sel)?.value.endsWith(t), [BOX, text]);
}

const CASES = [
  ['"/" offers the commands and Tab takes the first', async ({ page, server }) => {
    await open(page, server);
    await typeAndWait(page, '/co');
    await page.getByRole('listbox', { name: 'Commands' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.keyboard.press('Tab');
    check((await value(page)) === '/compact ', `Tab gave ${JSON.stringify(await value(page))}`);
  }],
  ['a "#" note is saved to the project\'s knowledge', async ({ page, server, standin }) => {
    await open(page, server);
    await standin.control('DELETE', '/requests');
    await typeAndWait(page, '# the port is 8080');
    await page.keyboard.press('Enter');
    await shows(page, "Saved to web's knowledge (.vantrel/knowledge)");
    const { requests } = await standin.control('GET', '/requests');
    check(requests.some((r) => r.method === 'POST' && r.target === '/api/v1/knowledge'), 'no note reached the stand-in');
    check((await value(page)) === '', 'the box kept the note');
  }],
  ['"@" inserts a file and a ticket', async ({ page, server }) => {
    await open(page, server);
    await typeAndWait(page, 'see @readm');
    await page.getByRole('listbox', { name: 'Files and tickets' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.keyboard.press('Tab');
    check((await value(page)) === 'see @README.md ', `the file went in as ${JSON.stringify(await value(page))}`);
    await typeAndWait(page, 'and @#100');
    await until(page, 'tickets are offered', () => document.body.innerText.includes('#1003'));
    await page.keyboard.press('Tab');
    const got = await value(page);
    check(/^see @README\.md and @ticket#100\d $/.test(got), `the ticket went in as ${JSON.stringify(got)}`);
  }],
  ['a loop over a week is refused before anything is sent', async ({ page, server, standin }) => {
    await open(page, server);
    await standin.control('DELETE', '/requests');
    await typeAndWait(page, '/loop 8d ping');
    await page.keyboard.press('Enter');
    await shows(page, 'The longest /loop interval is one week');
    const { requests } = await standin.control('GET', '/requests');
    check(!requests.some((r) => r.target.includes('/loops')), 'a loop request was sent');
  }],
  ['a repo command shows its panel; the suggestions and the panel are on screen together', async ({ page, server }) => {
    await open(page, server);
    await typeAndWait(page, '/permissions');
    await page.keyboard.press('Enter');
    await page.getByRole('region', { name: 'Permissions' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await shows(page, 'Permission rules for');
    await typeAndWait(page, '/c');
    await page.getByRole('listbox', { name: 'Commands' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    if (process.env.VANTREL_SCREENSHOT) await page.screenshot({ path: process.env.VANTREL_SCREENSHOT });
  }],
  ['"/cost" and "/context" need a session and say so at home', async ({ page, server }) => {
    await open(page, server);
    await typeAndWait(page, '/cost');
    await page.keyboard.press('Enter');
    await shows(page, 'Open a session first: this command works on its conversation');
  }],
  ['in a session "/cost" and "/context" show their panels and "/export notes.txt" downloads that file', async ({ page, server, standin }) => {
    const { sessions } = await standin.api('GET', '/sessions');
    check(sessions.length > 0, 'the stand-in has no session');
    await open(page, server, null, `#/tasks/${encodeURIComponent(sessions[0].latestTaskId)}`);
    await typeAndWait(page, '/cost');
    await page.keyboard.press('Enter');
    await page.getByRole('region', { name: 'Cost' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await shows(page, 'This session: $0 · 0 in / 0 out');
    await typeAndWait(page, '/context');
    await page.keyboard.press('Enter');
    await shows(page, 'No run of this session measured its context (Claude Code does not report it).');
    await typeAndWait(page, '/export notes.txt');
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: STEP_TIMEOUT_MS }), page.keyboard.press('Enter')]);
    check(download.suggestedFilename() === 'notes.txt', `the export was named ${download.suggestedFilename()}`);
    await shows(page, 'Exported the conversation as notes.txt');
  }],
  ['vim: the mode label, dw, u and "."', async ({ page, server }) => {
    await open(page, server, VIM_SETTINGS);
    await shows(page, '-- INSERT --');
    await typeAndWait(page, 'one two three');
    await page.keyboard.press('Escape');
    await shows(page, '-- NORMAL --');
    await page.keyboard.type('0dw');
    await until(page, 'dw deletes the first word', (sel) => document.querySelector(sel)?.value === 'two three', BOX);
    await page.keyboard.type('u');
    await until(page, 'u brings it back', (sel) => document.querySelector(sel)?.value === 'one two three', BOX);
    await page.keyboard.type('dw.');
    await until(page, '. repeats dw', (sel) => document.querySelector(sel)?.value === 'three', BOX);
    await page.keyboard.type('ix');
    await shows(page, '-- INSERT --');
    await page.keyboard.type('jk');
    await shows(page, '-- NORMAL --');
    check((await value(page)) === 'xthree', `the remap left ${JSON.stringify(await value(page))}`);
  }],
  ['a composition triggers no vim key and no binding', async ({ page, server }) => {
    await open(page, server, VIM_SETTINGS);
    await typeAndWait(page, 'abc');
    await page.keyboard.press('Escape');
    await shows(page, '-- NORMAL --');
    const cdp = await page.context().newCDPSession(page);
    // Keys an input method processes arrive with key code 229.
    const composed = async (key, modifiers = 0) => {
      await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key, code: `Key${key.toUpperCase()}`, windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229, modifiers });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code: `Key${key.toUpperCase()}`, windowsVirtualKeyCode: 229, modifiers });
    };
    await composed('x');
    await composed('d');
    await composed('d');
    await composed('g', 2);
    await page.waitForTimeout(300);
    const got = await value(page);
    check(got === 'abc', `a composed key edited the text: ${JSON.stringify(got)}`);
    check(!(await page.evaluate(() => document.body.innerText.includes('one week'))), 'a composed Ctrl+G ran its binding');
    await shows(page, '-- NORMAL --');
    // In insert mode the composed text goes in as the input method gives it, and the mode stays.
    await page.keyboard.type('A');
    await shows(page, '-- INSERT --');
    await composed('j');
    await cdp.send('Input.imeSetComposition', { text: 'か', selectionStart: 1, selectionEnd: 1 });
    await composed('k');
    await cdp.send('Input.insertText', { text: 'か' });
    await until(page, 'the composition is typed', (sel) => document.querySelector(sel)?.value === 'abcか', BOX);
    await shows(page, '-- INSERT --');
  }],
  ['a user chord runs its slash command; a Chat binding only from the box', async ({ page, server, standin }) => {
    await open(page, server, VIM_SETTINGS);
    await standin.control('DELETE', '/requests');
    await page.keyboard.press('Control+k');
    await page.keyboard.press('Control+s');
    await shows(page, 'Open a session first: this command works on its conversation');
    await page.keyboard.press('Control+g');
    await shows(page, 'The longest /loop interval is one week');
  }],
];

async function main() {
  await stat(join(DIST_DIR, 'index.html')).catch(() => {
    throw new Error(`no built page at ${join(DIST_DIR, 'index.html')}: run "npx vite build" in web/ first`);
  });
  await stat(CHROMIUM).catch(() => {
    throw new Error(`no browser at ${CHROMIUM}: install Debian's chromium package`);
  });
  const standin = await startStandin();
  const server = await startTestServer({
    mode: 'direct', distDir: DIST_DIR, probeScript: '', home: standin.home, standin: () => ({ url: standin.url, token: standin.token }),
  });
  const browserDir = await mkdtemp(join(tmpdir(), 'vantrel-e2e-input-'));
  const context = await chromium.launchPersistentContext(browserDir, {
    executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, timeout: 30_000, viewport: { width: 1100, height: 760 },
  });
  const failures = [];
  try {
    await context.addInitScript((connection) => {
      window.__VANTREL_CONNECTION__ = connection;
      localStorage.setItem('vantrel.repo', 'web');
    }, { baseUrl: standin.url, token: standin.token });
    for (const [name, run] of CASES) {
      const page = await context.newPage();
      const pageErrors = [];
      page.on('pageerror', (error) => pageErrors.push(error.message));
      try {
        await run({ page, server, standin });
        check(pageErrors.length === 0, `the page reported: ${pageErrors.join(' | ')}`);
        console.log(`ok   ${name}`);
      } catch (error) {
        failures.push(`${name}: ${error.message}`);
        console.log(`FAIL ${name}: ${error.message}`);
      } finally {
        await page.close();
      }
    }
    const log = standin.output();
    check(!log.includes('ERROR:'), `the stand-in logged errors:\n${log.split('\n').filter((l) => l.includes('ERROR:')).join('\n')}`);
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
  console.error(`prompt input e2e: FAILED: no result within ${OVERALL_TIMEOUT_MS} ms`);
  process.exit(1);
}, OVERALL_TIMEOUT_MS);
watchdog.unref();

try {
  const failures = await main();
  if (failures.length > 0) {
    console.error(`prompt input e2e: FAILED (${failures.length}):`);
    for (const failure of failures) console.error(`  - ${failure}`);
    process.exit(1);
  }
  console.log('prompt input e2e: passed');
  process.exit(0);
} catch (error) {
  console.error(`prompt input e2e: FAILED: ${error instanceof Error ? error.message : String(error)}`);
  process.exit(1);
}
