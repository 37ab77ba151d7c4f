// Browser test of autonomous mode's requests and grants against the demo
// world: a request for funds filed by the loop, approved by keys, becomes an
// active grant that is paused and resumed; a pause the Supervisor refuses is
// shown and changes nothing; a request made from an opportunity is rejected
// with its reason.
//
//   node e2e/business-autonomy.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { STEP_MS, check, check_standin_log } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { LAYOUT_CHOSEN, openApp as open_app } from './lib/open-app.mjs';

const T = { timeout: STEP_MS };
const DAY = 24 * 60 * 60 * 1000;

async function openAutonomy(page, server) {
  await open_app(page, server, '#/autonomy', { storage: LAYOUT_CHOSEN });
  await page.getByRole('heading', { name: 'Business', level: 1 }).waitFor(T);
}

const section = (page, name) => page.getByRole('group', { name: 'Section' }).getByRole('button', { name });
// A request's or grant's entry, by its title.
const entry = (page, title) => page.locator('li.bz-lane', { has: page.getByText(title, { exact: true }) });

async function waitFor(what, probe) {
  const end = Date.now() + T.timeout;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const requestOf = async (standin, title) => (await standin.api('GET', '/business/requests')).requests.find((r) => r.title === title);
const grantOf = async (standin, id) => (await standin.api('GET', '/business/grants?all=true')).grants.find((g) => g.id === id);

const CASES = [
  ['a request filed by the loop, approved by keys, becomes a grant that is paused and resumed', async ({ page, server, standin, shots }) => {
    const title = 'Newsletter ads for the autumn sale';
    const filed = await standin.api('POST', '/business/requests', {
      kind: 'funds', repo: 'web', title, plan: 'Two sponsored slots in craft newsletters',
      budget: { amountMicros: 50_000_000, currency: 'usd', period: 'month', endsAt: new Date(Date.now() + 60 * DAY).toISOString() },
      scope: { connections: ['google-ads'], actions: [] }, style: 'auto', metric: 'Sales from newsletters',
      reviewAt: new Date(Date.now() + 30 * DAY).toISOString(),
    });
    check(filed.status === 'pending' && filed.approvalId, 'a filed request waits on an approval of its own');
    const { approvals } = await standin.api('GET', '/approvals?status=pending');
    const approval = approvals.find((a) => a.id === filed.approvalId);
    check(approval?.action === 'business_request', 'the approvals list has the request\'s business_request approval');

    await openAutonomy(page, server);
    // With the seeded access request, two of web's requests wait.
    await section(page, 'Requests (2)').waitFor(T);
    const request = entry(page, title);
    await request.getByText('$50.00/month until').waitFor(T);
    await request.getByText('Spends alone within the grant (a)').waitFor(T);
    await page.screenshot({ path: join(shots, 'autonomy-request-waiting.png'), fullPage: true });

    // From the reason field, Shift+Tab reaches Approve, and Enter approves.
    await request.getByLabel(`Why reject ${title}`).focus();
    await page.keyboard.press('Shift+Tab');
    const approve = request.getByRole('button', { name: 'Approve' });
    check(await approve.evaluate((el) => el === document.activeElement), 'Shift+Tab from the reason field reaches Approve');
    await page.keyboard.press('Enter');
    await request.getByText('approved', { exact: true }).waitFor(T);
    await section(page, 'Requests (1)').waitFor(T);
    check(!(await request.getByRole('button', { name: 'Approve' }).count()), 'an approved request offers no Approve');
    const approved = await requestOf(standin, title);
    check(approved.status === 'approved' && approved.grantId, 'approving its approval approved the request and gave it a grant');

    await section(page, 'Grants').click();
    const grant = entry(page, title);
    await grant.getByText('active', { exact: true }).waitFor(T);
    await grant.getByText(/^\$50\.00 of \$50\.00\/month left, resets \d{4}-\d\d-\d\d; ends \d{4}-\d\d-\d\d$/).waitFor(T);
    await grant.getByRole('meter', { name: `${title}: spent this period` }).waitFor(T);
    await grant.getByText('Accounts google-ads · metric: Sales from newsletters').waitFor(T);
    await page.screenshot({ path: join(shots, 'autonomy-grant-active.png'), fullPage: true });

    await grant.getByRole('button', { name: 'Pause' }).click();
    await grant.getByText('paused', { exact: true }).waitFor(T);
    await grant.getByRole('button', { name: 'Resume' }).waitFor(T);
    check((await grantOf(standin, approved.grantId)).state === 'paused', 'Pause paused the grant');
    await page.screenshot({ path: join(shots, 'autonomy-grant-paused.png'), fullPage: true });

    await grant.getByRole('button', { name: 'Resume' }).click();
    await grant.getByRole('button', { name: 'Pause' }).waitFor(T);
    await grant.getByText('active', { exact: true }).waitFor(T);
    check((await grantOf(standin, approved.grantId)).state === 'active', 'Resume made the grant active again');
    check_standin_log(standin);
  }],

  ['a pause the Supervisor refuses is shown and changes nothing', async ({ page, server, standin, shots }) => {
    await openAutonomy(page, server);
    await section(page, 'Grants').click();
    const grant = entry(page, 'Ads for the spring launch');
    await grant.getByText('active', { exact: true }).waitFor(T);
    await standin.control('POST', '/faults', { operation: 'pauseGrant', fault: '500', times: 1 });
    await grant.getByRole('button', { name: 'Pause' }).click();
    await page.getByRole('alert').filter({ hasText: 'The stand-in was told to fail' }).waitFor(T);
    await grant.getByRole('button', { name: 'Pause' }).waitFor(T);
    check(await grant.getByRole('button', { name: 'Pause' }).isEnabled(), 'after the refusal Pause can be tried again');
    check((await grantOf(standin, 'grant-ads')).state === 'active', 'the refused pause left the grant active');
    await page.screenshot({ path: join(shots, 'autonomy-pause-refused.png'), fullPage: true });
  }],

  ['a request made from an opportunity waits on its approval and is rejected with its reason', async ({ page, server, standin, shots }) => {
    await openAutonomy(page, server);
    await section(page, 'Opportunities').click();
    const opportunity = entry(page, 'List the shop on a craft market');
    await opportunity.getByRole('button', { name: 'Request it' }).click();
    await opportunity.getByText('requested', { exact: true }).waitFor(T);

    await section(page, /^Requests/).click();
    const title = 'List the shop on a craft market';
    const request = entry(page, title);
    await request.getByText('You: Vantrel records your go-ahead and the cost you report').waitFor(T);
    const reject = request.getByRole('button', { name: 'Reject' });
    check(await reject.isDisabled(), 'Reject waits for a reason');
    await request.getByLabel(`Why reject ${title}`).pressSequentially('  Not before the spring  ', { delay: 15 });
    await reject.click();
    await request.getByText('rejected', { exact: true }).waitFor(T);
    const made = await waitFor('the rejected request', async () => {
      const r = await requestOf(standin, title);
      return r?.status === 'rejected' && r;
    });
    check(made.reason === 'Not before the spring' && made.grantId === null, 'the trimmed reason is kept and nothing is granted');
    const { approvals } = await standin.api('GET', '/approvals?status=rejected');
    check(approvals.some((a) => a.id === made.approvalId && a.action === 'business_request'), 'its approval was rejected');
    await page.screenshot({ path: join(shots, 'autonomy-request-rejected.png'), fullPage: true });
    check_standin_log(standin);
  }],
];

exit_with(() => run_app_cases(CASES, {
  env: { VANTREL_STANDIN_WORLD: 'demo' },
  viewport: { width: 1200, height: 1400 },
}));
