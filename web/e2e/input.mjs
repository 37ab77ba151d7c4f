// The prompt box in the built application against the stand-in engine's demo world, driven by the
// keyboard only: command and mention suggestions, notes, every command on a seeded session's living
// data, refused commands, vim editing, user keybindings and input method compositions. The input
// settings (vim, bindings) are set in the stand-in through its control API before each page opens.
//
//   node e2e/input.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SCREENSHOT=/path.png    also save the prompt box with suggestions and a panel
//   VANTREL_SCREENSHOTS=/dir        also save each command's output in a session

import { mkdir, mkdtemp, rm, stat } from 'node:fs/promises';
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
// What a command leaves under the box: its panel (a named region), a note or an error.
const OUTPUT = 'form section[aria-label], form [role="status"], form [role="alert"]';

const PLAIN_SETTINGS = { keybindings: null, editorMode: 'normal', vimInsertModeRemaps: {} };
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

async function open(page, { server, standin }, settings = PLAIN_SETTINGS, hash = '#/') {
  await standin.control('PUT', '/input-settings', settings);
  await page.goto(`${server.origin}/${hash}`, { waitUntil: 'load' });
  await page.waitForSelector('html[data-vantrel-boot="ready"]', { state: 'attached', timeout: STEP_TIMEOUT_MS });
  await page.waitForSelector(BOX, { timeout: STEP_TIMEOUT_MS });
  // Online, so that Enter sends rather than waits.
  await page.waitForFunction(() => !document.querySelector('fieldset.app__needs-supervisor')?.disabled && document.querySelector('.startup-line') === null, null, { timeout: STEP_TIMEOUT_MS }).catch(() => {});
  await focusBox(page);
}

// Ctrl+L is the app's key for the prompt box.
async function focusBox(page) {
  await page.keyboard.press('Control+l');
  await page.waitForFunction((sel) => document.activeElement?.matches(sel), BOX, { timeout: STEP_TIMEOUT_MS });
}

const value = (page) => page.$eval(BOX, (el) => el.value);

async function until(page, what, predicate, arg) {
  await page.waitForFunction(predicate, arg, { timeout: STEP_TIMEOUT_MS, polling: 50 }).catch(async (error) => {
    const output = await page.$$eval(OUTPUT, (els) => els.map((e) => e.innerText).join(' | ')).catch(() => '');
    throw new Error(`${what}: ${error.message.split('\n')[0]}${output ? ` (under the box: ${JSON.stringify(output)})` : ''}`);
  });
}

const shows = (page, text) =>
  until(page, `the page shows "${text}"`, (t) => document.body.innerText.includes(t), text);

// What the last command left under the box holds every text.
const answers = (page, texts) =>
  until(page, `the command answers ${JSON.stringify(texts)}`, ([sel, want]) => {
    const got = [...document.querySelectorAll(sel)].map((e) => e.innerText).join('\n');
    return want.every((t) => got.includes(t));
  }, [OUTPUT, texts]);

// Typed at a brisk human pace: keys sent back to back with no pause at all lost
// one now and then on a loaded machine (noted to look into).
async function typeAndWait(page, text) {
  await page.keyboard.type(text, { delay: 15 });
  await until(page, `the box holds ${JSON.stringify(text)}`, ([sel, t]) => document.querySelector(sel)?.value.endsWith(t), [BOX, text]);
}

async function command(page, text) {
  await typeAndWait(page, text);
  await page.keyboard.press('Enter');
  await until(page, `"${text}" is sent`, (sel) => document.querySelector(sel)?.value === '', BOX);
}

// The seeded session with the richest records: two finished turns in web.
async function darkModeSession(standin) {
  const { sessions } = await standin.api('GET', '/sessions');
  const found = sessions.find((s) => s.title.startsWith('Add a dark mode toggle'));
  check(found, 'the demo world has no dark mode session');
  return found;
}

const taskHash = (session) => `#/tasks/${encodeURIComponent(session.latestTaskId)}`;

// Each command in the dark mode session, in an order where one's effect is the next one's data.
const SESSION_COMMANDS = [
  ['/cost', ['This session: $0.29 · 69k in / 7.6k out', '  claude:sonnet: $0.28 · 66k tokens', '  Turn 2: $0.11',
    'By source (a skill or MCP server: what it put into the context):', '  MCP server docs-search: 5.2k tokens · 3 uses']],
  ['/context', ['Context · claude:sonnet · 200k token window', 'System tools (18)', '░ 14k 7%',
    'docs-search · 6 tools, 5.2k tokens if loaded', 'The next turn starts with 19k tokens of conversation.',
    'The largest prompt of the newest turn: 42k tokens.']],
  ['/diff', ['Changes (as the last round left them):', '  modified src/components/settings/theme/ThemeToggle.tsx  +3 -1',
    '  renamed  docs/settings notes.md  +1 -1', '  added    src/i18n/français.json  +3 -0', '  added    public/icons/moon.png  +0 -0',
    '  4 files, +7 -2']],
  ['/permissions', ['Permission rules for web (deny wins over ask, ask over allow):', 'Deny (2)', '  Bash(rm -rf:*)  · managed settings',
    '  Bash(git push:*)  · ~/.claude/settings.json', '  Read(./.env)  · .claude/settings.json', '  Edit(src/**)  · .claude/settings.local.json',
    'Default mode: acceptEdits', '! .claude/settings.local.json']],
  ['/hooks', ['Hooks for web (3):', '  PostToolUse [Edit|Write]  command  npx prettier', '  Stop  command  npm test --silent  · .claude/settings.local.json']],
  ['/subagents', ['Subagents for web (2):', '  test-runner  · project  model: haiku  tools: Bash, Read  — Runs the tests', '  reviewer  · user  model: inherit  tools: all',
    'To add or change one, ask the agent to']],
  ['/mcp', ['MCP servers for web (3):', '  ✓ docs-search  http  https://mcp.example.invalid/docs  · attached with Vantrel',
    "  ✓ storybook  stdio  npx storybook-mcp --port 6006  · .mcp.json (approved in Claude Code's settings)",
    '  ✗ sentry  sse', '(not approved for Vantrel coders)']],
  ['/recap', ['2 turns on vantrel/', 'turn 2 ("Make the toggle remember its choice") is done.']],
  ['/btw which files changed?', ['Side question: which files changed?', 'Changed so far:', 'src/i18n/français.json']],
  ['/model claude:haiku', ['The next turns code with claude:haiku']],
  ['/model', ['Model: claude:haiku. /model <ref> switches it']],
  ['/preset local', ['Preset for the next turns: offline']],
  ['/fast', ['Fast mode ON: a Claude coder runs in fast mode']],
  ['/fast', ['Fast mode OFF']],
  ['/permissions bypass', ['Bypass permissions is off: the agent pauses at each permission ask.']],
  ['/permissions bypass on', ['Choose "Bypass permissions" in the mode menu to turn it on']],
  ['/add-dir /home/owner/src/api', ['Coders in this session can now work in api too', 'Added: api.']],
  ['/add-dir', ["Repos this session's coders also work in: api."]],
  ['/cd', ['This session works in web.']],
  ['/goal', ['No goal. /goal <condition> keeps the session working until it holds']],
  ['/loop', ['Every 1d: Check the lighthouse score of the settings page (next ', '0 runs)', 'Stop with /loop stop.']],
  ['/push', ['Push vantrel/', 'Commits: ', '..', ', 1 commit', 'Runs: git push origin', 'Waiting for your approval (card approval-', 'run: vantrel approve approval-']],
  ['/compact the toggle', ['Compacted through turn 2; the next turn starts from this summary', 'Focus: the toggle', 'Turn 1: Add a dark mode toggle']],
  ['/context', ['The next turn starts with 1.8k tokens of conversation.']],
  ['/resume', ['Pick an earlier session']],
];

const CASES = [
  ['"/" offers the commands and Tab takes the first', async ({ page, ...env }) => {
    await open(page, env);
    await typeAndWait(page, '/co');
    await page.getByRole('listbox', { name: 'Commands' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.keyboard.press('Tab');
    check((await value(page)) === '/compact ', `Tab gave ${JSON.stringify(await value(page))}`);
  }],
  ['a "#" note is saved to the project\'s knowledge', async ({ page, standin, ...env }) => {
    await open(page, { standin, ...env });
    await standin.control('DELETE', '/requests');
    await typeAndWait(page, '# the port is 8080');
    await page.keyboard.press('Enter');
    await shows(page, "Saved to web's knowledge (.vantrel/knowledge)");
    const { requests } = await standin.control('GET', '/requests');
    check(requests.some((r) => r.method === 'POST' && r.target === '/api/v1/knowledge'), 'no note reached the stand-in');
    check((await value(page)) === '', 'the box kept the note');
  }],
  ['"@" inserts a deep file and a ticket', async ({ page, ...env }) => {
    await open(page, env);
    await typeAndWait(page, 'see @readm');
    await page.getByRole('listbox', { name: 'Files and tickets' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.keyboard.press('Tab');
    check((await value(page)) === 'see @README.md ', `the file went in as ${JSON.stringify(await value(page))}`);
    await typeAndWait(page, 'and @cardnumf');
    await shows(page, 'src/components/checkout/payment/card-form/CardNumberField.tsx');
    await page.keyboard.press('Tab');
    const deep = 'see @README.md and @src/components/checkout/payment/card-form/CardNumberField.tsx ';
    check((await value(page)) === deep, `the deep file went in as ${JSON.stringify(await value(page))}`);
    await typeAndWait(page, 'for @#100');
    await until(page, 'tickets are offered', () => document.body.innerText.includes('#1003'));
    await page.keyboard.press('Tab');
    const got = await value(page);
    check(/ for @ticket#100\d $/.test(got) && got.startsWith(deep), `the ticket went in as ${JSON.stringify(got)}`);
  }],
  ['a loop over a week is refused before anything is sent', async ({ page, standin, ...env }) => {
    await open(page, { standin, ...env });
    await standin.control('DELETE', '/requests');
    await typeAndWait(page, '/loop 8d ping');
    await page.keyboard.press('Enter');
    await shows(page, 'The longest /loop interval is one week');
    const { requests } = await standin.control('GET', '/requests');
    check(!requests.some((r) => r.target.includes('/loops')), 'a loop request was sent');
  }],
  ['a repo command shows its panel; the suggestions and the panel are on screen together', async ({ page, ...env }) => {
    await open(page, env);
    await command(page, '/permissions');
    await page.getByRole('region', { name: 'Permissions' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await shows(page, 'Permission rules for web');
    await typeAndWait(page, '/c');
    await page.getByRole('listbox', { name: 'Commands' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    if (process.env.VANTREL_SCREENSHOT) await page.screenshot({ path: process.env.VANTREL_SCREENSHOT });
  }],
  ['"/cost" and "/context" need a session and say so at home', async ({ page, ...env }) => {
    await open(page, env);
    await command(page, '/cost');
    await shows(page, 'Open a session first: this command works on its conversation');
  }],
  ['in a session every command answers from the session\'s records', async ({ page, standin, ...env }) => {
    const session = await darkModeSession(standin);
    await open(page, { standin, ...env }, PLAIN_SETTINGS, taskHash(session));
    const shots = process.env.VANTREL_SCREENSHOTS;
    if (shots) await mkdir(shots, { recursive: true });
    for (const [i, [typed, texts]] of SESSION_COMMANDS.entries()) {
      await command(page, typed);
      try {
        await answers(page, texts);
      } catch (error) {
        throw new Error(`${typed}: ${error.message}`);
      }
      if (shots) {
        const name = typed.replace(/[^a-z0-9]+/gi, '-').replace(/^-|-$/g, '');
        await page.locator(`form:has(${BOX})`).screenshot({ path: join(shots, `${String(i).padStart(2, '0')}-${name}.png`) });
      }
    }
    const { sessions } = await standin.api('GET', '/sessions');
    const offered = await page.getByRole('region', { name: 'Pick an earlier session' }).getByRole('link').count();
    check(offered === Math.min(12, sessions.length), `"/resume" offered ${offered} of ${sessions.length} sessions`);
    const { session: after } = await standin.api('GET', `/sessions/${encodeURIComponent(session.id)}`);
    check(after.model === 'claude:haiku' && after.preset === 'offline' && after.dirs.join() === 'api' && !after.fast,
      `the session kept ${JSON.stringify({ model: after.model, preset: after.preset, dirs: after.dirs, fast: after.fast })}`);
  }],
  ['"/push" asks, pushes by the project\'s rule, and then has nothing to push', async ({ page, standin, ...env }) => {
    const session = await darkModeSession(standin);
    await open(page, { standin, ...env }, PLAIN_SETTINGS, taskHash(session));
    await standin.api('PUT', '/repos/web/access/push', { rule: 'auto' });
    await command(page, '/push');
    await answers(page, ["This project's rule pushes without asking; the push is under way."]);
    // A refusal is shown and the command stays in the box.
    await typeAndWait(page, '/push');
    await page.keyboard.press('Enter');
    await answers(page, ['Nothing to push: origin/vantrel/']);
    check((await value(page)) === '/push', `the box holds ${JSON.stringify(await value(page))}`);
    await standin.api('PUT', '/repos/web/access/push', { rule: 'ask' });
  }],
  ['"/goal" reads a session\'s goal; "/loop" starts its next turn and "/loop stop" stops its loops', async ({ page, standin, ...env }) => {
    const { sessions } = await standin.api('GET', '/sessions');
    const failed = sessions.find((s) => s.title === 'Fix the flaky checkout test');
    check(failed, 'the demo world has no failed checkout session');
    await open(page, { standin, ...env }, PLAIN_SETTINGS, taskHash(failed));
    await command(page, '/goal');
    await answers(page, ['Goal (gave up, 10/10 turns): the checkout test passes ten runs in a row [check: go test ./checkout -count=10] · failed 3 of 10 runs']);
    await command(page, '/loop 5m run the checkout test');
    const { loops } = await standin.api('GET', `/sessions/${encodeURIComponent(failed.id)}/loops`);
    check(loops.length === 1 && loops[0].runs === 1 && loops[0].lastTaskId, `the loop is ${JSON.stringify(loops)}`);
    // The new turn opens, or the note names the loop.
    await until(page, 'the loop\'s turn opens or the loop is named', ([id, sel]) =>
      window.location.hash === `#/tasks/${encodeURIComponent(id)}` || [...document.querySelectorAll(sel)].some((e) => e.innerText.includes('Looping: Every 5m: run the checkout test')),
    [loops[0].lastTaskId, OUTPUT]);
    // A working session's box steers the agent; the loop is stopped once its turn has ended.
    await waitFor('the loop\'s turn to end', async () =>
      (await standin.api('GET', `/tasks/${encodeURIComponent(loops[0].lastTaskId)}`)).task.state === 'done', STEP_TIMEOUT_MS);
    await page.getByRole('textbox', { name: 'Reply in this session' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await focusBox(page);
    await command(page, '/loop stop');
    await answers(page, ['Stopped 1 loop']);
    await command(page, '/loop stop');
    await answers(page, ['No loop to stop']);
  }],
  ['"/export notes.txt" downloads that file', async ({ page, standin, ...env }) => {
    const session = await darkModeSession(standin);
    await open(page, { standin, ...env }, PLAIN_SETTINGS, taskHash(session));
    await typeAndWait(page, '/export notes.txt');
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: STEP_TIMEOUT_MS }), page.keyboard.press('Enter')]);
    check(download.suggestedFilename() === 'notes.txt', `the export was named ${download.suggestedFilename()}`);
    await shows(page, 'Exported the conversation as notes.txt');
  }],
  ['"/goal" with a check starts the session\'s next turn on it and opens that turn', async ({ page, standin, ...env }) => {
    const session = await darkModeSession(standin);
    await open(page, { standin, ...env }, PLAIN_SETTINGS, taskHash(session));
    await command(page, '/goal --check "npm test" all green');
    const { goal } = await standin.api('GET', `/sessions/${encodeURIComponent(session.id)}/goal`);
    check(goal?.condition === 'all green' && goal.check === 'npm test', `the goal is ${JSON.stringify(goal)}`);
    const { session: now } = await standin.api('GET', `/sessions/${encodeURIComponent(session.id)}`);
    check(now.turns === session.turns + 1, `the session has ${now.turns} turns`);
    await until(page, 'the new turn opens', (id) => window.location.hash === `#/tasks/${encodeURIComponent(id)}`, now.latestTaskId);
  }],
  ['vim: the mode label, dw, u and "."', async ({ page, ...env }) => {
    await open(page, env, VIM_SETTINGS);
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
    await until(page, '"jk" goes back to normal mode', () => document.body.innerText.includes('-- NORMAL --'));
    check((await value(page)) === 'xthree', `the remap left ${JSON.stringify(await value(page))}`);
  }],
  ['a composition triggers no vim key and no binding', async ({ page, ...env }) => {
    await open(page, env, VIM_SETTINGS);
    // The box is in vim mode once its read of the input settings is answered; an Escape before that is plain.
    await shows(page, '-- INSERT --');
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
  ['the seeded chord runs "/cost" in a session; a Chat binding only from the box', async ({ page, standin, ...env }) => {
    const session = await darkModeSession(standin);
    await open(page, { standin, ...env }, VIM_SETTINGS, taskHash(session));
    // Away from the box only the Global chord acts.
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press('Control+g');
    await page.waitForTimeout(300);
    check(!(await page.evaluate(() => document.body.innerText.includes('one week'))), 'a Chat binding ran away from the box');
    await page.keyboard.press('Control+k');
    await page.keyboard.press('Control+s');
    await page.getByRole('region', { name: 'Cost' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await answers(page, ['This session: $0.29']);
    await focusBox(page);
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
  const standin = await startStandin({ VANTREL_STANDIN_WORLD: 'demo' });
  const server = await startTestServer({
    mode: 'direct', distDir: DIST_DIR, probeScript: '', home: standin.home, standin: () => ({ url: standin.url, token: standin.token }),
  });
  const browserDir = await mkdtemp(join(tmpdir(), 'vantrel-e2e-input-'));
  const context = await chromium.launchPersistentContext(browserDir, {
    executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, timeout: 30_000, viewport: { width: 1100, height: 760 },
  });
  const failures = [];
  try {
    await petsAtHome(context);
    await context.addInitScript((connection) => {
      window.__VANTREL_CONNECTION__ = connection;
      localStorage.setItem('vantrel.repo', JSON.stringify('web'));
    }, { baseUrl: standin.url, token: standin.token });
    failures.push(...(await run_cases(CASES, { context, args: { server, standin } })));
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
