// The page in the real shell's WebKitGTK, driven over WebDriver: every screen
// at two window sizes, then the main journeys. Run by the CTest test
// gui.webkit_screens (tests/gui/webkit/webkit_lane_test.py), which starts
// WebKitWebDriver on a private desktop with the stand-in's demo world.
//
//   VANTREL_WEBDRIVER_URL  the driver, e.g. http://127.0.0.1:4444
//   VANTREL_SHELL_BINARY   the shell's WebDriver test build
//   VANTREL_HOME           the shell's home (the stand-in's discovery files)
//   VANTREL_SHOTS          folder for the screenshots
//   VANTREL_WEBKIT_SWEEP   "off" runs the journeys alone (while mending one)

import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { KEY, newSession, until } from './lib/webdriver.mjs';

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
  // The engine's note that a resize observer's work went on to the next frame is no fault of the page.
  window.addEventListener('error', (e) => /^ResizeObserver loop/.test(e.message) || seen.push(`error: ${e.message}`));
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

// The first shown element matching `css` whose text (or label, or value)
// holds `text`, waited for, since a screen arrives as its own chunk, and
// waited for until it can be used: WebDriver's click on a disabled control
// (a card's button while the page is briefly offline, in a disabled
// fieldset) passes without a word. A script chooses it and marks it;
// WebDriver's look-up by CSS then hands over the reference. Gives the
// reference and the mark's selector, for scripts.
let marks = 0;
async function element(s, css, text = null, deadline = STEP_MS) {
  marks += 1;
  const mark = `[data-wk-mark="${marks}"]`;
  await until(`${css}${text ? ` with "${text}"` : ''}`, () => s.run((c, t, n) => {
    const found = [...document.querySelectorAll(c)].find((el) => {
      if (el.getClientRects().length === 0 || el.matches(':disabled')) return false;
      const said = `${el.innerText ?? ''} ${el.getAttribute('aria-label') ?? ''} ${el.value ?? ''}`;
      return t === null || said.includes(t);
    });
    found?.setAttribute('data-wk-mark', String(n));
    return Boolean(found);
  }, css, text, marks), deadline);
  return { ref: await s.find(mark), mark };
}

const shows = (s, text, deadline = STEP_MS) =>
  until(`"${text}" on the page`, () => s.run((t) => document.body.innerText.includes(t), text), deadline);

const hash_matches = (s, pattern) =>
  until(`the address to match ${pattern}`, async () => {
    const hash = await s.run(() => location.hash);
    return pattern.test(hash) ? hash : null;
  });

// A fresh load at `hash` with the standard layout, the setup guide put away
// and the pets kept out of the way of clicks; resolves once the store is online.
async function start_at(s, base, hash, tab = 'crew') {
  await s.navigate(base);
  await s.run((t) => {
    localStorage.setItem('vantrel.appearance', JSON.stringify({ layout: 'standard', appearance: 'dark', followSystem: false }));
    localStorage.setItem('vantrel.layout-chosen', '1');
    localStorage.setItem('vantrel.setup.v1', JSON.stringify({ dismissed: true }));
    localStorage.setItem('vantrel.tab', t);
  }, tab);
  await s.navigate(`${base}${hash}`);
  await s.cmd('POST', '/refresh', {});
  await s.run(install_watch);
  await until('the page to be online', () => s.run(() => document.documentElement.dataset.vantrelBoot === 'ready'
    && !document.querySelector('fieldset.app__needs-supervisor')?.disabled));
  await s.run(() => {
    const style = document.createElement('style');
    style.textContent = '[data-vantrel-layer] { display: none !important; }';
    document.head.append(style);
  });
}

async function task_named(api, prompt) {
  const { tasks } = await api('GET', '/api/v1/tasks');
  const task = tasks.find((t) => t.prompt === prompt);
  check(task, `the demo world has no task "${prompt}"`);
  return task;
}

const decided = (api, taskId, approvalId) =>
  until(`approval ${approvalId} decided`, async () => {
    const { approvals } = await api('GET', `/api/v1/tasks/${encodeURIComponent(taskId)}`);
    const a = approvals.find((x) => x.id === approvalId);
    return a && a.status !== 'pending' ? a : null;
  });

const JOURNEYS = [
  ['read Usage, Revenue and the content calendar', async (s, base) => {
    for (const hash of ['#/usage', '#/revenue', '#/content']) {
      await open(s, base, hash);
      const v = await s.run(look);
      check(v.errors.length === 0 && !v.boundary && v.chars > 20, `${hash}: ${JSON.stringify(v)}`);
    }
  }],

  ['start a task and watch it stream', async (s, base, api) => {
    await start_at(s, base, '#/', 'solo');
    // Every state of the session's log as the page draws it, not sampled, from before the task exists.
    await s.run(() => {
      window.__wkLog = new Set();
      new MutationObserver(() => {
        const log = document.querySelector('[role="log"]');
        if (log?.innerText.trim()) window.__wkLog.add(log.innerText);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    const box = await element(s, 'textarea.composer__input');
    await s.click(box.ref);
    await s.type(box.ref, 'Turn the flag on in the storefront');
    await s.keys(KEY.enter);
    const hash = await hash_matches(s, /^#\/tasks\/.+/);
    const id = decodeURIComponent(hash.slice('#/tasks/'.length));
    check((await api('GET', `/api/v1/tasks/${encodeURIComponent(id)}`)).task?.prompt === 'Turn the flag on in the storefront', `${hash} is not the new task`);
    // The steps and the reply arrive over the event stream, so the log grows in several steps to its end.
    await until('the log to grow in steps to the reply', () => s.run(() => window.__wkLog.size > 2 && [...window.__wkLog].some((t) => t.includes('The diff is attached.'))));
    await shot(s, 'journey-task-streaming');
  }],

  ['approve a card by its key', async (s, base, api) => {
    const task = await task_named(api, 'Fix the login redirect loop');
    const [pending] = (await api('GET', `/api/v1/tasks/${encodeURIComponent(task.id)}`)).approvals;
    await start_at(s, base, `#/tasks/${encodeURIComponent(task.id)}`);
    const card = await element(s, '[role="group"].acard');
    await s.run((mark) => document.querySelector(mark).focus(), card.mark);
    await s.keys(KEY.enter);
    check((await decided(api, task.id, pending.id)).status === 'approved', 'Enter on the card did not approve it');
    await shot(s, 'journey-card-approved');
  }],

  ['answer a question by its button', async (s, base, api) => {
    const task = await task_named(api, 'Keep an audit log of refunds');
    const [question] = (await api('GET', `/api/v1/tasks/${encodeURIComponent(task.id)}`)).approvals;
    await start_at(s, base, `#/tasks/${encodeURIComponent(task.id)}`);
    await s.click((await element(s, '.acard button', 'In its own SQLite file')).ref);
    await decided(api, task.id, question.id);
    await until('the answered task to go on', async () => (await task_named(api, task.prompt)).state === 'in_progress');
    await shot(s, 'journey-question-answered');
  }],

  ['chat: a new chat streams its reply', async (s, base) => {
    await start_at(s, base, '#/');
    await s.click((await element(s, '[role="tab"]', 'Chat')).ref);
    await shows(s, 'Ask anything');
    const box = await element(s, 'textarea[aria-label="New chat"], textarea[aria-label="Message"]');
    await s.click(box.ref);
    await s.type(box.ref, 'Tell me a long story');
    await s.keys(KEY.enter);
    await hash_matches(s, /^#\/chats\/chat-\d+$/);
    await shows(s, 'Here is what I found.');
    await shot(s, 'journey-chat');
  }],

  ['save a setting', async (s, base) => {
    await start_at(s, base, '#/settings/crew');
    await until('the "Parallel workers" field', () => s.run(() => {
      const form = document.querySelector('form[aria-label="Your crew settings"]');
      const label = [...(form?.querySelectorAll('label') ?? [])].find((l) => l.textContent.includes('Parallel workers'));
      label?.control?.setAttribute('data-wk-mark', 'workers');
      return Boolean(label?.control);
    }));
    const ref = await s.find('[data-wk-mark="workers"]');
    await s.click(ref);
    await s.chord('a');
    await s.type(ref, '5');
    await s.click((await element(s, 'form[aria-label="Your crew settings"] button', 'Save 1 change')).ref);
    await shows(s, 'Saved. Restart the Supervisor to apply.');
    await shot(s, 'journey-setting-saved');
  }],

  ['pick an element in a design', async (s, base) => {
    await start_at(s, base, '#/design');
    await s.click((await element(s, '[aria-label="Your designs"] button', 'Storefront landing page')).ref);
    await hash_matches(s, /^#\/design\/.+/);
    const canvas = await element(s, 'iframe[title^="Design canvas"]');
    await s.click((await element(s, 'button', 'Point at an element')).ref);
    await element(s, 'button[aria-pressed="true"]', 'Picking');
    await s.frame(canvas.ref);
    try {
      // The canvas is drawn scaled down inside its frame; the picker hears the same events a pointer makes.
      await until('the canvas page\'s own script', () => s.run(() => document.documentElement.dataset.standinDesignScript === 'ran'));
      await element(s, '#cta');
      await s.run(() => document.getElementById('cta').dispatchEvent(new MouseEvent('mouseover', { bubbles: true })));
      await until('the canvas to mark the hovered element', () => s.run(() => document.getElementById('cta').classList.contains('vantrel-hover')));
      await s.run(() => document.getElementById('cta').dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true })));
    } finally {
      await s.frame(null);
    }
    await shows(s, 'On #cta \u201cGet started\u201d');
    await shot(s, 'journey-design-picked');
  }],
  // last: it leaves 2,000 more sessions in the world
  ['a sidebar of 2,000 more sessions: a far row by search and by keys, archived and brought back', async (s, base, api) => {
    const at = (i) => new Date(Date.UTC(2025, 0, 1) - i * 60_000).toISOString();
    const seeded = [];
    for (let i = 0; i < 2000; i += 250) {
      const tasks = Array.from({ length: 250 }, (_, j) => ({ title: `Long list session ${i + j + 1}`, prompt: i + j === 1900 ? 'Find the zephyrine row' : `Long list session ${i + j + 1}`, repo: 'bulk', state: 'done', createdAt: at(i + j), updatedAt: at(i + j) }));
      seeded.push(...(await api('POST', '/__standin/seed', { tasks })).tasks);
    }
    const [far, next] = [seeded[1900], seeded[1901]];
    await start_at(s, base, '#/', 'solo');
    await element(s, 'section[aria-label="bulk"] .sb-row');
    const drawn = await s.run(() => document.querySelectorAll('section[aria-label="bulk"] .sb-row').length);
    check(drawn > 0 && drawn < 300, `the long group drew ${drawn} of 2000 rows`);
    await s.click((await element(s, 'button[aria-label="Search"]')).ref);
    await s.type((await element(s, '[role="dialog"] input')).ref, 'zephyrine');
    await element(s, '[role="option"]', far.title);
    await s.keys(KEY.enter);
    await hash_matches(s, new RegExp(`^#/tasks/${far.id}$`));
    await until('the far row drawn in view', () => s.run(sidebar_row_in_view, far.id));
    await s.run((k) => document.querySelector(`.sb-row[data-session="${k}"] a.sb-row__link`).focus(), far.id);
    await s.keys('\uE015'); // ArrowDown: the next session down
    await hash_matches(s, new RegExp(`^#/tasks/${next.id}$`));
    await until('the next row drawn in view', () => s.run(sidebar_row_in_view, next.id));
    await s.run((k) => document.querySelector(`.sb-row[data-session="${k}"] .sb-menu__button`).focus(), next.id);
    await s.keys(KEY.enter);
    await element(s, '[role="menuitem"]', 'Archive');
    await s.keys('\uE015', KEY.enter);
    await shows(s, `Archived “${next.title}”`);
    await until('the focus on Undo', () => s.run(() => document.activeElement?.closest('.sb__undo') != null));
    await s.keys(KEY.enter);
    await until('the restored row focused', () => s.run((k) => document.activeElement?.closest('.sb-row')?.getAttribute('data-session') === k, next.id));
    check(await s.run(sidebar_row_in_view, next.id), 'the restored row is not in view');
    await shot(s, 'journey-long-sidebar');
  }],
];

// Whether the sidebar draws that session's row, whole, inside its scrolled view.
function sidebar_row_in_view(key) {
  const r = document.querySelector(`.sb-row[data-session="${key}"]`)?.getBoundingClientRect();
  const v = document.querySelector('.sb__body')?.getBoundingClientRect();
  return !!r && !!v && r.height > 0 && r.top >= v.top - 1 && r.bottom <= v.bottom + 1;
}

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
    // The page can land before the stand-in the shell started has written where it listens.
    const api = await until('the stand-in\'s discovery files', () => {
      try {
        return standin();
      } catch (error) {
        if (error.code === 'ENOENT') return null;
        throw error;
      }
    }, 60_000);
    if (process.env.VANTREL_WEBKIT_SWEEP !== 'off') for (const size of SIZES) await sweep(s, base, size, failures, known);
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
