// Settings and sign-ins in the stand-in: saves that wait for a restart, the
// Claude and Codex sign-ins, and the first-run world's checks.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { addRuntime, PROXY_PASSWORD } from '../lib/areas/settings.mjs';
import { openWorld } from './inprocess.mjs';

const contract = await loadContract();

describe('settings', () => {
  let w;
  before(() => {
    w = openWorld(contract, 'demo');
  });
  after(() => w.close());

  test('a save is kept merged and applies at the restart', () => {
    w.call('saveSettings', { body: { workers: { parallel: 4 } } });
    const saved = w.call('saveSettings', { body: { budgets: { api_usd_per_task: 2.5 } } }).json;
    assert.equal(saved.restartRequired, true);
    assert.deepEqual([saved.saved.workers.parallel, saved.saved.budgets.api_usd_per_task, saved.saved.budgets.api_usd_per_day, saved.current.budgets.api_usd_per_task],
      [4, 2.5, 10, null]);
    assert.deepEqual(w.call('restartSupervisor').json, { restarting: true });
    const after = w.call('getSettings').json;
    assert.equal(after.restartRequired, false);
    assert.equal(after.current.workers.parallel, 4);
  });

  test('a mode saved with a restart is running at once; without one it waits', () => {
    const waiting = w.call('saveCodex', { body: { mode: 'subscription' } }).json;
    assert.deepEqual([waiting.current.mode, waiting.next.mode, waiting.restartRequired], ['off', 'subscription', true]);
    const restarting = w.call('saveClaude', { body: { mode: 'api_key', restart: true } }).json;
    assert.equal(restarting.restartRequired, true, 'the answer is from before the restart');
    const back = w.call('getClaude').json;
    assert.deepEqual([back.current.mode, back.restartRequired], ['api_key', false]);
    assert.equal(w.call('getCodex').json.current.mode, 'subscription', 'the restart applied the waiting Codex mode too');
  });

  test('a browser sign-in logs in only with a code holding "#"; the code is never kept', () => {
    w.call('saveClaude', { body: { mode: 'subscription', restart: true } });
    w.call('claudeLogout');
    const login = w.call('startClaudeBrowserLogin').json;
    assert.match(login.url, /^https:\/\//);
    const cases = [
      ['no-hash-code-1234', false],
      ['abc#def-secret-5678', true],
    ];
    for (const [code, loggedIn] of cases) {
      assert.equal(w.call('submitClaudeCode', { params: { id: login.id }, body: { code } }).json.loggedIn, loggedIn, code);
    }
    w.world.save();
    assert.equal(JSON.stringify(w.world.data).includes('secret-5678'), false);
  });

  test('a device code waits a few polls, then succeeds; a cancel after that changes nothing', () => {
    const login = w.call('startCodexLogin').json;
    const states = [1, 2, 3].map(() => w.call('codexLoginProgress', { params: { id: login.id } }).json.state);
    assert.deepEqual(states, ['waiting', 'waiting', 'succeeded']);
    assert.equal(w.call('codexStatus').json.loggedIn, true);
    assert.equal(w.call('cancelCodexLogin', { params: { id: login.id } }).status, 200);
    assert.equal(w.call('codexLoginProgress', { params: { id: login.id } }).json.state, 'succeeded');
  });
});

describe('the first-run world', () => {
  let w;
  before(() => {
    w = openWorld(contract, 'first-run');
  });
  after(() => w.close());

  test('has only the claude endpoint, Claude off and no runtime until one is added', () => {
    assert.deepEqual(w.call('listEndpoints').json.endpoints.map((e) => e.name), ['claude']);
    assert.equal(w.call('getClaude').json.current.mode, 'off');
    const backend = () => w.call('systemChecks').json.checks.find((c) => c.id === 'sandbox.backend').status;
    assert.equal(backend(), 'fail');
    addRuntime(w.world);
    assert.equal(backend(), 'ok');
  });

  test('the demo task waits for an approval', async () => {
    const task = w.call('createTask', { body: { title: 'Add a --version flag (demo)', prompt: 'Add a --version flag to the demo CLI that prints the version from package.json.', repo: 'demo' } }).json;
    const deadline = Date.now() + 10_000;
    while (!w.world.data.approvals.some((a) => a.taskId === task.id && a.status === 'pending')) {
      assert.ok(Date.now() < deadline, 'no approval came');
      await new Promise((r) => setTimeout(r, 20));
    }
  });
});

describe('demo codes, presets and the connection check', () => {
  let w;
  before(() => {
    w = openWorld(contract, 'demo');
  });
  after(() => w.close());

  test('a joined demo code adds its endpoint and reads as active; a refused one changes nothing', () => {
    const refused = w.call('joinDemo', { body: { combined: 'bogus-code-12345' } });
    assert.equal(refused.status, 400);
    assert.equal(w.call('demoStatus').json.state, 'none');
    const joined = w.call('joinDemo', { body: { url: 'https://demo.example.invalid', code: 'demo-abc123' } }).json;
    assert.deepEqual([joined.endpoint, joined.restartRequired, joined.allowance.name], ['demo', true, 'tester']);
    assert.equal(w.call('demoStatus').json.state, 'ok');
    assert.ok(w.call('listEndpoints').json.endpoints.some((e) => e.name === 'demo'));
    w.world.save();
    assert.equal(JSON.stringify(w.world.data).includes('demo-abc123'), false, 'the code was kept');
  });

  test('a code lent is listed live, then revoked', () => {
    const made = w.call('createDemoCode', { body: { name: 'alex', expiresInHours: 24, models: ['local:qwen2.5-coder'], tokensPerDay: 100_000 } }).json;
    assert.ok(made.secret.length > 10);
    const listed = () => w.call('listDemoCodes').json.codes.find((c) => c.name === 'alex');
    assert.equal(listed().revokedAt, null);
    w.call('revokeDemoCode', { params: { name: 'alex' } });
    assert.notEqual(listed().revokedAt, null);
  });

  test('an own preset is saved, replaced and removed; built-in and in-use ones are refused', () => {
    const own = (list) => list.presets.filter((p) => !p.builtin).map((p) => [p.name, p.label, p.base]);
    w.call('savePreset', { params: { name: 'nightly' }, body: { name: 'nightly', label: 'Nightly', base: 'frugal' } });
    const replaced = w.call('savePreset', { params: { name: 'nightly' }, body: { name: 'nightly', label: 'Night', base: 'advisor', subagents: { enabled: true } } }).json;
    assert.deepEqual(own(replaced), [['nightly', 'Night', 'advisor']]);
    assert.equal(replaced.presets.find((p) => p.name === 'nightly').subagents.max_parallel, 2);
    assert.equal(w.call('savePreset', { params: { name: 'frugal' }, body: { name: 'frugal', base: 'frugal' } }).status, 409);
    w.call('setPreset', { body: { preset: 'nightly' } });
    assert.equal(w.call('deletePreset', { params: { name: 'nightly' } }).status, 409);
    w.call('setPreset', { body: { preset: 'balanced' } });
    assert.deepEqual(own(w.call('deletePreset', { params: { name: 'nightly' } }).json), []);
  });

  test('the connection check fails at TLS through a proxy that carries a password', () => {
    const check = w.call('networkCheck').json;
    assert.equal(check.ok, false);
    assert.equal(check.steps.find((s) => s.status === 'fail').id, 'tls');
    assert.ok(check.proxy.https.includes(PROXY_PASSWORD));
  });
});

describe('the named workers', () => {
  let w;
  before(() => {
    w = openWorld(contract, 'demo');
  });
  after(() => w.close());

  test('are listed with full types, added, changed and removed; the chrome pauses the same ones', () => {
    const roster = w.call('listRoster');
    assert.equal(roster.status, 200);
    assert.deepEqual(roster.json.types.map((t) => [t.id, t.takes, t.role]), [['coder', ['code'], 'coder'], ['reviewer', ['review'], 'final_reviewer']]);
    const made = w.call('createNamedWorker', { body: { name: 'Scribe', type: 'reviewer', models: { coder: { primary: 'local:qwen2.5-coder', fallback: ['claude'] } } } }).json;
    assert.equal(w.call('createNamedWorker', { body: { name: 'scribe', type: 'coder' } }).status, 409);
    assert.equal(w.call('createNamedWorker', { body: { name: 'Nobody', type: 'pilot' } }).status, 400);
    w.call('updateNamedWorker', { params: { worker: made.id }, body: { instructions: 'Be brief' } });
    assert.equal(w.call('pauseNamedWorker', { params: { worker: made.id } }).json.paused, true);
    const listed = w.call('listRoster').json.workers.find((x) => x.id === made.id);
    assert.deepEqual([listed.instructions, listed.paused, listed.models.coder.fallback], ['Be brief', true, ['claude']]);
    w.call('deleteNamedWorker', { params: { worker: made.id } });
    assert.deepEqual(w.call('listRoster').json.workers.map((x) => x.name), ['Ada', 'Bo']);
  });
});
