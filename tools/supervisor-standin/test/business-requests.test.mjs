// Business requests filed in the demo world wait on their own approval;
// deciding it settles the request, and approved funds or access become a grant.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { openWorld } from './inprocess.mjs';

const contract = await loadContract();
const DAY = 24 * 60 * 60 * 1000;
const later = (days) => new Date(Date.now() + days * DAY).toISOString();

const BODIES = {
  funds: { kind: 'funds', repo: 'web', title: 'Newsletter ads', plan: 'Two newsletter slots', style: 'auto',
    budget: { amountMicros: 50_000_000, currency: 'usd', period: 'week', endsAt: later(60) }, scope: { connections: ['google-ads'] } },
  access: { kind: 'access', repo: 'web', title: 'Read the shop analytics', plan: 'Weekly traffic report', endsAt: later(20),
    scope: { connections: ['google'], actions: ['analytics_read'] } },
  hire: { kind: 'hire', repo: 'api', title: 'A logo', plan: 'A logo for the API site', brief: 'A plain mark', deliverable: 'SVG',
    budget: { amountMicros: 300_000_000, currency: 'usd', period: 'total', endsAt: later(30) } },
};

describe('business requests and their approvals', () => {
  let w;
  before(() => {
    w = openWorld(contract, 'demo');
  });
  after(() => w.close());

  const file = (kind) => {
    const r = w.call('createBusinessRequest', { body: BODIES[kind] });
    assert.equal(r.status, 200, r.body);
    return r.json;
  };
  const requestNamed = (id) => w.call('listBusinessRequests', {}).json.requests.find((r) => r.id === id);

  test('a filed request waits on a business_request approval of its own task', () => {
    const r = file('funds');
    assert.equal(r.status, 'pending');
    const approval = w.world.approval(r.approvalId);
    assert.deepEqual([approval.action, approval.status, approval.taskId], ['business_request', 'pending', r.taskId]);
    assert.equal(w.world.task(r.taskId).state, 'awaiting_approval');
    const pending = w.call('listApprovals', { query: { status: 'pending' } }).json.approvals;
    assert.ok(pending.some((a) => a.id === r.approvalId));
  });

  // [kind, decision, status, grant: [kind, period, amount, remaining] or null]
  const CASES = [
    ['funds', 'approve', 'approved', ['funds', 'week', 50_000_000, 50_000_000]],
    ['access', 'approve', 'approved', ['access', 'total', 0, 0]],
    ['hire', 'approve', 'approved', null],
    ['funds', 'reject', 'rejected', null],
  ];
  for (const [kind, decision, status, grant] of CASES) {
    test(`${decision} on a request for ${kind} leaves it ${status}${grant ? ' with its grant' : ' and grants nothing'}`, () => {
      const r = file(kind);
      const body = decision === 'approve' ? { decision } : { decision, reason: 'Not this month' };
      assert.equal(w.call('decideApproval', { params: { id: r.approvalId }, body }).status, 200);
      const after = requestNamed(r.id);
      assert.equal(after.status, status);
      assert.equal(w.world.task(r.taskId).state, 'done');
      if (decision === 'reject') assert.equal(after.reason, 'Not this month');
      if (!grant) {
        assert.equal(after.grantId, null);
        return;
      }
      const g = w.call('getGrant', { params: { id: after.grantId } }).json.grant;
      assert.deepEqual([g.kind, g.period, g.amountMicros, g.remainingMicros, g.state, g.requestId], [...grant, 'active', r.id]);
      assert.equal(g.style, kind === 'funds' ? 'auto' : 'propose');
      assert.deepEqual(g.scope.connections, BODIES[kind].scope.connections);
      // An access grant and a total-period grant end with the request, not a reset.
      if (kind === 'access') assert.equal(g.windowEnd, BODIES.access.endsAt);
      const events = w.events.filter((e) => e.type === 'business.grant' && e.data.requestId === r.id).map((e) => e.data.outcome);
      assert.deepEqual(events, ['requested', 'approved']);
    });
  }

  test('a request from an opportunity waits on its approval too, announced once', () => {
    const r = w.call('requestOpportunity', { params: { id: 'opp-2' }, body: {} }).json;
    assert.equal(w.world.approval(r.approvalId)?.action, 'business_request');
    assert.equal(w.events.filter((e) => e.type === 'business.grant' && e.data.requestId === r.id).length, 1);
  });

  test('a withdrawn request takes its approval with it; a decided one cannot be withdrawn', () => {
    const r = file('funds');
    assert.equal(w.call('withdrawBusinessRequest', { params: { id: r.id } }).json.status, 'withdrawn');
    assert.equal(w.world.approval(r.approvalId).status, 'rejected');
    assert.equal(w.world.task(r.taskId).state, 'cancelled');
    const decided = file('funds');
    w.call('decideApproval', { params: { id: decided.approvalId }, body: { decision: 'approve' } });
    assert.equal(w.call('withdrawBusinessRequest', { params: { id: decided.id } }).status, 409);
  });

  test('the seeded waiting request stays without an approval, so the Inbox does not grow', () => {
    assert.equal(requestNamed('request-access').approvalId, null);
  });
});
