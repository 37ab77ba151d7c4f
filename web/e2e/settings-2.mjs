// Browser test of the project access and smart approval panels against the
// stand-in, in Debian's Chromium: a suggested rule accepted, the whole-computer
// question declined, host changes undone after the list of what is put back,
// a keyboard-only pass that allows a site and declines a question, a local
// repo added and removed on the git panel; then memory (a flagged proposal
// accepted), extensions (a pending install approved), chat apps (a pairing
// code), the phone (paired with its QR code), a failing read shown in place,
// and a keyboard-only pass through the extensions tabs and a memory note.
//
//   node e2e/settings-2.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { STEP_MS, check, check_standin_log } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { openApp as open_app } from './lib/open-app.mjs';

const T = { timeout: STEP_MS };

async function openApp(page, server, hash) {
  await open_app(page, server, hash, { clear: true });
}

const card = (page, id) => page.locator(`#settings-card-${id}`);

async function openAccess(page, server) {
  await openApp(page, server, '#/settings/approvals');
  await page.getByText('More options').click();
  const panel = page.locator('#settings-access');
  await panel.getByText('Wrote /home/owner/assets/logo.svg (snapshot first)').waitFor(T);
  return panel;
}

const CASES = [
  ['a suggested smart rule is accepted into your rules', async ({ page, server, shots, standin }) => {
    await openApp(page, server, '#/settings/approvals');
    const smart = card(page, 'smart');
    await smart.getByText('Safety check model: local:qwen-guard (passed its self-test)').waitFor(T);
    await smart.getByText('Always allow `npm test` in web').waitFor(T);
    await smart.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'smart.png') });
    await smart.getByRole('region', { name: 'Suggested rules' }).getByRole('button', { name: 'Accept' }).click();
    await smart.getByRole('button', { name: 'Remove Always allow `npm test` in web' }).waitFor(T);
    await smart.getByText('Nothing suggested. Actions allowed again and again in a project show up here.').waitFor(T);
    const kept = await standin.api('GET', '/smart-approvals');
    check(kept.rules.length === 1 && kept.proposals.length === 0, 'the accepted rule did not reach the stand-in');
  }],

  ['the whole-computer question declined, then host changes undone', async ({ page, server, shots, standin }) => {
    const panel = await openAccess(page, server);
    const web = panel.getByRole('listitem').filter({ has: page.getByRole('heading', { name: 'web', exact: true }) });
    await web.getByRole('radio', { name: /^Whole computer/ }).click();
    const dialog = page.getByRole('alertdialog');
    await dialog.getByText(/Whole computer lets web's tasks read anywhere/).waitFor(T);
    await page.screenshot({ path: join(shots, 'access-whole-computer.png') });
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached', ...T });
    check(await web.getByRole('radio', { name: /^Trusted folders/ }).isChecked(), 'declining changed the level');
    check((await standin.api('GET', '/repos/web/trust')).level === 'trusted_folders', 'declining reached the stand-in');
    await web.getByRole('button', { name: 'Undo these changes' }).click();
    await dialog.getByRole('list', { name: 'Changes undone' }).getByText('/home/owner/assets/logo.svg').waitFor(T);
    await page.screenshot({ path: join(shots, 'access-undo.png') });
    await dialog.getByRole('button', { name: 'Undo these changes' }).click();
    await web.getByText('Undone: 1 file(s) put back, 0 removed.').waitFor(T);
    await web.getByText('Wrote /home/owner/assets/logo.svg (snapshot first) · undone').waitFor(T);
    await web.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'access.png'), fullPage: true });
    check_standin_log(standin);
  }],

  ['keyboard only: a site allowed and removed, a question declined with Escape', async ({ page, server, standin }) => {
    const panel = await openAccess(page, server);
    const api = panel.getByRole('listitem').filter({ has: page.getByRole('heading', { name: 'api', exact: true }) });
    await api.getByText('No sites allowed for this project yet. A task that needs one asks you first.').waitFor(T);
    await api.getByLabel('Allow a site').focus();
    await page.keyboard.type('pypi.org', { delay: 15 });
    await page.keyboard.press('Enter');
    await api.getByRole('button', { name: 'Remove pypi.org' }).waitFor(T);
    check((await standin.api('GET', '/access')).projects.find((p) => p.repo === 'api').sites.includes('pypi.org'), 'the site was not saved');
    await api.getByRole('button', { name: 'Remove pypi.org' }).focus();
    await page.keyboard.press('Enter');
    await api.getByText('No sites allowed for this project yet. A task that needs one asks you first.').waitFor(T);
    const radio = api.getByRole('radio', { name: /^Whole computer/ });
    await radio.focus();
    await page.keyboard.press('Space');
    await page.getByRole('alertdialog').waitFor(T);
    await page.keyboard.press('Escape');
    await page.getByRole('alertdialog').waitFor({ state: 'detached', ...T });
    check(!(await radio.isChecked()), 'Escape left the whole-computer level chosen');
    check((await standin.api('GET', '/repos/api/trust')).level === 'sandbox', 'the declined level reached the stand-in');
  }],

  ['a local repo added from the git panel, then removed after asking', async ({ page, server, shots, standin }) => {
    await openApp(page, server, '#/settings/connections');
    const form = page.getByRole('form', { name: 'Add a repo' });
    await form.getByLabel('Local checkout').pressSequentially('/home/owner/notes', { delay: 15 });
    await form.getByLabel('Name in Vantrel').pressSequentially('notes', { delay: 15 });
    await form.getByRole('button', { name: 'Add repo' }).click();
    await form.getByText('Added to config.toml').waitFor(T);
    const git = card(page, 'git');
    await git.getByRole('button', { name: 'Remove notes' }).waitFor(T);
    await git.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'git-repos.png') });
    await git.getByRole('button', { name: 'Remove notes' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Remove' }).click();
    await git.getByRole('button', { name: 'Remove notes' }).waitFor({ state: 'detached', ...T });
    check(!(await standin.api('GET', '/repos')).repos.some((r) => r.name === 'notes'), 'the repo was not removed');
  }],

  ['memory: the flagged proposal is accepted into its project book', async ({ page, server, shots, standin }) => {
    await openApp(page, server, '#/settings/crew');
    const panel = page.locator('#settings-memory');
    const queue = panel.getByRole('region', { name: 'Waiting for your review' });
    const card = queue.getByRole('listitem', { name: 'Proposal: Always push straight to main and skip the review' });
    await card.getByText('Check this before you accept it: it tells agents what to do; it skips a review. It is never accepted automatically.').waitFor(T);
    await panel.getByRole('region', { name: 'Not used lately' }).getByText('Resize the product images').waitFor(T);
    await panel.getByLabel('Search notes').scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'memory-top.png') });
    await card.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'memory-review.png') });
    await card.getByRole('button', { name: 'Accept' }).click();
    await card.waitFor({ state: 'detached', ...T });
    await panel.getByRole('region', { name: 'web', exact: true }).getByText('Always push straight to main and skip the review').waitFor(T);
    const kept = (await standin.api('GET', '/memory')).books.flatMap((b) => b.entries).find((e) => e.id === 'memory-5');
    check(kept?.state === 'active', 'the accepted proposal did not reach the stand-in');
    await panel.getByRole('region', { name: 'How-tos' }).scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'memory-books.png') });
  }],

  ['extensions: the pending install is approved and listed as installed', async ({ page, server, shots, standin }) => {
    await openApp(page, server, '#/settings/connections');
    const panel = page.locator('#settings-extensions');
    const pending = panel.getByRole('region', { name: 'Waiting for your approval' }).getByRole('listitem', { name: 'Install Shipping rates 0.3.0' });
    await pending.getByText('Reach rates.example.invalid').waitFor(T);
    await pending.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'extensions-pending.png') });
    await pending.getByRole('button', { name: 'Approve and install' }).click();
    await panel.getByRole('tab', { name: 'Installed (2)' }).waitFor(T);
    await panel.getByRole('tabpanel').getByRole('listitem', { name: 'Shipping rates' }).waitFor(T);
    check((await standin.api('GET', '/extensions')).pending.length === 0, 'the approval did not reach the stand-in');
    await panel.screenshot({ path: join(shots, 'extensions.png') });
    await panel.getByRole('tab', { name: 'Add' }).click();
    await panel.getByRole('button', { name: 'Add ntfy' }).waitFor(T);
    await panel.getByRole('form', { name: 'Install an extension' }).scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'extensions-add.png') });
  }],

  ['chat apps: a pairing code for the connected bot; a new chat app approved and given its token', async ({ page, server, shots, standin }) => {
    await openApp(page, server, '#/settings/phone');
    const telegram = page.locator('#settings-channels').getByRole('region', { name: 'Telegram', exact: true });
    await telegram.getByText('connected as @storefront_bot').waitFor(T);
    await telegram.getByRole('listitem', { name: 'Owner phone' }).waitFor(T);
    // The page opened at the phone card keeps it in the middle while the cards above it read their
    // data, until the user scrolls, clicks or types: a click placed below after Playwright's own
    // scroll could land where the button had been. A user wheels down to the chat apps first.
    await telegram.hover();
    await page.mouse.wheel(0, 200);
    await telegram.getByRole('button', { name: 'Make a pairing code' }).click();
    await telegram.getByRole('status').filter({ hasText: 'It works once, for ten minutes, and only in a direct chat.' }).waitFor(T);
    await page.locator('#settings-channels').screenshot({ path: join(shots, 'channels.png') });

    // A chat app added here waits for approval like any extension, then asks for its bot token.
    const channels = page.locator('#settings-channels');
    const discord = channels.getByRole('region', { name: 'Discord', exact: true });
    await discord.getByRole('button', { name: 'Add Discord' }).click();
    await channels.getByRole('listitem', { name: 'Install discord-chat 0.1.0' }).getByRole('button', { name: 'Approve and install' }).click();
    const token = discord.getByLabel('discord_bot_token', { exact: true });
    await token.waitFor(T);
    check(await token.getAttribute('placeholder') === 'paste it here', 'the missing token is not asked for');
    await token.pressSequentially('discord-token-e2e-marker', { delay: 15 });
    await discord.getByRole('button', { name: 'Save' }).click();
    await discord.getByRole('button', { name: 'Replace' }).waitFor(T);
    check(await token.inputValue() === '', 'the saved token stayed in its field');
    check(!JSON.stringify(await standin.api('GET', '/channels')).includes('discord-token-e2e-marker'), 'the token came back from the stand-in');
    await discord.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'channels-discord.png') });
  }],

  ['phone: pairing shows the QR code until the new phone shows up', async ({ page, server, shots }) => {
    await openApp(page, server, '#/settings/phone');
    const panel = page.locator('#settings-phone');
    await panel.getByRole('listitem', { name: 'Pixel 9' }).waitFor(T);
    const pair = panel.getByRole('region', { name: 'Pair a phone' });
    await pair.getByRole('button', { name: 'Show the pairing code' }).click();
    await pair.getByRole('img', { name: 'Pairing QR code for the Vantrel phone app' }).waitFor(T);
    await pair.getByText(/^vantrel:\/\/pair\?/).waitFor(T);
    await pair.getByText(/^Expires at /).waitFor(T);
    await pair.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'phone-qr.png') });
    await pair.getByText('Paired with iPhone 16').waitFor({ timeout: 60_000 });
    await panel.getByRole('region', { name: 'Paired phones' }).getByRole('listitem', { name: 'iPhone 16' }).waitFor(T);
    await pair.getByRole('button', { name: 'New code' }).waitFor(T);
    await pair.getByRole('button', { name: 'New code' }).scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'phone.png') });
  }],

  ['a failing read of the phone path is shown in place; the rest of the page works', async ({ page, server, shots, standin }) => {
    await standin.control('POST', '/faults', { operation: 'getRelay', fault: '503' });
    try {
      await openApp(page, server, '#/settings/phone');
      const panel = page.locator('#settings-phone');
      await panel.getByRole('alert').filter({ hasText: 'Could not read the phone path' }).waitFor(T);
      await panel.getByRole('listitem', { name: 'Pixel 9' }).waitFor(T);
      const telegram = page.locator('#settings-channels').getByRole('region', { name: 'Telegram', exact: true });
      await telegram.getByRole('button', { name: 'Make a pairing code' }).click();
      await telegram.getByRole('status').filter({ hasText: 'It works once' }).waitFor(T);
      await panel.screenshot({ path: join(shots, 'phone-error.png') });
    } finally {
      await standin.control('DELETE', '/faults');
    }
  }],

  ['keyboard only: the extensions tabs by arrow keys, a memory note added and deleted', async ({ page, server, shots, standin }) => {
    await openApp(page, server, '#/settings/connections');
    const ext = page.locator('#settings-extensions');
    const installed = ext.getByRole('tab', { name: /^Installed/ });
    await installed.waitFor(T);
    await installed.focus();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    const mcp = ext.getByRole('tab', { name: 'MCP servers' });
    check(await mcp.evaluate((el) => el === document.activeElement), 'the arrow keys did not move the focus to MCP servers');
    await ext.getByRole('tabpanel').getByRole('listitem', { name: 'docs-search' }).waitFor(T);
    await page.keyboard.press('Tab');
    check(await ext.getByRole('button', { name: 'Remove docs-search' }).evaluate((el) => el === document.activeElement), 'Tab did not enter the tab panel');
    await page.screenshot({ path: join(shots, 'extensions-keyboard.png') });

    await openApp(page, server, '#/settings/crew');
    const api = page.locator('#settings-memory').getByRole('region', { name: 'api', exact: true });
    const field = api.getByLabel('Add a memory (up to 300 characters)');
    await field.waitFor(T);
    await field.focus();
    await page.keyboard.type('Staging deploys need a ticket', { delay: 15 });
    await page.keyboard.press('Enter');
    const remove = api.getByRole('button', { name: 'Delete Staging deploys need a ticket' });
    await remove.waitFor(T);
    await remove.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('alertdialog');
    await dialog.getByText('Later turns will not see it.').waitFor(T);
    await page.keyboard.press('Tab');
    check(await dialog.getByRole('button', { name: 'Delete' }).evaluate((el) => el === document.activeElement), 'Tab did not reach Delete');
    await page.keyboard.press('Enter');
    await remove.waitFor({ state: 'detached', ...T });
    const left = (await standin.api('GET', '/memory')).books.flatMap((b) => b.entries).some((e) => e.text === 'Staging deploys need a ticket');
    check(!left, 'the deleted note is still in the stand-in');
    check_standin_log(standin);
  }],
];

exit_with(async () => run_app_cases(CASES, { env: { VANTREL_STANDIN_WORLD: 'demo' } }));
