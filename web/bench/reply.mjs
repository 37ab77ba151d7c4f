// Run by hand: cd web && node bench/reply.mjs [git ref to compare with, default main] [rounds, default 3]
// A 262,144-character reply streamed in 200 steps into the reply's Markdown view, built at the ref
// and as this tree is, alternated round by round in one run: the lexer alone (milliseconds a step),
// each step's render, and its work to the painted frame without the wait for the frame to begin.
// In Chromium, and in WebKitGTK (Debian's MiniBrowser driven by WebKitWebDriver) when there is a
// display: under tests/gui/private_display.py, or with DISPLAY set. VANTREL_BENCH_ENGINES=chromium
// (or webkit) runs one engine alone.
import { cp, mkdtemp, rm } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { chromium } from 'playwright-core';

import { CHROMIUM } from '../e2e/lib/browser.mjs';
import { startTestServer } from '../e2e/lib/test-server.mjs';
import { newSession, until } from '../e2e/lib/webdriver.mjs';
import { DRIVER, MINIBROWSER, MINIBROWSER_CAPABILITIES, start_driver } from './lib/minibrowser.mjs';
import { WEB, build_at, source_tree } from './lib/builds.mjs';

const REF = process.argv[2] ?? 'main';
const ROUNDS = Number(process.argv[3] ?? 3);
const RUN_DEADLINE_MS = 600_000;
const engines = (process.env.VANTREL_BENCH_ENGINES ?? 'chromium,webkit').split(',').filter((e) => e !== 'webkit' || (process.env.DISPLAY && existsSync(DRIVER) && existsSync(MINIBROWSER)));

const scratch = await mkdtemp(join(tmpdir(), 'vantrel-reply-bench-'));
const servers = [];
const stops = [];
try {
  // The bench page goes into the older tree too, so both builds run the same page.
  const then = await source_tree(REF, scratch);
  await cp(join(WEB, 'bench', 'reply'), join(then, 'bench', 'reply'), { recursive: true });
  const pages = {
    then: await build_at(join(then, 'bench', 'reply'), join(scratch, 'page-then'), join(then, 'vite.config.ts')),
    now: await build_at(join(WEB, 'bench', 'reply'), join(scratch, 'page-now'), join(WEB, 'vite.config.ts')),
  };
  const origins = {};
  for (const [name, dist] of Object.entries(pages)) {
    const server = await startTestServer({ mode: 'direct', distDir: dist, probeScript: '', home: scratch, standin: () => null });
    servers.push(server);
    origins[name] = server.origin;
  }
  const open = { chromium: await chromium_lane(), webkit: engines.includes('webkit') ? await webkit_lane() : null };
  for (const engine of engines) {
    const results = { then: [], now: [] };
    for (let i = 0; i < ROUNDS; i += 1) {
      for (const name of i % 2 ? ['now', 'then'] : ['then', 'now']) {
        const result = await open[engine](origins[name]);
        if (result.error) throw new Error(`${engine} ${name}: ${result.error}`);
        results[name].push(result);
        console.log(`${engine} round ${i + 1} ${name === 'then' ? REF : 'this tree'} (load ${load()}): ${line(result)}`);
      }
    }
    report(engine, results);
  }
} finally {
  for (const stop of stops.reverse()) await stop().catch(() => {});
  for (const server of servers) await server.close();
  await rm(scratch, { recursive: true, force: true });
}

function load() {
  return loadavg()[0].toFixed(0);
}

async function chromium_lane() {
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ['--no-sandbox', '--disable-gpu'] });
  stops.push(() => browser.close());
  return async (origin) => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    try {
      const page = await context.newPage();
      await page.goto(`${origin}/`, { waitUntil: 'load' });
      await page.waitForFunction(() => window.__result !== undefined, null, { timeout: RUN_DEADLINE_MS, polling: 500 });
      return await page.evaluate(() => window.__result);
    } finally {
      await context.close();
    }
  };
}

async function webkit_lane() {
  const url = await start_driver(stops);
  return async (origin) => {
    const session = await newSession(url, MINIBROWSER_CAPABILITIES);
    try {
      await session.setWindowRect({ width: 1280, height: 900 });
      await session.navigate(`${origin}/`);
      return await until('the reply bench to end', () => session.run(() => window.__result ?? null), RUN_DEADLINE_MS);
    } finally {
      await session.close();
    }
  };
}

function ms(x) {
  return `${x.toFixed(1)} ms`;
}

function line(r) {
  return `lex median ${ms(r.lex.median)} max ${ms(r.lex.max)} (${r.lexed} characters lexed); render median ${ms(r.render.median)}; ` +
    `work median ${ms(r.work.median)}, p95 ${ms(r.work.p95)}, max ${ms(r.work.max)}; finished ${ms(r.done)}; ${r.elements} elements`;
}

function report(engine, results) {
  const med = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const pick = (name, f) => med(results[name].map(f));
  const figures = [
    ['lex median', (r) => r.lex.median], ['render median', (r) => r.render.median], ['work median', (r) => r.work.median],
    ['work p95', (r) => r.work.p95], ['longest step', (r) => r.work.max], ['finished', (r) => r.done],
  ];
  console.log(`${engine}, medians of ${ROUNDS} rounds, ${REF} → this tree:`);
  for (const [label, f] of figures) {
    const a = pick('then', f);
    const b = pick('now', f);
    console.log(`  ${label}: ${ms(a)} → ${ms(b)} (${(b / a).toFixed(2)}x)`);
  }
}
