// The scripted business crew lead: a crew from its goal to its report, by
// hand and by the beats, the split's refusals, a changed plan, stops, the
// control calls, and the weekly review.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { crewControl } from '../lib/areas/business-crew.mjs';
import { Standin } from './harness.mjs';
import { openWorld, until } from './inprocess.mjs';

const contract = await loadContract();
const POOL = { amountMicros: 100_000_000, currency: 'usd' };

function crews(w) {
  return w.call('listBusinessCrews', {}).json.crews;
}

function start(w, body = {}) {
  const r = w.call('startBusinessCrew', { body: { repo: 'web', goal: 'Announce the autumn sale', pool: POOL, split: 'shared', ...body } });
  assert.equal(r.status, 200, r.body);
  return r.json;
}

const act = (w, id, body) => w.call('businessCrewAction', { params: { id }, body });
const step = (w, id, extra = {}) => crewControl(w.world, { id, ...extra });
const asks = (crew) => crew.helpers.flatMap((h) => h.asks);

describe('a business crew held by hand', () => {
  let w;
  beforeEach(() => {
    w = openWorld(contract, 'demo');
    crewControl(w.world, { held: true });
  });
  afterEach(() => w.close());

  test('plans, waits for the go, asks once, reports once the ask is answered', () => {
    const started = start(w);
    assert.deepEqual([started.status, started.plan, started.helpers], ['planning', null, []]);

    const waiting = step(w, started.id);
    assert.equal(waiting.status, 'waiting');
    assert.deepEqual(waiting.plan.helpers.map((h) => [h.name, h.kind, h.allocationMicros]),
      [['Sol', 'social', 30_000_000], ['Ada', 'ads', 70_000_000], ['Pia', 'payments', 0]]);
    assert.deepEqual(waiting.plan.pool, { ...POOL, split: 'shared' });
    assert.equal(waiting.plan.outward.length, 2);
    assert.equal(waiting.plan.autoStart.start, false);
    assert.ok(waiting.helpers.every((h) => h.state === 'waiting'));

    const even = { social: 33_330_000, ads: 33_330_000, payments: 33_340_000 };
    assert.equal(act(w, started.id, { action: 'allocate', split: 'fixed', allocations: even }).status, 200);
    const running = act(w, started.id, { action: 'start' }).json;
    assert.equal(running.status, 'running');
    assert.equal(running.startedBy, 'owner');
    assert.equal(running.plan.pool.split, 'fixed');
    for (const h of running.helpers) {
      assert.equal(h.state, 'running');
      assert.equal(w.world.task(h.taskId).state, 'in_progress');
    }

    const asking = step(w, started.id);
    assert.equal(asking.status, 'running');
    assert.equal(asking.waitingFor, 'Sol waits for your answer');
    const [ask] = asks(asking);
    assert.equal(asks(asking).length, 1);
    const approval = w.call('listApprovals', { query: { status: 'pending' } }).json.approvals.find((a) => a.id === ask.approvalId);
    assert.equal(approval.action, 'business_action');
    assert.equal(w.world.task(approval.taskId).state, 'awaiting_approval');
    const ada = asking.helpers.find((h) => h.name === 'Ada');
    // A fixed share caps the ads: half of it is spent, in whole cents.
    assert.deepEqual([ada.state, ada.spentMicros], ['done', 16_660_000]);

    assert.equal(w.call('decideApproval', { params: { id: ask.approvalId }, body: { decision: 'approve' } }).status, 200);
    const reporting = crews(w)[0];
    assert.equal(reporting.status, 'reporting');
    assert.equal(reporting.waitingFor, '');
    assert.deepEqual(asks(reporting), []);

    const { report, status } = step(w, started.id);
    assert.equal(status, 'done');
    assert.deepEqual(report.spent, { currency: 'usd', totalMicros: 16_660_000, poolMicros: 100_000_000,
      perHelper: [{ name: 'Sol', spentMicros: 0 }, { name: 'Ada', spentMicros: 16_660_000 }, { name: 'Pia', spentMicros: 0 }] });
    assert.deepEqual(report.done.map((d) => [d.by, d.live]), [['Sol', true], ['Ada', true]]);
    assert.ok(report.numbers.some((n) => /^Revenue, last 30 days: \$[\d,.]+ \(Stripe\)$/.test(n)), report.numbers.join(' | '));
    assert.ok(report.numbers.includes('Search ad clicks: 41 at $0.40 each (Google Ads)'));
    // The demo world's web project is on Semi-auto: the ad spend went without asking.
    assert.deepEqual(report.withoutAsking, [{ title: 'Search ad test for $16.66', rule: 'Semi-auto' }]);
    assert.deepEqual(report.waiting, []);

    const types = w.events.map((e) => e.type);
    assert.ok(types.includes('approval.requested') && types.includes('approval.decided'));
    assert.deepEqual(w.events.filter((e) => e.type === 'business.action').map((e) => [e.data.action, e.data.outcome, e.data.allowedBy]),
      [['ads_change', 'applied', 'rule'], ['social_post', 'applied', 'approval']]);
    assert.doesNotMatch(w.lines.join('\n'), /ERROR:/);
  });

  test('stays as it is while held', async () => {
    const crew = start(w);
    await new Promise((r) => setTimeout(r, 30));  // many beats of 2 ms
    assert.equal(crews(w)[0].status, 'planning');
    crewControl(w.world, { held: false });
    await until('the plan', () => crews(w).find((c) => c.id === crew.id).status === 'waiting');
  });

  test('refuses a split it cannot keep, and changes nothing', () => {
    const crew = step(w, start(w).id);
    const noPool = step(w, start(w, { pool: undefined }).id);
    const cases = [
      ['over the pool', crew.id, { split: 'shared', allocations: { social: 60_000_000, ads: 50_000_000 } }, 409,
        'The shares add up to $110.00, which is more than the $100.00 pool'],
      ['a fixed split with a helper left out', crew.id, { split: 'fixed', allocations: { social: 10_000_000, ads: 10_000_000 } }, 409,
        'With a fixed amount for each helper, every helper needs a share: Pia has none'],
      ['a helper the plan does not have', crew.id, { split: 'shared', allocations: { email: 1_000_000 } }, 400, 'No helper email in this plan'],
      ['a crew without a pool', noPool.id, { split: 'shared', allocations: {} }, 409, 'This crew has no spend pool to split'],
    ];
    for (const [what, id, body, status, message] of cases) {
      const r = act(w, id, { action: 'allocate', ...body });
      assert.deepEqual([r.status, r.json.message], [status, message], what);
    }
    assert.deepEqual(crews(w).find((c) => c.id === crew.id).plan, crew.plan);
    assert.deepEqual(noPool.plan.helpers.map((h) => h.kind), ['social', 'analytics', 'payments']);

    // A blank share under a shared pool is no allocation.
    const saved = act(w, crew.id, { action: 'allocate', split: 'shared', allocations: { ads: 40_000_000 } }).json;
    assert.deepEqual(saved.plan.helpers.map((h) => h.allocationMicros), [null, 40_000_000, null]);
    act(w, crew.id, { action: 'start' });
    assert.equal(act(w, crew.id, { action: 'allocate', split: 'shared', allocations: {} }).status, 409);
    // A second go changes nothing; a go while planning is refused.
    assert.equal(act(w, crew.id, { action: 'start' }).json.status, 'running');
    assert.equal(act(w, start(w).id, { action: 'start' }).status, 409);
  });

  test('plans again with a change, and only while it waits for the go', () => {
    const crew = step(w, start(w).id);
    const changing = act(w, crew.id, { action: 'change', message: 'Mention the free shipping' }).json;
    assert.equal(changing.status, 'planning');
    const changed = step(w, crew.id);
    assert.equal(changed.status, 'waiting');
    assert.equal(changed.plan.said.at(-1), 'You asked: “Mention the free shipping”. I changed the plan to take it in.');
    assert.match(changed.plan.helpers[0].brief, /Also: Mention the free shipping$/);
    step(w, crew.id);
    assert.equal(act(w, crew.id, { action: 'change', message: 'Something else' }).status, 409);
  });

  test('a stopped helper withdraws its ask; a stopped crew ends every helper and its task', () => {
    const one = step(w, step(w, step(w, start(w).id).id).id);
    const [ask] = asks(one);
    const afterStop = act(w, one.id, { action: 'stop_helper', id: 'social' }).json;
    assert.equal(afterStop.status, 'reporting');
    assert.equal(afterStop.helpers.find((h) => h.id === 'social').state, 'stopped');
    const withdrawn = w.world.approval(ask.approvalId);
    assert.deepEqual([withdrawn.status, withdrawn.decidedBy], ['rejected', 'supervisor']);
    const report = step(w, one.id).report;
    assert.deepEqual(report.done.map((d) => d.by), ['Ada']);

    const two = step(w, step(w, start(w).id).id);
    const stopped = act(w, two.id, { action: 'stop' }).json;
    assert.equal(stopped.status, 'stopped');
    for (const h of stopped.helpers) {
      assert.equal(h.state, 'stopped');
      assert.equal(w.world.task(h.taskId).state, 'cancelled');
    }
    assert.equal(act(w, two.id, { action: 'start' }).status, 409);
    assert.equal(act(w, two.id, { action: 'stop_helper', id: 'nobody' }).status, 409);
  });

  test('a rejected post stays a draft that waits for the owner', () => {
    const crew = step(w, step(w, step(w, start(w, { pool: undefined }).id).id).id);
    const [ask] = asks(crew);
    w.call('decideApproval', { params: { id: ask.approvalId }, body: { decision: 'reject', reason: 'Not this week' } });
    const { report } = step(w, crew.id);
    assert.deepEqual(report.done, [{ what: 'Wrote the announcement post', by: 'Sol', live: false }]);
    assert.deepEqual(report.waiting, ['The Bluesky post, a draft until you publish it']);
    assert.deepEqual([report.spent.totalMicros, report.spent.poolMicros], [0, null]);
    assert.ok(report.numbers.includes('Visits this week: 1,840, up from 1,510 (Cloudflare Web Analytics)'));
  });

  test('starts on its own under Full auto', () => {
    w.world.data.areas.business.levels.find((l) => l.repo === 'web').level = 'full_auto';
    const crew = step(w, start(w).id);
    assert.deepEqual([crew.status, crew.startedBy, crew.plan.autoStart.start], ['running', 'supervisor', true]);
  });

  test('control: on to a status, at once to failed, refusals', () => {
    const done = step(w, start(w).id, { to: 'done' });
    assert.equal(done.status, 'done');
    assert.equal(done.report.done[0].live, true, 'walking on approves the ask as the owner would');
    const failed = step(w, step(w, start(w).id, { to: 'running' }).id, { to: 'failed' });
    assert.deepEqual([failed.status, failed.helpers.map((h) => h.state)], ['failed', ['failed', 'failed', 'failed']]);
    assert.throws(() => step(w, done.id), /This crew is done/);
    assert.throws(() => step(w, 'bcrew-1'), /follows no script/);
    assert.throws(() => step(w, failed.id, { to: 'waiting' }), /This crew is failed/);
    assert.throws(() => step(w, start(w).id, { to: 'paused' }), /not a crew status/);
    assert.throws(() => crewControl(w.world, { held: 'yes' }), /held: true or false/);
  });
});

describe('a business crew on its beats', () => {
  let w;
  before(() => {
    w = openWorld(contract, 'demo');
  });
  after(() => w.close());

  test('moves on by itself but for the go and the answer', async () => {
    const { id } = start(w);
    const find = () => crews(w).find((c) => c.id === id);
    await until('the plan', () => find().status === 'waiting');
    await new Promise((r) => setTimeout(r, 20));
    assert.equal(find().status, 'waiting', 'the go is the owner\'s');
    act(w, id, { action: 'start' });
    const asking = await until('the ask', () => asks(find())[0]);
    await new Promise((r) => setTimeout(r, 20));
    assert.equal(find().status, 'running', 'the answer is the owner\'s');
    w.call('decideApproval', { params: { id: asking.approvalId }, body: { decision: 'approve' } });
    const done = await until('the report', () => (find().status === 'done' ? find() : null));
    assert.ok(done.report.summary.startsWith('The post is live'));
  });
});

describe('the business crew control call and the weekly review', () => {
  let s;
  before(async () => {
    s = await Standin.start({ VANTREL_STANDIN_WORLD: 'demo' });
  });
  after(() => s.stop());

  test('the control call holds the lead and moves a crew on', async () => {
    assert.deepEqual((await s.control('POST', '/business-crews', { held: true })).json, { held: true });
    const crew = (await s.api('POST', '/business/crews', { repo: 'web', goal: 'Check the week', split: 'shared' })).json;
    const moved = await s.control('POST', '/business-crews', { id: crew.id, to: 'reporting' });
    assert.deepEqual([moved.status, moved.json.status], [200, 'reporting']);
    assert.equal((await s.api('GET', `/business/crews/${crew.id}`)).json.status, 'reporting');
    const refused = await s.control('POST', '/business-crews', { id: 'bcrew-1' });
    assert.deepEqual([refused.status, refused.json.message], [409, 'This crew follows no script']);
    assert.equal((await s.control('POST', '/business-crews', { id: 'bcrew-0' })).status, 404);
  });

  test('the weekly review: each grant\'s spend from the ledger, as a finished task', async () => {
    const r = await s.api('POST', '/business/reviews/web');
    assert.equal(r.status, 200, r.text);
    assert.deepEqual(r.json.grants.map((g) => [g.grantId, g.spentMicros, g.limitMicros]), [['grant-ads', 45_000_000, 200_000_000]]);
    // The week holds one of the grant's two spends.
    assert.deepEqual([r.json.ledger.entries, r.json.ledger.spentMicros, r.json.ledger.ceilingMicros], [1, 15_000_000, 500_000_000]);
    const detail = (await s.api('GET', `/tasks/${r.json.taskId}`)).json;
    assert.equal(detail.task.state, 'done');
    const artifact = detail.artifacts.find((a) => a.name === 'weekly-review.md');
    const text = (await s.api('GET', `/artifacts/${artifact.id}/content`)).text;
    assert.match(text, /Ads for the spring launch: \$45\.00 of \$200\.00/);
    assert.equal((await s.api('POST', '/business/reviews/docs')).json.summary, 'No grants ran for docs this week.');
    assert.doesNotMatch(s.output, /ERROR:/);
  });
});
