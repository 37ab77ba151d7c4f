// The demo world's session ready for review, and the ledgers every task gets from its steps.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { REVIEW_PROMPT } from '../lib/areas/review.mjs';
import { loadContract } from '../lib/contract.mjs';
import { openWorld } from './inprocess.mjs';

const contract = await loadContract();

function reviewed(w) {
  const task = w.world.data.tasks.find((t) => t.prompt === REVIEW_PROMPT);
  assert.ok(task, 'no task to review');
  return w.call('getTask', { params: { id: task.id } }).json;
}

describe('the session ready for review', () => {
  test('has a diff of three files, the checks and browser check of one step, findings and a delivery waiting', () => {
    const w = openWorld(contract, 'demo');
    try {
      const detail = reviewed(w);
      const of = (kind) => detail.artifacts.filter((a) => a.kind === kind);
      assert.equal(detail.task.state, 'awaiting_approval');
      const diff = w.world.content(of('diff')[0].id).toString();
      assert.equal(diff.match(/^diff --git /gm).length, 3);
      assert.equal(of('gates')[0].stepId, of('browser')[0].stepId);
      const browser = JSON.parse(w.world.content(of('browser')[0].id));
      assert.ok(browser.findings.some((f) => f.overThreshold));
      assert.ok(browser.pages[0].after && w.world.artifact(browser.pages[0].after).mediaType === 'image/png');
      const review = w.world.eventsAfter(0, detail.task.id).find((e) => e.type === 'step.progress' && e.data.message.type === 'review');
      assert.equal(review.data.message.comments.length, 3);
      assert.deepEqual(detail.approvals.map((a) => [a.action, a.status]), [['deliver_branch', 'pending']]);
    } finally {
      w.close();
    }
  });

  test('approving the delivery finishes the task; its ledger counts the steps per model', () => {
    const w = openWorld(contract, 'demo');
    try {
      const { task, approvals } = reviewed(w);
      const ledger = w.call('getTaskLedger', { params: { id: task.id } }).json;
      assert.deepEqual(ledger.models.map((m) => [m.model, m.kind, m.steps]), [['local:qwen2.5-coder', 'local', 1], ['claude:sonnet', 'claude', 1]]);
      assert.ok(ledger.models.every((m) => m.wallMs > 0));
      assert.equal(w.call('decideApproval', { params: { id: approvals[0].id }, body: { decision: 'approve' } }).status, 200);
      assert.equal(w.world.task(task.id).state, 'done');
    } finally {
      w.close();
    }
  });

  test('every budget-paused task has the budget its reason names in the ledger; the quiet world has no review waiting', () => {
    const demo = openWorld(contract, 'demo');
    try {
      const paused = demo.world.data.tasks.filter((t) => /^Budget reached/.test(t.stateReason ?? ''));
      assert.ok(paused.length >= 2);
      for (const t of paused) {
        const [, spent, limit] = /\$([\d.]+) of \$([\d.]+)/.exec(t.stateReason);
        const { budget } = demo.call('getTaskLedger', { params: { id: t.id } }).json;
        assert.deepEqual([budget.spentUsd, budget.limitUsd], [Number(spent), Number(limit)], t.prompt);
      }
    } finally {
      demo.close();
    }
    const quiet = openWorld(contract, 'quiet');
    try {
      assert.ok(!quiet.world.data.tasks.some((t) => t.prompt === REVIEW_PROMPT));
    } finally {
      quiet.close();
    }
  });
});
