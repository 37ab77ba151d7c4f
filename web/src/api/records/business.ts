import { z } from 'zod';
import { countSchema, dateTimeSchema, nullableDateTime, nullableText, riskSchema } from './common';

export const micros = countSchema;
const levelSchema = z.enum(['campaign', 'ad_group', 'ad']);

export const adsChangeSchema = z.discriminatedUnion('kind', [
  z.object({ kind: z.literal('set_budget'), level: levelSchema, entityId: z.string(), amountMicros: micros }),
  z.object({ kind: z.literal('set_bid'), level: levelSchema, entityId: z.string(), amountMicros: micros }),
  z.object({
    kind: z.literal('set_status'),
    level: levelSchema,
    entityId: z.string(),
    status: z.enum(['enabled', 'paused']),
  }),
  z.object({ kind: z.literal('create_campaign'), spec: z.record(z.string(), z.unknown()) }),
  z.object({
    kind: z.literal('set_targeting'),
    level: levelSchema,
    entityId: z.string(),
    targeting: z.record(z.string(), z.unknown()),
  }),
]);
export type AdsChange = z.infer<typeof adsChangeSchema>;

export const adsProjectionSchema = z.object({
  currency: z.string(),
  dailyBefore: micros,
  dailyAfter: micros,
  dailyCap: micros.nullable(),
  monthBefore: micros,
  monthAfter: micros,
  monthlyCap: micros.nullable(),
  spendToday: micros,
  spendMonth: micros,
  unconverted: z.array(z.string()),
  estimated: z.boolean(),
});

export const adsPendingChangeSchema = z.object({
  id: z.string(),
  taskId: z.string(),
  approvalId: z.string(),
  project: z.string(),
  connection: z.string(),
  accountId: z.string(),
  change: adsChangeSchema,
  summary: z.string(),
  why: nullableText,
  reasons: z.array(z.string()),
  risk: riskSchema,
  projection: adsProjectionSchema,
  state: z.enum(['pending', 'applied', 'rejected', 'failed']),
  error: nullableText,
  actor: z.string(),
  undoOf: nullableText,
  createdAt: dateTimeSchema,
  decidedAt: nullableDateTime,
});
export type AdsPendingChange = z.infer<typeof adsPendingChangeSchema>;

const adsValueSchema = z.union([
  z.strictObject({ budgetMicros: micros }),
  z.strictObject({ bidMicros: micros }),
  z.strictObject({ status: z.enum(['enabled', 'paused']) }),
  z.strictObject({ targeting: z.record(z.string(), z.unknown()) }),
  z.strictObject({ created: z.unknown() }),
]);

export const adsLedgerEntrySchema = z.object({
  id: z.string(),
  at: dateTimeSchema,
  project: z.string(),
  connection: z.string(),
  platform: z.string(),
  platformLabel: z.string(),
  accountId: z.string(),
  accountName: z.string(),
  currency: z.string(),
  level: levelSchema,
  entityId: z.string(),
  entityName: z.string(),
  change: adsChangeSchema,
  summary: z.string(),
  before: adsValueSchema.nullable(),
  after: adsValueSchema,
  decision: z.enum(['auto', 'approved', 'pause_all', 'undo']),
  why: nullableText,
  projection: adsProjectionSchema.nullable(),
  approvalId: nullableText,
  taskId: nullableText,
  actor: z.string(),
  undoOf: nullableText,
  undoneBy: nullableText,
  undoable: z.boolean(),
  levelRule: z.enum(['semi-auto', 'full-auto']).optional(),
});
export type AdsLedgerEntry = z.infer<typeof adsLedgerEntrySchema>;

export const adsHoldSchema = z.object({
  engaged: z.boolean(),
  at: nullableDateTime,
  by: nullableText,
  projects: z.array(z.string()),
});
export type AdsHold = z.infer<typeof adsHoldSchema>;

export const commerceActionKindSchema = z.enum([
  'payments.refund',
  'payments.cancel_subscription',
  'payments.retry',
  'social.post',
  'social.reply',
  'email.campaign',
]);

export const commerceActionStatusSchema = z.enum([
  'awaiting_approval',
  'scheduled',
  'running',
  'done',
  'failed',
  'rejected',
  'cancelled',
]);

export const commerceActionSchema = z.object({
  id: z.string(),
  kind: commerceActionKindSchema,
  account: z.string(),
  repo: z.string(),
  status: commerceActionStatusSchema,
  risk: riskSchema,
  summary: z.string(),
  payload: z.record(z.string(), z.unknown()),
  scheduledAt: nullableDateTime,
  approvedBy: nullableText,
  approvalId: nullableText,
  taskId: z.string(),
  createdAt: dateTimeSchema,
  doneAt: nullableDateTime,
  result: z.object({ id: nullableText, url: nullableText, detail: z.string() }).nullable(),
  error: nullableText,
  requestedBy: z.string(),
});
export type CommerceAction = z.infer<typeof commerceActionSchema>;

export const spendPeriodSchema = z.enum(['day', 'week', 'month', 'total']);
export const fundingSchema = z.discriminatedUnion('kind', [
  z.object({ kind: z.literal('account') }),
  z.object({ kind: z.literal('virtual_card') }),
  z.object({ kind: z.literal('card'), card: z.string() }),
]);

export const businessRequestSchema = z.object({
  id: z.string(),
  repo: z.string(),
  kind: z.enum(['funds', 'access', 'signup', 'hire']),
  status: z.enum(['pending', 'approved', 'rejected', 'done', 'withdrawn']),
  title: z.string(),
  plan: z.string(),
  budget: z
    .object({ amountMicros: micros, currency: z.string(), period: spendPeriodSchema, endsAt: dateTimeSchema })
    .nullable(),
  accounts: z.array(z.string()),
  scope: z.object({
    connections: z.array(z.string()).default([]),
    actions: z.array(z.string()).default([]),
  }),
  metric: z.string(),
  reviewAt: dateTimeSchema,
  style: z.enum(['auto', 'per_spend', 'propose']),
  funding: fundingSchema,
  details: z.record(z.string(), z.unknown()),
  risk: riskSchema,
  opportunityId: nullableText,
  approvalId: nullableText,
  taskId: nullableText,
  grantId: nullableText,
  requestedBy: z.string(),
  createdAt: dateTimeSchema,
  decidedAt: nullableDateTime,
  decidedBy: nullableText,
  reason: nullableText,
  outcome: nullableText,
});
export type BusinessRequest = z.infer<typeof businessRequestSchema>;
