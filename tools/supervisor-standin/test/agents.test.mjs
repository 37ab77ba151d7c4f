// Mission control's world in the stand-in: every display status, a routing
// move, the model servers' slots changing beat by beat, Claude windows, and
// role table changes answered with the new table.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { openWorld, until } from './inprocess.mjs';

const contract = await loadContract();

describe('the agents world', () => {
  let w;
  before(() => {
    w = openWorld(contract, 'agents');
  });
  after(() => w.close());

  test('holds running, paused, waiting and queued tasks, a guest among them, and a coder moved off a failing model', () => {
    const tasks = w.call('listTasks').json.tasks;
    const by = (title) => tasks.find((t) => t.title === title);
    assert.equal(by('Refactor the checkout form').pausedAt !== null, true);
    assert.equal(by('Refund orders paid twice').state, 'blocked_on_user');
    assert.equal(by('Translate the help pages').guestId, 'sam');
    const search = by('Add search to the order list');
    const { steps } = w.call('getTask', { params: { id: search.id } }).json;
    assert.equal(steps.filter((s) => s.kind === 'agent' && s.role === 'coder' && !s.parentStepId).length, 3);
    assert.equal(steps.filter((s) => s.parentStepId).length, 2);
    const moves = w.call('listTaskEvents', { params: { id: search.id }, query: {} }).json.events.filter((e) => e.type === 'routing.decision' && e.data.from);
    assert.deepEqual(moves.map((e) => [e.data.from, e.data.ref]), [['local:qwen2.5-coder', 'lab:mistral-small']]);
    // every seeded event fits its schema (a refused one is logged and dropped)
    assert.deepEqual(w.lines.filter((l) => l.includes('ERROR')), []);
  });

  test('answers activity with endpoints of 2 and 12 slots whose users change between beats', async () => {
    const first = w.call('getActivity').json;
    assert.deepEqual(first.endpoints.map((e) => [e.endpoint, e.size]), [['local', 2], ['lab', 12]]);
    assert.deepEqual(first.queue.map((q) => [q.position, q.reason, q.guestId]), [[1, 'slot', null], [2, 'held', null], [3, 'owner_first', 'sam']]);
    const seen = new Set([JSON.stringify(first.endpoints.map((e) => e.active.length + e.waiting.length))]);
    for (let i = 0; i < 12 && seen.size < 2; i += 1) {
      await new Promise((r) => setTimeout(r, 420));
      seen.add(JSON.stringify(w.call('getActivity').json.endpoints.map((e) => e.active.length + e.waiting.length)));
    }
    assert.ok(seen.size > 1, 'the slots never changed');
    const windows = w.call('listWindows').json;
    assert.deepEqual(windows.windows.map((x) => x.state), ['open', 'limited']);
  });

  test('its worker slots hold the tasks at work, in Workers and in Activity alike, and a paused one frees its slot', () => {
    const titles = () => w.call('listWorkers').json.workers.map((s) => (s.taskId ? w.world.task(s.taskId).title : null));
    assert.deepEqual(titles(), ['Add search to the order list', 'Migrate the settings store']);
    assert.deepEqual(w.call('getActivity').json.slots.map((s) => s.taskId), w.call('listWorkers').json.workers.map((s) => s.taskId));
    const migrate = w.call('listTasks').json.tasks.find((t) => t.title === 'Migrate the settings store');
    assert.equal(w.call('pauseTask', { params: { id: migrate.id } }).status, 200);
    assert.deepEqual(titles(), ['Add search to the order list', null]);
    assert.equal(w.call('resumeTask', { params: { id: migrate.id } }).status, 200);
    assert.deepEqual(titles(), ['Add search to the order list', 'Migrate the settings store']);
  });

  test('counts as parked the tasks that wait for a window, and only those', () => {
    const parked = () => w.call('listTasks').json.tasks.filter((t) => t.state === 'waiting_for_window');
    assert.equal(parked().length, 1);
    assert.equal(w.call('listWindows').json.parkedTasks, 1);
    w.world.setState(parked()[0].id, 'inbox', null);
    assert.equal(w.call('listWindows').json.parkedTasks, 0);
  });

  test('every role change answers the new table', () => {
    const row = (t, role) => t.roles.find((r) => r.role === role);
    let t = w.call('setRoleModel', { params: { role: 'final_reviewer' }, body: { primary: 'local:qwen2.5-coder', fallback: ['claude'], pinned: false } }).json;
    assert.deepEqual([row(t, 'final_reviewer').primary, row(t, 'final_reviewer').fallback, row(t, 'final_reviewer').pinned], ['local:qwen2.5-coder', [], false]);
    t = w.call('pinRoleModel', { params: { role: 'coder' }, body: { pinned: true } }).json;
    assert.equal(row(t, 'coder').pinned, true);
    t = w.call('setRoleLimits', { params: { role: 'subagent' }, body: { parallel: 5 } }).json;
    assert.equal(row(t, 'subagent').parallel, 5);
    t = w.call('clearRoleModel', { params: { role: 'planner' } }).json;
    assert.deepEqual([row(t, 'planner').source, row(t, 'planner').pinned], ['auto', false]);
    t = w.call('setAutoModels', { body: { preset: 'balanced', presetObjective: { goal: 'speed' } } }).json;
    assert.deepEqual(t.auto.objectives.balanced, { goal: 'speed' });
    t = w.call('dismissRoleNotice', { params: { id: 'notice-lab' } }).json;
    assert.deepEqual(t.notices, []);
  });
});

describe('what the activity reply queues', () => {
  // Agents counts the store's queued tasks and Activity the reply's queue: both must be the same tasks.
  for (const world of ['demo', 'agents']) {
    test(`holds every queued task of the ${world} world, in queue order`, () => {
      const w = openWorld(contract, world);
      try {
        const tasks = w.call('listTasks').json.tasks;
        const queued = tasks
          .filter((t) => (t.state === 'inbox' || t.state === 'waiting_for_window') && !t.pausedAt)
          .sort((a, b) => a.priority - b.priority || (a.createdAt < b.createdAt ? -1 : 1))
          .map((t) => t.id);
        assert.ok(queued.length > 0, 'the world queues nothing');
        assert.deepEqual(w.call('getActivity').json.queue.map((q) => q.taskId), queued);
      } finally {
        w.close();
      }
    });
  }
});

describe('worker slots', () => {
  const pending = (w, taskId) => w.call('listApprovals').json.approvals.find((a) => a.taskId === taskId && a.status === 'pending');
  const slotOf = (w, taskId) => w.call('listWorkers').json.workers.find((s) => s.taskId === taskId)?.slot ?? null;

  test('a run that waits for an approval holds none, and takes one again once approved', async () => {
    const w = openWorld(contract, 'demo');
    try {
      const waiting = w.call('listTasks').json.tasks.find((t) => t.prompt.startsWith('Upgrade the test runner'));
      const approval = await until('the approval', () => pending(w, waiting.id));
      assert.equal(w.call('getTask', { params: { id: waiting.id } }).json.task.state, 'awaiting_approval');
      // later beats must not take the slot back while the approval is pending
      for (let i = 0; i < 5; i += 1) w.agent.beatNow(waiting.id);
      assert.equal(slotOf(w, waiting.id), null);
      // approved while every worker is paused, it waits as a queued task, then goes on once one is free
      w.call('pauseAllWorkers');
      w.call('decideApproval', { params: { id: approval.id }, body: { decision: 'approve' } });
      await until('the approved run back in the queue', () => w.call('getTask', { params: { id: waiting.id } }).json.task.state === 'inbox');
      w.call('resumeAllWorkers');
      await until('the run on a worker again, or done', () => {
        const state = w.call('getTask', { params: { id: waiting.id } }).json.task.state;
        return slotOf(w, waiting.id) !== null || state === 'done';
      });
    } finally {
      w.close();
    }
  });

  test('a run whose approval is rejected fails at once, with no worker to wait for', async () => {
    const w = openWorld(contract, 'demo');
    try {
      const waiting = w.call('listTasks').json.tasks.find((t) => t.prompt.startsWith('Upgrade the test runner'));
      const approval = await until('the approval', () => pending(w, waiting.id));
      w.call('pauseAllWorkers');
      w.call('decideApproval', { params: { id: approval.id }, body: { decision: 'reject', reason: 'Not now' } });
      await until('the task failed', () => w.call('getTask', { params: { id: waiting.id } }).json.task.state === 'failed');
    } finally {
      w.close();
    }
  });
});
