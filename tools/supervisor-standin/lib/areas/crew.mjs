// A crew's buttons: the plan waits for the user's go (start, change, do it as
// one agent; a change that says "drop {name}" leaves that helper out), the helpers' registry with the models a helper may move to, each
// helper's controls (pause, resume, stop, steer, another model), and a helper
// added from the lead's brief. The scripted agent runs the crew's beats; this
// area holds a beat while the plan waits or while a helper it touches is paused.
import { MODEL, crewPlanOf } from '../reports.mjs';
import { fail } from './fail.mjs';

// The models a helper may move to: the one it runs on and two others.
export const HELPER_MODELS = [
  { ref: MODEL, label: 'qwen2.5-coder', local: true },
  { ref: 'local:llama3.1', label: 'llama3.1', local: true },
  { ref: 'claude:sonnet', label: 'Claude Sonnet', local: false },
];

// Which plan helpers (by index) each crew beat of the script touches.
const TOUCHED = [[0, 1, 2], [0, 1], [0, 1], [1, 2], [0, 2], [0], [2]];

const WAIT_WHY = 'it changes files in two places at once';
const PROPOSED = {
  name: 'Pia', colour: 'rose', look: 'bow', role: 'tester', title: 'Check the page at phone width',
  task: 'Open the new page at 375 px wide and fix anything that overflows.', files: ['src/styles.css'], difficulty: 'easy',
};

// The plan's helpers a change names after "drop", by id.
export function droppedBy(message, helpers) {
  const named = [...message.matchAll(/\bdrop\s+(\p{L}+)/giu)].map((m) => m[1].toLowerCase());
  return helpers.filter((h) => named.includes(h.name.toLowerCase())).map((h) => h.id);
}

const names = (list) => (list.length < 2 ? list.join('') : `${list.slice(0, -1).join(', ')} and ${list.at(-1)}`);

function seed() {
  return { crews: {} };
}

function handlers(ctx) {
  const { world, agent } = ctx;
  const crews = () => ctx.data('crew').crews;
  const crewOf = (taskId) => (crews()[taskId] ??= { helpers: {}, added: [], dropped: [], remark: null, proposal: null, steers: [] });

  const taskOf = (id) => {
    const task = world.task(id);
    if (!task) throw fail.missing('task', id);
    if (!task.crew || task.crew.status === 'solo') throw fail.conflict('This task is not a crew run');
    return task;
  };

  // The plan as it stands: the script's three helpers, the ones added since, and the user's changes.
  const planOf = (task) => {
    const base = crewPlanOf(task);
    const crew = crewOf(task.id);
    const helpers = [...base.helpers, ...crew.added.map((h) => ({ ...h, acceptance: ['npm test'], model: MODEL, modelLabel: 'qwen2.5-coder',
      local: true, pinned: false, costUsd: 0 }))].filter((h) => !crew.dropped.includes(h.id));
    const changes = task.crew.changes ?? [];
    const waits = task.crew.startedBy === null;
    return {
      ...base, helpers,
      autoStart: waits ? { start: false, why: WAIT_WHY } : base.autoStart,
      changes: changes.map((text) => ({ text })),
      said: changes.length ? [`I took your change into account: ${changes.at(-1)}.`, ...(crew.remark ? [crew.remark] : [])] : [],
      estMinutes: 9, estCostUsd: 0.42, reviewCostUsd: 0.18, budgetUsd: 2,
    };
  };

  const writePlan = (task) => {
    const stepId = world.steps(task.id).find((s) => !s.parentStepId)?.id ?? null;
    agent.report(task.id, stepId, 'crew_plan', 'crew-plan.json', 'crewPlan', planOf(task), 'The crew and who does what');
  };

  const planApproval = (taskId) => world.data.approvals.find((a) => a.taskId === taskId && a.action === 'approve_plan' && a.status === 'pending');

  // Each helper as the registry reads it, the live state of the run overlaid.
  const registry = (task) => {
    const run = agent.runs[task.id];
    const crew = crewOf(task.id);
    const plan = planOf(task);
    const started = task.crew.status === 'started';
    return {
      live: started && !!run,
      lead: plan.lead,
      helpers: plan.helpers.map((h) => ({
        id: h.id, name: h.name, colour: h.colour, look: h.look, role: h.role, title: h.title,
        state: helperState(task, h),
        model: crew.helpers[h.id]?.model ?? MODEL, by: crew.added.some((a) => a.id === h.id) ? 'user' : 'plan',
        stepId: run?.helperSteps?.[h.id] ?? null,
      })),
      proposal: crew.proposal,
      models: HELPER_MODELS,
    };
  };

  // What the user's controls left it at, else what its step says.
  const helperState = (task, h) => {
    const held = crewOf(task.id).helpers[h.id]?.state;
    if (held === 'paused' || held === 'stopped') return held;
    const stepId = agent.runs[task.id]?.helperSteps?.[h.id];
    const step = stepId ? world.data.steps.find((s) => s.id === stepId) : null;
    if (!step) return 'waiting';
    return step.state === 'running' ? 'running' : step.state === 'succeeded' ? 'done' : 'failed';
  };

  const announce = (task) => {
    const run = agent.runs[task.id];
    const reg = registry(task);
    if (run?.mergeStepId) agent.progress(task.id, run.mergeStepId, { type: 'crew_helpers', helpers: reg.helpers, proposal: reg.proposal });
    world.changed();
    return reg;
  };

  const status = (task, h, state, extra = {}) => {
    const run = agent.runs[task.id];
    if (!run?.mergeStepId) return;
    agent.progress(task.id, run.mergeStepId, { type: 'subagent_status', id: h.id, state, stepId: run.helperSteps?.[h.id] ?? '',
      model: crewOf(task.id).helpers[h.id]?.model ?? MODEL, tier: null, label: h.title, summary: '', tokens: 0, durationMs: 0, ...extra });
  };

  // Before each crew beat: hold it while the plan waits for the go or a helper it touches is paused.
  agent.crewGate = (task, run, k) => {
    const crew = crewOf(task.id);
    // A helper dropped before the go never starts.
    if (crew.dropped.length) run.leftOut = [...new Set([...(run.leftOut ?? []), ...crew.dropped])];
    if (k === 0 && task.crew?.startedBy === null && task.crew.status !== 'started') {
      // The plan approval decided as an ordinary approval counts as the go (or the end).
      const decided = world.data.approvals.filter((a) => a.taskId === task.id && a.action === 'approve_plan' && a.status !== 'pending').at(-1);
      if (decided?.status === 'rejected') {
        agent.rejected(task.id, decided);
        return true;
      }
      if (decided?.status === 'approved') {
        world.updateTask(task.id, { crew: { ...task.crew, status: 'started', startedBy: 'user' } });
        world.setState(task.id, 'in_progress', null);
        return false;
      }
      if (task.state !== 'plan_approval') {
        const waiting = world.updateTask(task.id, { crew: { ...task.crew, status: 'waiting' } });
        world.setState(task.id, 'plan_approval', 'Waiting for your go');
        writePlan(waiting);
        if (!planApproval(task.id)) {
          world.putApproval({ id: world.nextId('approval'), taskId: task.id, chatId: null, action: 'approve_plan', risk: 'low',
            summary: `Start the crew: ${task.title}`, status: 'pending', reason: null, decidedBy: null, decidedAt: null,
            createdAt: world.now() }, 'approval.requested');
        }
        world.changed();
      }
      // Waiting for the go holds no worker slot; the go picks the run up again.
      run.paused = true;
      agent.release(task.id);
      return true;
    }
    const plan = crewPlanOf(task);
    if ((TOUCHED[k] ?? []).some((i) => crew.helpers[plan.helpers[i]?.id]?.state === 'paused')) return true;
    // The lead suggests one more helper once the helpers are at work, when the user started the crew.
    if (k === 1 && task.crew?.startedBy === 'user' && !crew.proposed) {
      crew.proposed = true;
      crew.proposal = { ...PROPOSED, ask: 'The lead noticed the page has no phone layout' };
      announce(task);
    }
    // Added helpers work for two beats, and are done before the merge ends.
    for (const h of crew.added) {
      if (!run.helperSteps[h.id]) continue;
      const held = crew.helpers[h.id]?.state;
      if (held === 'paused' || held === 'stopped' || held === 'done') continue;
      if (k >= 7 || k - (crew.addedAt?.[h.id] ?? k) >= 2) {
        agent.finishHelper(task, run, h, null);
        crew.helpers[h.id] = { ...crew.helpers[h.id], state: 'done' };
      }
    }
    if (k >= 7 && crew.added.some((h) => crew.helpers[h.id]?.state === 'paused')) return true;
    return false;
  };

  return {
    crewTask: ({ params, body }) => {
      const task = world.task(params.id);
      if (!task) throw fail.missing('task', params.id);
      if (!task.crew) throw fail.conflict('This task is not a crew run');
      if (task.state !== 'plan_approval' || task.crew.status !== 'waiting') throw fail.conflict('The plan is not waiting for your go');
      const approval = planApproval(task.id);
      const decide = () => approval && world.putApproval({ ...approval, status: 'approved', reason: null, decidedBy: 'owner',
        decidedAt: world.now() }, 'approval.decided');
      if (body.action === 'change') {
        const crew = crewOf(task.id);
        const current = planOf(task).helpers;
        const drop = droppedBy(body.message, current);
        const left = current.filter((h) => !drop.includes(h.id)).map((h) => h.name);
        // The last helper stays: without one there is nobody to do the work.
        if (drop.length && !left.length) crew.remark = 'I kept the helpers: the plan needs at least one.';
        else if (drop.length) {
          crew.dropped.push(...drop);
          crew.remark = `I left ${names(current.filter((h) => drop.includes(h.id)).map((h) => h.name))} out; ${names(left)} ${left.length > 1 ? 'share' : 'does'} the work.`;
        } else crew.remark = null;
        const changes = [...(task.crew.changes ?? []), body.message].slice(-10);
        const planning = world.updateTask(task.id, { crew: { ...task.crew, status: 'planning', changes } });
        world.setState(task.id, 'planned', 'Planning again with your change');
        // The lead plans again and waits once more, a beat later.
        setTimeout(() => {
          const now = world.task(task.id);
          if (!now || now.crew?.status !== 'planning') return;
          const waiting = world.updateTask(task.id, { crew: { ...now.crew, status: 'waiting' } });
          world.setState(task.id, 'plan_approval', 'Waiting for your go');
          writePlan(waiting);
        }, agent.stepMs);
        return world.task(task.id) ?? planning;
      }
      decide();
      const started = body.action === 'start'
        ? world.updateTask(task.id, { crew: { ...task.crew, status: 'started', startedBy: 'user' } })
        : world.updateTask(task.id, { crew: { ...task.crew, status: 'solo', startedBy: 'user' } });
      world.setState(task.id, 'in_progress', null);
      const run = agent.runs[task.id];
      if (run) run.paused = false;
      if (body.action === 'solo' && run) {
        // One agent does it all, in a step of its own after the plan's.
        const step = agent.startStep(task.id, 'agent', 'coder');
        run.stepId = step.id;
        agent.progress(task.id, step.id, { type: 'started', model: MODEL, maxTurns: 40 });
      }
      agent.kick(task.id, 1);
      return world.task(task.id) ?? started;
    },

    crewHelpers: ({ params }) => {
      const task = world.task(params.id);
      if (!task) throw fail.missing('task', params.id);
      // A task that is no crew run has no helpers.
      return task.crew && task.crew.status !== 'solo' ? registry(task) : { live: false, helpers: [], proposal: null, models: HELPER_MODELS };
    },

    crewHelperAction: ({ params, body }) => {
      const task = taskOf(params.id);
      const run = agent.runs[task.id];
      const h = planOf(task).helpers.find((x) => x.id === params.helper);
      if (!h) throw fail.missing('helper', params.helper);
      if (!run?.mergeStepId) throw fail.conflict('The helpers are not at work');
      const crew = crewOf(task.id);
      const held = crew.helpers[h.id] ?? {};
      const state = helperState(task, h);
      if (state === 'done' || state === 'stopped') throw fail.conflict(`${h.name} has finished`);
      switch (body.action) {
        case 'pause':
          if (state === 'paused') throw fail.conflict(`${h.name} is paused already`);
          crew.helpers[h.id] = { ...held, state: 'paused' };
          status(task, h, 'paused');
          break;
        case 'resume':
          if (state !== 'paused') throw fail.conflict(`${h.name} is not paused`);
          crew.helpers[h.id] = { ...held, state: 'running' };
          status(task, h, 'running');
          agent.kick(task.id, 1);
          break;
        case 'stop': {
          crew.helpers[h.id] = { ...held, state: 'stopped' };
          (run.leftOut ??= []).push(h.id);
          const stepId = run.helperSteps?.[h.id];
          if (stepId) agent.finishStepId(stepId, 'interrupted', 'Stopped by the owner');
          status(task, h, 'stopped');
          agent.progress(task.id, run.mergeStepId, { type: 'helper_stop', helper: h.name, why: 'Stopped by the owner' });
          agent.progress(task.id, run.mergeStepId, { type: 'crew_note', kind: 'note', to: [],
            text: `${h.name} stopped; I leave its part out and plan around it.` });
          agent.kick(task.id, 1);
          break;
        }
        case 'steer':
          crew.steers.push({ helper: h.id, text: body.text, at: world.now() });
          agent.progress(task.id, run.mergeStepId, { type: 'crew_note', kind: 'relay', to: [h.name], text: body.text });
          break;
        case 'model': {
          const model = HELPER_MODELS.find((m) => m.ref === body.model);
          if (!model) throw fail.invalid(`No model ${body.model} for a helper`);
          crew.helpers[h.id] = { ...held, model: model.ref };
          (run.helperModels ??= {})[h.id] = model.ref;
          status(task, h, 'running');
          break;
        }
        default:
          throw fail.invalid('Unknown helper action');
      }
      return announce(task);
    },

    addCrewHelper: ({ params, body }) => {
      const task = taskOf(params.id);
      const crew = crewOf(task.id);
      const run = agent.runs[task.id];
      if (body.action === 'propose') {
        crew.proposal = { ...PROPOSED, name: 'Pia', title: body.ask.slice(0, 80), task: `${body.ask}\n\nKeep to the files named.`, ask: body.ask };
        return announce(task);
      }
      if (!crew.proposal) throw fail.conflict('No helper is proposed');
      if (body.action === 'dismiss') {
        crew.proposal = null;
        return announce(task);
      }
      if (!run?.mergeStepId) throw fail.conflict('The helpers are not at work');
      const p = crew.proposal;
      // Numbered past every helper the plan ever had, dropped ones too.
      const id = `h${crewPlanOf(task).helpers.length + crew.added.length + 1}`;
      const helper = { id, name: p.name, colour: p.colour, look: p.look, role: p.role, title: p.title, task: p.task, files: p.files,
        difficulty: p.difficulty };
      crew.added.push(helper);
      crew.proposal = null;
      (crew.addedAt ??= {})[id] = run.crewBeat ?? 0;
      writePlan(task);
      agent.progress(task.id, run.mergeStepId, { type: 'delegate', id, request: { task: helper.task, difficulty: helper.difficulty,
        role: helper.role, files: helper.files, acceptance: ['npm test'] }, helper: { title: helper.title, name: helper.name } });
      agent.startHelper(task, run, helper);
      crew.helpers[id] = { state: 'running' };
      return announce(task);
    },
  };
}

export default { name: 'crew', seed, handlers };
