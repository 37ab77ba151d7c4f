// Starts a stand-in in a temporary home, as the shell would, and talks to it.
import { spawn } from 'node:child_process';
import { request } from 'node:http';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import WebSocket from 'ws';

export const SCRIPT = fileURLToPath(new URL('../standin.mjs', import.meta.url));
const START_DEADLINE_MS = 20_000;

export async function waitFor(what, probe, deadlineMs = 10_000) {
  const end = Date.now() + deadlineMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

function readDiscovery(home) {
  try {
    const { url, pid } = JSON.parse(readFileSync(join(home, 'supervisor.json'), 'utf8'));
    return { url, pid, token: readFileSync(join(home, 'token'), 'utf8').trim() };
  } catch {
    return null;
  }
}

export class Standin {
  static async start(env = {}, home = null) {
    const standin = new Standin(home ?? mkdtempSync(join(tmpdir(), 'standin-test-')), home === null);
    await standin.launch(env);
    return standin;
  }

  constructor(home, ownsHome) {
    this.home = home;
    this.ownsHome = ownsHome;
    this.output = '';
  }

  async launch(env) {
    rmSync(join(this.home, 'supervisor.json'), { force: true });
    this.child = spawn(process.execPath, [SCRIPT, 'serve'], {
      env: { ...process.env, VANTREL_STANDIN_STEP_MS: '5', ...env, VANTREL_HOME: this.home },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    this.exited = new Promise((resolve) => this.child.on('exit', resolve));
    for (const stream of [this.child.stdout, this.child.stderr]) {
      stream.on('data', (chunk) => {
        if (this.output.length < 1_000_000) this.output += chunk;
      });
    }
    const found = await waitFor('the discovery files', () => {
      if (this.child.exitCode !== null) throw new Error(`the stand-in exited: ${this.output}`);
      const d = readDiscovery(this.home);
      return d && d.pid === this.child.pid ? d : null;
    }, START_DEADLINE_MS);
    Object.assign(this, found);
  }

  // Starts again in the same home (a new process).
  async relaunch(env = {}) {
    await this.stop(false);
    await this.launch(env);
  }

  async stop(cleanUp = true) {
    if (this.child.exitCode === null) {
      this.child.kill('SIGTERM');
      await this.exited;
    }
    if (cleanUp && this.ownsHome) rmSync(this.home, { recursive: true, force: true });
  }

  async api(method, path, body, headers = {}) {
    const init = { method, headers: { authorization: `Bearer ${this.token}`, ...headers } };
    if (body !== undefined) {
      init.body = typeof body === 'string' || Buffer.isBuffer(body) ? body : JSON.stringify(body);
      init.headers['content-type'] = 'application/json';
    }
    const res = await fetch(`${this.url}/api/v1${path}`, { ...init, signal: AbortSignal.timeout(10_000) });
    const text = await res.text();
    let json = null;
    try {
      json = JSON.parse(text);
    } catch {
      // raw or broken on purpose
    }
    return { status: res.status, headers: res.headers, text, json };
  }

  // The status answered to a request that declares a body of that length and
  // sends none of it: a limit is applied before the body is read.
  declaredBody(method, path, length) {
    return new Promise((resolve, reject) => {
      const req = request(`${this.url}/api/v1${path}`, {
        method,
        headers: { authorization: `Bearer ${this.token}`, 'content-type': 'application/json', 'content-length': length },
        timeout: 10_000,
      });
      req.on('response', (res) => {
        res.resume();
        resolve(res.statusCode);
        req.destroy();
      });
      req.on('timeout', () => req.destroy(new Error('no answer')));
      req.on('error', reject);
      req.flushHeaders();
    });
  }

  async control(method, path, body) {
    const res = await fetch(`${this.url}/__standin${path}`, {
      method,
      headers: { authorization: `Bearer ${this.token}` },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(10_000),
    });
    return { status: res.status, json: await res.json() };
  }

  // An event socket that keeps every frame it receives.
  async events({ since = 0, live = true, protocols } = {}) {
    const query = `?since=${since}${live ? '&live=1' : ''}`;
    const ws = new WebSocket(`${this.url.replace('http:', 'ws:')}/api/v1/events${query}`,
      protocols ?? ['vantrel.v1', `vantrel-token.${this.token}`]);
    const frames = [];
    ws.on('message', (data) => frames.push(JSON.parse(String(data))));
    await new Promise((resolve, reject) => {
      ws.once('open', resolve);
      ws.once('error', reject);
    });
    return {
      ws,
      frames,
      events: () => frames.filter((f) => f.live !== true),
      until: (what, predicate, deadlineMs) => waitFor(what, () => frames.find(predicate), deadlineMs),
      close: () => ws.close(),
    };
  }
}
