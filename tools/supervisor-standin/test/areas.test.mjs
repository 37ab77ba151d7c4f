// The stand-in's areas beyond tasks and chats: every operation of the
// contract answered within its schema, the flows screens depend on (tickets,
// approval levels, sign-ins, designs, grants, ads), and secrets kept out of
// the saved world and the log.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

import { loadContract } from '../lib/contract.mjs';
import { fit, minimalReply, watchMisses } from '../lib/minimal.mjs';
import { reportSchema } from '../lib/reports.mjs';
import { Standin } from './harness.mjs';
import { callOrder, requestFor, requestParts, worldIds } from './every-operation.mjs';
import { openWorld, until } from './inprocess.mjs';
import { AREAS } from '../lib/areas/index.mjs';
import { DEV_SERVER } from '../lib/agent.mjs';
import { RECORDED_START, recordAll } from '../lib/recorder.mjs';

const contract = await loadContract();
const ops = contract.ApiContract;

// Requests the smallest valid request would not make sensibly.
const BODIES = {
  setPreset: { preset: 'frugal' },
  addCard: { label: 'Ads card', number: '4242-4242-4242-4242', expMonth: 12, expYear: 2030, cvc: '123' },
  createEmailCampaign: { name: 'Spring', listId: 'list-news', mailbox: 'support', subject: 'Spring is here', body: 'Hello!' },
  setSessionRepo: { repo: 'api' },
  addSessionDir: { dir: 'docs' },
};
const QUERIES = { readRepoFile: { path: 'README.md' }, listFileVersions: { path: 'changes.diff' } };
// The answers that are refusals by design for the request made, with the status they must have.
const REFUSED = {
  pauseTask: 409, stopTask: 409, resumeTask: 409, cancelTask: 409, answerTask: 409,  // the task has ended
  continueSession: 409,  // the ended task's steer started the next turn, which still works
  decideApproval: 409,  // decided already
  getTicketReply: 409, folderChanges: 409,  // the approval asked about is of another kind
  editTicketReply: 409, withdrawBusinessRequest: 409,  // the reply was sent, the request approved
  revertDesign: 409, exportDesign: 409, applyDesignComments: 409,  // the design works on the edit made just before
  archiveSession: 409, deleteSession: 409, compactSession: 409,  // that turn still works
  rejectExtension: 404,  // approved just before
  removeGitHost: 409,  // the repo connected with it just before is still on it
  crewTask: 409, crewHelperAction: 409, addCrewHelper: 409,  // the task is no crew run
  getModelPull: 404, cancelModelPull: 404, codexLoginProgress: 404, submitClaudeCode: 404, projectJob: 404,  // made by a call
  getMailboxSignIn: 404, finishMailboxSignIn: 404, cancelMailboxSignIn: 404, getBusinessSignIn: 404, finishBusinessSignIn: 404,
  getMcpLogin: 404, finishMcpLogin: 404, cancelMcpLogin: 404,
  getBusinessAccount: 404, removeCard: 404, getCommerceAction: 404, cancelCommerceAction: 404, getEmailCampaign: 404,
  pauseNamedWorker: 404, resumeNamedWorker: 404, updateNamedWorker: 404, deleteNamedWorker: 404,  // the quiet world has no named workers
  createNamedWorker: 400,  // nor a worker type to make one of
  getChatFile: 404, editChatMailDraft: 404, sendChatMailDraft: 404, chatMemoryAction: 404,  // the quiet chat made no file, draft or memory line
  savePreset: 409, deletePreset: 404,  // the name made from the schema is a built-in preset's
  joinDemo: 400,  // a one-letter code is no demo code
};

describe('every operation', () => {
  let s;
  before(async () => {
    // Slow beats: what a call sets working (a design) stays so for the calls after it.
    s = await Standin.start({ VANTREL_STANDIN_STEP_MS: '10000' });
  });
  after(() => s.stop());

  test('answers within its reply schema, or refuses with a clear error', async () => {
    const ids = await worldIds(s);
    const problems = [];
    for (const [name, op] of callOrder(ops)) {
      const request = requestFor(name, op, ids, BODIES, QUERIES);
      const r = await s.api(request.method, request.path, request.body);
      const label = `${name} (${request.method} ${request.path}): ${r.status} ${r.text.slice(0, 160)}`;
      if (REFUSED[name] !== undefined) {
        if (r.status !== REFUSED[name] || typeof r.json?.message !== 'string') problems.push(label);
      } else if (r.status !== 200) {
        problems.push(label);
      } else if (op.raw) {
        if (r.headers.get('content-security-policy') !== 'sandbox') problems.push(`${label}: raw content not sandboxed`);
      } else if (!op.response.safeParse(r.json).success) {
        problems.push(`${label}: breaks its schema`);
      }
    }
    assert.deepEqual(problems, []);
    assert.doesNotMatch(s.output, /ERROR:/);
  });
});

describe('one area an operation', () => {
  test('a second area answering an operation already answered is refused when the handlers are built', () => {
    const clash = { name: 'clash', seed: () => ({}), handlers: () => ({ listTickets: () => ({ tickets: [] }) }) };
    AREAS.push(clash);
    try {
      assert.throws(() => openWorld(contract), /listTickets \(tickets, clash\)/);
    } finally {
      AREAS.splice(AREAS.indexOf(clash), 1);
    }
    openWorld(contract).close();
  });
});

const { z } = await import(pathToFileURL(createRequire(new URL('../../../web/package.json', import.meta.url)).resolve('zod')).href);

describe('values made from schemas', () => {
  test('the smallest reply of each form', () => {
    const cases = [
      { schema: z.array(z.object({ id: z.string() })), want: [] },
      { schema: z.null(), want: null },
      { schema: z.discriminatedUnion('kind', [z.object({ kind: z.literal('read'), output: z.string() }),
        z.object({ kind: z.literal('write'), status: z.string() })]), want: { kind: 'read', output: '' } },
      { schema: z.record(z.enum(['low', 'high']), z.number().int().min(1)), want: { low: 1, high: 1 } },
      { schema: z.string().regex(/^[a-z]{3}$/), want: 'usd' },
      { schema: z.object({ at: z.iso.datetime(), mail: z.email() }), want: { at: '2026-01-01T00:00:00Z', mail: 'x@example.invalid' } },
    ];
    for (const c of cases) assert.deepEqual(minimalReply(c.schema), c.want);
  });

  test('a partial record is completed: fitting members kept, the rest made', () => {
    const schema = z.object({
      id: z.string(), count: z.number().int().min(0), tags: z.array(z.string()).max(2),
      change: z.discriminatedUnion('kind', [z.object({ kind: z.literal('a'), x: z.string() }), z.object({ kind: z.literal('b'), y: z.number() })]),
      when: z.iso.datetime().nullable(),
    });
    assert.deepEqual(fit(schema, { id: 'k', count: -3, tags: ['a', 'b', 'c'], change: { kind: 'b' }, extra: true, when: null }),
      { id: 'k', count: 0, tags: ['a', 'b'], change: { kind: 'b', y: 0 }, when: null });
    assert.throws(() => fit(z.object({ a: z.string() }).refine(() => false, 'never'), { a: 'x' }), /never/);
  });
});

describe('the saved areas', () => {
  test('survive a restart', async () => {
    const s = await Standin.start();
    try {
      assert.equal((await s.api('POST', '/tickets/ticket-1003/notes', { text: 'Called the customer' })).status, 200);
      assert.equal((await s.api('POST', '/guests/guest-sam/pause')).json.state, 'paused');
      await s.relaunch();
      const thread = (await s.api('GET', '/tickets/ticket-1003')).json;
      assert.equal(thread.messages.at(-1).text, 'Called the customer');
      assert.equal((await s.api('GET', '/guests/guest-sam')).json.state, 'paused');
    } finally {
      await s.stop();
    }
  });
});

describe('the world\'s records', () => {
  // The business services come from the page's own table, which carries more than the reply shows.
  const FROM_THE_PAGE = new Set(['listBusinessServices']);

  test('reach every reply whole: no member the areas keep is replaced or dropped to fit', () => {
    const w = openWorld(contract);
    const misses = [];
    let current = null;
    watchMisses((path) => {
      if (!FROM_THE_PAGE.has(current)) misses.push(`${current} ${path}`);
    });
    try {
      const ids = { '/tasks/:id': w.world.data.tasks.find((t) => t.state === 'done').id, '/designs/:id': w.world.data.areas.designs.designs[0].id };
      for (const [name, op] of callOrder(ops)) {
        current = name;
        w.call(name, requestParts(name, op, ids, BODIES, QUERIES));
      }
    } finally {
      watchMisses(null);
      w.close();
    }
    assert.deepEqual([...new Set(misses)], []);
  });

  test('and so do the reports an agent run writes, crew runs and failing ones too', async () => {
    const w = openWorld(contract);
    const misses = [];
    watchMisses((path) => misses.push(path));
    try {
      for (const prompt of ['Add a footer', 'Let the crew add a page', 'Make the tests fail']) {
        const task = w.call('createTask', { body: { prompt, repo: 'web' } }).json;
        await until(`${prompt} to end`, () => ['done', 'failed'].includes(w.world.task(task.id).state));
      }
    } finally {
      watchMisses(null);
      w.close();
    }
    assert.deepEqual(misses, []);
  });
});

const ofType = (events, type) => events.filter((e) => e.type === type);
const json = (w, id) => JSON.parse(w.world.content(id).toString('utf8'));

describe('agent runs', () => {
  let w;
  before(() => {
    w = openWorld(contract);
  });
  after(() => w.close());

  const run = async (prompt, end) => {
    const task = w.call('createTask', { body: { prompt, repo: 'web' } }).json;
    await until(`${prompt}: ${end}`, () => w.world.task(task.id).state === end);
    return w.world.detail(task.id);
  };

  test('leave a plan, a checks report, a review and a browser check', async () => {
    const detail = await run('Add a footer', 'done');
    const shotIds = () => detail.artifacts.filter((a) => a.kind === 'screenshot').map((a) => a.id).sort();
    const byName = Object.fromEntries(detail.artifacts.map((a) => [a.name, a]));
    const cases = [
      { name: 'plan.json', kind: 'plan', which: 'plan', check: (v) => assert.equal(v.goal, 'Add a footer') },
      { name: 'checks.json', kind: 'gates', which: 'gates', check: (v) => assert.equal(v.results.every((r) => r.passed), true) },
      { name: 'review.json', kind: 'review', which: 'review', check: (v) => assert.equal(v.verdict, 'approve') },
      { name: 'browser-check.json', kind: 'browser', which: 'browser',
        check: (v) => assert.deepEqual(Object.values(v.pages[0]).slice(1).sort(), shotIds()) },
    ];
    for (const c of cases) {
      const artifact = byName[c.name];
      assert.equal(artifact?.kind, c.kind, c.name);
      const value = json(w, artifact.id);
      const schema = reportSchema(contract.schemas, c.which);
      if (schema) assert.equal(schema.safeParse(value).success, true, `${c.name} parses with the page's schema`);
      c.check(value);
    }
    const shots = detail.artifacts.filter((a) => a.kind === 'screenshot');
    assert.equal(shots.length, 3);
    assert.deepEqual([...w.world.content(shots[0].id).subarray(1, 4)].map((b) => String.fromCharCode(b)).join(''), 'PNG');
    assert.deepEqual(detail.steps.map((s) => s.kind), ['agent', 'gates', 'review']);
  });

  test('a prompt that says "fail" gets a failing check and fails', async () => {
    const detail = await run('Make the tests fail on purpose', 'failed');
    const checks = json(w, detail.artifacts.find((a) => a.kind === 'gates').id);
    const failed = checks.results.filter((r) => !r.passed);
    assert.deepEqual(failed.map((r) => [r.command, r.outcome]), [['npm test', 'failed']]);
    assert.ok(failed[0].excerpt.length > 0);
    assert.match(detail.task.stateReason, /checks failed: npm test/);
    assert.equal(detail.steps.find((s) => s.kind === 'gates').state, 'failed');
  });

  test('a crew run: its plan, three helpers under a merge step, one conflict', async () => {
    const seen = w.events.length;
    const detail = await run('Let the crew add a settings page', 'done');
    assert.equal(detail.task.crew.status, 'started');
    const plan = json(w, detail.artifacts.find((a) => a.name === 'crew-plan.json').id);
    const schema = reportSchema(contract.schemas, 'crewPlan');
    if (schema) assert.equal(schema.safeParse(plan).success, true, 'the crew plan parses with the page\'s schema');
    assert.deepEqual(plan.helpers.map((h) => h.role), ['coder', 'tester', 'scribe']);

    const merge = detail.steps.filter((s) => s.kind === 'merge' && s.parentStepId === null);
    assert.equal(merge.length, 1);
    assert.match(merge[0].error, /^1 conflicting/);
    const children = detail.steps.filter((s) => s.parentStepId === merge[0].id);
    assert.deepEqual(children.map((s) => [s.role, s.state]), [['coder', 'succeeded'], ['tester', 'succeeded'], ['scribe', 'succeeded']]);

    const messages = ofType(w.events.slice(seen), 'step.progress').filter((e) => e.data.taskId === detail.task.id).map((e) => e.data);
    const onMerge = (type) => messages.filter((m) => m.stepId === merge[0].id && m.message.type === type).map((m) => m.message);
    assert.deepEqual(onMerge('delegate').map((m) => m.id), plan.helpers.map((h) => h.id));
    assert.deepEqual(onMerge('subagent').map((m) => m.outcome.stepId).sort(), children.map((s) => s.id).sort());
    assert.deepEqual(onMerge('subagent').map((m) => m.outcome.conflict).filter(Boolean), ['src/theme.ts']);
    // two at a time: the scribe waits for a slot until the tester is done
    const states = (id) => onMerge('subagent_status').filter((m) => m.id === id).map((m) => m.state);
    assert.deepEqual(plan.helpers.map((h) => states(h.id)), [['running', 'done'], ['running', 'done'], ['waiting', 'running', 'done']]);
    const order = onMerge('subagent_status').map((m) => `${m.id}:${m.state}`);
    assert.ok(order.indexOf('h2:done') < order.indexOf('h3:running'), order.join(' '));
    assert.ok(messages.some((m) => m.message.type === 'crew_note'));
    assert.deepEqual(w.lines.filter((l) => l.includes('ERROR')), []);
  });

  test('a crew asked for approval: the coder helper asks, named, while the task works on', async () => {
    for (const [decision, end] of [['approve', 'done'], ['reject', 'failed']]) {
      const task = w.call('createTask', { body: { prompt: 'Let the crew add a page, with approval', repo: 'web' } }).json;
      const pending = await until('the helper\'s ask', () => w.world.data.approvals.find((a) => a.taskId === task.id && a.status === 'pending'));
      assert.deepEqual([pending.action, pending.summary], ['run_command', 'Run "npm test" in the sandbox (crew helper Mika)']);
      assert.equal(w.world.task(task.id).state, 'in_progress');
      w.call('decideApproval', { params: { id: pending.id }, body: { decision, reason: 'Not now' } });
      await until(`${decision}: ${end}`, () => w.world.task(task.id).state === end);
      const detail = w.world.detail(task.id);
      if (end === 'failed') assert.deepEqual(detail.steps.filter((s) => s.state === 'running'), []);
      else assert.deepEqual(detail.approvals.map((a) => a.status), ['approved']);
    }
  });

  test('a crew cancelled while its helper asks leaves no step running', async () => {
    const task = w.call('createTask', { body: { prompt: 'Let the crew add a page, with approval', repo: 'web' } }).json;
    await until('the helper\'s ask', () => w.world.data.approvals.some((a) => a.taskId === task.id && a.status === 'pending'));
    assert.equal(w.call('cancelTask', { params: { id: task.id } }).json.state, 'cancelled');
    const detail = w.world.detail(task.id);
    assert.deepEqual(detail.steps.filter((s) => s.state === 'running'), []);
    assert.ok(detail.steps.filter((s) => s.state === 'interrupted').length >= 3);
    assert.deepEqual(detail.approvals.map((a) => a.status), ['rejected']);
  });
});

describe('recorded runs', () => {
  const recorded = recordAll(contract);
  const FIXTURES = join(import.meta.dirname, '../../../web/src/model/fixtures');
  // What a message or event is, in a word or two, in order.
  const outline = (events) => events.map((e) => {
    const m = e.data.message;
    if (e.type === 'task.phase') return `${e.data.phase} ${e.data.state}`;
    if (e.type === 'task.state_changed') return e.data.to;
    if (e.type.startsWith('approval.')) return e.type;
    if (e.type === 'step.started' || e.type === 'step.finished') return `${e.data.step.kind} ${e.type === 'step.started' ? 'starts' : e.data.step.state}`;
    if (m?.type === 'model_request') return `model ${m.state}`;
    if (m?.type === 'throughput') return m.done ? 'throughput done' : 'throughput live';
    if (m?.type === 'thinking') return m.done ? 'thought' : 'thinking';
    if (m?.type === 'tool_call' || m?.type === 'tool_result') return `${m.type} ${m.name}`;
    return m?.type ?? null;
  }).filter(Boolean);
  const subsequence = (have, want) => {
    let i = 0;
    for (const item of have) if (item === want[i]) i += 1;
    return want.slice(i);
  };

  test('a scripted run: queued for 3 s, its sandbox, the model, thinking, the tests with a dev server, the gates', () => {
    const run = recorded['scripted-run.json'];
    const missing = subsequence(outline(run.events), ['queued started', 'queued done', 'triaged', 'sandbox started', 'sandbox done',
      'agent starts', 'in_progress', 'model sent', 'model first_token', 'thinking', 'thought', 'throughput live', 'tool_call Bash',
      'tool_output', 'tool_result Bash', 'throughput done', 'assistant', 'agent succeeded', 'checks', 'gates starts', 'gates succeeded',
      'review starts', 'review succeeded', 'done']);
    assert.deepEqual(missing, []);
    const at = (type) => Date.parse(run.events.find((e) => e.type === type).at) - RECORDED_START;
    assert.equal(at('task.state_changed'), 3000);
    assert.ok(run.events.some((e) => e.data.message?.type === 'tool_output' && e.data.message.tail.includes(DEV_SERVER)));
  });

  test('a crew run: the coder helper asks, named, and the task finishes after the decision', () => {
    const run = recorded['crew-run.json'];
    const asked = run.events.find((e) => e.type === 'approval.requested').data.approval;
    assert.equal(asked.summary, 'Run "npm test" in the sandbox (crew helper Mika)');
    assert.deepEqual(subsequence(outline(run.events), ['agent starts', 'agent succeeded', 'merge starts', 'approval.requested',
      'agent succeeded', 'merge succeeded', 'checks', 'done']), []);
    assert.equal(run.plan.helpers.length, 3);
  });

  test('are the fixtures the web application\'s model tests read (else run node record-runs.mjs)', () => {
    for (const [file, run] of Object.entries(recorded)) {
      const saved = JSON.parse(readFileSync(join(FIXTURES, file), 'utf8'));
      assert.deepEqual(saved, JSON.parse(JSON.stringify(run)), `${file} is stale: run node record-runs.mjs`);
    }
  });
});

describe('the help desk', () => {
  let w;
  before(() => {
    w = openWorld(contract);
  });
  after(() => w.close());

  test('lists tickets by status, active by default', () => {
    const statuses = (query) => w.call('listTickets', { query }).json.tickets.map((t) => t.status).sort();
    assert.deepEqual(statuses({ status: 'active' }), ['new', 'open', 'pending']);
    assert.deepEqual(statuses({ status: 'all' }), ['closed', 'new', 'open', 'pending', 'solved']);
    assert.deepEqual(statuses({ status: 'solved' }), ['solved']);
    const thread = w.call('getTicket', { params: { id: 'ticket-1002' } }).json;
    assert.deepEqual(thread.messages.map((m) => m.kind), ['inbound', 'note', 'outbound']);
    assert.equal(thread.contact.id, 'contact-ben');
    const file = w.call('getTicketAttachment', { params: { id: 'ticket-1002', attachmentId: 'attachment-1' } });
    assert.equal(file.headers['content-security-policy'], 'sandbox');
    assert.match(file.body.toString(), /^order,total/);
  });

  test('a note, a draft that waits for approval and is sent, an escalation', async () => {
    const id = 'ticket-1001';
    const noted = w.call('addTicketNote', { params: { id }, body: { text: 'Seen it on staging too' } }).json;
    assert.equal(noted.messages.at(-1).kind, 'note');
    const drafted = w.call('draftTicketReply', { params: { id }, body: { text: 'We fixed the timeout.' } }).json;
    const reply = drafted.messages.at(-1).reply;
    assert.deepEqual([reply.status, drafted.ticket.pendingReply], ['pending', true]);
    const approval = w.world.approval(reply.approvalId);
    assert.deepEqual([approval.action, approval.status], ['helpdesk_reply', 'pending']);
    assert.equal(w.call('draftTicketReply', { params: { id }, body: {} }).status, 409);

    // An edit replaces the approval with one for the new text.
    const edited = w.call('editTicketReply', { params: { id, messageId: drafted.messages.at(-1).id }, body: { text: 'Fixed, sorry!' } }).json;
    const next = edited.messages.at(-1).reply.approvalId;
    assert.notEqual(next, approval.id);
    assert.equal(w.world.approval(approval.id).status, 'rejected');
    assert.equal(w.call('decideApproval', { params: { id: next }, body: { decision: 'approve' } }).status, 200);
    const sent = w.call('getTicket', { params: { id } }).json;
    assert.deepEqual([sent.messages.at(-1).reply.status, sent.messages.at(-1).text, sent.ticket.pendingReply], ['sent', 'Fixed, sorry!', false]);

    const escalated = w.call('escalateTicket', { params: { id }, body: { prompt: 'Find why checkout times out' } }).json;
    assert.equal(w.call('getTicket', { params: { id } }).json.ticket.escalationTaskId, escalated.taskId);
    assert.equal(w.call('escalateTicket', { params: { id }, body: {} }).status, 409);
    await until('the escalation task to finish', () => w.world.task(escalated.taskId).state === 'done');
    const changes = ofType(w.events, 'ticket.changed').filter((e) => e.data.ticketId === id).map((e) => e.data.change);
    assert.deepEqual(changes, ['note', 'reply_drafted', 'reply_drafted', 'reply_sent', 'escalated']);
  });

  test('the demo world has a draft waiting on its approval; the quiet world nothing waiting', () => {
    assert.deepEqual(w.world.data.approvals.filter((a) => a.status === 'pending' && a.action !== 'helpdesk_reply'), []);
    const demo = openWorld(contract, 'demo');
    try {
      const pending = new Set(demo.world.data.approvals.filter((a) => a.status === 'pending').map((a) => a.action));
      for (const kind of ['ads_change', 'helpdesk_reply']) assert.ok(pending.has(kind), `no ${kind} waits`);
      assert.equal(demo.call('getTicket', { params: { id: 'ticket-1002' } }).json.ticket.pendingReply, true);
    } finally {
      demo.close();
    }
  });
});

describe('business', () => {
  let w;
  before(() => {
    w = openWorld(contract);
  });
  after(() => w.close());

  test('a level that lets more run alone needs its confirmation; lowering does not', () => {
    const repo = 'api';
    const semi = { level: 'semi_auto', important: ['spend'], spendOverMicros: null, endsAt: null, poolMicros: 5_000_000, currency: 'usd' };
    const cases = [
      { body: semi, status: 400 },
      { body: { ...semi, confirm: { level: 'semi_auto', endsAt: null, poolMicros: 9_000_000, currency: 'usd' } }, status: 409 },
      { body: { ...semi, confirm: { level: 'semi_auto', endsAt: null, poolMicros: 5_000_000, currency: 'usd' } }, status: 200 },
      { body: { level: 'ask_first' }, status: 200 },
    ];
    for (const c of cases) {
      const r = w.call('setBusinessApprovalLevel', { params: { repo }, body: c.body });
      assert.equal(r.status, c.status, JSON.stringify(c.body));
    }
    assert.equal(w.call('getBusinessApprovalLevel', { params: { repo } }).json.level, 'ask_first');
    assert.deepEqual(ofType(w.events, 'business.approval_level').map((e) => e.data.outcome), ['set', 'ended']);
  });

  test('raising the limits needs them confirmed and the project typed', () => {
    const repo = 'web';
    const limits = { refundLimitMicros: 20_000_000, refundCurrency: 'usd', refundDailyMax: 2, emailDailyRecipients: 50,
      dnsEditsWithoutAsking: false, fileOverwritesWithoutAsking: false };
    const cases = [
      { body: limits, status: 409 },
      { body: { ...limits, confirm: limits }, status: 409 },
      { body: { ...limits, confirm: limits, typedRepo: ' web ' }, status: 200 },
      { body: { ...limits, emailDailyRecipients: 10 }, status: 200 },  // lowering
    ];
    for (const c of cases) assert.equal(w.call('setBusinessLimits', { params: { repo }, body: c.body }).status, c.status, JSON.stringify(c.body));
    assert.equal(w.call('getBusinessApprovalLevel', { params: { repo } }).json.limits.emailDailyRecipients, 10);
  });

  test('a sign-in is done after two polls; a finish from another sign-in is refused', () => {
    const id = 'google';
    const started = w.call('startBusinessSignIn', { params: { id } }).json;
    assert.equal(started.state, 'pending');
    const poll = () => w.call('getBusinessSignIn', { params: { id, signIn: started.id } }).json.state;
    assert.deepEqual([poll(), poll(), poll()], ['pending', 'done', 'done']);
    assert.equal(w.call('listBusinessConnections').json.connections.find((c) => c.id === id).state, 'connected');

    const other = w.call('startBusinessSignIn', { params: { id } }).json;
    const finish = (redirectUrl) => w.call('finishBusinessSignIn', { params: { id, signIn: other.id }, body: { redirectUrl } }).status;
    assert.equal(finish('http://127.0.0.1:9/callback?state=someone-else&code=1'), 400);
    assert.equal(finish(other.url.replace('https://accounts.example.invalid/authorize', 'http://127.0.0.1:9/callback')), 200);
    assert.equal(finish('http://127.0.0.1:9/callback?state=x'), 409);
  });

  test('grants pause, resume and revoke with their events; the ledger backs their spend', () => {
    const { grant, ledger } = w.call('getGrant', { params: { id: 'grant-ads' } }).json;
    assert.equal(ledger.filter((e) => e.status === 'spent').reduce((n, e) => n + e.amountMicros, 0), grant.spentTotalMicros);
    assert.equal(grant.amountMicros - grant.spentInWindowMicros, grant.remainingMicros);
    assert.equal(w.call('pauseGrant', { params: { id: 'grant-ads' }, body: {} }).json.state, 'paused');
    assert.equal(w.call('resumeGrant', { params: { id: 'grant-ads' }, body: {} }).json.state, 'active');
    assert.equal(w.call('pauseAllGrants', { body: {} }).json.paused, 1);
    assert.equal(w.call('revokeGrant', { params: { id: 'grant-ads' }, body: {} }).json.state, 'revoked');
    assert.equal(w.call('resumeGrant', { params: { id: 'grant-ads' }, body: {} }).status, 409);
    assert.deepEqual(ofType(w.events, 'business.grant').map((e) => e.data.outcome), ['paused', 'resumed', 'paused', 'revoked']);
  });

  test('the payments summary and series add up from the records', () => {
    const summary = w.call('paymentsSummary').json;
    const payments = w.call('listPaymentRecords', { params: { kind: 'payments' }, query: { limit: 500 } }).json.records;
    const gross = payments.filter((r) => r.status === 'succeeded').reduce((n, r) => n + r.amount, 0);
    assert.equal(summary.revenue30d, gross);
    assert.equal(summary.net30d, summary.revenue30d - summary.refunds30d);
    assert.equal(summary.accounts[0].live, false);
    // The series covers this month: its own records, not the summary's 30 days.
    const series = w.call('revenueSeries', { query: {} }).json;
    const inPeriod = (r) => r.createdAt >= series.range.start && r.createdAt < series.range.end;
    assert.equal(series.total.gross, payments.filter((r) => r.status === 'succeeded' && inPeriod(r)).reduce((n, r) => n + r.amount, 0));
    assert.equal(series.buckets.reduce((n, b) => n + b.amount.gross, 0), series.total.gross);
    assert.equal(series.total.net, series.total.gross - series.total.refunds);
    const home = w.call('getBusinessHome').json;
    assert.deepEqual([home.revenue.mrr, home.revenue.net30d], [summary.mrr, summary.net30d]);
  });
});

describe('ads and designs', () => {
  let w;
  before(() => {
    w = openWorld(contract);
  });
  after(() => w.close());

  test('an undo is a change of its own, once; Pause all holds and resumes', () => {
    const undone = w.call('undoAdsChange', { params: { id: 'ads-1' } }).json.entry;
    assert.deepEqual([undone.decision, undone.undoOf, undone.after], ['undo', 'ads-1', { budgetMicros: 15_000_000 }]);
    assert.equal(w.call('undoAdsChange', { params: { id: 'ads-1' } }).status, 409);
    assert.equal(w.call('undoAdsChange', { params: { id: 'ads-0' } }).status, 409);
    const held = w.call('pauseAllAds', { body: { confirm: true } }).json;
    assert.deepEqual([held.hold.engaged, held.paused.map((e) => e.decision)], [true, ['pause_all']]);
    assert.equal(w.call('proposeAdsChange', { body: { project: 'web', connection: 'google-ads', accountId: '123-456-7890',
      change: { kind: 'set_budget', level: 'campaign', entityId: 'cmp-spring', amountMicros: 1 } } }).json.evaluation.verdict, 'refuse');
    assert.equal(w.call('resumeAds', { body: {} }).json.hold.engaged, false);
    assert.deepEqual(ofType(w.events, 'ads.changed').map((e) => e.data.hold.engaged), [false, true, false]);
  });

  test('a new design works, refuses changes meanwhile, then is ready with a page that runs a script', async () => {
    assert.equal(w.call('listDesigns').json.designs.length, 2);
    w.agent.stepMs = 100;  // working for three beats: long enough to be refused changes meanwhile
    const design = w.call('createDesign', { body: { brief: 'A pricing page' } }).json;
    assert.equal(design.status, 'working');
    assert.equal(w.call('editDesign', { params: { id: design.id }, body: { instruction: 'Bigger' } }).status, 409);
    await until('the design to be ready', () => w.call('getDesign', { params: { id: design.id } }).json.design.status === 'ready');
    const detail = w.call('getDesign', { params: { id: design.id } }).json;
    assert.equal(detail.versions.length, 1);
    const html = w.world.content(detail.versions[0].htmlArtifactId).toString();
    assert.match(html, /<script>document\.documentElement\.dataset\.standinDesignScript = "ran";<\/script>/);
    assert.equal(w.call('editDesign', { params: { id: design.id }, body: { instruction: 'Bigger' } }).json.status, 'working');
    assert.equal(w.call('applyDesignComments', { params: { id: design.id } }).status, 409);
  });
});

describe('sharing, devices and progress', () => {
  let w;
  before(() => {
    w = openWorld(contract);
  });
  after(() => w.close());

  test('guests, demo codes and coordinators change with their events; made secrets show once', () => {
    const invited = w.call('createGuest', { body: { name: 'Noor' } }).json;
    assert.match(invited.uri, /^vantrel:\/\/join\?invite=[0-9a-f]{32}$/);
    const id = invited.guest.id;
    const states = ['pauseGuest', 'resumeGuest', 'revokeGuest'].map((name) => w.call(name, { params: { id } }).json.state);
    assert.deepEqual(states, ['paused', 'active', 'revoked']);
    assert.equal(w.call('resumeGuest', { params: { id } }).status, 409);
    assert.equal(w.call('createGuest', { body: { name: 'Ivo', role: 'approver' } }).status, 400);
    assert.deepEqual(ofType(w.events, 'guest.changed').map((e) => e.data.change), ['invited', 'paused', 'resumed', 'revoked']);

    const made = w.call('createDemoCode', { body: { name: 'beta', expiresInHours: 24, models: ['local'], tokensPerDay: 100_000, maxConcurrent: 1 } }).json;
    assert.match(made.secret, /^demo-/);
    assert.equal(w.call('createDemoCode', { body: { name: 'beta' } }).status, 409);
    assert.notEqual(w.call('revokeDemoCode', { params: { name: 'beta' } }).json.revokedAt, null);
    const coordinator = w.call('createCoordinator', { body: { name: 'deploy-bot', allow: ['deploy'], repos: ['web'] } }).json;
    assert.match(coordinator.token, /^coord-/);
    w.call('revokeCoordinator', { params: { name: 'deploy-bot' } });
    assert.deepEqual(ofType(w.events, 'demo.code_changed').map((e) => e.data.change), ['created', 'revoked']);
    assert.deepEqual(ofType(w.events, 'coordinator.changed').map((e) => e.data.change), ['created', 'revoked']);
    assert.notEqual(w.call('revokeDevice', { params: { id: 'device-phone' } }).json.revokedAt, null);

    const saved = JSON.stringify(w.world.data);
    for (const secret of [made.secret, coordinator.token, invited.uri.split('=')[1]]) assert.equal(saved.includes(secret), false);
  });

  test('model pulls and project jobs move on with each read', () => {
    const pull = w.call('startModelPull', { body: { tag: 'qwen3-coder:30b' } }).json;
    const reads = [1, 2, 3].map(() => w.call('getModelPull', { params: { id: pull.id } }).json);
    assert.deepEqual(reads.map((p) => p.status), ['running', 'running', 'done']);
    assert.ok(reads[0].completedBytes < reads[1].completedBytes && reads[2].completedBytes === reads[2].totalBytes);
    const job = w.call('startProject', { body: { source: 'empty', name: 'notes' } }).json;
    const jobs = [1, 2, 3].map(() => w.call('projectJob', { params: { id: job.id } }).json.state);
    assert.deepEqual(jobs, ['running', 'running', 'done']);
    assert.ok(w.world.data.repos.includes('notes'));
  });

  test('mailbox and MCP sign-ins: signed in after two polls, a finish must carry their state', () => {
    const cases = [
      { start: 'startMailboxSignIn', get: 'getMailboxSignIn', finish: 'finishMailboxSignIn', cancel: 'cancelMailboxSignIn',
        params: { name: 'owner' }, key: 'id', body: { flow: 'browser' }, done: 'signed_in' },
      { start: 'startMcpLogin', get: 'getMcpLogin', finish: 'finishMcpLogin', cancel: 'cancelMcpLogin',
        params: { name: 'docs-search' }, key: 'login', body: {}, done: 'logged_in' },
    ];
    for (const c of cases) {
      const one = w.call(c.start, { params: c.params, body: c.body }).json;
      const poll = () => w.call(c.get, { params: { ...c.params, [c.key]: one.id } }).json.state;
      assert.deepEqual([poll(), poll(), poll()], ['pending', c.done, c.done], c.start);

      const other = w.call(c.start, { params: c.params, body: c.body }).json;
      const at = { ...c.params, [c.key]: other.id };
      const finish = (redirectUrl) => w.call(c.finish, { params: at, body: { redirectUrl } }).status;
      assert.equal(finish('http://127.0.0.1:9/callback?state=not-this-one&code=1'), 400, c.finish);
      assert.equal(finish(`http://127.0.0.1:9/callback?${new URL(other.url).searchParams}&code=1`), 200, c.finish);
      assert.equal(w.call(c.cancel, { params: at }).json.state, c.done, `${c.cancel} leaves a finished sign-in alone`);
    }
  });
});

describe('secrets', () => {
  test('never reach the saved world or the log', () => {
    const w = openWorld(contract);
    const secret = (n) => `sEcReT-${n}-0123456789`;
    const calls = [
      ['setClaudeApiKey', { key: secret(1) }],
      ['setClaudeAccountApiKey', { key: secret(9) }, { name: 'work' }],
      ['addBusinessConnection', { service: 'cloudflare', id: 'cf2', token: secret(2) }],
      ['saveBusinessAccount', { service: 'payments', provider: 'stripe', values: {}, secrets: { token: secret(3) } }, { id: 'shop2' }],
      ['addMailbox', { name: 'sales', provider: 'custom', address: 'sales@example.invalid', password: secret(4),
        imapHost: 'imap.example.invalid', smtpHost: 'smtp.example.invalid' }],
      ['setGuestSecret', { value: secret(5) }, { name: 'NPM_TOKEN' }],
      ['addCard', { label: 'Ads card', number: '4242 4242 4242 4242', expMonth: 12, expYear: 2030, cvc: '987' }],
      ['setupDemoTunnel', { domain: 'example.invalid', token: secret(6) }],
      ['startClaudeBrowserLogin', undefined],
      ['addGuestRepo', { name: 'mine', url: 'https://git.example.invalid/mine.git', token: secret(8) }],
    ];
    try {
      for (const [name, body, params = {}] of calls) {
        const r = w.call(name, { params, body });
        assert.equal(r.status, 200, `${name}: ${JSON.stringify(r.json)}`);
      }
      const login = w.world.data.areas.models.logins[0].id;
      assert.equal(w.call('submitClaudeCode', { params: { id: login }, body: { code: secret(7) } }).status, 200);
      assert.equal(w.call('getBusinessAccount', { params: { id: 'shop2' } }).json.secrets.token, true);
      w.world.save();
      const saved = readFileSync(join(w.home, 'standin', 'world.json'), 'utf8');
      for (const text of [saved, w.lines.join('\n')]) {
        assert.doesNotMatch(text, /sEcReT-|4242 ?4242 ?4242 ?4242|"987"/);
      }
      assert.match(saved, /"token":"set"/);
    } finally {
      w.close();
    }
  });
});

describe('approvals', () => {
  let w;
  before(() => {
    w = openWorld(contract, 'demo');
  });
  after(() => w.close());
  const pending = (taskId) => w.world.data.approvals.filter((a) => a.taskId === taskId && a.status === 'pending');
  const seededOf = (action) => w.world.data.approvals.find((a) => a.action === action && a.status === 'pending');

  test('the demo world has one of every kind waiting, chat ones among them; the quiet world none of them', () => {
    const kinds = new Set(w.world.data.approvals.filter((a) => a.status === 'pending').map((a) => `${a.action}${a.chatId ? ' (chat)' : ''}`));
    for (const kind of ['run_command', 'run_command (chat)', 'use_howto (chat)', 'web_access', 'folder_access', 'install_packages', 'folder_write',
      'helpdesk_reply', 'send_email', 'push_remote', 'merge_pr', 'approve_plan', 'answer_question']) assert.ok(kinds.has(kind), `no ${kind}`);
    assert.ok(w.world.data.approvals.some((a) => a.status === 'pending' && a.risk === 'high'));
    const quiet = openWorld(contract);
    try {
      assert.deepEqual(quiet.world.data.areas.approvals, { budgets: {}, seeded: [] });
    } finally {
      quiet.close();
    }
  });

  test('folder changes and ticket replies answer for their own kind only', () => {
    const write = w.call('folderChanges', { params: { id: seededOf('folder_write').id } });
    assert.equal(write.status, 200);
    assert.deepEqual(write.json.changes.map((c) => c.status), ['modified', 'added']);
    assert.match(write.json.diff, /^\+\+\+ b\/icons\/moon\.svg$/m);
    const reply = w.call('getTicketReply', { params: { id: seededOf('helpdesk_reply').id } });
    assert.equal(reply.status, 200);
    assert.equal(reply.json.ticket.number, 1002);
    assert.equal(w.call('folderChanges', { params: { id: seededOf('send_email').id } }).status, 409);
  });

  test('a seeded task goes on once its last approval is decided', () => {
    const push = seededOf('push_remote');
    const merge = pending(push.taskId).find((a) => a.action === 'merge_pr');
    w.call('decideApproval', { params: { id: push.id }, body: { decision: 'approve' } });
    assert.equal(w.world.task(push.taskId).state, 'awaiting_approval');
    w.call('decideApproval', { params: { id: merge.id }, body: { decision: 'reject', reason: 'Not yet' } });
    assert.equal(w.world.task(push.taskId).state, 'in_progress');
  });

  test('raising the budget of a paused task resumes it and adds to its ledger', () => {
    const task = w.world.data.tasks.find((t) => t.stateReason?.startsWith('Budget reached'));
    assert.deepEqual(w.call('getTaskLedger', { params: { id: task.id } }).json.budget, { limitUsd: 5, extraUsd: 0, spentUsd: 5 });
    assert.equal(w.call('raiseTaskBudget', { params: { id: task.id }, body: { addUsd: 2.5 } }).json.state, 'in_progress');
    assert.equal(w.call('getTaskLedger', { params: { id: task.id } }).json.budget.extraUsd, 2.5);
  });

  test('a prompt that says "ask me" asks a question; the answer settles it and the run goes on', async () => {
    const task = w.call('createTask', { body: { prompt: 'Tidy the README, and ask me which runner first', repo: 'web' } }).json;
    const question = await until('the question', () => pending(task.id).find((a) => a.action === 'answer_question'));
    assert.equal(w.world.task(task.id).state, 'blocked_on_user');
    assert.equal(w.call('answerTask', { params: { id: task.id }, body: { answer: 'Vitest' } }).status, 200);
    // the decided question keeps its answer, for the page to show with the question
    assert.deepEqual([w.world.approval(question.id).status, w.world.approval(question.id).reason], ['approved', 'Vitest']);
    await until('the run to end', () => ['done', 'failed'].includes(w.world.task(task.id).state));
    assert.equal(w.call('answerTask', { params: { id: task.id }, body: { answer: 'again' } }).status, 409);
  });
});
