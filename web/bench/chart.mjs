// Run by hand: cd web && node bench/chart.mjs [git ref to compare with, default main] [rounds, default 5]
// The usage bar chart with a year of days in Chromium, its bench page built from that ref's
// sources and from this tree's, in alternated rounds, each on a fresh page: the draw, from the
// render to the painted frame, and the hover frames as the pointer crosses every third bar.
import { cp, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { chromium } from 'playwright-core';

import { CHROMIUM, CHROMIUM_ARGS } from '../e2e/lib/browser.mjs';
import { startTestServer } from '../e2e/lib/test-server.mjs';
import { WEB, build_at, median, source_tree } from './lib/builds.mjs';

const REF = process.argv[2] ?? 'main';
const ROUNDS = Number(process.argv[3] ?? 5);

const scratch = await mkdtemp(join(tmpdir(), 'vantrel-chart-bench-'));
const servers = [];
const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
try {
  // the same bench page over the chart as it was and as it is
  const then = await source_tree(REF, scratch);
  await cp(join(WEB, 'bench', 'chart'), join(then, 'bench', 'chart'), { recursive: true });
  const page_at = (web, name) => build_at(join(web, 'bench', 'chart'), join(scratch, name), join(web, 'vite.config.ts'));
  const builds = { then: await page_at(then, 'then'), now: await page_at(WEB, 'now') };
  const origins = {};
  for (const [b, dist] of Object.entries(builds)) {
    const server = await startTestServer({ mode: 'direct', distDir: dist, probeScript: '', home: scratch, standin: () => null });
    servers.push(server);
    origins[b] = server.origin;
  }
  const once = async (origin) => {
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    try {
      await page.goto(`${origin}/`, { waitUntil: 'load' });
      await page.waitForFunction(() => window.__bench !== undefined);
      return await page.evaluate(() => window.__bench);
    } finally {
      await page.close();
    }
  };
  const runs = { then: [], now: [] };
  for (const b of ['then', 'now']) await once(origins[b]);
  for (let i = 0; i < ROUNDS; i += 1) {
    for (const b of i % 2 ? ['now', 'then'] : ['then', 'now']) {
      const r = await once(origins[b]);
      runs[b].push(r);
      console.log(`round ${i + 1} ${b}: draw ${r.draw.toFixed(1)} ms, hover median ${r.hover.median.toFixed(1)} ms, p95 ${r.hover.p95.toFixed(1)}, max ${r.hover.max.toFixed(1)} (${r.hovers} frames, tooltip ${r.tip ? 'shown' : 'missing'}), ${r.elements} elements`);
    }
  }
  const fig = {};
  for (const b of ['then', 'now']) {
    const rs = runs[b];
    fig[b] = { draw: median(rs.map((r) => r.draw)), hover: median(rs.map((r) => r.hover.median)), max: median(rs.map((r) => r.hover.max)) };
    console.log(`${b === 'then' ? REF : 'this tree'}: draw ${fig[b].draw.toFixed(1)} ms, hover frame median ${fig[b].hover.toFixed(1)} ms, longest ${fig[b].max.toFixed(1)} ms (medians of ${ROUNDS})`);
  }
  const x = (a, b) => `${(a / b).toFixed(2)}x`;
  console.log(`this tree against ${REF}: draw ${x(fig.now.draw, fig.then.draw)}, hover frame ${x(fig.now.hover, fig.then.hover)}, longest hover frame ${x(fig.now.max, fig.then.max)}`);
} finally {
  await browser.close().catch(() => {});
  for (const server of servers) await server.close();
  await rm(scratch, { recursive: true, force: true });
}
