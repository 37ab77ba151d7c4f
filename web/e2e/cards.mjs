// Browser test of the approval and question cards against the stand-in's demo
// world, in Debian's Chromium: a session's waiting approvals docked under its
// thread, questions answered by digit, by button and by keyboard alone, a
// reject with its reason, all web allowed for a task, a high-risk approval
// that asks first, and a budget raised.
//
//   node e2e/cards.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';


import { STEP_MS, check } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';
import { openApp as open_app } from './lib/open-app.mjs';

const STEP_TIMEOUT_MS = STEP_MS;

async function taskNamed(standin, prompt) {
  const { tasks } = await standin.api('GET', '/tasks');
  const task = tasks.find((t) => t.prompt === prompt);
  if (!task) throw new Error(`the demo world has no task "${prompt}"`);
  return task;
}

async function approvalsOf(standin, taskId) {
  return (await standin.api('GET', `/tasks/${encodeURIComponent(taskId)}`)).approvals;
}

async function openSession(page, server, task, layout = 'standard') {
  await open_app(page, server, `#/tasks/${encodeURIComponent(task.id)}`, { storage: { 'vantrel.layout-chosen': '1' }, merge: { 'vantrel.appearance': { layout } } });
  const needs = page.getByRole('region', { name: 'Waiting for you' });
  return needs;
}

// Waits until the stand-in holds the approval decided, and gives it.
async function decided(standin, taskId, approvalId) {
  return waitFor(`approval ${approvalId} decided`, async () => {
    const a = (await approvalsOf(standin, taskId)).find((x) => x.id === approvalId);
    return a && a.status !== 'pending' ? a : null;
  }, STEP_TIMEOUT_MS);
}

const CASES = [
  ['a session’s waiting approvals are docked under its thread', async ({ page, server, standin, shots }) => {
    for (const [prompt, shot] of [
      ['Fix the login redirect loop', 'cards-access.png'],
      ['Use the new icon set in the storefront', 'cards-folder.png'],
      ['Announce the 1.4 release to the beta group', 'cards-email.png'],
      ['Ship the dark mode', 'cards-delivery.png'],
      ['Draft a reply to ticket #1002', 'cards-ticket.png'],
    ]) {
      const task = await taskNamed(standin, prompt);
      const needs = await openSession(page, server, task);
      await needs.waitFor({ timeout: STEP_TIMEOUT_MS });
      const cards = needs.locator('.acard');
      await waitFor(`the cards of "${prompt}"`, async () => (await cards.count()) === (await approvalsOf(standin, task.id)).length, STEP_TIMEOUT_MS);
      await needs.scrollIntoViewIfNeeded();
      await page.screenshot({ path: join(shots, shot) });
    }
    // the folder write shows its files and diff, the email its headers
    const icons = await openSession(page, server, await taskNamed(standin, 'Use the new icon set in the storefront'));
    await icons.getByText('icons/moon.svg').first().waitFor({ timeout: STEP_TIMEOUT_MS });
    const email = await openSession(page, server, await taskNamed(standin, 'Announce the 1.4 release to the beta group'));
    await email.getByRole('group', { name: 'The email’s text' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    check((await email.getByText('beta@example.invalid, ana@example.invalid').count()) === 1, 'the email’s To line is not shown');
    const ticket = await openSession(page, server, await taskNamed(standin, 'Draft a reply to ticket #1002'));
    await ticket.getByText('Reply on ticket #1002 (support)').waitFor({ timeout: STEP_TIMEOUT_MS });
    await ticket.getByRole('group', { name: 'The reply’s text' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await ticket.getByRole('button', { name: 'Open the ticket' }).click();
    await page.waitForFunction(() => location.hash === '#/tickets/ticket-1002', null, { timeout: STEP_TIMEOUT_MS });
  }],

  ['a question answered by its digit on the focused card', async ({ page, server, standin }) => {
    const task = await taskNamed(standin, 'Migrate the test runner of the order service');
    const [question] = await approvalsOf(standin, task.id);
    const needs = await openSession(page, server, task);
    const card = needs.getByRole('group', { name: /has a question$/ });
    await card.waitFor({ timeout: STEP_TIMEOUT_MS });
    await card.focus();
    await page.keyboard.press('3');
    await page.keyboard.press('2');
    await decided(standin, task.id, question.id);
    await waitFor('the task going on', async () => (await taskNamed(standin, task.prompt)).state === 'in_progress', STEP_TIMEOUT_MS);
    await needs.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    await page.getByText('answered').first().waitFor({ timeout: STEP_TIMEOUT_MS });
  }],

  ['a question answered by its button, in the chat layout', async ({ page, server, standin, shots }) => {
    const task = await taskNamed(standin, 'Keep an audit log of refunds');
    const needs = await openSession(page, server, task, 'chat');
    const card = needs.getByRole('group', { name: /has a question for you$/ });
    await card.waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'cards-question-chat.png') });
    await card.getByRole('button', { name: /In its own SQLite file/ }).click();
    await needs.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    check((await taskNamed(standin, task.prompt)).state === 'in_progress', 'the answered task did not go on');
  }],

  ['keyboard only: Tab into a card, to its answer box, type the answer, Enter', async ({ page, server, standin, shots }) => {
    const task = await taskNamed(standin, 'Reorganise the handbook');
    const [question] = await approvalsOf(standin, task.id);
    const needs = await openSession(page, server, task);
    const card = needs.getByRole('group', { name: /has a question$/ });
    await card.waitFor({ timeout: STEP_TIMEOUT_MS });
    check((await needs.getByRole('list', { name: 'Answers' }).count()) === 0, 'seven options were listed as answers');
    const box = card.getByRole('textbox', { name: 'Your answer' });
    await page.locator('body').focus();
    // the card is no Tab stop of its own: the keyboard goes to its controls, the answer described by the card
    let reached = false;
    for (let i = 0; i < 120 && !reached; i += 1) {
      await page.keyboard.press('Tab');
      reached = await box.evaluate((el) => el === document.activeElement);
    }
    check(reached, 'Tab never reached the card\'s answer box');
    check(((await box.getAttribute('aria-describedby')) ?? '') !== '', 'the answer box is not described by its card');
    await page.screenshot({ path: join(shots, 'cards-focus.png') }).catch(() => {});
    await page.keyboard.type('One page per command');
    await page.keyboard.press('Enter');
    const answered = await decided(standin, task.id, question.id);
    check(answered.status === 'approved', `the question was ${answered.status}`);
  }],

  ['a reject with its reason', async ({ page, server, standin }) => {
    const task = await taskNamed(standin, 'Ship the dark mode');
    const merge = (await approvalsOf(standin, task.id)).find((a) => a.action === 'merge_pr');
    const needs = await openSession(page, server, task);
    const card = needs.getByRole('group', { name: /is ready to merge$/ });
    await card.waitFor({ timeout: STEP_TIMEOUT_MS });
    await card.getByRole('button', { name: 'Don’t merge…' }).click();
    const confirm = card.getByRole('button', { name: 'Leave it open' });
    check(await confirm.isDisabled(), 'the reject went out without a reason');
    await card.getByRole('textbox', { name: 'Why not merge it? The pull request stays open.' }).fill('The checks are red on main');
    await confirm.click();
    const rejected = await decided(standin, task.id, merge.id);
    check(rejected.status === 'rejected' && rejected.reason === 'The checks are red on main', `decided as ${JSON.stringify(rejected)}`);
    await page.getByText('Merge pull request: The checks are red on main by owner', { exact: false }).first().waitFor({ timeout: STEP_TIMEOUT_MS });
  }],

  ['"Allow all web…" warns, then approves once', async ({ page, server, standin }) => {
    const task = await taskNamed(standin, 'Fix the login redirect loop');
    const web = (await approvalsOf(standin, task.id)).find((a) => a.action === 'web_access');
    const needs = await openSession(page, server, task);
    const card = needs.getByRole('group', { name: /wants to open a website$/ });
    await card.waitFor({ timeout: STEP_TIMEOUT_MS });
    await card.getByRole('button', { name: 'Allow all web for this task…' }).click();
    const dialog = page.getByRole('alertdialog', { name: 'Allow all web for this task?' });
    await dialog.waitFor({ timeout: STEP_TIMEOUT_MS });
    check(await dialog.getByRole('button', { name: 'Cancel' }).evaluate((el) => el === document.activeElement), 'the warning’s focus is not on Cancel');
    await dialog.getByRole('button', { name: 'Allow all web for this task' }).click();
    const approved = await decided(standin, task.id, web.id);
    check(approved.status === 'approved', `the website was ${approved.status}`);
    await card.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
  }],

  ['a high-risk card in the chat layout asks first; Escape gives the focus back', async ({ page, server, standin }) => {
    const task = await taskNamed(standin, 'Roll out the api hotfix');
    const [deploy] = await approvalsOf(standin, task.id);
    const needs = await openSession(page, server, task, 'chat');
    const card = needs.getByRole('group', { name: /needs your OK: Deploy\?$/ });
    await card.waitFor({ timeout: STEP_TIMEOUT_MS });
    await card.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('alertdialog', { name: 'Approve a high-risk action?' });
    await dialog.waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    check(await card.evaluate((el) => el === document.activeElement), 'the focus did not come back to the card');
    check((await approvalsOf(standin, task.id))[0].status === 'pending', 'Escape approved the deploy');
    await page.keyboard.press('Enter');
    await dialog.getByRole('button', { name: 'Deploy' }).click();
    check((await decided(standin, task.id, deploy.id)).status === 'approved', 'the deploy was not approved');
  }],

  ['a budget raised', async ({ page, server, standin, shots }) => {
    const task = await taskNamed(standin, 'Profile the checkout page');
    await openSession(page, server, task);
    const form = page.getByRole('form', { name: 'Raise budget' });
    await form.waitFor({ timeout: STEP_TIMEOUT_MS });
    const field = form.getByRole('spinbutton', { name: 'Add $' });
    check((await field.inputValue()) === '5', `the raise starts at ${await field.inputValue()}`);
    await page.screenshot({ path: join(shots, 'cards-budget.png') });
    await field.fill('2.5');
    await form.getByRole('button', { name: 'Raise budget' }).click();
    await form.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    const ledger = await standin.api('GET', `/tasks/${encodeURIComponent(task.id)}/ledger`);
    check(ledger.budget.extraUsd === 2.5, `the ledger holds ${JSON.stringify(ledger.budget)}`);
    check((await taskNamed(standin, task.prompt)).state === 'in_progress', 'the task did not resume');
  }],
];

exit_with(() => run_app_cases(CASES, { env: { VANTREL_STANDIN_WORLD: 'demo' } }));

