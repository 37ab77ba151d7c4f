// Run by hand, pinned as the suite runs: cd web && taskset -c 4,5 node bench/e2e-start.mjs [rounds, default 5]
// What a browser test pays before its cases do anything: Chromium's launch,
// the stand-in's start (demo world) and the page's server, once per file; a
// fresh context and page and one openApp (blank page, storage, boot, online),
// once per case. Prints the median and the range of each over the rounds.
import { chromium } from 'playwright-core';

import { CHROMIUM, CHROMIUM_ARGS, DIST_DIR } from '../e2e/lib/browser.mjs';
import { openApp } from '../e2e/lib/open-app.mjs';
import { startStandin } from '../e2e/lib/standin.mjs';
import { startTestServer } from '../e2e/lib/test-server.mjs';
import { median } from './lib/builds.mjs';

const ROUNDS = Number(process.argv[2] ?? 5);
const PAGES_PER_ROUND = 3;

async function timed(times, name, run) {
  const t0 = performance.now();
  const value = await run();
  (times[name] ??= []).push(performance.now() - t0);
  return value;
}

const times = {};
for (let round = 0; round < ROUNDS; round++) {
  const browser = await timed(times, 'chromium launch', () =>
    chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, timeout: 30_000 }));
  const standin = await timed(times, 'stand-in start (demo)', () => startStandin({ VANTREL_STANDIN_WORLD: 'demo' }));
  const server = await timed(times, 'test server start', () => startTestServer({
    mode: 'direct', distDir: DIST_DIR, probeScript: '', home: standin.home, standin: () => ({ url: standin.url, token: standin.token }),
  }));
  const context = await browser.newContext({ viewport: { width: 1200, height: 900 } });
  await context.addInitScript((connection) => {
    window.__VANTREL_CONNECTION__ = connection;
  }, { baseUrl: standin.url, token: standin.token });
  for (let i = 0; i < PAGES_PER_ROUND; i++) {
    const page = await timed(times, 'new page', () => context.newPage());
    await timed(times, 'openApp (boot, online)', () => openApp(page, server, '#/'));
    await page.close();
  }
  await timed(times, 'stand-in reset (demo)', async () => {
    await standin.control('POST', '/reset', { world: 'demo' });
    await standin.control('DELETE', '/faults');
  });
  await context.close();
  await server.close();
  await timed(times, 'stand-in stop', () => standin.stop());
  await timed(times, 'chromium close', () => browser.close());
}
for (const [name, list] of Object.entries(times)) {
  const ms = (v) => `${Math.round(v)} ms`;
  console.log(`${name.padEnd(26)} median ${ms(median(list)).padStart(8)}  (${ms(Math.min(...list))} to ${ms(Math.max(...list))}, ${list.length} runs)`);
}
