// Run by hand: cd web && node bench/session.mjs [git ref or built dist folder to compare with, default main] [rounds, default 3]
// The session view of the built app in Chromium, against the stand-in, for the page built at that ref
// and as it is now, with the pets out and off, in alternated rounds, each in a fresh browser context.
// A session of 10 blocks and one of 5,000 (assistant replies and tool calls of one running step).
// Timed to the painted frame: "mount", from the route change to the last block drawn; "block", from
// the stand-in being asked for one more event to its text drawn, once the session's whole history
// is in; "live", the same for a streamed reply step; "key", from each keydown in the session's
// prompt box to the frame after it (30 keys), against a bare textarea on a blank page of the origin
// measured the same way; the scroll of the transcript from its end to its top, 150 px a frame (at
// most 20 s of it); "Jump to latest" from its click; the JS heap after. Beside each figure, what
// the page asked of the engine meanwhile: animation frames, layout reads, and Chromium's own
// counts of layout and style passes. Each case has the stand-in's world to itself.
// VANTREL_BENCH_SIZES=5000 runs the long session alone; VANTREL_BENCH_BESIDE=20000 puts a session of
// that many blocks in every case's world beside the one measured.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { chromium } from 'playwright-core';

import { CHROMIUM, CHROMIUM_ARGS } from '../e2e/lib/browser.mjs';
import { startStandin } from '../e2e/lib/standin.mjs';
import { BLANK_PAGE, startTestServer } from '../e2e/lib/test-server.mjs';
import { both_builds } from './lib/builds.mjs';
import { added_block, bare_textarea, counted, go_to_session, history_in, install_watchers, jump_to_latest, KEYS, live_step, median, memory, page_counts, report, round_line, scroll_to_top, seed_session } from './lib/session-probes.mjs';

const REF = process.argv[2] ?? 'main';
const ROUNDS = Number(process.argv[3] ?? 3);
const SIZES = (process.env.VANTREL_BENCH_SIZES ?? '10,5000').split(',').map(Number);
const BESIDE = Number(process.env.VANTREL_BENCH_BESIDE ?? 0);
const DEADLINE_MS = 120_000;
const say = process.env.VANTREL_BENCH_DEBUG ? (...a) => console.log(...a) : () => {};

async function type_keys(page, selector) {
  await page.focus(selector);
  await page.evaluate(() => { window.__keyTimes = []; });
  for (let i = 0; i < KEYS; i += 1) {
    await page.keyboard.press('k');
    // polled on the page's own frames, unwrapped, so that the wait is not counted as the page's
    await page.evaluate((n) => new Promise((r) => {
      const seen = () => (window.__keyTimes.length >= n ? r(true) : window.__raf(seen));
      seen();
    }), i + 1);
  }
  const times = await page.evaluate(() => window.__keyTimes);
  return median(times);
}

// A change not drawn within the watch's 60 s counts as 60 s (a page that slow is noted as such).
const CUT_MS = 60_000;

async function timed_event(page, text, send) {
  const watch = page.evaluate((t) => window.__paintedAfter(t), text).catch(() => null);
  await page.waitForTimeout(50);
  const t0 = Date.now();
  await send();
  const at = await watch;
  return at === null ? CUT_MS : at - t0;
}

async function once(browser, origin, standin, blocks, pets) {
  const session = await seed_session(standin.control, blocks, 'demo', BESIDE);
  const context = await browser.newContext({ viewport: { width: 1280, height: 820 } });
  try {
    await context.addInitScript(({ connection, vantrels }) => {
      window.__VANTREL_CONNECTION__ = connection;
      localStorage.setItem('vantrel.appearance', JSON.stringify({ layout: 'standard', appearance: 'dark', followSystem: false, vantrels }));
      localStorage.setItem('vantrel.layout-chosen', '1');
      localStorage.setItem('vantrel.setup.v1', JSON.stringify({ dismissed: true }));
    }, { connection: { baseUrl: standin.url, token: standin.token }, vantrels: pets ? 'all' : 'off' });
    await context.addInitScript(install_watchers);
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const counts = async () => {
      const m = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((x) => [x.name, x.value]));
      return { ...(await page.evaluate(page_counts)), layouts: m.LayoutCount, styles: m.RecalcStyleCount };
    };

    // the bare textarea, on a blank page of the same origin
    await page.goto(`${origin}${BLANK_PAGE}`, { waitUntil: 'load' });
    await page.evaluate(bare_textarea);
    const [bare, bareCounts] = await counted(counts, () => type_keys(page, '#bare'));
    say('bare', bare);

    await page.goto(`${origin}/#/`, { waitUntil: 'load' });
    await page.waitForSelector('html[data-vantrel-boot="ready"]', { state: 'attached', timeout: DEADLINE_MS });
    await page.waitForSelector('.sb-row', { timeout: DEADLINE_MS });
    await page.waitForTimeout(1500);

    const watch = page.evaluate((t) => window.__paintedAfter(t), `${session.last}: still`);
    const [mount, mountCounts] = await counted(counts, async () => {
      const t0 = await page.evaluate(go_to_session, session.taskId);
      const drawn = await watch.catch(() => null);
      return drawn === null ? CUT_MS : drawn - t0;
    });
    say('mounted', mount);
    await page.waitForSelector('.session-dock .composer__input', { timeout: DEADLINE_MS });
    // the end is drawn from the events the stream brought; the rest of the history comes from
    // pages read after it: a change timed before they are in would time their arrival as well
    await page.waitForFunction(history_in, null, { timeout: DEADLINE_MS, polling: 250 });
    await page.waitForTimeout(1500);

    const tag = `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`;
    const [block, blockCounts] = await counted(counts, () => timed_event(page, `Added ${tag}`, () => standin.control('POST', '/events', added_block(session, tag))));
    await page.waitForTimeout(500);
    await timed_event(page, `Streaming ${tag}`, () => standin.control('POST', '/live', live_step(session, 0, `Streaming ${tag} begins`)));
    await page.waitForTimeout(300);
    const [live, liveCounts] = await counted(counts, () => timed_event(page, `goes on ${tag}`, () => standin.control('POST', '/live', live_step(session, `Streaming ${tag} begins`.length, ` and goes on ${tag}`))));
    await page.waitForTimeout(500);

    say('block', block, 'live', live);
    const [key, keyCounts] = await counted(counts, () => type_keys(page, '.session-dock .composer__input'));
    say('keys', key);
    await page.evaluate(() => document.activeElement?.blur());

    const [scroll, scrollCounts] = await counted(counts, () => page.evaluate(scroll_to_top));
    await page.waitForTimeout(300);
    const [jump, jumpCounts] = await counted(counts, () => page.evaluate(jump_to_latest));
    const c = { bare: bareCounts, mount: mountCounts, block: blockCounts, live: liveCounts, key: keyCounts, scroll: scrollCounts, jump: jumpCounts };
    return { bare, mount, block, live, key, scroll, jump, counts: c, ...(await page.evaluate(memory)) };
  } finally {
    await context.close();
  }
}

const scratch = await mkdtemp(join(tmpdir(), 'vantrel-session-bench-'));
const standin = await startStandin({ VANTREL_STANDIN_WORLD: 'demo' });
const servers = [];
const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: [...CHROMIUM_ARGS, '--enable-precise-memory-info'] });
try {
  const builds = await both_builds(REF, scratch);
  say('built');
  const origins = {};
  for (const [b, dist] of Object.entries(builds)) {
    const server = await startTestServer({ mode: 'direct', distDir: dist, probeScript: '', home: standin.home, standin: () => ({ url: standin.url, token: standin.token }) });
    servers.push(server);
    origins[b] = server.origin;
  }
  const names = [];
  for (const b of ['then', 'now']) for (const pets of [true, false]) for (const n of SIZES) names.push({ b, pets, n, id: `${b}/${pets ? 'pets' : 'no pets'}/${n}` });
  await once(browser, origins.now, standin, SIZES[0], false);
  const runs = Object.fromEntries(names.map((x) => [x.id, []]));
  for (let i = 0; i < ROUNDS; i += 1) {
    for (const x of i % 2 ? [...names].reverse() : names) {
      const r = await once(browser, origins[x.b], standin, x.n, x.pets);
      runs[x.id].push(r);
      console.log(`round ${i + 1} ${round_line(x.id, r)}`);
    }
  }
  report(runs, ['then', 'now'], SIZES, { then: REF, now: 'this tree' }, ROUNDS);
} finally {
  await browser.close().catch(() => {});
  for (const server of servers) await server.close();
  await standin.stop();
  await rm(scratch, { recursive: true, force: true });
}
