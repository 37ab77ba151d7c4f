// Browser test of the sidebar and the search palette against the stand-in's
// demo world, in Debian's Chromium: open, archive, undo, restore and delete a
// session (and a failing archive under its row), both layouts, and search by
// keyboard, also with one of the two searches failing.
//
//   node e2e/sidebar.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';


import { STEP_MS, check } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';
import { openApp as open_app } from './lib/open-app.mjs';

const STEP_TIMEOUT_MS = STEP_MS;
// A list of thousands read and drawn on a busy machine (CI runs the native build beside it).
const LONG_LIST_MS = 60_000;
const SESSION = 'demo-done-6';
const TITLE = 'Cache the avatar images';
const LONG = 2_000;
const FAR = 1_900;
const MANY = 400;
const TICKETS = 200;

async function openApp(page, server, layout, hash = '#/') {
  await open_app(page, server, hash, { storage: {
    'vantrel.appearance': { layout, appearance: 'dark', followSystem: false }, 'vantrel.layout-chosen': '1', 'vantrel.tab': 'solo',
  } });
  await page.getByRole('navigation', { name: 'Sessions' }).waitFor({ timeout: STEP_TIMEOUT_MS });
  await row(page, 'demo-running').waitFor({ timeout: STEP_TIMEOUT_MS });
}

const row = (page, key) => page.locator(`.sb-row[data-session="${key}"]`);

async function menuAction(page, key, title, action) {
  const r = row(page, key);
  await r.hover();
  await r.getByRole('button', { name: `Menu for ${title}` }).click();
  await page.getByRole('menuitem', { name: action }).click();
}

const CASES = [
  ['open, archive, undo, restore and delete a session; a failing archive shows under its row', async ({ page, server, standin, shots }) => {
    await openApp(page, server, 'standard');
    await page.getByRole('region', { name: 'Needs you' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'sidebar-standard.png') });

    // open by click: the row is marked current
    await row(page, SESSION).locator('a.sb-row__link').click();
    await page.waitForFunction((id) => location.hash === `#/tasks/${id}`, SESSION, { timeout: STEP_TIMEOUT_MS });
    await row(page, SESSION).locator('a[aria-current="page"]').waitFor({ timeout: STEP_TIMEOUT_MS });

    // archive, then undo from the bar
    await menuAction(page, SESSION, TITLE, 'Archive');
    const bar = page.getByRole('status').filter({ hasText: `Archived “${TITLE}”` });
    await bar.waitFor({ timeout: STEP_TIMEOUT_MS });
    await row(page, SESSION).waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'sidebar-undo.png') });
    await bar.getByRole('button', { name: 'Undo' }).click();
    await row(page, SESSION).waitFor({ timeout: STEP_TIMEOUT_MS });
    await bar.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });

    // archive again and restore it from the archived list, by keyboard
    await menuAction(page, SESSION, TITLE, 'Archive');
    await row(page, SESSION).waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    await page.getByRole('button', { name: 'Archived', exact: true }).click();
    const unarchive = page.getByRole('button', { name: `Unarchive ${TITLE}` });
    await unarchive.waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'sidebar-archived.png') });
    await unarchive.focus();
    await page.keyboard.press('Enter');
    await row(page, SESSION).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.getByRole('button', { name: 'Hide archived' }).click();

    // a failing archive shows under the row until OK clears it
    await standin.control('POST', '/faults', { operation: 'archiveSession', fault: '500', times: 1 });
    await menuAction(page, SESSION, TITLE, 'Archive');
    const failure = row(page, SESSION).getByRole('alert');
    await failure.waitFor({ timeout: STEP_TIMEOUT_MS });
    check(/fail/i.test(await failure.innerText()), `the archive failure reads: ${await failure.innerText()}`);
    await failure.getByRole('button', { name: 'OK' }).click();
    await failure.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });

    // delete through the confirmation; the focus starts on Cancel
    await menuAction(page, SESSION, TITLE, 'Delete…');
    const dialog = page.getByRole('alertdialog', { name: `Delete “${TITLE}”?` });
    await dialog.waitFor({ timeout: STEP_TIMEOUT_MS });
    check(await page.evaluate(() => document.activeElement?.textContent) === 'Cancel', 'the focus did not start on Cancel');
    await page.screenshot({ path: join(shots, 'sidebar-delete.png') });
    await dialog.getByRole('button', { name: 'Delete thread' }).click();
    await dialog.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    await row(page, SESSION).waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    const { sessions } = await standin.api('GET', '/sessions?archived=include');
    check(!sessions.some((s) => s.id === SESSION), 'the stand-in still holds the deleted session');
  }],

  ['the chat layout: flat list, finished fold, markers and the chat tab', async ({ page, server, shots }) => {
    await openApp(page, server, 'chat', '#/tasks/demo-running');
    const fold = page.getByRole('button', { name: /^Finished, \d+ chats$/ });
    await fold.waitFor({ timeout: STEP_TIMEOUT_MS });
    check(await fold.getAttribute('aria-expanded') === 'false', 'the fold of more than five finished sessions is open');
    await page.screenshot({ path: join(shots, 'sidebar-chat.png') });
    // A status cut by the row's badge ends in an ellipsis, not in half a word ("Needs your O").
    const cut = await page.evaluate(() => [...document.querySelectorAll('.sb-row__meta *:not(.v-sr-only)')].filter((el) => {
      const style = getComputedStyle(el);
      return el.scrollWidth > el.clientWidth + 1 && style.overflowX === 'hidden' && (style.textOverflow !== 'ellipsis' || /flex|grid/.test(style.display));
    }).map((el) => el.textContent));
    check(cut.length === 0, `row texts cut without an ellipsis: ${JSON.stringify(cut)}`);
    await fold.click();
    check(await fold.getAttribute('aria-expanded') === 'true', 'the fold did not open');
    // updated a quarter of an hour after it began, never opened
    await row(page, 'demo-tie-docs').getByRole('img', { name: 'New since you looked' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'sidebar-chat-finished.png') });
    check(await page.evaluate(() => localStorage.getItem('vantrel.sidebar.finished')) === 'open', 'the fold state was not stored');
    // by keyboard: from the current tab to the next, then pick it
    await page.getByRole('tab', { name: /^Solo/ }).focus();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Enter');
    await page.getByRole('tab', { name: /^Chat/, selected: true }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.getByRole('link', { name: /Shopping list for the team lunch/ }).waitFor({ timeout: STEP_TIMEOUT_MS });
    check(await page.getByText('llama3.2 · Telegram').count() === 1, 'the chat from a chat app does not name it');
    await page.screenshot({ path: join(shots, 'sidebar-chat-tab.png') });
  }],

  ['search by keyboard: Ctrl+K, type, ArrowDown, Enter', async ({ page, server, shots }) => {
    await openApp(page, server, 'standard');
    const opener = page.getByRole('button', { name: 'Search', exact: true });
    await opener.focus();
    await page.keyboard.press('Control+K');
    const dialog = page.getByRole('dialog', { name: 'Search' });
    await dialog.waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.keyboard.type('product');
    await dialog.getByRole('status').filter({ hasText: 'Searching…' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await dialog.getByRole('status').filter({ hasText: /^\d+ results?$/ }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await dialog.getByRole('group', { name: 'In files' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    check(await dialog.locator('mark').count() > 0, 'no snippet shows its match');
    await page.screenshot({ path: join(shots, 'palette.png') });
    await page.keyboard.press('ArrowDown');
    const options = dialog.getByRole('option');
    check(await options.nth(1).getAttribute('aria-selected') === 'true', 'ArrowDown did not make the second row active');
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    await page.waitForFunction(() => /^#\/(tasks|chats)\//.test(location.hash), null, { timeout: STEP_TIMEOUT_MS });
    check(await page.evaluate(() => localStorage.getItem('vantrel.search.recent')) === '["product"]', 'the search was not remembered');

    // the recent search comes back as a chip; Escape gives the focus back
    await opener.focus();
    await page.keyboard.press('Control+K');
    await dialog.getByRole('button', { name: 'product' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    check(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')) === 'Search', 'the focus did not return');

    // an action goes to the frame: Stop all asks first
    await page.keyboard.press('Control+K');
    await dialog.waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.keyboard.type('stop all');
    // settings hits come first; the arrows walk down to the command
    const stopAll = dialog.getByRole('option', { name: /Stop every agent and automation/ });
    await stopAll.waitFor({ timeout: STEP_TIMEOUT_MS });
    for (let i = 0; i < 8 && (await stopAll.getAttribute('aria-selected')) !== 'true'; i += 1) await page.keyboard.press('ArrowDown');
    check(await stopAll.getAttribute('aria-selected') === 'true', 'the arrows never reached Stop all');
    await page.keyboard.press('Enter');
    const ask = page.getByRole('alertdialog');
    await ask.waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.keyboard.press('Escape');
    await ask.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
  }],

  ['a failing search keeps the other search\'s hits', async ({ page, server, standin, shots }) => {
    await openApp(page, server, 'standard');
    // Every session search fails while the case runs: on a busy machine the keys come slower than
    // the palette's pause, so a failure kept for one search was spent on a prefix of the word and
    // the word's own search, answered, rightly cleared the line.
    await standin.control('POST', '/faults', { operation: 'searchSessions', fault: '500' });
    try {
      await page.keyboard.press('Control+K');
      const dialog = page.getByRole('dialog', { name: 'Search' });
      await dialog.waitFor({ timeout: STEP_TIMEOUT_MS });
      await page.keyboard.type('bundler');
      await dialog.getByRole('status').filter({ hasText: /^Some results are missing: / }).waitFor({ timeout: STEP_TIMEOUT_MS });
      await dialog.getByRole('option', { name: /Old notes about the bundler/ }).waitFor({ timeout: STEP_TIMEOUT_MS });
      await page.screenshot({ path: join(shots, 'palette-failed.png') });
    } finally {
      await standin.control('DELETE', '/faults');
    }
  }],
  ['the inbox, the activity queue and the tickets list draw the rows near their view and reach their last row', async ({ page, server, standin, shots }) => {
    const at = (i) => new Date(Date.UTC(2025, 0, 1) - i * 60_000).toISOString();
    const tasks = (state, word) => Array.from({ length: MANY }, (_, i) => ({
      title: `${word} ${i + 1}`, prompt: `${word} ${i + 1}`, repo: 'lists', state, createdAt: at(i), updatedAt: at(i),
    }));
    // one list each: how it is filled, where it is, its list element, and whether its held rows keep their text
    const LISTS = [
      ['inbox', async () => { for (let i = 0; i < MANY; i += 250) await standin.control('POST', '/seed', { tasks: tasks('failed', 'Failed run').slice(i, i + 250) }); },
        '#/inbox', '.inbox__entries', false],
      ['activity queue', async () => { for (let i = 0; i < MANY; i += 250) await standin.control('POST', '/seed', { tasks: tasks('inbox', 'Queued run').slice(i, i + 250) }); },
        '#/activity', '.activity__queue', true],
      ['tickets list', async () => {
        for (let i = 0; i < TICKETS; i += 1) {
          await standin.api('POST', '/tickets', { desk: 'support', subject: `Long list ticket ${i + 1}`, email: `user${i}@example.com`, text: 'Please help.' });
        }
      }, '#/tickets', '.tk-list', true],
    ];
    try {
      for (const [name, fill, hash, list, keepsText] of LISTS) {
        await fill();
        await openApp(page, server, 'standard', hash);
        const el = page.locator(list);
        // the page may first draw the few tasks it kept from its last run: the long list holds rows
        await page.waitForFunction((list) => {
          const l = document.querySelector(list);
          const held = [...(l?.querySelectorAll(':scope > [data-window-held]') ?? [])].reduce((h, el) => h + el.getBoundingClientRect().height, 0);
          return held > 10_000;
        }, list, { timeout: LONG_LIST_MS, polling: 100 });
        const { drawn, end } = await el.evaluate((l) => ({
          drawn: l.querySelectorAll(':scope > :not([data-window-held])').length,
          // a held piece holds its rows' texts one a line
          end: [...l.querySelectorAll(':scope > :not([data-window-held]), [data-window-held] .v-window__text')].at(-1)?.textContent.split('\n').at(-1) ?? '',
        }));
        check(drawn < 120, `the ${name} drew ${drawn} rows, not just the ones near the view`);
        // the inbox holds its far rows as blank boxes; the others keep their text there
        const held = end.trim();
        if (keepsText) check(held, `the ${name}'s last held row has no text`);
        // scrolled to its end, the list ends with a drawn row in view (with the text it held there)
        const shown = await page.waitForFunction((list) => {
          const l = document.querySelector(list);
          let box = l.parentElement;
          while (box && !(box.scrollHeight > box.clientHeight + 1 && /auto|scroll/.test(getComputedStyle(box).overflowY))) box = box.parentElement;
          const row = l.lastElementChild;
          const v = (box ?? document.documentElement).getBoundingClientRect();
          const r = row?.getBoundingClientRect();
          if (row && !row.hasAttribute('data-window-held') && r.height > 0 && r.bottom <= Math.min(v.bottom, innerHeight) + 1 && r.top >= v.top - 1) return row.textContent;
          // the list's end at the bottom of the view (more of the screen may follow the list)
          if (box) box.scrollTop += l.getBoundingClientRect().bottom - Math.min(v.bottom, innerHeight);
          return false;
        }, list, { timeout: LONG_LIST_MS, polling: 100 });
        const text = await shown.jsonValue();
        if (keepsText) check(text.includes(held), `the ${name} held "${held}" last but draws ${JSON.stringify(text.slice(0, 80))} there`);
        await page.screenshot({ path: join(shots, `long-${name.replace(/ /g, '-')}-end.png`) });
      }
    } finally {
      await standin.control('POST', '/reset', { world: 'demo' });
    }
  }],
  // last: it leaves 2,000 more sessions in the world
  ['a sidebar of 2,000 more sessions draws the rows near its view; a row far down is reached by search and by keys, archived and brought back', async ({ page, server, standin, shots }) => {
    const at = (i) => new Date(Date.UTC(2025, 0, 1) - i * 60_000).toISOString();
    const tasks = Array.from({ length: LONG }, (_, i) => ({
      title: `Long list session ${i + 1}`, prompt: i === FAR ? 'Find the zephyrine row' : `Long list session ${i + 1}`,
      repo: 'bulk', state: 'done', createdAt: at(i), updatedAt: at(i),
    }));
    const seeded = [];
    for (let i = 0; i < LONG; i += 250) seeded.push(...(await standin.control('POST', '/seed', { tasks: tasks.slice(i, i + 250) })).tasks);
    const far = seeded[FAR];
    await openApp(page, server, 'standard');
    const group = page.getByRole('region', { name: 'bulk' });
    await group.locator('.sb-row').first().waitFor({ timeout: STEP_TIMEOUT_MS });
    const drawn = await group.locator('.sb-row').count();
    check(drawn > 0 && drawn < 300, `the long group drew ${drawn} of ${LONG} rows`);
    await page.screenshot({ path: join(shots, 'sidebar-long.png') });

    const body = page.locator('.sb__body');
    const inView = (key) => page.evaluate((k) => {
      const r = document.querySelector(`.sb-row[data-session="${k}"]`)?.getBoundingClientRect();
      const v = document.querySelector('.sb__body').getBoundingClientRect();
      return !!r && r.height > 0 && r.top >= v.top - 1 && r.bottom <= v.bottom + 1;
    }, key);

    // scrolled on to the end (the rows drawn there may be taller than the guess), the last row is drawn in view
    await page.waitForFunction((k) => {
      const body = document.querySelector('.sb__body');
      const r = document.querySelector(`.sb-row[data-session="${k}"]`)?.getBoundingClientRect();
      const v = body.getBoundingClientRect();
      if (r && r.bottom <= v.bottom + 1 && r.bottom > v.top) return true;
      body.scrollTop = body.scrollHeight;
      return false;
    }, seeded[LONG - 1].id, { timeout: STEP_TIMEOUT_MS, polling: 100 });
    await page.screenshot({ path: join(shots, 'sidebar-long-end.png') });
    await body.evaluate((el) => { el.scrollTop = 0; });

    // the sidebar's search finds the far row; opening it draws its row, current and in view
    await page.getByRole('button', { name: 'Search', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Search' });
    await dialog.waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.keyboard.type('zephyrine');
    await dialog.getByRole('option', { name: new RegExp(far.title) }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.keyboard.press('Enter');
    await page.waitForFunction((id) => location.hash === `#/tasks/${id}`, far.id, { timeout: STEP_TIMEOUT_MS });
    await row(page, far.id).locator('a[aria-current="page"]').waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.waitForFunction((k) => {
      const r = document.querySelector(`.sb-row[data-session="${k}"]`)?.getBoundingClientRect();
      const v = document.querySelector('.sb__body').getBoundingClientRect();
      return !!r && r.top >= v.top - 1 && r.bottom <= v.bottom + 1;
    }, far.id, { timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'sidebar-long-found.png') });

    // by keys: from its row, ArrowDown opens the next session down, whose row is drawn in view
    await row(page, far.id).locator('a.sb-row__link').focus();
    await page.keyboard.press('ArrowDown');
    const next = seeded[FAR + 1];
    await page.waitForFunction((id) => location.hash === `#/tasks/${id}`, next.id, { timeout: STEP_TIMEOUT_MS });
    await row(page, next.id).locator('a[aria-current="page"]').waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.waitForFunction((k) => {
      const r = document.querySelector(`.sb-row[data-session="${k}"]`)?.getBoundingClientRect();
      const v = document.querySelector('.sb__body').getBoundingClientRect();
      return !!r && r.top >= v.top - 1 && r.bottom <= v.bottom + 1;
    }, next.id, { timeout: STEP_TIMEOUT_MS });

    // archive it by keys from its menu; Undo from the bar brings the row back with the focus on it
    const menu = row(page, next.id).getByRole('button', { name: `Menu for ${next.title}` });
    await menu.focus();
    await page.keyboard.press('Enter');
    await page.getByRole('menuitem', { name: 'Archive' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    const bar = page.getByRole('status').filter({ hasText: `Archived “${next.title}”` });
    await bar.waitFor({ timeout: STEP_TIMEOUT_MS });
    await row(page, next.id).waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    await page.waitForFunction(() => document.activeElement?.closest('.sb__undo') != null, null, { timeout: STEP_TIMEOUT_MS });
    await page.keyboard.press('Enter');
    await row(page, next.id).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.waitForFunction((k) => document.activeElement?.closest('.sb-row')?.getAttribute('data-session') === k, next.id, { timeout: STEP_TIMEOUT_MS });
    check(await inView(next.id), 'the restored row is not in view');
    await page.screenshot({ path: join(shots, 'sidebar-long-undo.png') });
  }],
];

exit_with(() =>
  run_app_cases(CASES, {
    env: { VANTREL_STANDIN_WORLD: 'demo', VANTREL_STANDIN_STEP_MS: '300', VANTREL_STANDIN_SEARCH_DELAY_MS: '400' },
    viewport: { width: 1200, height: 860 },
    csp: true,
    before: (standin) => waitFor('the demo world', async () => (await standin.api('GET', '/tasks')).tasks.some((t) => t.id === SESSION)),
  }),
);

