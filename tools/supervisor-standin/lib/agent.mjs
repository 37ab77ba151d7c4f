// The scripted agent: every task runs the same short script through the real
// event stream. It waits for a free, unpaused worker slot, works one step
// (tool call, streamed reply text, an artifact), asks for an approval when
// the prompt mentions one, and finishes. Pause, stop, resume, cancel, the
// kill switch and paused workers act on it between its beats. Its progress is
// kept in the world, so a restarted stand-in carries on where it was.
// Every run leaves a plan, a checks report, a review and a browser check; a
// prompt that mentions a crew runs three helpers under a merge step.
import { MODEL, asksForCrew, asksToFail, browserOf, checksOf, crewPlanOf, planOf, png, reviewOf, shaped } from './reports.mjs';
import { TERMINAL, sha256 } from './world.mjs';

const MAX_TURNS = 40;
const LIVE_PIECES = 4;

export function asksForApproval(prompt) {
  return /\bapprov/i.test(prompt ?? '');
}

function replyText(task) {
  const where = task.repo ? `in ${task.repo}` : 'for this request';
  return `I read the relevant files ${where}, made the change and checked it: ${task.title}. The diff is attached.`;
}

function diffText(task) {
  const file = task.repo ? 'src/index.ts' : 'notes.md';
  return `--- a/${file}\n+++ b/${file}\n@@ -1,2 +1,3 @@\n // ${task.title}\n-export const done = false;\n+export const done = true;\n+// changed by the stand-in agent\n`;
}

export class Agent {
  constructor(world, { stepMs, log, schemas = {} }) {
    this.world = world;
    this.stepMs = stepMs;
    this.log = log;
    this.schemas = schemas;
    this.timers = new Map();
  }

  get runs() {
    return this.world.data.runs;
  }

  // Task ids holding a worker slot, by slot.
  running() {
    const bySlot = [];
    for (const [taskId, run] of Object.entries(this.runs)) {
      if (run.slot) bySlot[run.slot - 1] = taskId;
    }
    return bySlot;
  }

  workers() {
    return this.world.workers(this.running());
  }

  start(task) {
    this.runs[task.id] = { stage: 0, piece: 0, slot: null, stepId: null, approvalId: null, paused: false };
    this.world.changed();
    this.kick(task.id);
  }

  // A finished task with its whole history, for the seeded world.
  runToEnd(task) {
    this.runs[task.id] = { stage: 0, piece: 0, slot: null, stepId: null, approvalId: null, paused: false, instant: true };
    for (let guard = 0; guard < 32 && this.runs[task.id]; guard += 1) this.beat(task.id);
  }

  // After a restart: every run that was under way goes on.
  resumeAll() {
    for (const taskId of Object.keys(this.runs)) this.kick(taskId);
  }

  stopAll() {
    for (const timer of this.timers.values()) clearTimeout(timer);
    this.timers.clear();
  }

  kick(taskId, delay = this.stepMs) {
    if (this.timers.has(taskId)) return;
    this.timers.set(taskId, setTimeout(() => {
      this.timers.delete(taskId);
      this.beat(taskId);
    }, delay));
  }

  kickQueued() {
    for (const [taskId, run] of Object.entries(this.runs)) if (run.stage === 0 || !run.slot) this.kick(taskId);
  }

  freeSlot() {
    const taken = new Set(Object.values(this.runs).map((r) => r.slot).filter(Boolean));
    const { workers } = this.workers();
    return workers.find((w) => !w.paused && !taken.has(w.slot))?.slot ?? null;
  }

  release(taskId) {
    const run = this.runs[taskId];
    if (run?.slot) {
      run.slot = null;
      this.world.emit('workers.changed', { state: this.workers(), by: null });
      this.kickQueued();
    }
  }

  end(taskId) {
    this.release(taskId);
    delete this.runs[taskId];
    this.world.changed();
  }

  progress(taskId, stepId, message) {
    this.world.emit('step.progress', { taskId, stepId, message });
  }

  finishStep(run, state, error = null) {
    this.finishStepId(run.stepId, state, error);
  }

  finishStepId(stepId, state, error = null, patch = {}) {
    const step = this.world.data.steps.find((s) => s.id === stepId);
    if (!step || step.state !== 'running') return;
    const finished = this.world.putStep({ ...step, state, endedAt: this.world.now(), error, ...patch });
    this.world.emit('step.finished', { step: finished });
  }

  startStep(taskId, kind, role, parentStepId = null, model = MODEL) {
    const step = this.world.putStep({
      id: this.world.nextId('step'), taskId, kind, role, model, state: 'running', inputTokens: 0, outputTokens: 0, costUsd: 0,
      sessionId: null, startedAt: this.world.now(), endedAt: null, error: null, parentStepId, tier: null,
    });
    this.world.emit('step.started', { step });
    return step;
  }

  artifact(taskId, stepId, kind, name, mediaType, content, description) {
    const bytes = Buffer.isBuffer(content) ? content : Buffer.from(content);
    return this.world.addArtifact({
      id: this.world.nextId('artifact'), taskId, stepId, kind, name, mediaType, sha256: sha256(bytes), size: bytes.length,
      createdAt: this.world.now(), description,
    }, bytes);
  }

  report(taskId, stepId, kind, name, which, value, description) {
    const text = `${JSON.stringify(shaped(this.schemas, which, value), null, 2)}\n`;
    return this.artifact(taskId, stepId, kind, name, 'application/json', text, description);
  }

  // One helper of a crew per beat, each delegated from the merge step and
  // working in a step of its own under it; the last one's merge conflicts.
  crewBeat(task, run) {
    const { world } = this;
    const plan = crewPlanOf(task);
    if (!run.mergeStepId) {
      run.mergeStepId = this.startStep(task.id, 'merge', 'coder').id;
      run.helper = 0;
      this.progress(task.id, run.stepId, { type: 'crew_note', kind: 'note', to: plan.helpers.map((h) => h.name),
        text: `Splitting the work: ${plan.helpers.map((h) => `${h.name} (${h.title.toLowerCase()})`).join(', ')}.` });
      return false;
    }
    const h = plan.helpers[run.helper];
    if (!h) {
      this.finishStepId(run.mergeStepId, 'succeeded', '1 conflicting file: src/theme.ts (the lead kept both changes)');
      this.progress(task.id, run.stepId, { type: 'crew_note', kind: 'report', to: [], text: 'All three parts are merged; one conflict in src/theme.ts was resolved.' });
      return true;
    }
    const merge = run.mergeStepId;
    this.progress(task.id, merge, { type: 'delegate', id: h.id, request: { task: h.task, difficulty: h.difficulty, role: h.role,
      files: h.files, acceptance: h.acceptance }, helper: { title: h.title, name: h.name } });
    const child = this.startStep(task.id, 'agent', h.role, merge);
    const status = (state, summary, tokens) => this.progress(task.id, merge, { type: 'subagent_status', id: h.id, state, stepId: child.id,
      model: MODEL, tier: null, label: h.title, summary, tokens, durationMs: state === 'done' ? 3 * this.stepMs : 0 });
    status('running', '', 0);
    this.progress(task.id, child.id, { type: 'started', model: MODEL, maxTurns: MAX_TURNS });
    this.progress(task.id, child.id, { type: 'tool_call', turn: 1, id: `${h.id}-edit`, name: 'Edit', args: JSON.stringify({ file_path: h.files[0] }) });
    this.progress(task.id, child.id, { type: 'tool_result', turn: 1, id: `${h.id}-edit`, name: 'Edit', ok: true, preview: 'Edited' });
    this.progress(task.id, child.id, { type: 'assistant', turn: 1, text: `${h.title}: done.` });
    const conflict = run.helper === plan.helpers.length - 1 ? 'src/theme.ts' : null;
    this.finishStepId(child.id, 'succeeded', null, { inputTokens: 400, outputTokens: 80 });
    this.progress(task.id, merge, { type: 'subagent', id: h.id, outcome: { summary: `${h.title}: done`, files_changed: h.files,
      tests: [{ command: 'npm test', passed: true }], ok: true, stepId: child.id, model: MODEL, tier: null, merged: true, conflict,
      reportMalformed: false, error: null, costUsd: 0 } });
    status('done', `${h.title}: done`, 480);
    run.helper += 1;
    world.changed();
    return false;
  }

  // One beat of the script; each beat does one visible thing.
  beat(taskId) {
    const { world } = this;
    const run = this.runs[taskId];
    const task = world.task(taskId);
    if (!run) return;
    if (!task || TERMINAL.has(task.state)) return this.end(taskId);
    if (run.paused || world.data.killSwitch.engaged) return;  // resume or release kicks it again
    const again = (delay) => (run.instant ? null : this.kick(taskId, delay));
    if (!run.slot) {
      const slot = this.freeSlot();
      if (slot === null) return again(this.stepMs * 2);
      run.slot = slot;
      world.emit('workers.changed', { state: this.workers(), by: null });
    }
    switch (run.stage) {
      case 0:
        world.setState(taskId, 'triaged', null);
        break;
      case 1: {
        const crew = asksForCrew(task.prompt);
        const step = this.startStep(taskId, 'agent', crew ? 'planner' : 'coder');
        run.stepId = step.id;
        if (crew) {
          const plan = crewPlanOf(task);
          world.updateTask(taskId, { crew: { status: 'started', startedBy: 'auto', changes: [] }, lead: plan.lead });
          this.report(taskId, step.id, 'crew_plan', 'crew-plan.json', 'crewPlan', plan, 'The crew and who does what');
        }
        world.setState(taskId, 'in_progress', null);
        this.progress(taskId, step.id, { type: 'started', model: MODEL, maxTurns: MAX_TURNS });
        this.report(taskId, step.id, 'plan', 'plan.json', 'plan', planOf(task), 'The plan');
        break;
      }
      case 2:
        if (asksForCrew(task.prompt) && !this.crewBeat(task, run)) return again();
        this.progress(taskId, run.stepId, { type: 'tool_call', turn: 1, id: 'call-1', name: 'Read', args: '{"path":"README.md"}' });
        this.progress(taskId, run.stepId, { type: 'tool_result', turn: 1, id: 'call-1', name: 'Read', ok: true, preview: '# Project\n' });
        break;
      case 3: {
        const text = replyText(task);
        if (!run.instant && run.piece < LIVE_PIECES) {
          // The reply grows on the socket as live text before its numbered event arrives.
          const size = Math.ceil(text.length / LIVE_PIECES);
          const offset = run.piece * size;
          world.sendLive({
            live: true, at: world.now(), type: 'step.progress',
            data: { taskId, stepId: run.stepId, message: { type: 'reply_delta', turn: 2, offset, text: text.slice(offset, offset + size) } },
          });
          run.piece += 1;
          world.changed();
          return again(Math.max(1, Math.floor(this.stepMs / 2)));
        }
        this.progress(taskId, run.stepId, { type: 'assistant', turn: 2, text });
        break;
      }
      case 4: {
        if (!asksForApproval(task.prompt)) break;
        if (!run.approvalId) {
          const approval = world.putApproval({
            id: world.nextId('approval'), taskId, chatId: null, action: 'run_command', risk: 'medium',
            summary: 'Run "npm test" in the sandbox', status: 'pending', reason: null, decidedBy: null,
            decidedAt: null, createdAt: world.now(),
          }, 'approval.requested');
          run.approvalId = approval.id;
          world.setState(taskId, 'awaiting_approval', 'Waiting for your approval');
          world.changed();
          return;  // decide() kicks it again
        }
        const approval = world.approval(run.approvalId);
        if (approval?.status === 'pending') return;
        if (approval?.status === 'rejected') {
          this.finishStep(run, 'failed', 'The approval was rejected');
          world.setState(taskId, 'failed', `Rejected: ${approval.reason ?? 'no reason given'}`);
          return this.end(taskId);
        }
        world.setState(taskId, 'in_progress', null);
        break;
      }
      case 5: {
        const diff = diffText(task);
        world.addArtifact({
          id: world.nextId('artifact'), taskId, stepId: run.stepId, kind: 'diff', name: 'changes.diff',
          mediaType: 'text/x-diff', sha256: sha256(diff), size: Buffer.byteLength(diff), createdAt: world.now(),
          description: 'The change the agent made',
        }, diff);
        break;
      }
      case 6: {
        this.progress(taskId, run.stepId, { type: 'usage', turn: 2, inputTokens: 1200, outputTokens: 240 });
        this.progress(taskId, run.stepId, {
          type: 'finished', status: 'completed', summary: `Done: ${task.title}`, turns: 2,
          usage: { inputTokens: 1200, outputTokens: 240 }, costUsd: 0,
        });
        const step = world.data.steps.find((s) => s.id === run.stepId);
        if (step) world.putStep({ ...step, inputTokens: 1200, outputTokens: 240 });
        this.finishStep(run, 'succeeded');
        world.setState(taskId, 'checks', null);
        break;
      }
      case 7: {
        const gates = this.startStep(taskId, 'gates', null, null, null);
        const checks = checksOf(task);
        this.report(taskId, gates.id, 'gates', 'checks.json', 'gates', checks, checks.headline);
        if (!checks.passed) {
          this.finishStepId(gates.id, 'failed', checks.headline);
          world.setState(taskId, 'failed', `The checks failed: ${checks.results.filter((r) => !r.passed).map((r) => r.command).join(', ')}`);
          return this.end(taskId);
        }
        this.finishStepId(gates.id, 'succeeded');
        break;
      }
      case 8: {
        const review = this.startStep(taskId, 'review', 'local_reviewer');
        const verdict = reviewOf(task);
        this.progress(taskId, review.id, { type: 'review', ...verdict });
        this.report(taskId, review.id, 'review', 'review.json', 'review', verdict, 'The review');
        const shots = {};
        for (const [label, colour] of [['before', [240, 240, 240]], ['after', [40, 40, 48]], ['diff', [255, 0, 128]]]) {
          shots[label] = this.artifact(taskId, review.id, 'screenshot', `browser/home-${label}.png`, 'image/png', png(16, 10, colour),
            `The home page, ${label}`).id;
        }
        this.report(taskId, review.id, 'browser', 'browser-check.json', 'browser', browserOf(shots), 'What the browser check saw');
        this.finishStepId(review.id, 'succeeded');
        break;
      }
      default:
        world.setState(taskId, 'done', null);
        return this.end(taskId);
    }
    run.stage += 1;
    world.changed();
    again();
  }

  // --- what the page's buttons do ---

  pause(taskId, how, by) {
    const task = this.world.task(taskId);
    const run = this.runs[taskId];
    if (run) {
      run.paused = true;
      clearTimeout(this.timers.get(taskId));
      this.timers.delete(taskId);
      if (how === 'stop') this.finishStep(run, 'interrupted', 'Stopped');
      if (how === 'stop') run.stage = Math.min(run.stage, 1);  // the step starts again on resume
      this.release(taskId);
    }
    const paused = this.world.updateTask(taskId, { pausedAt: this.world.now() });
    this.world.emit('task.paused', { taskId, by, from: task.state, how });
    return paused;
  }

  resume(taskId, by) {
    const run = this.runs[taskId];
    if (run) run.paused = false;
    const task = this.world.updateTask(taskId, { pausedAt: null });
    this.world.emit('task.resumed', { taskId, by, to: task.state });
    if (run) this.kick(taskId);
    return task;
  }

  cancel(taskId) {
    const run = this.runs[taskId];
    if (run) this.finishStep(run, 'interrupted', 'Cancelled');
    for (const approval of this.world.data.approvals) {
      if (approval.taskId === taskId && approval.status === 'pending') {
        this.world.putApproval({ ...approval, status: 'rejected', reason: 'The task was cancelled',
          decidedBy: 'stand-in', decidedAt: this.world.now() }, 'approval.decided');
      }
    }
    const task = this.world.setState(taskId, 'cancelled', 'Cancelled by the owner');
    this.end(taskId);
    return task;
  }

  decided(approval) {
    if (this.runs[approval.taskId]) this.kick(approval.taskId, 1);
  }

  // The kill switch stops every task at work; queued ones wait for its release.
  engaged() {
    for (const [taskId, run] of Object.entries(this.runs)) {
      if (run.slot && !run.paused) this.pause(taskId, 'stop', 'killswitch');
    }
  }
}
