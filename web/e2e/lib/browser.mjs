// What every browser test of the built app shares: where the app and
// Chromium are, and how Chromium starts on this closed network.
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const WEB = fileURLToPath(new URL('../../', import.meta.url));
export const DIST_DIR = resolve(process.env.VANTREL_DIST_DIR ?? join(WEB, '..', 'dist'));
export const CHROMIUM = process.env.VANTREL_CHROMIUM ?? '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

/**
 * How long a browser test waits for what a user waits for: a screen, a reply, a refusal, a click's
 * target to be ready. A step passes as soon as its condition holds, so the figure costs nothing when
 * all is well; it is long because on two cores shared with the build and three other browsers a step
 * that takes a second alone took more than 20 s.
 */
export const STEP_MS = 60_000;

export function check(condition, message) {
  if (!condition) throw new Error(message);
}

// Playwright checks a waitForFunction condition in every animation frame unless told otherwise,
// which keeps a headless page drawing sixty frames a second for as long as a case waits (a screen
// check that walks the whole page did so every frame). A condition is checked every 50 ms instead;
// a case may still ask for 'raf' or another interval.
const POLL_MS = 50;
function poll_between_frames(page) {
  const wait = page.waitForFunction.bind(page);
  page.waitForFunction = (fn, arg, options = {}) => wait(fn, arg, { polling: POLL_MS, ...options });
}

/**
 * Runs each [name, run] case on a page of its own and returns the failures.
 * A page error fails its case (with `csp`, so does a policy refusal in the
 * console), as does a throw from `after`; a failed case leaves a screenshot
 * when there is a folder for them.
 */
export async function run_cases(cases, { context, args = {}, shots, csp = false, after }) {
  const failures = [];
  for (const [index, [name, run]] of cases.entries()) {
    const page = await context.newPage();
    page.setDefaultTimeout(STEP_MS);
    poll_between_frames(page);
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    if (csp) {
      page.on('console', (message) => {
        if (message.type() === 'error' && /Content Security Policy/i.test(message.text())) errors.push(message.text());
      });
    }
    try {
      await run({ page, context, shots, ...args });
      check(errors.length === 0, `the page reported: ${errors.join(' | ')}`);
      after?.();
      console.log(`ok   ${name}`);
    } catch (error) {
      failures.push(`${name}: ${error.message}`);
      console.log(`FAIL ${name}: ${error.message}`);
      if (shots) await page.screenshot({ path: join(shots, `failure-${index}.png`) }).catch(() => {});
    } finally {
      await page.close();
    }
  }
  return failures;
}

/** Throws when the stand-in logged an error line. */
export function check_standin_log(standin) {
  const errors = standin.output().split('\n').filter((line) => line.includes('ERROR:'));
  check(errors.length === 0, `the stand-in logged errors:\n${errors.join('\n')}`);
}
