// The demo world's commerce actions: what the revenue and content screens
// list, and posts that wait or run by their account's rule.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { openWorld } from './inprocess.mjs';

const contract = await loadContract();

describe('commerce in the demo world', () => {
  let w;
  before(() => {
    w = openWorld(contract, 'demo');
  });
  after(() => w.close());

  test('lists actions of every kind and every status', () => {
    const { actions } = w.call('listCommerceActions', { query: { limit: 50 } }).json;
    assert.deepEqual(new Set(actions.map((a) => a.kind)),
      new Set(['payments.refund', 'payments.cancel_subscription', 'payments.retry', 'social.post', 'social.reply', 'email.campaign']));
    assert.deepEqual(new Set(actions.map((a) => a.status)),
      new Set(['awaiting_approval', 'scheduled', 'running', 'done', 'failed', 'rejected', 'cancelled']));
  });

  test('a post waits for approval unless its account posts alone', () => {
    const at = new Date(Date.now() + 3_600_000).toISOString();
    for (const [accounts, scheduledAt, expected] of [
      [['brand'], undefined, [['awaiting_approval', null]]],
      [['studio'], undefined, [['done', 'policy']]],
      [['studio'], at, [['scheduled', 'policy']]],
      [['brand', 'studio'], undefined, [['awaiting_approval', null], ['done', 'policy']]],
    ]) {
      const reply = w.call('createSocialPost', { body: { accounts, text: 'New notebooks', images: [], ...(scheduledAt ? { scheduledAt } : {}) } });
      assert.equal(reply.status, 200);
      assert.deepEqual(reply.json.actions.map((a) => [a.status, a.approvedBy]), expected, accounts.join(','));
    }
  });
});
