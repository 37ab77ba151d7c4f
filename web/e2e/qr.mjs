// QR images drawn by Chromium, read back by an independent decoder: a probe
// page built from the app's own modules draws `QrImage` for each case (value
// and level in its hash); each image's screenshot goes through zbarimg and
// must give back the value's UTF-8 bytes exactly, at the version its length
// and level call for.
//
//   node e2e/qr.mjs
//   VANTREL_SHOTS=/some/dir  keep the screenshots there

import { execFile, execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { chromium } from 'playwright-core';

import { CHROMIUM, CHROMIUM_ARGS, WEB, check } from './lib/browser.mjs';
import { startTestServer } from './lib/test-server.mjs';

const T = 60_000;
const ZBARIMG = process.env.VANTREL_ZBARIMG ?? '/usr/bin/zbarimg';

// Printable ASCII that does not repeat in short periods, so the data are not one run of a pattern.
function ascii(n, seed) {
  let x = seed;
  let s = '';
  for (let i = 0; i < n; i += 1) {
    x = (x * 1103515245 + 12345) % 2147483648;
    s += String.fromCharCode(32 + (x >>> 16) % 95);
  }
  return s;
}

// [name, value, level, version it must take, size in px (else the default)]
const CASES = [
  ['1 byte at L', ascii(1, 1), 'L', 1],
  ['17 bytes at L: the most version 1 holds', ascii(17, 2), 'L', 1],
  ['18 bytes at L: version 2', ascii(18, 3), 'L', 2],
  ['60 bytes at M', ascii(60, 4), 'M', 4],
  ['120 bytes at M: version 7 and its version fields', ascii(120, 5), 'M', 7],
  ['200 bytes at Q: a three-byte header from version 10', ascii(200, 6), 'Q', 12],
  ['90 bytes at H', ascii(90, 7), 'H', 9],
  ['500 bytes at H: many blocks of two lengths', ascii(500, 8), 'H', 24],
  ['2,953 bytes at L: the most version 40 holds', ascii(2953, 9), 'L', 40],
  ['UTF-8 text', 'Grüße aus Köln · 日本語のテキスト · 🎉 ok', 'Q', 5],
];

const expected_modules = (version) => 17 + 4 * version + 8;

async function build_probe(out) {
  await promisify(execFile)(process.execPath, [join(WEB, 'e2e', 'probe', 'build.mjs'), 'qr', out], { cwd: WEB });
}

// zbarimg's binary mode hands back the symbol's bytes as they are, with no
// line break added; without it it guesses a character set and converts.
function decode(file) {
  try {
    return execFileSync(ZBARIMG, ['--raw', '-q', '-Sbinary', file], { stdio: ['ignore', 'pipe', 'ignore'] });
  } catch (error) {
    throw new Error(error.status === 4 ? `zbarimg found no QR code in ${file}` : `zbarimg failed on ${file}: ${error.message}`);
  }
}

const out = await mkdtemp(join(tmpdir(), 'vantrel-qr-probe-'));
const browserDir = await mkdtemp(join(tmpdir(), 'vantrel-qr-browser-'));
const shots = process.env.VANTREL_SHOTS ?? (await mkdtemp(join(tmpdir(), 'vantrel-qr-shots-')));
await mkdir(shots, { recursive: true });
let server;
let context;
const failures = [];
try {
  await build_probe(out);
  server = await startTestServer({ mode: 'direct', distDir: out, probeScript: '', home: out, standin: () => null });
  context = await chromium.launchPersistentContext(browserDir, {
    executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, timeout: 30_000, viewport: { width: 1400, height: 1000 }, deviceScaleFactor: 1,
  });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  const hash = encodeURIComponent(JSON.stringify(CASES.map(([, value, level, , size]) => ({ value, level, ...(size ? { size } : {}) }))));
  await page.goto(`${server.origin}/#${hash}`, { waitUntil: 'load' });
  await page.locator('svg[role="img"]').nth(CASES.length - 1).waitFor({ timeout: T });
  await page.screenshot({ path: join(shots, 'qr-probe.png'), fullPage: true });
  check(problems.length === 0, `the page reported: ${problems.join(' | ')}`);

  for (const [index, [name, value, , version]] of CASES.entries()) {
    try {
      const svg = page.getByRole('img', { name: `case ${index}`, exact: true });
      const [box, pixels] = await svg.evaluate((el) => [el.getAttribute('viewBox'), Number(el.getAttribute('width'))]);
      const n = expected_modules(version);
      check(box === `0 0 ${n} ${n}`, `drew a view box of ${box}, not version ${version}'s ${n} modules`);
      check(pixels % n === 0 && pixels >= 220, `drew ${pixels} px for ${n} modules`);
      const file = join(shots, `qr-${index}.png`);
      await svg.screenshot({ path: file });
      const read = decode(file);
      const want = Buffer.from(value, 'utf8');
      check(read.equals(want), `zbarimg read ${read.length} bytes that differ from the ${want.length} drawn (first: ${JSON.stringify(read.subarray(0, 40).toString('latin1'))})`);
      console.log(`ok   ${name}`);
    } catch (error) {
      failures.push(name);
      console.log(`FAIL ${name}: ${error.message}`);
    }
  }
} catch (error) {
  failures.push('the probe page');
  console.log(`FAIL the probe page: ${error.message}`);
} finally {
  await context?.close().catch(() => {});
  await server?.close();
  await rm(out, { recursive: true, force: true });
  await rm(browserDir, { recursive: true, force: true });
}
console.log(`screenshots in ${shots}`);
console.log(`${CASES.length - Math.min(failures.length, CASES.length)} passed, ${failures.length} failed`);
process.exit(failures.length > 0 ? 1 : 0);
