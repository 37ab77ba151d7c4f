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

import { STEP_MS, check, check_standin_log } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';

const T = STEP_MS;
const DAY_MS = 86_400_000;

// The latest moment up to `now`, a whole day back at a time, that lies two full
// days or more into both its month and its week (weeks start on Monday; UTC).
function clear_of_period_starts(now) {
  for (let t = now; ; t -= DAY_MS) {
    const d = new Date(t);
    if (d.getUTCDate() >= 3 && (d.getUTCDay() + 6) % 7 >= 2) return t;
  }
}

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
    await page.locator('.models-columns').screenshot({ path: join(shots, 'models-columns.png') });
    await page.locator('.models-presets').screenshot({ path: join(shots, 'models-presets.png') });
  }],

  ['a detected server and a pasted one are added', async ({ page, server, standin, shots }) => {
    await models(page, server);
    await page.getByRole('button', { name: 'Add a model' }).click();
    await page.getByText('Already added as local').waitFor({ timeout: T });
    check(await page.getByRole('radio', { name: /127\.0\.0\.1:11434/ }).isDisabled(), 'the server already added can be chosen');
    await page.getByRole('radio', { name: /127\.0\.0\.1:11435/ }).check();
    await tall_shot(page, join(shots, 'models-add.png'));
    const form = page.locator('form').filter({ has: page.getByRole('button', { name: 'Add endpoint' }) });
    check((await form.getByLabel('Name').inputValue()) === 'ollama', 'the detected server is not proposed as "ollama"');
    check((await form.getByLabel('Model for coding').inputValue()) === 'devstral', 'the coding model is not devstral');
    await form.getByRole('button', { name: 'Add endpoint' }).click();
    await page.getByText('ollama at http://127.0.0.1:11435').waitFor({ timeout: T });

    // A pasted server with a key: nothing answers first, then one does.
    await page.getByRole('button', { name: 'Close' }).click();
    await page.getByRole('button', { name: 'Add a model' }).click();
    const url = page.getByLabel('Server URL');
    await url.pressSequentially('http://nothing.local:9/v1', { delay: 15 });
    await page.getByLabel('API key, if it needs one (stored in the encrypted vault)').pressSequentially('sk-box-123456', { delay: 15 });
    await page.getByRole('button', { name: 'Look up' }).click();
    await page.getByText('Nothing answered at that URL').waitFor({ timeout: T });
    check((await standin.api('GET', '/secrets')).secrets.length === 0, 'a failed look-up left a key in the vault');
    await url.press('Control+a');
    await url.pressSequentially('http://192.168.1.20:8000/v1', { delay: 15 });
    await page.getByRole('button', { name: 'Look up' }).click();
    const pasted = page.locator('form').filter({ has: page.getByRole('button', { name: 'Add endpoint' }) });
    await pasted.getByLabel('Name').waitFor({ timeout: T });
    check((await pasted.getByLabel('Name').inputValue()) === 'local-2', `the pasted server is proposed as ${await pasted.getByLabel('Name').inputValue()}`);
    await pasted.getByLabel('Name').press('Control+a');
    await pasted.getByLabel('Name').pressSequentially('box', { delay: 15 });
    await pasted.getByRole('button', { name: 'Add endpoint' }).click();
    await page.getByText('box at http://192.168.1.20:8000/v1').waitFor({ timeout: T });
    const names = (await standin.api('GET', '/secrets')).secrets.map((x) => x.name);
    check(JSON.stringify(names) === '["endpoint-box"]', `the vault holds ${JSON.stringify(names)}`);
    await page.getByRole('listitem', { name: 'Endpoint box' }).waitFor({ timeout: T });
    await page.getByText('The self-test of box:qwen3-coder-30b runs in the background').waitFor({ timeout: T });
  }],

  ['a download is cancelled and a self-test reaches its report', async ({ page, server, standin }) => {
    await models(page, server);
    await page.getByRole('button', { name: 'Download Qwen3 30B A3B' }).click();
    const cancel = page.getByRole('button', { name: 'Cancel the download of Qwen3 30B A3B' });
    await cancel.waitFor({ timeout: T });
    await page.getByText(/^Downloading \d+\.\d% · /).first().waitFor({ timeout: T });
    await cancel.click();
    await page.getByText('Cancelled; what was fetched is kept, so pulling again resumes').waitFor({ timeout: T });
    const pulls = (await standin.api('GET', '/model-pulls')).pulls;
    check(pulls.some((p) => p.tag === 'qwen3:30b-a3b' && p.status === 'cancelled'), `the pulls are ${JSON.stringify(pulls.map((p) => p.status))}`);

    const card = page.getByRole('region', { name: 'Self-test of local:llama3.2' });
    await card.getByText('Not tested yet. A self-test takes a few minutes.').waitFor({ timeout: T });
    await card.getByRole('button', { name: 'Run self-test of llama3.2' }).click();
    await card.getByText(/^Testing tool calls, JSON, edit formats, speed and context… started/).waitFor({ timeout: T });
    await card.getByText('Tool calls (native)').waitFor({ timeout: T });
    await card.getByText('Usable context').waitFor({ timeout: T });
  }],

  ['the preset chooser by keyboard alone', async ({ page, server, standin }) => {
    await models(page, server);
    const current = page.getByRole('radio', { name: 'Balanced' });
    await current.waitFor({ timeout: T });
    await page.getByRole('button', { name: 'Add a model' }).focus();
    await page.keyboard.press('Tab');
    check(await current.evaluate((el) => el === document.activeElement), 'Tab does not reach the preset in use');
    await page.keyboard.press('ArrowRight');
    await page.getByRole('radio', { name: 'Advisor', checked: true }).waitFor({ timeout: T });
    await waitFor('the preset advisor', async () => (await standin.api('GET', '/preset')).preset === 'advisor', T);
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await page.getByRole('radio', { name: 'Frugal', checked: true }).waitFor({ timeout: T });
    await page.keyboard.press('ArrowLeft');
    await page.getByRole('radio', { name: 'Claude-led', checked: true }).waitFor({ timeout: T });
    await waitFor('the preset claude_led', async () => (await standin.api('GET', '/preset')).preset === 'claude_led', T);
    await page.keyboard.press('Tab');
    check(!(await page.evaluate(() => document.activeElement?.getAttribute('role') === 'radio')), 'Tab stays inside the presets');
  }],

  ['usage: range, metric, grouping and a day’s top tasks', async ({ page, server, shots }) => {
    // The page's today is kept clear of a month's and a week's first days (it failed on the
    // 1st of a month, with no usage in the month yet): the demo ledger ends now.
    await page.clock.setFixedTime(clear_of_period_starts(Date.now()));
    await open(page, server, 'usage');
    await page.getByRole('heading', { name: 'Usage' }).waitFor({ timeout: T });
    const chart = page.getByRole('img', { name: /^Cost per day, / });
    await chart.waitFor({ timeout: T });
    const calendar = page.getByRole('grid', { name: /^Calendar, / });
    await calendar.waitFor({ timeout: T });
    await tall_shot(page, join(shots, 'usage.png'));
    await page.locator('.usage-main').screenshot({ path: join(shots, 'usage-chart.png') });
    await page.getByRole('group', { name: 'Group by' }).getByRole('button', { name: 'Model' }).click();
    await page.getByText('≈ includes subscription estimates').waitFor({ timeout: T });

    // A week by tokens, grouped by model; then back a period and to today.
    await page.getByRole('group', { name: 'Range' }).getByRole('button', { name: 'Week' }).click();
    await page.getByRole('group', { name: 'Show' }).getByRole('button', { name: 'Tokens' }).click();
    await page.getByRole('img', { name: /^Tokens per day, .* – / }).waitFor({ timeout: T });
    await page.getByRole('heading', { name: 'By model' }).waitFor({ timeout: T });
    await page.getByRole('rowheader', { name: 'claude-sonnet' }).first().waitFor({ timeout: T });
    check(await page.getByRole('button', { name: 'Next period' }).isDisabled(), 'the current week can move on');
    await page.getByRole('button', { name: 'Previous period' }).click();
    await page.getByRole('button', { name: 'Today' }).click();
    await page.getByRole('button', { name: 'Today' }).waitFor({ state: 'detached', timeout: T });

    // By keyboard: the calendar's one tabbable day, an arrow back, Enter opens that day.
    await calendar.locator('button[tabindex="0"]').focus();
    await page.keyboard.press('ArrowLeft');
    const yesterday = await page.evaluate(() => document.activeElement?.getAttribute('aria-label'));
    await page.keyboard.press('Enter');
    await page.getByRole('region', { name: /^Usage on / }).waitFor({ timeout: T });
    check(await calendar.getByRole('button', { name: yesterday, exact: true, pressed: true }).count() === 1, `Enter did not pick ${yesterday}`);

    // A day of the calendar opens its detail with the top tasks, which open their task.
    const labels = await calendar.getByRole('button').evaluateAll((els) => els.map((el) => el.getAttribute('aria-label')));
    const label = labels.find((l) => !/, (nothing|not yet)$/.test(l));
    check(label, `no day of the month has usage: ${labels.join(' | ')}`);
    const busy = calendar.getByRole('button', { name: label, exact: true });
    await busy.click();
    const detail = page.getByRole('region', { name: /^Usage on / });
    await detail.getByText('Top tasks').waitFor({ timeout: T });
    await tall_shot(page, join(shots, 'usage-day.png'));
    const first = detail.getByRole('listitem').first().getByRole('button');
    const title = await first.textContent();
    await first.click();
    await page.waitForFunction(() => location.hash.startsWith('#/tasks/'), null, { timeout: T });
    check(!!title, `the day ${label} had no task to open`);
  }],
];

exit_with(() => run_app_cases(CASES, { env: { VANTREL_STANDIN_WORLD: 'demo' }, viewport: { width: 1360, height: 900 } }));
