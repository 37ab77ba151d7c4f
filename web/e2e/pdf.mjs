// The PDF page renderer in Chromium, under the shell's content security
// policy: a probe page built with the app's own toolchain draws a 61-page
// file as its first 60 pages and says so; the worker is one of our assets.
//
//   node e2e/pdf.mjs
//   VANTREL_SHOTS=/some/dir  keep a screenshot there

import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';
import { build } from 'vite';

import { sample_pdf } from './lib/sample-pdf.mjs';
import { startTestServer } from './lib/test-server.mjs';

const WEB = fileURLToPath(new URL('../', import.meta.url));
const CHROMIUM = process.env.VANTREL_CHROMIUM ?? '/usr/bin/chromium';
const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'];
const PAGES = 61;

function check(condition, message) {
  if (!condition) throw new Error(message);
}

const out = await mkdtemp(join(tmpdir(), 'vantrel-pdf-probe-'));
const browserDir = await mkdtemp(join(tmpdir(), 'vantrel-pdf-browser-'));
let server;
let context;
let failed = false;
try {
  await build({ root: join(WEB, 'e2e', 'probe', 'pdf'), configFile: join(WEB, 'vite.config.ts'), logLevel: 'error', base: '/', build: { outDir: out, emptyOutDir: true } });
  await writeFile(join(out, 'sample.pdf'), sample_pdf(PAGES));
  server = await startTestServer({ mode: 'direct', distDir: out, probeScript: '', home: out, standin: () => null });
  context = await chromium.launchPersistentContext(browserDir, { executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(m.text());
  });
  await page.goto(`${server.origin}/`, { waitUntil: 'load' });
  await page.getByText('Showing the first 60 of 61 pages; save the file to read the rest.').waitFor({ timeout: 60_000 });
  const labels = await page.locator('canvas.pdf__page[role="img"]').evaluateAll((cs) => cs.map((c) => c.getAttribute('aria-label')));
  check(labels.length === 60, `drew ${labels.length} pages`);
  check(labels[0] === 'Page 1 of 61' && labels[59] === 'Page 60 of 61', `labels ${labels[0]} … ${labels[59]}`);
  const inked = await page.locator('canvas.pdf__page').first().evaluate((c) => {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    for (let i = 0; i < d.length; i += 4) if (d[i] < 128) return true;
    return false;
  });
  check(inked, 'the first page is blank');
  const worker = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name).find((n) => /pdf\.worker/.test(n)) ?? '');
  check(/\/assets\/pdf\.worker\.min-[A-Za-z0-9_-]{8}\.m?js$/.test(worker), `the worker came from ${worker || 'nowhere'}`);
  check(problems.length === 0, `the page reported: ${problems.join(' | ')}`);
  if (process.env.VANTREL_SHOTS) await page.screenshot({ path: join(process.env.VANTREL_SHOTS, 'pdf.png') });
  console.log('ok   a 61-page PDF shows its first 60 pages and the note');
} catch (error) {
  failed = true;
  console.log(`FAIL ${error.message}`);
} finally {
  await context?.close().catch(() => {});
  await server?.close();
  await rm(out, { recursive: true, force: true });
  await rm(browserDir, { recursive: true, force: true });
}
console.log(failed ? '0 passed, 1 failed' : '1 passed, 0 failed');
process.exit(failed ? 1 : 0);
