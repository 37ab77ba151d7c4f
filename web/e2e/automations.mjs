// Browser test of the outward screens against the stand-in's demo world, in
// Debian's Chromium: automations (a dry run, both mailbox sign-ins, a refused
// foreign address, a failed test), shipping, guests, tickets (a reply edited
// and approved, a ticket made by keyboard, tagged and escalated, a refused
// escalation), and a screenshot of each screen.
//
//   node e2e/automations.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

import { STEP_MS, check } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';
import { LAYOUT_CHOSEN, openApp as open_app } from './lib/open-app.mjs';

const T = STEP_MS;

async function openApp(page, server, hash, ready) {
  await open_app(page, server, hash, { storage: LAYOUT_CHOSEN });
  await ready.waitFor({ timeout: T });
}

const type = (locator, text) => locator.pressSequentially(text, { delay: 15 });

const CASES = [
  ['automations: list, pause and resume, a dry run over the last emails and a pasted one', async ({ page, server, shots }) => {
    await openApp(page, server, '#/automations', page.getByRole('heading', { name: 'Automations', level: 1 }));
    await page.getByText('5 automations · 1 paused by a limit · 1 paused · 1 off').waitFor({ timeout: T });
    const card = page.getByRole('article', { name: 'invoices' });
    await card.getByText('Email from billing@acme.example.invalid, accounts@acme.example.invalid +1 more → Task + Reply (asks you)').waitFor({ timeout: T });
    check(await page.getByRole('article', { name: 'old-forward' }).getByRole('button', { name: /^(Pause|Resume) / }).count() === 0,
      'an automation off in config.toml offers a toggle');
    await page.screenshot({ path: join(shots, 'automations-list.png'), fullPage: true });

    await card.getByRole('button', { name: 'Pause invoices' }).click();
    await card.getByRole('button', { name: 'Resume invoices' }).click();
    await card.getByRole('button', { name: 'Pause invoices' }).waitFor({ timeout: T });

    await card.getByRole('button', { name: 'invoices', exact: true }).click();
    await page.waitForFunction(() => location.hash === '#/automations/invoices', null, { timeout: T });
    await page.getByText('When an email arrives in INBOX of mailbox “work” from billing@acme.example.invalid, accounts@acme.example.invalid or anyone at suppliers.example.invalid, and the sender’s domain passes DMARC.').waitFor({ timeout: T });
    // The waiting and the failed runs open at first; unmatched ones hide until asked.
    await page.getByRole('button', { name: 'Review the email to send' }).waitFor({ timeout: T });
    check(await page.locator('details.auto-run').count() === 6, 'the run history does not hide the unmatched run');
    await page.getByLabel('Show emails that matched nothing').check();
    await page.getByText('Not matched').first().waitFor({ timeout: T });

    await page.getByRole('button', { name: 'Test' }).click();
    await page.getByRole('button', { name: 'Run the test' }).click();
    const results = page.getByRole('list', { name: 'Test results' });
    await results.waitFor({ timeout: T });
    check(await results.getByText('Would run', { exact: true }).count() === 2, 'two of the five seeded emails should run');
    await results.getByText('Sender not allowed: stranger@elsewhere.example.invalid is not listed').first().waitFor({ timeout: T });
    await page.screenshot({ path: join(shots, 'automations-test.png'), fullPage: true });

    await page.getByLabel('A pasted email').check();
    const run = page.getByRole('button', { name: 'Run the test' });
    check(await run.isDisabled(), 'an empty paste can run');
    await type(page.getByLabel(/The raw email, headers included/), 'From: ops@suppliers.example.invalid\nSubject: Lunch\n\nHi');
    await run.click();
    await results.getByText('Condition not met: subject contains "invoice" (subject is “Lunch”)').waitFor({ timeout: T });
  }],

  ['automations: a failed test shows its message and a missing automation says so', async ({ page, server, standin }) => {
    await openApp(page, server, '#/automations/nothing-here', page.getByText('There is no automation called “nothing-here” in config.toml.'));
    await openApp(page, server, '#/automations/invoices', page.getByRole('heading', { name: 'invoices' }));
    await standin.control('POST', '/faults', { operation: 'testAutomation', fault: '500', times: 1 });
    await page.getByRole('button', { name: 'Test' }).click();
    await page.getByRole('button', { name: 'Run the test' }).click();
    await page.getByText(/^The test did not run: /).waitFor({ timeout: T });
  }],

  ['mailboxes: a device code for Microsoft, a browser sign-in finished by a pasted address, sign-out', async ({ page, server, shots }) => {
    await openApp(page, server, '#/automations', page.getByRole('heading', { name: 'Mailboxes' }));
    const work = page.locator('.auto-signin[data-mailbox="work"]');
    const owner = page.locator('.auto-signin[data-mailbox="owner"]');
    check(await owner.getByRole('button', { name: 'Use a code instead' }).count() === 0, 'a Google mailbox offers a device code');

    await work.getByRole('button', { name: 'Sign out me@work.example.invalid' }).click();
    const dialog = page.getByRole('alertdialog');
    await dialog.getByText('Its automations stop until you sign in again.').waitFor({ timeout: T });
    await dialog.getByRole('button', { name: 'Sign out' }).click();
    await work.getByText('Not signed in').waitFor({ timeout: T });
    await work.getByRole('button', { name: 'Use a code instead' }).click();
    await work.getByText('WDJB-MJHT').waitFor({ timeout: T });
    await page.screenshot({ path: join(shots, 'automations-device.png') });
    await work.getByText('Signed in as me@work.example.invalid.').waitFor({ timeout: T });

    await owner.getByRole('button', { name: 'Sign in with Google' }).click();
    const link = owner.getByRole('link', { name: 'Open the Google sign-in page' });
    const url = await link.getAttribute('href');
    const field = owner.getByLabel('If the browser ends on a page that cannot be reached, paste its address');
    // another sign-in's address is refused beside the field as it is typed, and Finish stays off
    await type(field, 'http://127.0.0.1:8123/?code=1&state=someone-else');
    await owner.getByText('That address belongs to another sign-in; start again.').waitFor({ timeout: T });
    check(await owner.getByRole('button', { name: 'Finish' }).isDisabled(), "Finish is on for another sign-in's address");
    await field.fill('');
    await type(field, `http://127.0.0.1:8123/?code=1&state=${new URL(url).searchParams.get('state')}`);
    await owner.getByRole('button', { name: 'Finish' }).click();
    await owner.getByText('Signed in as owner@example.invalid.').waitFor({ timeout: T });

    const caps = page.locator('.auto-capability[data-mailbox="work"]');
    await caps.getByRole('button', { name: 'Check work' }).click();
    await caps.getByText('This sign-in can’t').waitFor({ timeout: T });
    await page.screenshot({ path: join(shots, 'automations-mailboxes.png'), fullPage: true });
  }],

  ['shipping: a deploy advances as the lists refresh; a failed load offers Try again', async ({ page, server, shots, standin }) => {
    await openApp(page, server, '#/ship', page.getByRole('heading', { name: 'Builds & deploys' }));
    const deploy = page.locator('[data-deploy="deploy-3"]');
    await deploy.getByRole('button', { name: 'Deploy web → prod a1b2c3d' }).waitFor({ timeout: T });
    await page.getByText('GitHub Actions · asks every time · now 9f8e7d6').waitFor({ timeout: T });
    await page.getByText('web HEAD c0ffee0').waitFor({ timeout: T });
    await page.screenshot({ path: join(shots, 'ship.png'), fullPage: true });
    await deploy.getByText('Health check passed: GET / answered 200 in 84 ms').waitFor({ timeout: 60_000 });
    check(await deploy.getByText('succeeded', { exact: true }).count() === 1, 'the deploy did not reach succeeded');

    await standin.control('POST', '/faults', { operation: 'listBuilds', fault: '500' });
    await page.getByText(/^Could not load builds and deploys: /).waitFor({ timeout: T });
    check(await deploy.count() === 1, 'a failed refresh dropped the last lists');
    await standin.control('DELETE', '/faults');
    await page.getByRole('button', { name: 'Try again' }).click();
    await page.getByText(/^Could not load builds and deploys: /).waitFor({ state: 'detached', timeout: T });
  }],

  ['guests: invite with a QR code and Copy link, Claude shared only for the exact name, Escape returns focus', async ({ page, context, server, shots, standin }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
    await openApp(page, server, '#/guests', page.getByRole('heading', { name: 'Guests', level: 1 }));
    await page.getByRole('article', { name: 'Kim' }).getByText('#2', { exact: false }).waitFor({ timeout: T });
    await page.screenshot({ path: join(shots, 'guests.png'), fullPage: true });

    const invite = page.getByRole('button', { name: 'Invite a friend' });
    await invite.click();
    let dialog = page.getByRole('alertdialog');
    await dialog.getByRole('heading', { name: 'Invite a friend' }).waitFor({ timeout: T });
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', timeout: T });
    check(await invite.evaluate((el) => el === document.activeElement), 'Escape did not return the focus to "Invite a friend"');

    await invite.click();
    await type(dialog.getByLabel('Their name'), 'Noor');
    await page.keyboard.press('Enter');
    dialog = page.getByRole('alertdialog');
    await dialog.getByRole('heading', { name: 'Invite for Noor' }).waitFor({ timeout: T });
    const qr = dialog.getByRole('img', { name: 'Invite QR code for Noor' });
    const link = (await dialog.locator('code').textContent()).trim();
    const shot = join(shots, 'guests-invite-qr.png');
    await qr.screenshot({ path: shot });
    await page.screenshot({ path: join(shots, 'guests-invite.png') });
    // Binary mode: the symbol's bytes as they are, with no line break added.
    const read = execFileSync('/usr/bin/zbarimg', ['--raw', '-q', '-Sbinary', shot], { stdio: ['ignore', 'pipe', 'ignore'] });
    check(read.equals(Buffer.from(link, 'utf8')), `zbarimg read ${read.toString('latin1')}, not the invite link`);
    await dialog.getByRole('button', { name: 'Copy link' }).click();
    await dialog.getByText('Copied').waitFor({ timeout: T });
    check(await page.evaluate(() => navigator.clipboard.readText()) === link, 'Copy link did not put the link on the clipboard');
    await dialog.getByRole('button', { name: 'Done' }).click();
    await page.getByRole('article', { name: 'Noor' }).waitFor({ timeout: T });

    const sam = page.getByRole('article', { name: 'Sam' });
    await sam.getByRole('button', { name: 'Share my Claude with Sam' }).click();
    dialog = page.getByRole('alertdialog');
    const field = dialog.getByLabel('Type “Sam” to confirm');
    await type(field, 'sam');
    await dialog.getByRole('button', { name: 'Share my Claude' }).click();
    await dialog.getByText('Type “Sam” exactly to confirm').waitFor({ timeout: T });
    await field.fill('');
    await type(field, 'Sam');
    await dialog.getByRole('button', { name: 'Share my Claude' }).click();
    await sam.getByText('Claude: your subscription').waitFor({ timeout: T });

    await standin.control('POST', '/faults', { operation: 'pauseGuest', fault: '500', times: 1 });
    await sam.getByRole('button', { name: 'Pause Sam' }).click();
    await page.locator('.screen-alert[role="alert"]').waitFor({ timeout: T });
    await sam.getByRole('button', { name: 'Pause Sam' }).click();
    await sam.getByText('paused', { exact: true }).waitFor({ timeout: T });
  }],

  ['tickets: filter, edit the waiting reply and approve it by keyboard, a note, a failed update', async ({ page, server, shots, standin }) => {
    await openApp(page, server, '#/tickets', page.getByRole('heading', { name: 'Tickets', level: 1 }));
    await page.getByText(/ · 1 reply to approve$/).waitFor({ timeout: T });
    await page.getByLabel('Status').selectOption('all');
    await page.getByRole('button', { name: '#1005 Thanks for the quick fix' }).waitFor({ timeout: T });
    await page.screenshot({ path: join(shots, 'tickets.png'), fullPage: true });
    await page.getByRole('button', { name: '#1002 Refund for a double charge' }).click();
    await page.getByRole('heading', { name: '#1002 Refund for a double charge' }).waitFor({ timeout: T });
    const reply = page.getByRole('region', { name: 'Reply to approve' });
    const text = reply.getByLabel('The email’s text (edit it before sending)');
    await text.waitFor({ timeout: T });
    await page.screenshot({ path: join(shots, 'ticket.png'), fullPage: true });
    await text.press('End');
    await text.pressSequentially(' Sorry for the trouble.', { delay: 15 });
    const send = reply.getByRole('button', { name: 'Save and send' });
    await send.focus();
    await page.keyboard.press('Enter');
    // The ticket's earlier reply is marked sent too: the edited one is found by its text.
    const sent = page.getByRole('list', { name: 'Messages' }).getByRole('listitem')
      .filter({ hasText: 'We refunded the second charge; it shows in 3-5 days. Sorry for the trouble.' });
    await sent.getByText('Sent', { exact: true }).waitFor({ timeout: T });

    await page.getByRole('button', { name: 'Internal note' }).click();
    await page.getByLabel('A note for the team; the customer never sees it').pressSequentially('Refund done in the dashboard.', { delay: 15 });
    await page.getByRole('button', { name: 'Add note' }).click();
    await page.getByRole('list', { name: 'Messages' }).getByText('Refund done in the dashboard.').waitFor({ timeout: T });

    await page.getByRole('button', { name: 'Reply', exact: true }).click();
    await page.getByLabel('Instructions for the draft, or your own reply').pressSequentially('confirm the refund', { delay: 15 });
    await page.getByRole('button', { name: 'Draft a reply' }).click();
    await page.getByText('A local model is drafting the reply. It will wait for you here.').waitFor({ timeout: T });
    await page.getByRole('region', { name: 'Reply to approve' }).getByText(/confirm the refund/).first().waitFor({ timeout: T });

    await standin.control('POST', '/faults', { operation: 'updateTicket', fault: '500', times: 1 });
    await page.getByLabel('Priority').selectOption('urgent');
    await page.locator('.tk-error[role="alert"]').waitFor({ timeout: T });
  }],

  ['tickets: a new ticket by keyboard, tags sent clean, an escalation that opens its task and the link back to it', async ({ page, server, shots, standin }) => {
    await openApp(page, server, '#/tickets', page.getByRole('button', { name: '#1001 The checkout page times out' }));
    const focused = (locator) => locator.evaluate((el) => el === document.activeElement);
    const opener = page.getByRole('button', { name: 'New ticket' });
    await opener.focus();
    await page.keyboard.press('Enter');
    const form = page.getByRole('form', { name: 'New ticket' });
    await form.waitFor({ timeout: T });
    await page.keyboard.press('Tab');
    check(await focused(form.getByLabel('Desk')), 'Tab after "New ticket" did not reach the form');
    for (const [label, text] of [['Requester’s email', 'lee@example.invalid'], ['Their name', 'Lee Park'], ['Subject', 'The export button does nothing'],
      ['Priority', null], ['What they asked', 'I click Export and nothing happens.']]) {
      await page.keyboard.press('Tab');
      check(await focused(form.getByLabel(label)), `Tab did not reach "${label}"`);
      if (text) await page.keyboard.type(text, { delay: 15 });
    }
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    check(await focused(form.getByRole('button', { name: 'Open ticket' })), 'Tab did not reach "Open ticket"');
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: '#1008 The export button does nothing' }).waitFor({ timeout: T });
    await page.getByText('Lee Park <lee@example.invalid> · desk support').waitFor({ timeout: T });
    await page.getByRole('list', { name: 'Messages' }).getByText('I click Export and nothing happens.').waitFor({ timeout: T });
    const id = decodeURIComponent((await page.evaluate(() => location.hash)).replace('#/tickets/', ''));

    const tags = page.getByLabel('Tags');
    await tags.click();
    await type(tags, '  Export, ,UI ');
    await page.keyboard.press('Tab');
    await page.waitForFunction(() => document.querySelector('input[placeholder="billing, shipping"]')?.value === 'export, ui', null, { timeout: T });
    await page.screenshot({ path: join(shots, 'ticket-new.png'), fullPage: true });

    await page.getByRole('button', { name: 'Make a coding task' }).click();
    await page.waitForFunction(() => location.hash.startsWith('#/tasks/'), null, { timeout: T });
    const taskId = decodeURIComponent((await page.evaluate(() => location.hash)).replace('#/tasks/', ''));
    await page.getByText('Fix what ticket #1008 reports: The export button does nothing').first().waitFor({ timeout: T });
    const reply = await standin.api('GET', `/tasks/${encodeURIComponent(taskId)}`);
    const task = reply.task ?? reply;
    check(task.ticket?.ref === '#1008' && task.repo === 'web', `the task came with ticket ${JSON.stringify(task.ticket)} in ${task.repo}`);
    await page.screenshot({ path: join(shots, 'ticket-task.png') });

    await page.goto(`${server.origin}/#/tickets/${encodeURIComponent(id)}`, { waitUntil: 'load' });
    await page.getByRole('button', { name: 'Open the fix task' }).click();
    await page.waitForFunction((want) => location.hash === want, `#/tasks/${encodeURIComponent(taskId)}`, { timeout: T });

    await page.goto(`${server.origin}/#/tickets`, { waitUntil: 'load' });
    const row = page.getByRole('listitem').filter({ has: page.getByRole('button', { name: '#1008 The export button does nothing' }) });
    await row.getByText('export, ui').waitFor({ timeout: T });
    check(await row.getByText('Open', { exact: true }).count() === 1, 'an escalated new ticket did not turn open');
  }],

  ['tickets: a refused escalation shows its message in place and gives the button back', async ({ page, server, shots }) => {
    await openApp(page, server, '#/tickets/ticket-1006', page.getByRole('heading', { name: '#1006 Volume pricing for 40 seats' }));
    const make = page.getByRole('button', { name: 'Make a coding task' });
    await make.click();
    await page.locator('.tk-error[role="alert"]').getByText('Desk “sales” has no repo for coding tasks: add repo to its [[desks]] entry in config.toml').waitFor({ timeout: T });
    check(await page.evaluate(() => location.hash) === '#/tickets/ticket-1006', 'a refused escalation left the ticket');
    await page.waitForFunction(() => [...document.querySelectorAll('button')].some((b) => b.textContent === 'Make a coding task' && !b.disabled), null, { timeout: T });
    await page.screenshot({ path: join(shots, 'ticket-refused.png'), fullPage: true });
  }],
];

exit_with(() =>
  run_app_cases(CASES, {
    env: { VANTREL_STANDIN_WORLD: 'demo' },
    viewport: { width: 1200, height: 900 },
    csp: true,
    before: (standin) => waitFor('the demo repos', async () => (await standin.api('GET', '/repos')).repos.length > 0),
  }),
);
