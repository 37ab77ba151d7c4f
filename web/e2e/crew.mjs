// Browser test of the crew panels against the stand-in, in Debian's Chromium:
// the crew home, and a crew run taken from its plan to its report: the plan
// changed and started, the lead's proposed helper added, a helper steered, a
// lane paused and resumed, the helper's ask approved, then the report.
// While the built app's session view does not draw the crew panels yet, they
// are drawn on a test page with the app's own store and client.
//
//   node e2e/crew.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { mkdirSync, readFileSync } from 'node:fs';

import { chromium } from 'playwright-core';

import { CHROMIUM, CHROMIUM_ARGS, DIST_DIR, WEB, check, check_standin_log, run_cases } from './lib/browser.mjs';
import { startStandin, waitFor } from './lib/standin.mjs';
import { PROBE_PAGE, startTestServer } from './lib/test-server.mjs';

const OVERALL_TIMEOUT_MS = 300_000;
const STEP_TIMEOUT_MS = 30_000;
const PROMPT = 'Add a settings page, with approval before the tests';

// CSS imports become style elements (their @imports inlined), so the test page looks like the app.
function inlineCss() {
  const text = (file, seen = new Set()) => {
    if (seen.has(file)) return '';
    seen.add(file);
    return readFileSync(file, 'utf8').replace(/@import\s+['"]([^'"]+)['"];/g, (_, rel) => text(resolve(dirname(file), rel), seen));
  };
  return {
    name: 'inline-css',
    resolveId(source, importer) {
      if (source.endsWith('.css') && source.startsWith('/')) return `\0css:${source}`;
      if (source.endsWith('.css') && importer && source.startsWith('.')) return `\0css:${resolve(dirname(importer), source)}`;
      if (source.endsWith('.css')) return { id: '\0css:none', external: false };
      return null;
    },
    load(id) {
      if (!id.startsWith('\0css:')) return null;
      const css = id === '\0css:none' ? '' : text(id.slice(5));
      return { code: `const s = document.createElement('style'); s.textContent = ${JSON.stringify(css)}; document.head.append(s);`, moduleType: 'js' };
    },
  };
}

// The store probe, and the crew panels over the store for one task (or the crew home).
async function buildProbe(workDir) {
  const require = createRequire(join(WEB, 'package.json'));
  const src = (...p) => JSON.stringify(join(WEB, 'src', ...p));
  const entry = join(workDir, 'crew-probe.ts');
  const { writeFile } = await import('node:fs/promises');
  await writeFile(entry, `import ${JSON.stringify(join(WEB, 'e2e', 'probe', 'store-probe.ts'))};
import ${src('styles', 'base.css')};
import { createElement as h } from ${JSON.stringify(require.resolve('react'))};
import { tokens_sheet } from ${src('frame', 'theme', 'tokens.ts')};
import { createRoot } from ${JSON.stringify(require.resolve('react-dom/client'))};
import { StoreProvider, useNow, useStoreSelector } from ${src('store', 'hooks.tsx')};
import { useCrewPlan } from ${src('store', 'screen-hooks.ts')};
import { crew_asks, crew_phase, starts_on_go } from ${src('model', 'crew-progress.ts')};
import { CrewAsks, CrewBoard, CrewHome, CrewPlan, CrewReport } from ${src('screens', 'crew', 'crew-seams.tsx')};

// The theme's tokens, as the frame puts them on the page.
const tokens = document.createElement('style');
tokens.textContent = tokens_sheet();
document.head.append(tokens);

const NONE = [];
function Crew({ taskId }) {
  const task = useStoreSelector((s) => s.tasks.find((t) => t.id === taskId) ?? s.details[taskId]?.task ?? null);
  const detail = useStoreSelector((s) => s.details[taskId]);
  const events = useStoreSelector((s) => s.events[taskId]) ?? NONE;
  const approvals = useStoreSelector((s) => s.approvals);
  const plan = useCrewPlan(task);
  const now = useNow(1000);
  if (!task || !plan) return h('p', null, 'Loading the crew');
  const lead = plan.lead ?? 'Lead';
  const phase = crew_phase(task);
  const pending = approvals.filter((a) => a.taskId === taskId && a.status === 'pending');
  const asks = crew_asks({ plan, task, detail, events, now, approvals: pending });
  const board = ['helpers', 'checks', 'review', 'paused'].includes(phase);
  return h('div', { style: { display: 'flex', gap: '16px', padding: '16px', alignItems: 'flex-start' } },
    h('div', { style: { flex: 1, display: 'flex', flexDirection: 'column', gap: '12px', minWidth: 0 } },
      h(CrewPlan, { plan, task, lead, waiting: starts_on_go(task), onSolo: () => { window.__crewProbe.solo = true; } }),
      h(CrewAsks, { asks, lead, task }),
      h(CrewReport, { plan, task, detail, events, lead, now })),
    board ? h('div', { style: { width: '420px', flex: 'none', borderLeft: '1px solid var(--v-border)' } }, h(CrewBoard, { task, lead, events, plan, detail })) : null);
}

const mount = (node) => {
  const host = document.createElement('div');
  host.id = 'crew-probe';
  document.body.append(host);
  createRoot(host).render(h(StoreProvider, { store: window.__storeProbe.store }, node));
};
window.__crewProbe = {
  examples: [],
  task: (taskId) => mount(h(Crew, { taskId })),
  home: () => mount(h(CrewHome, { onExample: (t) => window.__crewProbe.examples.push(t), onSolo: () => { window.__crewProbe.solo = true; }, onOpen: () => {} })),
};
`);
  const { rolldown } = await import(pathToFileURL(require.resolve('rolldown')).href);
  const bundle = await rolldown({
    input: entry, platform: 'browser', logLevel: 'warn', plugins: [inlineCss()],
    transform: { define: { 'process.env.NODE_ENV': '"production"' }, jsx: { runtime: 'automatic' } },
  });
  const { output } = await bundle.generate({ format: 'esm' });
  await bundle.close();
  return output[0].code;
}

/** Whether the built app's own views draw the crew panels. */
async function appDrawsCrew() {
  const assets = join(DIST_DIR, 'assets');
  for (const name of await readdir(assets).catch(() => [])) {
    if (name.endsWith('.js') && (await readFile(join(assets, name), 'utf8')).includes('Waiting for your go: ')) return true;
  }
  return false;
}

async function openProbe(page, origin) {
  await page.goto(`${origin}${PROBE_PAGE}`, { waitUntil: 'load' });
  await page.waitForSelector('html[data-vantrel-store="online"][data-vantrel-stream="open"]', { state: 'attached', timeout: STEP_TIMEOUT_MS });
}

// The crew of a task on screen: in the app's session view when it draws the panels, else on the test page.
async function openCrew(page, server, taskId, inApp) {
  if (inApp) {
    await page.goto(`${server.origin}/#/tasks/${encodeURIComponent(taskId)}`, { waitUntil: 'load' });
    return;
  }
  await openProbe(page, server.origin);
  await page.evaluate((id) => window.__crewProbe.task(id), taskId);
}

async function events(standin, taskId) {
  return (await standin.api('GET', `/tasks/${encodeURIComponent(taskId)}/events?limit=1000`)).events;
}

const messages = async (standin, taskId, type) =>
  (await events(standin, taskId)).filter((e) => e.type === 'step.progress' && e.data.message.type === type).map((e) => e.data.message);

const type = async (locator, text) => {
  await locator.click();
  await locator.pressSequentially(text, { delay: 15 });
};

function cases(inApp) {
  return [
    ['the crew home: the lead, the examples into the composer, the lineup and solo', async ({ page, server, shots }) => {
      if (inApp) {
        await page.goto(`${server.origin}/#/`, { waitUntil: 'load' });
        await page.getByRole('tab', { name: /^Crew/ }).click();
      } else {
        await openProbe(page, server.origin);
        await page.evaluate(() => window.__crewProbe.home());
      }
      const home = page.getByRole('region', { name: 'Crew' });
      await home.getByRole('heading', { name: 'What should the crew work on?' }).waitFor({ timeout: STEP_TIMEOUT_MS });
      await home.locator('[data-vantrel-perch="crew-home"]').waitFor({ timeout: STEP_TIMEOUT_MS });
      await home.getByRole('heading', { name: 'The crew', exact: true }).waitFor({ timeout: STEP_TIMEOUT_MS });
      const members = await home.locator('.crew-lineup__member').count();
      check(members === 6, `the lineup shows ${members} members, not the lead and five`);
      await page.screenshot({ path: join(shots, 'crew-home.png') });
      // by keyboard: the first example
      await home.getByRole('button', { name: /^Code / }).focus();
      await page.keyboard.press('Enter');
      if (!inApp) {
        const examples = await page.evaluate(() => window.__crewProbe.examples);
        check(examples[0] === 'Add a CSV export to the reports page with ad spend per campaign, and tests', `the example sent ${JSON.stringify(examples)}`);
        await home.getByRole('button', { name: 'Solo' }).click();
        check(await page.evaluate(() => window.__crewProbe.solo === true), 'Solo did not switch');
      }
    }],

    ['a crew run from its plan to its report: change, start, add, steer, pause and resume a lane, approve an ask', async ({ page, server, standin, shots }) => {
      const task = await standin.api('POST', '/tasks', { prompt: PROMPT, repo: 'web', crew: true });
      await waitFor('the plan to wait for the go', async () => (await standin.api('GET', `/tasks/${task.id}`)).task.state === 'plan_approval', STEP_TIMEOUT_MS);
      await openCrew(page, server, task.id, inApp);

      const plan = page.getByRole('region', { name: "Juno's plan" });
      await plan.getByRole('button', { name: 'Start the crew' }).waitFor({ timeout: STEP_TIMEOUT_MS });
      await plan.getByText('Waiting for your go: it changes files in two places at once.').waitFor({ timeout: STEP_TIMEOUT_MS });
      check((await page.getByRole('button', { name: 'Approve the plan' }).count()) === 0, 'the waiting plan is also shown as an approval card');
      await page.screenshot({ path: join(shots, 'crew-plan.png') });

      // change the plan: the lead plans again and waits once more, the change in its remarks
      await plan.getByRole('button', { name: 'Change the plan' }).click();
      await type(plan.getByRole('textbox', { name: 'What should change in the plan' }), 'give the tests to Claude');
      await plan.getByRole('button', { name: 'Ask Juno' }).click();
      await page.getByText('Juno: I took your change into account: give the tests to Claude.').waitFor({ timeout: STEP_TIMEOUT_MS });

      // start: the lanes appear
      await page.getByRole('region', { name: "Juno's plan" }).getByRole('button', { name: 'Start the crew' }).click();
      const board = page.getByRole('region', { name: 'Crew board' });
      await board.waitFor({ timeout: STEP_TIMEOUT_MS });
      await page.getByText('You started the crew.').waitFor({ timeout: STEP_TIMEOUT_MS });

      // the lead proposes a helper; added, it gets a lane of its own
      const brief = board.getByRole('group', { name: "Juno's brief for Pia" });
      await brief.waitFor({ timeout: STEP_TIMEOUT_MS });
      await brief.getByRole('button', { name: 'Add Pia' }).click();
      await board.locator(`[data-vantrel-perch="lane:${task.id}:h4"]`).waitFor({ timeout: STEP_TIMEOUT_MS });

      // Mika asks; while it waits, Ravi works: steer Mika, pause and resume Ravi's lane
      const asks = page.getByRole('region', { name: 'What Juno needs from you' });
      await asks.getByText('From Mika · coder').waitFor({ timeout: STEP_TIMEOUT_MS });
      const ravi = board.locator(`[data-vantrel-perch="lane:${task.id}:h3"]`);
      await waitFor('Ravi at work', async () => ['working', 'thinking', 'starting'].includes(await ravi.getAttribute('data-state')), STEP_TIMEOUT_MS);

      await board.getByRole('button', { name: "Mika's controls" }).click();
      await page.getByRole('menuitem', { name: 'Tell Mika…' }).click();
      await type(page.getByRole('textbox', { name: 'For Mika alone, after its current step' }), 'Keep the old flag working');
      await page.getByRole('button', { name: 'Send' }).click();
      await page.getByRole('menu', { name: 'What Mika does' }).waitFor({ state: 'detached', timeout: STEP_TIMEOUT_MS });
      await waitFor('the steer to reach the lead', async () => (await messages(standin, task.id, 'crew_note')).some((m) => m.kind === 'relay' && m.text === 'Keep the old flag working'), STEP_TIMEOUT_MS);

      // by keyboard: open Ravi's menu and pause
      await board.getByRole('button', { name: "Ravi's controls" }).focus();
      await page.keyboard.press('Enter');
      await page.getByRole('menuitem', { name: 'Pause Ravi' }).waitFor({ timeout: STEP_TIMEOUT_MS });
      check(await page.getByRole('menuitem', { name: 'Pause Ravi' }).evaluate((el) => el === document.activeElement), 'the menu does not start on its first item');
      await page.keyboard.press('Enter');
      await waitFor('Ravi paused', async () => (await ravi.getAttribute('data-state')) === 'paused', STEP_TIMEOUT_MS);
      await ravi.getByText('paused: its work so far is kept').waitFor({ timeout: STEP_TIMEOUT_MS });
      await board.scrollIntoViewIfNeeded();
      await page.screenshot({ path: join(shots, 'crew-board.png') });
      await board.getByRole('button', { name: "Ravi's controls" }).click();
      check((await page.getByRole('menuitem', { name: 'Pause Ravi' }).count()) === 0, 'a paused lane offers Pause');
      await page.getByRole('menuitem', { name: 'Resume Ravi' }).click();
      await waitFor('Ravi at work again', async () => (await ravi.getAttribute('data-state')) !== 'paused', STEP_TIMEOUT_MS);

      // move Ravi to another model: its own is not offered
      await board.getByRole('button', { name: "Ravi's controls" }).click();
      check((await page.getByRole('menuitem', { name: 'Start now on qwen2.5-coder' }).count()) === 0, 'Ravi is offered the model it runs on');
      await page.getByRole('menuitem', { name: 'Start now on llama3.1' }).click();
      await ravi.getByText(/^llama3\.1 · local/).waitFor({ timeout: STEP_TIMEOUT_MS });

      // allow Mika's command: the crew finishes, merges and reports
      await asks.getByRole('button', { name: 'Allow', exact: true }).click();
      const report = page.getByRole('region', { name: 'What each helper did' });
      await report.waitFor({ timeout: 60_000 });
      const rows = await report.locator('tbody tr').count();
      check(rows === 5, `the report has ${rows} rows, not four helpers and the lead`);
      await report.getByText('1 conflict', { exact: true }).waitFor({ timeout: STEP_TIMEOUT_MS });
      await report.scrollIntoViewIfNeeded();
      await page.screenshot({ path: join(shots, 'crew-report.png') });
      const relayed = (await messages(standin, task.id, 'subagent_status')).filter((m) => m.id === 'h3').map((m) => m.state);
      check(relayed.includes('paused') && relayed.at(-1) === 'done', `Ravi went ${relayed.join(', ')}`);
    }],

    ['the crew home in the chat layout: the crews at work, and the inbox for the one that needs the user', async ({ page, server, standin, shots }) => {
      const waiting = await standin.api('POST', '/tasks', { prompt: 'Write the release notes', repo: 'web', crew: true });
      const working = await standin.api('POST', '/tasks', { prompt: 'Move the footer, with approval', repo: 'web', crew: true });
      for (const t of [waiting, working]) {
        await waitFor(`"${t.title}" to wait for the go`, async () => (await standin.api('GET', `/tasks/${t.id}`)).task.state === 'plan_approval', STEP_TIMEOUT_MS);
      }
      await standin.api('POST', `/tasks/${working.id}/crew`, { action: 'start' });
      if (inApp) {
        await page.goto(`${server.origin}/#/`, { waitUntil: 'load' });
        await page.evaluate(() => {
          const prefs = JSON.parse(localStorage.getItem('vantrel.appearance') ?? '{}');
          localStorage.setItem('vantrel.appearance', JSON.stringify({ ...prefs, layout: 'chat' }));
          localStorage.setItem('vantrel.layout-chosen', '1');
        });
        await page.reload({ waitUntil: 'load' });
        await page.getByRole('tab', { name: 'Crew', exact: true }).click();
      } else {
        await openProbe(page, server.origin);
        await page.evaluate(() => {
          document.documentElement.dataset.layout = 'chat';
          window.__crewProbe.home();
        });
      }
      const home = page.getByRole('region', { name: 'Crew' });
      await home.getByRole('button', { name: `Juno, needs you: ${waiting.title}` }).waitFor({ timeout: STEP_TIMEOUT_MS });
      await home.getByRole('button', { name: `Juno, working: ${working.title}` }).waitFor({ timeout: STEP_TIMEOUT_MS });
      await home.getByRole('button', { name: '1 need you' }).waitFor({ timeout: STEP_TIMEOUT_MS });
      check((await home.getByRole('heading', { name: 'The crew', exact: true }).count()) === 0, 'the lineup shows beside the crews at work');
      await page.screenshot({ path: join(shots, 'crew-home-chat.png') });
      await standin.api('POST', `/tasks/${working.id}/cancel`).catch(() => {});
      await standin.api('POST', `/tasks/${waiting.id}/cancel`).catch(() => {});
    }],

    ['a plan done as one agent goes to the solo tab', async ({ page, server, standin }) => {
      const task = await standin.api('POST', '/tasks', { prompt: 'Tidy the settings page', repo: 'web', crew: true });
      await waitFor('the plan to wait for the go', async () => (await standin.api('GET', `/tasks/${task.id}`)).task.state === 'plan_approval', STEP_TIMEOUT_MS);
      await openCrew(page, server, task.id, inApp);
      await page.getByRole('button', { name: 'Do it as one agent' }).click();
      await waitFor('the task to be solo', async () => (await standin.api('GET', `/tasks/${task.id}`)).task.crew.status === 'solo', STEP_TIMEOUT_MS);
      if (!inApp) await page.waitForFunction(() => window.__crewProbe.solo === true, null, { timeout: STEP_TIMEOUT_MS });
      else await page.getByRole('tab', { name: /^Solo/, selected: true }).waitFor({ timeout: STEP_TIMEOUT_MS });
    }],
  ];
}

async function main() {
  const workDir = await mkdtemp(join(tmpdir(), 'vantrel-e2e-crew-'));
  const shots = process.env.VANTREL_SHOTS ?? join(workDir, 'shots');
  mkdirSync(shots, { recursive: true });
  const inApp = await appDrawsCrew();
  console.log(inApp ? 'the crew panels in the app\'s session view' : 'the crew panels on the test page (the app does not draw them yet)');
  const standin = await startStandin();
  const failures = [];
  let server = null;
  let context = null;
  try {
    const script = await buildProbe(workDir);
    server = await startTestServer({
      mode: 'direct', distDir: DIST_DIR, probeScript: script, home: standin.home,
      standin: () => ({ url: standin.url, token: standin.token }),
    });
    context = await chromium.launchPersistentContext(join(workDir, 'browser'), {
      executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, timeout: 30_000, viewport: { width: 1280, height: 900 },
    });
    await context.addInitScript((connection) => {
      window.__VANTREL_CONNECTION__ = connection;
    }, { baseUrl: standin.url, token: standin.token });
    failures.push(...(await run_cases(cases(inApp), { context, args: { server, standin }, shots })));
    check_standin_log(standin);
  } catch (error) {
    failures.push(error.message);
  } finally {
    await context?.close().catch(() => {});
    await server?.close();
    await standin.stop();
    console.log(`screenshots in ${shots}`);
    if (!process.env.VANTREL_SHOTS) await rm(workDir, { recursive: true, force: true });
  }
  return failures;
}

const watchdog = setTimeout(() => {
  console.error(`e2e of the crew panels: FAILED: no result within ${OVERALL_TIMEOUT_MS} ms`);
  process.exit(1);
}, OVERALL_TIMEOUT_MS);
watchdog.unref();

try {
  const failures = await main();
  if (failures.length > 0) {
    console.error(`e2e of the crew panels: FAILED (${failures.length}):`);
    for (const failure of failures) console.error(`  - ${failure}`);
    process.exit(1);
  }
  console.log('e2e of the crew panels: passed');
  process.exit(0);
} catch (error) {
  console.error(`e2e of the crew panels: FAILED: ${error.stack ?? error}`);
  process.exit(1);
}
