// Run by hand: cd web && node bench/thread.mjs
// In Chromium, each timing from the change to the next painted frame: a 262,144-character reply
// appended in 200 steps, also as each step's work without the wait for the frame to begin (and
// characters lexed against the summed prefix lengths), then threads of
// 10, 100 and 5,000 blocks with a prompt box under them: mount, one new block, one live-text step,
// keys typed, the scroll from the end to the top, find of an early word and "Jump to latest";
// keys typed in a bare prompt box for comparison. VANTREL_BENCH_ONLY=large (or reply) runs the 5,000 blocks (or the reply) alone.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';
import { build } from 'vite';

import { startTestServer } from '../e2e/lib/test-server.mjs';

const WEB = fileURLToPath(new URL('../', import.meta.url));
const out = await mkdtemp(join(tmpdir(), 'vantrel-thread-bench-'));
const browserDir = await mkdtemp(join(tmpdir(), 'vantrel-thread-bench-browser-'));
await build({ root: join(WEB, 'bench', 'thread'), configFile: join(WEB, 'vite.config.ts'), logLevel: 'error', base: '/', build: { outDir: out, emptyOutDir: true } });
const server = await startTestServer({ mode: 'direct', distDir: out, probeScript: '', home: out, standin: () => null });
const context = await chromium.launchPersistentContext(browserDir, {
  executablePath: process.env.VANTREL_CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  viewport: { width: 1280, height: 900 },
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--enable-precise-memory-info', '--js-flags=--expose-gc'],
});
try {
  const page = await context.newPage();
  await page.goto(`${server.origin}/${process.env.VANTREL_BENCH_ONLY ? `?only=${process.env.VANTREL_BENCH_ONLY}` : ''}`, { waitUntil: 'load' });
  await page.waitForFunction(() => window.__bench !== undefined);
  const result = await page.evaluate(() => window.__bench);
  const ms = (x) => `${x.toFixed(1)} ms`;
  const x = (a, b) => `${(a / b).toFixed(2)}x`;
  const r = result.reply;
  if (!r || !result.large) {
    console.log(JSON.stringify(result, null, 1));
    process.exit(0);
  }
  console.log(`reply of ${r.chars} characters in ${r.steps} steps, to the painted frame: median ${ms(r.median)}, p95 ${ms(r.p95)}, max ${ms(r.max)}; render alone median ${ms(r.render.median)}, max ${ms(r.render.max)}`);
  console.log(`work of a step (render and the frame, without the wait for the frame to begin): median ${ms(r.work.median)}, p95 ${ms(r.work.p95)}, max ${ms(r.work.max)}`);
  console.log(`lexed ${r.lexed} characters for ${r.summed} handed in (${(r.lexed / r.summed).toFixed(3)} of them)`);
  console.log(`bare prompt box: key to paint median ${ms(result.bareKeys.median)}, p95 ${ms(result.bareKeys.p95)}`);
  for (const t of [result.small, result.scrolling, result.large]) {
    console.log(`thread of ${t.blocks} blocks: mount ${ms(t.mount)}, one new block ${ms(t.oneBlock)}, one live-text step ${ms(t.liveStep)}, ` +
      `key median ${ms(t.keys.median)} p95 ${ms(t.keys.p95)}, ${t.nodes} elements, heap ${t.heapMiB.toFixed(1)} MiB; ` +
      `scroll ${t.scroll.frames} frames, max ${ms(t.scroll.max)}, ${t.scroll.over33} over two frame budgets; ` +
      `find ${t.found ? 'found' : 'missed'} the early word; jump ${t.jumped ? ms(t.jump) : 'no button'}${t.jumped ? (t.atEnd ? ' (at the end)' : ' (NOT at the end)') : ''}`);
  }
  const { small, scrolling, large } = result;
  console.log(`ratios, 5,000 blocks against 10: mount ${x(large.mount, small.mount)}, one new block ${x(large.oneBlock, small.oneBlock)}, live step ${x(large.liveStep, small.liveStep)}`);
  console.log(`ratios, key to paint against the bare box: 10 blocks ${x(small.keys.median, result.bareKeys.median)}, 5,000 blocks ${x(large.keys.median, result.bareKeys.median)}`);
  console.log(`jump to latest, 5,000 against 100 blocks: ${x(large.jump, scrolling.jump)} (${ms(large.jump - scrolling.jump)} more)`);
} finally {
  await context.close();
  await server.close();
  await rm(out, { recursive: true, force: true });
  await rm(browserDir, { recursive: true, force: true });
}
