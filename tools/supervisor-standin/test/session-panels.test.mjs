// What a working run gives the session view's panels while it runs: a diff
// that gains a hunk per beat and then turns into the run's own diff, context
// usage, a sub-agent, a dev server address and the agent's own browser.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { openWorld } from './inprocess.mjs';

const contract = await loadContract();

const hunks = (diff) => diff.split('\n').filter((l) => l.startsWith('@@')).length;

describe('a working run feeds the session panels', () => {
  let w;
  before(() => {
    w = openWorld(contract, 'demo');
    w.agent.hold(true);
  });
  after(() => w.close());

  test('the live diff grows a hunk per beat, then is the run\'s diff, and stays after the end', () => {
    const task = w.call('createTask', { body: { prompt: 'Tidy the footer', repo: 'web' } }).json;
    const diffOf = () => w.call('taskLiveDiff', { params: { id: task.id } }).json;
    const seen = [];
    for (let guard = 0; guard < 64; guard += 1) {
      const name = w.agent.beatNow(task.id);
      if (name === null) break;
      // a reply streams over several beats of one stage
      if (seen.at(-1)?.[0] === name) seen.pop();
      seen.push([name, hunks(diffOf().diff)]);
    }
    const byName = Object.fromEntries(seen);
    assert.equal(byName.queue, 0, 'nothing before the work starts');
    const working = seen.slice(seen.findIndex(([n]) => n === 'work'), seen.findIndex(([n]) => n === 'diff'));
    working.forEach(([name, count], i) => assert.equal(count, i + 1, `${name}: one hunk per beat of the script`));
    const artifact = w.world.data.artifacts.find((a) => a.taskId === task.id && a.kind === 'diff');
    const final = diffOf();
    assert.equal(final.live, false);
    assert.equal(final.diff, w.world.content(artifact.id).toString('utf8'));
    assert.equal(w.world.task(task.id).state, 'done');
  });

  test('a run reports context, a sub-agent, the dev server and its browser call, each answered in order', () => {
    const task = w.call('createTask', { body: { prompt: 'Tidy the header', repo: 'web' } }).json;
    const messages = [];
    const browserAt = [];
    for (let guard = 0; guard < 64 && w.agent.beatNow(task.id) !== null; guard += 1) {
      const t = w.world.task(task.id);
      if (!['done', 'failed'].includes(t.state)) browserAt.push(w.call('taskBrowser', { params: { id: task.id } }).json);
    }
    for (const e of w.events) if (e.type === 'step.progress' && e.data.taskId === task.id) messages.push(e.data.message);
    const at = (match) => messages.findIndex(match);
    const call = (name) => at((m) => m.type === 'tool_call' && m.name === name);
    const result = (name) => at((m) => m.type === 'tool_result' && m.name === name);
    const reply = at((m) => m.type === 'assistant');
    const cases = [
      ['usage of the first turn before the reply', at((m) => m.type === 'usage' && m.turn === 1 && m.inputTokens > 0), reply],
      ['the window\'s parts before the reply', at((m) => m.type === 'context' && m.parts.length > 0), reply],
      ['a sub-agent asked', call('Agent'), result('Agent')],
      ['the shell naming the dev server', at((m) => m.type === 'tool_output' && /localhost:5173/.test(m.tail)), result('Bash')],
      ['the browser opened after the tests', result('Bash'), call('browser')],
      ['the browser answered before the reply', result('browser'), reply],
    ];
    for (const [what, first, then] of cases) {
      assert.ok(first >= 0 && then > first, `${what}: ${first} then ${then}`);
    }
    assert.equal(JSON.parse(messages[call('Agent')].args).description, 'Find the tests this change touches');
    const frames = browserAt.filter((b) => b.agent);
    assert.ok(frames.some((b) => b.agent.frame) && frames.some((b) => !b.agent.frame), 'frames with and without a picture');
  });

  test('seeded runs, and live runs of the quiet world, keep the short script', () => {
    for (const kind of ['quiet', 'demo']) {
      const seeded = openWorld(contract, kind);
      try {
        const messages = seeded.world.data.events.filter((e) => e.type === 'step.progress').map((e) => e.data.message);
        assert.ok(messages.some((m) => m.type === 'tool_call'), `${kind}: seeded runs have tool calls`);
        assert.ok(!messages.some((m) => m.type === 'context' || (m.type === 'tool_call' && m.name === 'browser')), kind);
        if (kind === 'quiet') {
          seeded.agent.hold(true);
          const task = seeded.call('createTask', { body: { prompt: 'Tidy the footer', repo: 'web' } }).json;
          for (let guard = 0; guard < 64 && seeded.agent.beatNow(task.id) !== null; guard += 1);
          const live = seeded.events.filter((e) => e.type === 'step.progress' && e.data.taskId === task.id).map((e) => e.data.message);
          assert.ok(live.some((m) => m.type === 'tool_call') && !live.some((m) => ['Agent', 'browser'].includes(m.name) || m.type === 'context'));
        }
      } finally {
        seeded.close();
      }
    }
  });
});
