// The built application's client against the stand-in over the contract's
// areas, in Debian's Chromium (direct mode): one read of each area through
// the real client (its reply checked by the page's own schema), and a crew run
// followed through the store's events to its plan, read with useCrewPlan.
//
//   node e2e/contract-areas.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_CHROMIUM=/usr/bin/chromium  browser to drive

import { mkdtemp, rm, stat, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { chromium } from 'playwright-core';

import { startStandin } from './lib/standin.mjs';
import { bundle_probe } from './lib/probe-bundle.mjs';
import { STEP_MS, CHROMIUM, CHROMIUM_ARGS, DIST_DIR, WEB, check, run_cases, check_standin_log } from './lib/browser.mjs';
import { PROBE_PAGE, startTestServer } from './lib/test-server.mjs';

const OVERALL_TIMEOUT_MS = 240_000;
const STEP_TIMEOUT_MS = STEP_MS;
// The areas that must each be read; every other area of the contract is read too.
const NEW_AREAS = ['tickets', 'commerce', 'business', 'ads', 'designs', 'sharing', 'devices'];
const CREW_PROMPT = 'Let the crew add a settings page';

// The existing store probe, plus a handle on the client and the contract and a
// component that reads a task's plan with useCrewPlan.
async function buildProbe(workDir) {
  const require = createRequire(join(WEB, 'package.json'));
  const store = join(WEB, 'src', 'store');
  const entry = join(workDir, 'areas-probe.ts');
  await writeFile(entry, `import ${JSON.stringify(join(WEB, 'e2e', 'probe', 'store-probe.ts'))};
import { make_api_client } from ${JSON.stringify(join(WEB, 'src', 'api'))};
import { API_AREAS } from ${JSON.stringify(join(WEB, 'src', 'api', 'contract'))};
import { createElement } from ${JSON.stringify(require.resolve('react'))};
import { createRoot } from ${JSON.stringify(require.resolve('react-dom/client'))};
import { StoreProvider, useStoreSelector } from ${JSON.stringify(join(store, 'hooks.tsx'))};
import { useCrewPlan } from ${JSON.stringify(join(store, 'screen-hooks.ts'))};

window.__areasProbe = { client: make_api_client(), areas: API_AREAS, crewPlans: {} };
function CrewPlanReader({ taskId }) {
  const task = useStoreSelector((s) => s.tasks.find((t) => t.id === taskId) ?? null);
  window.__areasProbe.crewPlans[taskId] = useCrewPlan(task);
  return null;
}
window.__areasProbe.readCrewPlan = (taskId) => {
  const host = document.createElement('div');
  document.body.append(host);
  createRoot(host).render(createElement(StoreProvider, { store: window.__storeProbe.store }, createElement(CrewPlanReader, { taskId })));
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

async function until(page, what, predicate, arg) {
  await page.waitForFunction(predicate, arg, { timeout: STEP_TIMEOUT_MS, polling: 50 })
    .catch((error) => {
      throw new Error(`${what}: ${error.message.split('\n')[0]}`);
    });
}

// In the page: per area, the first read that needs no path parameters, called
// through the client (which parses the reply with the operation's schema).
async function readEachArea() {
  const { client, areas } = window.__areasProbe;
  const results = [];
  for (const [area, operations] of Object.entries(areas)) {
    const found = Object.entries(operations).find(([, op]) => op.method === 'GET' && !op.path.includes(':') && !op.raw
      && (op.query === undefined || op.query.safeParse({}).success));
    if (!found) {
      results.push({ area, operation: null });
      continue;
    }
    const [name, op] = found;
    try {
      const reply = await client.call(op, { query: op.query ? op.query.parse({}) : undefined });
      results.push({ area, operation: name, ok: op.response.safeParse(reply).success });
    } catch (error) {
      results.push({ area, operation: name, ok: false, error: String(error?.message ?? error) });
    }
  }
  return results;
}

const CASES = [
  ['the built application boots against the stand-in', async ({ page, server }) => {
    await page.goto(`${server.origin}/`, { waitUntil: 'load' });
    await page.waitForSelector('html[data-vantrel-boot="ready"]', { state: 'attached', timeout: STEP_TIMEOUT_MS });
  }],
  ['one read of each area comes back valid through the client', async ({ page, server }) => {
    await openProbe(page, server.origin);
    const results = await page.evaluate(readEachArea);
    const bad = results.filter((r) => r.operation !== null && !r.ok);
    check(bad.length === 0, `replies the client refused: ${JSON.stringify(bad)}`);
    const read = results.filter((r) => r.ok).map((r) => `${r.area}:${r.operation}`);
    check(read.length >= 10, `too few areas read: ${read.join(', ')}`);
    console.log(`     read ${read.join(', ')}`);
    const missing = NEW_AREAS.filter((area) => !results.some((r) => r.area === area && r.ok));
    check(missing.length === 0, `no read of ${missing.join(', ')}`);
  }],
  ['a crew run is followed to done and its plan read', async ({ page, server }) => {
    await openProbe(page, server.origin);
    const task = await page.evaluate(async (prompt) => {
      const { store } = window.__storeProbe;
      const created = await store.createTask({ prompt, repo: 'web' });
      await store.loadTask(created.id);
      return created;
    }, CREW_PROMPT);
    await until(page, 'the crew run is done',
      (id) => window.__storeProbe.snapshot().tasks.find((t) => t.id === id)?.state === 'done', task.id);
    const types = await page.evaluate((id) => [...new Set((window.__storeProbe.snapshot().events[id] ?? []).map((e) => e.type))], task.id);
    for (const type of ['task.created', 'step.started', 'step.progress', 'artifact.added', 'step.finished']) {
      check(types.includes(type), `the store holds no ${type} event of the crew run (has ${types.join(', ')})`);
    }
    await page.evaluate((id) => window.__areasProbe.readCrewPlan(id), task.id);
    await until(page, 'useCrewPlan gives the plan', (id) => window.__areasProbe.crewPlans[id]?.helpers?.length > 0, task.id);
    const plan = await page.evaluate((id) => window.__areasProbe.crewPlans[id], task.id);
    check(plan.helpers.every((h) => typeof h.colour === 'string' && typeof h.look === 'string'), 'a helper lacks its colour or look');
    check(plan.goal === CREW_PROMPT, `the plan's goal is ${plan.goal}`);
    check(plan.helpers.map((h) => h.role).join() === 'coder,tester,scribe', `helpers: ${JSON.stringify(plan.helpers)}`);
  }],
];

async function main() {
  await stat(join(DIST_DIR, 'index.html')).catch(() => {
    throw new Error(`no built page at ${join(DIST_DIR, 'index.html')}: run "npx vite build" in web/ first`);
  });
  await stat(CHROMIUM).catch(() => {
    throw new Error(`no browser at ${CHROMIUM}: install Debian's chromium package`);
  });
  const workDir = await mkdtemp(join(tmpdir(), 'vantrel-e2e-areas-'));
  const failures = [];
  const standin = await startStandin({ VANTREL_STANDIN_STEP_MS: '40' });
  let server = null;
  let context = null;
  try {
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
  console.error(`e2e of the contract's areas: FAILED: no result within ${OVERALL_TIMEOUT_MS} ms`);
  process.exit(1);
}, OVERALL_TIMEOUT_MS);
watchdog.unref();

try {
  const failures = await main();
  if (failures.length > 0) {
    console.error(`e2e of the contract's areas: FAILED (${failures.length}):`);
    for (const failure of failures) console.error(`  - ${failure}`);
    process.exit(1);
  }
  console.log("e2e of the contract's areas: passed");
  process.exit(0);
} catch (error) {
  console.error(`e2e of the contract's areas: FAILED: ${error.stack ?? error}`);
  process.exit(1);
}
