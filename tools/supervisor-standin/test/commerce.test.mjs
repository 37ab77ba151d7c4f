// The demo world's commerce: the revenue series of the asked period, the
// actions the revenue and content screens list, and posts that wait or run by
// their account's rule.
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

  test('a revenue series covers the asked period, bucket by bucket, with the one before', () => {
    const series = (query) => w.call('revenueSeries', { query: { tz: 'UTC', ...query } }).json;
    for (const [query, bucket, count, from, to] of [
      [{ range: 'day', date: '2026-03-10' }, 'hour', 24, '2026-03-10', '2026-03-10'],
      [{ range: 'week', date: '2026-03-12' }, 'day', 7, '2026-03-09', '2026-03-15'],
      [{ range: 'month', date: '2024-02-10' }, 'day', 29, '2024-02-01', '2024-02-29'],
      [{ range: 'year', date: '2026-03-12' }, 'month', 12, '2026-01-01', '2026-12-31'],
    ]) {
      const s = series(query);
      assert.deepEqual([s.bucket, s.buckets.length, s.range.from, s.range.to], [bucket, count, from, to], query.range);
    }
    // This month's buckets add up to its total, and the total before it is last month's own.
    const today = new Date().toISOString().slice(0, 10);
    const month = series({ range: 'month', date: today });
    assert.equal(month.buckets.reduce((n, b) => n + b.amount.gross, 0), month.total.gross);
    assert.ok(month.total.gross > 0);
    const back = series({ range: 'month', date: month.previous.from });
    assert.deepEqual(back.total, month.previous.total);
  });
});
