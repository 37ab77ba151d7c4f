// Browser test of the code browser against the stand-in's demo world, in
// Debian's Chromium: walk a repo's tree by keyboard and open a file, pick a
// line, filter to a listed file that cannot be read, and the cut and binary
// files with "Go to line" clamped.
//
//   node e2e/code.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';


import { STEP_MS, check } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';
import { LAYOUT_CHOSEN, openApp as open_app } from './lib/open-app.mjs';

const STEP_TIMEOUT_MS = STEP_MS;
// Drawing the cut log's 29,000 lines takes far longer on a loaded machine.
const CUT_LOG_TIMEOUT_MS = 90_000;

async function openApp(page, server, hash) {
  await open_app(page, server, hash, { storage: LAYOUT_CHOSEN });
  await page.getByRole('region', { name: 'Code' }).waitFor({ timeout: STEP_TIMEOUT_MS });
}

const row = (page, path) => page.locator(`[role="treeitem"][data-path="${path}"]`);
const focusedPath = (page) => page.evaluate(() => document.activeElement?.getAttribute('data-path') ?? null);
const hashIs = (page, hash) => page.waitForFunction((h) => location.hash === h, hash, { timeout: STEP_TIMEOUT_MS });

const CASES = [
  ['walk the tree by keyboard, open a file and pick a line', async ({ page, server, shots }) => {
    await openApp(page, server, '#/code');
    const tree = page.getByRole('tree', { name: 'Files of web' });
    await tree.waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.getByText('Pick a file').waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.getByRole('searchbox', { name: 'Filter files' }).focus();
    await page.keyboard.press('Tab');
    check(await focusedPath(page) === 'docs', `Tab lands on ${await focusedPath(page)}, not the first row`);
    check(await tree.locator('[tabindex="0"]').count() === 1, 'more than one row is in the tab order');

    const walk = [['ArrowDown', 'public'], ['ArrowDown', 'src'], ['ArrowRight', 'src'], ['ArrowRight', 'src/components'], ['ArrowDown', 'src/generated'],
      ['ArrowDown', 'src/index.ts'], ['ArrowLeft', 'src'], ['ArrowDown', 'src/components'], ['End', 'README.md'],
      ['ArrowUp', 'src/index.ts']];
    for (const [key, want] of walk) {
      await page.keyboard.press(key);
      const at = await focusedPath(page);
      check(at === want, `${key} moved to ${at}, not ${want}`);
    }
    check(await row(page, 'src').getAttribute('aria-expanded') === 'true', 'src did not stay expanded');
    await page.keyboard.press('Enter');
    await hashIs(page, '#/code/web/src/index.ts');
    await page.getByText('27 B · 1 line · typescript').waitFor({ timeout: STEP_TIMEOUT_MS });
    // the colouring is a chunk of its own: the line is coloured a moment after it is drawn
    check(await page.locator('#code-L1 .hljs-keyword').first().waitFor({ timeout: STEP_TIMEOUT_MS }).then(() => true, () => false), 'the TypeScript line is not coloured');
    check(await row(page, 'src/index.ts').getAttribute('aria-selected') === 'true', 'the open file is not selected in the tree');
    check(await focusedPath(page) === 'src/index.ts', 'opening the file took the focus from the tree');

    await page.getByRole('link', { name: 'Line 1' }).click();
    await hashIs(page, '#/code/web/src/index.ts#L1');
    await page.getByText('Line 1 selected').waitFor({ timeout: STEP_TIMEOUT_MS });
    check(await page.locator('#code-L1').getAttribute('aria-current') === 'location', 'the picked line is not marked');
    await page.screenshot({ path: join(shots, 'code-file.png') });
  }],

  ['filter to a listed file that cannot be read', async ({ page, server, shots }) => {
    await openApp(page, server, '#/code');
    await page.getByRole('combobox', { name: 'Repository' }).selectOption('docs');
    await hashIs(page, '#/code/docs');
    await page.getByRole('tree', { name: 'Files of docs' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    const filter = page.getByRole('searchbox', { name: 'Filter files' });
    await filter.fill('moved');
    await page.getByRole('status').filter({ hasText: '1 file matches' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await filter.press('Enter');
    await hashIs(page, '#/code/docs/guide/moved.md');
    await page.getByText('There is no file guide/moved.md in docs.').waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'code-missing.png') });
    await filter.press('Escape');
    check(await filter.inputValue() === '', 'Escape did not clear the filter');
    check(await row(page, 'guide').getAttribute('aria-expanded') === 'true', 'the missing file\'s folder is not expanded');
  }],

  ['a cut log goes to its last line, and a binary file is not shown', async ({ page, server, shots }) => {
    await openApp(page, server, '#/code/api/logs/access.log#L999999');
    await page.getByText(/This file is 351\.6 KB; only the first 256\.0 KB are shown\./).waitFor({ timeout: CUT_LOG_TIMEOUT_MS });
    check(await page.getByText(/selected$/).count() === 0, 'a line past the end is marked selected');
    const meta = await page.locator('.code-file__meta').first().textContent();
    const last = Number(/([\d,]+) lines/.exec(meta)?.[1]?.replace(/,/g, ''));
    check(last > 20_000, `the cut log counts only ${last} lines`);
    const drawn = await page.locator('.code-file__line').count();
    check(drawn < 2_000, `${drawn} lines are drawn, not just the ones in view`);
    const held = await page.locator('.code-file__lines').evaluate((el) => el.textContent.includes('20000 ok'));
    check(held, 'the lines out of view are not in the page for find');
    check(await page.evaluate(() => window.find('20000 ok')), 'find-in-page does not reach a line out of view');
    await page.locator('#code-L20000').waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.getByRole('spinbutton', { name: 'Go to line' }).fill('999999');
    await page.getByRole('button', { name: 'Go' }).click();
    await hashIs(page, `#/code/api/logs/access.log#L${last}`);
    await page.getByText(`Line ${last} selected`).waitFor({ timeout: STEP_TIMEOUT_MS });
    const inView = await page.locator(`#code-L${last}`).evaluate((el) => {
      const box = el.getBoundingClientRect();
      const pane = el.closest('.code-file__lines').getBoundingClientRect();
      return box.top >= pane.top && box.bottom <= pane.bottom;
    });
    check(inView, 'the selected line is not scrolled into view');
    await page.screenshot({ path: join(shots, 'code-cut.png') });

    await page.getByRole('combobox', { name: 'Repository' }).selectOption('web');
    await row(page, 'public').click();
    await row(page, 'public/logo.png').click();
    await page.getByText(/This is a binary file \(1\.\d KB\); it is not shown\./).waitFor({ timeout: STEP_TIMEOUT_MS });
    check(await page.getByRole('spinbutton', { name: 'Go to line' }).count() === 0, 'a binary file offers "Go to line"');
  }],
];

exit_with(() =>
  run_app_cases(CASES, {
    env: { VANTREL_STANDIN_WORLD: 'demo' },
    viewport: { width: 1200, height: 800 },
    csp: true,
    before: (standin) => waitFor('the demo repos', async () => (await standin.api('GET', '/repos')).repos.length > 0),
  }),
);

