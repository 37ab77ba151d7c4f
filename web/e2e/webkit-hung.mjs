// The engine stopped (SIGSTOP) while the page loads its content by URL, in the
// real shell's WebKitGTK: more image loads of agent artifacts than the engine
// connections the browser keeps for the origin. The shell's own status must
// still get through, so the page says that the engine is not answering and
// offers the restart, and the restart brings an engine that answers. Run by
// the CTest test gui.webkit_hung_engine (tests/gui/webkit/webkit_lane_test.py).
//
//   VANTREL_WEBDRIVER_URL  the driver, e.g. http://127.0.0.1:4444
//   VANTREL_SHELL_BINARY   the shell's WebDriver test build
//   VANTREL_HOME           the shell's home (the engine's discovery files)
//   VANTREL_SHOTS          folder for the screenshots

import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { newSession, until } from './lib/webdriver.mjs';

const DRIVER = process.env.VANTREL_WEBDRIVER_URL;
const BINARY = process.env.VANTREL_SHELL_BINARY;
const HOME = process.env.VANTREL_HOME;
const SHOTS = process.env.VANTREL_SHOTS;
// Twice the connections the browser keeps to one origin.
const IMAGE_LOADS = 12;

const shot = async (s, name) => writeFileSync(join(SHOTS, `${name}.png`), await s.screenshot());

function engine_pid() {
  try {
    return JSON.parse(readFileSync(join(HOME, 'supervisor.json'), 'utf8')).pid;
  } catch (error) {
    if (error.code === 'ENOENT' || error instanceof SyntaxError) return null;
    throw error;
  }
}

const online = () => document.documentElement.dataset.vantrelBoot === 'ready'
  && !document.querySelector('fieldset.app__needs-supervisor')?.disabled;

// In the page: the Restart button of the line that says the engine does not answer.
function restart_offered() {
  const line = [...document.querySelectorAll('[role="alert"]')]
    .find((e) => e.innerText.includes('The Supervisor is not answering.'));
  return [...(line?.querySelectorAll('button') ?? [])].some((b) => b.innerText.trim() === 'Restart the Supervisor');
}

function press_restart() {
  [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === 'Restart the Supervisor')?.click();
}

async function main() {
  const s = await newSession(DRIVER, { 'webkitgtk:browserOptions': { binary: BINARY, args: ['--automation'] } });
  let stopped = null;
  try {
    await until('the window to land on the page', async () => new URL(await s.url()).pathname === '/', 90_000);
    const pid = await until('the engine the shell started', engine_pid, 90_000);
    await until('the page to be online', () => s.run(online), 90_000);

    process.kill(pid, 'SIGSTOP');
    stopped = pid;
    await s.run((n) => {
      for (let i = 0; i < n; i++) {
        const img = document.createElement('img');
        img.alt = '';
        // Ahead of the page's own calls in the browser's queue, so that no freed
        // connection goes to the shell's status before them.
        img.fetchPriority = 'high';
        img.src = `/api/v1/artifacts/hung-${i}/content`;
        document.body.append(img);
      }
    }, IMAGE_LOADS);
    // Each load waits on the engine; the line comes once the shell's status gets through.
    await until('the page to say that the engine is not answering, with Restart', () => s.run(restart_offered), 120_000);
    await shot(s, 'hung-engine-line');

    await s.run(press_restart);
    await until('a new engine', () => {
      const now = engine_pid();
      return now !== null && now !== pid ? now : null;
    }, 120_000);
    stopped = null;
    await until('the page to be online again', () => s.run(online), 120_000);
    await shot(s, 'hung-engine-restarted');
    console.log('ok   the hung engine is shown and restarted');
  } finally {
    // Left stopped, it would outlive the test's orderly end of the shell.
    if (stopped !== null) {
      try {
        process.kill(stopped, 'SIGCONT');
      } catch {
        // already gone
      }
    }
  }
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
