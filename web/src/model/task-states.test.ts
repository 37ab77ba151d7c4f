import { describe, expect, it } from 'vitest';
import { approval_kind_label, approval_texts } from './approval-texts';
import { task } from './fixtures';
import { allow_autonomous, next_mode } from './modes';
import {
  is_budget_paused,
  latest_turns,
  queue,
  session_status,
  session_status_of_turns,
  task_state_info,
  turns_of_session,
} from './task-states';
import { step_label, steer_delivery_text, task_kind_label } from './work-texts';

describe('task state info', () => {
  it.each([
    ['inbox', false, 'queued', 'neutral', 'active'],
    ['claude_review', false, 'Claude review', 'info', 'active'],
    ['waiting_for_window', false, 'waiting for Claude', 'neutral', 'active'],
    ['failed', false, 'failed', 'danger', 'needs_you'],
    ['cancelled', false, 'cancelled', 'neutral', 'done'],
    ['planned', true, 'getting started', 'neutral', 'active'],
    ['claude_review', true, 'checking the answer', 'info', 'active'],
    ['blocked_on_user', true, 'needs you', 'warning', 'needs_you'],
    ['done', true, 'done', 'success', 'done'],
  ] as const)('%s (general %s) reads %s', (state, general, label, tone, group) => {
    expect(task_state_info(state, general)).toEqual({ label, tone, group });
  });
});

describe('session status', () => {
  it.each([
    [{ state: 'in_progress', pausedAt: '2025-01-01T10:00:00Z' }, 'paused'],
    [{ state: 'cancelled' }, 'stopped'],
    [{ state: 'checks' }, 'running'],
    [{ state: 'waiting_for_window' }, 'queued'],
    [{ state: 'plan_approval' }, 'needs_you'],
    [{ state: 'done' }, 'done'],
  ] as const)('%o is %s', (over, status) => {
    expect(session_status(task({ id: 't', ...over }))).toBe(status);
  });

  it('needs you when the last turn is done but an earlier one awaits approval', () => {
    const turns = [
      task({ id: 's', turn: 1, state: 'awaiting_approval' }),
      task({ id: 's2', sessionId: 's', turn: 2, state: 'done' }),
    ];
    expect(session_status_of_turns(turns)).toBe('needs_you');
    expect(session_status_of_turns([turns[1]!])).toBe('done');
    expect(session_status_of_turns([])).toBe('done');
  });

  it('orders turns of a session and keeps the latest turn per session', () => {
    const a1 = task({ id: 'a' });
    const a3 = task({ id: 'a3', sessionId: 'a', turn: 3 });
    const a2 = task({ id: 'a2', sessionId: 'a', turn: 2 });
    const b = task({ id: 'b' });
    expect(turns_of_session([a3, b, a1], a2).map((t) => t.id)).toEqual(['a', 'a2', 'a3']);
    expect(latest_turns([a1, b, a3, a2]).map((t) => t.id)).toEqual(['a3', 'b']);
  });
});

it('queues by priority, then age', () => {
  const tasks = [
    task({ id: 'late', state: 'inbox', priority: 1, createdAt: '2025-01-02T00:00:00Z' }),
    task({ id: 'running', state: 'in_progress', priority: 0 }),
    task({ id: 'early', state: 'waiting_for_window', priority: 1, createdAt: '2025-01-01T00:00:00Z' }),
    task({ id: 'urgent', state: 'inbox', priority: 0 }),
  ];
  expect(queue(tasks).map((t) => t.id)).toEqual(['urgent', 'early', 'late']);
});

it('budget pause is a blocked task whose reason begins "Budget reached"', () => {
  expect(is_budget_paused(task({ id: 't', state: 'blocked_on_user', stateReason: 'Budget reached: $5' }))).toBe(true);
  expect(is_budget_paused(task({ id: 't', state: 'failed', stateReason: 'Budget reached: $5' }))).toBe(false);
});

describe('next mode', () => {
  it.each([
    ['plan', true, 'ask'],
    ['auto_edit', true, 'autonomous'],
    ['autonomous', true, 'plan'],
    ['auto_edit', false, 'plan'],
    ['bogus', true, 'auto_edit'],
  ] as const)('after %s (autonomy %s) comes %s', (mode, allowed, next) => {
    expect(next_mode(mode, allowed)).toBe(next);
  });

  it('allows autonomy unless the settings say otherwise', () => {
    expect(allow_autonomous({})).toBe(true);
    expect(allow_autonomous({ approvals: { allow_autonomous: false } })).toBe(false);
  });
});

describe('work texts', () => {
  it.each([
    [{ kind: 'agent', role: 'coder', parentStepId: null }, 'Agent · Coder'],
    [{ kind: 'review', role: 'local_reviewer', parentStepId: null }, 'Review · Local reviewer'],
    [{ kind: 'agent', role: null, parentStepId: 'p' }, 'Subagent'],
    [{ kind: 'triage', role: 'triage', parentStepId: null }, 'Triage'],
    [{ kind: 'command', role: null, parentStepId: null }, 'command'],
  ] as const)('step %o reads %s', (s, label) => {
    expect(step_label(s)).toBe(label);
  });

  it('reads steer deliveries, unknown ones as sent', () => {
    expect(steer_delivery_text('queued')).toBe('Queued until the agent finishes');
    expect(steer_delivery_text('later')).toBe('Sent');
  });

  it.each([
    [{ kind: 'general', repo: '' }, 'Not programming'],
    [{ kind: 'general', repo: 'docs' }, 'Not programming · reads docs'],
    [{ kind: 'code', repo: '' }, 'no project yet'],
  ])('labels the kind of %o as %s', (t, label) => {
    expect(task_kind_label(t)).toBe(label);
  });
});

describe('approval texts', () => {
  it('falls back to the general card with the kind as label', () => {
    expect(approval_kind_label('teleport')).toBe('teleport');
    expect(approval_texts('teleport')).toEqual({
      label: 'teleport',
      title: 'Approval needed: teleport',
      approve: 'Approve',
      reject: 'Reject…',
      confirmReject: 'Reject',
      rejectQuestion: 'What should it do instead?',
    });
    expect(approval_texts('ads_change').title).toBe('Approval needed: Ad change');
  });

  it('a drafted email from a chat is saved, not sent', () => {
    expect(approval_texts('email_draft', true).approve).toBe('Save as draft');
    expect(approval_texts('email_draft').approve).toBe('Send');
    expect(approval_texts('merge_pr').confirmReject).toBe('Leave it open');
  });
});
