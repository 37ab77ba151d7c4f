// Run by hand: cd web && node bench/boot.mjs [git ref or built dist folder to compare with, default main] [runs, default 9]
// Builds the page at that ref and as it is now, then for each: the brotli size
// of what the boot fetches before any code runs (the entry script, the scripts
// it preloads and the stylesheets index.html links), and in Chromium the time
// from navigation to the first drawn session row of the sidebar against the
// stand-in's demo world, alternating the two builds, each run in a fresh
// browser context. Prints both and their ratios, now / then.
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliCompressSync } from 'node:zlib';

import { chromium } from 'playwright-core';

import { CHROMIUM, CHROMIUM_ARGS } from '../e2e/lib/browser.mjs';
import { startStandin } from '../e2e/lib/standin.mjs';
import { startTestServer } from '../e2e/lib/test-server.mjs';
import { both_builds, median } from './lib/builds.mjs';

const REF = process.argv[2] ?? 'main';
const RUNS = Number(process.argv[3] ?? 9);
const DRAW_DEADLINE_MS = 60_000;

const scratch = await mkdtemp(join(tmpdir(), 'vantrel-boot-bench-'));


// What the page fetches before its first script runs.
async function boot_bytes(dist) {
  const html = await readFile(join(dist, 'index.html'), 'utf8');
  const files = [...html.matchAll(/(?:src|href)="\/(assets\/[^"]+\.(?:js|css))"/g)].map((m) => m[1]);
  const sizes = { js: 0, css: 0 };
  for (const file of new Set(files)) sizes[file.endsWith('.css') ? 'css' : 'js'] += brotliCompressSync(await readFile(join(dist, file))).length;
  return sizes;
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

async function boot_once(browser, origin, standin) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 820 } });
  try {
    await context.addInitScript((connection) => {
      window.__VANTREL_CONNECTION__ = connection;
    }, { baseUrl: standin.url, token: standin.token });
    await context.addInitScript(watch_first_row);
    const page = await context.newPage();
    await page.goto(`${origin}/#/`, { waitUntil: 'commit' });
    const drawn = await page.waitForFunction(() => window.__firstRowMs, null, { timeout: DRAW_DEADLINE_MS, polling: 50 });
    return await drawn.jsonValue();
  } finally {
    await context.close();
  }
}

const kib = (n) => `${(n / 1024).toFixed(1)} KiB`;

const standin = await startStandin({ VANTREL_STANDIN_WORLD: 'demo' });
const servers = [];
const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
try {
  const builds = await both_builds(REF, scratch);
  const origins = {};
  for (const [name, dist] of Object.entries(builds)) {
    const server = await startTestServer({ mode: 'direct', distDir: dist, probeScript: '', home: standin.home, standin: () => ({ url: standin.url, token: standin.token }) });
    servers.push(server);
    origins[name] = server.origin;
  }
  const bytes = { then: await boot_bytes(builds.then), now: await boot_bytes(builds.now) };
  // One warm-up each, so neither pays the browser's and the stand-in's first-use costs.
  for (const name of ['then', 'now']) await boot_once(browser, origins[name], standin);
  const times = { then: [], now: [] };
  for (let i = 0; i < RUNS; i += 1) for (const name of i % 2 ? ['now', 'then'] : ['then', 'now']) times[name].push(await boot_once(browser, origins[name], standin));

  const total = (b) => b.js + b.css;
  for (const name of ['then', 'now']) {
    const b = bytes[name];
    console.log(`${name === 'then' ? REF : 'this tree'}: boot fetches ${kib(b.js)} JS + ${kib(b.css)} CSS = ${kib(total(b))} brotli; first session row drawn after ${median(times[name]).toFixed(0)} ms (median of ${RUNS})`);
  }
  console.log(`ratio now / ${REF}: boot bytes ${(total(bytes.now) / total(bytes.then)).toFixed(2)}, JS ${(bytes.now.js / bytes.then.js).toFixed(2)}, CSS ${(bytes.now.css / bytes.then.css).toFixed(2)}, boot to the first drawn list ${(median(times.now) / median(times.then)).toFixed(2)}`);
} finally {
  await browser.close().catch(() => {});
  for (const server of servers) await server.close();
  await standin.stop();
  await rm(scratch, { recursive: true, force: true });
}
