// How busy an idle home screen keeps the page, in Debian's Chromium against the stand-in's empty world:
// animation-frame callbacks, timer callbacks and canvas drawings over 20 s, and the page's script time.
//
//   node bench/idle-frames.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)

import { exit_with, run_app_cases } from '../e2e/lib/app-cases.mjs';

const IDLE_MS = 20_000;

const CASES = [
  ['idle home', async ({ page, server }) => {
    await page.addInitScript(() => {
      const counts = { raf: 0, timers: 0, draws: 0 };
      window.__idle = counts;
      const raf = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (cb) => raf((t) => { counts.raf += 1; cb(t); });
      const timeout = window.setTimeout.bind(window);
      window.setTimeout = (cb, ms, ...rest) => timeout((...a) => { counts.timers += 1; if (typeof cb === 'function') cb(...a); }, ms, ...rest);
      const draw = CanvasRenderingContext2D.prototype.drawImage;
      CanvasRenderingContext2D.prototype.drawImage = function (...a) { counts.draws += 1; return draw.apply(this, a); };
    });
    await page.goto(`${server.origin}/#/`, { waitUntil: 'load' });
    await page.locator('.pet').first().waitFor({ timeout: 20_000 });
    // Let the pets land and settle first.
    await page.waitForTimeout(5_000);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const before = await page.evaluate(() => ({ ...window.__idle }));
    const m0 = await metric();
    await page.waitForTimeout(IDLE_MS);
    const after = await page.evaluate(() => ({ ...window.__idle }));
    const m1 = await metric();
    const per_s = (k) => ((after[k] - before[k]) / (IDLE_MS / 1000)).toFixed(1);
    const pets = await page.locator('.pet').count();
    console.log(`pets ${pets}; per second: animation frames ${per_s('raf')}, timers ${per_s('timers')}, canvas drawings ${per_s('draws')}; ` +
      `script ${(((m1.ScriptDuration - m0.ScriptDuration) / (IDLE_MS / 1000)) * 1000).toFixed(1)} ms/s, task ${(((m1.TaskDuration - m0.TaskDuration) / (IDLE_MS / 1000)) * 1000).toFixed(1)} ms/s`);
  }],
];

exit_with(() => run_app_cases(CASES, { viewport: { width: 1280, height: 820 } }));
