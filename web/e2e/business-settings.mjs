// Browser test of the business parts of the settings page against the
// stand-in's demo world: the business connections card reached by its deep
// link and by its old page name, a project switched to Full auto by typing its
// name (a refused switch first), the level's banner on the business crews
// screen and in one of the project's tasks, the way back to Ask first, and a
// limit raised behind the typed name.
//
//   node e2e/business-settings.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { STEP_MS, check } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';
import { LAYOUT_CHOSEN, openApp as open_app } from './lib/open-app.mjs';

const T = { timeout: STEP_MS };
const type = (locator, text) => locator.pressSequentially(text, { delay: 15 });

async function openApp(page, server, hash, ready) {
  await open_app(page, server, hash, { storage: LAYOUT_CHOSEN });
  await ready.waitFor(T);
}

const levelOf = async (standin, repo) => (await standin.api('GET', `/business/approval-level/${repo}`)).level;

const CASES = [
  ['the connections card opens from its deep link and its old page name; a test fails, an edit keeps the stored key', async ({ page, server, standin, shots }) => {
    await openApp(page, server, '#/settings/connections?setting=settings-card-business', page.getByRole('heading', { name: 'Business connections' }));
    const card = page.locator('section.biz-card');
    const stripe = card.getByRole('listitem', { name: 'Stripe' });
    await stripe.getByText('The key was revoked').first().waitFor(T);
    const bluesky = card.getByRole('listitem', { name: 'Bluesky' });
    await bluesky.getByText('config.toml', { exact: true }).waitFor(T);
    await bluesky.getByText('business.bluesky.token').waitFor(T);
    check((await bluesky.getByRole('button', { name: 'Disconnect' }).count()) === 0, 'a connection from config.toml offers Disconnect');
    await card.getByText('Point shop at the new Pages site').waitFor(T);
    // The card is taller than the window: a tall one shows it whole, clear of the page's sticky bars.
    await page.setViewportSize({ width: 1200, height: 3200 });
    await card.screenshot({ path: join(shots, 'settings-business-connections.png') });
    await page.setViewportSize({ width: 1200, height: 900 });

    await stripe.getByRole('button', { name: 'Test' }).click();
    await stripe.getByText('Test failed: The key was revoked').waitFor(T);
    await stripe.getByRole('button', { name: 'Edit' }).click();
    const edit = card.getByRole('region', { name: 'Edit stripe-shop' });
    const key = edit.getByLabel('Restricted key');
    await key.waitFor(T);
    check((await key.getAttribute('placeholder')) === 'set; leave empty to keep', 'a stored key reads as set');
    check((await key.getAttribute('type')) === 'password', 'the key field hides what is typed');
    await edit.getByRole('button', { name: 'Save and test' }).click();
    await stripe.getByText('Test passed: The test call worked').waitFor(T);
    const account = await standin.api('GET', '/business/accounts/stripe-shop');
    check(account.secrets?.token === true, 'the stored key was kept when none was typed');

    // The old page name is replaced by the page and card it now lives on.
    await page.goto(`${server.origin}/#/settings/business`, { waitUntil: 'load' });
    await page.waitForFunction(() => location.hash === '#/settings/connections?setting=settings-card-business', null, T);
    await page.getByRole('heading', { name: 'Business connections' }).waitFor(T);
  }],

  ['Full auto by the typed name, refused once, then its banner on the crews screen and in a task, and back to Ask first', async ({ page, server, standin, shots }) => {
    await openApp(page, server, '#/settings/approvals?setting=settings-card-access', page.getByRole('region', { name: 'Approval level of web' }));
    const editor = page.getByRole('region', { name: 'Approval level of web' });
    await editor.getByText(/^Approval level: Semi-auto/).waitFor(T);
    await editor.screenshot({ path: join(shots, 'settings-approval-level.png') });

    // By keyboard: the level's radio, the pool, then the review.
    await editor.getByRole('radio', { name: /^Full auto/ }).focus();
    await page.keyboard.press('Space');
    check(await editor.getByRole('radio', { name: /^Full auto/ }).isChecked(), 'Full auto is picked by keyboard');
    await editor.getByLabel('How long').selectOption('7d');
    await type(editor.getByRole('textbox', { name: 'Spend pool' }), '12.505');
    await editor.getByRole('button', { name: 'Review and switch on' }).focus();
    await page.keyboard.press('Enter');
    await editor.getByText('Enter the spend pool as an amount, like 50 or 12.50.').waitFor(T);
    await editor.getByRole('textbox', { name: 'Spend pool' }).fill('');
    await type(editor.getByRole('textbox', { name: 'Spend pool' }), '40');
    await editor.getByRole('button', { name: 'Review and switch on' }).focus();
    await page.keyboard.press('Enter');

    const dialog = page.getByRole('alertdialog', { name: 'Switch web to Full auto?' });
    await dialog.waitFor(T);
    await dialog.getByText('It could post on your social accounts, change your site and spend money, without asking.').waitFor(T);
    await dialog.getByText(/Spend pool: at most \$40\.00 without asking/).waitFor(T);
    const confirm = dialog.getByRole('button', { name: 'Switch on Full auto' });
    check(await confirm.isDisabled(), 'the switch waits for the typed name');
    // The focus starts on Cancel; the name field sits just before it.
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.type('we', { delay: 15 });
    check(await confirm.isDisabled(), 'part of the name is not the name');
    await page.keyboard.type('b ', { delay: 15 });
    await waitFor('the switch enabled by the typed name', async () => !(await confirm.isDisabled()), 30_000);
    await dialog.screenshot({ path: join(shots, 'settings-full-auto-warning.png') });

    // The Supervisor refuses a confirmation that does not match what is switched on.
    await page.route('**/business/approval-level/web', async (route) => {
      if (route.request().method() !== 'PUT') return route.continue();
      const body = JSON.parse(route.request().postData() ?? '{}');
      await route.continue({ postData: JSON.stringify({ ...body, confirm: { ...body.confirm, poolMicros: 1 } }) });
    });
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await dialog.getByRole('alert').getByText(/needs its confirmation/).waitFor(T);
    check((await levelOf(standin, 'web')) === 'semi_auto', 'a refused switch changed the level');
    await page.unroute('**/business/approval-level/web');
    await confirm.focus();
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached', ...T });
    await editor.getByText('Saved: Full auto.').waitFor(T);
    await editor.getByText(/^Approval level: Full auto · \d+ days left · \$0\.00 of \$40\.00 spent/).waitFor(T);
    check((await levelOf(standin, 'web')) === 'full_auto', 'the stand-in holds Full auto');

    // The business crews screen shows the level in force.
    await page.goto(`${server.origin}/#/business-crews`, { waitUntil: 'load' });
    await page.getByRole('heading', { name: 'Business crews', level: 1 }).waitFor(T);
    const crewBanner = page.locator('.bz-banner').filter({ hasText: 'Full auto is on for web' });
    await crewBanner.waitFor(T);
    check(await crewBanner.evaluate((el) => el.classList.contains('bz-banner--danger')), 'a Full auto banner takes the danger tone');
    await crewBanner.getByText(/\$0\.00 of \$40\.00 spent/).waitFor(T);
    await page.screenshot({ path: join(shots, 'business-crews-full-auto.png'), fullPage: true });

    // A task of the project carries the banner with its way back.
    const { tasks } = await standin.api('GET', '/tasks');
    const task = tasks.find((t) => t.repo === 'web');
    check(!!task, 'the demo world has a task of web');
    await page.goto(`${server.origin}/#/tasks/${encodeURIComponent(task.id)}`, { waitUntil: 'load' });
    const banner = page.getByRole('region', { name: 'Approval level of web' });
    await banner.getByText('Full auto is on for web.', { exact: true }).waitFor(T);
    await banner.getByRole('meter', { name: 'Spend pool used for web' }).waitFor(T);
    await page.screenshot({ path: join(shots, 'session-full-auto-banner.png') });
    await banner.getByRole('button', { name: 'Switch back to Ask first' }).focus();
    await page.keyboard.press('Enter');
    await banner.waitFor({ state: 'detached', ...T });
    check((await levelOf(standin, 'web')) === 'ask_first', 'the stand-in is back at Ask first');

    await page.goto(`${server.origin}/#/business-crews`, { waitUntil: 'load' });
    await page.getByText('Approval level: Ask first').first().waitFor(T);
    check((await page.locator('.bz-banner').count()) === 0, 'no level banner once back at Ask first');
  }],

  ['a raised limit waits for the typed name; a lowered one goes at once', async ({ page, server, standin, shots }) => {
    await openApp(page, server, '#/settings/approvals?setting=settings-card-access', page.getByRole('region', { name: 'Limits of api' }));
    const limits = page.getByRole('region', { name: 'Limits of api' });
    const emails = limits.getByLabel('People emailed a day');
    await waitFor('the form holding the level\'s limits', async () => (await emails.inputValue()) !== '', 30_000);
    await emails.fill('');
    await type(emails, '80');
    await limits.getByRole('button', { name: 'Save limits' }).click();
    const dialog = page.getByRole('alertdialog', { name: 'Raise the limits for api?' });
    await dialog.waitFor(T);
    await dialog.getByText(/Emails to customers without asking: up to 80 people a day/).waitFor(T);
    const raise = dialog.getByRole('button', { name: 'Raise the limits' });
    check(await raise.isDisabled(), 'a raise waits for the typed name');
    await type(dialog.getByLabel('Type “api” to raise them'), 'api');
    await raise.click();
    await dialog.waitFor({ state: 'detached', ...T });
    const emailLimit = async () => (await standin.api('GET', '/business/approval-level/api')).limits?.emailDailyRecipients;
    await waitFor('the raised limit kept', async () => (await emailLimit()) === 80, 30_000);
    await limits.screenshot({ path: join(shots, 'settings-limits.png') });

    await emails.fill('');
    await type(emails, '20');
    await limits.getByRole('button', { name: 'Save limits' }).click();
    await waitFor('the lowered limit kept', async () => (await emailLimit()) === 20, 30_000);
    check((await page.getByRole('alertdialog').count()) === 0, 'a lowered limit asked for the typed name');
  }],
];

exit_with(() => run_app_cases(CASES, { env: { VANTREL_STANDIN_WORLD: 'demo' } }));
