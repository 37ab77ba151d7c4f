// The page in the real shell's WebKitGTK, driven over WebDriver: every screen
// at two window sizes, then the main journeys. Run by the CTest test
// gui.webkit_screens (tests/gui/webkit/webkit_lane_test.py), which starts
// WebKitWebDriver on a private desktop with the stand-in's demo world.
//
//   VANTREL_WEBDRIVER_URL  the driver, e.g. http://127.0.0.1:4444
//   VANTREL_SHELL_BINARY   the shell's WebDriver test build
//   VANTREL_HOME           the shell's home (the stand-in's discovery files)
//   VANTREL_SHOTS          folder for the screenshots

import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { newSession, until } from './lib/webdriver.mjs';

const DRIVER = process.env.VANTREL_WEBDRIVER_URL;
const BINARY = process.env.VANTREL_SHELL_BINARY;
const HOME = process.env.VANTREL_HOME;
const SHOTS = process.env.VANTREL_SHOTS;
const STEP_MS = 30_000;

const SIZES = [
  { width: 1280, height: 820 },
  { width: 1024, height: 700 },
];

// Every view of the route table, and the session, chat and settings pages.
// A known failure names why it fails and who mends it; it is reported and
// does not fail the run.
const ROUTES = [
  ['#/'],
  ['#/tasks/demo-running'],
  ['#/tasks/demo-question'],
  ['#/chats/demo-chat-replying'],
  ['#/agents'], ['#/mission'], ['#/activity'], ['#/routing'], ['#/inbox'], ['#/review'], ['#/appearance'],
  ['#/models'], ['#/usage'], ['#/settings'], ['#/setup'], ['#/guests'], ['#/ship'], ['#/ads'], ['#/revenue'],
  ['#/content'], ['#/business'], ['#/autonomy'], ['#/business-setup'], ['#/business-crews'], ['#/design'],
  ['#/tickets'], ['#/automations'], ['#/code'],
  ['#/settings/models'], ['#/settings/connections'], ['#/settings/approvals'], ['#/settings/crew'],
  ['#/settings/appearance'], ['#/settings/phone'], ['#/settings/advanced'],
];

function standin() {
  const { url } = JSON.parse(readFileSync(join(HOME, 'supervisor.json'), 'utf8'));
  const token = readFileSync(join(HOME, 'token'), 'utf8').trim();
  return async (method, path, body) => {
    const res = await fetch(`${url}${path}`, {
      method,
      headers: { authorization: `Bearer ${token}`, ...(body === undefined ? {} : { 'content-type': 'application/json' }) },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(10_000),
    });
    const json = await res.json().catch(() => null);
    if (!res.ok) throw new Error(`${method} ${path} answered ${res.status}: ${JSON.stringify(json)}`);
    return json;
  };
}

// Kept by the page itself from the moment it is installed: errors and
// unhandled rejections, which WebDriver has no event for.
function install_watch() {
  if (window.__wkWatch) return;
  const seen = [];
  window.__wkWatch = seen;
  window.addEventListener('error', (e) => seen.push(`error: ${e.message}`));
  window.addEventListener('unhandledrejection', (e) => seen.push(`unhandled rejection: ${e.reason?.message ?? e.reason}`));
}

// Opens the session's Run panel when it is closed.
function open_run_panel() {
  [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === 'Show the Run panel')?.click();
}

// What the screen shows now: errors since the last look, drawn text, and
// whether it scrolls sideways.
function look() {
  const seen = window.__wkWatch ?? ['the watch is gone: the page reloaded'];
  const errors = seen.splice(0, seen.length);
  const root = document.getElementById('root');
  const text = (root?.innerText ?? '').trim();
  // A screen's error boundary keeps the frame drawn, so look for its words too.
  const boundary = /This screen failed[^\n]*\n?[^\n]*/.exec(text)?.[0];
  const el = document.scrollingElement;
  return {
    errors, chars: text.length, boundary: boundary ?? null, hash: location.hash,
    scrollWidth: el ? el.scrollWidth : 0, innerWidth: window.innerWidth, innerHeight: window.innerHeight,
  };
}

async function settle(s, hash) {
  await until(`${hash} to draw`, async () => {
    const seen = await s.run(() => ({ chars: (document.getElementById('root')?.innerText ?? '').trim().length, ready: document.readyState }));
    return seen.ready === 'complete' && seen.chars > 0;
  }, STEP_MS).catch(() => {});
  // Two frames, so a screen that fails in its first effects has done so.
  await s.run('return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 300))));');
}

async function open(s, base, hash) {
  await s.navigate(`${base}${hash}`);
  await s.run(install_watch);
  await settle(s, hash);
}

async function fit(s, size) {
  // The window also holds the application menu: grow it until the page gets the size asked for.
  let rect = { width: size.width, height: size.height };
  for (let i = 0; i < 3; i += 1) {
    await s.setWindowRect(rect);
    const inner = await until('the new size', async () => {
      const v = await s.run(() => ({ w: window.innerWidth, h: window.innerHeight }));
      return v.w > 0 ? v : null;
    });
    if (inner.w === size.width && inner.h === size.height) return inner;
    rect = { width: rect.width + (size.width - inner.w), height: rect.height + (size.height - inner.h) };
  }
  return s.run(() => ({ w: window.innerWidth, h: window.innerHeight }));
}

async function shot(s, name) {
  writeFileSync(join(SHOTS, `${name}.png`), await s.screenshot());
}

async function sweep(s, base, size, failures, known) {
  const inner = await fit(s, size);
  console.log(`page at ${inner.w}x${inner.h}`);
  for (const [hash, reason] of ROUTES) {
    await open(s, base, hash);
    const v = await s.run(look);
    const faults = [];
    if (v.errors.length > 0) faults.push(v.errors.join(' | '));
    if (v.chars < 20) faults.push(`blank (${v.chars} characters drawn)`);
    if (v.boundary) faults.push(`error shown: ${v.boundary.slice(0, 120)}`);
    if (v.scrollWidth > v.innerWidth) faults.push(`scrolls sideways (${v.scrollWidth} > ${v.innerWidth})`);
    const name = `${hash} at ${size.width}x${size.height}`;
    if (faults.length === 0) {
      console.log(`ok   ${name}${reason ? ' (listed as a known failure: passes now)' : ''}`);
    } else if (reason) {
      known.push(`${name}: ${faults.join('; ')} — ${reason}`);
      console.log(`KNOWN ${name}: ${faults.join('; ')} — ${reason}`);
    } else {
      failures.push(`${name}: ${faults.join('; ')}`);
      console.log(`FAIL ${name}: ${faults.join('; ')}`);
      await shot(s, `failure-${size.width}-${hash.replace(/[^a-z0-9]+/gi, '-')}`).catch(() => {});
    }
    // A screen that fell over takes the page with it: load it afresh for the next.
    if (faults.length > 0) await s.cmd('POST', '/refresh', {});
  }
}

const JOURNEYS = [
  ['read Usage, Revenue and the content calendar', async (s, base) => {
    for (const hash of ['#/usage', '#/revenue', '#/content']) {
      await open(s, base, hash);
      const v = await s.run(look);
      check(v.errors.length === 0 && !v.boundary && v.chars > 20, `${hash}: ${JSON.stringify(v)}`);
    }
  }],
];

function check(condition, message) {
  if (!condition) throw new Error(message);
}

async function journeys(s, base, api, failures) {
  for (const [name, run] of JOURNEYS) {
    try {
      await run(s, base, api);
      const v = await s.run(look);
      check(v.errors.length === 0, `the page reported: ${v.errors.join(' | ')}`);
      console.log(`ok   ${name}`);
    } catch (error) {
      failures.push(`${name}: ${error.message}`);
      console.log(`FAIL ${name}: ${error.message}`);
      await shot(s, `failure-${name.replace(/[^a-z0-9]+/gi, '-')}`).catch(() => {});
      await s.cmd('POST', '/refresh', {}).catch(() => {});
    }
  }
}

async function main() {
  const s = await newSession(DRIVER, { 'webkitgtk:browserOptions': { binary: BINARY, args: ['--automation'] } });
  const failures = [];
  const known = [];
  try {
    // The window first redeems its one-time link, then lands on the page.
    const landed = await until('the window to land on the page', async () => {
      const url = new URL(await s.url());
      const booted = await s.run(() => typeof window.__VANTREL_SHELL__ === 'object' && document.getElementById('root')?.childElementCount > 0);
      return url.pathname === '/' && booted ? url : null;
    }, 90_000);
    const base = `${landed.origin}/`;
    const label = await s.run(() => window.__VANTREL_WINDOW__);
    if (label !== 'main') failures.push(`the driven window is "${label}", not the main window`);
    const api = standin();
    for (const size of SIZES) await sweep(s, base, size, failures, known);
    await fit(s, SIZES[0]);
    await journeys(s, base, api, failures);

    await fit(s, SIZES[0]);
    await open(s, base, '#/tasks/demo-running');
    await s.run(open_run_panel);
    await settle(s, 'the Run panel');
    await shot(s, 'session-1280x820');
    await fit(s, SIZES[1]);
    await open(s, base, '#/tasks/demo-running');
    await s.run(open_run_panel);
    await settle(s, 'the Run panel');
    await shot(s, 'session-1024x700');
  } finally {
    // The session stays open: the test ends the shell with SIGTERM, an orderly
    // exit that also stops the engine it started, which closing the session
    // (the driver ends the browser) would not.
  }
  for (const k of known) console.log(`known failure: ${k}`);
  console.log(`${failures.length === 0 ? 'all passed' : `${failures.length} failed`}; ${known.length} known failures`);
  return failures;
}

main().then(
  (failures) => process.exit(failures.length > 0 ? 1 : 0),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
