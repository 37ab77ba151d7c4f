// Run by hand: cd web && node bench/thread.mjs
// In Chromium: a 262,144-character reply appended in 200 steps (per-step render
// times; characters lexed against the summed prefix lengths) and a
// 5,000-block thread (mount, one new block, one live-text step).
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
  executablePath: process.env.VANTREL_CHROMIUM ?? '/usr/bin/chromium', headless: true, args: ['--headless', '--no-sandbox', '--disable-gpu'],
});
try {
  const page = await context.newPage();
  await page.goto(`${server.origin}/`, { waitUntil: 'load' });
  await page.waitForFunction(() => window.__bench !== undefined);
  const result = await page.evaluate(() => window.__bench);
  const ms = (x) => `${x.toFixed(1)} ms`;
  const r = result.reply;
  console.log(`reply of ${r.chars} characters in ${r.steps} steps: median ${ms(r.median)}, p95 ${ms(r.p95)}, max ${ms(r.max)}, total ${ms(r.total)}`);
  console.log(`lexed ${r.lexed} characters for ${r.summed} handed in (${(r.lexed / r.summed).toFixed(3)} of them)`);
  const t = result.thread;
  console.log(`thread of ${t.blocks} blocks: mount ${ms(t.mount)}, one new block ${ms(t.oneBlock)}, one live-text step ${ms(t.liveStep)}`);
} finally {
  await context.close();
  await server.close();
  await rm(out, { recursive: true, force: true });
  await rm(browserDir, { recursive: true, force: true });
}
