// Browser test of mission control against the stand-in's agents world, in
// Debian's Chromium: the agents screen (filter, an approval from a card, pause
// and resume all, a failed Stop), the activity screen refreshing, a graph
// node's "Change model for next run" opening routing on that role, a dragged
// order number saved, and the routing graph by keyboard alone.
//
//   node e2e/agents.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { STEP_MS, check } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';

const STEP_TIMEOUT_MS = STEP_MS;

async function open(page, server, hash) {
  await page.goto(`${server.origin}/#/`, { waitUntil: 'load' });
  await page.evaluate(() => localStorage.setItem('vantrel.layout-chosen', '1'));
  await page.goto(`${server.origin}/${hash}`, { waitUntil: 'load' });
}

async function taskTitled(standin, title) {
  const { tasks } = await standin.api('GET', '/tasks');
  const task = tasks.find((t) => t.title === title);
  if (!task) throw new Error(`the agents world has no task "${title}"`);
  return task;
}

const roleRow = async (standin, role) => (await standin.api('GET', '/role-models')).roles.find((r) => r.role === role);

const CASES = [
  ['the agents screen: filter, approve from a card, pause and resume all, a failed Stop', async ({ page, server, standin, shots }) => {
    await open(page, server, '#/agents');
    const cards = page.locator('article.acard-agent');
    await page.getByRole('heading', { name: 'Agents', level: 1 }).waitFor({ timeout: STEP_TIMEOUT_MS });
    for (const title of ['Add search to the order list', 'Migrate the settings store', 'Refactor the checkout form', 'Refund orders paid twice',
      'Document the search endpoint', 'Translate the help pages']) {
      await page.getByRole('article', { name: title }).waitFor({ timeout: STEP_TIMEOUT_MS });
    }
    check((await page.getByRole('article', { name: 'Fix the flaky checkout test' }).count()) === 0, 'a failed task has a card');
    await page.getByText('Fix loop 2').first().waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.getByRole('region', { name: 'Claude · claude-work' }).getByText('paused: usage limit').waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'agents.png'), fullPage: true });

    const filter = page.getByRole('group', { name: 'Filter' });
    await filter.getByRole('button', { name: 'Waiting' }).click();
    await page.getByRole('article', { name: 'Migrate the settings store' }).waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    check((await cards.count()) >= 1, 'the Waiting filter shows no card');
    const refund = page.getByRole('article', { name: 'Refund orders paid twice' });
    const task = await taskTitled(standin, 'Refund orders paid twice');
    await refund.getByRole('button', { name: 'Allow', exact: true }).click();
    await waitFor('the approval decided', async () => {
      const { approvals } = await standin.api('GET', `/tasks/${encodeURIComponent(task.id)}`);
      return approvals.every((a) => a.status === 'approved');
    }, STEP_TIMEOUT_MS);
    await filter.getByRole('button', { name: 'All' }).click();

    await page.getByRole('button', { name: 'Pause all' }).click();
    await page.getByRole('button', { name: 'Resume all' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await waitFor('the running tasks paused', async () => (await taskTitled(standin, 'Migrate the settings store')).pausedAt !== null, STEP_TIMEOUT_MS);
    await page.getByRole('button', { name: 'Resume all' }).click();
    await page.getByRole('button', { name: 'Pause all' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await waitFor('the tasks resumed', async () => (await taskTitled(standin, 'Migrate the settings store')).pausedAt === null, STEP_TIMEOUT_MS);

    await standin.control('POST', '/faults', { operation: 'stopTask', fault: '500', times: 1 });
    const queued = page.getByRole('article', { name: 'Document the search endpoint' });
    await queued.getByRole('button', { name: 'Stop' }).click();
    await queued.getByRole('alert').waitFor({ timeout: STEP_TIMEOUT_MS });
    check((await taskTitled(standin, 'Document the search endpoint')).state === 'inbox', 'the failed Stop changed the task');
    await queued.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'agents-stop-failed.png') });
  }],

  ['the activity screen refreshes its model servers and opens a node’s role in routing', async ({ page, server, shots }) => {
    await open(page, server, '#/activity');
    const lab = page.getByRole('region', { name: /^lab: \d+ of 12 in use/ });
    await lab.waitFor({ timeout: STEP_TIMEOUT_MS });
    check((await lab.locator('.activity__pip').count()) === 8, 'an endpoint of 12 slots does not show 8 pips');
    const first = await lab.getAttribute('aria-label');
    await page.waitForFunction(
      (was) => [...document.querySelectorAll('section[aria-label^="lab: "]')].some((el) => el.getAttribute('aria-label') !== was),
      first,
      { timeout: STEP_TIMEOUT_MS },
    );
    await page.getByText('Behind the owner').waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'activity.png'), fullPage: true });

    const graph = page.locator('.activity__task', { hasText: 'Add search to the order list' });
    await graph.getByRole('button', { name: /^Coder, .*mistral-small/ }).first().click();
    const panel = graph.getByRole('region', { name: 'Agent Coder' });
    await panel.waitFor({ timeout: STEP_TIMEOUT_MS });
    await panel.getByRole('button', { name: 'Change model for next run' }).click();
    await page.waitForFunction(() => location.hash.startsWith('#/routing?') && location.hash.endsWith('role=coder'), null, { timeout: STEP_TIMEOUT_MS });
    await page.getByRole('complementary', { name: 'Role Coder' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'routing.png'), fullPage: true });
  }],

  ['a dragged order number is saved', async ({ page, server, standin, shots }) => {
    await open(page, server, '#/routing');
    const number = page.getByRole('button', { name: "Planner's choice 2: qwen2.5-coder. Drag onto another model to put it here." });
    await number.waitFor({ timeout: STEP_TIMEOUT_MS });
    const target = page.getByRole('button', { name: /^Model Claude, .*Claude \(subscription\)/ });
    const from = await number.boundingBox();
    const to = await target.boundingBox();
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 4 });
    await page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, { steps: 4 });
    await page.mouse.up();
    const panel = page.getByRole('complementary', { name: 'Role Planner' });
    await panel.waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'routing-dragged.png'), fullPage: true });
    await panel.getByRole('button', { name: 'Save' }).click();
    await panel.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    const planner = await roleRow(standin, 'planner');
    check(planner.primary === 'local:qwen2.5-coder' && planner.fallback[0] === 'claude', `the planner's order is ${JSON.stringify([planner.primary, planner.fallback])}`);
  }],

  ['the routing graph by keyboard alone', async ({ page, server, standin }) => {
    await open(page, server, '#/routing');
    const triage = page.getByRole('button', { name: /^Role Triage/ });
    await triage.waitFor({ timeout: STEP_TIMEOUT_MS });
    // Tab into the graph: its one tab stop is the first role.
    for (let i = 0; i < 80; i += 1) {
      await page.keyboard.press('Tab');
      if (await triage.evaluate((el) => el === document.activeElement)) break;
    }
    check(await triage.evaluate((el) => el === document.activeElement), 'Tab never reached the first role');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    const coder = page.getByRole('button', { name: /^Role Coder/ });
    check(await coder.evaluate((el) => el === document.activeElement), 'ArrowDown did not reach the coder');
    await page.keyboard.press('Enter');
    const panel = page.getByRole('complementary', { name: 'Role Coder' });
    await panel.waitFor({ timeout: STEP_TIMEOUT_MS });
    // The panel takes the focus: choose Claude first with the keyboard and save.
    await page.keyboard.press('Tab');
    const model = panel.getByRole('combobox', { name: 'Model' });
    check(await model.evaluate((el) => el === document.activeElement), 'Tab from the panel head did not reach its model picker');
    await model.selectOption('claude');
    await panel.getByRole('button', { name: 'Save' }).focus();
    await page.keyboard.press('Enter');
    await panel.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    await waitFor('the coder on Claude', async () => (await roleRow(standin, 'coder')).primary === 'claude', STEP_TIMEOUT_MS);
    await coder.focus();
    await page.keyboard.press('ArrowRight');
    const focused = await page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? '');
    check(focused.startsWith('Model '), `ArrowRight from a role focused ${focused}`);
    await page.keyboard.press('Enter');
    await page.getByRole('complementary', { name: /^Model / }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.keyboard.press('Escape');
  }],
];

exit_with(() => run_app_cases(CASES, { env: { VANTREL_STANDIN_WORLD: 'agents' }, viewport: { width: 1280, height: 900 } }));
