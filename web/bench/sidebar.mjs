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
import { both_builds } from './lib/builds.mjs';
import { biggest_group_toggle, click_to_paint, report, round_line, scroll_list, seed_more } from './lib/sidebar-probes.mjs';

const REF = process.argv[2] ?? 'main';
const ROUNDS = Number(process.argv[3] ?? 5);
const DEADLINE_MS = 120_000;

const scratch = await mkdtemp(join(tmpdir(), 'vantrel-sidebar-bench-'));

// Set before the page's own scripts: the moment the first session row is drawn.
function watch_first_row() {
  const seen = () => {
    if (!document.querySelector('.sb-row')) return false;
    requestAnimationFrame(() => (window.__firstRowMs ??= performance.now()));
    return true;
  };
  new MutationObserver((_, observer) => seen() && observer.disconnect()).observe(document, { childList: true, subtree: true });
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
    await page.evaluate(click_to_paint, '.sb__tab:nth-child(1)');
    await page.waitForTimeout(300);
    const draw = await page.evaluate(click_to_paint, '.sb__tab:nth-child(2)');
    await page.waitForTimeout(300);

    // unfold: the project with the most rows, folded then unfolded
    const toggle = await page.evaluate(biggest_group_toggle);
    await page.evaluate(click_to_paint, toggle);
    await page.waitForTimeout(300);
    const unfold = await page.evaluate(click_to_paint, toggle);
    await page.waitForTimeout(300);

    // scroll: from the top to the end, 120 pixels a frame
    const scroll = await page.evaluate(scroll_list);
    return { boot, draw, unfold, scroll };
  } finally {
    await context.close();
  }
}

const worlds = { demo: await startStandin({ VANTREL_STANDIN_WORLD: 'demo' }), long: await startStandin({ VANTREL_STANDIN_WORLD: 'demo' }) };
await seed_more(worlds.long.control);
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
      console.log(`round ${i + 1} ${round_line(n, r)}`);
    }
  }
  report(runs, ['then', 'now'], { then: REF, now: 'this tree' }, ROUNDS);
} finally {
  await browser.close().catch(() => {});
  for (const server of servers) await server.close();
  for (const s of Object.values(worlds)) await s.stop();
  await rm(scratch, { recursive: true, force: true });
}
