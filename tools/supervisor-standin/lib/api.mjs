// The stand-in's API: the contract-driven router over the world's handlers,
// with the environment's data knobs laid over the lists the shell reads.
import { createAreaHandlers } from './areas/index.mjs';
import { createFixtures } from './fixtures.mjs';
import { createHandlers } from './operations.mjs';
import { createRouter } from './router.mjs';

const KNOB_AT = '2026-01-01T00:00:00Z';

function busyTask(i) {
  return {
    id: `busy-${i}`, title: `Stand-in task ${i}`, prompt: `Stand-in task ${i}`, repo: '', source: 'manual',
    state: 'in_progress', stateReason: null, priority: 2, checks: [], branch: `vantrel/busy-${i}`,
    createdAt: KNOB_AT, updatedAt: KNOB_AT,
  };
}

function pendingApproval(i) {
  return {
    id: `waiting-${i}`, taskId: `busy-${i}`, chatId: null, action: 'run_command', risk: 'medium',
    summary: `Stand-in approval ${i}`, status: 'pending', reason: null, decidedBy: null, decidedAt: null, createdAt: KNOB_AT,
  };
}

export function createApi({ contract, world, agent, knobs, version, repoRoot, log }) {
  const areas = createAreaHandlers({ world, agent, contract });
  const core = createHandlers({ world, agent, version, repoRoot });
  const twice = Object.keys(core).filter((name) => name in areas.handlers);
  if (twice.length) throw new Error(`operations answered by an area and by the tasks' core: ${twice.join(', ')}`);
  const handlers = { ...areas.handlers, ...core };
  const { listTasks, listApprovals, decideApproval } = handlers;
  // The areas hear how their approvals were decided (a sent reply, an applied ad change).
  handlers.decideApproval = (ctx) => {
    const decided = decideApproval(ctx);
    areas.decided(decided);
    return decided;
  };
  handlers.listTasks = (ctx) => {
    const reply = listTasks(ctx);
    const busy = Array.from({ length: knobs.busyTasks }, (_, i) => busyTask(i + 1))
      .filter((t) => !ctx.query.state || t.state === ctx.query.state);
    return { tasks: [...busy, ...reply.tasks] };
  };
  handlers.listApprovals = (ctx) => {
    const reply = listApprovals(ctx);
    const waiting = ctx.query.status && ctx.query.status !== 'pending' ? []
      : Array.from({ length: knobs.pendingApprovals }, (_, i) => pendingApproval(i + 1));
    return { approvals: [...waiting, ...reply.approvals] };
  };
  const fixtures = createFixtures({ world });
  return { ...createRouter({ contract: contract.ApiContract, handlers, fixtures, world, log }), handlers };
}
