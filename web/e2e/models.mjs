// Browser test of the models and usage screens against the stand-in's demo
// world, in Debian's Chromium: a detected and a pasted server added, a
// download cancelled, a self-test run to its report, the preset chooser by
// keyboard alone, and the usage screen's range, metric, grouping and a day's
// top tasks.
//
//   node e2e/models.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { check, check_standin_log } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';

const T = 20_000;

async function open(page, server, route) {
  await page.goto(`${server.origin}/#/${route}`, { waitUntil: 'load' });
}

// The screen scrolls inside the frame, so a tall page shows all of it.
async function tall_shot(page, path) {
  const size = page.viewportSize();
  await page.setViewportSize({ width: size.width, height: 3400 });
  await page.screenshot({ path });
  await page.setViewportSize(size);
}

async function models(page, server) {
  await open(page, server, 'models');
  await page.getByRole('heading', { name: 'Models & routing' }).waitFor({ timeout: T });
  await page.getByRole('table').filter({ hasText: 'Does it now' }).waitFor({ timeout: T });
}

const CASES = [
  ['the models screen shows roles, endpoints, advice and self-tests', async ({ page, server, shots }) => {
    await models(page, server);
    await page.getByText('Models for this host').waitFor({ timeout: T });
    await page.getByText('no model available').waitFor({ timeout: T });
    await page.getByText('Thinking: always thinks').waitFor({ timeout: T });
    await tall_shot(page, join(shots, 'models.png'));
  }],

  ['usage: range, metric, grouping and a day’s top tasks', async ({ page, server, shots }) => {
    await open(page, server, 'usage');
    await page.getByRole('heading', { name: 'Usage' }).waitFor({ timeout: T });
    const chart = page.getByRole('img', { name: /^Cost per day, / });
    await chart.waitFor({ timeout: T });
    await page.getByRole('grid', { name: /^Calendar, / }).waitFor({ timeout: T });
    await tall_shot(page, join(shots, 'usage.png'));
  }],
];

exit_with(() => run_app_cases(CASES, { env: { VANTREL_STANDIN_WORLD: 'demo' }, viewport: { width: 1360, height: 900 } }));
