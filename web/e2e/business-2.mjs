// Browser test of the business work screens against the stand-in's demo
// world: business crews (a refused start, a started crew, the running board),
// autonomous mode (an opportunity requested, a grant paused and resumed), ads
// (pause all through its dialog by keyboard, a refused and a saved policy, a
// failing load), with a screenshot of each screen.
//
//   node e2e/business-2.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { check } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';

const T = { timeout: 20_000 };

async function openApp(page, server, hash, ready) {
  await page.goto(`${server.origin}/#/`, { waitUntil: 'load' });
  await page.evaluate(() => {
    localStorage.setItem('vantrel.appearance', JSON.stringify({ layout: 'standard', appearance: 'dark', followSystem: false }));
    localStorage.setItem('vantrel.layout-chosen', '1');
  });
  await page.goto(`${server.origin}/${hash}`, { waitUntil: 'load' });
  await page.reload({ waitUntil: 'load' });
  await ready.waitFor(T);
}

const type = (locator, text) => locator.pressSequentially(text, { delay: 15 });

const CASES = [
  ['business crews: a refused start by keyboard, a started crew and the running board', async ({ page, server, shots }) => {
    await openApp(page, server, '#/business-crews', page.getByRole('heading', { name: 'Business crews', level: 1 }));
    const board = page.getByRole('region', { name: 'The helpers' });
    await board.getByRole('button', { name: 'Stop Sol' }).waitFor(T);
    await board.getByText('Spend pool: $12.00 of $100.00 spent').waitFor(T);
    await page.screenshot({ path: join(shots, 'business-crews.png'), fullPage: true });

    const goal = page.getByLabel(/^What do you want done for/);
    await type(page.getByLabel('Spend pool (optional)'), '12.505');
    await page.getByLabel('Spend pool (optional)').press('Enter');
    await page.getByText('Say what you want done.').waitFor(T);
    await page.getByText('Enter the spend pool as an amount, like 50 or 12.50.').waitFor(T);
    await type(goal, 'Announce the autumn sale');
    await page.getByLabel('Spend pool (optional)').fill('');
    await type(page.getByLabel('Spend pool (optional)'), '50');
    await page.getByRole('button', { name: 'Start the crew' }).focus();
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Announce the autumn sale', level: 2 }).waitFor(T);
    check((await goal.inputValue()) === '', 'the goal stays after a start');
    await page.getByRole('region', { name: 'Earlier crews' }).getByRole('button', { name: 'Get the spring launch in front of people' }).click();
    await board.getByRole('button', { name: 'Stop Ada' }).click();
    await board.getByRole('button', { name: 'Stop Ada' }).waitFor({ state: 'detached', ...T });
    await page.screenshot({ path: join(shots, 'business-crews-started.png'), fullPage: true });
  }],

  ['autonomous mode: an opportunity requested, a grant paused and resumed', async ({ page, server, shots }) => {
    await openApp(page, server, '#/autonomy', page.getByRole('heading', { name: 'Business', level: 1 }));
    await page.getByRole('heading', { name: 'Funding' }).waitFor(T);
    await page.screenshot({ path: join(shots, 'autonomy.png'), fullPage: true });
    await page.getByRole('button', { name: 'Opportunities' }).click();
    const request = page.getByRole('button', { name: 'Request it' }).first();
    if (await request.count()) {
      await request.click();
      await page.getByRole('button', { name: /^Requests \(\d+\)$/ }).waitFor(T);
    }
    await page.getByRole('button', { name: 'Grants', exact: true }).click();
    await page.getByRole('button', { name: 'Pause', exact: true }).first().click();
    await page.getByRole('button', { name: 'Resume', exact: true }).first().waitFor(T);
    await page.screenshot({ path: join(shots, 'autonomy-grants.png'), fullPage: true });
    await page.getByRole('button', { name: 'Resume', exact: true }).first().click();
    await page.getByRole('button', { name: 'Pause', exact: true }).first().waitFor(T);
    await page.getByRole('button', { name: 'Profile' }).click();
    await page.getByRole('button', { name: 'Save profile' }).click();
    await page.getByRole('button', { name: 'Save profile' }).waitFor(T);
    await page.screenshot({ path: join(shots, 'autonomy-profile.png'), fullPage: true });
  }],

  ['ads: pause all through the dialog by keyboard, a refused and a saved policy', async ({ page, server, shots }) => {
    await openApp(page, server, '#/ads', page.getByRole('heading', { name: 'Ads', level: 1 }));
    await page.getByRole('button', { name: 'Pause all ads' }).waitFor(T);
    await page.getByText("policy from nowhere (every change asks)").waitFor(T);
    check(await page.getByRole("meter", { name: /^Today:/ }).count() === 1, "a project without a policy shows a cap meter");
    await page.screenshot({ path: join(shots, 'ads.png'), fullPage: true });
    await page.getByRole('button', { name: 'Pause all ads' }).focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('alertdialog', { name: 'Pause all ads?' });
    await dialog.waitFor(T);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', ...T });
    check(await page.getByRole('button', { name: 'Pause all ads' }).evaluate((el) => el === document.activeElement), 'focus did not return to Pause all ads');
    await page.keyboard.press('Enter');
    await dialog.getByRole('button', { name: 'Pause every campaign' }).click();
    await page.getByText(/All ads are paused/).waitFor(T);
    await page.getByRole('button', { name: 'Resume ads' }).click();
    await page.getByRole('button', { name: 'Pause all ads' }).waitFor(T);

    await page.getByRole('button', { name: 'Caps & rules' }).first().click();
    const form = page.getByRole('form', { name: 'Caps & rules' });
    await form.getByLabel('Daily cap').fill('');
    await type(form.getByLabel('Daily cap'), '1,5');
    await form.getByLabel('Monthly cap').fill('');
    await type(form.getByLabel('Monthly cap'), '1,500.25');
    await form.getByRole('button', { name: 'Save policy' }).click();
    await form.getByText('Enter the daily cap as an amount, like 1,500.25.').waitFor(T);
    await form.getByLabel('Daily cap').fill('');
    await type(form.getByLabel('Daily cap'), '50');
    await form.getByLabel('Raise budgets').check();
    await form.getByRole('button', { name: 'Save policy' }).click();
    await form.getByRole('status').filter({ hasText: 'Saved' }).waitFor(T);
    await page.getByText('8.00 USD of 50.00 USD').waitFor(T);
    await page.screenshot({ path: join(shots, 'ads-policy.png'), fullPage: true });
  }],

  ['ads: a failing load shows its error and tries again', async ({ page, server, standin }) => {
    await standin.control('POST', '/faults', { operation: 'getAdsOverview', fault: '503' });
    try {
      await openApp(page, server, '#/ads', page.getByRole('heading', { name: 'Ads', level: 1 }));
      await page.getByRole('alert').filter({ hasText: 'Could not load ads' }).waitFor(T);
    } finally {
      await standin.control('DELETE', '/faults');
    }
    await page.getByRole('button', { name: 'Try again' }).click();
    await page.getByRole('button', { name: 'Pause all ads' }).waitFor(T);
  }],

  ['revenue: headline tiles, periods back and forth, the tables and accounts', async ({ page, server, shots }) => {
    await openApp(page, server, '#/revenue', page.getByRole('heading', { name: 'Revenue', level: 1 }));
    await page.getByText('MRR', { exact: true }).first().waitFor(T);
    const next = page.getByRole('button', { name: 'Next period' });
    await next.waitFor(T);
    check(await next.isDisabled(), 'the next period is open while the period holds today');
    await page.getByRole('heading', { name: /Revenue per / }).or(page.getByText(/Revenue per /).first()).first().waitFor(T);
    await page.screenshot({ path: join(shots, 'revenue.png'), fullPage: true });
    await page.getByRole('button', { name: 'Previous period' }).click();
    await page.waitForFunction(() => !document.querySelector('button[aria-label="Next period"]')?.disabled, null, T);
    await page.getByRole('group', { name: 'Range' }).getByRole('button', { name: 'Year' }).click();
    await page.getByText(/vs previous year|Same as previous year|None in the previous year/).first().waitFor(T);
    await page.getByRole('button', { name: 'Read now' }).click();
    await page.getByRole('button', { name: 'Read now' }).waitFor(T);
  }],

  ['content: a post scheduled from the form lands in the list and the calendar', async ({ page, server, shots }) => {
    await openApp(page, server, '#/content', page.getByRole('heading', { name: 'Content', level: 1 }));
    await page.getByRole('table', { name: /^Calendar, / }).waitFor(T);
    const post = page.getByRole('button', { name: 'Post', exact: true });
    await post.waitFor(T);
    check(await post.isDisabled(), 'a post without an account can be sent');
    await page.getByRole('checkbox', { name: /^brand/ }).check();
    await type(page.getByLabel('Text', { exact: true }), 'Spring is here 🌷 👨‍👩‍👧');
    await page.getByText('18/300').waitFor(T);
    const when = new Date(Date.now() + 2 * 3600_000);
    const local = new Date(when.getTime() - when.getTimezoneOffset() * 60_000).toISOString().slice(0, 16);
    await page.getByLabel('When (empty = once approved)').first().fill(local);
    await page.getByRole('button', { name: 'Schedule' }).click();
    await page.getByText('1 post waiting for your approval in the Inbox.').waitFor(T);
    await page.locator('.ct-entry').filter({ hasText: 'Spring is here' }).first().waitFor(T);
    await page.screenshot({ path: join(shots, 'content.png'), fullPage: true });
    await page.getByRole('button', { name: /^Cancel Spring is here/ }).first().click();
    await page.getByText('Cancelled').first().waitFor(T);
    const ask = page.getByRole('button', { name: 'Ask to send' });
    check(await ask.isDisabled(), 'an empty campaign can be asked for');
  }],
];

exit_with(() => run_app_cases(CASES, { env: { VANTREL_STANDIN_WORLD: 'demo' } }));
