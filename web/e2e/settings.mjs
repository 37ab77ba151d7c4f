// Browser test of the settings page and the setup guide against the stand-in,
// in Debian's Chromium: a search hit marks its card, a save waits for the
// restart, Claude's mode and sign-in, ChatGPT's device code, About in the
// emulated shell (with its images, connection check and diagnostics), a
// failing panel read, a keyboard-only pass, a demo code lent and revoked, a
// preset added, a named worker added, and the first-run guide through a demo
// code and a phone paired to its demo task.
//
//   node e2e/settings.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there
//   SETTINGS_ONLY=word  run only the cases whose name holds it

import { join } from 'node:path';

import { STEP_MS, check, check_standin_log } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { updateStatus } from './lib/test-server.mjs';
import { APP_PREFS, LAYOUT_CHOSEN, openApp as open_app } from './lib/open-app.mjs';

// The password in the stand-in's proxy address; no report may show it.
const PROXY_PASSWORD = 'pr0xy-Secret-77';

const T = { timeout: STEP_MS };

async function openApp(page, server, hash, { setupDone = true } = {}) {
  await open_app(page, server, hash, { clear: true, storage: setupDone ? APP_PREFS : LAYOUT_CHOSEN });
}

const card = (page, id) => page.locator(`#settings-card-${id}`);

// Whether the view ends inside the window and the window does not scroll sideways.
const fits_window = (page, view) =>
  page.evaluate((selector) => document.querySelector(selector).getBoundingClientRect().right <= innerWidth && document.documentElement.scrollWidth <= innerWidth, view);

const DIRECT = [
  ['search finds a card, the hit opens its page and marks the card', async ({ page, server, shots }) => {
    await openApp(page, server, '#/settings/models');
    await page.getByRole('navigation', { name: 'Settings pages' }).waitFor(T);
    await card(page, 'claude').getByText('Running: Subscription').waitFor(T);
    // the role pickers' long model names stay inside the window
    await page.getByRole('combobox', { name: 'Model for Coder' }).waitFor(T);
    check(await fits_window(page, '.settings-hub'), 'the Models page is wider than the window');
    await page.screenshot({ path: join(shots, 'settings-models.png') });
    const search = page.getByRole('searchbox', { name: 'Search settings' });
    await search.pressSequentially('spending', { delay: 15 });
    const hit = page.getByRole('link', { name: /^Spending/ }).first();
    await hit.waitFor(T);
    await hit.click();
    await page.waitForFunction(() => location.hash.startsWith('#/settings/approvals'), null, T);
    await page.locator('#settings-card-budgets[data-target]').waitFor(T);
    check(await search.inputValue() === '', 'the search was not cleared');
  }],

  ['a saved setting waits for the restart; restarting applies it', async ({ page, server, standin }) => {
    await openApp(page, server, '#/settings/crew');
    const form = page.getByRole('form', { name: 'Your crew settings' });
    const field = form.getByLabel('Parallel workers');
    await field.waitFor(T);
    await field.fill('');
    await field.pressSequentially('5', { delay: 15 });
    await form.getByRole('button', { name: 'Save 1 change' }).click();
    await page.getByText('Saved. Restart the Supervisor to apply.').waitFor(T);
    await form.getByText('changed, applies after restart').waitFor(T);
    await standin.api('POST', '/system/restart');
    await page.reload({ waitUntil: 'load' });
    await form.getByText('Running: 5').waitFor(T);
    check(await page.getByText('Saved. Restart the Supervisor to apply.').count() === 0, 'the banner stayed after the restart');
  }],

  ['the Git panel opens a local folder, and the crew, chat and connections panels carry their headings', async ({ page, server, shots }) => {
    await openApp(page, server, '#/settings/connections');
    const git = page.locator('#settings-git');
    const local = git.getByRole('region', { name: 'Local projects' });
    await local.waitFor(T);
    for (const name of ['Git hosts', 'Repos', 'Local projects', 'Add a repo']) await git.getByRole('heading', { name, exact: true }).waitFor(T);
    await page.locator('#settings-extensions').getByRole('heading', { name: 'Extensions', exact: true }).waitFor(T);
    await local.getByRole('button', { name: 'Clone…' }).waitFor(T);
    await local.getByRole('button', { name: 'Open folder…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Open folder' });
    await dialog.getByLabel('Folder by path').pressSequentially('/home/owner/code/tools', { delay: 10 });
    await dialog.getByRole('button', { name: 'Open folder' }).click();
    await dialog.getByRole('button', { name: 'Add project' }).click();
    await dialog.getByRole('status').filter({ hasText: /^Added tools/ }).waitFor(T);
    await page.screenshot({ path: join(shots, 'settings-git-local.png') });
    await dialog.getByRole('button', { name: 'Close' }).click();
    await local.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'settings-git-local-panel.png') });
    await openApp(page, server, '#/settings/crew');
    await page.locator('#settings-workers').getByRole('heading', { name: 'Workers', exact: true }).waitFor(T);
    await page.locator('#settings-memory').getByRole('heading', { name: 'Memory', exact: true }).waitFor(T);
    await openApp(page, server, '#/settings/phone');
    await page.locator('#settings-channels').getByRole('heading', { name: 'Channels', exact: true }).waitFor(T);
    await page.screenshot({ path: join(shots, 'settings-phone-headings.png') });
  }],

  ['Claude: a mode saved with a restart, then the browser sign-in with a pasted code', async ({ page, server, shots, standin }) => {
    await standin.api('POST', '/claude/logout');
    await openApp(page, server, '#/settings/models');
    const panel = page.locator('#settings-claude-access');
    await panel.getByText('Not logged in').waitFor(T);
    await panel.getByRole('radio', { name: /^Off/ }).click();
    await panel.getByText('Running: Off').waitFor(T);
    await panel.getByRole('radio', { name: /^Subscription/ }).click();
    await panel.getByText('Running: Subscription').waitFor(T);
    await panel.getByRole('button', { name: 'Log in' }).click();
    const link = panel.getByRole('link', { name: 'Open the sign-in page' });
    await link.waitFor(T);
    check((await link.getAttribute('href'))?.startsWith('https://claude.example.invalid/'), 'the sign-in page is not a link');
    const code = panel.getByLabel('Paste the code the page shows');
    await code.pressSequentially('no-hash-here', { delay: 15 });
    // refused as typed: the hint beside the field, Finish off
    await panel.getByText('The code usually has a “#” in the middle: copy all of it.').waitFor(T);
    check(await panel.getByRole('button', { name: 'Finish' }).isDisabled(), 'Finish is off for a code without its “#”');
    await code.fill('');
    await code.pressSequentially('abc#def123', { delay: 15 });
    await page.screenshot({ path: join(shots, 'claude-signin.png') });
    await panel.getByRole('button', { name: 'Finish' }).click();
    await panel.getByText('Logged in as owner@example.invalid (pro)').waitFor(T);
  }],

  ['ChatGPT: the device code is followed until the sign-in succeeds', async ({ page, server, shots }) => {
    await openApp(page, server, '#/settings/models');
    const panel = page.locator('#settings-chatgpt');
    await panel.getByRole('radio', { name: /^ChatGPT sign-in/ }).click();
    await panel.getByRole('button', { name: 'Sign in with ChatGPT' }).click();
    await panel.getByText('QX7R-4PLM').waitFor(T);
    await page.screenshot({ path: join(shots, 'chatgpt-device-code.png') });
    await panel.getByText('Signed in with chatgpt').waitFor({ timeout: STEP_MS });
  }],

  ['a git host connected with its token in the vault and a repo', async ({ page, server, shots, standin }) => {
    await openApp(page, server, '#/settings/connections');
    const form = page.getByRole('form', { name: 'Connect a git host' });
    await form.getByLabel('Token').pressSequentially('ghp_marker0123456789abcdef', { delay: 15 });
    await form.getByLabel('Repository').pressSequentially('acme/shop', { delay: 15 });
    await form.getByLabel('Local checkout').pressSequentially('/home/me/shop', { delay: 15 });
    await page.screenshot({ path: join(shots, 'git-connect.png') });
    await form.getByRole('button', { name: 'Connect' }).click();
    const done = card(page, 'git').getByText('GitHub: acme/shop as repo shop. The token is in the vault as github-token.');
    await done.waitFor(T);
    await card(page, 'git').getByText('Token: vault secret github-token').waitFor(T);
    // the line that asks for a restart offers one
    const restart = card(page, 'git').getByRole('status').filter({ hasText: 'Restart the Supervisor to start watching it.' });
    await restart.getByRole('button', { name: 'Restart now' }).waitFor(T);
    await restart.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'git-connected-restart.png') });
    const stored = await page.evaluate(() => JSON.stringify({ ...localStorage }) + location.href);
    check(!stored.includes('ghp_marker'), 'the token reached the page storage or address');
    check(!standin.output().includes('ghp_marker'), 'the token reached the stand-in log');
  }],

  ['a failing read of one panel leaves the rest of the page usable', async ({ page, server, standin }) => {
    await standin.control('POST', '/faults', { operation: 'getClaude', fault: '503' });
    try {
      await openApp(page, server, '#/settings/models');
      await page.locator('#settings-claude-access').getByRole('alert').filter({ hasText: 'Could not read the Claude settings' }).waitFor(T);
      await page.locator('#settings-chatgpt').getByRole('radio', { name: /^Off/ }).waitFor(T);
      await page.getByRole('link', { name: 'Advanced' }).click();
      await card(page, 'about').getByText('Installed versions').or(card(page, 'about').getByText('Supervisor')).first().waitFor(T);
    } finally {
      await standin.control('DELETE', '/faults');
    }
  }],

  ['a keyboard-only pass: search, open a hit, change a field and save', async ({ page, server }) => {
    await openApp(page, server, '#/settings/appearance');
    await page.getByRole('navigation', { name: 'Settings pages' }).waitFor(T);
    const search = page.getByRole('searchbox', { name: 'Search settings' });
    await search.focus();
    await page.keyboard.type('recap', { delay: 15 });
    await page.getByRole('link', { name: /^Recap when I come back/ }).first().waitFor(T);
    // past "Run setup" and the rail to the first hit
    let focused = '';
    for (let i = 0; i < 12 && !focused.startsWith('Recap when I come back'); i++) {
      await page.keyboard.press('Tab');
      focused = await page.evaluate(() => document.activeElement?.textContent ?? '');
    }
    check(focused.startsWith('Recap when I come back'), `Tab never reached the first hit (last: "${focused}")`);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.id === 'setting-conversation.recap_on_return', null, T);
    await page.keyboard.press('Space');
    await page.getByRole('button', { name: 'Save 1 change' }).waitFor(T);
    await page.keyboard.press('Enter');
    await page.getByText('Saved. Restart the Supervisor to apply.').waitFor(T);
  }],

  ['a demo code is lent, shown once, and revoked', async ({ page, server, shots }) => {
    await openApp(page, server, '#/settings/developer');
    const panel = card(page, 'demo');
    const form = panel.getByRole('form', { name: 'New code' });
    await form.getByLabel('Who it is for').waitFor(T);
    await form.getByLabel('Who it is for').pressSequentially('alex', { delay: 15 });
    await form.getByLabel('Works for').selectOption('24');
    const once = panel.getByRole('region', { name: 'Code for alex' });
    // The restart banner an earlier case leaves comes in above the page late and pushes it down: under
    // a full suite no code was made once, most likely a click that landed beside the button. A user
    // clicks again; a code made meanwhile, only slowly, is listed, and then nothing is clicked twice.
    for (let tries = 0; ; tries += 1) {
      await form.getByRole('button', { name: 'Make code' }).click();
      if (await once.waitFor({ timeout: 8_000 }).then(() => true, () => false)) break;
      check(tries < 2 && (await panel.getByRole('listitem', { name: 'alex' }).count()) === 0, 'no code for alex was shown');
    }
    await once.getByText('Code for alex — shown once; Vantrel keeps only its hash. Send it privately.').waitFor(T);
    const secret = await once.getByLabel('The new code').textContent();
    check(secret?.startsWith('demo-'), `the new code reads "${secret}"`);
    await page.screenshot({ path: join(shots, 'demo-code-made.png') });
    await once.getByRole('button', { name: 'Done' }).click();
    check(!(await page.evaluate(() => document.body.innerText)).includes(secret), 'the code stayed on the page after Done');
    const item = panel.getByRole('listitem', { name: 'alex' });
    await item.getByText('live').waitFor(T);
    await item.getByRole('button', { name: 'Revoke alex' }).click();
    const dialog = page.getByRole('alertdialog');
    await dialog.getByText('It stops working at once, mid-request too.').waitFor(T);
    await dialog.getByRole('button', { name: 'Revoke' }).click();
    await item.getByText('revoked').waitFor(T);
    await page.screenshot({ path: join(shots, 'demo-codes.png') });
  }],

  ['a preset of your own is added and listed', async ({ page, server, shots }) => {
    await openApp(page, server, '#/settings/models');
    await page.getByText('More options').first().click();
    const panel = card(page, 'presets');
    await panel.getByRole('button', { name: 'New preset' }).click();
    const form = panel.getByRole('form', { name: 'New preset' });
    await form.getByLabel('Name').pressSequentially('nightly', { delay: 15 });
    await form.getByLabel('Label').pressSequentially('Nightly', { delay: 15 });
    await form.getByLabel('Builds on').selectOption('offline');
    await form.getByText('The Nightly preset does not use Claude: tasks stay on local models until you pick another preset.').waitFor(T);
    await form.getByRole('checkbox', { name: 'Coders may hand subtasks to subagents' }).check();
    const parallel = form.getByLabel('At once (local models share one GPU)');
    await parallel.fill('');
    await parallel.pressSequentially('12', { delay: 15 });
    await form.getByRole('button', { name: 'Save preset' }).click();
    await form.getByText('A whole number from 1 to 8').waitFor(T);
    await page.screenshot({ path: join(shots, 'preset-form.png') });
    await parallel.fill('');
    await parallel.pressSequentially('3', { delay: 15 });
    await form.getByRole('button', { name: 'Save preset' }).click();
    const item = panel.getByRole('listitem', { name: 'Nightly' });
    await item.getByText('Yours, on Local only').waitFor(T);
    await item.getByText(/subagents \(3 at once, 2 deep\)/).waitFor(T);
  }],

  ['the crew panel adds a named worker, then removes it', async ({ page, server, shots }) => {
    await openApp(page, server, '#/settings/crew');
    const panel = card(page, 'workers');
    await panel.getByRole('list', { name: 'Workers' }).getByText('Ada').waitFor(T);
    await panel.getByRole('button', { name: 'Add worker' }).click();
    const form = panel.getByRole('form', { name: 'New worker' });
    await form.getByLabel('Name').pressSequentially('Scribe', { delay: 15 });
    await form.getByLabel('Type').selectOption('reviewer');
    await form.getByLabel('coder: primary').pressSequentially('local:qwen2.5-coder', { delay: 15 });
    await form.getByLabel('coder: fallbacks').pressSequentially('claude', { delay: 15 });
    await page.screenshot({ path: join(shots, 'crew-new-worker.png') });
    await form.getByRole('button', { name: 'Add worker' }).click();
    const workers = panel.getByRole('list', { name: 'Workers' });
    await workers.getByText('Scribe').waitFor(T);
    await panel.getByRole('button', { name: 'Remove Scribe' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Remove' }).click();
    await page.waitForFunction(() => !document.querySelector('[aria-label="Workers"]')?.textContent?.includes('Scribe'), null, T);
  }],
];

const SHELL = [
  ['About in the shell: check, install, restart', async ({ page, server, shots }) => {
    server.shellState.update = { ...updateStatus('idle'), moves: true };
    await openApp(page, server, '#/settings/about');
    const about = card(page, 'about');
    await about.getByText('Vantrel checks for updates every 6 hours.').waitFor(T);
    await about.getByRole('button', { name: 'Check now' }).click();
    const install = about.getByRole('button', { name: 'Update app to 1.3.0' });
    await install.waitFor(T);
    await page.screenshot({ path: join(shots, 'about-available.png') });
    await install.click();
    const restart = about.getByRole('button', { name: 'Restart now' });
    await restart.waitFor({ timeout: STEP_MS });
    await restart.click();
    await about.getByText('Updated from 1.2.0 to 1.3.0.').waitFor(T);
    check(JSON.stringify(server.shellState.updateActions) === '["check","install","restart"]', `actions: ${server.shellState.updateActions}`);
  }],

  ['About with updates off still offers the settings', async ({ page, server, shots }) => {
    server.shellState.update = { ...updateStatus('idle', { enabled: false, reason: 'this build has no update key', update: null }), moves: true };
    await openApp(page, server, '#/settings/about');
    const about = card(page, 'about');
    await about.getByText('Updates are off in this build: this build has no update key').waitFor(T);
    await about.getByRole('combobox', { name: 'Update channel' }).selectOption('beta');
    await about.getByRole('checkbox', { name: 'Check for updates automatically' }).click();
    await page.waitForFunction(() => document.querySelector('select[aria-label="Hours between checks"]')?.disabled === true, null, T);
    await page.screenshot({ path: join(shots, 'about-off.png') });
    check(server.shellState.update.channel === 'beta' && server.shellState.update.check === false, 'the settings did not reach the shell');
  }],

  ['About in the shell: images from a folder, the connection check, diagnostics without the proxy password', async ({ page, server, shots }) => {
    server.shellState.update = { ...updateStatus('idle'), moves: true };
    server.shellState.pickedFolder = '/home/me/vantrel-images';
    await openApp(page, server, '#/settings/about');
    const images = card(page, 'about').getByRole('region', { name: 'Sandbox images' });
    await images.getByText('standin-2').waitFor(T);
    await images.getByRole('button', { name: 'Load images from a file…' }).click();
    await images.getByRole('progressbar', { name: 'Image download' }).or(images.getByText('Images are ready')).first().waitFor(T);
    check(server.shellState.picks.includes('The folder with images.json, images.json.sig and the image archives'), `picker titles: ${server.shellState.picks}`);
    await images.getByRole('button', { name: 'Check connection' }).click();
    const result = images.getByRole('status', { name: 'Connection check' });
    await result.getByText('downloads.example.invalid cannot be reached; the step marked ✗ says why.').waitFor(T);
    await images.getByRole('button', { name: 'Copy diagnostics' }).click();
    const box = images.getByLabel('Update diagnostics');
    await box.waitFor(T);
    const report = await box.inputValue();
    check(report.includes('proxy http://[redacted]@proxy.example.invalid:3128 answered 407'), `the report's proxy line:\n${report}`);
    check(report.includes('App: desktop ') && report.includes('## System checks'), 'the report lacks its parts');
    check(!(await page.evaluate(() => document.body.innerText + document.querySelector('textarea')?.value)).includes(PROXY_PASSWORD), 'the proxy password reached the page');
    await images.getByRole('button', { name: 'Show the files to download' }).click();
    await images.getByText(/^This build of Vantrel names no downloads site, so there are no links here/).waitFor(T);
    await box.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'about-images.png') });
  }],
];

const FIRST_RUN = [
  ['a new installation is sent to the guide once and led to its demo task', async ({ page, server, shots, standin }) => {
    await openApp(page, server, '#/', { setupDone: false });
    await page.waitForFunction(() => location.hash === '#/setup', null, T);
    await page.getByText('Waiting for a container runtime').waitFor(T);
    await page.screenshot({ path: join(shots, 'setup-checks.png') });
    await standin.control('POST', '/runtime');
    // the checks go on by themselves once the runtime is there
    await page.getByRole('heading', { name: 'Cloud models', level: 2 }).waitFor({ timeout: STEP_MS });
    await page.getByRole('radio', { name: /^Local models only/ }).click();
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.getByRole('heading', { name: 'ChatGPT and Codex', level: 2 }).waitFor(T);
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.getByRole('heading', { name: 'Local model', level: 2 }).waitFor(T);
    // the local model comes from a demo code someone lent; a mistyped one is refused without being shown
    await page.getByRole('button', { name: 'Have a demo code?' }).click();
    const join_form = page.getByRole('form', { name: 'Use a demo code' });
    await join_form.getByLabel('Demo code').pressSequentially('mistyped-code-4711', { delay: 15 });
    await join_form.getByRole('button', { name: 'Check and use' }).click();
    await join_form.getByRole('alert').filter({ hasText: 'The code [redacted] was not accepted by the demo proxy' }).waitFor(T);
    await join_form.getByLabel('Demo code').fill('');
    await join_form.getByLabel('Demo code').pressSequentially('demo-lent-code-0815', { delay: 15 });
    await join_form.getByRole('button', { name: 'Check and use' }).click();
    await page.getByText('Restart Vantrel to use everything the code allows.').waitFor(T);
    await page.screenshot({ path: join(shots, 'setup-endpoint.png') });
    const page_text = await page.evaluate(() => document.body.innerText + JSON.stringify({ ...localStorage }) + location.href);
    check(!page_text.includes('mistyped-code-4711') && !page_text.includes('demo-lent-code-0815'), 'a demo code reached the page text, storage or address');
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.getByRole('heading', { name: 'Projects', level: 2 }).waitFor(T);
    // the phone step pairs a new phone through the seeded relay, then goes on to the demo task
    await page.getByRole('navigation', { name: 'Setup steps' }).getByRole('button', { name: /Phone/ }).click();
    await page.getByRole('heading', { name: 'Phone', level: 2 }).waitFor(T);
    const pair = page.getByRole('region', { name: 'Pair a phone' });
    await page.getByRole('button', { name: 'Continue' }).waitFor(T);
    await pair.getByRole('button', { name: 'Show the pairing code' }).click();
    await pair.getByRole('img', { name: 'Pairing QR code for the Vantrel phone app' }).waitFor(T);
    await pair.getByText(/^Expires at /).waitFor(T);
    await pair.getByRole('status').filter({ hasText: 'Paired with iPhone 16' }).waitFor({ timeout: STEP_MS });
    check(await fits_window(page, '.setup'), 'the phone step is wider than the window');
    await page.screenshot({ path: join(shots, 'setup-phone.png') });
    await page.getByRole('button', { name: 'Done, it is paired' }).click();
    await page.getByRole('heading', { name: 'Demo task', level: 2 }).waitFor(T);
    check(await page.evaluate(() => JSON.parse(localStorage.getItem('vantrel.setup.v1')).steps.phone) === 'done', 'the phone step was not marked done');
    await page.getByRole('button', { name: 'Run the demo task' }).click();
    await page.getByRole('button', { name: 'Allow', exact: true }).waitFor({ timeout: 60_000 });
    await page.screenshot({ path: join(shots, 'setup-demo.png') });
    await page.getByRole('button', { name: 'Allow', exact: true }).click();
    await page.getByRole('button', { name: 'Finish setup' }).click();
    await page.waitForFunction(() => location.hash === '#/', null, T);
    await page.reload({ waitUntil: 'load' });
    await page.waitForTimeout(1500);
    check(await page.evaluate(() => location.hash) === '#/', 'sent to the guide again after finishing it');
    check_standin_log(standin);
  }],
];

// The guide from a new installation to its end, as a Claude user with a folder of their own.
const FIRST_RUN_CLAUDE = [
  ['the guide runs to its end with Claude signed in at step 3 and a local folder opened at step 6', async ({ page, server, shots, standin }) => {
    await openApp(page, server, '#/', { setupDone: false });
    await page.waitForFunction(() => location.hash === '#/setup', null, T);
    await page.getByText('Waiting for a container runtime').waitFor(T);
    await standin.control('POST', '/runtime');
    await page.getByRole('heading', { name: 'Cloud models', level: 2 }).waitFor({ timeout: STEP_MS });
    await page.getByRole('radio', { name: /^Sign in with Claude/ }).click();
    // the choice is saved at once: the panel follows it, with no access radios of its own
    await page.getByRole('button', { name: 'Log in' }).waitFor({ timeout: STEP_MS });
    check(await page.getByRole('radio', { name: /^Off/ }).count() === 0, 'the Claude panel shows a second mode choice');
    check(await page.getByRole('button', { name: 'Continue' }).isDisabled(), 'Continue is on before the sign-in');
    await page.getByText('Log in above to go on.').waitFor(T);
    await page.getByRole('button', { name: 'Log in' }).click();
    await page.getByLabel('Paste the code the page shows').pressSequentially('abc#def123', { delay: 15 });
    await page.getByRole('button', { name: 'Finish' }).click();
    await page.getByText(/^Logged in/).first().waitFor(T);
    await page.getByRole('status').filter({ hasText: /^✓ / }).waitFor(T);
    await page.screenshot({ path: join(shots, 'setup-claude-signed-in.png') });
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.getByRole('heading', { name: 'ChatGPT and Codex', level: 2 }).waitFor(T);
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.getByRole('heading', { name: 'Local model', level: 2 }).waitFor(T);
    await page.getByRole('button', { name: 'Skip for now' }).click();
    await page.getByRole('heading', { name: 'Projects', level: 2 }).waitFor(T);
    await page.getByRole('form', { name: 'Connect a git host' }).waitFor(T);
    await page.getByRole('button', { name: 'New local project…' }).waitFor(T);
    await page.getByRole('button', { name: 'Open a local folder…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Open folder' });
    await dialog.getByLabel('Folder by path').pressSequentially('/home/owner/code/shop', { delay: 10 });
    await dialog.getByRole('button', { name: 'Open folder' }).click();
    await dialog.getByText(/^Pushes to origin/).waitFor(T);
    await page.screenshot({ path: join(shots, 'setup-projects-dialog.png') });
    await dialog.getByRole('button', { name: 'Add project' }).click();
    await dialog.getByRole('button', { name: 'Close' }).click();
    await page.getByRole('status').filter({ hasText: 'Added shop.' }).waitFor(T);
    check(await fits_window(page, '.setup'), 'the projects step is wider than the window');
    await page.screenshot({ path: join(shots, 'setup-projects.png') });
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.getByRole('heading', { name: 'Who does what', level: 2 }).waitFor(T);
    const summary = page.getByRole('region', { name: 'Who does what now' });
    await summary.waitFor(T);
    check((await summary.innerText()).includes('Vantrel chose these from what you connected'), 'the roles summary lacks its sentence');
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await page.getByText('It applies when the Supervisor restarts.').waitFor(T);
    await page.screenshot({ path: join(shots, 'setup-preset.png') });
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.getByRole('heading', { name: 'Phone', level: 2 }).waitFor(T);
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.getByRole('heading', { name: 'Demo task', level: 2 }).waitFor(T);
    await page.getByRole('button', { name: 'Run the demo task' }).click();
    const allow = page.getByRole('button', { name: 'Allow', exact: true });
    const finish = page.getByRole('button', { name: 'Finish setup' });
    await allow.or(finish).first().waitFor({ timeout: 60_000 });
    if (await allow.count() > 0) await allow.click();
    await finish.click();
    await page.waitForFunction(() => location.hash === '#/', null, T);
    const steps = await page.evaluate(() => JSON.parse(localStorage.getItem('vantrel.setup.v1')).steps);
    check(steps.claude === 'done' && steps.git === 'done' && steps.endpoint === 'skipped' && steps.demo === 'done', `the steps read ${JSON.stringify(steps)}`);
    check_standin_log(standin);
  }],
];

const only = process.env.SETTINGS_ONLY;
const pick = (cases) => (only ? cases.filter(([name]) => name.includes(only)) : cases);

const RUNS = [
  [DIRECT, { env: { VANTREL_STANDIN_WORLD: 'demo' } }],
  [SHELL, {
    mode: 'shell',
    env: { VANTREL_STANDIN_WORLD: 'demo' },
    // The shell runs the Supervisor's own release; the app says who it is as the real shell does.
    init: async (context, standin) => {
      const { version } = await standin.api('GET', '/about');
      await context.addInitScript((v) => {
        window.__VANTREL_SHELL__ = Object.freeze({ version: v, target: 'x86_64-unknown-linux-gnu', commit: '0000000000000000000000000000000000000000', builtAt: '2026-01-01T00:00:00Z' });
      }, version);
    },
  }],
  [FIRST_RUN, { env: { VANTREL_STANDIN_WORLD: 'first-run' } }],
  [FIRST_RUN_CLAUDE, { env: { VANTREL_STANDIN_WORLD: 'first-run' } }],
];

exit_with(async () => {
  const failures = [];
  for (const [cases, options] of RUNS) if (pick(cases).length > 0) failures.push(...(await run_app_cases(pick(cases), options)));
  return failures;
});
