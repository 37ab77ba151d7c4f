// Preloaded by bench/e2e/run.py into a browser test (NODE_OPTIONS=--import=…):
// adds up, without touching the test, what the test spent starting things and
// sleeping. Written as JSON to VANTREL_E2E_TRACE when the process exits.
//   launch   Chromium's launches
//   standin  from a stand-in's spawn to its discovery file
//   boot     page.goto plus the wait for the booted page (openApp's share)
//   sleeps   page.waitForTimeout and setTimeout promises of the test's own files
import childProcess from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { syncBuiltinESMExports } from 'node:module';
import { join } from 'node:path';

import { chromium } from 'playwright-core';

const OUT = process.env.VANTREL_E2E_TRACE;
const totals = { launch: 0, standin: 0, boot: 0, sleeps: 0, pages: 0, boots: 0, standins: 0, launches: 0 };
const now = () => performance.now();

if (OUT && !process.env.VANTREL_E2E_TRACE_OWNER) {
  process.env.VANTREL_E2E_TRACE_OWNER = String(process.pid);
  process.on('exit', () => writeFileSync(OUT, JSON.stringify(totals)));

  const spawn = childProcess.spawn;
  childProcess.spawn = function traced(command, args, options) {
    const child = spawn.call(this, command, args, options);
    const home = options?.env?.VANTREL_HOME;
    if (home && (args ?? []).some((a) => String(a).endsWith('standin.mjs'))) {
      const t0 = now();
      totals.standins += 1;
      const look = setInterval(() => {
        if (!existsSync(join(home, 'supervisor.json')) && child.exitCode === null) return;
        clearInterval(look);
        totals.standin += now() - t0;
      }, 10);
      look.unref();
    }
    return child;
  };
  syncBuiltinESMExports();

  // A sleep is a timer of 50 ms or more that a test file itself set (not its libraries: their polls
  // wait on a condition, their deadlines are no sleeps) and that ran out.
  const TEST_FILE = /\/web\/e2e\/[^/\s]+\.mjs/;
  const setTimer = globalThis.setTimeout;
  globalThis.setTimeout = function traced(fn, ms, ...rest) {
    if (ms >= 50 && typeof fn === 'function') {
      // the frame that called setTimeout: the line after this function's own
      const caller = (new Error().stack ?? '').split('\n')[2] ?? '';
      if (TEST_FILE.test(caller)) {
        return setTimer.call(this, (...a) => {
          totals.sleeps += ms;
          return fn(...a);
        }, ms, ...rest);
      }
    }
    return setTimer.call(this, fn, ms, ...rest);
  };

  let patched = false;
  const patch_page = (page) => {
    if (patched) return;
    patched = true;
    const proto = Object.getPrototypeOf(page);
    const wrap = (name, key, count) => {
      const original = proto[name];
      proto[name] = async function (...args) {
        const t0 = now();
        try {
          return await original.apply(this, args);
        } finally {
          if (key(args)) totals[key(args)] += now() - t0;
          if (count && key(args)) totals[count] += 1;
        }
      };
    };
    wrap('waitForTimeout', () => 'sleeps');
    wrap('goto', () => 'boot', 'boots');
    wrap('waitForSelector', ([selector]) => (String(selector).includes('data-vantrel-boot') ? 'boot' : null));
  };
  const watch_context = (context) => {
    const newPage = context.newPage;
    context.newPage = async function (...b) {
      const page = await newPage.apply(this, b);
      totals.pages += 1;
      patch_page(page);
      return page;
    };
    for (const page of context.pages()) patch_page(page);
    return context;
  };
  const timed_launch = (name, then) => {
    const original = chromium[name];
    chromium[name] = async function (...args) {
      const t0 = now();
      const launched = await original.apply(this, args);
      totals.launch += now() - t0;
      totals.launches += 1;
      return then(launched);
    };
  };
  timed_launch('launch', (browser) => {
    const newContext = browser.newContext;
    browser.newContext = async function (...a) {
      return watch_context(await newContext.apply(this, a));
    };
    return browser;
  });
  timed_launch('launchPersistentContext', watch_context);
}
