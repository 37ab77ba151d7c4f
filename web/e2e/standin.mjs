// Browser tests of the web application against the stand-in engine, in
// Debian's Chromium. Two modes, each with its own stand-in and page server:
//   direct: the page is given __VANTREL_CONNECTION__ (the stand-in's URL and
//           token) before its scripts run;
//   shell:  the page is given __VANTREL_SHELL__ and talks to its own origin,
//           whose server plays the shell (session cookie, shell endpoints,
//           /api/v1 and the event socket forwarded with the bearer token).
// Until the application's frame exists the tests read the store through a
// probe page that starts the application's own client and store, and the
// built application itself is checked through its boot marker.
//
//   node e2e/standin.mjs [direct|shell]...   (default: both)
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_CHROMIUM=/usr/bin/chromium  browser to drive

import { mkdtemp, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { chromium } from 'playwright-core';

import { STEP_MS, CHROMIUM, CHROMIUM_ARGS, DIST_DIR, WEB, check } from './lib/browser.mjs';
import { startStandin, waitFor } from './lib/standin.mjs';
import { bundle_probe } from './lib/probe-bundle.mjs';
import { PROBE_PAGE, startTestServer } from './lib/test-server.mjs';

const OVERALL_TIMEOUT_MS = 240_000;
const STEP_TIMEOUT_MS = STEP_MS;

const buildProbe = () => bundle_probe(join(WEB, 'e2e', 'probe', 'store-probe.ts'));

// --- what runs inside the page ---

const snapshot = () => window.__storeProbe.snapshot();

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

// Creates a task through the store and follows it to done through its events.
async function followTask(page, prompt) {
  // Created and then opened, as the composer and the conversation screen do.
  const task = await page.evaluate(async (p) => {
    const { store } = window.__storeProbe;
    const created = await store.createTask({ prompt: p, repo: 'web' });
    await store.loadTask(created.id);
    return created;
  }, prompt);
  check(task.state === 'inbox', `a new task starts in the inbox, not ${task.state}`);
  await until(page, 'the approval reaches the store',
    (id) => window.__storeProbe.snapshot().approvals.some((a) => a.taskId === id && a.status === 'pending'), task.id);
  await until(page, 'the task waits for it',
    (id) => window.__storeProbe.snapshot().tasks.find((t) => t.id === id)?.state === 'awaiting_approval', task.id);
  await page.evaluate(async (id) => {
    const { store } = window.__storeProbe;
    const approval = store.getState().approvals.find((a) => a.taskId === id && a.status === 'pending');
    await store.decide(approval, { decision: 'approve' });
  }, task.id);
  await until(page, 'the task is done',
    (id) => window.__storeProbe.snapshot().tasks.find((t) => t.id === id)?.state === 'done', task.id);
  const state = await page.evaluate(snapshot);
  const events = state.events[task.id] ?? [];
  const types = new Set(events.map((e) => e.type));
  for (const type of ['task.created', 'task.state_changed', 'step.started', 'step.progress', 'artifact.added',
    'approval.requested', 'approval.decided', 'step.finished']) {
    check(types.has(type), `the store holds no ${type} event of the task (has ${[...types].join(', ')})`);
  }
  const seqs = events.map((e) => e.seq);
  check(seqs.every((seq, i) => i === 0 || seq > seqs[i - 1]), `the task's events are not in strictly rising order: ${seqs}`);
  check(state.liveSeen.includes(task.id), 'the store never held the streamed reply text of the task');
  return task;
}

// --- the cases ---

const DIRECT = [
  ['the built application boots with a connection given', async ({ page, server }) => {
    await page.goto(`${server.origin}/`, { waitUntil: 'load' });
    await page.waitForSelector('html[data-vantrel-boot="ready"]', { state: 'attached', timeout: STEP_TIMEOUT_MS });
    const given = await page.evaluate(() => window.__VANTREL_CONNECTION__?.baseUrl);
    check(typeof given === 'string' && given.startsWith('http://127.0.0.1:'), `no connection in the page: ${given}`);
  }],
  ['the store comes online with the seeded world', async ({ page, server }) => {
    await openProbe(page, server.origin);
    const state = await page.evaluate(snapshot);
    check(state.error === null, `the store reports ${state.error}`);
    check(['web', 'api', 'docs'].every((r) => state.repos.includes(r)), `repos: ${state.repos}`);
    check(state.endpoints.includes('local'), `endpoints: ${state.endpoints}`);
    check(state.preset === 'balanced', `preset: ${state.preset}`);
    check(state.tasks.some((t) => t.state === 'done') && state.tasks.some((t) => t.state === 'failed'), 'seeded tasks missing');
    check(state.killSwitch?.engaged === false, 'the kill switch reads engaged');
  }],
  ['a scripted task goes from creation to done through the events', async ({ page, server, standin }) => {
    await openProbe(page, server.origin);
    await standin.control('DELETE', '/requests');
    await followTask(page, 'Add a footer (ask for approval before running the tests)');
    const { requests } = await standin.control('GET', '/requests');
    const api = requests.filter((r) => r.method !== 'OPTIONS' && !r.headers.some(([k]) => k === 'upgrade'));
    check(api.length > 0, 'no API request was recorded');
    for (const r of api) {
      const auth = r.headers.find(([k]) => k === 'authorization')?.[1];
      check(auth === `Bearer ${standin.token}`, `${r.method} ${r.target} carried ${auth}`);
    }
  }],
  ['the store goes offline and comes back without repeating events', async ({ page, server, standin }) => {
    await openProbe(page, server.origin);
    await standin.control('POST', '/faults', { operation: 'health', fault: '503', times: 1 });
    await standin.control('POST', '/streams/drop');
    await until(page, 'back online after a spell offline', () => {
      const { statuses } = window.__storeProbe;
      return statuses.includes('offline') && statuses.at(-1) === 'online'
        && document.documentElement.dataset.vantrelStream === 'open';
    });
    const task = await followTask(page, 'Rename the header (approval needed)');
    const state = await page.evaluate(snapshot);
    const seqs = state.events[task.id].map((e) => e.seq);
    check(new Set(seqs).size === seqs.length, 'an event was applied twice');
  }],
];

const SHELL = [
  ['the built application boots in the shell', async ({ page, server }) => {
    await page.goto(`${server.origin}/`, { waitUntil: 'load' });
    await page.waitForSelector('html[data-vantrel-boot="ready"]', { state: 'attached', timeout: STEP_TIMEOUT_MS });
    const status = await page.evaluate(async () => (await fetch('/__vantrel/shell/supervisor', { headers: { accept: 'application/json' } })).json());
    check(status.state === 'running', `the shell reports the Supervisor ${status.state}`);
    const outside = await fetch(`${server.origin}/api/v1/health`);
    check(outside.status === 401, `a request without the session cookie answered ${outside.status}`);
  }],
  ['through the shell the engine sees its own token, never the placeholder', async ({ page, server, standin }) => {
    await standin.control('DELETE', '/requests');
    await openProbe(page, server.origin);
    await followTask(page, 'Tidy the imports (approval first)');
    const { requests } = await standin.control('GET', '/requests');
    const socket = requests.find((r) => r.target.startsWith('/api/v1/events'));
    check(socket, 'the event socket never reached the stand-in');
    const header = (r, name) => r.headers.find(([k]) => k === name)?.[1];
    check(header(socket, 'sec-websocket-protocol') === 'vantrel.v1', `the socket offered ${header(socket, 'sec-websocket-protocol')}`);
    for (const r of requests) {
      check(header(r, 'authorization') === `Bearer ${standin.token}`, `${r.method} ${r.target} carried ${header(r, 'authorization')}`);
      check(!JSON.stringify(r.headers).includes('via-proxy'), `${r.target} leaked the page's placeholder token`);
      check(header(r, 'cookie') === undefined, `${r.target} leaked the session cookie`);
    }
  }],
];

async function runMode(mode, cases, probeScript, browserDir) {
  const standin = await startStandin();
  const server = await startTestServer({
    mode, distDir: DIST_DIR, probeScript, home: standin.home, standin: () => ({ url: standin.url, token: standin.token }),
  });
  const context = await chromium.launchPersistentContext(join(browserDir, mode), {
    executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, timeout: 30_000,
  });
  const failures = [];
  try {
    if (mode === 'direct') {
      await context.addInitScript((connection) => {
        window.__VANTREL_CONNECTION__ = connection;
      }, { baseUrl: standin.url, token: standin.token });
    } else {
      await context.addInitScript(() => {
        window.__VANTREL_SHELL__ = { version: '0.0.0-e2e', target: 'x86_64-unknown-linux-gnu' };
        window.__VANTREL_WINDOW__ = 'main';
      });
    }
    for (const [name, run] of cases) {
      const page = await context.newPage();
      const pageErrors = [];
      page.on('pageerror', (error) => pageErrors.push(error.message));
      page.on('console', (message) => {
        if (message.type() === 'error' && /Content Security Policy/i.test(message.text())) pageErrors.push(message.text());
      });
      try {
        await run({ page, server, standin });
        check(pageErrors.length === 0, `the page reported: ${pageErrors.join(' | ')}`);
        check(server.problems.length === 0, server.problems.join(', '));
        console.log(`ok   ${mode}: ${name}`);
      } catch (error) {
        failures.push(`${mode}: ${name}: ${error.message}`);
        console.log(`FAIL ${mode}: ${name}: ${error.message}`);
      } finally {
        await page.close();
      }
    }
    const log = standin.output();
    check(!log.includes('ERROR:'), `the stand-in logged errors:\n${log.split('\n').filter((l) => l.includes('ERROR:')).join('\n')}`);
  } catch (error) {
    failures.push(`${mode}: ${error.message}`);
  } finally {
    await context.close().catch(() => {});
    await server.close();
    await standin.stop();
  }
  return failures;
}

async function main() {
  const modes = process.argv.slice(2).length > 0 ? process.argv.slice(2) : ['direct', 'shell'];
  for (const mode of modes) check(mode === 'direct' || mode === 'shell', `unknown mode ${mode}`);
  await stat(join(DIST_DIR, 'index.html')).catch(() => {
    throw new Error(`no built page at ${join(DIST_DIR, 'index.html')}: run "npm run build" in web/ first`);
  });
  await stat(CHROMIUM).catch(() => {
    throw new Error(`no browser at ${CHROMIUM}: install Debian's chromium package`);
  });
  const probeScript = await buildProbe();
  const browserDir = await mkdtemp(join(tmpdir(), 'vantrel-e2e-browser-'));
  const failures = [];
  try {
    for (const mode of modes) failures.push(...(await runMode(mode, mode === 'direct' ? DIRECT : SHELL, probeScript, browserDir)));
  } finally {
    await rm(browserDir, { recursive: true, force: true });
  }
  return failures;
}

const watchdog = setTimeout(() => {
  console.error(`e2e against the stand-in: FAILED: no result within ${OVERALL_TIMEOUT_MS} ms`);
  process.exit(1);
}, OVERALL_TIMEOUT_MS);
watchdog.unref();

try {
  const failures = await main();
  if (failures.length > 0) {
    console.error(`e2e against the stand-in: FAILED (${failures.length}):`);
    for (const failure of failures) console.error(`  - ${failure}`);
    process.exit(1);
  }
  console.log('e2e against the stand-in: passed');
  process.exit(0);
} catch (error) {
  console.error(`e2e against the stand-in: FAILED: ${error instanceof Error ? error.message : String(error)}`);
  process.exit(1);
}
