import { describe, expect, it } from 'vitest';
import { approvalSample, artifactSample, stepSample, taskSample } from '../records/samples.fixture';
import { SUPERVISOR_EVENT_TYPES, supervisorEventSchema } from './event';
import { AT } from './events.fixture';
import { progressMessageSchema } from './progress';
import { event_task_id } from './task-of-event';

const projection = {
  currency: 'usd',
  dailyBefore: 0,
  dailyAfter: 0,
  dailyCap: null,
  monthBefore: 0,
  monthAfter: 0,
  monthlyCap: null,
  spendToday: 0,
  spendMonth: 0,
  unconverted: [],
  estimated: false,
};
const change = { kind: 'set_status', level: 'campaign', entityId: 'e', status: 'paused' } as const;
const pending = {
  id: 'pc',
  taskId: 'from-pending',
  approvalId: 'p',
  project: 'shop',
  connection: 'g',
  accountId: 'acc',
  change,
  summary: 's',
  why: null,
  reasons: [],
  risk: 'low',
  projection,
  state: 'pending',
  error: null,
  actor: 'agent',
  undoOf: null,
  createdAt: AT,
  decidedAt: null,
};
const entry = {
  id: 'le',
  at: AT,
  project: 'shop',
  connection: 'g',
  platform: 'google',
  platformLabel: 'Google Ads',
  accountId: 'acc',
  accountName: 'Shop',
  currency: 'usd',
  level: 'campaign',
  entityId: 'e',
  entityName: 'Spring',
  change,
  summary: 's',
  before: null,
  after: { status: 'paused' },
  decision: 'auto',
  why: null,
  projection: null,
  approvalId: null,
  taskId: 'from-entry',
  actor: 'agent',
  undoOf: null,
  undoneBy: null,
  undoable: true,
};
const egress = { id: 4, at: AT, method: 'CONNECT', host: 'x.test', port: 443, allowed: false, reason: 'not allowed' };

const event = (type: string, data: object) => supervisorEventSchema.parse({ seq: 1, at: AT, type, data });

describe('event_task_id', () => {
  it.each([
    ['task.created', { task: taskSample }, 't1'],
    ['step.finished', { step: stepSample }, 't1'],
    ['artifact.added', { artifact: artifactSample }, 't1'],
    ['approval.decided', { approval: approvalSample }, 't1'],
    ['task.follow_ups', { taskId: 't9', followUps: [] }, 't9'],
    ['egress.decision with a task', { record: { ...egress, taskId: 't4' } }, 't4'],
    ['egress.decision without a task', { record: { ...egress, taskId: null } }, undefined],
    ['ads.changed with both a pending change and an entry', { project: 'shop', entry, pending, hold: null }, 'from-pending'],
    ['ads.changed with only an entry', { project: 'shop', entry, pending: null, hold: null }, 'from-entry'],
    ['ads.changed with neither', { project: null, entry: null, pending: null, hold: null }, undefined],
    ['budget.threshold for the day', { scope: 'day', taskId: null, spentUsd: 3, limitUsd: 5 }, undefined],
    ['chat.changed', { chatId: 'c1', change: 'created' }, undefined],
  ])('of %s', (name, data, id) => {
    expect(event_task_id(event(name.split(' ')[0]!, data))).toBe(id);
  });
});

describe('the event vocabulary', () => {
  it('knows the 47 event types and the 28 progress messages', () => {
    expect(new Set(SUPERVISOR_EVENT_TYPES).size).toBe(47);
    expect(progressMessageSchema.options).toHaveLength(28);
  });

  it('fills the defaults of nested progress messages', () => {
    const delegate = progressMessageSchema.parse({ type: 'delegate', id: 'd1', request: { task: 'write tests' } });
    expect(delegate).toEqual({
      type: 'delegate',
      id: 'd1',
      request: { task: 'write tests', difficulty: 'medium', role: 'coder', files: [], acceptance: [] },
    });
  });
});
