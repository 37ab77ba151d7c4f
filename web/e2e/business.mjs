// Browser test of the business home and setup against the stand-in's demo
// world, in Debian's Chromium: the eight tiles with living data, a failing
// home read, the setup opening on the first step not done, a failing test, an
// account connected and tested from its form, the steps by keyboard, Finish.
//
//   node e2e/business.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { STEP_MS, check } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';

const TILES = ['Revenue', 'Site traffic', 'Ad spend', 'Posts & campaigns', 'Waiting for you', 'Grants & ledger', 'Opportunities', 'Connections'];

const CASES = [
  ['the home shows eight tiles from the demo world and leads to their screens', async ({ page, server, shots }) => {
    await page.goto(`${server.origin}/#/business`, { waitUntil: 'load' });
    await page.getByRole('heading', { name: 'Business', level: 1 }).waitFor();
    for (const name of TILES) await page.getByRole('article', { name }).waitFor();
    const titles = await page.locator('.biz-tile__title').allTextContents();
    check(JSON.stringify(titles) === JSON.stringify(TILES), `tiles in order: ${titles.join(', ')}`);
    const traffic = page.getByRole('article', { name: 'Site traffic' });
    await traffic.getByText('2,252 visits').waitFor();
    await traffic.getByText('storefront.example: 1,840 visits (+22 %)').waitFor();
    const connections = page.getByRole('article', { name: 'Connections' });
    await connections.getByText('2 of 4 healthy').waitFor();
    await connections.getByText('Stripe: The key was revoked').waitFor();
    await page.getByRole('article', { name: 'Grants & ledger' }).getByText(/Ads for the spring launch: \$155\.00 of \$200\.00 left/).waitFor();
    await page.screenshot({ path: join(shots, 'business-home.png'), fullPage: true });

    await page.getByRole('button', { name: 'Refresh' }).click();
    await page.getByRole('article', { name: 'Revenue' }).waitFor();
    await page.getByRole('button', { name: 'Open Ad spend' }).click();
    await page.waitForFunction(() => location.hash === '#/ads');
  }],

  ['a failing home read shows its message', async ({ page, server }) => {
    await page.route('**/business/home', (route) =>
      route.fulfill({ status: 500, contentType: 'application/json', body: JSON.stringify({ error: { code: 'internal', message: 'The ledger is locked' } }) }));
    await page.goto(`${server.origin}/#/business`, { waitUntil: 'load' });
    const alert = page.getByRole('alert').filter({ hasText: /ledger is locked|500/ });
    await alert.first().waitFor();
    check((await page.locator('.biz-tile').count()) === 0, 'no tiles without a home');
    await page.unroute('**/business/home');
  }],

  ['the setup opens on the first step not done, fails a test and connects an account', async ({ page, server, standin, shots }) => {
    await page.goto(`${server.origin}/#/business-setup`, { waitUntil: 'load' });
    await page.getByRole('heading', { name: 'Set up business', level: 1 }).waitFor();
    const card = page.getByRole('region', { name: 'Stripe or Paddle' });
    await card.getByRole('heading', { name: '1. Make the credential on Stripe' }).waitFor();
    await page.getByText('2 of 6 connected').waitFor();

    const row = card.getByRole('listitem', { name: 'Stripe' });
    await row.getByRole('button', { name: 'Test' }).click();
    await row.getByText('Test failed: The key was revoked').waitFor();
    await page.screenshot({ path: join(shots, 'business-setup.png'), fullPage: true });

    const form = card.getByRole('form', { name: 'Payments account' });
    await form.getByLabel('Name').pressSequentially('shop-two', { delay: 15 });
    await form.getByLabel('Currency (optional)').pressSequentially('usd', { delay: 15 });
    await form.getByLabel('Restricted key').pressSequentially('rk_live_demo_key_123', { delay: 15 });
    await form.getByRole('button', { name: 'Connect and test' }).click();
    await card.getByRole('listitem', { name: 'stripe', exact: true }).getByText('Test passed: The test call worked').waitFor();
    check((await form.getByLabel('Restricted key').inputValue()) === '', 'the typed key is cleared after saving');
    const { connections } = await standin.api('GET', '/business/connections');
    check(connections.some((c) => c.id === 'shop-two' && c.state === 'connected'), 'the stand-in holds the new account');
    await waitFor('the step counted done', async () => (await page.getByText('3 of 6 connected').count()) > 0, 10_000);
  }],

  ['a Google sign-in refuses a foreign address, then completes in the browser', async ({ page, server, standin }) => {
    // The page polls a pending sign-in every 1.5 s and the stand-in's second poll finds it done,
    // which took the address field away while a loaded machine was still typing into it (the
    // keys then went to the page): the polls fail until the foreign address has been refused.
    await standin.control('POST', '/faults', { operation: 'getBusinessSignIn', fault: '500' });
    await page.goto(`${server.origin}/#/business-setup`, { waitUntil: 'load' });
    // The Google page lives outside this machine: note where it was sent instead of opening it.
    await page.evaluate(() => {
      window.open = (url) => void (window.__opened = String(url));
    });
    await page.getByRole('list', { name: 'Steps' }).getByRole('button', { name: /Google Analytics/ }).click();
    const row = page.getByRole('region', { name: 'Google Analytics and Search Console' }).getByRole('listitem', { name: 'Google Analytics' });
    await row.getByRole('button', { name: 'Sign in with Google' }).click();
    await row.getByText(/Finish in the browser/).waitFor();
    check((await page.evaluate(() => window.__opened)).includes('state='), 'the sign-in page was opened');
    await row.getByLabel('Address the browser ended on').pressSequentially('http://127.0.0.1:5000/callback?code=x&state=nope', { delay: 15 });
    await row.getByRole('button', { name: 'Finish' }).press('Enter');
    await row.getByRole('alert').getByText('That address belongs to another sign-in; start again.').waitFor();
    await standin.control('DELETE', '/faults');
    await page.getByRole('list', { name: 'Steps' }).getByRole('button', { name: /Google Analytics.*connected/ }).waitFor({ timeout: STEP_MS });
    const { connections } = await standin.api('GET', '/business/connections');
    check(connections.find((c) => c.id === 'google')?.state === 'connected', 'the stand-in holds the sign-in done');
  }],

  ['the steps go by keyboard, and Finish leads home', async ({ page, server, shots }) => {
    await page.goto(`${server.origin}/#/business-setup`, { waitUntil: 'load' });
    const steps = page.getByRole('list', { name: 'Steps' });
    await steps.getByRole('button', { name: /Email/ }).waitFor();
    await steps.getByRole('button', { name: /Email/ }).focus();
    await page.keyboard.press('Enter');
    const mail = page.getByRole('region', { name: 'Email' });
    await mail.getByText('Add it in a terminal (the password or sign-in goes straight to the vault):').waitFor();
    await mail.locator('pre').getByText(/vantrel mailbox add <name> --provider gmail/).waitFor();
    await page.screenshot({ path: join(shots, 'business-setup-mail.png'), fullPage: true });
    await mail.getByLabel('Provider').selectOption({ label: 'IMAP (app password)' });
    await mail.locator('pre').getByText(/--provider icloud/).waitFor();
    await mail.getByRole('button', { name: 'Next step' }).focus();
    await page.keyboard.press('Enter');
    const ads = page.getByRole('region', { name: 'Ad accounts' });
    await ads.getByRole('heading', { name: '1. Make the credential on Google Ads' }).waitFor();
    await ads.getByRole('button', { name: 'Finish' }).focus();
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => location.hash === '#/business');
  }],
];

exit_with(() => run_app_cases(CASES, { env: { VANTREL_STANDIN_WORLD: 'demo' } }));
