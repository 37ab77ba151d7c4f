// Run by hand: cd web && node bench/session.mjs [git ref or built dist folder to compare with, default main] [rounds, default 3]
// The session view of the built app in Chromium, against the stand-in, for the page built at that ref
// and as it is now, with the pets out and off, in alternated rounds, each in a fresh browser context.
// A session of 10 blocks and one of 5,000 (assistant replies and tool calls of one running step).
// Timed to the painted frame: "mount", from the route change to the last block drawn; "block", from
// the stand-in being asked for one more event to its text drawn, once the session's whole history
// is in; "live", the same for a streamed reply step; "key", from each keydown in the session's
// prompt box to the frame after it (30 keys), against a bare textarea on a blank page of the origin
// measured the same way; the scroll of the transcript from its end to its top, 150 px a frame (at
// most 20 s of it); "Jump to latest" from its click; the JS heap after.
// VANTREL_BENCH_SIZES=5000 runs the long session alone.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { chromium } from 'playwright-core';

import { CHROMIUM, CHROMIUM_ARGS } from '../e2e/lib/browser.mjs';
import { startStandin } from '../e2e/lib/standin.mjs';
import { BLANK_PAGE, startTestServer } from '../e2e/lib/test-server.mjs';
import { both_builds, median } from './lib/builds.mjs';

const REF = process.argv[2] ?? 'main';
const ROUNDS = Number(process.argv[3] ?? 3);
const SIZES = (process.env.VANTREL_BENCH_SIZES ?? '10,5000').split(',').map(Number);
const KEYS = 30;
const DEADLINE_MS = 120_000;
const say = process.env.VANTREL_BENCH_DEBUG ? (...a) => console.log(...a) : () => {};

// Two blocks for every three events: a reply, then a tool call and its result.
async function seed_session(standin, blocks) {
  const { tasks } = await standin.control('POST', '/seed', { tasks: [{ title: `A session of ${blocks} blocks`, prompt: 'Keep going', repo: 'web', state: 'in_progress' }] });
  const taskId = tasks[0].id;
  const { steps } = await standin.control('POST', '/seed', { steps: [{ taskId, state: 'running', endedAt: null }] });
  const stepId = steps[0].id;
  const events = [];
  const progress = (message) => events.push({ type: 'step.progress', data: { taskId, stepId, message } });
  for (let b = 1, n = 0; b < blocks; n += 1) {
    const turn = 1 + Math.floor(n / 10);
    progress({ type: 'assistant', turn, text: `Reply ${n}: still **working** on \`part ${n}\`, ${'and more '.repeat(n % 12)}done.` });
    b += 1;
    if (b >= blocks) break;
    progress({ type: 'tool_call', turn, id: `c${n}`, name: 'bash', args: JSON.stringify({ command: `cat src/file-${n}.ts` }) });
    progress({ type: 'tool_result', turn, id: `c${n}`, name: 'bash', ok: true, preview: '[exit code 0]\none\ntwo\n' });
    b += 1;
  }
  for (let i = 0; i < events.length; i += 1_000) await standin.control('POST', '/seed', { events: events.slice(i, i + 1_000) });
  const last = [...events].reverse().find((e) => e.data.message.type === 'assistant').data.message.text;
  return { taskId, stepId, last: last.slice(0, last.indexOf(':')) };
}

// Set before the page's scripts: resolves with the epoch time of the frame painted after a text appears.
function install_watchers() {
  window.__paintedAfter = (text) => new Promise((resolve, reject) => {
    setTimeout(() => reject(new Error(`"${text}" was not drawn within 60 s`)), 60_000);
    const painted = () => requestAnimationFrame(() => setTimeout(() => resolve(performance.timeOrigin + performance.now()), 0));
    const has = (node) => node.textContent?.includes(text);
    if (document.body && has(document.body)) return painted();
    const observer = new MutationObserver((records) => {
      for (const r of records) {
        if (has(r.target) || [...r.addedNodes].some(has)) {
          observer.disconnect();
          return painted();
        }
      }
    });
    observer.observe(document, { childList: true, subtree: true, characterData: true });
  });
  window.__keyTimes = [];
  addEventListener('keydown', (e) => {
    const t = e.timeStamp;
    requestAnimationFrame(() => setTimeout(() => window.__keyTimes.push(performance.now() - t), 0));
  }, true);
}

async function type_keys(page, selector) {
  await page.focus(selector);
  await page.evaluate(() => { window.__keyTimes = []; });
  for (let i = 0; i < KEYS; i += 1) {
    await page.keyboard.press('k');
    await page.waitForFunction((n) => window.__keyTimes.length >= n, i + 1, { polling: 'raf' });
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

async function once(browser, origin, standin, session, pets) {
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

    // the bare textarea, on a blank page of the same origin
    await page.goto(`${origin}${BLANK_PAGE}`, { waitUntil: 'load' });
    await page.evaluate(() => { document.body.innerHTML = '<textarea id="bare" rows="3" style="width: 100%"></textarea>'; });
    const bare = await type_keys(page, '#bare');
    say('bare', bare);

    await page.goto(`${origin}/#/`, { waitUntil: 'load' });
    await page.waitForSelector('html[data-vantrel-boot="ready"]', { state: 'attached', timeout: DEADLINE_MS });
    await page.waitForSelector('.sb-row', { timeout: DEADLINE_MS });
    await page.waitForTimeout(1500);

    const watch = page.evaluate((t) => window.__paintedAfter(t), `${session.last}: still`);
    const t0 = await page.evaluate((id) => {
      const t = performance.timeOrigin + performance.now();
      location.hash = `#/tasks/${encodeURIComponent(id)}`;
      return t;
    }, session.taskId);
    const drawn = await watch.catch(() => null);
    const mount = drawn === null ? CUT_MS : drawn - t0;
    say('mounted', mount);
    await page.waitForSelector('.session-dock .composer__input', { timeout: DEADLINE_MS });
    // the end is drawn from the events the stream brought; the rest of the history comes from
    // pages read after it: a change timed before they are in would time their arrival as well
    await page.waitForFunction(() => document.querySelector('.thread__scroll')?.textContent?.includes('Reply 0:'), null, { timeout: DEADLINE_MS, polling: 250 });
    await page.waitForTimeout(1500);

    const tag = `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`;
    const block = await timed_event(page, `Added ${tag}`, () => standin.control('POST', '/events', {
      type: 'step.progress', data: { taskId: session.taskId, stepId: session.stepId, message: { type: 'assistant', turn: 900, text: `Added ${tag} at the end.` } },
    }));
    await page.waitForTimeout(500);
    const liveMessage = (offset, text) => ({ data: { taskId: session.taskId, stepId: session.stepId, message: { type: 'reply_delta', turn: 901, offset, text } } });
    await timed_event(page, `Streaming ${tag}`, () => standin.control('POST', '/live', liveMessage(0, `Streaming ${tag} begins`)));
    await page.waitForTimeout(300);
    const live = await timed_event(page, `goes on ${tag}`, () => standin.control('POST', '/live', liveMessage(`Streaming ${tag} begins`.length, ` and goes on ${tag}`)));
    await page.waitForTimeout(500);

    say('block', block, 'live', live);
    const key = await type_keys(page, '.session-dock .composer__input');
    say('keys', key);
    await page.evaluate(() => document.activeElement?.blur());

    const scroll = await page.evaluate(async () => {
      const box = document.querySelector('.thread__scroll');
      const gaps = [];
      let last = performance.now();
      const end = performance.now() + 20_000;
      // a page that takes seconds a frame is cut short: its frames so far tell enough
      while (box.scrollTop > 0 && gaps.length < 5_000 && performance.now() < end) {
        box.scrollTop = Math.max(0, box.scrollTop - 150);
        const t = await new Promise((r) => requestAnimationFrame(r));
        gaps.push(t - last);
        last = t;
      }
      return { frames: gaps.length, max: Math.max(0, ...gaps), over33: gaps.filter((g) => g > 33.4).length };
    });
    await page.waitForTimeout(300);
    const jump = await page.evaluate(async () => {
      const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.includes('Jump to latest'));
      if (!button) return null;
      const t = performance.now();
      button.click();
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      return performance.now() - t;
    });
    const memory = await page.evaluate(() => ({ heap: (performance.memory?.usedJSHeapSize ?? 0) / 1048576, nodes: document.getElementsByTagName('*').length }));
    return { bare, mount, block, live, key, scroll, jump, ...memory };
  } finally {
    await context.close();
  }
}

const scratch = await mkdtemp(join(tmpdir(), 'vantrel-session-bench-'));
const standin = await startStandin({ VANTREL_STANDIN_WORLD: 'demo' });
const servers = [];
const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: [...CHROMIUM_ARGS, '--enable-precise-memory-info'] });
try {
  const sessions = {};
  for (const n of SIZES) sessions[n] = await seed_session(standin, n);
  say('seeded');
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
  await once(browser, origins.now, standin, sessions[SIZES[0]], false);
  const runs = Object.fromEntries(names.map((x) => [x.id, []]));
  const ms = (v) => (v === null ? '-' : `${v.toFixed(1)} ms`);
  for (let i = 0; i < ROUNDS; i += 1) {
    for (const x of i % 2 ? [...names].reverse() : names) {
      const r = await once(browser, origins[x.b], standin, sessions[x.n], x.pets);
      runs[x.id].push(r);
      console.log(`round ${i + 1} ${x.id}: mount ${ms(r.mount)}, block ${ms(r.block)}, live ${ms(r.live)}, key ${ms(r.key)} (bare ${ms(r.bare)}), scroll longest ${ms(r.scroll.max)} ${r.scroll.over33}/${r.scroll.frames} over 33 ms, jump ${ms(r.jump)}, heap ${r.heap.toFixed(1)} MiB, ${r.nodes} elements`);
    }
  }
  const fig = {};
  for (const x of names) {
    const rs = runs[x.id];
    const m = (f) => median(rs.map(f));
    fig[x.id] = { mount: m((r) => r.mount), block: m((r) => r.block), live: m((r) => r.live), key: m((r) => r.key), bare: m((r) => r.bare), max: m((r) => r.scroll.max), over33: m((r) => r.scroll.over33), frames: m((r) => r.scroll.frames), jump: m((r) => r.jump ?? 0), heap: m((r) => r.heap), nodes: m((r) => r.nodes) };
    const f = fig[x.id];
    console.log(`${x.id.replace('then', REF).replace('now', 'this tree')}: mount ${ms(f.mount)}, block ${ms(f.block)}, live ${ms(f.live)}, key ${ms(f.key)} (bare ${ms(f.bare)}), scroll ${f.frames} frames longest ${ms(f.max)} ${f.over33} over 33 ms, jump ${ms(f.jump)}, heap ${f.heap.toFixed(1)} MiB, ${f.nodes} elements (medians of ${ROUNDS})`);
  }
  const x = (a, b) => `${(a / b).toFixed(2)}x`;
  const [small, large] = [SIZES[0], SIZES[SIZES.length - 1]];
  for (const b of ['then', 'now']) {
    for (const pets of ['pets', 'no pets']) {
      const l = fig[`${b}/${pets}/${large}`];
      const s = fig[`${b}/${pets}/${small}`];
      console.log(`${b === 'then' ? REF : 'this tree'}, ${pets}, ${large} against ${small} blocks: mount ${x(l.mount, s.mount)}, block ${x(l.block, s.block)}, live ${x(l.live, s.live)}, jump ${ms(l.jump - s.jump)} more; key against the bare box ${x(l.key, l.bare)}`);
    }
  }
  for (const pets of ['pets', 'no pets']) {
    const a = fig[`now/${pets}/${large}`];
    const t = fig[`then/${pets}/${large}`];
    console.log(`${large} blocks, ${pets}, this tree against ${REF}: mount ${x(a.mount, t.mount)}, block ${x(a.block, t.block)}, live ${x(a.live, t.live)}, key ${x(a.key, t.key)}, longest scroll frame ${x(a.max, t.max)}, heap ${x(a.heap, t.heap)}`);
  }
} finally {
  await browser.close().catch(() => {});
  for (const server of servers) await server.close();
  await standin.stop();
  await rm(scratch, { recursive: true, force: true });
}
