// Run by hand: cd web && node bench/markdown-texts.mjs [rounds, default 3]
// The texts of e2e/lib/hostile-markdown.mjs (the hostile ones, then their shapes kept within the
// bounds block after block), each drawn once as a finished reply in a page of its own, against an
// ordinary reply in the same run: the lexer alone and the draw to the painted frame, as
// ratios to the ordinary reply. In WebKitGTK (Debian's MiniBrowser driven by WebKitWebDriver) when
// there is a display (under tests/gui/private_display.py, or with DISPLAY set), then in Chromium.
// VANTREL_BENCH_ENGINES=webkit (or chromium) runs one engine alone; VANTREL_BENCH_TEXTS=1,3 only
// those texts (1 is the first hostile text); a text still drawing after VANTREL_BENCH_CUT_S seconds
// (default 120) is cut off and reported as such.
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { chromium } from 'playwright-core';

import { CHROMIUM } from '../e2e/lib/browser.mjs';
import { BOUNDED_TEXTS, HOSTILE_TEXTS } from '../e2e/lib/hostile-markdown.mjs';
import { startTestServer } from '../e2e/lib/test-server.mjs';
import { newSession, until } from '../e2e/lib/webdriver.mjs';
import { DRIVER, MINIBROWSER, MINIBROWSER_CAPABILITIES, start_driver } from './lib/minibrowser.mjs';
import { WEB, build_at, median } from './lib/builds.mjs';

const ROUNDS = Number(process.argv[2] ?? 3);
const CUT_MS = Number(process.env.VANTREL_BENCH_CUT_S ?? 120) * 1000;
const engines = (process.env.VANTREL_BENCH_ENGINES ?? 'webkit,chromium').split(',').filter((e) => e !== 'webkit' || (process.env.DISPLAY && existsSync(DRIVER) && existsSync(MINIBROWSER)));
const ALL = [...HOSTILE_TEXTS, ...BOUNDED_TEXTS];
const chosen = process.env.VANTREL_BENCH_TEXTS?.split(',').map(Number) ?? ALL.map((_, i) => i + 1);
const TEXTS = [[0, 'an ordinary reply'], ...chosen.map((n) => [n, ALL[n - 1][0]])];

const scratch = await mkdtemp(join(tmpdir(), 'vantrel-texts-bench-'));
const stops = [];
try {
  const dist = await build_at(join(WEB, 'bench', 'markdown-texts'), join(scratch, 'page'), join(WEB, 'vite.config.ts'));
  const server = await startTestServer({ mode: 'direct', distDir: dist, probeScript: '', home: scratch, standin: () => null });
  stops.push(() => server.close());
  for (const engine of engines) {
    const open = engine === 'webkit' ? await webkit_lane() : await chromium_lane();
    const results = new Map(TEXTS.map(([n]) => [n, []]));
    for (let i = 0; i < ROUNDS; i += 1) {
      for (const [n, name] of TEXTS) {
        const r = await open(`${server.origin}/?text=${n}`);
        results.get(n).push(r);
        console.log(`${engine} round ${i + 1} (load ${loadavg()[0].toFixed(0)}) ${name}: ${r.cut ? `cut off after ${CUT_MS / 1000} s` : r.error ?? `lex ${ms(r.lex)}, drawn ${ms(r.draw)}; ${r.tokens} tokens (${r.kinds}), ${r.elements} elements`}`);
      }
    }
    report(engine, results);
  }
} finally {
  for (const stop of stops.reverse()) await stop().catch(() => {});
  await rm(scratch, { recursive: true, force: true });
}

function ms(x) {
  return `${x.toFixed(1)} ms`;
}

function report(engine, results) {
  const of = (n, key) => {
    const rs = results.get(n);
    return rs.some((r) => r.cut || r.error) ? null : median(rs.map((r) => r[key]));
  };
  const base = { lex: of(0, 'lex'), draw: of(0, 'draw'), chars: of(0, 'chars') };
  console.log(`${engine}, medians of ${ROUNDS} rounds, as ratios to the ordinary reply (lex ${ms(base.lex)}, drawn ${ms(base.draw)}), then per character:`);
  for (const [n, name] of TEXTS.slice(1)) {
    const lex = of(n, 'lex');
    const draw = of(n, 'draw');
    const size = of(n, 'chars') / base.chars;
    if (lex === null) console.log(`  ${name}: not drawn in time`);
    else console.log(`  ${name}: lex ${(lex / base.lex).toFixed(1)}x (${ms(lex)}), drawn ${(draw / base.draw).toFixed(1)}x (${ms(draw)}); per character lex ${(lex / base.lex / size).toFixed(2)}x, drawn ${(draw / base.draw / size).toFixed(2)}x`);
  }
}

async function chromium_lane() {
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ['--no-sandbox', '--disable-gpu'] });
  stops.push(() => browser.close());
  return async (url) => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    try {
      const page = await context.newPage();
      await page.goto(url, { waitUntil: 'load' });
      await page.waitForFunction(() => window.__result !== undefined, null, { timeout: CUT_MS, polling: 200 });
      return await page.evaluate(() => window.__result);
    } catch (error) {
      if (error.name === 'TimeoutError') return { cut: true };
      throw error;
    } finally {
      await context.close();
    }
  };
}

async function webkit_lane() {
  const url = await start_driver(stops);
  return async (page) => {
    const session = await newSession(url, MINIBROWSER_CAPABILITIES);
    try {
      await session.setWindowRect({ width: 1280, height: 900 });
      await session.navigate(page);
      // a page still drawing holds the script that asks, so each look has a deadline of its own
      return await until('the text to be drawn', () => Promise.race([
        session.run(() => window.__result ?? null),
        new Promise((r) => setTimeout(() => r(null), 5_000)),
      ]), CUT_MS);
    } catch (error) {
      if (/text to be drawn/.test(error.message)) return { cut: true };
      throw error;
    } finally {
      await session.close().catch(() => {});
    }
  };
}
