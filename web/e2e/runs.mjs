// The built application's store and run models against the stand-in's agent,
// in Debian's Chromium (direct mode): a scripted run and a crew run followed
// beat by beat (the agent held, one beat per step), and at each state the
// stages, the activity and its working line, the crew board's chips, its asks
// and the crew report read from what the store holds.
//
//   node e2e/runs.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_CHROMIUM=/usr/bin/chromium  browser to drive

import { mkdtemp, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { chromium } from 'playwright-core';

import { startStandin } from './lib/standin.mjs';
import { bundle_probe } from './lib/probe-bundle.mjs';
import { STEP_MS, CHROMIUM, CHROMIUM_ARGS, DIST_DIR, WEB, check, run_cases, check_standin_log } from './lib/browser.mjs';
import { PROBE_PAGE, startTestServer } from './lib/test-server.mjs';

const OVERALL_TIMEOUT_MS = 240_000;
const STEP_TIMEOUT_MS = STEP_MS;
const MAX_BEATS = 80;

// The store probe plus the run models, read over the store's state for one task.
async function buildProbe(workDir) {
  const model = (file) => JSON.stringify(join(WEB, 'src', 'model', file));
  const entry = join(workDir, 'runs-probe.ts');
  await writeFile(entry, `import ${JSON.stringify(join(WEB, 'e2e', 'probe', 'store-probe.ts'))};
import { build_thread } from ${model('build-thread.ts')};
import { task_activity, working_line } from ${model('run/activity.ts')};
import { preview_addresses } from ${model('run/artifacts.ts')};
import { current_stage, stage_text, task_stages } from ${model('run/stages.ts')};
import { board_chips, crew_asks, crew_board, crew_report } from ${model('crew/progress.ts')};

async function plan_of(store, events) {
  const added = events.find((e) => e.type === 'artifact.added' && e.data.artifact.name === 'crew-plan.json');
  return added ? store.crewPlan(added.data.artifact.id) : null;
}

window.__runsProbe = {
  // What the screens would show for a task now, as plain data.
  async read(taskId) {
    const { store } = window.__storeProbe;
    const s = store.getState();
    const task = s.tasks.find((t) => t.id === taskId);
    const detail = s.details[taskId] ?? null;
    const events = s.events[taskId] ?? [];
    const blocks = build_thread({ task, detail, events });
    const stages = task_stages(task, detail, events);
    const current = current_stage(stages);
    const activity = task_activity({ task, detail, events, blocks });
    const out = {
      state: task.state,
      lastSeq: events.length > 0 ? events[events.length - 1].seq : 0,
      stages: stages.map((st) => st.label + ':' + st.state),
      current: current ? stage_text(current) : null,
      activity: activity && { state: activity.state, doing: activity.doing, latest: activity.latest ?? null,
        subagents: activity.subagents.map((a) => a.name + ': ' + a.doing) },
      line: working_line(activity, blocks),
      previews: preview_addresses(blocks, [], Number(location.port)).map((p) => p.label),
    };
    const plan = await plan_of(store, events);
    if (plan) {
      const input = { plan, task, detail, events, now: Date.now() };
      const board = crew_board(input);
      const report = crew_report(input);
      out.crew = {
        phase: board.phase,
        lanes: board.lanes.map((l) => l.helper.name + ': ' + l.state),
        chips: board_chips(board),
        asks: crew_asks(input).map((a) => a.label),
        report: { summary: report.summary, rows: report.rows.map((r) => r.helper.name + ': ' + r.did + ' · ' + r.checks),
          conflicts: report.totals.conflicts, files: report.totals.files },
      };
    }
    return out;
  },
};
`);
  return bundle_probe(entry, { production: true });
}

async function openProbe(page, origin) {
  await page.goto(`${origin}${PROBE_PAGE}`, { waitUntil: 'load' });
  await page.waitForSelector('html[data-vantrel-store="online"][data-vantrel-stream="open"]', {
    state: 'attached', timeout: STEP_TIMEOUT_MS,
  });
}

// One beat of the task's run; then waits until the store holds every event the stand-in sent for it.
async function beat(page, standin, taskId) {
  const { beats } = await standin.control('POST', '/beat', { taskId });
  const { events } = await standin.api('GET', `/tasks/${encodeURIComponent(taskId)}/events`);
  const seq = events.length > 0 ? events[events.length - 1].seq : 0;
  await page.waitForFunction(([id, s]) => {
    const held = window.__storeProbe.store.getState().events[id] ?? [];
    return held.length > 0 && held[held.length - 1].seq >= s;
  }, [taskId, seq], { timeout: STEP_TIMEOUT_MS, polling: 20 }).catch((error) => {
    throw new Error(`the store never got event ${seq} of ${taskId}: ${error.message.split('\n')[0]}`);
  });
  return beats[0]?.beat ?? null;
}

// Each expectation: the values that must match (a list or text exactly; `includes` a member of a list).
function expect(where, read, want) {
  for (const [path, value] of Object.entries(want)) {
    const got = path.split('.').reduce((v, k) => v?.[k], read);
    const ok = JSON.stringify(got) === JSON.stringify(value);
    check(ok, `${where}: ${path} is ${JSON.stringify(got)}, not ${JSON.stringify(value)}`);
  }
}

// Beats the run until `until` names the beat just made (`nth` time), then checks what the models read.
async function follow(page, standin, taskId, script) {
  const counts = new Map();
  let made = 0;
  for (const step of script) {
    if (step.before) await step.before(page, taskId);
    if (step.at !== 'start') {
      for (;;) {
        check(made < MAX_BEATS, `no beat "${step.at}" within ${MAX_BEATS} beats`);
        const name = await beat(page, standin, taskId);
        made += 1;
        counts.set(name, (counts.get(name) ?? 0) + 1);
        if (name === step.at && counts.get(name) === (step.nth ?? 1)) break;
        check(name !== null, `the run ended before its beat "${step.at}"`);
      }
    }
    const read = await page.evaluate((id) => window.__runsProbe.read(id), taskId);
    expect(`after ${step.at}${step.nth ? ` #${step.nth}` : ''}`, read, step.want);
  }
}

const SOLO_SCRIPT = [
  { at: 'start', want: { state: 'inbox', stages: ['Queued:running'], current: 'queued: waiting for a free worker',
    'activity.state': 'queued', line: null } },
  { at: 'queue', want: { state: 'triaged', stages: ['Queued:done'], 'activity.doing': 'planning', line: 'Working… planning' } },
  { at: 'sandbox', want: { current: "starting the coder's sandbox…", 'activity.state': 'working', line: "Working… starting the coder's sandbox" } },
  { at: 'prompt', want: { current: 'the model is reading 12k tokens of context…', 'activity.state': 'thinking',
    line: 'Working… the model is reading 12k tokens of context' } },
  { at: 'first_token', want: { 'activity.doing': 'thinking…', 'activity.latest': 'The tests come first.', line: null } },
  { at: 'thought', want: { 'activity.doing': 'writing…', line: 'Working… writing · 42.5 tok/s' } },
  { at: 'test_call', want: { 'activity.state': 'working', 'activity.doing': 'running tests', line: 'Working… running tests · 42.5 tok/s' } },
  { at: 'test_output', want: { 'activity.latest': '12 tests running', previews: ['localhost:5173/app'] } },
  { at: 'test_result', want: { 'activity.doing': 'thinking…', line: 'Working… · 38.2 tok/s avg' } },
  { at: 'finish', want: { state: 'checks', 'activity.state': 'checks', 'activity.doing': 'starting the checks' } },
  { at: 'gates', want: { current: 'checks', 'activity.doing': 'running the checks', line: 'Working… running the checks' } },
  { at: 'done', want: { state: 'done', activity: null, line: null,
    stages: ['Queued:done', 'Starting the sandbox:done', 'Coding:done', 'Model reading the prompt:done', 'Checks:done', 'Review:done'] } },
];

const decide = async (page, taskId) => {
  await page.evaluate(async (id) => {
    const { store } = window.__storeProbe;
    const approval = store.getState().approvals.find((a) => a.taskId === id && a.status === 'pending')
      ?? (await store.refreshApprovals(), store.getState().approvals.find((a) => a.taskId === id && a.status === 'pending'));
    if (!approval) throw new Error('no pending approval of the crew run in the store');
    await store.decide(approval, { decision: 'approve' });
  }, taskId);
};

const CREW_SCRIPT = [
  { at: 'work', want: { state: 'in_progress', 'crew.phase': 'helpers', 'crew.chips': ['3 waiting for a slot'], 'crew.asks': [] } },
  { at: 'planned', want: { stages: ['Queued:done', 'Starting the sandbox:done', 'Planning:done', 'Model reading the prompt:done'] } },
  { at: 'crew', nth: 1, want: { 'crew.chips': ['2 working', '1 waiting for a slot'],
    'crew.lanes': ['Mika: thinking', 'Tove: thinking', 'Ravi: waiting'], current: "merging the subagents' work" } },
  { at: 'crew', nth: 3, want: { 'crew.chips': ['1 working', '1 waiting for a slot', '1 waiting for you'], 'crew.asks': ['From Mika · coder'],
    'activity.state': 'approval', 'crew.report.rows': ['Mika: still working · no checks', 'Tove: still working · no checks', 'Ravi: still working · no checks'] } },
  { at: 'crew', nth: 4, want: { 'crew.chips': ['1 working', '1 waiting for you', '1 done'], 'crew.lanes': ['Mika: asking', 'Tove: done', 'Ravi: thinking'] } },
  // held on the approval: a beat changes nothing until the user decides
  { at: 'crew', nth: 5, want: { 'crew.asks': ['From Mika · coder'], 'crew.chips': ['1 working', '1 waiting for you', '1 done'] } },
  { at: 'crew', nth: 6, before: decide, want: { 'crew.asks': [], 'crew.chips': ['2 working', '1 done'], 'crew.lanes': ['Mika: thinking', 'Tove: done', 'Ravi: thinking'] } },
  { at: 'crew', nth: 9, want: { 'crew.chips': ['3 done'], 'crew.report.conflicts': 1 } },
  { at: 'done', want: { state: 'done', 'crew.phase': 'done', 'crew.chips': ['3 done'],
    'crew.report.rows': ['Mika: Make the change: done · ✓ 1 check', 'Tove: Write the tests: done · ✓ 1 check', 'Ravi: Update the docs: done · ✓ 1 check'],
    'crew.report.files': 4, 'crew.report.summary': 'The change does what was asked: Let the crew add a settings page, with approval before the tests.' } },
];

const startRun = (prompt) => async (page) => page.evaluate(async (p) => {
  const { store } = window.__storeProbe;
  const created = await store.createTask({ prompt: p, repo: 'web' });
  await store.loadTask(created.id);
  return created.id;
}, prompt);

const CASES = [
  ['the built application boots against the stand-in', async ({ page, server }) => {
    await page.goto(`${server.origin}/`, { waitUntil: 'load' });
    await page.waitForSelector('html[data-vantrel-boot="ready"]', { state: 'attached', timeout: STEP_TIMEOUT_MS });
  }],
  ['a scripted run, beat by beat: stages, activity and its working line', async ({ page, server, standin }) => {
    await openProbe(page, server.origin);
    const taskId = await startRun('Add a dark mode toggle to the settings page')(page);
    await follow(page, standin, taskId, SOLO_SCRIPT);
  }],
  ['a crew run, beat by beat: board chips, the helper’s ask and the report', async ({ page, server, standin }) => {
    await openProbe(page, server.origin);
    const taskId = await startRun('Let the crew add a settings page, with approval before the tests')(page);
    await follow(page, standin, taskId, CREW_SCRIPT);
  }],
];

async function main() {
  await stat(join(DIST_DIR, 'index.html')).catch(() => {
    throw new Error(`no built page at ${join(DIST_DIR, 'index.html')}: run "npx vite build" in web/ first`);
  });
  await stat(CHROMIUM).catch(() => {
    throw new Error(`no browser at ${CHROMIUM}: install Debian's chromium package`);
  });
  const workDir = await mkdtemp(join(tmpdir(), 'vantrel-e2e-runs-'));
  const failures = [];
  const standin = await startStandin({ VANTREL_STANDIN_WORLD: 'empty' });
  let server = null;
  let context = null;
  try {
    await standin.control('POST', '/hold', { held: true });
    const script = await buildProbe(workDir);
    server = await startTestServer({
      mode: 'direct', distDir: DIST_DIR, probeScript: script, home: standin.home,
      standin: () => ({ url: standin.url, token: standin.token }),
    });
    context = await chromium.launchPersistentContext(join(workDir, 'browser'), {
      executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, timeout: 30_000,
    });
    await context.addInitScript((connection) => {
      window.__VANTREL_CONNECTION__ = connection;
    }, { baseUrl: standin.url, token: standin.token });
    failures.push(...(await run_cases(CASES, { context, args: { server, standin }, after: () => check(server.problems.length === 0, server.problems.join(', ')) })));
    check_standin_log(standin);
  } catch (error) {
    failures.push(error.message);
  } finally {
    await context?.close().catch(() => {});
    await server?.close();
    await standin.stop();
    await rm(workDir, { recursive: true, force: true });
  }
  return failures;
}

const watchdog = setTimeout(() => {
  console.error(`e2e of agent runs: FAILED: no result within ${OVERALL_TIMEOUT_MS} ms`);
  process.exit(1);
}, OVERALL_TIMEOUT_MS);
watchdog.unref();

try {
  const failures = await main();
  if (failures.length > 0) {
    console.error(`e2e of agent runs: FAILED (${failures.length}):`);
    for (const failure of failures) console.error(`  - ${failure}`);
    process.exit(1);
  }
  console.log('e2e of agent runs: passed');
  process.exit(0);
} catch (error) {
  console.error(`e2e of agent runs: FAILED: ${error.stack ?? error}`);
  process.exit(1);
}
