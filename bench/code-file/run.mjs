// Time for the code browser to show the demo world's cut log (29,000 lines)
// and to go to its last line, in Debian's Chromium against the stand-in.
// Run it against two builds to compare them:
//
//   VANTREL_DIST_DIR=/tmp/dist-a VANTREL_NODE22=... node bench/code-file/run.mjs
//   VANTREL_BENCH_RUNS (default 5) sets the runs; the medians are printed.
import { exit_with, run_app_cases } from '../../web/e2e/lib/app-cases.mjs';
import { waitFor } from '../../web/e2e/lib/standin.mjs';

const RUNS = Number(process.env.VANTREL_BENCH_RUNS ?? 5);
const TIMEOUT_MS = 180_000;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const open = [];
const goTo = [];

async function once({ page, server }) {
  await page.goto(`${server.origin}/#/`, { waitUntil: 'load' });
  await page.evaluate(() => localStorage.setItem('vantrel.layout-chosen', '1'));
  await page.goto(`${server.origin}/#/code/web`, { waitUntil: 'load' });
  await page.reload({ waitUntil: 'load' });
  await page.getByRole('tree', { name: 'Files of web' }).waitFor({ timeout: TIMEOUT_MS });
  // Timed inside the page, to the first frame that shows what is waited for.
  const opened = await page.evaluate((limit) => new Promise((done, fail) => {
    const t0 = performance.now();
    location.hash = '#/code/api/logs/access.log';
    const look = () => {
      if (document.getElementById('code-L1')) requestAnimationFrame(() => done(performance.now() - t0));
      else if (performance.now() - t0 > limit) fail(new Error('the log did not open'));
      else requestAnimationFrame(look);
    };
    look();
  }), TIMEOUT_MS);
  await page.getByRole('spinbutton', { name: 'Go to line' }).fill('999999');
  const went = await page.evaluate((limit) => new Promise((done, fail) => {
    const t0 = performance.now();
    document.querySelector('.code-file__goto button[type="submit"]').click();
    const look = () => {
      const marked = document.querySelector('[aria-current="location"]');
      if (marked && marked.id !== 'code-L1') requestAnimationFrame(() => done(performance.now() - t0));
      else if (performance.now() - t0 > limit) fail(new Error('no line was selected'));
      else requestAnimationFrame(look);
    };
    look();
  }), TIMEOUT_MS);
  open.push(opened);
  goTo.push(went);
}

exit_with(async () => {
  const cases = Array.from({ length: RUNS }, (_, i) => [`run ${i + 1}`, once]);
  const failures = await run_app_cases(cases, {
    env: { VANTREL_STANDIN_WORLD: 'demo' },
    viewport: { width: 1200, height: 800 },
    before: (standin) => waitFor('the demo repos', async () => (await standin.api('GET', '/repos')).repos.length > 0),
  });
  console.log(`open the cut log: median ${median(open).toFixed(0)} ms over ${open.length} runs`);
  console.log(`go to its last line: median ${median(goTo).toFixed(0)} ms over ${goTo.length} runs`);
  return failures;
});
