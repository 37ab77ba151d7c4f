// The life of a browser test of the built app: a stand-in, the page's server,
// a fresh browser context for every run of cases, then the cases and a summary.
// One browser serves every run of a test file, and runs with the same
// stand-in knobs share one stand-in, reset to its seeded world between them.
import { mkdir, mkdtemp, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM, CHROMIUM_ARGS, DIST_DIR, STEP_MS, run_cases } from './browser.mjs';
import { petsAtHome } from './open-app.mjs';
import { startStandin } from './standin.mjs';
import { startTestServer } from './test-server.mjs';

let browser = null;
const standins = new Map();

async function shared_browser() {
  browser ??= await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, timeout: 30_000 });
  return browser;
}

/**
 * The stand-in for `env`: started on first use; on a later use the same one
 * back in its seeded world, with no faults, hold or recorded requests, at the
 * beat it started with, and its log read from there on.
 */
async function standin_for(env) {
  const key = JSON.stringify(Object.entries(env).sort());
  const known = standins.get(key);
  if (!known) {
    const standin = await startStandin(env);
    standins.set(key, standin);
    return standin;
  }
  await known.control('POST', '/reset', { world: env.VANTREL_STANDIN_WORLD ?? 'quiet' });
  await known.control('DELETE', '/faults');
  await known.control('DELETE', '/requests');
  await known.control('POST', '/hold', { held: false });
  await known.control('POST', '/pace', { stepMs: Number(env.VANTREL_STANDIN_STEP_MS ?? process.env.VANTREL_STANDIN_STEP_MS ?? 150) });
  const mark = known.output().length;
  return { ...known, output: () => known.output().slice(mark) };
}

/**
 * With VANTREL_CASES_PART=k/n, the k-th of n parts of a file's cases (every n-th from the k-th),
 * so that a long file runs as n tests side by side, each with its own browser and stand-in.
 */
function part_of(cases) {
  const part = process.env.VANTREL_CASES_PART;
  if (!part) return cases;
  const [k, n] = part.split('/').map(Number);
  if (!(n >= 1 && k >= 1 && k <= n)) throw new Error(`VANTREL_CASES_PART=${part} is not k/n`);
  return cases.filter((_case, i) => i % n === k - 1);
}

/** Closes the shared browser and stops the stand-ins. */
export async function close_shared() {
  const closing = browser;
  browser = null;
  await closing?.close().catch(() => {});
  for (const standin of standins.values()) await standin.stop();
  standins.clear();
}

/** Outside the shell the page finds the stand-in through the connection it is handed. */
async function hand_connection(context, standin) {
  await context.addInitScript((connection) => {
    window.__VANTREL_CONNECTION__ = connection;
  }, { baseUrl: standin.url, token: standin.token });
}

/**
 * Runs the cases against a stand-in started with `env`, served `mode`
 * ("direct" or "shell"); `init` prepares the browser (by default it hands
 * the page its connection), `before` waits for what the cases need; with
 * `pets` the pets come out as they do for a user (petsAtHome).
 * Prints the summary and returns the failures.
 */
export async function run_app_cases(all_cases, { env = {}, mode = 'direct', viewport = { width: 1200, height: 900 }, csp = false, init = hand_connection, before, pets = false } = {}) {
  const cases = part_of(all_cases);
  await stat(join(DIST_DIR, 'index.html')).catch(() => {
    throw new Error(`no built page at ${join(DIST_DIR, 'index.html')}: run "npm run build" in web/ first`);
  });
  const shots = process.env.VANTREL_SHOTS ?? (await mkdtemp(join(tmpdir(), 'vantrel-e2e-shots-')));
  await mkdir(shots, { recursive: true });
  const standin = await standin_for(env);
  const server = await startTestServer({
    mode, distDir: DIST_DIR, probeScript: '', home: standin.home, standin: () => ({ url: standin.url, token: standin.token }),
  });
  const context = await (await shared_browser()).newContext({ viewport });
  context.setDefaultTimeout(STEP_MS);
  const failures = [];
  try {
    if (!pets) await petsAtHome(context);
    await init(context, standin);
    await before?.(standin);
    failures.push(...(await run_cases(cases, { context, args: { server, standin }, shots, csp })));
  } finally {
    await context.close().catch(() => {});
    await server.close();
  }
  console.log(`screenshots in ${shots}`);
  console.log(`${cases.length - failures.length} passed, ${failures.length} failed`);
  return failures;
}

/** The script's exit: 1 on a failed case or a throw. */
export function exit_with(run) {
  run().then(
    async (failures) => {
      await close_shared();
      process.exit(failures.length > 0 ? 1 : 0);
    },
    async (error) => {
      console.error(error);
      await close_shared();
      process.exit(1);
    },
  );
}
