// Run by hand: cd web && node bench/pets.mjs
// In Chromium: a 5,000-block thread mounted beside a prompt box, and 40 keys typed in that box,
// each timed from its event to the next paint, with the pets out ("one") and off; the figures
// that matter are the ratios of the two.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';
import { build } from 'vite';

import { startTestServer } from '../e2e/lib/test-server.mjs';

const WEB = fileURLToPath(new URL('../', import.meta.url));
const KEYS = 40;
const ROUNDS = Number(process.env.PETS_BENCH_ROUNDS ?? 3);
const out = await mkdtemp(join(tmpdir(), 'vantrel-pets-bench-'));
const browserDir = await mkdtemp(join(tmpdir(), 'vantrel-pets-bench-browser-'));
await build({ root: join(WEB, 'bench', 'pets'), configFile: join(WEB, 'vite.config.ts'), logLevel: 'error', base: '/', build: { outDir: out, emptyOutDir: true } });
const server = await startTestServer({ mode: 'direct', distDir: out, probeScript: '', home: out, standin: () => null });
const context = await chromium.launchPersistentContext(browserDir, {
  executablePath: process.env.VANTREL_CHROMIUM ?? '/usr/bin/chromium', headless: true, args: ['--headless', '--no-sandbox', '--disable-gpu'],
  viewport: { width: 1280, height: 820 },
});

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

async function once(pets) {
  const page = await context.newPage();
  try {
    await page.goto(`${server.origin}/?pets=${pets}`, { waitUntil: 'load' });
    await page.waitForFunction(() => window.__bench !== undefined);
    const r = await page.evaluate(() => window.__bench);
    for (let i = 0; i < KEYS; i++) {
      await page.keyboard.type(String.fromCharCode(97 + (i % 26)));
      await page.waitForFunction((n) => window.__keys.length >= n, i + 1);
    }
    const keys = await page.evaluate(() => window.__keys);
    return { mount: r.mount, key: median(keys), placed: r.placed };
  } finally {
    await page.close();
  }
}

try {
  const runs = { one: [], off: [] };
  for (let round = 0; round < ROUNDS; round++) for (const pets of ['off', 'one']) runs[pets].push(await once(pets));
  const ms = (x) => `${x.toFixed(1)} ms`;
  const of = (pets, k) => median(runs[pets].map((r) => r[k]));
  for (const pets of ['off', 'one']) console.log(`pets ${pets}: mount ${ms(of(pets, 'mount'))}, key to paint ${ms(of(pets, 'key'))} (median of ${ROUNDS} rounds; pets placed: ${runs[pets].map((r) => r.placed).join(', ')})`);
  console.log(`pets out / off: mount ${(of('one', 'mount') / of('off', 'mount')).toFixed(2)}x, key to paint ${(of('one', 'key') / of('off', 'key')).toFixed(2)}x`);
} finally {
  await context.close();
  await server.close();
  await rm(out, { recursive: true, force: true });
  await rm(browserDir, { recursive: true, force: true });
}
