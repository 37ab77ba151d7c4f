// Browser test of the main jobs done by keyboard alone, against the stand-in's
// demo world in Debian's Chromium: start a task, decide two cards in a row, save
// a setting, invite a guest. Each journey presses keys only, counts them, and
// checks where the focus is after every step; the counts are printed.
//
//   node e2e/keyboard.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { STEP_MS, check } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';
import { APP_PREFS, openApp as open_app } from './lib/open-app.mjs';

const STEP_TIMEOUT_MS = STEP_MS;

async function openApp(page, server, hash) {
  await open_app(page, server, hash, { clear: true, storage: { ...APP_PREFS, 'vantrel.tab': 'solo' } });
  await page.locator('#main-view fieldset.app__needs-supervisor:not([disabled])').waitFor({ timeout: STEP_TIMEOUT_MS });
  // Keys are pressed once the screen shows what a person would act on.
  if (hash.startsWith('#/tasks/')) await page.locator('[data-vantrel-pending-card]').first().waitFor({ timeout: STEP_TIMEOUT_MS });
  // the home and a session have a prompt box; elsewhere waiting for one only spent the deadline
  if (hash === '#/' || hash.startsWith('#/tasks/')) {
    await page.locator('[data-vantrel-prompt]').first().waitFor({ state: 'attached', timeout: STEP_TIMEOUT_MS }).catch(() => {});
  }
}

// The focused element as a person would name it: its tag, role and name.
const FOCUSED = () => {
  const el = document.activeElement;
  if (!el || el === document.body) return 'body';
  const labelled = el.getAttribute('aria-labelledby');
  const name = el.getAttribute('aria-label')
    ?? (labelled && document.getElementById(labelled.split(' ')[0])?.textContent)
    ?? el.labels?.[0]?.textContent
    ?? el.getAttribute('placeholder')
    ?? el.textContent;
  const role = el.getAttribute('role');
  return `${el.tagName.toLowerCase()}${role ? `[${role}]` : ''} ${(name ?? '').trim().replace(/\s+/g, ' ').slice(0, 90)}`;
};

/**
 * Keys only: `press` and `type` count what they press, and each step waits
 * until the focus is where `focus` (a pattern over FOCUSED) says, or fails
 * with where it is instead.
 */
function keyboard(page) {
  const steps = [];
  let keys = 0;
  let typed = 0;
  const settle = async (what, focus) => {
    const at = await waitFor(`the focus on ${focus} after ${what}`, async () => {
      const now = await page.evaluate(FOCUSED);
      return focus.test(now) ? now : null;
    }, STEP_TIMEOUT_MS).catch(async () => {
      throw new Error(`after ${what} the focus is on "${await page.evaluate(FOCUSED)}", not ${focus} (steps: ${steps.join(' › ')})`);
    });
    steps.push(`${what} → ${at}`);
  };
  return {
    async press(key, focus) {
      await page.keyboard.press(key);
      keys += 1;
      await settle(key, focus);
    },
    async type(text, focus) {
      await page.keyboard.type(text, { delay: 10 });
      typed += text.length;
      await settle(`typing "${text}"`, focus);
    },
    /** Tab (or Shift+Tab) until the focus is on `focus`, at most `most` presses. */
    async tab(focus, most, key = 'Tab') {
      const passed = [];
      for (let i = 0; i < most; i++) {
        await page.keyboard.press(key);
        keys += 1;
        const now = await page.evaluate(FOCUSED);
        if (focus.test(now)) return void steps.push(`${key} ×${i + 1} → ${now}`);
        passed.push(now);
      }
      throw new Error(`${most} × ${key} never reached ${focus}, passing ${passed.join(' › ')} (steps: ${steps.join(' › ')})`);
    },
    get keys() {
      return keys;
    },
    report(job) {
      console.log(`keys  ${job}: ${keys} keys${typed ? ` and ${typed} typed characters` : ''}: ${steps.join(' › ')}`);
    },
  };
}

const PROMPT = /^textarea .*/;

const CASES = [
  ['start a task', async ({ page, server, standin }) => {
    await openApp(page, server, '#/agents');
    const k = keyboard(page);
    await k.press('Control+l', PROMPT);
    check(await page.evaluate(() => location.hash) === '#/', 'Ctrl+L did not go home');
    await k.type('Add a health check endpoint', PROMPT);
    await k.press('Enter', /^textarea (Reply in this session|Message the agent working on Add a health check endpoint)$/);
    const task = await waitFor('the new task', async () => (await standin.api('GET', '/tasks')).tasks.find((t) => t.prompt === 'Add a health check endpoint'), STEP_TIMEOUT_MS);
    check(await page.evaluate(() => location.hash) === `#/tasks/${encodeURIComponent(task.id)}`, 'the new task is not the open one');
    k.report('start a task');
  }],

  ['decide two cards in a row, the first within 3 keys of the prompt box', async ({ page, server, standin }) => {
    const { tasks } = await standin.api('GET', '/tasks');
    const task = tasks.find((t) => t.prompt === 'Fix the login redirect loop');
    await openApp(page, server, `#/tasks/${encodeURIComponent(task.id)}`);
    const k = keyboard(page);
    await k.press('Control+l', /Reply in this session/);
    const before = k.keys;
    // the jump key lands on a card's first decision, which the card describes
    const card_of_focus = () => document.activeElement?.closest('[role="group"]')?.querySelector('h3')?.textContent ?? '';
    await k.press('Control+Shift+L', /^button Always for this project$/);
    check(/wants to open a website$/.test(await page.evaluate(card_of_focus)), 'the jump key went to another card than the website one');
    check(k.keys - before <= 3, `the pending card is ${k.keys - before} keys from the prompt box`);
    await k.press('Enter', /^button Allow$/);
    check(/wants to run a command$/.test(await page.evaluate(card_of_focus)), 'the keyboard went on to another card than the command one');
    await k.press('Enter', /^textarea Message the agent working on Fix the login redirect loop$/);
    const { approvals } = await standin.api('GET', `/tasks/${encodeURIComponent(task.id)}`);
    check(approvals.every((a) => a.status === 'approved'), `decided as ${approvals.map((a) => a.status).join(', ')}`);
    k.report('decide two cards in a row');
  }],

  ['the jump key on the inbox goes to its first card and stays there', async ({ page, server }) => {
    await openApp(page, server, '#/inbox');
    const k = keyboard(page);
    await k.press('Control+Shift+L', /^(button|textarea) /);
    check(await page.evaluate(() => document.activeElement?.closest('[data-vantrel-pending-card]') !== null), 'the jump key did not go to a card');
    check(await page.evaluate(() => location.hash) === '#/inbox', 'the jump key left the inbox');
    k.report('the jump key on the inbox');
  }],

  ['save a setting', async ({ page, server }) => {
    await openApp(page, server, '#/');
    const k = keyboard(page);
    await k.press('Control+k', /\[combobox\] Search/);
    await k.type('recap', /\[combobox\] Search/);
    await k.press('Enter', /^section Conversation/);
    await page.getByLabel('Recap when I come back').waitFor({ timeout: STEP_TIMEOUT_MS });
    await k.tab(/Recap when I come back/, 40);
    await k.press('Space', /Recap when I come back/);
    await k.tab(/^button Save 1 change$/, 10);
    await k.press('Enter', /^p\[status\] Saved/);
    k.report('save a setting');
  }],

  ['invite a guest', async ({ page, server, standin }) => {
    await openApp(page, server, '#/');
    const k = keyboard(page);
    await k.press('Control+k', /\[combobox\] Search/);
    await k.type('guests', /\[combobox\] Search/);
    await k.press('Enter', /^h1 Guests$/);
    await page.getByRole('button', { name: 'Invite a friend' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await k.tab(/^button Invite a friend$/, 10);
    await k.press('Enter', /Their name/);
    await k.type('Noor', /Their name/);
    await k.press('Enter', /^button Close$/);
    await page.getByRole('alertdialog', { name: 'Invite for Noor' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await k.press('Escape', /^button Invite a friend$/);
    const { guests } = await standin.api('GET', '/guests');
    check(guests.some((g) => g.name === 'Noor'), 'no guest Noor');
    k.report('invite a guest');
  }],
];

exit_with(() => run_app_cases(CASES, { env: { VANTREL_STANDIN_WORLD: 'demo' }, viewport: { width: 1280, height: 860 } }));
