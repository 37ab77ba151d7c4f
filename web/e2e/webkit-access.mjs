// axe-core in the real shell's WebKitGTK, driven over WebDriver: every route
// of the app's route table in the dark and the light theme, then the main
// dialogs open. Fails on any serious or critical finding, naming the place,
// the rule and the elements. Run by the CTest tests gui.webkit_access.<theme>
// (tests/gui/webkit/webkit_lane_test.py) with the stand-in's demo world.
//
//   VANTREL_WEBDRIVER_URL  the driver, e.g. http://127.0.0.1:4444
//   VANTREL_SHELL_BINARY   the shell's WebDriver test build
//   VANTREL_SHOTS          folder for the screenshots
//   VANTREL_ACCESS_THEMES  the themes to sweep, comma-separated (default: all);
//                          one test per theme, so the sweeps run side by side

import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { AXE, ROUTES, THEMES, axe_serious, format_route, go_to, screen_ready } from './lib/access-routes.mjs';
import { newSession, until } from './lib/webdriver.mjs';
import { STEP_MS } from './lib/browser.mjs';

const DRIVER = process.env.VANTREL_WEBDRIVER_URL;
const BINARY = process.env.VANTREL_SHELL_BINARY;
const SHOTS = process.env.VANTREL_SHOTS;
const SWEPT = process.env.VANTREL_ACCESS_THEMES?.split(',') ?? THEMES;

async function shot(s, name) {
  writeFileSync(join(SHOTS, `${name.replace(/[^a-z0-9]+/gi, '-')}.png`), await s.screenshot());
}

// A fresh load in the theme, the standard layout and the Solo tab, with axe in the page.
async function start(s, base, theme) {
  await s.navigate(base);
  await s.run((a) => {
    localStorage.setItem('vantrel.appearance', JSON.stringify({ layout: 'standard', appearance: a, followSystem: false }));
    localStorage.setItem('vantrel.layout-chosen', '1');
    localStorage.setItem('vantrel.tab', 'solo');
  }, theme);
  await s.cmd('POST', '/refresh', {});
  await until('the page to boot', () => s.run(() => document.documentElement.dataset.vantrelBoot === 'ready'), STEP_MS);
  await s.run(AXE);
}

async function show(s, route) {
  const hash = format_route(route);
  await s.run(go_to, hash);
  await until(`${hash} to be drawn and loaded`, () => s.run(screen_ready, route.view), STEP_MS);
  return hash;
}

// In the page: clicks the first shown element matching `css` whose name
// (label, else text) matches `name`, a pattern's source; whether it found one.
function press(css, name, within) {
  const scope = within ? document.querySelector(within) : document;
  const wanted = new RegExp(name);
  const el = [...(scope?.querySelectorAll(css) ?? [])].find((e) =>
    e.getClientRects().length > 0 && wanted.test((e.getAttribute('aria-label') ?? e.innerText ?? '').trim()));
  el?.click();
  return Boolean(el);
}

const click = (s, css, name, within = null) =>
  until(`${css} named ${name}`, () => s.run(press, css, name, within), STEP_MS);

// In the page: whether a dialog is open whose name or text holds `text`.
function dialog_open(text) {
  const name = (d) => d.getAttribute('aria-label') ?? document.getElementById(d.getAttribute('aria-labelledby'))?.textContent ?? '';
  return [...document.querySelectorAll('[role="dialog"], [role="alertdialog"]')]
    .some((d) => d.getClientRects().length > 0 && `${name(d)} ${d.innerText}`.includes(text));
}

// The frame's keys, with the focus in the page as a user's would be.
async function frame_key(s, key) {
  await s.run(() => document.getElementById('main-view').focus());
  await s.chord(key);
}

// Each opens its dialog from the route; the text names what the open dialog shows.
const DIALOGS = [
  ['search palette', { view: 'conversation' }, 'Search', (s) => frame_key(s, 'k')],
  ['keyboard shortcuts', { view: 'conversation' }, 'Keyboard shortcuts', (s) => frame_key(s, '/')],
  ['settings: remove an endpoint', { view: 'settings', section: 'models' }, 'Remove',
    (s) => click(s, 'button', '^Remove$', '#main-view')],
  ['open folder (new project)', { view: 'conversation' }, 'Open folder', (s) => click(s, 'button', '^Open folder…$')],
  ['guest invite', { view: 'guests' }, 'Invite a friend', (s) => click(s, 'button', '^Invite a friend$')],
  ['rewind', { view: 'conversation', taskId: 'task-13' }, 'Rewind', async (s) => {
    await click(s, 'button', 'Checkpoint · Rewind');
    await until('a rewind point', () => s.run(() => Boolean(document.querySelector('[role="dialog"] :is([role="radio"], input[type="radio"])'))), STEP_MS);
  }],
  ['approval card: allow all web', { view: 'conversation', prompt: 'Fix the login redirect loop' }, 'Allow all web for this task?',
    (s) => click(s, 'button', '^Allow all web for this task…$')],
  ['delete a session', { view: 'conversation' }, 'Delete', async (s) => {
    await click(s, '.sb-row button', '^Menu for ');
    await click(s, '[role="menuitem"]', '^Delete…$');
  }],
];

// In the page: the id of the task with this prompt, from the engine through the shell.
async function task_with(prompt) {
  const res = await fetch('/api/v1/tasks');
  const { tasks } = await res.json();
  return tasks.find((t) => t.prompt === prompt)?.id ?? null;
}

async function main() {
  const unknown = SWEPT.filter((t) => !THEMES.includes(t));
  if (unknown.length > 0) throw new Error(`no such theme: ${unknown.join(', ')}`);
  const s = await newSession(DRIVER, { 'webkitgtk:browserOptions': { binary: BINARY, args: ['--automation'] } });
  const findings = [];
  const landed = await until('the window to land on the page', async () => {
    const url = new URL(await s.url());
    const booted = await s.run(() => typeof window.__VANTREL_SHELL__ === 'object' && document.getElementById('root')?.childElementCount > 0);
    return url.pathname === '/' && booted ? url : null;
  }, 90_000);
  const base = `${landed.origin}/`;
  await s.setWindowRect({ width: 1280, height: 900 });
  const note = async (where) => {
    let found = await s.run(axe_serious);
    for (let i = 0; found === null && i < 3; i++) {
      console.log(`     ${where}: the page lost the engine during the check; once it is back, again`);
      await until('the page to be online', () => s.run(() => Boolean(document.querySelector('#main-view fieldset.app__needs-supervisor:not([disabled])'))), STEP_MS);
      found = await s.run(axe_serious);
    }
    if (found === null) throw new Error(`${where}: the page kept losing the engine`);
    if (found.length > 0) await shot(s, `finding-${where}`).catch(() => {});
    for (const f of found) console.log(`FAIL ${where}: ${f}`);
    if (found.length === 0) console.log(`ok   ${where}`);
    findings.push(...found.map((f) => `${where}: ${f}`));
  };

  for (const theme of SWEPT) {
    await start(s, base, theme);
    for (const route of ROUTES) {
      const hash = await show(s, route);
      await note(`${theme} ${hash}`);
    }
  }
  for (const theme of SWEPT) {
    for (const [name, { prompt, ...route }, text, open] of DIALOGS) {
      await start(s, base, theme);
      if (prompt) route.taskId = await s.run(task_with, prompt);
      await show(s, route);
      await open(s).catch(async (error) => {
        await shot(s, `failure-${theme}-${name}`).catch(() => {});
        throw error;
      });
      await until(`the ${name} dialog`, () => s.run(dialog_open, text), STEP_MS).catch(async (error) => {
        await shot(s, `failure-${theme}-${name}`).catch(() => {});
        throw error;
      });
      if (theme === 'light') await shot(s, `dialog-${name}`);
      await note(`${theme} ${name}`);
    }
  }
  // The session stays open: the test ends the shell with SIGTERM (an orderly exit that stops its engine).
  console.log(findings.length === 0 ? 'no serious or critical finding' : `${findings.length} serious or critical findings`);
  return findings;
}

main().then(
  (findings) => process.exit(findings.length > 0 ? 1 : 0),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
