// Browser test of the design screen against the stand-in's demo world, in
// Debian's Chromium with the shell emulated: draft a page, point at an element
// on the sandboxed canvas, pin a comment and apply it, change by Enter in the
// chat, compare versions and save the HTML through the shell; a design that is
// not there; and in a plain browser the canvas keeps its inline document.
//
//   node e2e/design.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { STEP_MS, check, check_standin_log } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';
import { openApp } from './lib/open-app.mjs';

const T = { timeout: STEP_MS };
const CANVAS = 'iframe[title="Design canvas, Desktop 1440×900"]';

const tools = (page) => page.getByRole('region', { name: 'Design tools' });
const panel = (page, name) => tools(page).getByRole('group', { name: 'Panel' }).getByRole('button', { name }).click();
const result = (page, text) => tools(page).getByRole('status').filter({ hasText: text }).waitFor(T);
const ready = (page) => page.getByRole('button', { name: 'Change it' }).waitFor(T);

/** The canvas's frame, once its page's own script has run (so the picker is there too). */
async function canvasFrame(page) {
  await page.locator(CANVAS).waitFor(T);
  const handle = await page.locator(CANVAS).elementHandle();
  const frame = await handle.contentFrame();
  await frame.waitForFunction(() => document.documentElement.dataset.standinDesignScript === 'ran', null, T);
  return frame;
}

const SHELL_CASES = [
  ['create, pick, pin, apply, change by Enter, compare and save the HTML', async ({ page, server, standin, shots }) => {
    const refusals = [];
    page.on('console', (m) => /Content Security Policy/.test(m.text()) && refusals.push(m.text()));
    await openApp(page, server, '#/design');
    await page.getByRole('list', { name: 'Your designs' }).getByRole('button', { name: /^Storefront landing page/ }).waitFor(T);
    await page.screenshot({ path: join(shots, 'design-list.png') });
    const brief = page.getByRole('textbox', { name: 'What should it be?' });
    await brief.pressSequentially('A page for the Acme rocket launch', { delay: 15 });
    await page.getByRole('button', { name: 'Design it' }).click();
    await page.waitForFunction(() => /^#\/design\/.+/.test(location.hash), null, T);

    const frame = await canvasFrame(page);
    const src = await page.locator(CANVAS).getAttribute('src');
    check(/^\/__vantrel\/preview\/[0-9a-f]{32}$/.test(src ?? ''), `the canvas loads from ${src}`);
    check((await page.locator(CANVAS).getAttribute('sandbox')) === 'allow-scripts', 'the canvas is not sandboxed to scripts alone');
    const reach = await frame.evaluate(async () => {
      try {
        await fetch('/api/v1/tasks');
        return 'fetched';
      } catch {
        return 'refused';
      }
    });
    check(reach === 'refused', 'the preview could fetch the API');
    // Without the web allowed the page's image from https stays out; nothing else is refused.
    await waitFor('the image to be refused', () => refusals.some((r) => r.includes('https://images.example.com/hero.jpg')));

    const point = page.getByRole('button', { name: 'Point at an element' });
    await point.click();
    const picking = page.getByRole('button', { name: 'Picking… (click an element)' });
    check((await picking.getAttribute('aria-pressed')) === 'true', 'picking does not show as pressed');
    // The frame is drawn scaled down, which Chromium's hit testing through a transformed frame gets wrong; the picker sees the same click.
    const cta = page.frameLocator(CANVAS).getByRole('button', { name: 'Get started' });
    await cta.dispatchEvent('mouseover');
    await page.frameLocator(CANVAS).locator('#cta.vantrel-hover').waitFor(T);
    await cta.dispatchEvent('click');
    await tools(page).getByText('On #cta \u201cGet started\u201d').waitFor(T);
    await point.waitFor(T);

    const ask = page.getByRole('textbox', { name: 'What to change' });
    check((await ask.getAttribute('placeholder')) === 'Make this bigger, change its colour, rewrite it…', 'the picked placeholder is missing');
    await ask.pressSequentially('Make it green', { delay: 15 });
    await page.getByRole('button', { name: 'Pin as comment' }).click();
    await result(page, 'Comment pinned');
    await page.getByRole('img', { name: 'Comment 1: Make it green' }).waitFor(T);
    check((await tools(page).getByText(/^On /).count()) === 0, 'the pick stayed after pinning');
    await page.screenshot({ path: join(shots, 'design-workspace.png') });

    await panel(page, 'Comments');
    await tools(page).getByText('1 open comment').waitFor(T);
    await tools(page).getByLabel('Pin 1').waitFor(T);
    await page.getByRole('button', { name: 'Apply open comments' }).click();
    await panel(page, 'Versions');
    await tools(page).getByText('v2 · Comments: Make it green').waitFor(T);

    await panel(page, 'Chat');
    await ready(page);
    await ask.pressSequentially('Bigger heading', { delay: 15 });
    await ask.press('Enter');
    await page.getByRole('button', { name: 'Working…' }).waitFor(T);
    await page.getByRole('listitem').filter({ hasText: 'v3 · Edit: Bigger heading' }).waitFor(T);
    await ready(page);
    check((await ask.inputValue()) === '', 'the chat kept the sent text');

    await panel(page, 'Versions');
    const versions = tools(page).getByRole('list', { name: 'Versions' });
    await versions.getByRole('listitem').filter({ hasText: 'v1 · First draft' }).getByRole('button', { name: 'Open' }).click();
    await page.getByText('Viewing v1').waitFor(T);
    const current = versions.getByRole('listitem').filter({ hasText: 'v3 · Edit' });
    check((await versions.getByRole('listitem').filter({ hasText: 'v1 · First draft' }).getByRole('button', { name: /^Compare/ }).count()) === 0,
      'a version is offered to compare with itself');
    await current.getByRole('button', { name: 'Compare with v1' }).click();
    const comparison = tools(page).getByRole('region', { name: 'Compare v3 and v1' });
    await comparison.getByText('v3 → v1 · 30.0% changed at desktop').waitFor(T);
    await comparison.getByRole('img', { name: 'Changed pixels' }).waitFor(T);
    await page.screenshot({ path: join(shots, 'design-compare.png') });
    await page.getByRole('button', { name: 'Back to current' }).click();
    await page.getByText('Viewing v1').waitFor({ state: 'detached', ...T });

    await panel(page, 'Checks');
    await tools(page).getByText('blocked images.example.com').first().waitFor(T);
    await page.screenshot({ path: join(shots, 'design-checks.png') });
    await panel(page, 'Export');
    await page.getByRole('button', { name: 'PNG · desktop' }).waitFor(T);
    await page.screenshot({ path: join(shots, 'design-export.png') });
    await page.getByRole('button', { name: 'HTML' }).click();
    await result(page, /^Saved to .*\/Downloads\/a-page-for-the-acme-rocket-launch-v3\.html$/);
    const [saved] = server.shellState.saved;
    check(saved?.name === 'a-page-for-the-acme-rocket-launch-v3.html', `the shell saved ${saved?.name}`);
    check(/^\/api\/v1\/artifacts\/[^/]+\/content\?download=1$/.test(saved.path), `the shell saved from ${saved.path}`);
    check(saved.text.includes('Version 3, drawn by the stand-in.'), 'the saved bytes are not version 3');
    const others = refusals.filter((r) => !r.includes('images.example.com') && !r.includes('/api/v1/tasks'));
    check(others.length === 0, `the page refused: ${others.join(' | ')}`);
    check_standin_log(standin);
  }],

  ['a design that is not there says so and leads back', async ({ page, server }) => {
    await openApp(page, server, '#/design/design-missing');
    await page.getByRole('alert').filter({ hasText: 'No design design-missing' }).waitFor(T);
    await page.getByRole('button', { name: 'Back to designs' }).click();
    await page.waitForFunction(() => location.hash === '#/design', null, T);
    await page.getByRole('heading', { name: 'Design', exact: true }).waitFor(T);
  }],
];

const BROWSER_CASES = [
  ['in a browser the canvas keeps its inline document', async ({ page, server }) => {
    await openApp(page, server, '#/design');
    await page.getByRole('button', { name: /^Storefront landing page/ }).click();
    await page.locator(CANVAS).waitFor(T);
    check((await page.locator(CANVAS).getAttribute('src')) === null, 'a browser asked for a shell preview');
    const doc = await page.locator(CANVAS).getAttribute('srcdoc');
    check(doc?.startsWith('<!doctype html><meta http-equiv="Content-Security-Policy"'), 'the inline document lacks its policy');
    check((await page.locator(CANVAS).getAttribute('sandbox')) === 'allow-scripts', 'the inline canvas is not sandboxed');
  }],
];

async function run() {
  const env = { VANTREL_STANDIN_WORLD: 'demo', VANTREL_STANDIN_STEP_MS: '150' };
  const shell = await run_app_cases(SHELL_CASES, {
    env,
    mode: 'shell',
    viewport: { width: 1400, height: 900 },
    init: async (context) => {
      await context.addInitScript(() => {
        window.__VANTREL_SHELL__ = Object.freeze({ version: '0.0.0', target: 'x86_64-unknown-linux-gnu', commit: 'e2e', builtAt: '2026-01-01T00:00:00Z' });
      });
    },
  });
  const browser = await run_app_cases(BROWSER_CASES, { env, viewport: { width: 1400, height: 900 } });
  return [...shell, ...browser];
}

exit_with(run);
