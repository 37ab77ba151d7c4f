// Browser test of the session view against the stand-in's demo world, in
// Debian's Chromium: a running task followed through its details tabs (the
// live diff, a preview of its dev server), a finished one's terminal, the
// tabs walked by keyboard, a failed control's message, rewind and fork of a
// finished session, the chat layout's Run panel, a task paused at its budget
// raised and resumed, and a new task's live diff growing beat by beat, its
// context, its own browser call and the dev server its tests named.
//
//   node e2e/session.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { STEP_MS, check } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { waitFor } from './lib/standin.mjs';
import { openApp as open_app } from './lib/open-app.mjs';

const STEP_TIMEOUT_MS = STEP_MS;

// Runs a held task to its end, so it leaves its worker slot to the next case.
async function finish(standin, taskId) {
  for (let guard = 0; guard < 64; guard += 1) {
    if ((await standin.control('POST', '/beat', { taskId })).beats[0]?.beat == null) return;
  }
}

async function open(page, server, taskId, { layout = 'standard', pane = 'open' } = {}) {
  await open_app(page, server, `#/tasks/${encodeURIComponent(taskId)}`, { storage: { 'vantrel.layout-chosen': '1', 'vantrel.workspace': pane }, merge: { 'vantrel.appearance': { layout } } });
  // the pets wander over the page and would take the clicks meant for the panels
  await page.addStyleTag({ content: '[data-vantrel-layer] { display: none !important; }' });
  await page.getByRole('region', { name: 'Session' }).waitFor({ timeout: STEP_TIMEOUT_MS });
}

const details = (page) => page.getByRole('complementary', { name: 'Details' });
const tab = (page, name) => details(page).getByRole('tab', { name, exact: true });

// The session keeps its title readable beside a side pane, and nothing in the thread stretches the
// frame below the window (the frame then scrolled, its scrollbar over the pane's right edge).
async function frame_fits(page, where) {
  const fit = await page.evaluate(() => {
    const frame = document.querySelector('.app__needs-supervisor');
    const main = document.querySelector('.session-main').getBoundingClientRect();
    // The header and the dock stay inside the session's column (the thread scrolls what it holds).
    const spill = [...document.querySelectorAll('.session-main > :not(.thread) *')]
      .filter((el) => el.getBoundingClientRect().width > 0 && el.getBoundingClientRect().right > main.right + 0.5)
      .map((el) => el.className);
    return { overflow: frame.scrollHeight - frame.clientHeight, spill, title: document.querySelector('.session-header__title')?.getBoundingClientRect().width ?? 0 };
  });
  check(fit.overflow <= 1, `${where}: the frame scrolls by ${fit.overflow} px`);
  check(fit.spill.length === 0, `${where}: past the session's column: ${fit.spill.join(', ')}`);
  check(fit.title >= 120, `${where}: the session title is ${fit.title} px wide`);
}

const CASES = [
  ['a running task through its tabs: overview, the live diff, a preview of its dev server', async ({ page, server, shots }) => {
    await open(page, server, 'demo-running');
    const pane = details(page);
    await pane.waitFor({ timeout: STEP_TIMEOUT_MS });
    await pane.getByRole('region', { name: 'Cost' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'session-details.png') });
    await tab(page, 'Diff').click();
    await pane.getByText(/Live: updates while the agent works|As the last round left them|Reading the changes so far/).first().waitFor({ timeout: STEP_TIMEOUT_MS });
    await tab(page, 'Browser').click();
    const preview = pane.getByRole('button', { name: 'Open preview localhost:5173/' });
    await preview.waitFor({ timeout: STEP_TIMEOUT_MS });
    await preview.click();
    await pane.getByText('Preview · read-only').waitFor({ timeout: STEP_TIMEOUT_MS });
    await pane.getByRole('img', { name: /What the browser shows now/ }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'session-browser.png') });
    await pane.getByRole('button', { name: 'Close preview' }).click();
    await pane.getByText('Preview · read-only').waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
  }],

  ['a finished task’s terminal: the warning first, then a command and its output', async ({ page, server, shots }) => {
    await open(page, server, 'demo-done-1');
    await tab(page, 'Terminal').click();
    const pane = details(page);
    await pane.getByRole('button', { name: 'I understand, let me type' }).click();
    const box = pane.getByRole('textbox', { name: 'Command' });
    await box.pressSequentially('ls', { delay: 15 });
    await box.press('Enter');
    await pane.getByText('you /workspace $ ls').waitFor({ timeout: STEP_TIMEOUT_MS });
    await pane.getByText(/README\.md/).waitFor({ timeout: STEP_TIMEOUT_MS });
    await box.pressSequentially('sleep 999', { delay: 15 });
    await box.press('Enter');
    await pane.getByText('(timed out)').waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'session-terminal.png') });
  }],

  ['the tabs by keyboard: arrows move and wrap, Home and End jump', async ({ page, server }) => {
    await open(page, server, 'demo-done-1');
    await tab(page, 'Overview').focus();
    const selected = async () => (await details(page).getByRole('tab', { selected: true }).textContent())?.trim();
    // each key is followed by the tab it selects, waited for: a busy page draws the choice a moment later
    for (const [key, expected] of [['ArrowRight', 'Graph'], ['End', 'Context'], ['ArrowRight', 'Overview'], ['ArrowLeft', 'Context'], ['Home', 'Overview']]) {
      const from = await selected();
      await page.keyboard.press(key);
      await waitFor(`${key} from ${from} to select ${expected}`, async () => (await selected()) === expected, STEP_TIMEOUT_MS).catch(async () => {
        throw new Error(`${key} from ${from} selected ${await selected()}, not ${expected}`);
      });
      const focused = await page.evaluate(() => document.activeElement?.textContent?.trim());
      check(focused === expected, `after ${key} the focus is on ${focused}, not the selected tab`);
    }
  }],

  ['a failed control shows its message beside the controls', async ({ page, server, standin }) => {
    await standin.control('POST', '/faults', { operation: 'pauseTask', fault: '500', times: 1 });
    await open(page, server, 'demo-running');
    await details(page).getByRole('button', { name: 'Pause', exact: true }).click();
    await details(page).getByRole('alert').waitFor({ timeout: STEP_TIMEOUT_MS });
  }],

  ['rewind a finished session, then fork a new one from a checkpoint', async ({ page, server, standin }) => {
    await open(page, server, 'task-13', { pane: 'closed' });
    await page.getByRole('button', { name: /Checkpoint · Rewind/ }).first().click();
    const dialog = page.getByRole('dialog', { name: 'Rewind' });
    await dialog.getByRole('radio').first().waitFor({ timeout: STEP_TIMEOUT_MS });
    await waitFor('the focus to start on a choice', () => page.evaluate(() => document.activeElement?.getAttribute('type') === 'radio'), STEP_TIMEOUT_MS);
    await dialog.getByRole('radio').first().check();
    await dialog.getByRole('button', { name: /Restore conversation/ }).click();
    await page.getByText(/^Rewound the conversation to "Before turn 1/).waitFor({ timeout: STEP_TIMEOUT_MS });
    await dialog.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    const composer = page.getByRole('textbox', { name: 'Reply in this session' });
    await waitFor('the returned prompt in the composer', async () => (await composer.inputValue()).includes('dark mode'), STEP_TIMEOUT_MS);

    await page.getByRole('button', { name: /Checkpoint · Rewind/ }).first().click();
    await dialog.getByRole('radio').first().waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    await page.getByRole('button', { name: /Checkpoint · Rewind/ }).first().click();
    await dialog.getByRole('textbox').pressSequentially('Try it with a switch instead', { delay: 15 });
    await dialog.getByRole('button', { name: 'Fork' }).click();
    await page.waitForFunction(() => !location.hash.includes('task-13'), null, { timeout: STEP_TIMEOUT_MS });
    const { tasks } = await standin.api('GET', '/tasks');
    check(tasks.some((t) => t.prompt === 'Try it with a switch instead'), 'the fork made no task');
  }],

  ['the chat layout’s Run panel, and All details in its place', async ({ page, server, shots }) => {
    await open(page, server, 'demo-running', { layout: 'chat' });
    const run = page.getByRole('complementary', { name: 'Run' });
    await run.waitFor({ timeout: STEP_TIMEOUT_MS });
    await run.getByText('So far').waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'session-chat-run.png') });
    // The panel and the page fit the default window and a small one, with the panel's lines readable.
    for (const size of [{ width: 1280, height: 820 }, { width: 1024, height: 700 }]) {
      await page.setViewportSize(size);
      await run.getByText('So far').waitFor({ timeout: STEP_TIMEOUT_MS });
      const fit = await page.evaluate(() => {
        const panel = document.querySelector('.run-panel')?.getBoundingClientRect();
        return { page: document.documentElement.scrollWidth, panel: panel ? { left: panel.left, right: panel.right, width: panel.width } : null };
      });
      check(fit.page <= size.width, `the page is ${fit.page} px wide in a ${size.width} px window`);
      check(fit.panel && fit.panel.width >= 240 && fit.panel.right <= size.width, `the Run panel fits ${size.width}x${size.height}: ${JSON.stringify(fit.panel)}`);
      await frame_fits(page, `${size.width}x${size.height} with the Run panel`);
      await page.screenshot({ path: join(shots, `session-chat-run-${size.width}.png`) });
    }
    await run.getByRole('button', { name: 'All details' }).click();
    await details(page).waitFor({ timeout: STEP_TIMEOUT_MS });
    await frame_fits(page, '1024x700 with All details');
    await details(page).getByRole('button', { name: 'Close details' }).click();
    await details(page).waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    check((await page.evaluate(() => localStorage.getItem('vantrel.workspace'))) === 'closed', 'closing did not write "closed"');
    await page.screenshot({ path: join(shots, 'session-chat.png') });
  }],

  ['a long session in a small window: the thread keeps what it places, the title stays readable beside All details', async ({ page, server, shots }) => {
    await page.setViewportSize({ width: 1024, height: 700 });
    await open(page, server, 'task-13');
    await details(page).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.locator('.thread__content .turn').first().waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'session-long-1024.png') });
    await frame_fits(page, 'a long session at 1024x700 with All details');
  }],

  ['the dock shows all it holds: the placeholder and a long message wrapped whole, up to eight rows', async ({ page, server }) => {
    await page.setViewportSize({ width: 1024, height: 700 });
    await open(page, server, 'demo-running', { layout: 'chat' });
    const box = page.getByRole('textbox', { name: /^Message the agent working on/ });
    await box.waitFor({ timeout: STEP_TIMEOUT_MS });
    const rows = () => box.evaluate((el) => el.rows);
    const hidden = () => box.evaluate((el) => el.scrollHeight - el.clientHeight);
    // The running dock's placeholder is two lines beside the Run panel at this width.
    await waitFor('the placeholder to wrap into the box', async () => (await rows()) >= 2, STEP_TIMEOUT_MS).catch(async () => {
      throw new Error(`the empty box has ${await rows()} row(s) for its placeholder`);
    });
    await box.fill('Please also split the billing module into its own package and move the invoice tests with it. '.repeat(3));
    await waitFor('the box to grow to its text', async () => (await hidden()) <= 1, STEP_TIMEOUT_MS).catch(async () => {
      throw new Error(`${await hidden()} px of the message are scrolled out of a ${await rows()}-row box`);
    });
    const grown = await rows();
    check(grown > 2 && grown < 8, `a three-sentence message takes ${grown} rows`);
    await box.fill('word '.repeat(600));
    await waitFor('the box to stop at eight rows', async () => (await rows()) === 8, STEP_TIMEOUT_MS);
    await box.fill('');
    await page.setViewportSize({ width: 1600, height: 900 });
    await waitFor('the box to follow its width back to one row', async () => (await rows()) === 1, STEP_TIMEOUT_MS).catch(async () => {
      throw new Error(`the empty box keeps ${await rows()} rows at 1600 px`);
    });
  }],

  ['a session waiting for the user runs no animation once its first seconds are over', async ({ page, server, standin }) => {
    const { tasks } = await standin.api('GET', '/tasks');
    for (const title of ['Keep an audit log of refunds', 'Fix the login redirect loop']) {
      const task = tasks.find((t) => t.title === title);
      check(task, `the demo world has no task "${title}"`);
      await open(page, server, task.id);
      await page.locator('[data-vantrel-pending-card]').first().waitFor({ timeout: STEP_TIMEOUT_MS });
      // Each frame of an animation repaints the window: an idle one must come to rest.
      await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'), null, { timeout: STEP_TIMEOUT_MS })
        .catch(async () => {
          const running = await page.evaluate(() => document.getAnimations().filter((a) => a.playState === 'running')
            .map((a) => `${a.animationName} (${a.effect?.target?.closest('[aria-label], [role="status"]')?.textContent?.trim().slice(0, 60) ?? ''})`));
          check(false, `"${title}" keeps running ${running.join(', ')}`);
        });
    }
  }],

  ['an agent at work whose step takes long comes to rest too, and moves again with its next event', async ({ page, server, standin }) => {
    const { tasks } = await standin.api('GET', '/tasks');
    const task = tasks.find((t) => t.title === 'Crew: split the order service into modules');
    check(task, 'the demo world has no crew task at work');
    await open(page, server, task.id);
    await page.getByRole('region', { name: 'Active agent' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    const running = () => page.evaluate(() => document.getAnimations().filter((a) => a.playState === 'running').map((a) => a.animationName));
    await waitFor('the working marks to stand still', async () => (await running()).length === 0, STEP_TIMEOUT_MS).catch(async () => {
      throw new Error(`a step that takes long keeps running ${(await running()).join(', ')}`);
    });
    const sent = await standin.control('POST', '/events', { type: 'step.progress', data: { taskId: task.id, stepId: 'step-e2e', message: { type: 'assistant', turn: 1, text: 'Reading the order service first.' } } });
    check(sent.seq !== undefined, `the stand-in refused the event: ${JSON.stringify(sent)}`);
    await waitFor('the marks to move with the new event', async () => (await running()).length > 0, STEP_TIMEOUT_MS);
  }],

  ['All details › Files with a PDF open keeps the page inside a 1440 px window', async ({ page, server, standin, shots }) => {
    const { tasks } = await standin.api('GET', '/tasks');
    const task = tasks.find((t) => t.title === 'Write the launch notes and page');
    check(task, 'the demo world has no task with files');
    await page.setViewportSize({ width: 1440, height: 900 });
    await open(page, server, task.id);
    await tab(page, 'Files').click();
    await details(page).getByText('report.pdf').first().click();
    await page.locator('canvas.pdf__page').first().waitFor({ timeout: STEP_TIMEOUT_MS });
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    await page.screenshot({ path: join(shots, 'session-details-pdf-1440.png') });
    check(wide <= 1440, `the page is ${wide} px wide in a 1440 px window`);
  }],

  ['a review’s findings start a fix, an answer opens its files, a task without a folder asks for one', async ({ page, server, shots }) => {
    await open(page, server, 'demo-pr-review', { pane: 'closed' });
    const findings = page.getByRole('region', { name: 'Findings · 2' });
    await findings.waitFor({ timeout: STEP_TIMEOUT_MS });
    await findings.getByText('changes requested').waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'session-findings.png') });
    await findings.getByRole('button', { name: 'Fix it: finding 2' }).click();
    await page.waitForFunction(() => !location.hash.includes('demo-pr-review'), null, { timeout: STEP_TIMEOUT_MS });

    await open(page, server, 'demo-answer', { pane: 'closed' });
    const answer = page.getByRole('region', { name: 'Answer' });
    await answer.getByText(/not refundable/).waitFor({ timeout: STEP_TIMEOUT_MS });
    await answer.getByRole('button', { name: /refund-summary\.md/ }).click();
    await page.getByText('refund-summary.md').nth(1).waitFor({ timeout: STEP_TIMEOUT_MS });

    await open(page, server, 'demo-needs-folder', { pane: 'closed' });
    await page.getByText('This needs a project folder: pick one or let Vantrel make a new one').waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'session-kind-bar.png') });
  }],

  ['the standard layout with the details closed', async ({ page, server, shots }) => {
    await open(page, server, 'demo-merge-3', { pane: 'closed' });
    await page.getByRole('region', { name: 'Waiting for you' }).waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'session-standard.png') });
    await page.getByRole('button', { name: 'Show details' }).click();
    await details(page).waitFor({ timeout: STEP_TIMEOUT_MS });
  }],
  ['a task paused at its budget: the raise resumes it', async ({ page, server, standin, shots }) => {
    await open(page, server, 'demo-budget');
    const form = page.getByRole('form', { name: 'Raise budget' }).first();
    await form.waitFor({ timeout: STEP_TIMEOUT_MS });
    await page.screenshot({ path: join(shots, 'session-budget.png') });
    await form.getByRole('spinbutton', { name: 'Add $' }).fill('3');
    await form.getByRole('button', { name: 'Raise budget' }).click();
    await page.getByRole('form', { name: 'Raise budget' }).first().waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
    const { task } = await standin.api('GET', '/tasks/demo-budget');
    check(task.state === 'in_progress', `the task is ${task.state} after the raise`);
    // the cost panel comes back once the task is no longer held at its budget
    await details(page).getByRole('region', { name: 'Cost' }).waitFor({ timeout: STEP_TIMEOUT_MS });
  }],

  ['a new task’s live diff grows on the diff tab as the agent works', async ({ page, server, standin, shots }) => {
    await standin.control('POST', '/hold', { held: true });
    try {
      const task = await standin.api('POST', '/tasks', { prompt: 'Tidy the footer links', repo: 'web' });
      const beat = async () => (await standin.control('POST', '/beat', { taskId: task.id })).beats[0]?.beat ?? null;
      for (let guard = 0; guard < 8 && (await beat()) !== 'work'; guard += 1);
      await open(page, server, task.id);
      await tab(page, 'Diff').click();
      const pane = details(page);
      await pane.getByText('Live: updates while the agent works').waitFor({ timeout: STEP_TIMEOUT_MS });
      const hunks = () => pane.locator('.diff__hunk').count();
      await waitFor('the first hunk', async () => (await hunks()) >= 1, STEP_TIMEOUT_MS);
      for (let more = 0; more < 2; more += 1) {
        const before = await hunks();
        await beat();
        await waitFor(`more than ${before} hunks`, async () => (await hunks()) > before, STEP_TIMEOUT_MS);
      }
      await page.screenshot({ path: join(shots, 'session-live-diff.png') });
      await finish(standin, task.id);
    } finally {
      await standin.control('POST', '/hold', { held: false });
    }
  }],
  ['a new task’s context, its own browser call first, and the dev server its tests named', async ({ page, server, standin, shots }) => {
    await standin.control('POST', '/hold', { held: true });
    try {
      const task = await standin.api('POST', '/tasks', { prompt: 'Check the footer in the browser', repo: 'web' });
      const beatTo = async (name) => {
        for (let guard = 0; guard < 32; guard += 1) {
          if ((await standin.control('POST', '/beat', { taskId: task.id })).beats[0]?.beat === name) return;
        }
        throw new Error(`the run never reached ${name}`);
      };
      await beatTo('thought');
      await open(page, server, task.id);
      await tab(page, 'Context').click();
      const pane = details(page);
      await pane.getByText('12k tokens').waitFor({ timeout: STEP_TIMEOUT_MS });
      await beatTo('test_result');
      // a fresh view opens on the browser while the agent's browser call runs
      await open(page, server, task.id);
      await waitFor('the browser tab chosen', async () => (await pane.getByRole('tab', { selected: true }).textContent())?.trim() === 'Browser', STEP_TIMEOUT_MS);
      await pane.getByRole('button', { name: 'Open preview localhost:5173/app' }).waitFor({ timeout: STEP_TIMEOUT_MS });
      await pane.getByText('Agent’s browser').first().waitFor({ timeout: STEP_TIMEOUT_MS });
      await page.screenshot({ path: join(shots, 'session-agent-browser.png') });
      await finish(standin, task.id);
    } finally {
      await standin.control('POST', '/hold', { held: false });
    }
  }],
];

exit_with(() => run_app_cases(CASES, { env: { VANTREL_STANDIN_WORLD: 'demo' } }));
