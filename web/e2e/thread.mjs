// Browser test of the conversation thread against the stand-in engine, in
// Debian's Chromium: a finished session's transcript, a reply streaming in,
// code coloured, a diagram drawn (and a broken one's alert), and the thread's
// keys. The stand-in's own tasks carry no Markdown with code yet, so the test
// adds one walkthrough file to a task's detail on its way to the page.
//
//   node e2e/thread.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';


import { STEP_MS, check } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';
import { reply_parts, select_long_reply } from './lib/long-reply.mjs';
import { a_row_in_view, at_the_latest, find_held, found_in_view, seed_long_thread, shows_the_top } from './lib/long-thread.mjs';

const STEP_TIMEOUT_MS = STEP_MS;

const WALKTHROUGH = [
  '# What changed',
  '',
  'The flag is **on** now, and the `done` export says so.',
  '',
  '```ts',
  'export const done: boolean = true; // the flag',
  '```',
  '',
  '```mermaid',
  'graph TD',
  '  A[Read the files] --> B[Change the flag]',
  '  B --> C[Run the checks]',
  '```',
  '',
  '```mermaid',
  'graph TD',
  '  A[[[ this is not a diagram',
  '```',
  '',
  'A [script link](javascript:alert(1)) stays text.',
  '',
].join('\n');

function walkthrough_artifact(taskId, at) {
  return {
    id: 'e2e-walkthrough', taskId, stepId: null, kind: 'walkthrough', name: 'walkthrough.md', mediaType: 'text/markdown',
    sha256: 'a'.repeat(64), size: WALKTHROUGH.length, createdAt: at,
  };
}

async function addWalkthrough(page, standinUrl, taskId) {
  await page.route(`${standinUrl}/api/v1/tasks/${taskId}`, async (route) => {
    if (route.request().method() !== 'GET') return route.fallback();
    const response = await route.fetch();
    const detail = await response.json();
    detail.artifacts.push(walkthrough_artifact(taskId, detail.task.updatedAt ?? detail.task.createdAt));
    await route.fulfill({ response, json: detail });
  });
  await page.route(`${standinUrl}/api/v1/artifacts/e2e-walkthrough/content*`, (route) =>
    route.fulfill({ status: 200, contentType: 'text/markdown; charset=utf-8', body: WALKTHROUGH }),
  );
}

async function setAppearance(page, appearance) {
  await page.evaluate((a) => {
    const key = 'vantrel.appearance';
    const prefs = JSON.parse(localStorage.getItem(key) ?? '{}');
    localStorage.setItem(key, JSON.stringify({ ...prefs, appearance: a, followSystem: false }));
  }, appearance);
}

async function finishedWithDiff(standin) {
  const { tasks } = await standin.api('GET', '/tasks');
  for (const t of tasks.filter((x) => x.state === 'done')) {
    const detail = await standin.api('GET', `/tasks/${encodeURIComponent(t.id)}`);
    if (detail.artifacts.some((a) => a.kind === 'diff')) return t;
  }
  throw new Error('the stand-in has no finished task with a diff');
}

const CASES = [
  ['a finished session: transcript, coloured code, a drawn diagram and a broken one', async ({ page, server, standin, shots }) => {
    const done = await finishedWithDiff(standin);
    await addWalkthrough(page, standin.url, done.id);
    for (const appearance of ['light', 'dark']) {
      await page.goto(`${server.origin}/#/`, { waitUntil: 'load' });
      await setAppearance(page, appearance);
      await page.goto(`${server.origin}/#/tasks/${encodeURIComponent(done.id)}`, { waitUntil: 'load' });
      await page.reload({ waitUntil: 'load' });
      const log = page.getByRole('log', { name: /^Transcript of / });
      await log.waitFor({ timeout: STEP_TIMEOUT_MS });
      await page.getByRole('group', { name: 'Task request' }).first().waitFor({ state: 'attached', timeout: STEP_TIMEOUT_MS });
      await page.locator('.md h1', { hasText: 'What changed' }).waitFor({ timeout: STEP_TIMEOUT_MS });
      // the colouring is a chunk of its own: the code is coloured a moment after it is drawn
      check(await page.locator('.code .hljs-keyword').first().waitFor({ timeout: STEP_TIMEOUT_MS }).then(() => true, () => false), 'the TypeScript block is not coloured');
      const diagram = page.locator('img.mermaid__img[alt="Diagram"]');
      await diagram.waitFor({ timeout: STEP_TIMEOUT_MS });
      const src = await diagram.getAttribute('src');
      check(src.startsWith('data:image/svg+xml;charset=utf-8,'), `the diagram is not an SVG data image: ${src.slice(0, 40)}`);
      await page.waitForFunction(() => document.querySelector('img.mermaid__img')?.naturalWidth > 0, null, { timeout: STEP_TIMEOUT_MS });
      const alert = page.getByRole('alert').filter({ hasText: 'This diagram could not be drawn.' });
      await alert.waitFor({ timeout: STEP_TIMEOUT_MS });
      const refused = page.locator('[title="Link not opened: javascript:alert(1)"]');
      check(await refused.count() === 1, 'the script link is not plain text');
      check(await page.locator('a[href^="javascript"]').count() === 0, 'a script link was drawn');

      // the diff opens, coloured, and folds per file
      await page.getByRole('button', { name: /^Show( diff)?$/ }).first().click();
      const section = page.getByRole('region', { name: 'Changes in src/index.ts' });
      await section.waitFor({ timeout: STEP_TIMEOUT_MS });
      check(await section.locator('.hljs-keyword').first().waitFor({ timeout: STEP_TIMEOUT_MS }).then(() => true, () => false), 'the diff is not coloured');
      const fold = section.getByRole('button', { expanded: true });
      await fold.focus();
      await page.keyboard.press('Enter');
      await section.getByRole('button', { expanded: false }).waitFor({ timeout: STEP_TIMEOUT_MS });
      await page.keyboard.press('Enter');
      await section.locator('table').waitFor({ timeout: STEP_TIMEOUT_MS });

      await page.screenshot({ path: join(shots, `thread-${appearance}.png`), fullPage: false });
    }
  }],

  ['quiet toggle, Copy, and jump to latest', async ({ page, server, standin, context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
    const done = await finishedWithDiff(standin);
    await addWalkthrough(page, standin.url, done.id);
    await page.goto(`${server.origin}/#/tasks/${encodeURIComponent(done.id)}`, { waitUntil: 'load' });
    const toggle = page.getByRole('button', { name: 'Show every step' });
    await toggle.waitFor({ timeout: STEP_TIMEOUT_MS });
    const quietItems = await page.locator('.item').count();
    await toggle.focus();
    await page.keyboard.press('Enter');
    await page.getByRole('button', { name: 'Hide Vantrel’s bookkeeping' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    const allItems = await page.locator('.item').count();
    check(allItems > quietItems, `showing every step added nothing (${quietItems} then ${allItems})`);

    const copy = page.locator('.code').first().getByRole('button', { name: 'Copy' });
    await copy.waitFor({ timeout: STEP_TIMEOUT_MS });
    await copy.focus();
    await page.keyboard.press('Enter');
    await page.locator('.code').first().getByRole('button', { name: 'Copied' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    check(copied === 'export const done: boolean = true; // the flag', `the clipboard holds ${JSON.stringify(copied)}`);

    await page.setViewportSize({ width: 900, height: 420 });
    const log = page.getByRole('log');
    await log.evaluate((el) => el.scrollTo({ top: 0 }));
    const jump = page.getByRole('button', { name: 'Jump to latest' });
    await jump.waitFor({ timeout: STEP_TIMEOUT_MS });
    await jump.click();
    await waitFor('the transcript at its bottom', () =>
      log.evaluate((el) => el.scrollHeight - el.clientHeight - el.scrollTop < 2), STEP_TIMEOUT_MS);
    await jump.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
  }],

  ['a file that cannot be loaded says so in its place', async ({ page, server, standin }) => {
    const done = await finishedWithDiff(standin);
    await addWalkthrough(page, standin.url, done.id);
    await page.route(`${standin.url}/api/v1/artifacts/e2e-walkthrough/content*`, (route) =>
      route.fulfill({ status: 404, contentType: 'application/json', body: JSON.stringify({ error: { code: 'not_found', message: 'No such artifact' } }) }),
    );
    await page.goto(`${server.origin}/#/tasks/${encodeURIComponent(done.id)}`, { waitUntil: 'load' });
    await page.getByRole('alert').filter({ hasText: /^Could not load: / }).waitFor({ timeout: STEP_TIMEOUT_MS });
    check(await page.getByRole('log').locator('.md h1', { hasText: 'What changed' }).count() === 0, 'the failed file was drawn');
  }],

  ['a reply streams in without stray markers', async ({ page, server, standin, shots }) => {
    await page.goto(`${server.origin}/#/`, { waitUntil: 'load' });
    // online: the screen's controls that need the Supervisor are enabled
    await page.locator('#main-view fieldset.app__needs-supervisor:not([disabled])').first().waitFor({ timeout: STEP_TIMEOUT_MS });
    const { tasks } = await standin.api('GET', '/tasks');
    const repo = tasks[0]?.repo ?? 'web';
    const created = await standin.api('POST', '/tasks', { title: 'Turn the flag **on** and `ship`', prompt: 'Turn the flag on', repo });
    const task = created.task ?? created;
    // every state the reply shows, recorded as the page changes, not sampled
    await page.evaluate(() => {
      window.__seen = new Set();
      new MutationObserver(() => {
        for (const el of document.querySelectorAll('.assistant .md')) window.__seen.add(el.innerText);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await page.evaluate((id) => {
      window.location.hash = `#/tasks/${encodeURIComponent(id)}`;
    }, task.id);
    await page.getByRole('log').waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.waitForFunction(() => [...window.__seen].some((t) => t.includes('The diff is attached.')), null, { timeout: STEP_TIMEOUT_MS });
    const seen = new Set(await page.evaluate(() => [...window.__seen]));
    check(seen.size > 1, 'the reply never showed a partial state');
    for (const t of seen) check(!/\*\*|`/.test(t), `a partial reply showed raw markers: ${JSON.stringify(t)}`);
    await page.screenshot({ path: join(shots, 'thread-streamed.png') });
  }],

  // The cases below run in the thread world: a two-turn session with every kind of block.
  ['the thread world: every kind of block, light and dark, and a blocked site let through', async ({ page, server, standin, shots }) => {
    await standin.control('POST', '/reset', { world: 'thread' });
    const { tasks } = await standin.api('GET', '/tasks');
    const second = tasks.find((t) => t.prompt === 'Try again, and write up what changed');
    check(second, 'the thread world has no second turn');
    for (const appearance of ['light', 'dark']) {
      await page.goto(`${server.origin}/#/`, { waitUntil: 'load' });
      await setAppearance(page, appearance);
      await page.goto(`${server.origin}/#/tasks/${encodeURIComponent(second.id)}`, { waitUntil: 'load' });
      await page.reload({ waitUntil: 'load' });
      const log = page.getByRole('log', { name: /^Transcript of / });
      await log.waitFor({ timeout: STEP_TIMEOUT_MS });
      await log.getByText('The model server answered 502: the model server is restarting').first().waitFor({ timeout: STEP_TIMEOUT_MS });
      await log.getByText('3 of 5 checks failed: Tests, Browser tests, Format').waitFor({ timeout: STEP_TIMEOUT_MS });
      await log.getByRole('link', { name: 'Open Models' }).waitFor({ timeout: STEP_TIMEOUT_MS });
      await page.locator('.md h1', { hasText: 'What changed' }).waitFor({ timeout: STEP_TIMEOUT_MS });
      await page.waitForFunction(() => document.querySelector('img.mermaid__img')?.naturalWidth > 0, null, { timeout: STEP_TIMEOUT_MS });
      check(await page.locator('img.mermaid__img').count() === 1, 'not exactly one diagram drawn');
      await page.getByRole('alert').filter({ hasText: 'This diagram could not be drawn.' }).waitFor({ timeout: STEP_TIMEOUT_MS });
      for (const language of ['python', 'rust', 'sql']) {
        const block = page.locator('.md h2', { hasText: new RegExp(`^${language}$`) });
        check(await block.count() === 1, `no ${language} section`);
      }
      check(await page.waitForFunction(() => document.querySelectorAll('.md .code .hljs-keyword').length > 10, null, { timeout: STEP_TIMEOUT_MS }).then(() => true, () => false), 'the fenced code is not coloured');
      await page.screenshot({ path: join(shots, `thread-world-${appearance}.png`), fullPage: false });
    }

    // The diff: the file over 600 lines starts folded, the small one open.
    await page.getByRole('button', { name: /^Show( diff)?$/ }).first().click();
    const big = page.getByRole('region', { name: 'Changes in src/generated/tokens.ts' });
    await big.waitFor({ timeout: STEP_TIMEOUT_MS });
    await big.getByRole('button', { expanded: false }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.getByRole('region', { name: 'Changes in src/index.ts' }).locator('table').waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'thread-world-diff.png'), fullPage: false });

    // A refused host let through once, by keyboard: the engine is asked and says so on its stream.
    const allow = page.getByRole('button', { name: 'Allow once' });
    await allow.focus();
    await page.keyboard.press('Enter');
    await page.getByText('registry.npmjs.org is allowed now for this task.').waitFor({ timeout: STEP_TIMEOUT_MS });
    const { requests } = await standin.control('GET', '/requests');
    check(requests.some((r) => r.method === 'POST' && /\/web\/allow$/.test(r.path ?? r.target ?? '')), 'the engine was not asked to allow the site');
  }],

  ['a long reply streams in its 200 frames without stray markers, and find and copy reach all of it', async ({ page, server, standin, shots, context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
    await page.goto(`${server.origin}/#/`, { waitUntil: 'load' });
    // online: the screen's controls that need the Supervisor are enabled
    await page.locator('#main-view fieldset.app__needs-supervisor:not([disabled])').first().waitFor({ timeout: STEP_TIMEOUT_MS });
    const created = await standin.api('POST', '/tasks', { prompt: 'Write a long reply about the theme', repo: 'web' });
    const task = created.task ?? created;
    await page.evaluate(() => {
      window.__stray = [];
      window.__states = 0;
      new MutationObserver(() => {
        for (const el of document.querySelectorAll('.assistant .md')) {
          window.__states += 1;
          // What a reader sees last in the growing reply: never a marker left open.
          const tail = el.innerText.slice(-400);
          if (/\*\*|`/.test(tail)) window.__stray.push(tail);
        }
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await page.evaluate((id) => {
      window.location.hash = `#/tasks/${encodeURIComponent(id)}`;
    }, task.id);
    await page.getByRole('log').waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.getByText('The end of the long reply.').waitFor({ timeout: 60_000 });
    const { stray, states } = await page.evaluate(() => ({ stray: window.__stray.slice(0, 3), states: window.__states }));
    check(states > 1, 'the reply never showed a partial state');
    check(stray.length === 0, `the growing reply showed raw markers: ${JSON.stringify(stray)}`);
    await page.screenshot({ path: join(shots, 'thread-long-reply.png') });

    // The early runs of blocks are skipped off screen, yet find reaches a word in them and a copy of
    // the whole reply holds all of its text.
    const reach = await page.evaluate(select_long_reply);
    check(reach.skipped > reach.runs / 2, `${reach.skipped} of ${reach.runs} runs are skipped off screen`);
    check(reach.found, 'find missed a word early in the reply');
    await page.keyboard.press('Control+C');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    check(reach.headings > 100 && reply_parts(copied) === reach.headings && copied.trimEnd().endsWith('zzz'),
      `the copy holds ${reply_parts(copied)} of the reply's ${reach.headings} parts in ${copied.length} characters`);
    await standin.control('POST', '/reset', { world: 'quiet' });
  }],
  ['a session of 5,000 blocks: its latest, middle and top rows, a word found in an early block, and back to the latest', async ({ page, server, standin, shots }) => {
    const taskId = await seed_long_thread(standin.control);
    await page.goto(`${server.origin}/#/tasks/${encodeURIComponent(taskId)}`, { waitUntil: 'load' });
    const log = page.getByRole('log', { name: /^Transcript of / });
    await log.waitFor({ timeout: STEP_TIMEOUT_MS });
    // thousands of events load before the thread draws
    await page.getByText('Reply 4999: still').waitFor({ timeout: 3 * STEP_TIMEOUT_MS });
    const drawn = await page.locator('.thread__row').count();
    check(drawn < 500, `${drawn} rows are drawn, not just the ones near the view`);
    await page.screenshot({ path: join(shots, 'thread-long-latest.png') });

    // the middle, as the user scrolls there, then the top and the end by keys, each pressed once
    await log.evaluate((el) => { el.scrollTop = el.scrollHeight / 2; });
    await page.waitForFunction(a_row_in_view, null, { timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'thread-long-middle.png') });
    await log.focus();
    await page.keyboard.press('Control+Home');
    await page.waitForFunction(shows_the_top, null, { timeout: STEP_TIMEOUT_MS });
    await page.getByRole('button', { name: 'Jump to latest' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    // the rows below the top are measured by now: the view stayed at the top
    await page.waitForTimeout(500);
    check(await page.evaluate(shows_the_top), 'the view left the top as the rows there were measured');
    await page.screenshot({ path: join(shots, 'thread-long-top.png') });
    await page.keyboard.press('End');
    await page.waitForFunction(at_the_latest, null, { timeout: STEP_TIMEOUT_MS });
    await page.keyboard.press('Home');
    await page.waitForFunction(shows_the_top, null, { timeout: STEP_TIMEOUT_MS });

    // Back at the end the early rows are held again, their text hidden until find reaches it. Headless
    // Chromium has no find bar and its window.find skips such text, so the page does what the browser's
    // find does on a match there.
    const find = (w, select) => page.evaluate(find_held, { w, select });
    const shown = (w, selected) => page.waitForFunction(found_in_view, { w, selected }, { timeout: STEP_TIMEOUT_MS });
    await log.evaluate((el) => { el.scrollTop = el.scrollHeight; });
    await page.getByText('Reply 4999: still').waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.waitForFunction(() => document.querySelector('[aria-label="Task request"]') === null, null, { timeout: STEP_TIMEOUT_MS });
    check(await find('periwinkle', false), 'the early block is not held for find');
    await shown('periwinkle', false);
    // the view settles on the match: it is still in view once the rows around it were measured
    await page.waitForTimeout(500);
    await shown('periwinkle', false);
    await page.screenshot({ path: join(shots, 'thread-long-found.png') });
    // and on, to a word in the middle, with the match selected
    check(await find('marigold', true), 'the middle block is not held for find');
    await shown('marigold', true);
    await page.waitForTimeout(500);
    await shown('marigold', true);

    await page.getByRole('button', { name: 'Jump to latest' }).click();
    await page.waitForFunction(at_the_latest, null, { timeout: STEP_TIMEOUT_MS });
    await page.getByRole('button', { name: 'Jump to latest' }).waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
  }],
];

exit_with(() =>
  run_app_cases(CASES, {
    // beats slow enough that the page sees the streamed reply grow piece by piece
    env: { VANTREL_STANDIN_STEP_MS: '300' },
    csp: true,
  }),
);

