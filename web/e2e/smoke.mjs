// Smoke check of the built web application in Debian's Chromium.
//
// Serves dist/ from a throw-away loopback server with the shell's own content
// security policy, loads the page and fails on anything a user would notice:
// no boot, a console error (policy violations included), a failed request or
// fonts that never arrived.
//
//   node e2e/smoke.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SMOKE_SCREENSHOT=/tmp/smoke.png  also save a screenshot there
//   VANTREL_CHROMIUM=/usr/bin/chromium  browser to drive

import { mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';
import { STEP_MS } from './lib/browser.mjs';

const DIST_DIR = resolve(
  process.env.VANTREL_DIST_DIR ?? fileURLToPath(new URL('../../dist/', import.meta.url)),
);
const CHROMIUM = process.env.VANTREL_CHROMIUM ?? '/usr/bin/chromium';
const SCREENSHOT = process.env.VANTREL_SMOKE_SCREENSHOT ?? '';
const BOOT_TIMEOUT_MS = STEP_MS;
const OVERALL_TIMEOUT_MS = 60_000;

const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const MIME_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/vnd.microsoft.icon',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
};

// The policy the shell's loopback server sends (its WebSocket source follows the port).
function content_security_policy(port) {
  return [
    "default-src 'self'",
    "script-src 'self'",
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data: blob:",
    "font-src 'self' data:",
    `connect-src 'self' ws://127.0.0.1:${port}`,
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
    "frame-ancestors 'none'",
  ].join('; ');
}

// A path that names no file gets the page, as the shell's asset lookup does.
async function find_file(url_path) {
  let relative;
  try {
    relative = decodeURIComponent(url_path).replace(/^\/+/, '');
  } catch {
    return null;
  }
  const candidate = resolve(DIST_DIR, relative);
  if (candidate !== DIST_DIR && !candidate.startsWith(DIST_DIR + sep)) {
    return null;
  }
  try {
    if ((await stat(candidate)).isFile()) {
      return candidate;
    }
  } catch {
    // fall through to the page
  }
  return join(DIST_DIR, 'index.html');
}

// Built files are only ever asked for by their exact names: a request under
// assets/ that falls back to the page means the build references a missing file.
function start_server(problems) {
  const server = createServer(async (request, response) => {
    const url_path = new URL(request.url ?? '/', 'http://127.0.0.1').pathname;
    const file = await find_file(url_path);
    if (!file) {
      response.writeHead(400).end('Bad path');
      return;
    }
    if (url_path.startsWith('/assets/') && file === join(DIST_DIR, 'index.html')) {
      problems.push(`missing asset: ${url_path}`);
    }
    try {
      const body = await readFile(file);
      const port = server.address().port;
      response.writeHead(200, {
        'Content-Type': MIME_TYPES[extname(file)] ?? 'application/octet-stream',
        'Content-Length': body.length,
        'Content-Security-Policy': content_security_policy(port),
        'Cache-Control': 'no-store',
      });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch (error) {
      response.writeHead(500).end(String(error));
    }
  });
  return new Promise((resolve_listen, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve_listen(server));
  });
}

async function check_dist() {
  try {
    await stat(join(DIST_DIR, 'index.html'));
  } catch {
    throw new Error(`no built page at ${join(DIST_DIR, 'index.html')}: run "npm run build" in web/ first`);
  }
  try {
    await stat(CHROMIUM);
  } catch {
    throw new Error(`no browser at ${CHROMIUM}: install Debian's chromium package`);
  }
}

// Runs inside the page: which Geist faces the document knows, and which have loaded.
async function font_report() {
  await document.fonts.ready;
  // Nothing on the boot screen is set in mono yet: ask for it, so its files are fetched too.
  await document.fonts.load('16px "Geist Mono"');
  const faces = [...document.fonts].map((face) => ({
    family: face.family.replaceAll('"', ''),
    weight: face.weight,
    status: face.status,
  }));
  return {
    faces,
    body_font: getComputedStyle(document.body).fontFamily,
  };
}

function check_fonts(report, problems) {
  for (const family of ['Geist Sans', 'Geist Mono']) {
    const faces = report.faces.filter((face) => face.family === family);
    if (faces.length === 0) {
      problems.push(`no "${family}" font face in the document: the fonts' stylesheet did not load`);
    } else if (!faces.some((face) => face.status === 'loaded')) {
      problems.push(`no "${family}" font face loaded (${faces.length} declared)`);
    }
  }
  if (!report.body_font.includes('Geist Sans')) {
    problems.push(`the page is not set in Geist Sans (font-family: ${report.body_font})`);
  }
}

async function run() {
  await check_dist();
  const problems = [];
  const server = await start_server(problems);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const user_data_dir = await mkdtemp(join(tmpdir(), 'vantrel-smoke-'));
  let context;
  try {
    context = await chromium.launchPersistentContext(user_data_dir, {
      executablePath: CHROMIUM,
      headless: true,
      args: CHROMIUM_ARGS,
      timeout: 30_000,
    });
    const page = context.pages()[0] ?? (await context.newPage());
    page.on('console', (message) => {
      if (message.type() === 'error') {
        problems.push(`console error: ${message.text()}`);
      }
    });
    page.on('pageerror', (error) => problems.push(`uncaught error: ${error.message}`));
    page.on('requestfailed', (request) => {
      problems.push(`request failed: ${request.url()} (${request.failure()?.errorText ?? 'unknown'})`);
    });
    page.on('response', (response) => {
      if (response.status() >= 400) {
        problems.push(`request answered ${response.status()}: ${response.url()}`);
      }
    });

    const response = await page.goto(`${origin}/`, { waitUntil: 'load' });
    if (!response?.ok()) {
      problems.push(`the page answered ${response?.status() ?? 'nothing'}`);
    }
    try {
      await page.waitForSelector('html[data-vantrel-boot="ready"]', {
        state: 'attached',
        timeout: BOOT_TIMEOUT_MS,
      });
    } catch {
      problems.push(`the app did not boot within ${BOOT_TIMEOUT_MS} ms (no html[data-vantrel-boot="ready"])`);
    }
    const text = await page.locator('#root').innerText();
    if (text.trim() === '') {
      problems.push('the root rendered nothing');
    }
    check_fonts(await page.evaluate(font_report), problems);
    if (SCREENSHOT) {
      await page.screenshot({ path: SCREENSHOT });
      console.log(`web smoke: screenshot saved to ${SCREENSHOT}`);
    }
  } finally {
    await context?.close().catch(() => {});
    server.close();
    await rm(user_data_dir, { recursive: true, force: true });
  }
  return problems;
}

const watchdog = setTimeout(() => {
  console.error(`web smoke: FAILED: no result within ${OVERALL_TIMEOUT_MS} ms`);
  process.exit(1);
}, OVERALL_TIMEOUT_MS);
watchdog.unref();

try {
  const problems = await run();
  if (problems.length > 0) {
    console.error(`web smoke: FAILED (${problems.length} problem${problems.length === 1 ? '' : 's'}):`);
    for (const problem of problems) {
      console.error(`  - ${problem}`);
    }
    process.exit(1);
  }
  console.log(`web smoke: passed (${DIST_DIR} booted in ${CHROMIUM})`);
} catch (error) {
  console.error(`web smoke: FAILED: ${error instanceof Error ? error.message : String(error)}`);
  process.exit(1);
}
