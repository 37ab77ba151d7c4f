// Browser test of the project access and smart approval panels against the
// stand-in, in Debian's Chromium: a suggested rule accepted, the whole-computer
// question declined, host changes undone after the list of what is put back,
// a keyboard-only pass that allows a site and declines a question, and a
// local repo added and removed on the git panel.
//
//   node e2e/settings-2.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { check, check_standin_log } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';

const T = { timeout: 20_000 };

async function openApp(page, server, hash) {
  await page.goto(`${server.origin}/#/`, { waitUntil: 'load' });
  await page.evaluate(() => {
    localStorage.clear();
    localStorage.setItem('vantrel.appearance', JSON.stringify({ layout: 'standard', appearance: 'dark', followSystem: false }));
    localStorage.setItem('vantrel.layout-chosen', '1');
    localStorage.setItem('vantrel.setup.v1', JSON.stringify({ dismissed: true }));
  });
  await page.goto(`${server.origin}/${hash}`, { waitUntil: 'load' });
  await page.reload({ waitUntil: 'load' });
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
];

exit_with(async () => run_app_cases(CASES, { env: { VANTREL_STANDIN_WORLD: 'demo' } }));
