// HTML previews in Chromium with the shell emulated: a probe page built with
// the app's own toolchain mounts HTML frames, which load their documents from
// the shell's preview endpoint; only the frame with scripts on runs its
// script, each is served under its policy, and a refused preview shows why.
//
//   node e2e/preview.mjs
//   VANTREL_SHOTS=/some/dir  keep a screenshot there

import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { chromium } from 'playwright-core';
import { build } from 'vite';

import { STEP_MS, CHROMIUM, CHROMIUM_ARGS, WEB, check } from './lib/browser.mjs';
import { startTestServer } from './lib/test-server.mjs';

const STEP_TIMEOUT_MS = STEP_MS;

const out = await mkdtemp(join(tmpdir(), 'vantrel-preview-probe-'));
const browserDir = await mkdtemp(join(tmpdir(), 'vantrel-preview-browser-'));
let server;
let context;
let failed = false;
try {
  await build({ root: join(WEB, 'e2e', 'probe', 'preview'), configFile: join(WEB, 'vite.config.ts'), logLevel: 'error', base: '/', build: { outDir: out, emptyOutDir: true } });
  server = await startTestServer({ mode: 'shell', distDir: out, probeScript: '', home: out, standin: () => null });
  context = await chromium.launchPersistentContext(browserDir, { executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
  await context.addInitScript(() => {
    window.__VANTREL_SHELL__ = Object.freeze({ version: '0.0.0', target: 'linux', commit: 'e2e', builtAt: '2026-01-01T00:00:00.000Z' });
  });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(`${server.origin}/`, { waitUntil: 'load' });

  // Polled on a timer: building and sending the 17 MiB document keeps the
  // page busy, and a wait paced by animation frames saw nothing for seconds.
  await page.waitForFunction(
    () => [...document.querySelectorAll('[role="alert"]')].some((e) => e.textContent.includes('A preview is at most 16 MiB')),
    null,
    { polling: 250, timeout: STEP_TIMEOUT_MS * 3 },
  );
  for (const title of ['Scripts on', 'Scripts off']) {
    const frame = page.locator(`iframe[title="${title}"]`);
    await frame.waitFor({ timeout: STEP_TIMEOUT_MS });
    const src = await frame.getAttribute('src');
    check(/^\/__vantrel\/preview\/[0-9a-f]{32}$/.test(src ?? ''), `${title} loads from ${src}`);
    check((await frame.getAttribute('srcdoc')) === null, `${title} kept its inline document`);
    const scripts = title === 'Scripts on';
    check((await frame.getAttribute('sandbox')) === (scripts ? 'allow-scripts' : ''), `${title} is sandboxed as ${await frame.getAttribute('sandbox')}`);
    const served = await page.evaluate(async (url) => {
      const reply = await fetch(url);
      return { status: reply.status, csp: reply.headers.get('content-security-policy'), type: reply.headers.get('content-type') };
    }, src);
    check(served.status === 200 && served.type === 'text/html; charset=utf-8', `${title} was served as ${served.status} ${served.type}`);
    check(served.csp.endsWith(scripts ? "; sandbox allow-scripts" : "; sandbox") && served.csp.includes(scripts ? "script-src 'unsafe-inline'" : "script-src 'none'"),
      `${title} was served under ${served.csp}`);
  }
  await page.waitForFunction(() => window.__ran.includes('on'), null, { timeout: STEP_TIMEOUT_MS });
  // Both frames have loaded by now (the frame with scripts off loads the same little page).
  await page.frameLocator('iframe[title="Scripts off"]').getByText('off').waitFor({ timeout: STEP_TIMEOUT_MS });
  const ran = await page.evaluate(() => window.__ran);
  check(ran.join() === 'on', `scripts ran in: ${ran.join()}`);
  check(problems.length === 0, `the page reported: ${problems.join(' | ')}`);
  if (process.env.VANTREL_SHOTS) await page.screenshot({ path: join(process.env.VANTREL_SHOTS, 'preview.png') });
  console.log('ok   previews load from the shell, run scripts only when on, and a refused one says why');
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
