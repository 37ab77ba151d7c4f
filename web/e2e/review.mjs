// Browser test of the review and inbox screens against the stand-in's demo
// world, in Debian's Chromium: comment on a line and request changes as one
// steer, approve the delivery by Ctrl+Enter outside a text field (and not
// from one), walk the tabs and comment by keyboard, clear and restore the
// inbox, and failures shown where they happened; the steer and the approval
// also through the emulated shell under its content policy.
//
//   node e2e/review.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { STEP_MS, check, check_standin_log } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';
import { LAYOUT_CHOSEN, openApp as open_app } from './lib/open-app.mjs';

const STEP_TIMEOUT_MS = STEP_MS;
const REVIEW_PROMPT = 'Check the checkout form before it sends anything';

async function taskNamed(standin, prompt) {
  const { tasks } = await standin.api('GET', '/tasks');
  const task = tasks.find((t) => t.prompt === prompt);
  if (!task) throw new Error(`the demo world has no task "${prompt}"`);
  return task;
}

async function openApp(page, server, hash) {
  await open_app(page, server, hash, { storage: LAYOUT_CHOSEN });
}

async function openReview(page, server, standin) {
  const task = await taskNamed(standin, REVIEW_PROMPT);
  await openApp(page, server, `#/review?task=${encodeURIComponent(task.id)}`);
  await page.getByRole('navigation', { name: 'Files' }).waitFor({ timeout: STEP_TIMEOUT_MS });
  return task;
}

// The steers the page sent, as their bodies.
function steersOf(page) {
  const sent = [];
  page.on('request', (request) => {
    if (request.method() === 'POST' && /\/api\/v1\/tasks\/[^/]+\/steer$/.test(new URL(request.url()).pathname)) sent.push(request.postDataJSON());
  });
  return sent;
}

async function delivery(standin, taskId) {
  const { approvals } = await standin.api('GET', `/tasks/${encodeURIComponent(taskId)}`);
  return approvals.find((a) => a.action === 'deliver_branch');
}

const type = (locator, text) => locator.pressSequentially(text, { delay: 15 });
const focusedName = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return el ? (el.getAttribute('aria-label') ?? `${el.tagName.toLowerCase()}.${el.className}`) : null;
});

const CASES = [
  ['comment on a line and request changes as one steer', async ({ page, server, standin, shots }) => {
    const sent = steersOf(page);
    await openReview(page, server, standin);
    const files = page.getByRole('navigation', { name: 'Files' });
    check((await files.getByText('3 files ·').count()) === 1, 'the file list does not count three files');
    await page.getByText('The expiry check accepts 13/99: compare the month against 12.').first().waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'review.png') });

    await page.getByRole('button', { name: 'Comment on line 4' }).click();
    const box = page.getByRole('textbox', { name: 'Your comment on line 4' });
    await type(box, 'Make the postcode optional for digital goods');
    await page.keyboard.press('Enter');
    await page.getByText('Make the postcode optional for digital goods').waitFor({ timeout: STEP_TIMEOUT_MS });
    const extra = page.getByRole('textbox', { name: 'Anything else for the agent' });
    check((await extra.getAttribute('placeholder')) === 'Anything else? 1 line comment so far', 'the box does not count the comment');
    await type(extra, 'Thanks');
    await page.screenshot({ path: join(shots, 'review-comment.png') });
    await page.getByRole('button', { name: 'Request changes' }).click();
    await page.getByText('Sent to the agent as one message').waitFor({ timeout: STEP_TIMEOUT_MS });
    check(sent.length === 1, `${sent.length} steers were sent`);
    const want = 'Please make these changes before I approve:\n- src/checkout/validate.ts:4: Make the postcode optional for digital goods\nThanks';
    check(sent[0].message === want, `the steer read ${JSON.stringify(sent[0].message)}`);
    check((await page.getByText('Make the postcode optional for digital goods').count()) === 0, 'the comment stayed after it was sent');
    check((await extra.inputValue()) === '', 'the box kept its text');
  }],

  ['the tabs and a comment by keyboard alone', async ({ page, server, standin, shots }) => {
    await openReview(page, server, standin);
    const tab = (name) => page.getByRole('tab', { name });
    await tab('Changes').focus();
    await page.keyboard.press('ArrowRight');
    check((await tab('Walkthrough').getAttribute('aria-selected')) === 'true', 'ArrowRight did not select Walkthrough');
    await page.getByText('The checkout form now checks its fields', { exact: false }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.keyboard.press('ArrowRight');
    await page.getByRole('tabpanel').locator('.thread').waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'review-transcript.png') });
    await page.keyboard.press('ArrowRight');
    check((await tab('Changes').getAttribute('aria-selected')) === 'true', 'the tabs do not wrap');
    await page.keyboard.press('End');
    check((await tab('Transcript').getAttribute('aria-selected')) === 'true', 'End did not jump to the last tab');
    await page.keyboard.press('Home');
    check((await tab('Changes').getAttribute('tabindex')) === '0' && (await tab('Walkthrough').getAttribute('tabindex')) === '-1', 'more than the selected tab is in the tab order');

    const number = page.getByRole('button', { name: 'Comment on line 7' });
    await number.waitFor({ timeout: STEP_TIMEOUT_MS });
    await number.focus();
    await page.keyboard.press('Enter');
    const box = page.getByRole('textbox', { name: 'Your comment on line 7' });
    await box.waitFor({ timeout: STEP_TIMEOUT_MS });
    check(await box.evaluate((el) => el === document.activeElement), 'the draft box did not take the focus');
    await page.keyboard.press('Escape');
    await box.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    check((await focusedName(page)) === 'Comment on line 7', `the focus went to ${await focusedName(page)}, not back to the line`);
    await page.keyboard.press('Enter');
    await type(box, 'Return early');
    await page.keyboard.press('Control+Enter');
    await page.getByText('Return early').waitFor({ timeout: STEP_TIMEOUT_MS });
    check((await focusedName(page)) === 'Comment on line 7', 'the focus did not come back after adding the comment');
    await page.getByRole('button', { name: 'Remove your comment on line 7' }).click();
    await page.getByText('Return early').waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
  }],

  ['a failed steer shows its error where it was asked', async ({ page, server, standin }) => {
    await openReview(page, server, standin);
    await standin.control('POST', '/faults', { operation: 'steerTask', fault: '500', times: 1 });
    await page.getByRole('button', { name: 'Fix it: finding 1' }).click();
    const alert = page.getByRole('complementary', { name: 'Review summary' }).getByRole('alert');
    await alert.waitFor({ timeout: STEP_TIMEOUT_MS });
    check((await alert.textContent()).trim() !== '', 'the error says nothing');
    await page.getByRole('button', { name: 'Fix it: finding 2' }).click();
    await page.getByText('Asked the agent to fix it').waitFor({ timeout: STEP_TIMEOUT_MS });
  }],

  ['Ctrl+Enter in a text field does not approve; outside one it delivers and goes back to the session', async ({ page, server, standin }) => {
    const task = await openReview(page, server, standin);
    const approve = page.getByRole('button', { name: 'Approve and deliver branch' });
    await approve.waitFor({ timeout: STEP_TIMEOUT_MS });
    check((await approve.getAttribute('title')) === 'Cmd/Ctrl+Enter', 'the approve button does not name its key');
    const extra = page.getByRole('textbox', { name: 'Anything else for the agent' });
    await type(extra, 'Half a thought');
    await page.keyboard.press('Control+Enter');
    await page.getByRole('button', { name: 'Comment on line 2' }).click();
    await type(page.getByRole('textbox', { name: 'Your comment on line 2' }), 'One more');
    await page.keyboard.press('Control+Enter');
    await page.getByText('One more').waitFor({ timeout: STEP_TIMEOUT_MS });
    check((await delivery(standin, task.id)).status === 'pending', 'a Ctrl+Enter typed in a field approved the delivery');

    await page.getByRole('heading', { name: /^Review: / }).click();
    await page.keyboard.press('Control+Enter');
    await page.waitForFunction((h) => location.hash === h, `#/tasks/${encodeURIComponent(task.id)}`, { timeout: STEP_TIMEOUT_MS });
    const decided = await waitFor('the delivery approved', async () => {
      const a = await delivery(standin, task.id);
      return a.status !== 'pending' ? a : null;
    }, STEP_TIMEOUT_MS);
    check(decided.status === 'approved', `the delivery was ${decided.status}`);
  }],

  ['clear and restore the inbox', async ({ page, server, standin, shots }) => {
    await openApp(page, server, '#/inbox');
    const inbox = page.getByRole('region', { name: 'Inbox' });
    await inbox.getByRole('button', { name: 'Clear…' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'inbox.png') });
    const before = await inbox.locator('.inbox-entry').count();
    const failures = (await standin.api('GET', '/tasks')).tasks.filter((t) => t.state === 'failed').length;
    check(failures > 1, `the demo world has ${failures} failures`);

    // more than one failure: the button asks first, with the failures chosen
    const opener = inbox.getByRole('button', { name: 'Dismiss failures' });
    await opener.click();
    const dialog = page.getByRole('alertdialog', { name: 'Clear the inbox' });
    await dialog.waitFor({ timeout: STEP_TIMEOUT_MS });
    check((await dialog.getByRole('combobox', { name: 'Which items' }).inputValue()) === 'notifications', 'the dialog did not start on the failures');
    await dialog.getByText(`Dismisses ${failures} notifications.`).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'inbox-clear.png') });
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    check(await opener.evaluate((el) => el === document.activeElement), 'the focus did not come back to "Dismiss failures"');

    await inbox.getByRole('button', { name: 'Clear…' }).click();
    await dialog.getByRole('combobox', { name: 'Which items' }).selectOption('notifications');
    await dialog.getByRole('button', { name: `Clear ${failures}` }).click();
    await dialog.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    await waitFor('the failures dismissed', async () => (await standin.api('GET', '/inbox/dismissals')).dismissals.length === failures, STEP_TIMEOUT_MS);
    await waitFor('the failures gone', async () => (await inbox.locator('.inbox-entry').count()) === before - failures, STEP_TIMEOUT_MS);
    check((await inbox.getByRole('button', { name: 'Dismiss failures' }).count()) === 0, '"Dismiss failures" stayed with no failure left');

    await inbox.getByRole('button', { name: `${failures} cleared · Show` }).click();
    await inbox.getByText('Cleared approvals and questions are still pending on their tasks', { exact: false }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'inbox-cleared.png') });
    await inbox.getByRole('button', { name: 'Restore: Update the payment provider SDK' }).click();
    await waitFor('one dismissal fewer', async () => (await standin.api('GET', '/inbox/dismissals')).dismissals.length === failures - 1, STEP_TIMEOUT_MS);
    await inbox.getByRole('button', { name: 'Restore all' }).click();
    await waitFor('every entry back', async () => (await inbox.locator('.inbox-entry').count()) === before, STEP_TIMEOUT_MS);
    check((await standin.api('GET', '/inbox/dismissals')).dismissals.length === 0, 'a dismissal stayed after Restore all');
  }],

  ['an inbox error is shown, and mentions link only web addresses', async ({ page, server, standin }) => {
    await openApp(page, server, '#/inbox');
    const inbox = page.getByRole('region', { name: 'Inbox' });
    const mentions = page.getByRole('region', { name: 'Mentions and comments' });
    await mentions.getByText('A link that is not one.').waitFor({ timeout: STEP_TIMEOUT_MS });
    const hrefs = await mentions.getByRole('link').evaluateAll((links) => links.map((a) => a.getAttribute('href')));
    check(hrefs.length > 0 && hrefs.every((h) => /^https:\/\//.test(h)), `the mention links are ${JSON.stringify(hrefs)}`);

    await standin.control('POST', '/faults', { operation: 'dismissInbox', fault: '500', times: 1 });
    await inbox.getByRole('button', { name: 'Dismiss: Fix the flaky checkout test' }).click();
    await inbox.getByRole('alert').first().waitFor({ timeout: STEP_TIMEOUT_MS });
    check((await standin.api('GET', '/inbox/dismissals')).dismissals.length === 0, 'the failed dismissal was kept');

    await mentions.getByRole('button', { name: 'Reply…' }).first().click();
    await type(mentions.getByRole('textbox', { name: 'Reply to @kim.example' }), 'Yes, on phones too');
    await mentions.getByRole('button', { name: 'Ask to send' }).click();
    await mentions.getByText('Reply waiting for approval above (unless a rule allows it).').waitFor({ timeout: STEP_TIMEOUT_MS });
    check_standin_log(standin);
  }],
];

// Through the emulated shell, under its content policy: the same comment, steer and approval.
const SHELL_CASES = CASES.filter(([name]) => name.startsWith('comment on a line') || name.startsWith('Ctrl+Enter'));

async function run() {
  const env = { VANTREL_STANDIN_WORLD: 'demo' };
  const direct = await run_app_cases(CASES, { env });
  const shell = await run_app_cases(SHELL_CASES, {
    env,
    mode: 'shell',
    csp: true,
    init: async (context) => {
      await context.addInitScript(() => {
        window.__VANTREL_SHELL__ = Object.freeze({ version: '0.0.0', target: 'x86_64-unknown-linux-gnu', commit: 'e2e', builtAt: '2026-01-01T00:00:00Z' });
      });
    },
  });
  return [...direct, ...shell];
}

exit_with(run);
