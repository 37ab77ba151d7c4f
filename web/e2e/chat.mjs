// Browser test of the chat view against the stand-in's demo world, in
// Debian's Chromium: a new chat streamed and stopped, renamed and deleted, a
// mail draft to a new recipient saved, a chat that is not there, and a chat's
// files saved and opened through the emulated shell (downloaded, never opened,
// in a plain browser).
//
//   node e2e/chat.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

import { STEP_MS, check, check_standin_log } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';
import { openApp } from './lib/open-app.mjs';

const STEP_TIMEOUT_MS = STEP_MS;
const T = { timeout: STEP_TIMEOUT_MS };
const OFFSITE = 'demo-chat-offsite';

const hashMatches = (page, pattern) => page.waitForFunction((p) => new RegExp(p).test(location.hash), pattern.source, T);
const composer = (page) => page.getByRole('textbox', { name: /^(Message|New chat)$/ });

async function newChat(page, server) {
  await openApp(page, server, '#/');
  await page.getByRole('tab', { name: 'Chat', exact: true }).click();
  await page.getByRole('heading', { name: 'Ask anything' }).waitFor(T);
}

async function send(page, text) {
  const box = composer(page);
  await box.click();
  await box.pressSequentially(text, { delay: 15 });
  await page.keyboard.press('Enter');
}

const SHELL_CASES = [
  ['a new chat streams its reply by keyboard and Stop cuts it', async ({ page, server, shots }) => {
    await newChat(page, server);
    // The model list by keyboard: open it, walk to Codex and back to Claude Sonnet.
    const model = page.getByRole('button', { name: /^Model: .*\. Change$/ });
    await model.focus();
    await page.keyboard.press('Enter');
    const list = page.getByRole('listbox', { name: 'Models' });
    // Keys go on once the list holds the focus, as they would for a person who sees it open.
    const focusInList = () => page.waitForFunction(() => document.activeElement?.matches('[role="listbox"] [role="option"]'), null, T);
    await list.waitFor(T);
    await focusInList();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.getByRole('button', { name: 'Model: Codex. Change' }).waitFor(T);
    check(await page.getByRole('button', { name: 'Thinking: Normal' }).isDisabled(), 'a model with one thinking level offers a choice');
    await page.keyboard.press('Enter');
    await list.waitFor(T);
    await focusInList();
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Enter');
    await page.getByRole('button', { name: 'Model: Claude Sonnet. Change' }).waitFor(T);
    check(await list.count() === 0, 'the model list stayed open after the pick');

    await send(page, 'Tell me a long story');
    await hashMatches(page, /^#\/chats\/chat-\d+$/);
    const stop = page.getByRole('button', { name: 'Stop' });
    await stop.waitFor(T);
    await page.getByText('Here is what I found.').waitFor(T);
    await page.screenshot({ path: join(shots, 'chat-streaming.png') });
    await stop.click();
    await page.getByText('(stopped)').waitFor(T);
    await page.getByRole('button', { name: 'Send' }).waitFor(T);
    check(await page.getByText('Paragraph 30 goes on').count() === 0, 'the stopped reply still grew to its end');
  }],

  ['rename and delete a chat through its menu', async ({ page, server, standin }) => {
    const { chat } = await standin.api('POST', '/chats', { text: 'Notes for the trip', model: 'claude:sonnet' });
    await waitFor('the reply', async () => !(await standin.api('GET', `/chats/${chat.id}`)).chat.replying);
    await openApp(page, server, `#/chats/${chat.id}`);
    await page.getByRole('heading', { name: 'Notes for the trip' }).waitFor(T);
    const asked = [];
    page.on('dialog', (dialog) => {
      asked.push(`${dialog.type()}: ${dialog.message()}`);
      void dialog.dismiss();
    });
    const more = page.getByRole('button', { name: 'More for this chat' });
    await more.click();
    await page.getByRole('menu', { name: 'More for this chat' }).waitFor(T);
    await page.getByRole('menuitem', { name: 'Rename' }).click();
    // The page's own dialog: its entry is labelled, holds the title and takes the typing.
    const rename = page.getByRole('alertdialog', { name: 'Rename the chat' });
    const entry = rename.getByRole('textbox', { name: 'Chat name' });
    await entry.waitFor(T);
    check((await entry.inputValue()) === 'Notes for the trip', `the entry held ${await entry.inputValue()}`);
    await page.keyboard.type('Trip notes');
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Trip notes' }).waitFor(T);
    // By keyboard: the menu takes the focus; End reaches Delete. Enter in the dialog is on Cancel.
    await more.focus();
    await page.keyboard.press('Enter');
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    const remove = page.getByRole('alertdialog', { name: 'Delete "Trip notes" and its messages?' });
    await remove.waitFor(T);
    await page.keyboard.press('Enter');
    await remove.waitFor({ ...T, state: 'detached' });
    await page.getByRole('heading', { name: 'Trip notes' }).waitFor(T);
    await more.focus();
    await page.keyboard.press('Enter');
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await remove.getByRole('button', { name: 'Delete' }).click();
    await page.getByRole('heading', { name: 'Ask anything' }).waitFor(T);
    check(asked.length === 0, `the browser was asked: ${asked.join('; ')}`);
    const left = (await standin.api('GET', '/chats?archived=include')).chats;
    check(!left.some((c) => c.id === chat.id), 'the chat is still there');
  }],

  ['a mail draft to a new recipient asks first and is saved', async ({ page, server, shots }) => {
    await openApp(page, server, `#/chats/${OFFSITE}`);
    await page.getByRole('heading', { name: 'Plan the team offsite' }).waitFor(T);
    await send(page, 'Write an email about the plan');
    const card = page.getByRole('group', { name: 'Email draft' });
    await card.getByText('New recipient:').waitFor(T);
    await card.getByText('Written after reading mail from: support').waitFor(T);
    await page.screenshot({ path: join(shots, 'chat-mail-draft.png') });
    await card.getByRole('button', { name: 'Save as draft' }).click();
    await card.getByText('This goes to someone new (new.person@example.invalid). Save it as a draft anyway? Nothing is sent.').waitFor(T);
    const yes = card.getByRole('button', { name: 'Yes, save it' });
    check(await yes.evaluate((el) => el === document.activeElement), 'the question does not take the focus');
    await page.keyboard.press('Enter');
    await card.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    await page.getByText('Saved "Offsite plan" as a draft in support').waitFor(T);
  }],

  ['a chat that is not there says so', async ({ page, server }) => {
    await openApp(page, server, '#/chats/no-such-chat');
    await page.getByRole('heading', { name: 'Chat not found' }).waitFor(T);
    await page.getByText('No chat no-such-chat').waitFor(T);
  }],

  ['Make this a task hands the chat to the Solo tab as a draft', async ({ page, server }) => {
    await openApp(page, server, `#/chats/${OFFSITE}`);
    await page.getByRole('button', { name: 'Make this a task' }).click();
    const menu = page.getByRole('menu', { name: 'Make this a task' });
    await menu.getByText('Opens a new request with this conversation as the brief.', { exact: false }).waitFor(T);
    await menu.getByRole('menuitem', { name: 'Solo: one agent' }).click();
    await page.getByRole('tab', { name: 'Solo', exact: false, selected: true }).first().waitFor(T);
    const box = page.getByRole('form', { name: 'New task' }).locator('textarea[data-vantrel-prompt]');
    await page.waitForFunction(() => document.querySelector('form[aria-label="New task"] textarea')?.value.startsWith('From a chat:'), null, T);
    check((await box.inputValue()).includes('Me: Write the offsite plan to a file'), 'the draft lacks the first message');
  }],

  ['a chat file is saved and opened through the shell; a script is never opened', async ({ page, server, shots, standin }) => {
    await openApp(page, server, `#/chats/${OFFSITE}`);
    const files = page.getByRole('region', { name: 'Files (2)' }).first();
    await files.waitFor(T);
    check(await files.getByRole('button', { name: 'Open run.sh' }).count() === 0, 'run.sh is offered for opening');
    await page.screenshot({ path: join(shots, 'chat-offsite.png') });
    await files.getByRole('button', { name: 'Save run.sh' }).click();
    await files.getByText(/^Saved to .*\/Downloads\/run\.sh$/).waitFor(T);
    await files.getByRole('button', { name: 'Open plan.md' }).click();
    await waitFor('the opened file', () => server.shellState.opened.length > 0);
    const [saved] = server.shellState.saved;
    check(saved?.path === `/api/v1/chats/${OFFSITE}/file?name=run.sh`, `the shell saved ${saved?.path}`);
    check(saved.text.startsWith('#!/bin/sh'), 'the saved bytes are not the script');
    const [opened] = server.shellState.opened;
    check(opened.path === `/api/v1/chats/${OFFSITE}/file?name=plan.md` && opened.text.startsWith('# Offsite'), `the shell opened ${opened.path}`);
    check_standin_log(standin);
  }],
];

const BROWSER_CASES = [
  ['in a browser a chat file downloads its bytes and has no Open', async ({ page, server }) => {
    await openApp(page, server, `#/chats/${OFFSITE}`);
    const files = page.getByRole('region', { name: 'Files (2)' }).first();
    await files.waitFor(T);
    check(await files.getByRole('button', { name: /^Open / }).count() === 0, 'a browser offers Open');
    const [download] = await Promise.all([page.waitForEvent('download', T), files.getByRole('button', { name: 'Save plan.md' }).click()]);
    check(download.suggestedFilename() === 'plan.md', `downloaded as ${download.suggestedFilename()}`);
    const text = await readFile(await download.path(), 'utf8');
    check(text.startsWith('# Offsite'), `the download holds ${JSON.stringify(text.slice(0, 40))}`);
  }],
];

async function run() {
  const env = { VANTREL_STANDIN_WORLD: 'demo', VANTREL_STANDIN_STEP_MS: '150' };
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
  const browser = await run_app_cases(BROWSER_CASES, { env });
  return [...shell, ...browser];
}

exit_with(run);
