// Browser test of the crew panels in the built app against the stand-in, in
// Debian's Chromium: the crew home in both layouts, and a crew run taken from
// its plan to its report: the plan changed (a helper dropped) and started, the lead's proposed
// helper added, a helper steered, a lane paused, resumed and moved to another
// model, the helper's ask allowed, then the report; a plan done as one agent.
//
//   node e2e/crew.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { STEP_MS, check, check_standin_log } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';
import { openApp as open_app } from './lib/open-app.mjs';

const STEP_TIMEOUT_MS = STEP_MS;
const PROMPT = 'Add a settings page, with approval before the tests';

// The app in one layout, the details pane closed: the board sits at the session's side in the standard layout.
async function appIn(page, server, layout, hash = '#/') {
  await open_app(page, server, hash, { storage: { 'vantrel.layout-chosen': '1', 'vantrel.workspace': 'closed' }, merge: { 'vantrel.appearance': { layout } } });
}

const openCrew = (page, server, taskId) => appIn(page, server, 'standard', `#/tasks/${encodeURIComponent(taskId)}`);

async function events(standin, taskId) {
  return (await standin.api('GET', `/tasks/${encodeURIComponent(taskId)}/events?limit=1000`)).events;
}

const messages = async (standin, taskId, type) =>
  (await events(standin, taskId)).filter((e) => e.type === 'step.progress' && e.data.message.type === type).map((e) => e.data.message);

const type = async (locator, text) => {
  await locator.click();
  await locator.pressSequentially(text, { delay: 15 });
};

// A lane's menu, open and drawn. An action closes its menu only once the reply is in, which can be after the
// lane already shows the new state: a menu still open from the last action is waited out, not toggled shut.
async function laneMenu(page, board, name) {
  const menu = page.getByRole('menu', { name: `What ${name} does` });
  await menu.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
  await board.getByRole('button', { name: `${name}'s controls` }).click();
  await menu.waitFor({ timeout: STEP_TIMEOUT_MS });
  return menu;
}

const item = (menu, name) => menu.getByRole('menuitem', { name, exact: true });

const CASES = [
    ['the crew home: the lead, the examples, the lineup and the way to solo', async ({ page, server, shots }) => {
      await appIn(page, server, 'standard');
      await page.getByRole('tab', { name: 'Crew', exact: true }).click();
      const home = page.getByRole('region', { name: 'Crew' });
      await home.getByRole('heading', { name: 'What should the crew work on?' }).waitFor({ timeout: STEP_TIMEOUT_MS });
      await home.locator('[data-vantrel-perch="crew-home"]').waitFor({ timeout: STEP_TIMEOUT_MS });
      await home.getByRole('heading', { name: 'The crew', exact: true }).waitFor({ timeout: STEP_TIMEOUT_MS });
      const members = () => home.locator('.crew-lineup__member').count();
      await waitFor('the lead and five in the lineup', async () => (await members()) === 6, STEP_TIMEOUT_MS).catch(async () => {
        throw new Error(`the lineup shows ${await members()} members, not the lead and five`);
      });
      await page.screenshot({ path: join(shots, 'crew-home.png') });
      const examples = await home.getByRole('group', { name: 'Examples' }).getByRole('button').allTextContents();
      check(JSON.stringify(examples) === JSON.stringify([
        'Code Add a CSV export to the reports page with ad spend per campaign, and tests',
        'Fix Find and fix the flaky tests in packages/api',
        'Split Give packages/api and packages/ui a README each',
      ]), `the examples read ${JSON.stringify(examples)}`);
      await home.getByRole('button', { name: 'Solo' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    }],

    ['a crew run from its plan to its report: change (drop a helper), start, add, steer, pause and resume a lane, approve an ask', async ({ page, server, standin, shots }) => {
      const task = await standin.api('POST', '/tasks', { prompt: PROMPT, repo: 'web', crew: true });
      await waitFor('the plan to wait for the go', async () => (await standin.api('GET', `/tasks/${task.id}`)).task.state === 'plan_approval', STEP_TIMEOUT_MS);
      await openCrew(page, server, task.id);

      const plan = page.getByRole('region', { name: "Juno's plan" });
      await plan.getByRole('button', { name: 'Start the crew' }).waitFor({ timeout: STEP_TIMEOUT_MS });
      await plan.getByText('Waiting for your go: it changes files in two places at once.').waitFor({ timeout: STEP_TIMEOUT_MS });
      check((await page.getByRole('button', { name: 'Approve the plan' }).count()) === 0, 'the waiting plan is also shown as an approval card');
      await page.screenshot({ path: join(shots, 'crew-plan.png') });

      // change the plan: the lead plans again without the helper dropped and waits once more, the change in its remarks
      await plan.getByRole('button', { name: 'Change the plan' }).click();
      await type(plan.getByRole('textbox', { name: 'What should change in the plan' }), 'drop Tove');
      await plan.getByRole('button', { name: 'Ask Juno' }).click();
      await page.getByText('Juno: I took your change into account: drop Tove. I left Tove out; Mika and Ravi share the work.')
        .waitFor({ timeout: STEP_TIMEOUT_MS });
      const cards = await plan.locator('.crew-card__name').allTextContents();
      check(JSON.stringify(cards) === JSON.stringify(['Mika', 'Ravi']), `the changed plan's helpers are ${cards.join(', ')}`);

      // start: the lanes appear
      await page.getByRole('region', { name: "Juno's plan" }).getByRole('button', { name: 'Start the crew' }).click();
      const board = page.getByRole('region', { name: 'Crew board' });
      await board.waitFor({ timeout: STEP_TIMEOUT_MS });
      await page.getByText('You started the crew.').waitFor({ timeout: STEP_TIMEOUT_MS });

      // the lead proposes a helper; added, it gets a lane of its own
      const brief = board.getByRole('group', { name: "Juno's brief for Pia" });
      await brief.waitFor({ timeout: STEP_TIMEOUT_MS });
      await brief.getByRole('button', { name: 'Add Pia' }).click();
      await board.locator(`[data-vantrel-perch="lane:${task.id}:h4"]`).waitFor({ timeout: STEP_TIMEOUT_MS });
      check((await board.locator(`[data-vantrel-perch="lane:${task.id}:h2"]`).count()) === 0, 'the dropped helper has a lane');

      // Mika asks; while it waits, Ravi works: steer Mika, pause and resume Ravi's lane
      const asks = page.getByRole('region', { name: 'What Juno needs from you' });
      await asks.getByText('From Mika · coder').waitFor({ timeout: STEP_TIMEOUT_MS });
      const ravi = board.locator(`[data-vantrel-perch="lane:${task.id}:h3"]`);
      await waitFor('Ravi at work', async () => ['working', 'thinking', 'starting'].includes(await ravi.getAttribute('data-state')), STEP_TIMEOUT_MS);

      const mika = await laneMenu(page, board, 'Mika');
      await item(mika, 'Tell Mika…').click();
      await type(mika.getByRole('textbox', { name: 'For Mika alone, after its current step' }), 'Keep the old flag working');
      await mika.getByRole('button', { name: 'Send', exact: true }).click();
      await mika.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
      await waitFor('the steer to reach the lead', async () => (await messages(standin, task.id, 'crew_note')).some((m) => m.kind === 'relay' && m.text === 'Keep the old flag working'), STEP_TIMEOUT_MS);

      // by keyboard: open Ravi's menu and pause
      await board.getByRole('button', { name: "Ravi's controls" }).focus();
      await page.keyboard.press('Enter');
      const pauseRavi = item(page.getByRole('menu', { name: 'What Ravi does' }), 'Pause Ravi');
      await pauseRavi.waitFor({ timeout: STEP_TIMEOUT_MS });
      await waitFor('the menu to start on its first item', () => pauseRavi.evaluate((el) => el === document.activeElement), STEP_TIMEOUT_MS);
      await page.keyboard.press('Enter');
      await waitFor('Ravi paused', async () => (await ravi.getAttribute('data-state')) === 'paused', STEP_TIMEOUT_MS);
      await ravi.getByText('paused: its work so far is kept').waitFor({ timeout: STEP_TIMEOUT_MS });
      await board.scrollIntoViewIfNeeded();
      await page.screenshot({ path: join(shots, 'crew-board.png') });
      const paused = await laneMenu(page, board, 'Ravi');
      await item(paused, 'Resume Ravi').waitFor({ timeout: STEP_TIMEOUT_MS });
      check((await item(paused, 'Pause Ravi').count()) === 0, 'a paused lane offers Pause');
      await item(paused, 'Resume Ravi').click();
      await waitFor('Ravi at work again', async () => (await ravi.getAttribute('data-state')) !== 'paused', STEP_TIMEOUT_MS);

      // move Ravi to another model: its own is not offered (the models a helper may move to come with the menu's items)
      const moving = await laneMenu(page, board, 'Ravi');
      await item(moving, 'Start now on llama3.1').waitFor({ timeout: STEP_TIMEOUT_MS });
      check((await item(moving, 'Start now on qwen2.5-coder').count()) === 0, 'Ravi is offered the model it runs on');
      await item(moving, 'Start now on llama3.1').click();
      await ravi.getByText(/^llama3\.1 · local/).waitFor({ timeout: STEP_TIMEOUT_MS });

      // allow Mika's command: the crew finishes, merges and reports
      await asks.getByRole('button', { name: 'Allow', exact: true }).click();
      const report = page.getByRole('region', { name: 'What each helper did' });
      await report.waitFor({ timeout: 60_000 });
      const rows = await report.locator('tbody tr').count();
      check(rows === 4, `the report has ${rows} rows, not three helpers and the lead`);
      await report.getByText('1 conflict', { exact: true }).waitFor({ timeout: STEP_TIMEOUT_MS });
      await report.scrollIntoViewIfNeeded();
      await page.screenshot({ path: join(shots, 'crew-report.png') });
      const relayed = (await messages(standin, task.id, 'subagent_status')).filter((m) => m.id === 'h3').map((m) => m.state);
      check(relayed.includes('paused') && relayed.at(-1) === 'done', `Ravi went ${relayed.join(', ')}`);
    }],

    ['the crew home in the chat layout: the crews at work, and the inbox for the one that needs the user', async ({ page, server, standin, shots }) => {
      const waiting = await standin.api('POST', '/tasks', { prompt: 'Write the release notes', repo: 'web', crew: true });
      const working = await standin.api('POST', '/tasks', { prompt: 'Move the footer, with approval', repo: 'web', crew: true });
      for (const t of [waiting, working]) {
        await waitFor(`"${t.title}" to wait for the go`, async () => (await standin.api('GET', `/tasks/${t.id}`)).task.state === 'plan_approval', STEP_TIMEOUT_MS);
      }
      await standin.api('POST', `/tasks/${working.id}/crew`, { action: 'start' });
      await appIn(page, server, 'chat');
      await page.getByRole('tab', { name: 'Crew', exact: true }).click();
      const home = page.getByRole('region', { name: 'Crew' });
      await home.getByRole('button', { name: `Juno, needs you: ${waiting.title}` }).waitFor({ timeout: STEP_TIMEOUT_MS });
      await home.getByRole('button', { name: `Juno, working: ${working.title}` }).waitFor({ timeout: STEP_TIMEOUT_MS });
      await home.getByRole('button', { name: '1 need you' }).waitFor({ timeout: STEP_TIMEOUT_MS });
      check((await home.getByRole('heading', { name: 'The crew', exact: true }).count()) === 0, 'the lineup shows beside the crews at work');
      await page.screenshot({ path: join(shots, 'crew-home-chat.png') });
      await standin.api('POST', `/tasks/${working.id}/cancel`).catch(() => {});
      await standin.api('POST', `/tasks/${waiting.id}/cancel`).catch(() => {});
    }],

    ['a plan done as one agent goes to the solo tab', async ({ page, server, standin }) => {
      const task = await standin.api('POST', '/tasks', { prompt: 'Tidy the settings page', repo: 'web', crew: true });
      await waitFor('the plan to wait for the go', async () => (await standin.api('GET', `/tasks/${task.id}`)).task.state === 'plan_approval', STEP_TIMEOUT_MS);
      await openCrew(page, server, task.id);
      await page.getByRole('button', { name: 'Do it as one agent' }).click();
      await waitFor('the task to be solo', async () => (await standin.api('GET', `/tasks/${task.id}`)).task.crew.status === 'solo', STEP_TIMEOUT_MS);
      await page.getByRole('tab', { name: /^Solo/, selected: true }).first().waitFor({ timeout: STEP_TIMEOUT_MS });
      check_standin_log(standin);
    }],
];

exit_with(() => run_app_cases(CASES, { viewport: { width: 1280, height: 900 } }));
