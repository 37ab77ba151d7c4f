// Run by hand: cd web && node bench/sidebar.mjs [git ref or built dist folder to compare with, default main] [rounds, default 5]
// The sidebar in Chromium against the stand-in's demo world and the same world with 2,000 more
// sessions (one project, "bulk"), for the page built at that ref and as it is now, in alternated
// rounds, each in a fresh browser context. Timed to the painted frame: boot to the first drawn
// session row; "draw", from a click on the Solo tab (coming from Crew) until the list is drawn;
// "unfold", from a click that unfolds the largest project; and the scroll of the list from its
// top to its end, 120 pixels a frame (every frame's length, the longest and those over 33 ms).
// Prints medians and the ratios of the long world to the demo world, and now to then.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { chromium } from 'playwright-core';

import { CHROMIUM, CHROMIUM_ARGS } from '../e2e/lib/browser.mjs';
import { startStandin } from '../e2e/lib/standin.mjs';
import { startTestServer } from '../e2e/lib/test-server.mjs';
import { both_builds, median } from './lib/builds.mjs';

const REF = process.argv[2] ?? 'main';
const ROUNDS = Number(process.argv[3] ?? 5);
const MORE = 2_000;
const DEADLINE_MS = 120_000;

const scratch = await mkdtemp(join(tmpdir(), 'vantrel-sidebar-bench-'));


async function seed_more(standin) {
  const at = (i) => new Date(Date.UTC(2025, 0, 1) - i * 60_000).toISOString();
  for (let i = 0; i < MORE; i += 250) {
    const tasks = Array.from({ length: Math.min(250, MORE - i) }, (_, j) => {
      const n = i + j;
      return { title: `Bulk session ${n + 1}`, prompt: `Bulk session ${n + 1}`, repo: 'bulk', state: n % 3 ? 'done' : 'failed', createdAt: at(n), updatedAt: at(n) };
    });
    await standin.control('POST', '/seed', { tasks });
  }
}

// Set before the page's own scripts: the moment the first session row is drawn.
function watch_first_row() {
  const seen = () => {
    if (!document.querySelector('.sb-row')) return false;
    requestAnimationFrame(() => (window.__firstRowMs ??= performance.now()));
    return true;
  };
  new MutationObserver((_, observer) => seen() && observer.disconnect()).observe(document, { childList: true, subtree: true });
}

// In the page: time from a click to the frame painted after the change it makes.
async function click_to_paint(page, selector) {
  return page.evaluate(async (sel) => {
    const el = document.querySelector(sel);
    const t0 = performance.now();
    el.click();
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    return performance.now() - t0;
  }, selector);
}

async function once(browser, origin, standin) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 820 } });
  try {
    await context.addInitScript((connection) => {
      window.__VANTREL_CONNECTION__ = connection;
      localStorage.setItem('vantrel.appearance', JSON.stringify({ layout: 'standard', appearance: 'dark', followSystem: false }));
      localStorage.setItem('vantrel.layout-chosen', '1');
      if (!sessionStorage.getItem('bench.tab')) localStorage.setItem('vantrel.tab', 'solo');
      sessionStorage.setItem('bench.tab', '1');
    }, { baseUrl: standin.url, token: standin.token });
    await context.addInitScript(watch_first_row);
    const page = await context.newPage();
    await page.goto(`${origin}/#/`, { waitUntil: 'commit' });
    const boot = await (await page.waitForFunction(() => window.__firstRowMs, null, { timeout: DEADLINE_MS, polling: 50 })).jsonValue();
    // let the boot's own fetches settle
    await page.waitForTimeout(1500);

    // draw: Crew, then Solo again, timed from the click on Solo
    await click_to_paint(page, '.sb__tab:nth-child(1)');
    await page.waitForTimeout(300);
    const draw = await click_to_paint(page, '.sb__tab:nth-child(2)');
    await page.waitForTimeout(300);

    // unfold: the project with the most rows, folded then unfolded
    const biggest = await page.evaluate(() => {
      let best = null;
      for (const s of document.querySelectorAll('section.sb__group')) {
        const n = s.querySelectorAll('.sb-row').length + s.querySelectorAll('[data-window-held] [data-window-key]').length;
        const toggle = s.querySelector('.sb__project-head .sb__fold-toggle');
        if (toggle && (!best || n > best.n)) best = { n, label: s.getAttribute('aria-label') };
      }
      return best?.label ?? null;
    });
    const toggle = `section.sb__group[aria-label="${biggest}"] .sb__project-head .sb__fold-toggle`;
    await click_to_paint(page, toggle);
    await page.waitForTimeout(300);
    const unfold = await click_to_paint(page, toggle);
    await page.waitForTimeout(300);

    // scroll: from the top to the end, 120 pixels a frame
    const scroll = await page.evaluate(async () => {
      const body = document.querySelector('.sb__body');
      body.scrollTop = 0;
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const frames = [];
      let last = performance.now();
      for (let guard = 0; guard < 2000; guard += 1) {
        if (body.scrollTop + body.clientHeight >= body.scrollHeight - 1) break;
        body.scrollTop += 120;
        const t = await new Promise((r) => requestAnimationFrame(r));
        frames.push(t - last);
        last = t;
      }
      return { frames: frames.length, max: Math.max(0, ...frames), over33: frames.filter((f) => f > 33).length, elements: document.querySelectorAll('nav *').length };
    });
    return { boot, draw, unfold, scroll };
  } finally {
    await context.close();
  }
}

const ms = (x) => `${x.toFixed(0)} ms`;

const worlds = { demo: await startStandin({ VANTREL_STANDIN_WORLD: 'demo' }), long: await startStandin({ VANTREL_STANDIN_WORLD: 'demo' }) };
await seed_more(worlds.long);
const servers = [];
const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
try {
  const builds = await both_builds(REF, scratch);
  const origins = {};
  for (const [b, dist] of Object.entries(builds)) {
    for (const [w, standin] of Object.entries(worlds)) {
      const server = await startTestServer({ mode: 'direct', distDir: dist, probeScript: '', home: standin.home, standin: () => ({ url: standin.url, token: standin.token }) });
      servers.push(server);
      origins[`${b}/${w}`] = { origin: server.origin, standin };
    }
  }
  const names = Object.keys(origins);
  for (const n of names) await once(browser, origins[n].origin, origins[n].standin);
  const runs = Object.fromEntries(names.map((n) => [n, []]));
  for (let i = 0; i < ROUNDS; i += 1) {
    for (const n of i % 2 ? [...names].reverse() : names) {
      const r = await once(browser, origins[n].origin, origins[n].standin);
      runs[n].push(r);
      console.log(`round ${i + 1} ${n}: boot ${ms(r.boot)}, draw ${ms(r.draw)}, unfold ${ms(r.unfold)}, scroll longest ${ms(r.scroll.max)}, ${r.scroll.over33} of ${r.scroll.frames} over 33 ms`);
    }
  }
  const med = (n, f) => median(runs[n].map(f));
  const fig = {};
  for (const n of names) {
    fig[n] = { boot: med(n, (r) => r.boot), draw: med(n, (r) => r.draw), unfold: med(n, (r) => r.unfold), max: med(n, (r) => r.scroll.max), over33: med(n, (r) => r.scroll.over33), frames: med(n, (r) => r.scroll.frames), elements: med(n, (r) => r.scroll.elements) };
    const f = fig[n];
    console.log(`${n.replace('then', REF).replace('now', 'this tree')}: boot to the first row ${ms(f.boot)}, draw ${ms(f.draw)}, unfold ${ms(f.unfold)}, scroll ${f.frames} frames, longest ${ms(f.max)}, ${f.over33} over 33 ms, ${f.elements} elements in the sidebar (medians of ${ROUNDS})`);
  }
  const x = (a, b) => `${(a / b).toFixed(2)}x`;
  for (const b of ['then', 'now']) {
    const l = fig[`${b}/long`];
    const d = fig[`${b}/demo`];
    console.log(`${b === 'then' ? REF : 'this tree'}, 2,000 more sessions against the demo world: boot ${x(l.boot, d.boot)}, draw ${x(l.draw, d.draw)}, unfold ${x(l.unfold, d.unfold)}, longest scroll frame ${x(l.max, d.max)}`);
  }
  const a = fig['now/long'];
  const t = fig['then/long'];
  console.log(`with 2,000 more sessions, this tree against ${REF}: boot ${x(a.boot, t.boot)}, draw ${x(a.draw, t.draw)}, unfold ${x(a.unfold, t.unfold)}, longest scroll frame ${x(a.max, t.max)}`);
} finally {
  await browser.close().catch(() => {});
  for (const server of servers) await server.close();
  for (const s of Object.values(worlds)) await s.stop();
  await rm(scratch, { recursive: true, force: true });
}
