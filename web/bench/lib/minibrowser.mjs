// The benches' WebKitGTK lane: WebKitWebDriver on a free loopback port, driving
// MiniBrowser, the engine the shell's windows are made of.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

import { until } from '../../e2e/lib/webdriver.mjs';

export const DRIVER = '/usr/bin/WebKitWebDriver';
export const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
export const MINIBROWSER_CAPABILITIES = { 'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } };

async function free_port() {
  const server = createServer();
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

/** Starts the driver, registers its stop in `stops`, and gives its address once it listens. */
export async function start_driver(stops) {
  const port = await free_port();
  const driver = spawn(DRIVER, [`--port=${port}`, '--host=local'], { stdio: 'ignore' });
  stops.push(async () => driver.kill('SIGTERM'));
  const url = `http://127.0.0.1:${port}`;
  await until('WebKitWebDriver to listen', async () => (await fetch(`${url}/status`)).ok, 60_000);
  return url;
}
