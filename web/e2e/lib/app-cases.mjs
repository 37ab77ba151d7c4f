// The life of a browser test of the built app: a stand-in, the page's server,
// one Chromium profile for every case, then the cases and a summary.
import { mkdir, mkdtemp, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM, CHROMIUM_ARGS, DIST_DIR, run_cases } from './browser.mjs';
import { startStandin } from './standin.mjs';
import { startTestServer } from './test-server.mjs';

/** Outside the shell the page finds the stand-in through the connection it is handed. */
async function hand_connection(context, standin) {
  await context.addInitScript((connection) => {
    window.__VANTREL_CONNECTION__ = connection;
  }, { baseUrl: standin.url, token: standin.token });
}

/**
 * Runs the cases against a stand-in started with `env`, served `mode`
 * ("direct" or "shell"); `init` prepares the browser (by default it hands
 * the page its connection), `before` waits for what the cases need.
 * Prints the summary and returns the failures.
 */
export async function run_app_cases(cases, { env = {}, mode = 'direct', viewport = { width: 1200, height: 900 }, csp = false, init = hand_connection, before } = {}) {
  await stat(join(DIST_DIR, 'index.html')).catch(() => {
    throw new Error(`no built page at ${join(DIST_DIR, 'index.html')}: run "npm run build" in web/ first`);
  });
  const shots = process.env.VANTREL_SHOTS ?? (await mkdtemp(join(tmpdir(), 'vantrel-e2e-shots-')));
  await mkdir(shots, { recursive: true });
  const browserDir = await mkdtemp(join(tmpdir(), 'vantrel-e2e-browser-'));
  const standin = await startStandin(env);
  const server = await startTestServer({
    mode, distDir: DIST_DIR, probeScript: '', home: standin.home, standin: () => ({ url: standin.url, token: standin.token }),
  });
  const context = await chromium.launchPersistentContext(browserDir, {
    executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, timeout: 30_000, viewport,
  });
  const failures = [];
  try {
    await init(context, standin);
    await before?.(standin);
    failures.push(...(await run_cases(cases, { context, args: { server, standin }, shots, csp })));
  } finally {
    await context.close().catch(() => {});
    await server.close();
    await standin.stop();
    await rm(browserDir, { recursive: true, force: true });
  }
  console.log(`screenshots in ${shots}`);
  console.log(`${cases.length - failures.length} passed, ${failures.length} failed`);
  return failures;
}

/** The script's exit: 1 on a failed case or a throw. */
export function exit_with(run) {
  run().then(
    (failures) => process.exit(failures.length > 0 ? 1 : 0),
    (error) => {
      console.error(error);
      process.exit(1);
    },
  );
}
