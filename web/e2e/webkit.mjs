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
//   VANTREL_WEBKIT_JOURNEYS  run only the journeys whose name holds this

import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { fit, KEY, newSession, until } from './lib/webdriver.mjs';
import { HOSTILE_TEXTS } from './lib/hostile-markdown.mjs';
import { reply_parts, select_long_reply } from './lib/long-reply.mjs';
import { a_row_in_view, at_the_latest, find_held, found_in_view, seed_long_thread, shows_the_top } from './lib/long-thread.mjs';
import { STEP_MS } from './lib/browser.mjs';

const DRIVER = process.env.VANTREL_WEBDRIVER_URL;
const BINARY = process.env.VANTREL_SHELL_BINARY;
const HOME = process.env.VANTREL_HOME;
const SHOTS = process.env.VANTREL_SHOTS;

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

// The elements none of whose class blocks ("models" of "models-choice", "setup" of "setup__title")
// any loaded stylesheet names, by block: a part drawn where its stylesheet was never loaded (its
// styles live in the chunk of another screen) shows as bare text.
function unstyled() {
  const block = (name) => name.split(/__|-/)[0];
  const styled = new Set();
  const scan = (rules) => {
    for (const rule of rules) {
      for (const m of rule.selectorText?.matchAll(/\.([A-Za-z][\w-]*)/g) ?? []) styled.add(block(m[1]));
      if (rule.cssRules) scan(rule.cssRules);
    }
  };
  for (const sheet of document.styleSheets) scan(sheet.cssRules);
  const bare = new Map();
  for (const el of document.querySelectorAll('#root [class]')) {
    // one styled class is enough: a library's modifier ("hljs-title class_") has no rule of its own
    const names = [...el.classList];
    if (names.length === 0 || names.some((name) => styled.has(block(name)))) continue;
    const seen = bare.get(block(names[0])) ?? { count: 0, first: `<${el.localName} class="${el.getAttribute('class')}">` };
    seen.count += 1;
    bare.set(block(names[0]), seen);
  }
  return [...bare].map(([b, { count, first }]) => `${b} (${count} elements, the first ${first})`).join(', ');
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
  // The frame around a screen scrolls only as far as the screen reaches: anything placed past its end
  // lets a wheel or a field brought into view carry the whole screen out of the window.
  const frame = document.querySelector('fieldset.app__needs-supervisor');
  const screen = frame?.firstElementChild;
  const overrun = frame && screen ? frame.scrollHeight - Math.max(frame.clientHeight, Math.ceil(screen.getBoundingClientRect().height)) : 0;
  return {
    errors, chars: text.length, boundary: boundary ?? null, hash: location.hash, overrun,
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
    if (v.overrun > 2) faults.push(`the frame scrolls ${v.overrun} px past the screen's end`);
    const bare = await s.run(unstyled);
    if (bare) faults.push(`drawn without its stylesheet: ${bare}`);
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
// holds `text`, waited for, since a screen arrives as its own chunk, until it
// can be used (WebDriver's click on a disabled control, say a card's button
// while the page is briefly offline, passes without a word) and while it holds
// still over two looks, as a user aims (a dock that grows under a thread moves
// its cards up, and a click at the old place lands on the next button). A
// script chooses it and marks it; WebDriver's look-up by CSS then hands over
// the reference. Gives the reference and the mark's selector, for scripts.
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
    if (!found) return false;
    const r = found.getBoundingClientRect();
    const place = `${r.x},${r.y},${r.width},${r.height}`;
    const still = found.getAttribute('data-wk-place') === place;
    found.setAttribute('data-wk-place', place);
    if (still) found.setAttribute('data-wk-mark', String(n));
    return still;
  }, css, text, marks), deadline);
  return { ref: await s.find(mark), mark };
}

/**
 * Clicks what `find` finds until `done` answers: a click that lands while the page still moves
 * (a busy machine lays it out late) does nothing, and a user clicks again.
 */
async function click_until(s, find, what, done, again_ms = 3000) {
  await s.click((await find(STEP_MS)).ref);
  let clicked = Date.now();
  return until(what, async () => {
    const value = await done();
    if (!value && Date.now() - clicked > again_ms) {
      clicked = Date.now();
      // gone meanwhile (the first click took after all): nothing to click, the next look tells
      await s.click((await find(again_ms)).ref);
    }
    return value;
  });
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
// The pets stay at home too: hidden, they still walked their world in every
// frame of every journey (the sweep of the screens has them out).
async function start_at(s, base, hash, tab = 'crew', layout = 'standard') {
  await s.navigate(base);
  await s.run((t, l) => {
    localStorage.setItem('vantrel.appearance', JSON.stringify({ layout: l, appearance: 'dark', followSystem: false, vantrels: 'off' }));
    localStorage.setItem('vantrel.layout-chosen', '1');
    localStorage.setItem('vantrel.setup.v1', JSON.stringify({ dismissed: true }));
    localStorage.setItem('vantrel.tab', t);
  }, tab, layout);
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

// xdotool on the test's display; null when it finds nothing (its exit code 1).
function xdo(...args) {
  try {
    return execFileSync('xdotool', args, { encoding: 'utf8', timeout: 15_000, stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch (error) {
    if (error.status === 1) return null;
    throw error;
  }
}

const native_window = (title) => xdo('search', '--onlyvisible', '--name', `^${title}$`)?.split('\n')[0] || null;

// Chooses `folder` in the shell's own folder dialog, by its location field, as a user types it.
async function choose_folder(title, folder) {
  const wid = await until(`the "${title}" folder dialog`, () => native_window(title));
  xdo('windowactivate', '--sync', wid);
  // out of "Recent", where the chooser opens and a typed location is not taken, into a folder
  xdo('key', '--clearmodifiers', 'alt+Home');
  await new Promise((r) => setTimeout(r, 500));
  xdo('key', '--clearmodifiers', 'ctrl+l');
  xdo('type', '--delay', '30', `${folder}/`);
  await new Promise((r) => setTimeout(r, 500));
  xdo('key', '--clearmodifiers', 'Return');
  // Return went into the folder; Open takes the folder the chooser is in
  await new Promise((r) => setTimeout(r, 1000));
  xdo('key', '--clearmodifiers', 'alt+o');
  try {
    await until(`the "${title}" dialog to close`, () => native_window(title) === null, 10_000);
  } catch (error) {
    // the dialog is the shell's, outside the page: keep the whole screen for a person
    execFileSync('import', ['-window', 'root', join(SHOTS, `failure-${title.replace(/\W+/g, '-')}-dialog.png`)], { timeout: 15_000 });
    throw error;
  }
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

  // WebKit keeps a click's "no ring" for every later focus a script moves, so arrow keys in a list
  // opened by a click moved an invisible focus.
  ['an arrow key in a list opened by a click shows where it is', async (s, base) => {
    await start_at(s, base, '#/');
    await s.chord('3');
    // A click that landed while the box was still being laid out opened nothing.
    await click_until(s, (d) => element(s, 'button.chat-chip--model', null, d), 'the model list to take the focus', () =>
      s.run(() => Boolean(document.querySelector('[role="listbox"][aria-label="Models"]')) && document.activeElement?.getAttribute('role') === 'option'));
    await s.keys(KEY.down);
    const at = await s.run(() => ({ name: document.activeElement?.textContent, ring: document.activeElement?.matches(':focus-visible') }));
    check(at.ring === true, `the focused model ${JSON.stringify(at.name)} shows no focus ring`);
    await shot(s, 'journey-model-list-keys');
  }],

  ['a long reply streams, and find and copy reach all of it', async (s, base) => {
    await start_at(s, base, '#/', 'solo');
    const box = await element(s, 'textarea.composer__input');
    await s.click(box.ref);
    await s.type(box.ref, 'Write a long reply about the theme');
    await s.keys(KEY.enter);
    await hash_matches(s, /^#\/tasks\/.+/);
    // While it streams; the parts it has passed are skipped off screen, which the page's innerText leaves out.
    await until('part 300 of the long reply', () => s.run(() => document.querySelector('.thread__scroll')?.textContent.includes('Part 300')), 120_000);
    await shot(s, 'journey-long-reply-streaming');
    // innerText lays the whole page out: asked every 100 ms while 262,144 characters stream in, it
    // held the page longer than the stream did (a run at a load of 100 gave up after two minutes).
    // The end is looked for in the tree, which needs no layout, and then seen on the page once.
    await until('the end of the long reply in the page', () => s.run((t) => document.body.textContent.includes(t), 'The end of the long reply.'), 120_000);
    await shows(s, 'The end of the long reply.');
    await shot(s, 'journey-long-reply-end');
    // The early runs of blocks are skipped off screen, yet find reaches a word in them and a selection
    // of the whole reply (what a copy takes) holds every part of it.
    const reach = await s.run(select_long_reply);
    const selected = await s.run(() => {
      const text = window.getSelection().toString();
      window.getSelection().removeAllRanges();
      return text;
    });
    check(reach.skipped > reach.runs / 2, `${reach.skipped} of ${reach.runs} runs are skipped off screen`);
    check(reach.found, 'find missed a word early in the reply');
    check(reach.headings > 100 && reply_parts(selected) === reach.headings, `the selection holds ${reply_parts(selected)} of the reply's ${reach.headings} parts`);
    // halfway up, where the runs drawn meet the skipped ones as the user scrolls
    await s.run(() => {
      const scroller = document.querySelector('.thread__scroll');
      scroller.scrollTop = scroller.scrollHeight / 2;
    });
    await settle(s, 'the middle of the long reply');
    await shot(s, 'journey-long-reply-middle');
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
    // On two busy cores the card moved as the click landed (the press on one answer, the release on
    // the next), and nothing was answered.
    await click_until(s, (d) => element(s, '.acard button', 'In its own SQLite file', d), `question ${question.id} answered`, async () => {
      const { approvals } = await api('GET', `/api/v1/tasks/${encodeURIComponent(task.id)}`);
      return approvals.find((x) => x.id === question.id)?.status !== 'pending';
    });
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

  ['the app menu opens inside the window, in either layout', async (s, base) => {
    for (const layout of ['chat', 'standard']) {
      await start_at(s, base, '#/', 'crew', layout);
      const button = await element(s, 'button[aria-label="Menu"][aria-expanded]');
      await s.click(button.ref);
      const menu = await until(`the menu (${layout} layout)`, () => s.run(() => {
        const m = document.querySelector('[role="menu"][aria-label="Menu"]');
        const r = m?.getBoundingClientRect();
        return r && r.height > 0 ? { top: r.top, bottom: r.bottom, left: r.left, right: r.right, width: innerWidth, height: innerHeight, focus: document.activeElement?.textContent ?? '' } : null;
      }));
      await shot(s, `journey-menu-${layout}`);
      check(menu.top >= 0 && menu.left >= 0 && menu.bottom <= menu.height && menu.right <= menu.width, `${layout}: the menu lies outside the window: ${JSON.stringify(menu)}`);
      check(menu.focus.startsWith('New session'), `${layout}: the focus is on "${menu.focus}", not the first item`);
      await s.keys(KEY.escape);
      await until(`the menu to close (${layout} layout)`, () => s.run(() => !document.querySelector('[role="menu"][aria-label="Menu"]')
        && document.activeElement?.getAttribute('aria-label') === 'Menu'));
    }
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
  // A wheel over the sidebar, or a text brought to the top of the view, would move the whole frame.
  ['a long screen scrolls inside the frame: the window itself never does', async (s, base) => {
    await fit(s, SIZES[1]);
    try {
      await start_at(s, base, '#/settings/models');
      // the page has read all of it, the hardware panel with its screen-reader labels among it
      await shows(s, 'What this machine can run');
      await element(s, 'ul[aria-label="Configured endpoints"]');
      await settle(s, 'the models settings');
      const v = await s.run(() => ({ tall: document.scrollingElement.scrollHeight, window: innerHeight }));
      check(v.tall <= v.window, `the window scrolls: the page is ${v.tall} px tall in a window of ${v.window}`);
    } finally {
      await fit(s, SIZES[0]);
    }
  }],

  // The guide as a new installation meets it, in a world of its own (put back to the demo at the end).
  ['the setup guide from a new installation to its end: Claude at step 3, a local folder at step 6', async (s, base, api) => {
    const parent = mkdtempSync(join(tmpdir(), 'vantrel-guide-'));
    const folder = join(parent, 'shop');
    mkdirSync(folder);
    try {
      await api('POST', '/__standin/reset', { world: 'first-run' });
      await s.navigate(base);
      await s.run(() => {
        localStorage.setItem('vantrel.appearance', JSON.stringify({ layout: 'standard', appearance: 'dark', followSystem: false }));
        localStorage.setItem('vantrel.layout-chosen', '1');
        localStorage.removeItem('vantrel.setup.v1');
      });
      await s.navigate(`${base}#/`);
      await s.cmd('POST', '/refresh', {});
      await s.run(install_watch);
      await hash_matches(s, /^#\/setup$/);
      await s.run(() => {
        const style = document.createElement('style');
        style.textContent = '[data-vantrel-layer] { display: none !important; }';
        document.head.append(style);
      });
      await shows(s, 'Waiting for a container runtime');
      await api('POST', '/__standin/runtime');
      await element(s, 'h2', 'Cloud models', 60_000);
      await s.click((await element(s, 'label.settings-check', 'Sign in with Claude')).ref);
      // the choice is saved at once: the Claude panel follows it, with no mode radios of its own
      const login = await element(s, 'button', 'Log in');
      check(await s.run(() => ![...document.querySelectorAll('label')].some((l) => /^Off\b/.test(l.innerText.trim()) && l.querySelector('input[type="radio"]'))),
        'the Claude panel shows a second mode choice');
      await shows(s, 'Log in above to go on.');
      await s.click(login.ref);
      await until('the code field', () => s.run(() => {
        const label = [...document.querySelectorAll('label')].find((l) => l.textContent === 'Paste the code the page shows');
        label?.control?.setAttribute('data-wk-mark', 'code');
        return Boolean(label?.control);
      }));
      await s.type(await s.find('[data-wk-mark="code"]'), 'abc#def123');
      await s.click((await element(s, 'button', 'Finish')).ref);
      // signed in, and the guide's test call to Claude went through
      await until('the test call\'s tick', () => s.run(() => [...document.querySelectorAll('[role="status"]')].some((e) => e.innerText.startsWith('✓ '))));
      await shows(s, 'Logged in');
      await shot(s, 'journey-guide-claude');
      // Each step embeds a settings panel, whose styles may live with another screen.
      const go_on = async (heading) => {
        await s.click((await element(s, 'button', 'Continue')).ref);
        await element(s, 'h2', heading);
        const bare = await s.run(unstyled);
        check(bare === '', `the ${heading} step is drawn without its stylesheet: ${bare}`);
      };
      await go_on('ChatGPT and Codex');
      await go_on('Local model');
      await s.click((await element(s, 'button', 'Skip for now')).ref);
      await element(s, 'h2', 'Projects');
      await element(s, 'form[aria-label="Connect a git host"]');
      await element(s, 'button', 'New local project…');
      await s.click((await element(s, 'button', 'Open a local folder…')).ref);
      await choose_folder('Open folder', folder);
      // the chosen folder, not yet a repository: set up and added in one go
      const dialog = await element(s, '[role="dialog"]', folder);
      await shot(s, 'journey-guide-folder-chosen');
      await s.click((await element(s, `${dialog.mark} button`, 'Set up git and add')).ref);
      await s.click((await element(s, `${dialog.mark} button`, 'Close')).ref);
      await element(s, '[role="status"]', 'Added shop.');
      check(await s.run(() => document.documentElement.scrollWidth <= innerWidth), 'the projects step scrolls sideways');
      await shot(s, 'journey-guide-projects');
      await go_on('Who does what');
      await element(s, 'section[aria-label="Who does what now"]', 'Vantrel chose these from what you connected');
      await s.click((await element(s, 'button', 'Save')).ref);
      await shows(s, 'It applies when the Supervisor restarts.');
      await go_on('Phone');
      await go_on('Demo task');
      await s.click((await element(s, 'button', 'Run the demo task')).ref);
      const next = await until('Allow or Finish setup', () => s.run(() => [...document.querySelectorAll('button')]
        .map((b) => b.innerText.trim()).find((t) => t === 'Allow' || t === 'Finish setup') ?? null), 60_000);
      if (next === 'Allow') await s.click((await element(s, 'button', 'Allow')).ref);
      await s.click((await element(s, 'button', 'Finish setup')).ref);
      await hash_matches(s, /^#\/$/);
      const steps = await s.run(() => JSON.parse(localStorage.getItem('vantrel.setup.v1')).steps);
      check(steps.claude === 'done' && steps.git === 'done' && steps.endpoint === 'skipped' && steps.demo === 'done', `the steps read ${JSON.stringify(steps)}`);
      const { repos } = await api('GET', '/api/v1/repos');
      check(repos.some((r) => r.name === 'shop'), 'the opened folder is not a project');
    } finally {
      rmSync(parent, { recursive: true, force: true });
      await api('POST', '/__standin/reset', { world: 'demo' });
    }
  }],
  // Find's part is what the browser does on a match in a held row, as in the Chromium case: the page's
  // answer to it (the row drawn, the match put where find showed it) is what runs in WebKit here.
  ['a session of 5,000 blocks: its top, a word found in an early block, and back to the latest', async (s, base, api) => {
    const taskId = await seed_long_thread((method, path, body) => api(method, `/__standin${path}`, body));
    await start_at(s, base, `#/tasks/${encodeURIComponent(taskId)}`);
    await shows(s, 'Reply 4999: still', 90_000);
    const drawn = await s.run(() => document.querySelectorAll('.thread__row').length);
    check(drawn < 500, `${drawn} rows are drawn, not just the ones near the view`);
    await shot(s, 'journey-long-thread-latest');
    await s.run(() => {
      const box = document.querySelector('.thread__scroll');
      box.scrollTop = box.scrollHeight / 2;
    });
    await until('a row drawn in the middle', () => s.run(a_row_in_view));
    await settle(s, 'the middle of the long thread');
    await shot(s, 'journey-long-thread-middle');
    // the top and the end by keys, each pressed once
    await s.run(() => document.querySelector('.thread__scroll').focus());
    await s.chord(KEY.home);
    await until('the top of the thread', () => s.run(shows_the_top));
    await element(s, 'button', 'Jump to latest');
    await settle(s, 'the top of the long thread');
    check(await s.run(shows_the_top), 'the view left the top as the rows there were measured');
    await shot(s, 'journey-long-thread-top');
    await s.chord(KEY.end);
    await until('the end drawn again', () => s.run(() => document.querySelector('.thread__scroll').textContent.includes('Reply 4999: still') && document.querySelector('[aria-label="Task request"]') === null));
    check(await s.run(find_held, { w: 'periwinkle', select: false }), 'the early block is not held for find');
    await until('the found word drawn in view', () => s.run(found_in_view, { w: 'periwinkle', selected: false }));
    // the view settles on the match: it is still in view once the rows around it were measured
    await settle(s, 'the rows around the match');
    check(await s.run(found_in_view, { w: 'periwinkle', selected: false }), 'the found word left the view as the rows around it were measured');
    await shot(s, 'journey-long-thread-found');
    await s.click((await element(s, 'button', 'Jump to latest')).ref);
    await until('the latest reply at the end', () => s.run(at_the_latest));
    await until('"Jump to latest" gone', () => s.run(() => ![...document.querySelectorAll('button')].some((b) => b.textContent.includes('Jump to latest'))));
    await shot(s, 'journey-long-thread-jumped');
  }],
  // Each text once held WebKit's web process for seconds to minutes; each is a finished agent reply here.
  ['texts an agent can write are drawn, and the window answers after each', async (s, base, api) => {
    const control = (method, path, body) => api(method, `/__standin${path}`, body);
    const seeded = [];
    for (const [name, text] of HOSTILE_TEXTS) {
      const { tasks } = await control('POST', '/seed', { tasks: [{ title: `Reply with ${name}`, prompt: `Reply with ${name}`, repo: 'web', state: 'done' }] });
      const taskId = tasks[0].id;
      const { steps } = await control('POST', '/seed', { steps: [{ taskId }] });
      await control('POST', '/seed', { events: [{ type: 'step.progress', data: { taskId, stepId: steps[0].id, message: { type: 'assistant', turn: 1, text } } }] });
      seeded.push({ name, text, taskId });
    }
    await start_at(s, base, `#/tasks/${encodeURIComponent(seeded[0].taskId)}`);
    for (const { name, text, taskId } of seeded) {
      await s.run((h) => { location.hash = h; }, `#/tasks/${encodeURIComponent(taskId)}`);
      // drawn: the reply's text in the thread, past a bound under its one-line note
      const drawn = await until(`the reply with ${name} drawn`, () => s.run((start) => {
        const md = document.querySelector('.thread__scroll .assistant .md');
        const body = md?.querySelector('pre.md__plain-block, pre.code__pre');
        if (!body || !body.textContent.startsWith(start)) return null;
        return { note: md.querySelector('.md__note')?.textContent ?? null, formatted: md.querySelectorAll('li, table, a, h1, h2').length };
      }, text.slice(0, 80)), 120_000);
      if (text.length <= 262_144) check(drawn.note?.startsWith('Shown as plain text: '), `${name}: no note says it is shown as plain text`);
      check(drawn.formatted === 0, `${name}: ${drawn.formatted} elements of it were formatted`);
      await shot(s, `journey-hostile-${name.replace(/[^a-z0-9]+/gi, '-')}`);
      // the window answers: a key in the prompt box shows
      const box = await element(s, 'textarea.composer__input', null, 120_000);
      await s.click(box.ref);
      await s.type(box.ref, 'ok');
      await until(`the prompt box to show a key after ${name}`, () => s.run((mark) => document.querySelector(mark)?.value.endsWith('ok'), box.mark), 120_000);
      await s.run((mark) => {
        const el = document.querySelector(mark);
        Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(el, '');
        el.dispatchEvent(new Event('input', { bubbles: true }));
      }, box.mark);
    }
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
  const only = process.env.VANTREL_WEBKIT_JOURNEYS;
  for (const [name, run] of JOURNEYS.filter(([n]) => !only || n.includes(only))) {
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
