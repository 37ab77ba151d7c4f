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

import { STEP_MS, check } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { LAYOUT_CHOSEN, openApp as open_app } from './lib/open-app.mjs';

const T = { timeout: STEP_MS };

async function openApp(page, server, hash, ready) {
  await open_app(page, server, hash, { storage: LAYOUT_CHOSEN });
  await ready.waitFor(T);
}

const type = (locator, text) => locator.pressSequentially(text, { delay: 15 });

// A card by its title (cards carry a heading, not a name of their own).
const card = (page, title) => page.locator('section.v-card').filter({ has: page.getByRole('heading', { name: title, exact: true }) });
const toneOf = (locator) => locator.evaluate((el) => [...el.classList].find((c) => c.startsWith('v-meter--'))?.slice('v-meter--'.length));

// Each commerce action on its list: its status badge, its kind and its summary on one row.
async function expectActions(list, rows) {
  for (const [status, kind, summary] of rows) {
    const row = list.getByRole('listitem').filter({ hasText: summary });
    await row.waitFor(T);
    const text = await row.innerText();
    check(text.includes(status) && text.includes(kind), `"${summary}" reads as ${status} ${kind}: ${text}`);
  }
}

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
    // web has spent most of today's cap: that meter warns, the month's does not; api has no policy, so no caps and no meters.
    const web = card(page, 'web');
    const today = web.getByRole('meter', { name: 'Today: 85% of the cap' });
    await today.waitFor(T);
    check((await toneOf(today)) === 'warning', 'a day past 80 % of its cap warns');
    check((await toneOf(web.getByRole('meter', { name: 'This month: 21% of the cap' }))) === 'accent', 'a month at 21 % of its cap stays calm');
    await web.getByText('34.00 USD of 40.00 USD').waitFor(T);
    const api = card(page, 'api');
    await api.getByText('61.25 EUR', { exact: true }).waitFor(T);
    check((await api.getByRole('meter').count()) === 0, 'a project without a policy shows no meter');
    check(!(await api.innerText()).includes('EUR of'), 'a project without a policy shows a cap');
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
    await form.getByText('Enter the daily cap as an amount, like 1,500.25.').waitFor(T);
    check(await form.getByRole('button', { name: 'Save policy' }).isDisabled(), 'Save policy stays off while a cap is refused');
    await form.getByLabel('Daily cap').fill('');
    await type(form.getByLabel('Daily cap'), '50');
    await form.getByLabel('Raise budgets').check();
    await form.getByRole('button', { name: 'Save policy' }).click();
    await form.getByRole('status').filter({ hasText: 'Saved' }).waitFor(T);
    await page.getByText('34.00 USD of 50.00 USD').waitFor(T);
    // Today's meter follows the new cap: 34 of 50 is under 80 %.
    check((await toneOf(web.getByRole('meter', { name: 'Today: 68% of the cap' }))) === 'accent', 'the day meter follows the saved cap');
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

    const payments = card(page, 'Refunds and cancellations');
    await expectActions(payments, [
      ['Waiting for approval', 'Refund', 'Refund py_5 ($49.00): the order never shipped'],
      ['Done', 'Cancel subscription', 'Cancel sub_2 at the end of its period'],
      ['Failed', 'Retry payment', 'Retry the failed payment py_failed'],
      ['Cancelled', 'Refund', 'Refund py_2 ($19.00): asked twice by mistake'],
    ]);
    await payments.getByText('The card was declined again').waitFor(T);
    await payments.getByText('Ends on its renewal date').waitFor(T);
    check((await payments.getByText(/Post|Reply|Campaign/).count()) === 0, 'content actions among the payment ones');
    check((await payments.getByRole('button', { name: /^Cancel / }).count()) === 1, 'only the waiting refund can be cancelled');
    await payments.getByRole('button', { name: 'Cancel Refund py_5 ($49.00): the order never shipped' }).click();
    await payments.getByRole('listitem').filter({ hasText: 'the order never shipped' }).getByText('Cancelled').waitFor(T);
    await payments.screenshot({ path: join(shots, 'revenue-actions.png') });
  }],

  ['content: a post scheduled from the form lands in the list and the calendar', async ({ page, server, shots }) => {
    await openApp(page, server, '#/content', page.getByRole('heading', { name: 'Content', level: 1 }));
    await page.getByRole('table', { name: /^Calendar, / }).waitFor(T);
    const post = page.getByRole('button', { name: 'Post', exact: true });
    await post.waitFor(T);
    check(await post.isDisabled(), 'a post without an account can be sent');
    const brand = page.getByRole('checkbox', { name: /^brand/ });
    const studio = page.getByRole('checkbox', { name: /^studio/ });
    await studio.waitFor(T);
    const accountLine = (box) => page.locator('label.bz-row').filter({ has: box });
    await accountLine(studio).getByText('posts without asking').waitFor(T);
    check((await accountLine(brand).getByText('posts without asking').count()) === 0, 'an account that asks reads as posting alone');
    // A text past 300 characters is too long for brand's account and fine for studio's.
    // The post's text box (its name grows with what is typed, so it is found by its form's shape).
    const text = page.locator('textarea[rows="5"]');
    await text.fill('x'.repeat(301));
    const over = accountLine(brand).getByText('301/300', { exact: true });
    await over.waitFor(T);
    check(await over.evaluate((el) => el.classList.contains('bz-error')), 'a text over the account\'s limit reads in danger');
    check(!(await accountLine(studio).getByText('301/3000', { exact: true }).evaluate((el) => el.classList.contains('bz-error'))), 'a text inside the limit reads in danger');
    await text.fill('');
    await brand.check();
    await type(text, 'Spring is here 🌷 👨‍👩‍👧');
    await accountLine(brand).getByText('18/300', { exact: true }).waitFor(T);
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

    // The account that posts alone needs no approval.
    await studio.check();
    await type(text, 'Behind the bench, part two');
    await page.getByRole('button', { name: 'Post', exact: true }).click();
    await page.getByText('Allowed by the project rule.').waitFor(T);
    const list = card(page, 'Posts, replies and campaigns');
    await expectActions(list, [
      ['Done', 'Post', 'Behind the bench, part two'],
      ['Scheduled', 'Post', 'Notebook of the week: the linen A5'],
      ['Done', 'Post', 'Behind the bench: how a notebook is sewn'],
      ['Rejected', 'Reply', 'Reply to @kim.example about phones'],
      ['Running', 'Campaign', 'Spring letter to the newsletter'],
    ]);
    await list.getByRole('listitem').filter({ hasText: 'the linen A5' }).getByText(/^Runs /).waitFor(T);
    const byRule = list.getByRole('listitem').filter({ hasText: 'how a notebook is sewn' });
    await byRule.getByText(/Allowed by a project rule/).waitFor(T);
    check((await byRule.getByRole('link', { name: 'Open' }).getAttribute('href'))?.startsWith('https://'), 'a posted result links to its address');
    await list.getByText('2 of 3 sent').waitFor(T);
    check((await list.getByText(/^Refund|Retry payment|Cancel subscription/).count()) === 0, 'payment actions among the content ones');
    await list.screenshot({ path: join(shots, 'content-actions.png') });
  }],
];

exit_with(() => run_app_cases(CASES, { env: { VANTREL_STANDIN_WORLD: 'demo' } }));
