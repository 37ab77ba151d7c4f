// What the prompt box's commands read and change in the stand-in: session
// settings and their refusals, goals and loops per session, cost and context
// that follow the turns, pushes by the project's rule, live diffs, and the
// input settings set through the control API.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { Standin } from './harness.mjs';
import { openWorld, until } from './inprocess.mjs';

const contract = await loadContract();

const DARK_MODE = 'Add a dark mode toggle to the settings page';

function darkMode(w) {
  const found = w.call('listSessions', { query: {} }).json.sessions.find((s) => s.title === DARK_MODE);
  assert.ok(found, 'the seeded dark mode session');
  return found;
}

// A new turn in the session, run to its end.
async function finishedTurn(w, sessionId, prompt) {
  const r = w.call('continueSession', { params: { id: sessionId }, body: { prompt } });
  assert.equal(r.status, 200, JSON.stringify(r.json));
  await until(`turn "${prompt}" to end`, () => w.world.task(r.json.id).state === 'done');
  return r.json;
}

describe('session tools in the demo world', () => {
  let w;
  let dark;
  before(() => {
    w = openWorld(contract, 'demo');
    dark = darkMode(w);
  });
  after(() => w.close());

  test('session settings change the session; unknown repos and presets are refused', () => {
    const id = dark.id;
    const cases = [
      ['setSessionModel', { model: 'claude:haiku' }, 200, (s) => s.model === 'claude:haiku'],
      ['setSessionModel', { model: null }, 200, (s) => s.model === null],
      ['setSessionPreset', { preset: 'offline' }, 200, (s) => s.preset === 'offline'],
      ['setSessionPreset', { preset: 'nosuch' }, 404],
      ['setSessionFast', { fast: true }, 200, (s) => s.fast],
      ['setSessionBypass', { on: true, web: true }, 200, (s) => s.bypass && s.bypassWeb],
      ['setSessionBypass', { on: false, web: true }, 200, (s) => !s.bypass && !s.bypassWeb],
      ['addSessionDir', { dir: '/home/owner/src/api/' }, 200, (s) => s.dirs.join() === 'api'],
      ['addSessionDir', { dir: 'docs' }, 200, (s) => s.dirs.join() === 'api,docs'],
      ['addSessionDir', { dir: 'api' }, 200, (s) => s.dirs.join() === 'docs,api'],
      ['addSessionDir', { dir: 'nowhere' }, 404],
      ['setSessionRepo', { repo: 'nowhere' }, 404],
    ];
    for (const [name, body, status, holds] of cases) {
      const r = w.call(name, { params: { id }, body });
      assert.equal(r.status, status, `${name} ${JSON.stringify(body)}: ${JSON.stringify(r.json)}`);
      if (holds) {
        assert.ok(holds(r.json), `${name} ${JSON.stringify(body)} answered ${JSON.stringify(r.json)}`);
        assert.ok(holds(w.call('getSession', { params: { id } }).json.session), `getSession after ${name} ${JSON.stringify(body)}`);
      }
    }
  });

  test('cost and context follow the turns; a compaction shortens the conversation', async () => {
    const id = dark.id;
    const cost = () => w.call('sessionCost', { params: { id } }).json;
    const context = () => w.call('sessionContext', { params: { id } }).json;
    const before = cost();
    assert.deepEqual(before.models.map((m) => m.model), ['claude:sonnet', 'claude:haiku', 'local:qwen2.5-coder']);
    assert.deepEqual(before.sources.map((s) => s.kind), ['subagent', 'skill', 'mcp']);
    const sum = (rows, key) => rows.reduce((n, r) => n + r[key], 0);
    for (const key of ['inputTokens', 'outputTokens']) {
      assert.equal(before.totals[key], sum(before.models, key));
      assert.equal(before.totals[key], sum(before.turns, key));
    }
    const parts = context().parts;
    assert.deepEqual(parts.filter((p) => p.deferred).map((p) => p.name), ['docs-search', 'order-lookup']);
    const messages = () => context().parts.find((p) => p.name === 'Messages').tokens;
    const talk = messages();

    await finishedTurn(w, id, 'Use the system setting at first');
    const grown = cost();
    assert.equal(grown.turns.length, before.turns.length + 1);
    assert.ok(grown.turns.at(-1).inputTokens > 0, 'the new turn has its tokens');
    assert.ok(grown.totals.inputTokens > before.totals.inputTokens);
    assert.ok(messages() > talk);

    const edit = w.call('compactSession', { params: { id }, body: { focus: 'the toggle' } });
    assert.equal(edit.status, 200);
    assert.equal(edit.json.throughTurn, grown.turns.length);
    assert.match(edit.json.summary, /^Focus: the toggle\nTurn 1: Add a dark mode toggle/);
    assert.ok(messages() < talk, 'the conversation is a summary now');
    assert.equal(context().nextTurnConversationTokens, messages());
  });

  test('goals and loops are kept per session, start its next turn when it is idle, and end', async () => {
    const id = dark.id;
    const other = w.call('listSessions', { query: {} }).json.sessions.find((s) => s.title === 'Fix the flaky checkout test').id;
    assert.equal(w.call('getSessionGoal', { params: { id: other } }).json.goal.state, 'exhausted');

    const added = w.call('addSessionLoop', { params: { id }, body: { prompt: 'Check the build', everySeconds: 300 } }).json;
    assert.equal(added.loop.runs, 1);
    assert.equal(w.world.task(added.taskId).sessionId, id);
    // A turn works now, so the next loop waits for its time.
    const waiting = w.call('addSessionLoop', { params: { id }, body: { prompt: 'Tidy up', everySeconds: 3600 } }).json;
    assert.equal(waiting.taskId, null);
    assert.equal(w.call('compactSession', { params: { id }, body: {} }).status, 409);
    assert.deepEqual(w.call('listSessionLoops', { params: { id: other } }).json.loops, []);
    const listed = w.call('listSessionLoops', { params: { id } }).json.loops;
    assert.deepEqual(listed.map((l) => l.prompt), ['Check the lighthouse score of the settings page', 'Check the build', 'Tidy up']);
    assert.equal(w.call('stopSessionLoops', { params: { id } }).json.loops.length, 3);
    assert.deepEqual(w.call('stopSessionLoops', { params: { id } }).json.loops, []);
    assert.ok(w.call('listSessionLoops', { params: { id } }).json.loops.every((l) => l.state === 'stopped'));
    await until('the loop\'s turn to end', () => w.world.task(added.taskId).state === 'done');

    const set = w.call('setSessionGoal', { params: { id }, body: { check: 'npm test' } }).json;
    assert.equal(set.goal.condition, '`npm test` exits 0');
    assert.ok(set.goal.checkOnly);
    assert.ok(set.taskId, 'the goal started a turn');
    await until('the goal to be met', () => w.call('getSessionGoal', { params: { id } }).json.goal.state === 'met');
    const quiet = w.call('setSessionGoal', { params: { id }, body: { condition: 'the docs say so', start: false } }).json;
    assert.equal(quiet.taskId, null);
    assert.equal(w.call('stopSessionGoal', { params: { id } }).json.goal.state, 'stopped');
  });

  test('pushes ask or go by the project\'s rule, and a pushed commit is not pushed again', async () => {
    const task = dark.latestTaskId;
    const push = (body = {}) => w.call('requestPush', { params: { id: task }, body });
    const asked = push();
    assert.equal(asked.json.state, 'asked');
    assert.equal(asked.json.commits, 1, 'one turn since the seeded push');
    assert.equal(w.world.approval(asked.json.approvalId).action, 'push_remote');
    assert.equal(push().json.state, 'asked', 'still unpushed while the card waits');
    assert.equal(w.call('decideApproval', { params: { id: asked.json.approvalId }, body: { decision: 'approve' } }).status, 200);
    assert.equal(push().status, 409);
    assert.equal(push({ branch: 'release' }).json.remoteCommit, null, 'a new branch on the remote');

    assert.equal(w.call('setPushRule', { params: { name: 'web' }, body: { rule: 'auto' } }).status, 200);
    const turn = await finishedTurn(w, dark.id, 'One more change');
    const auto = w.call('requestPush', { params: { id: turn.id }, body: {} }).json;
    assert.equal(auto.state, 'auto');
    assert.equal(auto.remoteCommit, asked.json.commit);
    assert.equal(w.world.approval(auto.approvalId).status, 'approved');
    assert.equal(w.call('setPushRule', { params: { name: 'web' }, body: { rule: 'off' } }).status, 200);
    assert.equal(w.call('requestPush', { params: { id: turn.id }, body: {} }).status, 409);
  });

  test('the live diff is the round\'s: seeded renames, quoted and binary files, else the agent\'s diff', async () => {
    const seeded = w.call('taskLiveDiff', { params: { id: dark.latestTaskId } }).json;
    assert.equal(seeded.live, false);
    for (const line of ['rename to docs/settings notes.md', '+++ "b/src/i18n/fran\\303\\247ais.json"', 'Binary files /dev/null and b/public/icons/moon.png differ']) {
      assert.ok(seeded.diff.includes(line), line);
    }
    const first = w.world.turns(dark.id)[0];
    const artifact = w.world.data.artifacts.find((a) => a.taskId === first.id && a.kind === 'diff');
    assert.equal(w.call('taskLiveDiff', { params: { id: first.id } }).json.diff, w.world.content(artifact.id).toString('utf8'));
    // While a round runs on a worker the diff is live.
    const working = w.call('createTask', { body: { prompt: 'Tidy the readme', repo: 'web' } }).json.id;
    await until('a round at work', () => w.world.data.runs[working]?.slot);
    assert.equal(w.call('taskLiveDiff', { params: { id: working } }).json.live, true);
    const answer = w.call('askSideQuestion', { params: { id: dark.id }, body: { question: 'What changed?' } }).json.answer;
    assert.match(answer, /src\/i18n\/français\.json/);
  });
});

test('the quiet world has no Claude Code setup, measured context or Claude servers of its own', () => {
  const w = openWorld(contract, 'quiet');
  try {
    const dark = darkMode(w);
    const setup = w.call('claudeSetup', { params: { name: 'web' } }).json;
    assert.deepEqual([setup.permissions.allow, setup.hooks, setup.agents, setup.problems], [[], [], [], []]);
    assert.equal(w.call('claudeSetup', { params: { name: 'nowhere' } }).status, 404);
    assert.deepEqual(w.call('listMcpServers', { query: { repo: 'web' } }).json.servers.map((s) => s.origin), ['vantrel']);
    assert.deepEqual(w.call('sessionContext', { params: { id: dark.id } }).json.parts, []);
    assert.equal(w.call('sessionCost', { params: { id: dark.id } }).json.totals.costUsd, 0);
  } finally {
    w.close();
  }
});

test('the input settings are set through the control API and checked', async () => {
  const s = await Standin.start();
  try {
    assert.deepEqual((await s.api('GET', '/claude/input')).json, { keybindings: null, editorMode: 'normal', vimInsertModeRemaps: {} });
    const keybindings = JSON.stringify({ bindings: [{ context: 'Global', bindings: { 'ctrl+k ctrl+s': 'command:cost' } }] });
    assert.equal((await s.control('PUT', '/input-settings', { keybindings, editorMode: 'vim' })).status, 200);
    assert.equal((await s.control('PUT', '/input-settings', { editorMode: 'emacs' })).status, 400);
    assert.deepEqual((await s.api('GET', '/claude/input')).json, { keybindings, editorMode: 'vim', vimInsertModeRemaps: {} });
  } finally {
    await s.stop();
  }
});
