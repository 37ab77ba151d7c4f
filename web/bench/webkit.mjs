// Run by hand, through bench/webkit/run_bench.py (which starts the desktop, the stand-in and
// WebKitWebDriver): the session and sidebar benches in the shell's own WebKitGTK, driven over
// WebDriver, with the same cases and figures as their Chromium lanes (bench/session.mjs,
// bench/sidebar.mjs). The page is the one built into the shell, so a build is a shell binary:
// VANTREL_SHELL_THEN names an earlier build's vantrel-desktop-webdriver to measure alongside, in
// alternated rounds. Ratios are against the small session and the bare textarea of the same run.
// Beside each figure, the animation frames the page asked for and its layout reads meanwhile
// (WebKit tells no count of its own style and layout passes). Each session has the stand-in's
// world to itself.
//
//   node bench/webkit.mjs [session|sidebar|all, default all] [rounds, default 3]
//
//   VANTREL_WEBDRIVER_URL  the driver
//   VANTREL_SHELL_BINARY   the shell's WebDriver test build
//   VANTREL_SHELL_THEN     an earlier one, optional
//   VANTREL_HOME           the shell's home, where the stand-in's discovery files are
//   VANTREL_BENCH_SIZES    the sessions' sizes, default 10,5000
//   VANTREL_BENCH_BESIDE   the size of a session put beside each in its world, default none
//
// WebKit tells no JS heap, and no script of WebDriver's runs before the page's own, so the heap
// and the sidebar's boot to the first row are left out here.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { fit, newSession, until } from '../e2e/lib/webdriver.mjs';
import * as sp from './lib/session-probes.mjs';
import * as sb from './lib/sidebar-probes.mjs';

const DRIVER = process.env.VANTREL_WEBDRIVER_URL;
const HOME = process.env.VANTREL_HOME;
const BINARIES = { now: process.env.VANTREL_SHELL_BINARY, ...(process.env.VANTREL_SHELL_THEN ? { then: process.env.VANTREL_SHELL_THEN } : {}) };
const BUILDS = ['then', 'now'].filter((b) => BINARIES[b]);
const NAMES = { then: 'then', now: 'this build' };
const WHAT = process.argv[2] ?? 'all';
const ROUNDS = Number(process.argv[3] ?? 3);
const SIZES = (process.env.VANTREL_BENCH_SIZES ?? '10,5000').split(',').map(Number);
const BESIDE = Number(process.env.VANTREL_BENCH_BESIDE ?? 0);
const DEADLINE_MS = 120_000;
const CUT_MS = 60_000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function standin() {
  const { url } = JSON.parse(readFileSync(join(HOME, 'supervisor.json'), 'utf8'));
  const token = readFileSync(join(HOME, 'token'), 'utf8').trim();
  return async (method, path, body) => {
    const res = await fetch(`${url}/__standin${path}`, {
      method,
      headers: { authorization: `Bearer ${token}`, ...(body === undefined ? {} : { 'content-type': 'application/json' }) },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(30_000),
    });
    const json = await res.json().catch(() => null);
    if (!res.ok) throw new Error(`${method} ${path} answered ${res.status}: ${JSON.stringify(json)}`);
    return json;
  };
}
const control = standin();

/** A shell of that build, started by the driver, its page landed and at 1280x820. */
async function open_shell(binary) {
  const s = await newSession(DRIVER, { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } });
  await s.cmd('POST', '/timeouts', { script: 180_000 });
  const landed = await until('the window to land on the page', async () => {
    const url = new URL(await s.url());
    const booted = await s.run(() => typeof window.__VANTREL_SHELL__ === 'object' && document.getElementById('root')?.childElementCount > 0);
    return url.pathname === '/' && booted ? url : null;
  }, 90_000);
  await fit(s, { width: 1280, height: 820 });
  return { s, base: `${landed.origin}/` };
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

/**
 * Ends the shell as a logout would (SIGTERM; the driver's own close leaves it a while) and waits
 * for it to be gone, so that the next one can take the home.
 */
async function close_shell(s) {
  const { pid } = JSON.parse(readFileSync(join(HOME, 'desktop-app.json'), 'utf8'));
  process.kill(pid, 'SIGTERM');
  await until('the shell to exit', () => !alive(pid), 60_000);
  await s.close();
}

/** The app afresh at `hash` with these stored settings, once it is online. */
async function load_app(s, base, settings, hash = '#/') {
  await s.navigate(base);
  await s.run((json) => {
    for (const [k, v] of Object.entries(JSON.parse(json))) localStorage.setItem(k, v);
  }, JSON.stringify(settings));
  await s.navigate(`${base}${hash}`);
  await s.cmd('POST', '/refresh', {});
  await until('the page to be online', () => s.run(() => document.documentElement.dataset.vantrelBoot === 'ready' && document.querySelector('.sb-row') !== null), DEADLINE_MS);
  await sleep(1500);
}

async function type_keys(s, selector) {
  await s.run((sel) => {
    document.querySelector(sel).focus();
    window.__keyTimes = [];
  }, selector);
  for (let i = 0; i < sp.KEYS; i += 1) {
    await s.keys('k');
    await s.run((n) => new Promise((r) => {
      const seen = () => (window.__keyTimes.length >= n ? r(true) : window.__raf(seen));
      seen();
    }), i + 1);
  }
  return sp.median(await s.run(() => window.__keyTimes));
}

/** From `send` to the frame painted after `text` appears, in epoch milliseconds. */
async function timed_event(s, text, send) {
  await s.run((t) => {
    window.__benchAt = window.__paintedAfter(t).catch(() => null);
  }, text);
  await sleep(50);
  const t0 = Date.now();
  await send();
  const at = await s.run(() => window.__benchAt);
  return at === null ? CUT_MS : at - t0;
}

async function session_case(s, base, blocks, pets) {
  const session = await sp.seed_session(control, blocks, 'demo', BESIDE);
  const counts = () => s.run(sp.page_counts);
  // the bare textarea, on a page of the same origin that is not the app (the server's 404)
  await s.navigate(`${base}__bench/blank`);
  await s.run(sp.bare_textarea);
  await s.run(sp.install_watchers);
  const [bare, bareCounts] = await sp.counted(counts, () => type_keys(s, '#bare'));

  await load_app(s, base, {
    'vantrel.appearance': JSON.stringify({ layout: 'standard', appearance: 'dark', followSystem: false, vantrels: pets ? 'all' : 'off' }),
    'vantrel.layout-chosen': '1',
    'vantrel.setup.v1': JSON.stringify({ dismissed: true }),
  });
  await s.run(sp.install_watchers);
  await s.run((t) => {
    window.__benchAt = window.__paintedAfter(t).catch(() => null);
  }, `${session.last}: still`);
  const [mount, mountCounts] = await sp.counted(counts, async () => {
    const t0 = await s.run(sp.go_to_session, session.taskId);
    const drawn = await s.run(() => window.__benchAt);
    return drawn === null ? CUT_MS : drawn - t0;
  });
  await until('the prompt box', () => s.run(() => document.querySelector('.session-dock .composer__input') !== null), DEADLINE_MS);
  await until('the whole history', () => s.run(sp.history_in), DEADLINE_MS);
  await sleep(1500);

  const tag = `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`;
  const [block, blockCounts] = await sp.counted(counts, () => timed_event(s, `Added ${tag}`, () => control('POST', '/events', sp.added_block(session, tag))));
  await sleep(500);
  await timed_event(s, `Streaming ${tag}`, () => control('POST', '/live', sp.live_step(session, 0, `Streaming ${tag} begins`)));
  await sleep(300);
  const [live, liveCounts] = await sp.counted(counts, () => timed_event(s, `goes on ${tag}`, () => control('POST', '/live', sp.live_step(session, `Streaming ${tag} begins`.length, ` and goes on ${tag}`))));
  await sleep(500);

  const [key, keyCounts] = await sp.counted(counts, () => type_keys(s, '.session-dock .composer__input'));
  await s.run(() => document.activeElement?.blur());
  const [scroll, scrollCounts] = await sp.counted(counts, () => s.run(sp.scroll_to_top));
  await sleep(300);
  const [jump, jumpCounts] = await sp.counted(counts, () => s.run(sp.jump_to_latest));
  const c = { bare: bareCounts, mount: mountCounts, block: blockCounts, live: liveCounts, key: keyCounts, scroll: scrollCounts, jump: jumpCounts };
  return { bare, mount, block, live, key, scroll, jump, counts: c, ...(await s.run(sp.memory)) };
}

async function sessions_bench() {
  const cases = [];
  for (const pets of [true, false]) for (const n of SIZES) cases.push({ pets, n, id: `${pets ? 'pets' : 'no pets'}/${n}` });
  const runs = {};
  for (let i = 0; i < ROUNDS; i += 1) {
    for (const b of i % 2 ? [...BUILDS].reverse() : BUILDS) {
      const { s, base } = await open_shell(BINARIES[b]);
      try {
        // a first load warms the shell's caches for every case alike
        if (i === 0) await session_case(s, base, SIZES[0], false);
        for (const c of i % 2 ? [...cases].reverse() : cases) {
          const r = await session_case(s, base, c.n, c.pets);
          (runs[`${b}/${c.id}`] ??= []).push(r);
          console.log(`round ${i + 1} ${sp.round_line(`${NAMES[b]}/${c.id}`, r)}`);
        }
      } finally {
        await close_shell(s);
      }
    }
  }
  sp.report(runs, BUILDS, SIZES, NAMES, ROUNDS);
}

async function sidebar_case(s, base) {
  await load_app(s, base, {
    'vantrel.appearance': JSON.stringify({ layout: 'standard', appearance: 'dark', followSystem: false }),
    'vantrel.layout-chosen': '1',
    'vantrel.tab': 'solo',
  });
  await s.run(sb.click_to_paint, '.sb__tab:nth-child(1)');
  await sleep(300);
  const draw = await s.run(sb.click_to_paint, '.sb__tab:nth-child(2)');
  await sleep(300);
  const toggle = await s.run(sb.biggest_group_toggle);
  await s.run(sb.click_to_paint, toggle);
  await sleep(300);
  const unfold = await s.run(sb.click_to_paint, toggle);
  await sleep(300);
  const scroll = await s.run(sb.scroll_list);
  return { boot: null, draw, unfold, scroll };
}

async function sidebar_bench() {
  const runs = {};
  for (let i = 0; i < ROUNDS; i += 1) {
    for (const w of i % 2 ? ['long', 'demo'] : ['demo', 'long']) {
      await control('POST', '/reset', { world: 'demo' });
      if (w === 'long') await sb.seed_more(control);
      for (const b of i % 2 ? [...BUILDS].reverse() : BUILDS) {
        const { s, base } = await open_shell(BINARIES[b]);
        try {
          if (i === 0) await sidebar_case(s, base);
          const r = await sidebar_case(s, base);
          (runs[`${b}/${w}`] ??= []).push(r);
          console.log(`round ${i + 1} ${sb.round_line(`${NAMES[b]}/${w}`, r)}`);
        } finally {
          await close_shell(s);
        }
      }
    }
  }
  sb.report(runs, BUILDS, NAMES, ROUNDS);
}

if (WHAT === 'session' || WHAT === 'all') await sessions_bench();
// last: it starts the world again
if (WHAT === 'sidebar' || WHAT === 'all') await sidebar_bench();
