// Browser test of a business crew against the stand-in's scripted lead in the
// demo world: a crew started from its goal, its pool split evenly and then a
// fixed amount each, the go, the lead's ask answered on its docked card, the
// report; a split the lead refuses, shown on the crew, and a changed plan; the
// split and the go by keys; the weekly review. The lead is held, and each
// state is reached by a control call, so the screenshots catch every state;
// the screen itself follows by its poll.
//
//   node e2e/business-crew.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { STEP_MS, check, check_standin_log } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { LAYOUT_CHOSEN, openApp as open_app } from './lib/open-app.mjs';

// The screen reloads its crews every 5 s: states are waited for well past that.
const T = { timeout: STEP_MS };

async function openCrews(page, server) {
  await open_app(page, server, '#/business-crews', { storage: LAYOUT_CHOSEN });
  await page.getByRole('heading', { name: 'Business crews', level: 1 }).waitFor(T);
}

const type = (locator, text) => locator.pressSequentially(text, { delay: 15 });

async function crewOf(standin, goal) {
  const { crews } = await standin.api('GET', '/business/crews');
  const crew = crews.find((c) => c.goal === goal);
  check(crew, `no crew for "${goal}"`);
  return crew;
}

const moveOn = (standin, id, to) => standin.control('POST', '/business-crews', { id, to });

// Starts a crew from the form and waits for it on the screen, planning.
async function startCrew(page, goal, pool, { fixed = false } = {}) {
  await type(page.getByLabel(/^What do you want done for/), goal);
  await type(page.getByLabel('Spend pool (optional)'), pool);
  if (fixed) await page.getByRole('checkbox', { name: 'A fixed amount for each helper' }).check();
  await page.getByRole('button', { name: 'Start the crew' }).click();
  const crew = page.getByRole('region', { name: goal });
  await crew.getByText('The lead is planning').first().waitFor(T);
  return crew;
}

// A card of the crew, by its title.
const cardOf = (crew, title) => crew.locator('section.v-card', { has: crew.page().getByRole('heading', { name: title, exact: true }) });

const share = (scope, name) => scope.getByLabel(`${name}’s share (USD)`);

async function values(scope, names) {
  return Promise.all(names.map((n) => share(scope, n).inputValue()));
}

const CASES = [
  ['a crew from its goal to its report: split evenly, a fixed amount each, go, the ask answered', async ({ page, server, standin, shots }) => {
    await openCrews(page, server);
    const goal = 'Announce the autumn sale';
    const crew = await startCrew(page, goal, '90');
    check((await page.getByLabel(/^What do you want done for/).inputValue()) === '', 'the goal is cleared after the start');
    await page.screenshot({ path: join(shots, 'crew-planning.png'), fullPage: true });

    const { id } = await crewOf(standin, goal);
    await moveOn(standin, id, 'waiting');
    const plan = cardOf(crew, 'The lead\'s plan');
    await plan.getByText('Plan: Announce the autumn sale').waitFor(T);
    await plan.getByText('Spend pool: $90.00').waitFor(T);
    await plan.getByText('A post on Bluesky, after you approve it').waitFor(T);
    check((await values(plan, ['Sol', 'Ada', 'Pia'])).join(' ') === '27 63 0', 'the shares start from the lead\'s proposal');
    await page.screenshot({ path: join(shots, 'crew-plan.png'), fullPage: true });

    await plan.getByRole('button', { name: 'Split evenly' }).click();
    check((await values(plan, ['Sol', 'Ada', 'Pia'])).join(' ') === '30.00 30.00 30.00', 'an even split of $90.00 among three');
    await plan.getByText('$90.00 of $90.00 shared out').waitFor(T);
    await plan.getByRole('button', { name: 'Save this split' }).click();
    const saved = await waitForPlan(standin, id, (p) => p.helpers.every((h) => h.allocationMicros === 30_000_000));
    check(saved.pool.split === 'shared', 'the even split is saved as one shared pool');

    // A fixed amount each, typed and not saved: the go saves it first.
    await plan.getByRole('radio', { name: /A fixed amount for each helper/ }).check();
    for (const [name, amount] of [['Sol', '20'], ['Ada', '50'], ['Pia', '20']]) {
      await share(plan, name).fill('');
      await type(share(plan, name), amount);
    }
    await plan.getByText('$90.00 of $90.00 shared out').waitFor(T);
    await page.screenshot({ path: join(shots, 'crew-split-fixed.png'), fullPage: true });
    await plan.getByRole('button', { name: 'Go: start the helpers' }).click();
    const board = crew.getByRole('region', { name: 'The helpers' });
    await board.getByRole('button', { name: 'Stop Sol' }).waitFor(T);
    const started = await crewOf(standin, goal);
    check(started.status === 'running' && started.plan.pool.split === 'fixed', 'the go started the crew on its fixed split');
    check(started.plan.helpers.map((h) => h.allocationMicros).join(' ') === '20000000 50000000 20000000', 'the fixed amounts were saved before the go');
    await board.getByText('Spend pool: $0.00 of $90.00 spent').waitFor(T);
    await page.screenshot({ path: join(shots, 'crew-running.png'), fullPage: true });

    // The lead's ask: Sol's post waits on its docked card.
    await moveOn(standin, id);
    await crew.getByText('Sol waits for your answer').waitFor(T);
    await crew.getByText('1 waiting for you').waitFor(T);
    await board.getByText('Sol asks: Publish the post on Bluesky').waitFor(T);
    const card = board.getByRole('group', { name: /Sol/ });
    await card.waitFor(T);
    await board.getByText('Spend pool: $25.00 of $90.00 spent').waitFor(T);
    await page.screenshot({ path: join(shots, 'crew-ask.png'), fullPage: true });
    await card.getByRole('button', { name: 'Apply', exact: true }).click();
    await crew.getByText('The lead is writing the report').first().waitFor(T);
    await page.screenshot({ path: join(shots, 'crew-reporting.png'), fullPage: true });

    await moveOn(standin, id, 'done');
    const report = cardOf(crew, 'Report');
    await report.getByText('$25.00 spent of the $90.00 pool.').waitFor(T);
    await report.getByText('Ada: $25.00').first().waitFor(T);
    await report.getByRole('listitem').filter({ hasText: 'Posted the announcement on Bluesky (Sol)' }).getByText('Live').waitFor(T);
    await report.getByText(/^Revenue, last 30 days: \$/).waitFor(T);
    await report.getByText('Search ad clicks: 62 at $0.40 each (Google Ads)').waitFor(T);
    await report.getByText('Nothing waits for you.').waitFor(T);
    await report.getByRole('heading', { name: 'Done without asking' }).waitFor(T);
    check(!(await crew.getByRole('button', { name: 'Stop the crew' }).count()), 'a done crew cannot be stopped');
    await page.screenshot({ path: join(shots, 'crew-report.png'), fullPage: true });
  }],

  ['a split the lead refuses is shown on the crew and changes nothing; a changed plan; the go', async ({ page, server, standin, shots }) => {
    await openCrews(page, server);
    const goal = 'Fixed caps for the winter push';
    const crew = await startCrew(page, goal, '40', { fixed: true });
    const { id } = await crewOf(standin, goal);
    await moveOn(standin, id, 'waiting');
    const plan = cardOf(crew, 'The lead\'s plan');
    await share(plan, 'Pia').waitFor(T);
    check(await plan.getByRole('radio', { name: /A fixed amount for each helper/ }).isChecked(), 'the start form\'s fixed split holds');
    // A blank share is no allocation, which a fixed split cannot keep.
    await share(plan, 'Pia').fill('');
    await plan.getByRole('button', { name: 'Save this split' }).click();
    await crew.getByRole('alert').filter({ hasText: 'With a fixed amount for each helper, every helper needs a share: Pia has none' }).waitFor(T);
    check((await share(plan, 'Pia').inputValue()) === '', 'the typed split stays to be put right');
    const after = await crewOf(standin, goal);
    check(after.plan.helpers.map((h) => h.allocationMicros).join(' ') === '12000000 28000000 0', 'the refused split changed nothing');
    await page.screenshot({ path: join(shots, 'crew-refused-split.png'), fullPage: true });

    // The lead plans again with a change, and the shares start again from its plan.
    await plan.getByRole('button', { name: 'Change the plan' }).click();
    await type(plan.getByLabel('What should change?'), 'Mention the free shipping');
    await plan.getByRole('button', { name: 'Ask the lead to plan again' }).click();
    await crew.getByText('The lead is planning').first().waitFor(T);
    await moveOn(standin, id, 'waiting');
    await plan.getByText('You asked: “Mention the free shipping”. I changed the plan to take it in.').waitFor(T);
    check((await share(plan, 'Pia').inputValue()) === '0', 'the replanned shares come from the lead\'s plan');

    // Put right, the go goes through.
    await share(plan, 'Pia').fill('');
    await type(share(plan, 'Pia'), '0');
    await plan.getByRole('button', { name: 'Go: start the helpers' }).click();
    await crew.getByRole('region', { name: 'The helpers' }).getByRole('button', { name: 'Stop Ada' }).waitFor(T);
    check((await crewOf(standin, goal)).status === 'running', 'the crew runs once the split is whole');
  }],

  ['the split and the go by keys', async ({ page, server, standin, shots }) => {
    await openCrews(page, server);
    const goal = 'Keyboard launch';
    await page.getByLabel(/^What do you want done for/).focus();
    await page.keyboard.type(goal, { delay: 15 });
    await page.keyboard.press('Tab');
    await page.keyboard.type('60', { delay: 15 });
    await page.keyboard.press('Enter');
    const crew = page.getByRole('region', { name: goal });
    await crew.getByText('The lead is planning').first().waitFor(T);
    const { id } = await crewOf(standin, goal);
    await moveOn(standin, id, 'waiting');
    const plan = cardOf(crew, 'The lead\'s plan');
    const even = plan.getByRole('button', { name: 'Split evenly' });
    await even.waitFor(T);
    // From the last share, Tab reaches Split evenly; Tab twice more the go.
    await share(plan, 'Pia').focus();
    await page.keyboard.press('Tab');
    check(await even.evaluate((el) => el === document.activeElement), 'Tab from the last share reaches Split evenly');
    await page.keyboard.press('Enter');
    check((await values(plan, ['Sol', 'Ada', 'Pia'])).join(' ') === '20.00 20.00 20.00', 'Enter on Split evenly splits the pool');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    const go = plan.getByRole('button', { name: 'Go: start the helpers' });
    check(await go.evaluate((el) => el === document.activeElement), 'two Tabs on, the go has the focus');
    await page.screenshot({ path: join(shots, 'crew-keyboard-go.png'), fullPage: true });
    await page.keyboard.press('Enter');
    await crew.getByRole('region', { name: 'The helpers' }).getByRole('button', { name: 'Stop Sol' }).waitFor(T);
    const started = await crewOf(standin, goal);
    check(started.plan.helpers.every((h) => h.allocationMicros === 20_000_000), 'the go by keys saved the even split first');
    check_standin_log(standin);
  }],

  ['the weekly review from autonomous mode opens the task that wrote it', async ({ page, server, standin, shots }) => {
    await page.goto(`${server.origin}/#/`, { waitUntil: 'load' });
    await page.evaluate(() => {
      localStorage.setItem('vantrel.appearance', JSON.stringify({ layout: 'standard', appearance: 'dark', followSystem: false }));
      localStorage.setItem('vantrel.layout-chosen', '1');
    });
    await page.goto(`${server.origin}/#/autonomy`, { waitUntil: 'load' });
    await page.reload({ waitUntil: 'load' });
    await page.getByRole('button', { name: 'Weekly review now' }).click();
    await page.waitForFunction(() => /^#\/tasks\/./.test(window.location.hash), null, T);
    const id = decodeURIComponent(await page.evaluate(() => window.location.hash.slice('#/tasks/'.length)));
    const { task, artifacts } = await standin.api('GET', `/tasks/${encodeURIComponent(id)}`);
    check(task.title === 'Weekly review: web' && task.state === 'done', 'the review is a finished task of its own');
    check(artifacts.some((a) => a.name === 'weekly-review.md'), 'the task holds the review it wrote');
    await page.getByText('Weekly review: web').first().waitFor(T);
    await page.screenshot({ path: join(shots, 'weekly-review-task.png') });
  }],
];

async function waitForPlan(standin, id, ok) {
  const end = Date.now() + T.timeout;
  for (;;) {
    const { crews } = await standin.api('GET', '/business/crews');
    const plan = crews.find((c) => c.id === id)?.plan;
    if (plan && ok(plan)) return plan;
    if (Date.now() > end) throw new Error('gave up waiting for the saved split');
    await new Promise((r) => setTimeout(r, 100));
  }
}

exit_with(() => run_app_cases(CASES, {
  env: { VANTREL_STANDIN_WORLD: 'demo' },
  // Tall enough that a crew's plan or report shows whole in a screenshot (the app scrolls inside).
  viewport: { width: 1200, height: 2000 },
  // The lead moves only when a case moves it.
  before: (standin) => standin.control('POST', '/business-crews', { held: true }),
}));
