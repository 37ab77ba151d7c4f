// The thread world, seeding a task's records through the control API, the
// long streamed reply and a blocked site let through.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { LONG_REPLY_CHARS, LONG_REPLY_FRAMES } from '../lib/long-reply.mjs';
import { Standin } from './harness.mjs';
import { openWorld } from './inprocess.mjs';

const contract = await loadContract();

describe('the thread world', () => {
  test('one two-turn session holds every kind of record a transcript draws, all valid', () => {
    const w = openWorld(contract, 'thread');
    try {
      assert.deepEqual(w.lines.filter((l) => l.includes('ERROR')), []);
      const second = w.world.data.tasks.find((t) => t.prompt === 'Try again, and write up what changed');
      const first = w.world.task(second.sessionId);
      assert.deepEqual(w.world.turns(first.id).map((t) => t.id), [first.id, second.id]);
      assert.deepEqual([first.state, second.state], ['failed', 'done']);
      assert.match(first.stateReason, /Settings › /);
      const events = w.world.data.events.filter((e) => e.taskId === first.id || e.taskId === second.id);
      const tools = new Set(events.filter((e) => e.data.message?.type === 'tool_call').map((e) => e.data.message.name));
      for (const name of ['TodoWrite', 'Read', 'Edit', 'Bash', 'Grep', 'WebFetch', 'Agent', 'Write']) assert.ok(tools.has(name), name);
      assert.ok(events.some((e) => e.type === 'egress.decision' && !e.data.record.allowed));
      assert.ok(events.some((e) => e.data.message?.type === 'finished' && e.data.message.error?.startsWith('[gateway]')));
      assert.ok(w.world.data.steps.some((s) => s.taskId === first.id && s.parentStepId !== null));
      const artifacts = w.world.data.artifacts.filter((a) => a.taskId === first.id || a.taskId === second.id);
      const checks = JSON.parse(w.world.content(artifacts.find((a) => a.taskId === first.id && a.kind === 'gates').id));
      assert.deepEqual(checks.results.map((r) => r.outcome).sort(), ['could_not_run', 'failed', 'passed', 'skipped', 'timed_out']);
      const diff = w.world.content(artifacts.find((a) => a.kind === 'diff').id).toString();
      assert.ok(diff.split('\n').filter((l) => l.startsWith('+export const token')).length > 600);
      const walkthrough = w.world.content(artifacts.find((a) => a.kind === 'walkthrough').id).toString();
      assert.equal(walkthrough.match(/```mermaid/g).length, 2);
      const pdf = w.world.content(artifacts.find((a) => a.mediaType === 'application/pdf').id).toString('latin1');
      assert.match(pdf, /\/Count 61 /);
      assert.ok(artifacts.some((a) => a.mediaType === 'text/html'));
    } finally {
      w.close();
    }
  });
});

describe('seeding through the control API', () => {
  let s;
  before(async () => {
    s = await Standin.start();
  });
  after(() => s.stop());

  test('takes steps, artifacts as text or base64 and events, and refuses what breaks a schema', async () => {
    const seeded = (await s.control('POST', '/seed', { tasks: [{ prompt: 'Seeded with records', repo: 'web', state: 'done' }] })).json;
    const taskId = seeded.tasks[0].id;
    const reply = await s.control('POST', '/seed', {
      steps: [{ taskId, kind: 'agent', role: 'coder' }],
      artifacts: [
        { taskId, kind: 'walkthrough', name: 'notes.md', mediaType: 'text/markdown', text: '# Notes' },
        { taskId, kind: 'deliverable', name: 'one.bin', base64: Buffer.from([1, 2, 3]).toString('base64') },
      ],
      events: [{ type: 'inbox.changed', data: { scope: 'owner', by: 'test' } }],
    });
    assert.equal(reply.status, 200);
    assert.equal(reply.json.events.length, 1);
    const detail = (await s.api('GET', `/tasks/${taskId}`)).json;
    assert.equal(detail.steps.length, 1);
    assert.deepEqual(detail.artifacts.map((a) => [a.name, a.size]), [['notes.md', 7], ['one.bin', 3]]);

    for (const [what, body] of [
      ['an unknown task', { steps: [{ taskId: 'task-none' }] }],
      ['a step of no known kind', { steps: [{ taskId, kind: 'dance' }] }],
      ['an artifact without content', { artifacts: [{ taskId, name: 'x' }] }],
      ['an artifact with both contents', { artifacts: [{ taskId, name: 'x', text: 'a', base64: 'YQ==' }] }],
      ['an event that breaks its schema', { events: [{ type: 'inbox.changed', data: { scope: 7 } }] }],
    ]) {
      const refused = await s.control('POST', '/seed', body);
      assert.equal(refused.status, 400, what);
    }
    // Nothing of a refused seed was kept.
    assert.equal((await s.api('GET', `/tasks/${taskId}`)).json.artifacts.length, 2);
  });

  test('a prompt asking for a long reply streams it in its frames, then sends it whole', async () => {
    const stream = await s.events();
    const task = (await s.api('POST', '/tasks', { prompt: 'Write a long reply about the theme', repo: 'web' })).json;
    const reply = await stream.until('the reply', (f) => !f.live && f.type === 'step.progress' && f.data.taskId === task.id && f.data.message.type === 'assistant' && f.data.message.turn === 2, 30_000);
    stream.close();
    const live = stream.frames.filter((f) => f.live && f.data.taskId === task.id).map((f) => f.data.message);
    assert.equal(live.length, LONG_REPLY_FRAMES);
    assert.equal(live.map((m) => m.text).join(''), reply.data.message.text);
    assert.equal(reply.data.message.text.length, LONG_REPLY_CHARS);
  });

  test('letting a blocked site through says so on the event stream', async () => {
    const stream = await s.events();
    const task = (await s.api('GET', '/tasks')).json.tasks[0];
    const reply = await s.api('POST', `/tasks/${task.id}/web/allow`, { host: 'registry.npmjs.org', remember: false });
    assert.equal(reply.status, 200);
    assert.ok(reply.json.sites.includes('registry.npmjs.org'));
    const decision = await stream.until('the decision', (f) => f.type === 'egress.decision');
    stream.close();
    assert.deepEqual([decision.data.record.host, decision.data.record.port, decision.data.record.allowed, decision.data.record.taskId], ['registry.npmjs.org', 443, true, task.id]);
  });
});
