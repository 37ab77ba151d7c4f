// A stand-in world in this process, for tests of the areas' flows: each call
// goes through the router when the contract has the operation (its request
// and reply checked as over HTTP), else straight to its handler.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Agent } from '../lib/agent.mjs';
import { createApi } from '../lib/api.mjs';
import { ApiFailure } from '../lib/operations.mjs';
import { seedWorld } from '../lib/seed.mjs';
import { World } from '../lib/world.mjs';

export function openWorld(contract, kind = 'quiet') {
  const home = mkdtempSync(join(tmpdir(), 'standin-areas-'));
  const lines = [];
  const log = (line) => lines.push(line);
  const validateEvent = (event) => {
    const parsed = contract.supervisorEventSchema.safeParse(event);
    return parsed.success ? null : JSON.stringify(parsed.error.issues[0]);
  };
  const world = new World({ home, log, validateEvent, taskOfEvent: (e) => contract.event_task_id(e) ?? null });
  const agent = new Agent(world, { stepMs: 2, log, schemas: contract.schemas });
  seedWorld(world, agent, kind, join(home, 'standin', 'repos'));
  const api = createApi({ contract, world, agent, knobs: { busyTasks: 0, pendingApprovals: 0 }, version: 'test',
    repoRoot: (name) => join(home, 'standin', 'repos', name), log });
  const events = [];
  world.onEvent(({ kind: k, frame }) => { if (k === 'event') events.push(frame); });

  // { status, json } for an operation by name.
  function call(name, { params = {}, query = {}, body } = {}) {
    const op = contract.ApiContract[name];
    if (op) {
      const path = op.path.replace(/:([A-Za-z]+)/g, (_, key) => encodeURIComponent(String(params[key])));
      const search = new URLSearchParams(Object.entries(query).map(([k, v]) => [k, String(v)]));
      const found = api.match(op.method, path);
      const reply = api.answer(found, search, Buffer.from(body === undefined ? '' : JSON.stringify(body)));
      const raw = reply.headers['content-type'] !== 'application/json';
      return { status: reply.status, json: raw ? null : JSON.parse(reply.body), body: reply.body, headers: reply.headers };
    }
    try {
      const value = api.handlers[name]({ params, query, body });
      return value?.raw ? { status: 200, json: null, body: value.body, headers: value.headers } : { status: 200, json: structuredClone(value) };
    } catch (error) {
      if (error instanceof ApiFailure) return { status: error.status, json: { error: error.code, message: error.message } };
      throw error;
    }
  }

  return {
    world, agent, call, events, lines, home,
    close() {
      agent.stopAll();
      world.save();
      rmSync(home, { recursive: true, force: true });
    },
  };
}

export async function until(what, probe, deadlineMs = 10_000) {
  const end = Date.now() + deadlineMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 5));
  }
}
