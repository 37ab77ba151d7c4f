// The stand-in against the web application's own contract: what it refuses,
// what it sends, the scripted agent through the event stream, its saved
// world, its faults and the shell's knobs.
import assert from 'node:assert/strict';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { minimalReply } from '../lib/minimal.mjs';
import { rawReply } from '../lib/operations.mjs';
import { createRouter } from '../lib/router.mjs';
import { Standin, waitFor } from './harness.mjs';

const contract = await loadContract();
const validEvent = (frame) => contract.supervisorEventSchema.safeParse(frame).success;
const validLive = (frame) => contract.liveMessageSchema.safeParse(frame).success;

// The newest event number: an event sent now carries it.
async function latestSeq(s) {
  return (await s.control('POST', '/events', { type: 'inbox.changed', data: { scope: 'owner', by: 'test' } })).json.seq;
}

describe('the contract', () => {
  test('every JSON operation has a minimal reply that its schema accepts', () => {
    const failures = [];
    for (const [name, op] of Object.entries(contract.ApiContract)) {
      if (op.raw) continue;
      try {
        minimalReply(op.response);
      } catch (error) {
        failures.push(`${name}: ${error.message}`);
      }
    }
    assert.deepEqual(failures, []);
  });

  test('a reply that breaks its schema is a loud 500, never sent', () => {
    const lines = [];
    const health = contract.ApiContract.health;
    const router = createRouter({
      contract: { health, about: { ...health, path: '/about' } },
      handlers: { health: () => ({ ok: false, version: 1 }) },
      fixtures: {},
      world: { task: () => null },
      log: (line) => lines.push(line),
    });
    const bad = router.answer(router.match('GET', '/health'), new URLSearchParams(), Buffer.alloc(0));
    assert.equal(bad.status, 500);
    assert.equal(JSON.parse(bad.body).error, 'invalid_reply');
    assert.match(lines.join('\n'), /ERROR: the reply to health breaks its schema/);
    // Without a handler the reply is made from the schema, and passes it.
    const made = router.answer(router.match('GET', '/about'), new URLSearchParams(), Buffer.alloc(0));
    assert.deepEqual([made.status, JSON.parse(made.body).ok], [200, true]);
  });

  test('raw content is served inert, and only images inline', () => {
    const cases = [
      { type: 'text/x-diff', download: false, disposition: true },
      { type: 'text/html', download: false, disposition: true },
      { type: 'image/png', download: false, disposition: false },
      { type: 'image/png', download: true, disposition: true },
    ];
    for (const c of cases) {
      const { headers } = rawReply(c.type, Buffer.from('x'), { download: c.download, name: 'a b".png' });
      assert.equal(headers['content-security-policy'], 'sandbox', c.type);
      assert.equal(headers['x-content-type-options'], 'nosniff', c.type);
      assert.equal('content-disposition' in headers, c.disposition, `${c.type} download=${c.download}`);
      if (c.disposition) assert.equal(headers['content-disposition'], 'attachment; filename="a_b_.png"');
    }
  });
});

describe('requests', () => {
  let s;
  before(async () => {
    s = await Standin.start();
  });
  after(() => s.stop());

  test('are checked against the contract', async () => {
    const doneTask = (await s.api('GET', '/tasks?state=done')).json.tasks[0].id;
    const cases = [
      { method: 'GET', path: '/health', status: 200 },
      { method: 'POST', path: '/tasks', body: {}, status: 400, message: /A prompt or a playbook is required/ },
      { method: 'POST', path: '/tasks', body: '{"prompt":', status: 400, error: 'invalid_json' },
      { method: 'POST', path: '/tasks', body: { prompt: 'x', priority: 9 }, status: 400, message: /priority/ },
      { method: 'GET', path: '/tasks?state=sleeping', status: 400, message: /^query: state/ },
      { method: 'GET', path: `/tasks/${doneTask}/events?limit=5001`, status: 400 },
      { method: 'GET', path: `/tasks/${doneTask}/events`, status: 200 },
      { method: 'GET', path: '/tasks/no-such-task', status: 404, message: /No task no-such-task/ },
      { method: 'POST', path: '/approvals/nope/decide', body: { decision: 'approve' }, status: 404 },
      { method: 'PUT', path: '/health', status: 405 },
      { method: 'GET', path: '/no/such/operation', status: 404, message: /No operation GET \/no\/such\/operation/ },
      { method: 'GET', path: '/tasks', headers: { authorization: 'Bearer wrong' }, status: 401 },
    ];
    for (const c of cases) {
      const r = await s.api(c.method, c.path, c.body, c.headers);
      const label = `${c.method} ${c.path}`;
      assert.equal(r.status, c.status, `${label}: ${r.text}`);
      if (c.status >= 400) assert.equal(typeof r.json?.message, 'string', label);
      if (c.message) assert.match(r.json.message, c.message, label);
      if (c.error) assert.equal(r.json.error, c.error, label);
    }
    assert.match(s.output, /no operation in the contract for GET \/no\/such\/operation/);
  });

  test('a refused field comes back in the error reply shape, its path and message listed', async () => {
    const r = await s.api('POST', '/endpoints', { name: 'my server', url: 'http://127.0.0.1:9/v1', style: 'openai-chat' });
    assert.equal(r.status, 400, r.text);
    assert.deepEqual(Object.keys(r.json).sort(), ['details', 'error', 'message']);
    assert.equal(r.json.error, 'invalid_request');
    assert.match(r.json.message, /^body: name: /);
    assert.deepEqual(r.json.details.issues[0], { path: ['name'], message: 'letters, digits, ".", "_" and "-" only' });
  });

  test('bodies are limited per operation', async () => {
    // createTask takes attachments, so a body of 2 MiB is read (and refused on its merits).
    const long = await s.api('POST', '/tasks', { prompt: 'x'.repeat(2 * 1024 * 1024) });
    assert.equal(long.status, 400);
    assert.equal(await s.declaredBody('POST', '/tasks', 5_657_943), 413);
    // Other operations take the default of 1 MiB.
    assert.equal(await s.declaredBody('PUT', '/preset', 1024 * 1024 + 1), 413);
    assert.equal((await s.api('PUT', '/preset', { preset: 'frugal' })).json.preset, 'frugal');
  });

  test('repo and task paths stay inside their root', async () => {
    const repo = join(s.home, 'standin', 'repos', 'web');
    const outside = join(s.home, 'outside');
    mkdirSync(outside, { recursive: true });
    writeFileSync(join(outside, 'secret.txt'), 'secret\n');
    symlinkSync(outside, join(repo, 'out'));
    symlinkSync(join(repo, 'src'), join(repo, 'also-src'));
    const cases = [
      { path: 'README.md', status: 200 },
      { path: 'also-src/index.ts', status: 200 },  // a link that stays inside
      { path: '../outside/secret.txt', status: 400 },
      { path: 'src/../../outside/secret.txt', status: 400 },
      { path: `${outside}/secret.txt`, status: 400 },
      { path: 'out/secret.txt', status: 400 },  // a link that leaves the repo
      { path: 'no-such-file', status: 404 },
    ];
    for (const c of cases) {
      const r = await s.api('GET', `/repos/web/file?path=${encodeURIComponent(c.path)}`);
      assert.equal(r.status, c.status, `${c.path}: ${r.text}`);
      if (c.status === 200) assert.ok(r.json.content.length > 0);
    }
    const task = (await s.api('GET', '/tasks?state=done')).json.tasks[0].id;
    assert.equal((await s.api('GET', `/tasks/${task}/files.zip?dir=..`)).status, 400);
    assert.equal((await s.api('GET', `/tasks/${task}/files.zip?dir=%2Fetc`)).status, 400);
    const zip = await s.api('GET', `/tasks/${task}/files.zip`);
    assert.equal(zip.status, 200);
    assert.equal(zip.headers.get('content-disposition'), `attachment; filename="${task}-files.zip"`);
  });

  test('loopback pages may call across origins, others may not', async () => {
    const preflight = (origin) => fetch(`${s.url}/api/v1/tasks`, {
      method: 'OPTIONS', headers: { origin, 'access-control-request-method': 'POST' },
    });
    const good = await preflight('http://127.0.0.1:4173');
    assert.equal(good.status, 204);
    assert.equal(good.headers.get('access-control-allow-origin'), 'http://127.0.0.1:4173');
    const evil = await preflight('http://evil.example');
    assert.equal(evil.headers.get('access-control-allow-origin'), null);
  });

  test('the event socket needs the token and a loopback origin', async () => {
    const ok = await s.events({ since: 0 });
    assert.equal(ok.ws.protocol, 'vantrel.v1');
    ok.close();
    const evil = new (await import('ws')).default(`${s.url.replace('http:', 'ws:')}/api/v1/events`,
      ['vantrel.v1', `vantrel-token.${s.token}`], { origin: 'http://evil.example' });
    await assert.rejects(new Promise((resolve, reject) => { evil.once('open', resolve); evil.once('error', reject); }));
    await assert.rejects(s.events({ protocols: ['vantrel.v1', 'vantrel-token.wrong'] }));
    await assert.rejects(s.events({ protocols: ['vantrel.v1'] }));
  });
});

describe('the scripted agent', () => {
  let s;
  before(async () => {
    s = await Standin.start();
  });
  after(() => s.stop());

  const states = (frames, taskId) => frames
    .filter((f) => f.type === 'task.state_changed' && f.data.taskId === taskId).map((f) => f.data.to);

  test('runs a task through its states, live text, an approval and an artifact', async () => {
    const stream = await s.events({ since: await latestSeq(s) });
    const task = (await s.api('POST', '/tasks', { prompt: 'Upgrade the linter, but ask for approval first', repo: 'web' })).json;
    const requested = await stream.until('the approval', (f) => f.type === 'approval.requested');
    assert.equal(requested.data.approval.taskId, task.id);
    assert.equal((await s.api('GET', '/approvals?status=pending')).json.approvals[0].id, requested.data.approval.id);
    const decided = await s.api('POST', `/approvals/${requested.data.approval.id}/decide`, { decision: 'approve' });
    assert.equal(decided.json.status, 'approved');
    await stream.until('done', (f) => f.type === 'task.state_changed' && f.data.to === 'done');
    stream.close();

    assert.deepEqual(states(stream.frames, task.id),
      ['triaged', 'in_progress', 'awaiting_approval', 'in_progress', 'checks', 'done']);
    for (const frame of stream.frames) assert.ok(frame.live ? validLive(frame) : validEvent(frame), JSON.stringify(frame));
    const seqs = stream.events().map((f) => f.seq);
    assert.deepEqual(seqs, [...seqs].sort((a, b) => a - b));
    assert.equal(new Set(seqs).size, seqs.length);

    // The live pieces join up to the reply that the numbered event then carries.
    const live = stream.frames.filter((f) => f.live).map((f) => f.data.message);
    const reply = stream.events().find((f) => f.type === 'step.progress' && f.data.message.type === 'assistant');
    assert.equal(live.map((m) => m.text).join(''), reply.data.message.text);
    assert.deepEqual(live.map((m) => m.offset), live.map((_, i) => live.slice(0, i).reduce((n, m) => n + m.text.length, 0)));
    assert.ok(stream.frames.indexOf(stream.frames.find((f) => f.live)) < stream.frames.indexOf(reply));

    const detail = (await s.api('GET', `/tasks/${task.id}`)).json;
    assert.equal(detail.task.state, 'done');
    assert.equal(detail.steps[0].state, 'succeeded');
    const artifact = detail.artifacts.find((a) => a.kind === 'diff');
    const content = await s.api('GET', `/artifacts/${artifact.id}/content`);
    assert.equal(content.headers.get('content-type'), 'text/x-diff');
    assert.equal(content.headers.get('content-security-policy'), 'sandbox');
    assert.equal(content.headers.get('x-content-type-options'), 'nosniff');
    assert.match(content.headers.get('content-disposition'), /^attachment/);
    assert.equal(Buffer.byteLength(content.text), artifact.size);
    assert.equal((await s.api('GET', `/artifacts/${artifact.id}/content?download=2`)).status, 400);

    // The replay gives the same numbered events for the task.
    const replay = (await s.api('GET', `/tasks/${task.id}/events`)).json.events;
    assert.deepEqual(replay.map((e) => e.seq),
      stream.events().filter((e) => contract.event_task_id(e) === task.id).map((e) => e.seq));
    // A new turn follows a finished one; it must not start while one works.
    const turn = (await s.api('POST', `/sessions/${task.id}/turns`, { prompt: 'And the formatter' })).json;
    assert.equal(turn.sessionId, task.id);
    assert.equal(turn.turn, 2);
    assert.equal((await s.api('POST', `/sessions/${task.id}/turns`, { prompt: 'Again' })).status, 409);
  });

  test('a rejected approval fails the task', async () => {
    const stream = await s.events({ since: await latestSeq(s) });
    const task = (await s.api('POST', '/tasks', { prompt: 'Delete the cache (needs approval)' })).json;
    const requested = await stream.until('the approval', (f) => f.type === 'approval.requested' && f.data.approval.taskId === task.id);
    await s.api('POST', `/approvals/${requested.data.approval.id}/decide`, { decision: 'reject', reason: 'Not now' });
    await stream.until('failed', (f) => f.type === 'task.state_changed' && f.data.taskId === task.id && f.data.to === 'failed');
    assert.equal((await s.api('GET', `/tasks/${task.id}`)).json.task.stateReason, 'Rejected: Not now');
    assert.equal((await s.api('POST', `/approvals/${requested.data.approval.id}/decide`, { decision: 'approve' })).status, 409);
    stream.close();
  });

  test('a message to a finished turn starts the next turn of its session, refused while that turn works', async () => {
    const task = (await s.api('POST', '/tasks', { prompt: 'Say hello' })).json;
    await waitFor('the end of the turn', async () => (await s.api('GET', `/tasks/${task.id}`)).json.task.state === 'done');
    const reply = await s.api('POST', `/tasks/${task.id}/steer`, { message: 'Also say goodbye' });
    assert.equal(reply.json.delivery, 'new_round');
    const next = (await s.api('GET', `/tasks/${reply.json.taskId}`)).json.task;
    assert.deepEqual([next.sessionId, next.turn, next.prompt], [task.id, 2, 'Also say goodbye']);
    assert.equal((await s.api('POST', `/tasks/${task.id}/steer`, { message: 'And again' })).status, 409);
  });

  test('pause, resume, stop and cancel act on a run', async () => {
    const task = (await s.api('POST', '/tasks', { prompt: 'Wait for me (approval please)' })).json;
    await waitFor('the approval', async () => (await s.api('GET', `/tasks/${task.id}`)).json.task.state === 'awaiting_approval');
    const paused = (await s.api('POST', `/tasks/${task.id}/pause`)).json;
    assert.notEqual(paused.pausedAt, null);
    assert.notEqual(paused.stateReason, 'Stopped by you; resume to continue');
    assert.equal((await s.api('POST', `/tasks/${task.id}/resume`)).json.pausedAt, null);
    // a stop carries the reason the pages name "Stopped" by, and a resume takes it away
    const stopped = (await s.api('POST', `/tasks/${task.id}/stop`)).json;
    assert.deepEqual([stopped.pausedAt !== null, stopped.stateReason], [true, 'Stopped by you; resume to continue']);
    assert.deepEqual(await s.api('POST', `/tasks/${task.id}/resume`).then((r) => [r.json.pausedAt, r.json.stateReason]), [null, null]);
    await s.api('POST', `/tasks/${task.id}/stop`);
    const events = (await s.api('GET', `/tasks/${task.id}/events`)).json.events;
    assert.deepEqual(events.filter((e) => e.type === 'task.paused').map((e) => e.data.how), ['pause', 'stop', 'stop']);
    assert.equal((await s.api('POST', `/tasks/${task.id}/cancel`)).json.state, 'cancelled');
    assert.equal((await s.api('POST', `/tasks/${task.id}/cancel`)).status, 409);
    const approvals = (await s.api('GET', '/approvals')).json.approvals.filter((a) => a.taskId === task.id);
    assert.deepEqual(approvals.map((a) => a.status), ['rejected']);
  });

  test('paused workers hold new tasks and the kill switch stops running ones', async () => {
    await s.api('POST', '/workers/pause');
    const held = (await s.api('POST', '/tasks', { prompt: 'Held back' })).json;
    await waitFor('the queue', async () => (await s.api('GET', '/activity')).json.queue.some((q) => q.taskId === held.id));
    assert.equal((await s.api('GET', `/tasks/${held.id}`)).json.task.state, 'inbox');
    await s.api('POST', '/workers/resume');
    await waitFor('held task done', async () => (await s.api('GET', `/tasks/${held.id}`)).json.task.state === 'done');

    const running = (await s.api('POST', '/tasks', { prompt: 'Long job (approval)' })).json;
    await waitFor('running', async () => (await s.api('GET', `/tasks/${running.id}`)).json.task.state === 'awaiting_approval');
    const engaged = (await s.api('POST', '/killswitch')).json;
    assert.equal(engaged.engaged, true);
    const paused = (await s.api('GET', `/tasks/${running.id}/events`)).json.events.find((e) => e.type === 'task.paused');
    assert.deepEqual([paused.data.how, paused.data.by], ['stop', 'killswitch']);
    assert.equal((await s.api('POST', '/tasks', { prompt: 'Not while stopped' })).status, 409);
    assert.equal((await s.api('DELETE', '/killswitch')).json.engaged, false);
  });
});

describe('the saved world', () => {
  test('survives a restart, and event numbers keep growing', async () => {
    const s = await Standin.start();
    try {
      const task = (await s.api('POST', '/tasks', { prompt: 'Remember me' })).json;
      await waitFor('done', async () => (await s.api('GET', `/tasks/${task.id}`)).json.task.state === 'done');
      const before = (await s.api('GET', `/tasks/${task.id}/events`)).json.events.at(-1).seq;

      await s.relaunch();
      assert.equal((await s.api('GET', `/tasks/${task.id}`)).json.task.state, 'done');
      const next = { seq: await latestSeq(s) };
      assert.ok(next.seq > before, `${next.seq} > ${before}`);

      // The in-place restart of the control API keeps the port and the token.
      const { url } = s;
      assert.equal((await s.control('POST', '/restart')).status, 202);
      await waitFor('the restarted stand-in', async () => {
        try {
          return (await s.api('GET', '/health')).status === 200 && s.output.includes('restarted on');
        } catch {
          return false;
        }
      });
      assert.equal(s.url, url);
      assert.equal((await s.api('GET', `/tasks/${task.id}`)).json.task.id, task.id);
      const reset = (await s.control('POST', '/reset', { world: 'empty' })).json;
      assert.ok(reset.seq >= next.seq);
      assert.deepEqual((await s.api('GET', '/tasks')).json.tasks, []);
    } finally {
      await s.stop();
    }
  });
});

describe('control', () => {
  let s;
  before(async () => {
    s = await Standin.start({ VANTREL_STANDIN_WORLD: 'empty' });
  });
  after(() => s.stop());

  test('a held agent moves one beat per call, and on by itself once released', async () => {
    assert.equal((await s.control('POST', '/hold', { held: 'yes' })).status, 400);
    await s.control('POST', '/hold', { held: true });
    const task = (await s.api('POST', '/tasks', { prompt: 'Hold on' })).json;
    await new Promise((r) => setTimeout(r, 100));
    assert.equal((await s.api('GET', `/tasks/${task.id}`)).json.task.state, 'inbox');
    const beat = async () => (await s.control('POST', '/beat', { taskId: task.id })).json.beats.map((b) => b.beat);
    assert.deepEqual([...await beat(), ...await beat(), ...await beat()], ['queue', 'sandbox', 'work']);
    assert.equal((await s.api('GET', `/tasks/${task.id}`)).json.task.state, 'in_progress');
    await s.control('POST', '/hold', { held: false });
    await waitFor('done', async () => (await s.api('GET', `/tasks/${task.id}`)).json.task.state === 'done');
    assert.deepEqual((await s.control('POST', '/beat', { taskId: task.id })).json.beats, [{ taskId: task.id, beat: null }]);
  });

  test('faults hit the named operation the given number of times', async () => {
    const cases = [
      { fault: '503', check: (r) => assert.equal(r.status, 503) },
      { fault: '500', check: (r) => assert.equal(r.status, 500) },
      { fault: 'break', check: (r) => assert.equal(contract.ApiContract.listTasks.response.safeParse(r.json).success, false) },
      { fault: 'malformed', check: (r) => assert.equal(r.json, null) },
    ];
    for (const c of cases) {
      await s.control('POST', '/faults', { operation: 'listTasks', fault: c.fault, times: 1 });
      c.check(await s.api('GET', '/tasks'));
      assert.equal((await s.api('GET', '/tasks')).status, 200, `${c.fault} is used up`);
    }
    await s.control('POST', '/faults', { path: '/workers', fault: 'drop', times: 1 });
    await assert.rejects(s.api('GET', '/workers'));
    assert.equal((await s.control('POST', '/faults', { operation: 'noSuchThing', fault: '503' })).status, 400);
  });

  test('seeds records and sends events and live frames, checked', async () => {
    const stream = await s.events({ since: 0 });
    const seeded = await s.control('POST', '/seed', { tasks: [{ prompt: 'Seeded', state: 'blocked_on_user' }] });
    assert.equal(seeded.status, 200);
    const taskId = seeded.json.tasks[0].id;
    assert.equal((await s.control('POST', '/seed', { tasks: [{ prompt: 'x', state: 'asleep' }] })).status, 400);
    const live = { data: { taskId, stepId: 's1', message: { type: 'reply_delta', turn: 1, offset: 0, text: 'hi' } } };
    assert.equal((await s.control('POST', '/live', live)).status, 200);
    assert.equal((await s.control('POST', '/events', { type: 'task.deleted', data: {} })).status, 400);
    await stream.until('the live frame', (f) => f.live === true);
    assert.ok(stream.frames.some((f) => f.type === 'task.created' && f.data.task.id === taskId));
    stream.close();
    assert.equal((await s.api('POST', `/tasks/${taskId}/answer`, { answer: 'yes' })).json.state, 'in_progress');
  });

  test('replays a long history whole and in order as the reader takes it, and what came meanwhile after it', async () => {
    const taskId = (await s.control('POST', '/seed', { tasks: [{ prompt: 'A long history', state: 'in_progress' }] })).json.tasks[0].id;
    const stepId = (await s.control('POST', '/seed', { steps: [{ taskId, state: 'running', endedAt: null }] })).json.steps[0].id;
    const since = await latestSeq(s);
    // 15 MB, more than the socket buffers ahead of the reader
    const text = 'x'.repeat(3_000);
    for (let i = 0; i < 5_000; i += 250) {
      const events = Array.from({ length: 250 }, (_, j) => ({ type: 'step.progress', data: { taskId, stepId, message: { type: 'assistant', turn: 1, text: `${i + j} ${text}` } } }));
      assert.equal((await s.control('POST', '/seed', { events })).status, 200);
    }
    const stream = await s.events({ since, live: false });
    const late = await latestSeq(s);
    await stream.until('the event sent during the replay', (f) => f.seq === late, 60_000);
    const seqs = stream.events().map((f) => f.seq);
    stream.close();
    assert.equal(seqs.length, late - since);
    assert.ok(seqs.every((seq, i) => seq === since + 1 + i), 'the replay came out of order or with gaps');
  });

  test('seeds the input settings over the plain editor, checked', async () => {
    assert.deepEqual((await s.api('GET', '/claude/input')).json, { keybindings: null, editorMode: 'normal', vimInsertModeRemaps: {} });
    const keybindings = JSON.stringify({ bindings: [{ context: 'Global', bindings: { 'ctrl+k ctrl+s': 'command:cost' } }] });
    assert.equal((await s.control('POST', '/seed', { inputSettings: { editorMode: 'vim', keybindings } })).status, 200);
    assert.deepEqual((await s.api('GET', '/claude/input')).json, { keybindings, editorMode: 'vim', vimInsertModeRemaps: {} });
    assert.equal((await s.control('POST', '/seed', { inputSettings: { editorMode: 'emacs' } })).status, 400);
    assert.equal((await s.api('GET', '/claude/input')).json.editorMode, 'vim', 'a refused seed changes nothing');
  });

  test('seeds mailboxes and automations over defaults, checked, and a refused seed keeps nothing', async () => {
    const names = async () => [(await s.api('GET', '/mailboxes')).json.mailboxes.map((m) => m.name), (await s.api('GET', '/automations')).json.automations.map((a) => a.name)];
    const before = await names();
    const refused = await s.control('POST', '/seed', { mailboxes: [{ name: 'fine' }], automations: [{ name: 'bad', trigger: { mailbox: 7 } }] });
    assert.equal(refused.status, 400);
    assert.deepEqual(await names(), before);
    const seeded = await s.control('POST', '/seed', { mailboxes: [{ name: 'orders', address: 'orders@example.invalid' }],
      automations: [{ name: 'orders-intake', description: 'Reads orders.', trigger: { mailbox: 'orders' } }] });
    assert.equal(seeded.status, 200);
    assert.deepEqual(await names(), [[...before[0], 'orders'], [...before[1], 'orders-intake']]);
    const automation = (await s.api('GET', '/automations')).json.automations.find((a) => a.name === 'orders-intake');
    assert.deepEqual([automation.trigger.mailbox, automation.trigger.folders], ['orders', ['INBOX']]);
  });
});

describe('knobs for the shell', () => {
  test('pending approvals, a malformed body and the demo world', async () => {
    const s = await Standin.start({ VANTREL_STANDIN_PENDING_APPROVALS: '2', VANTREL_STANDIN_MALFORMED_PATH: '/workers',
      VANTREL_STANDIN_BUSY_TASKS: '1', VANTREL_STANDIN_WORLD: 'demo' });
    try {
      const pending = (await s.api('GET', '/approvals?status=pending')).json.approvals;
      assert.deepEqual(pending.slice(0, 2).map((a) => a.id), ['waiting-1', 'waiting-2']);
      assert.equal((await s.api('GET', '/approvals?status=approved')).json.approvals.some((a) => a.id.startsWith('waiting-')), false);
      const workers = await s.api('GET', '/workers');
      assert.equal(workers.status, 200);
      assert.equal(workers.json, null);
      assert.equal((await s.api('GET', '/tasks?state=in_progress')).json.tasks[0].id, 'busy-1');
      // The demo world's own task comes to wait for the user.
      await waitFor('the demo approval', async () => (await s.api('GET', '/approvals?status=pending')).json.approvals
        .some((a) => a.action === 'run_command' && !a.id.startsWith('waiting-')));
    } finally {
      await s.stop();
    }
  });
});
