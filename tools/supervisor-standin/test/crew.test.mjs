// A crew from the crew tab: its plan waits for the go (start, change, solo),
// a helper paused holds the beats it takes part in, a stopped one is left out,
// the lead's proposal and a helper added from it, and the models a helper may
// move to.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { droppedBy } from '../lib/areas/crew.mjs';
import { openWorld, until } from './inprocess.mjs';

const contract = await loadContract();

describe('a crew from the crew tab', () => {
  let w;
  before(() => {
    w = openWorld(contract);
  });
  after(() => w.close());

  const newCrew = async (prompt = 'Add a settings page, with approval') => {
    const task = w.call('createTask', { body: { prompt, repo: 'web', crew: true } }).json;
    await until('the plan waits for the go', () => w.world.task(task.id).state === 'plan_approval');
    return task;
  };
  const plans = (id) => w.world.detail(id).artifacts.filter((a) => a.name === 'crew-plan.json').map((a) => JSON.parse(w.world.content(a.id)));
  const messages = (id, type) => w.events.filter((e) => e.type === 'step.progress' && e.data.taskId === id && e.data.message.type === type)
    .map((e) => e.data.message);
  const crewTask = (id, body) => w.call('crewTask', { params: { id }, body });
  const act = (id, helper, body) => w.call('crewHelperAction', { params: { id, helper }, body });

  test('waits with its plan and a plan approval, and starts on the go', async () => {
    const task = await newCrew();
    const waiting = w.world.task(task.id);
    assert.deepEqual([waiting.crew.status, waiting.crew.startedBy], ['waiting', null]);
    assert.deepEqual(plans(task.id).at(-1).autoStart.start, false);
    const approval = () => w.world.data.approvals.find((a) => a.taskId === task.id && a.action === 'approve_plan');
    assert.equal(approval().status, 'pending');
    // nothing moves while it waits
    await new Promise((r) => setTimeout(r, 30));
    assert.equal(w.world.task(task.id).state, 'plan_approval');

    assert.equal(crewTask(task.id, { action: 'start' }).json.crew.startedBy, 'user');
    assert.equal(approval().status, 'approved');
    assert.equal(crewTask(task.id, { action: 'start' }).status, 409, 'a second go is refused');
    await until('the helpers start', () => messages(task.id, 'subagent_status').some((m) => m.state === 'running'));
  });

  test('a change plans again and waits once more with the change in the plan', async () => {
    const task = await newCrew('Add a settings page');
    const before = plans(task.id).length;
    const moved = crewTask(task.id, { action: 'change', message: 'drop Ravi' }).json;
    assert.deepEqual([moved.state, moved.crew.status], ['planned', 'planning']);
    await until('it waits again', () => w.world.task(task.id).state === 'plan_approval');
    const plan = plans(task.id).at(-1);
    assert.equal(plans(task.id).length, before + 1);
    assert.deepEqual(plan.changes.map((c) => c.text), ['drop Ravi']);
    assert.match(plan.said[0], /drop Ravi/);
    assert.equal(crewTask(task.id, { action: 'change', message: '  ' }).status, 400);
  });

  test('"drop {name}" names the helpers a change leaves out', () => {
    const helpers = [{ id: 'h1', name: 'Mika' }, { id: 'h2', name: 'Tove' }, { id: 'h3', name: 'Ravi' }];
    const cases = [
      ['drop Ravi', ['h3']],
      ['Give the tests to Claude and DROP ravi.', ['h3']],
      ['drop Tove, then drop Mika', ['h1', 'h2']],
      ['dropping Ravi is fine', []],
      ['airdrop Ravi', []],
      ['drop the docs', []],
    ];
    for (const [message, ids] of cases) assert.deepEqual(droppedBy(message, helpers), ids, message);
  });

  test('a dropped helper leaves the plan, the registry and the run; the last one stays', async () => {
    const errors = () => w.lines.filter((l) => /ERROR/.test(l)).length;
    const errorsBefore = errors();
    const task = await newCrew('Add a settings page');
    crewTask(task.id, { action: 'change', message: 'drop Mika, drop Tove and drop Ravi' });
    await until('it waits again', () => w.world.task(task.id).state === 'plan_approval');
    const kept = plans(task.id).at(-1);
    assert.deepEqual(kept.helpers.map((h) => h.name), ['Mika', 'Tove', 'Ravi'], 'a plan without helpers');
    assert.match(kept.said.at(-1), /kept the helpers/);

    crewTask(task.id, { action: 'change', message: 'drop Ravi' });
    await until('it waits once more', () => w.world.task(task.id).state === 'plan_approval' && plans(task.id).length > 2);
    const plan = plans(task.id).at(-1);
    assert.deepEqual(plan.helpers.map((h) => h.name), ['Mika', 'Tove']);
    assert.equal(plan.said.at(-1), 'I left Ravi out; Mika and Tove share the work.');
    assert.equal(act(task.id, 'h3', { action: 'pause' }).status, 404);

    crewTask(task.id, { action: 'start' });
    await until('the lead\'s proposal', () => messages(task.id, 'crew_helpers').some((m) => m.proposal));
    assert.deepEqual(w.call('crewHelpers', { params: { id: task.id } }).json.helpers.map((h) => h.name), ['Mika', 'Tove']);
    const added = w.call('addCrewHelper', { params: { id: task.id }, body: { action: 'confirm' } }).json;
    assert.deepEqual(added.helpers.map((h) => [h.id, h.name]), [['h1', 'Mika'], ['h2', 'Tove'], ['h4', 'Pia']], 'an added helper takes a dropped one\'s id');
    await until('done', () => w.world.task(task.id).state === 'done');
    assert.ok(!messages(task.id, 'delegate').some((m) => m.id === 'h3'), 'Ravi was handed work');
    assert.ok(!messages(task.id, 'subagent_status').some((m) => m.id === 'h3'), 'Ravi reported');
    const merge = w.world.detail(task.id).steps.find((s) => s.kind === 'merge');
    assert.deepEqual(w.world.detail(task.id).steps.filter((s) => s.parentStepId === merge.id).length, 3);
    assert.equal(merge.error, null, 'the part that conflicts was left out');
    assert.equal(errors(), errorsBefore, 'an event broke its schema');
  });

  test('solo turns it into one agent that finishes on the solo tab', async () => {
    const task = await newCrew('Add a settings page');
    assert.equal(crewTask(task.id, { action: 'solo' }).json.crew.status, 'solo');
    await until('done', () => w.world.task(task.id).state === 'done');
    assert.deepEqual(w.world.detail(task.id).steps.filter((s) => s.kind === 'merge'), [], 'no helpers ran');
  });

  test('helper controls: pause holds its beats, resume goes on, stop leaves it out; models by reference', async () => {
    const task = await newCrew('Add a settings page');
    crewTask(task.id, { action: 'start' });
    await until('the tester at work', () => w.call('crewHelpers', { params: { id: task.id } }).json.helpers.find((h) => h.id === 'h2')?.state === 'running');
    const reg = w.call('crewHelpers', { params: { id: task.id } }).json;
    assert.equal(reg.live, true);
    assert.deepEqual(reg.models.map((m) => m.ref), ['local:qwen2.5-coder', 'local:llama3.1', 'claude:sonnet']);

    assert.equal(act(task.id, 'h2', { action: 'pause' }).json.helpers.find((h) => h.id === 'h2').state, 'paused');
    assert.equal(act(task.id, 'h2', { action: 'pause' }).status, 409);
    await new Promise((r) => setTimeout(r, 40));
    assert.notEqual(w.world.task(task.id).state, 'done', 'the crew waits for the paused helper');
    assert.equal(messages(task.id, 'subagent_status').filter((m) => m.id === 'h2').at(-1).state, 'paused');

    const cases = [
      [{ action: 'steer', text: 'Cover the saved choice too' }, 200],
      [{ action: 'model', model: 'local:llama3.1' }, 200],
      [{ action: 'model', model: 'local:nothing' }, 400],
      [{ action: 'resume' }, 200],
      [{ action: 'resume' }, 409],
    ];
    for (const [body, status] of cases) assert.equal(act(task.id, 'h2', body).status, status, JSON.stringify(body));
    assert.deepEqual(messages(task.id, 'crew_note').filter((m) => m.kind === 'relay').map((m) => [m.to, m.text]), [[['Tove'], 'Cover the saved choice too']]);
    assert.equal(messages(task.id, 'subagent_status').filter((m) => m.id === 'h2').at(-1).model, 'local:llama3.1', 'it goes on on the new model');

    assert.equal(act(task.id, 'h3', { action: 'stop' }).json.helpers.find((h) => h.id === 'h3').state, 'stopped');
    assert.equal(act(task.id, 'h3', { action: 'resume' }).status, 409);
    assert.equal(act(task.id, 'nobody', { action: 'pause' }).status, 404);
    await until('done', () => w.world.task(task.id).state === 'done');
    const h3 = messages(task.id, 'subagent_status').filter((m) => m.id === 'h3').map((m) => m.state);
    assert.equal(h3.at(-1), 'stopped', h3.join(' '));
    assert.ok(!messages(task.id, 'subagent').some((m) => m.outcome.summary.startsWith('Update the docs')), 'its part is left out');
    assert.equal(messages(task.id, 'subagent').find((m) => m.id === 'h2').outcome.model, 'local:llama3.1');
  });

  test('the lead proposes a helper; dismissed, asked for again and added, it runs to the report', async () => {
    const task = await newCrew('Add a settings page');
    crewTask(task.id, { action: 'start' });
    await until('the lead\'s proposal', () => messages(task.id, 'crew_helpers').some((m) => m.proposal));
    assert.equal(messages(task.id, 'crew_helpers').at(-1).proposal.name, 'Pia');
    const add = (body) => w.call('addCrewHelper', { params: { id: task.id }, body });
    assert.equal(add({ action: 'dismiss' }).json.proposal, null);
    assert.equal(add({ action: 'confirm' }).status, 409, 'nothing to confirm');
    assert.equal(add({ action: 'propose', ask: 'Check the page on a phone' }).json.proposal.title, 'Check the page on a phone');
    const added = add({ action: 'confirm' }).json;
    assert.deepEqual(added.helpers.map((h) => h.name), ['Mika', 'Tove', 'Ravi', 'Pia']);
    assert.equal(plans(task.id).at(-1).helpers.length, 4);
    await until('done', () => w.world.task(task.id).state === 'done');
    const merge = w.world.detail(task.id).steps.find((s) => s.kind === 'merge');
    const children = w.world.detail(task.id).steps.filter((s) => s.parentStepId === merge.id);
    assert.deepEqual(children.map((s) => s.state), ['succeeded', 'succeeded', 'succeeded', 'succeeded']);
    assert.ok(messages(task.id, 'subagent').some((m) => m.outcome.summary === 'Check the page on a phone: done'));
  });

  test('a task that is no crew run: no helpers, and the crew buttons refused', () => {
    const task = w.call('createTask', { body: { prompt: 'Add a footer', repo: 'web' } }).json;
    assert.deepEqual(w.call('crewHelpers', { params: { id: task.id } }).json.helpers, []);
    assert.equal(crewTask(task.id, { action: 'start' }).status, 409);
    assert.equal(act(task.id, 'h1', { action: 'pause' }).status, 409);
  });
});
