import { z } from 'zod';
import { commerceActionKindSchema, commerceActionStatusSchema } from './business';
import { countSchema, dateSchema, dateTimeSchema, nullableDateTime, nullableText } from './common';

// Payments, social accounts and mentions, mailing lists and campaigns. Payment
// amounts are in minor units of their currency.

const amount = z.number().int();

export const paymentsAccountSchema = z.object({
  name: z.string(),
  provider: z.enum(['stripe', 'paddle']),
  repo: z.string(),
  currency: z.string(),
  live: z.boolean().nullable(),
  writes: z.boolean(),
  capabilities: z.object({
    payouts: z.boolean(),
    disputes: z.boolean(),
    refund: z.boolean(),
    cancelSubscription: z.boolean(),
    retryPayment: z.boolean(),
  }),
  accountName: nullableText,
  lastSyncAt: nullableDateTime,
  lastError: nullableText,
  pollMinutes: countSchema,
  missing: z.array(z.string()).optional(),
});
export type PaymentsAccount = z.infer<typeof paymentsAccountSchema>;

export const paymentsSummarySchema = z.object({
  accounts: z.array(paymentsAccountSchema),
  currency: z.string(),
  mrr: amount,
  activeSubscriptions: countSchema,
  trialing: countSchema,
  customers: countSchema,
  revenue30d: amount,
  refunds30d: amount,
  net30d: amount,
  failed24h: countSchema,
  failed7d: countSchema,
  openDisputes: countSchema,
  churn30d: z.number().nullable(),
  otherCurrencies: z.array(z.object({ currency: z.string(), revenue30d: amount })),
});
export type PaymentsSummary = z.infer<typeof paymentsSummarySchema>;

const revenueAmountSchema = z.object({
  gross: amount,
  refunds: amount,
  disputes: amount,
  net: amount,
  payments: countSchema,
  failed: countSchema,
  newCustomers: countSchema,
  newSubscriptions: countSchema,
  endedSubscriptions: countSchema,
});
export type RevenueAmount = z.infer<typeof revenueAmountSchema>;

export const calendarRangeSchema = z.object({
  period: z.enum(['day', 'week', 'month', 'year']),
  from: z.string(),
  to: z.string(),
  start: dateTimeSchema,
  end: dateTimeSchema,
  tz: z.string(),
});

export const revenueSeriesSchema = z.object({
  currency: z.string(),
  range: calendarRangeSchema,
  bucket: z.enum(['hour', 'day', 'week', 'month']),
  buckets: z.array(
    z.object({
      label: z.string(),
      start: dateTimeSchema,
      end: dateTimeSchema,
      amount: revenueAmountSchema,
      mrr: amount,
    }),
  ),
  total: revenueAmountSchema,
  previous: z.object({ from: z.string(), to: z.string(), total: revenueAmountSchema }),
  mrr: z.object({ start: amount, end: amount }),
  churn: z.object({ subscriptions: z.number().nullable(), revenue: z.number().nullable() }),
});
export type RevenueSeries = z.infer<typeof revenueSeriesSchema>;

export const paymentRecordKindSchema = z.enum([
  'customers',
  'subscriptions',
  'payments',
  'refunds',
  'disputes',
  'payouts',
]);

export const paymentRecordSchema = z.object({
  account: z.string(),
  kind: paymentRecordKindSchema,
  id: z.string(),
  status: nullableText,
  amount: amount.nullable(),
  currency: nullableText,
  createdAt: dateTimeSchema,
  data: z.record(z.string(), z.unknown()),
});
export type PaymentRecord = z.infer<typeof paymentRecordSchema>;

const platformSchema = z.enum(['bluesky', 'x', 'linkedin', 'facebook', 'instagram']);
const askOrAuto = z.enum(['ask', 'auto']);

export const socialAccountSchema = z.object({
  name: z.string(),
  platform: platformSchema,
  repo: z.string(),
  handle: nullableText,
  post: askOrAuto,
  reply: askOrAuto,
  limits: z.object({
    maxText: countSchema,
    maxImages: countSchema,
    maxImageBytes: countSchema,
    imageRequired: z.boolean(),
    replies: z.boolean(),
  }),
  lastPollAt: nullableDateTime,
  lastError: nullableText,
  missing: z.array(z.string()).optional(),
});
export type SocialAccount = z.infer<typeof socialAccountSchema>;

export const socialMentionSchema = z.object({
  id: z.string(),
  account: z.string(),
  platform: platformSchema,
  kind: z.enum(['mention', 'comment', 'reply']),
  authorName: z.string(),
  authorId: z.string(),
  text: z.string(),
  url: nullableText,
  createdAt: dateTimeSchema,
  receivedAt: dateTimeSchema,
  status: z.enum(['open', 'replied', 'dismissed']),
  replyActionId: nullableText,
});
export type SocialMention = z.infer<typeof socialMentionSchema>;

export const emailListSchema = z.object({
  id: z.string(),
  name: z.string(),
  subscribers: countSchema,
  unsubscribed: countSchema,
  createdAt: dateTimeSchema,
});
export type EmailList = z.infer<typeof emailListSchema>;

export const emailCampaignSchema = z.object({
  id: z.string(),
  name: z.string(),
  listId: z.string(),
  listName: z.string(),
  mailbox: z.string(),
  subject: z.string(),
  body: z.string(),
  status: z.enum(['awaiting_approval', 'scheduled', 'sending', 'sent', 'failed', 'rejected', 'cancelled']),
  scheduledAt: nullableDateTime,
  recipients: countSchema,
  sent: countSchema,
  failed: countSchema,
  actionId: z.string(),
  createdAt: dateTimeSchema,
});
export type EmailCampaign = z.infer<typeof emailCampaignSchema>;

export const calendarEntrySchema = z.object({
  actionId: z.string(),
  kind: commerceActionKindSchema,
  account: z.string(),
  channel: z.string(),
  at: dateTimeSchema,
  day: dateSchema,
  status: commerceActionStatusSchema,
  title: z.string(),
  url: nullableText,
});
export type CalendarEntry = z.infer<typeof calendarEntrySchema>;

export const paymentsReportSchema = z.object({
  taskId: z.string(),
  period: z.enum(['daily', 'weekly']),
  from: z.string(),
  to: z.string(),
  createdAt: dateTimeSchema,
});
export type PaymentsReport = z.infer<typeof paymentsReportSchema>;
