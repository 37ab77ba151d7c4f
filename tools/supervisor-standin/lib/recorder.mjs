// Records whole agent runs on a clock of its own: every beat happens at its
// scheduled time without waiting for it, so a run reads the same each time.
// The web application's model tests read these records as their fixtures.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Agent } from './agent.mjs';
import { createApi } from './api.mjs';
import { seedWorld } from './seed.mjs';
import { TERMINAL, World } from './world.mjs';

export const RECORDED_START = Date.parse('2026-03-02T09:00:00.000Z');
export const STEP_MS = 400;
const MAX_TIMERS = 100_000;

// setTimeout and clearTimeout over a clock that jumps to the next timer.
export class VirtualTime {
  constructor(startMs) {
    this.now = startMs;
    this.pending = [];
    this.order = 0;
    this.set = (fn, delay) => {
      const timer = { at: this.now + Math.max(0, delay ?? 0), order: this.order++, fn, cancelled: false };
      this.pending.push(timer);
      return timer;
    };
    this.clear = (timer) => {
      if (timer) timer.cancelled = true;
    };
  }

  // Runs timers in time order until `done` says so; gives up when none is left.
  runUntil(what, done) {
    for (let fired = 0; !done(); fired += 1) {
      this.pending = this.pending.filter((t) => !t.cancelled);
      if (this.pending.length === 0 || fired > MAX_TIMERS) throw new Error(`the run stopped before ${what}`);
      this.pending.sort((a, b) => a.at - b.at || a.order - b.order);
      const timer = this.pending.shift();
      this.now = timer.at;
      timer.fn();
    }
  }
}

// One run from a fresh world: the task's events, its final record and, for a
// crew, its plan. `decide` answers each approval the run asks for, after
// `decideAfterMs`.
export function recordRun(contract, { prompt, repo = 'web', decision = 'approve', decideAfterMs = 10_000 }) {
  const home = mkdtempSync(join(tmpdir(), 'standin-record-'));
  const time = new VirtualTime(RECORDED_START);
  const problems = [];
  const log = (line) => {
    if (line.includes('ERROR')) problems.push(line);
  };
  const validateEvent = (event) => {
    const parsed = contract.supervisorEventSchema.safeParse(event);
    return parsed.success ? null : JSON.stringify(parsed.error.issues[0]);
  };
  const world = new World({ home, log, validateEvent, taskOfEvent: (e) => contract.event_task_id(e) ?? null, clock: () => time.now });
  const agent = new Agent(world, { stepMs: STEP_MS, log, schemas: contract.schemas, timers: time });
  try {
    seedWorld(world, agent, 'empty', join(home, 'standin', 'repos'));
    const api = createApi({ contract, world, agent, knobs: { busyTasks: 0, pendingApprovals: 0 }, version: 'record',
      repoRoot: (name) => join(home, 'standin', 'repos', name), log });
    const call = (name, path, body) => {
      const op = contract.ApiContract[name];
      const reply = api.answer(api.match(op.method, path), new URLSearchParams(), Buffer.from(JSON.stringify(body)));
      if (reply.status !== 200 && reply.status !== 201) throw new Error(`${name} answered ${reply.status}: ${reply.body}`);
      return JSON.parse(reply.body);
    };
    const created = call('createTask', contract.ApiContract.createTask.path, { prompt, repo });
    const asked = new Set();
    world.onEvent(({ kind, frame }) => {
      if (kind !== 'event' || frame.type !== 'approval.requested' || asked.has(frame.data.approval.id)) return;
      const { id } = frame.data.approval;
      asked.add(id);
      time.set(() => call('decideApproval', contract.ApiContract.decideApproval.path.replace(':id', encodeURIComponent(id)),
        decision === 'approve' ? { decision } : { decision, reason: 'Not now' }), decideAfterMs);
    });
    time.runUntil(`${prompt} ended`, () => TERMINAL.has(world.task(created.id).state));
    if (problems.length > 0) throw new Error(problems.join('\n'));
    const detail = world.detail(created.id);
    const planArtifact = detail.artifacts.find((a) => a.name === 'crew-plan.json');
    return {
      taskId: created.id,
      createdAt: created.createdAt,
      task: detail.task,
      events: world.eventsAfter(0, created.id),
      ...(planArtifact ? { plan: JSON.parse(world.content(planArtifact.id).toString('utf8')) } : {}),
    };
  } finally {
    agent.stopAll();
    if (world.saveTimer) clearTimeout(world.saveTimer);
    rmSync(home, { recursive: true, force: true });
  }
}

// The runs the model tests read, by file name.
export const RECORDINGS = {
  'scripted-run.json': { prompt: 'Add a dark mode toggle to the settings page' },
  'crew-run.json': { prompt: 'Let the crew add a settings page, with approval before the tests' },
};

export function recordAll(contract) {
  return Object.fromEntries(Object.entries(RECORDINGS).map(([file, how]) => [file, recordRun(contract, how)]));
}
