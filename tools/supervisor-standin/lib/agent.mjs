// The scripted agent: every task runs the same short script through the real
// event stream. It waits in the queue, then for a free, unpaused worker slot,
// starts its sandbox, sends the model its prompt, thinks, runs a tool, runs
// the tests (a dev server address in their output), streams its reply, asks
// for an approval when the prompt mentions one, and finishes through a gates
// step and a review. Pause, stop, resume, cancel, the kill switch and paused
// workers act on it between its beats. Its progress is kept in the world, so
// a restarted stand-in carries on where it was.
// Every run leaves a plan, a checks report, a review and a browser check; a
// prompt that mentions a crew runs three helpers under a merge step, two at
// a time (the third waits for a slot), and with an approval in the prompt the
// coder helper is the one who asks.
import { MODEL, asksForCrew, asksToFail, browserOf, checksOf, crewPlanOf, planOf, png, reviewOf, shaped } from './reports.mjs';
import { TERMINAL, sha256 } from './world.mjs';
import { LONG_REPLY_FRAMES, longReply } from './long-reply.mjs';

// The states in which a task works on a worker (one waiting for the user or queued holds none).
const AT_WORK = new Set(['triaged', 'planned', 'in_progress', 'checks', 'local_review', 'claude_review', 'shipping']);

const MAX_TURNS = 40;
// A task's reason while the user's stop holds it.
const STOPPED_BY_YOU = 'Stopped by you; resume to continue';
const LIVE_PIECES = 4;
// The queue before a run starts, in beats: 3 s at the default beat of 400 ms.
const QUEUE_BEATS = 7.5;
const CONTEXT_TOKENS = 12_000;
export const DEV_SERVER = 'http://localhost:5173/app';
const CONTEXT_WINDOW = 32_768;
const CONTEXT_PARTS = [
  { name: 'System prompt', tokens: 3_200 }, { name: 'Tools', tokens: 4_100, count: 12 },
  { name: 'Files read', tokens: 2_900, count: 1 }, { name: 'Conversation', tokens: 1_800 },
];
const SUB_AGENT = { description: 'Find the tests this change touches', prompt: 'List the test files that cover the changed code.' };
const SUB_AGENT_ANSWER = 'Two test files cover it: src/index.test.ts and src/app.test.ts.';

// The beats of a run, by name. Seeded (instant) runs keep the short script.
const SOLO = ['queue', 'sandbox', 'work', 'prompt', 'first_token', 'thought', 'read', 'test_call', 'test_output', 'test_result',
  'reply', 'approval', 'diff', 'finish', 'gates', 'gates_done', 'review'];
const CREW = ['queue', 'sandbox', 'work', 'prompt', 'first_token', 'thought', 'planned', 'crew', 'lead', 'read', 'test_call',
  'test_output', 'test_result', 'reply', 'diff', 'finish', 'gates', 'gates_done', 'review'];
const INSTANT = ['queue', 'work', 'read', 'reply', 'approval', 'diff', 'finish', 'gates', 'gates_done', 'review'];

// The setup guide's demo task ends at an approval too, as the guide shows it.
export function asksForApproval(prompt) {
  return /\bapprov/i.test(prompt ?? '') || (prompt ?? '').startsWith('Add a --version flag to the demo CLI');
}

// A crew asked for from the crew tab, or by a prompt that mentions one; "solo" turns it into one agent.
export function isCrew(task) {
  return task?.crew ? task.crew.status !== 'solo' : asksForCrew(task?.prompt);
}

export function asksAQuestion(prompt) {
  return /\bask me\b/i.test(prompt ?? '');
}

function replyText(task) {
  const where = task.repo ? `in ${task.repo}` : 'for this request';
  return `I read the relevant files ${where}, made the change and checked it: ${task.title}. The diff is attached.`;
}

function diffText(task) {
  const file = task.repo ? 'src/index.ts' : 'notes.md';
  return `--- a/${file}\n+++ b/${file}\n@@ -1,2 +1,3 @@\n // ${task.title}\n-export const done = false;\n+export const done = true;\n+// changed by the stand-in agent\n`;
}

const TEST_HEAD = `> web@1.0.0 test\n> vitest run\n\n  dev server at ${DEV_SERVER}`;
const TEST_OUTPUT = `${TEST_HEAD}\n  12 tests running`;
const TEST_RESULT = `${TEST_HEAD}\n  12 passed`;

export class Agent {
  constructor(world, { stepMs, queueMs = null, log, schemas = {}, timers = { set: setTimeout, clear: clearTimeout } }) {
    this.world = world;
    this.stepMs = stepMs;
    this.fixedQueueMs = queueMs;
    this.log = log;
    this.schemas = schemas;
    this.timerApi = timers;
    this.timers = new Map();
    // The crew area's say before each crew beat: true holds the beat (waiting for the go, a paused helper).
    this.crewGate = null;
    // Held: no beat happens by itself; tests call beatNow() for each one.
    this.held = false;
  }

  get runs() {
    return this.world.data.runs;
  }

  get queueMs() {
    return this.fixedQueueMs ?? Math.round(this.stepMs * QUEUE_BEATS);
  }

  nowMs() {
    return Date.parse(this.world.now());
  }

  // Task ids holding a worker slot, by slot: the scripted runs', then the seeded
  // tasks at work (the agents world's), in the slots those leave free.
  running() {
    const bySlot = [];
    for (const [taskId, run] of Object.entries(this.runs)) {
      if (run.slot) bySlot[run.slot - 1] = taskId;
    }
    const seeded = (this.world.data.areas?.agents?.running ?? []).filter((id) => {
      const task = this.world.task(id);
      return task && !this.runs[id] && task.pausedAt == null && AT_WORK.has(task.state);
    });
    for (let slot = 0; slot < this.world.data.slots && seeded.length > 0; slot += 1) bySlot[slot] ??= seeded.shift();
    return bySlot;
  }

  workers() {
    return this.world.workers(this.running());
  }

  start(task) {
    this.runs[task.id] = { stage: 0, piece: 0, slot: null, stepId: null, approvalId: null, paused: false, queuedAt: this.nowMs() };
    this.phase(task.id, 'queued', 'started', null, 'Waiting for a free worker');
    this.world.changed();
    this.kick(task.id, this.queueMs);
  }

  // A finished task with its whole history, for the seeded world.
  runToEnd(task) {
    this.runs[task.id] = { stage: 0, piece: 0, slot: null, stepId: null, approvalId: null, paused: false, instant: true };
    for (let guard = 0; guard < 64 && this.runs[task.id]; guard += 1) this.beat(task.id);
  }

  // After a restart: every run that was under way goes on.
  resumeAll() {
    for (const taskId of Object.keys(this.runs)) this.kick(taskId);
  }

  stopAll() {
    for (const timer of this.timers.values()) this.timerApi.clear(timer);
    this.timers.clear();
  }

  hold(held) {
    this.held = held;
    if (held) this.stopAll();
    else this.resumeAll();
  }

  // One beat of a run at once, whatever its timer; gives the beat's name.
  beatNow(taskId) {
    const run = this.runs[taskId];
    if (!run) return null;
    const name = this.beatsOf(this.world.task(taskId), run)[run.stage] ?? 'done';
    this.timerApi.clear(this.timers.get(taskId));
    this.timers.delete(taskId);
    this.beat(taskId, true);
    return name;
  }

  kick(taskId, delay = this.stepMs) {
    if (this.held || this.timers.has(taskId)) return;
    this.timers.set(taskId, this.timerApi.set(() => {
      this.timers.delete(taskId);
      this.beat(taskId);
    }, delay));
  }

  kickQueued() {
    for (const [taskId, run] of Object.entries(this.runs)) if (run.stage === 0 || !run.slot) this.kick(taskId);
  }

  freeSlot() {
    const { workers } = this.workers();
    return workers.find((w) => !w.paused && w.taskId === null)?.slot ?? null;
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

  beatsOf(task, run) {
    if (isCrew(task)) return CREW;
    return run.instant ? INSTANT : SOLO;
  }

  phase(taskId, phase, state, role, detail = null, ms = null) {
    this.world.emit('task.phase', { taskId, phase, state, role, detail, reason: null, ms });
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

  askApproval(taskId, summary) {
    return this.world.putApproval({
      id: this.world.nextId('approval'), taskId, chatId: null, action: 'run_command', risk: 'medium',
      summary, status: 'pending', reason: null, decidedBy: null, decidedAt: null, createdAt: this.world.now(),
    }, 'approval.requested');
  }

  // A prompt that says "ask me" gets one question first; an answer or a skip lets the run go on.
  answered(taskId, run) {
    if (!run.questionId) {
      run.questionId = this.world.putApproval({
        id: this.world.nextId('approval'), taskId, chatId: null, action: 'answer_question', risk: 'low',
        summary: 'Which test runner should the checks use?\n\n1. Vitest (recommended: fastest)\n2. Jest',
        status: 'pending', reason: null, decidedBy: null, decidedAt: null, createdAt: this.world.now(),
      }, 'approval.requested').id;
      this.world.setState(taskId, 'blocked_on_user', 'Waiting for your answer');
      this.release(taskId);
      this.world.changed();
      return false;  // answerTask or a skip kicks it again
    }
    if (this.world.approval(run.questionId)?.status === 'pending') return false;
    this.world.setState(taskId, 'in_progress', null);
    return true;
  }

  waitsForUser(run) {
    return [run.approvalId, run.questionId].some((id) => id && this.world.approval(id)?.status === 'pending');
  }

  // A rejected approval fails the task, every step still running with it.
  rejected(taskId, approval) {
    for (const step of this.world.steps(taskId)) if (step.state === 'running') this.finishStepId(step.id, 'failed', 'The approval was rejected');
    this.world.setState(taskId, 'failed', `Rejected: ${approval.reason ?? 'no reason given'}`);
    this.end(taskId);
  }

  // --- the crew: two helpers at a time under the merge step ---

  startHelper(task, run, h) {
    if (run.leftOut?.includes(h.id)) return;
    const merge = run.mergeStepId;
    const child = this.startStep(task.id, 'agent', h.role, merge);
    run.helperSteps[h.id] = child.id;
    this.helperStatus(task, run, h, 'running', '', 0);
    this.progress(task.id, child.id, { type: 'started', model: MODEL, maxTurns: MAX_TURNS });
  }

  helperStatus(task, run, h, state, summary, tokens, extra = {}) {
    if (run.leftOut?.includes(h.id)) return;
    const stepId = run.helperSteps[h.id] ?? '';
    const step = this.world.data.steps.find((s) => s.id === stepId);
    const durationMs = state === 'done' && step ? Math.max(0, this.nowMs() - Date.parse(step.startedAt)) : 0;
    this.progress(task.id, run.mergeStepId, { type: 'subagent_status', id: h.id, state, ...extra, stepId,
      model: stepId ? (run.helperModels?.[h.id] ?? MODEL) : null, tier: null, label: h.title, summary, tokens, durationMs });
  }

  finishHelper(task, run, h, conflict) {
    if (run.leftOut?.includes(h.id)) return;
    const stepId = run.helperSteps[h.id];
    this.progress(task.id, stepId, { type: 'assistant', turn: 2, text: `${h.title}: done.` });
    this.finishStepId(stepId, 'succeeded', null, { inputTokens: 400, outputTokens: 80 });
    this.progress(task.id, run.mergeStepId, { type: 'subagent', id: h.id, outcome: { summary: `${h.title}: done`, files_changed: h.files,
      tests: [{ command: 'npm test', passed: true }], ok: true, stepId, model: run.helperModels?.[h.id] ?? MODEL, tier: null, merged: true, conflict,
      reportMalformed: false, error: null, costUsd: 0 } });
    this.helperStatus(task, run, h, 'done', `${h.title}: done`, 480);
  }

  toolCall(taskId, stepId, turn, id, name, args, preview = null) {
    this.progress(taskId, stepId, { type: 'tool_call', turn, id, name, args: JSON.stringify(args) });
    if (preview !== null) this.progress(taskId, stepId, { type: 'tool_result', turn, id, name, ok: true, preview });
  }

  // One beat of the crew; true once the merge step is over.
  crewBeat(task, run) {
    const plan = crewPlanOf(task);
    const [coder, tester, scribe] = plan.helpers;
    const step = (h) => run.helperSteps[h.id];
    // A helper left out (dropped from the plan, or stopped) does nothing more.
    const live = (h) => Boolean(step(h)) && !run.leftOut?.includes(h.id);
    const k = run.crewBeat ?? 0;
    if (this.crewGate?.(task, run, k)) return null;
    switch (k) {
      case 0: {
        run.mergeStepId = this.startStep(task.id, 'merge', 'coder').id;
        run.helperSteps = {};
        for (const h of plan.helpers.filter((x) => !run.leftOut?.includes(x.id))) {
          this.progress(task.id, run.mergeStepId, { type: 'delegate', id: h.id, request: { task: h.task, difficulty: h.difficulty,
            role: h.role, files: h.files, acceptance: h.acceptance }, helper: { title: h.title, name: h.name } });
        }
        this.startHelper(task, run, coder);
        this.startHelper(task, run, tester);
        this.helperStatus(task, run, scribe, 'waiting', '', 0, { reason: `${plan.atOnce} at once` });
        break;
      }
      case 1:
        if (live(coder)) this.toolCall(task.id, step(coder), 1, `${coder.id}-edit`, 'Edit', { file_path: coder.files[0] }, 'Edited');
        if (live(tester)) this.progress(task.id, step(tester), { type: 'thinking', turn: 1, text: 'Which cases does the toggle need?' });
        break;
      case 2:
        if (live(coder)) {
          this.toolCall(task.id, step(coder), 2, `${coder.id}-test`, 'Bash', { command: 'npm test' });
          if (asksForApproval(task.prompt)) run.approvalId = this.askApproval(task.id, `Run "npm test" in the sandbox (crew helper ${coder.name})`).id;
        }
        if (live(tester)) {
          this.progress(task.id, step(tester), { type: 'thinking', turn: 1, text: ' On and off, and the saved choice.', done: true, durationMs: this.stepMs });
          this.toolCall(task.id, step(tester), 2, `${tester.id}-write`, 'Write', { file_path: tester.files[0] }, 'Written');
        }
        break;
      case 3:
        this.finishHelper(task, run, tester, null);
        this.startHelper(task, run, scribe);
        break;
      case 4: {
        const approval = run.approvalId ? this.world.approval(run.approvalId) : null;
        if (approval?.status === 'pending') return null;  // decide() kicks it again
        if (approval?.status === 'rejected') return this.rejected(task.id, approval) ?? 'ended';
        if (live(coder)) this.progress(task.id, step(coder), { type: 'tool_result', turn: 2, id: `${coder.id}-test`, name: 'Bash', ok: true, preview: '12 passed' });
        if (live(scribe)) this.toolCall(task.id, step(scribe), 1, `${scribe.id}-edit`, 'Edit', { file_path: scribe.files[0] }, 'Edited');
        break;
      }
      case 5:
        this.finishHelper(task, run, coder, null);
        break;
      case 6:
        this.finishHelper(task, run, scribe, 'src/theme.ts');
        break;
      default: {
        // The docs' part is the one that conflicts; without it the merge is clean.
        const conflict = !run.leftOut?.includes(scribe.id);
        this.progress(task.id, run.mergeStepId, { type: 'crew_note', kind: 'report', to: [],
          text: conflict ? 'All three parts are merged; one conflict in src/theme.ts was resolved.' : 'The parts are merged without a conflict.' });
        this.finishStepId(run.mergeStepId, 'succeeded', conflict ? '1 conflicting file: src/theme.ts (the lead kept both changes)' : null);
        return true;
      }
    }
    run.crewBeat = k + 1;
    this.world.changed();
    return false;
  }

  // One beat of the script; each beat does one visible thing. A forced beat
  // (held runs) does not wait out the queue.
  beat(taskId, forced = false) {
    const { world } = this;
    const run = this.runs[taskId];
    const task = world.task(taskId);
    if (!run) return;
    if (!task || TERMINAL.has(task.state)) return this.end(taskId);
    if (run.paused || world.data.killSwitch.engaged) return;  // resume or release kicks it again
    const again = (delay) => (run.instant ? null : this.kick(taskId, delay));
    const beats = this.beatsOf(task, run);
    const name = beats[run.stage] ?? 'done';
    if (name === 'queue' && !run.instant && !forced) {
      const left = (run.queuedAt ?? 0) + this.queueMs - this.nowMs();
      if (left > 0) return again(left);
    }
    if (!run.slot) {
      if (this.waitsForUser(run)) return;  // the decision kicks it again
      const refused = run.approvalId ? world.approval(run.approvalId) : null;
      if (refused?.status === 'rejected') return this.rejected(taskId, refused);
      const slot = this.freeSlot();
      if (slot === null) {
        // answered, it waits for a worker again as a queued task does
        if (task.state === 'awaiting_approval' || task.state === 'blocked_on_user') world.setState(taskId, 'inbox', 'Waiting for a free worker');
        return again(this.stepMs * 2);
      }
      run.slot = slot;
      world.emit('workers.changed', { state: this.workers(), by: null });
    }
    const crew = isCrew(task);
    const role = crew ? 'planner' : 'coder';
    // A live solo run of the demo world also feeds the session panels: context, a sub-agent, the agent's browser.
    const panels = !run.instant && !crew && Boolean(world.data.areas?.['session-panels']?.livePanels);
    switch (name) {
      case 'queue':
        if (!run.instant) this.phase(taskId, 'queued', 'done', null, null, Math.max(0, this.nowMs() - (run.queuedAt ?? this.nowMs())));
        world.setState(taskId, 'triaged', null);
        break;
      case 'sandbox':
        this.phase(taskId, 'sandbox', 'started', role);
        run.sandbox = true;
        break;
      case 'work': {
        if (run.sandbox) this.phase(taskId, 'sandbox', 'done', role);
        const step = this.startStep(taskId, 'agent', role);
        run.stepId = step.id;
        if (crew) {
          const plan = crewPlanOf(task);
          world.updateTask(taskId, { crew: task.crew ?? { status: 'started', startedBy: 'auto', changes: [] }, lead: plan.lead });
          this.report(taskId, step.id, 'crew_plan', 'crew-plan.json', 'crewPlan', plan, 'The crew and who does what');
        }
        world.setState(taskId, 'in_progress', null);
        this.progress(taskId, step.id, { type: 'started', model: MODEL, maxTurns: MAX_TURNS });
        this.report(taskId, step.id, 'plan', 'plan.json', 'plan', planOf(task), 'The plan');
        break;
      }
      case 'prompt':
        this.progress(taskId, run.stepId, { type: 'model_request', turn: 1, state: 'sent', contextTokens: CONTEXT_TOKENS });
        break;
      case 'first_token':
        this.progress(taskId, run.stepId, { type: 'model_request', turn: 1, state: 'first_token', waitedMs: this.stepMs });
        this.progress(taskId, run.stepId, { type: 'thinking', turn: 1, text: crew ? 'Three parts: the change, its tests, the docs.' : 'The tests come first.' });
        break;
      case 'thought':
        this.progress(taskId, run.stepId, { type: 'thinking', turn: 1, text: crew ? '\nTwo at a time.' : '\nThen the change.', done: true, durationMs: this.stepMs });
        this.progress(taskId, run.stepId, { type: 'throughput', turn: 1, outputTokens: 85, tokensPerSec: 42.5 });
        if (panels) {
          // what the first turn put in the model's window, for the context tab and meter
          this.progress(taskId, run.stepId, { type: 'usage', turn: 1, inputTokens: CONTEXT_TOKENS, outputTokens: 85 });
          this.progress(taskId, run.stepId, { type: 'context', windowTokens: CONTEXT_WINDOW, parts: CONTEXT_PARTS });
        }
        break;
      case 'planned': {
        const plan = crewPlanOf(task);
        this.progress(taskId, run.stepId, { type: 'crew_note', kind: 'note', to: plan.helpers.map((h) => h.name),
          text: `Splitting the work: ${plan.helpers.map((h) => `${h.name} (${h.title.toLowerCase()})`).join(', ')}.` });
        this.finishStepId(run.stepId, 'succeeded', null, { inputTokens: CONTEXT_TOKENS, outputTokens: 300 });
        break;
      }
      case 'crew': {
        const over = this.crewBeat(task, run);
        if (over === false) return again();
        if (over !== true) return;  // waits for the decision, or the task has ended
        break;
      }
      case 'lead': {
        const step = this.startStep(taskId, 'agent', 'coder');
        run.stepId = step.id;
        this.progress(taskId, step.id, { type: 'started', model: MODEL, maxTurns: MAX_TURNS });
        break;
      }
      case 'read':
        this.toolCall(taskId, run.stepId, 1, 'call-1', 'Read', { path: 'README.md' }, '# Project\n');
        if (panels) this.toolCall(taskId, run.stepId, 1, 'call-agent', 'Agent', SUB_AGENT);
        break;
      case 'test_call':
        if (panels) this.progress(taskId, run.stepId, { type: 'tool_result', turn: 1, id: 'call-agent', name: 'Agent', ok: true, preview: SUB_AGENT_ANSWER });
        this.toolCall(taskId, run.stepId, 1, 'call-2', 'Bash', { command: 'npm test' });
        break;
      case 'test_output':
        this.progress(taskId, run.stepId, { type: 'tool_output', id: 'call-2', tail: TEST_OUTPUT });
        break;
      case 'test_result':
        this.progress(taskId, run.stepId, { type: 'tool_result', turn: 1, id: 'call-2', name: 'Bash', ok: true, preview: TEST_RESULT });
        this.progress(taskId, run.stepId, { type: 'throughput', turn: 1, outputTokens: 300, tokensPerSec: 38.24, done: true });
        // the agent looks at the app its tests served, until its reply starts
        if (panels) this.toolCall(taskId, run.stepId, 1, 'call-browser', 'browser', { action: 'navigate', url: DEV_SERVER });
        break;
      case 'reply': {
        if (panels && run.piece === 0) {
          this.progress(taskId, run.stepId, { type: 'tool_result', turn: 1, id: 'call-browser', name: 'browser', ok: true, preview: `Opened ${DEV_SERVER}` });
        }
        const long = /\blong reply\b/i.test(task.prompt ?? '');
        const text = long ? longReply() : replyText(task);
        const pieces = long ? LONG_REPLY_FRAMES : LIVE_PIECES;
        if (!run.instant && run.piece < pieces) {
          // The reply grows on the socket as live text before its numbered event arrives.
          const size = Math.ceil(text.length / pieces);
          const offset = run.piece * size;
          world.sendLive({
            live: true, at: world.now(), type: 'step.progress',
            data: { taskId, stepId: run.stepId, message: { type: 'reply_delta', turn: 2, offset, text: text.slice(offset, offset + size) } },
          });
          run.piece += 1;
          world.changed();
          return again(long ? 20 : Math.max(1, Math.floor(this.stepMs / 2)));
        }
        this.progress(taskId, run.stepId, { type: 'assistant', turn: 2, text });
        break;
      }
      case 'approval': {
        if (asksAQuestion(task.prompt) && !this.answered(taskId, run)) return;
        if (!asksForApproval(task.prompt)) break;
        if (!run.approvalId) {
          run.approvalId = this.askApproval(taskId, 'Run "npm test" in the sandbox').id;
          world.setState(taskId, 'awaiting_approval', 'Waiting for your approval');
          // A run that waits for the user holds no worker: the slot takes the next task meanwhile.
          this.release(taskId);
          world.changed();
          return;  // decide() kicks it again
        }
        const approval = world.approval(run.approvalId);
        if (approval?.status === 'pending') return;
        if (approval?.status === 'rejected') return this.rejected(taskId, approval);
        world.setState(taskId, 'in_progress', null);
        break;
      }
      case 'diff': {
        const diff = diffText(task);
        world.addArtifact({
          id: world.nextId('artifact'), taskId, stepId: run.stepId, kind: 'diff', name: 'changes.diff',
          mediaType: 'text/x-diff', sha256: sha256(diff), size: Buffer.byteLength(diff), createdAt: world.now(),
          description: 'The change the agent made',
        }, diff);
        break;
      }
      case 'finish': {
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
      case 'gates':
        run.gatesStepId = this.startStep(taskId, 'gates', null, null, null).id;
        break;
      case 'gates_done': {
        const checks = checksOf(task);
        this.report(taskId, run.gatesStepId, 'gates', 'checks.json', 'gates', checks, checks.headline);
        if (!checks.passed) {
          this.finishStepId(run.gatesStepId, 'failed', checks.headline);
          world.setState(taskId, 'failed', `The checks failed: ${checks.results.filter((r) => !r.passed).map((r) => r.command).join(', ')}`);
          return this.end(taskId);
        }
        this.finishStepId(run.gatesStepId, 'succeeded');
        break;
      }
      case 'review': {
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

  // Every step still running, a crew's helpers and merge too.
  interruptAll(taskId, why) {
    for (const step of this.world.steps(taskId)) if (step.state === 'running') this.finishStepId(step.id, 'interrupted', why);
  }

  pause(taskId, how, by) {
    const task = this.world.task(taskId);
    const run = this.runs[taskId];
    if (run) {
      run.paused = true;
      this.timerApi.clear(this.timers.get(taskId));
      this.timers.delete(taskId);
      if (how === 'stop') {
        // the work starts again on resume, a crew's from its plan
        this.interruptAll(taskId, 'Stopped');
        run.stage = Math.min(run.stage, this.beatsOf(task, run).indexOf('work'));
        Object.assign(run, { crewBeat: 0, mergeStepId: null, helperSteps: {} });
      }
      this.release(taskId);
    }
    // the reason the contract names a stop by the user with; a plain pause keeps the task's own
    const reason = how === 'stop' ? { stateReason: STOPPED_BY_YOU } : {};
    const paused = this.world.updateTask(taskId, { pausedAt: this.world.now(), ...reason });
    this.world.emit('task.paused', { taskId, by, from: task.state, how });
    return paused;
  }

  resume(taskId, by) {
    const run = this.runs[taskId];
    if (run) run.paused = false;
    const held = this.world.task(taskId);
    const task = this.world.updateTask(taskId, { pausedAt: null, ...(held.stateReason === STOPPED_BY_YOU ? { stateReason: null } : {}) });
    this.world.emit('task.resumed', { taskId, by, to: task.state });
    if (run) this.kick(taskId);
    return task;
  }

  cancel(taskId) {
    if (this.runs[taskId]) this.interruptAll(taskId, 'Cancelled');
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

  // The kill switch stops every task at work or waiting for the user; queued ones wait for its release.
  engaged() {
    for (const [taskId, run] of Object.entries(this.runs)) {
      if ((run.slot || this.waitsForUser(run)) && !run.paused) this.pause(taskId, 'stop', 'killswitch');
    }
  }
}
