import { z } from 'zod';
import { commerceActionKindSchema, commerceActionSchema, commerceActionStatusSchema } from '../records/business';
import {
  calendarEntrySchema,
  emailCampaignSchema,
  emailListSchema,
  paymentRecordKindSchema,
  paymentRecordSchema,
  paymentsAccountSchema,
  paymentsReportSchema,
  paymentsSummarySchema,
  revenueSeriesSchema,
  socialAccountSchema,
  socialMentionSchema,
} from '../records/commerce';
import { dateSchema, dateTimeSchema, trimmedText } from '../records/common';
import { idParams, op, queryInt, timeZoneQuery } from './operation';

// Payments, social posts and mentions, mailing lists and campaigns. Whatever moves
// money, messages customers or publishes waits for an approval unless a rule allows it.

const accountName = z
  .string()
  .regex(/^[a-z0-9][a-z0-9_-]{0,39}$/, 'lowercase letters, digits, "_" and "-"');
const accountQuery = z.object({ account: z.string().optional() });
const limit100 = queryInt(1, 500).default(100);
// Base64 images up to ten per post.
const SOCIAL_POST_BODY_LIMIT = 67_108_864;
const SUBSCRIBERS_BODY_LIMIT = 8_388_608;

export const commerceOperations = {
  listCommerceActions: op({
    method: 'GET',
    path: '/commerce/actions',
    summary: 'Business actions (refunds, posts, replies, campaigns), newest first',
    query: z.object({
      status: commerceActionStatusSchema.optional(),
      kind: commerceActionKindSchema.optional(),
      account: z.string().optional(),
      limit: limit100,
    }),
    response: z.object({ actions: z.array(commerceActionSchema) }),
  }),
  getCommerceAction: op({
    method: 'GET',
    path: '/commerce/actions/:id',
    summary: 'One business action with its full request and result',
    params: idParams,
    response: commerceActionSchema,
  }),
  cancelCommerceAction: op({
    method: 'POST',
    path: '/commerce/actions/:id/cancel',
    summary: 'Cancels an action that has not run yet: waiting for approval or scheduled',
    params: idParams,
    response: commerceActionSchema,
  }),
  commerceCalendar: op({
    method: 'GET',
    path: '/commerce/calendar',
    summary: 'Scheduled and published posts and campaigns by day, for the content calendar',
    query: z.object({ from: dateSchema, to: dateSchema, tz: timeZoneQuery.optional() }),
    response: z.object({ entries: z.array(calendarEntrySchema) }),
  }),
  paymentsSummary: op({
    method: 'GET',
    path: '/payments',
    summary: 'Payment accounts and the headline numbers: MRR, revenue, failed payments, disputes',
    response: paymentsSummarySchema,
  }),
  revenueSeries: op({
    method: 'GET',
    path: '/payments/series',
    summary: 'Revenue, refunds, failed payments and MRR per bucket of a calendar period',
    query: z.object({
      range: z.enum(['day', 'week', 'month', 'year']).default('month'),
      date: dateSchema.optional(),
      bucket: z.enum(['hour', 'day', 'week', 'month']).optional(),
      tz: timeZoneQuery.optional(),
      account: z.string().optional(),
    }),
    response: revenueSeriesSchema,
  }),
  listPaymentRecords: op({
    method: 'GET',
    path: '/payments/records/:kind',
    summary: 'Synced customers, subscriptions, payments, refunds, disputes or payouts',
    params: z.object({ kind: paymentRecordKindSchema }),
    query: z.object({ account: z.string().optional(), status: z.string().max(40).optional(), limit: limit100 }),
    response: z.object({ records: z.array(paymentRecordSchema) }),
  }),
  syncPayments: op({
    method: 'POST',
    path: '/payments/sync',
    summary: 'Reads every payment account (or one) now instead of at the next poll',
    query: accountQuery,
    response: z.object({ accounts: z.array(paymentsAccountSchema) }),
  }),
  requestRefund: op({
    method: 'POST',
    path: '/payments/refunds',
    summary: 'Asks to refund a payment: always waits for a high-risk approval',
    body: z.object({
      account: accountName,
      paymentId: z.string().min(1).max(200),
      amount: z.number().int().positive().max(Number.MAX_SAFE_INTEGER).optional(),
      reason: z.string().trim().max(500).optional(),
    }),
    response: commerceActionSchema,
  }),
  requestCancelSubscription: op({
    method: 'POST',
    path: '/payments/cancellations',
    summary: 'Asks to cancel a subscription: always waits for a high-risk approval',
    body: z.object({
      account: accountName,
      subscriptionId: z.string().min(1).max(200),
      when: z.enum(['period_end', 'now']).default('period_end'),
    }),
    response: commerceActionSchema,
  }),
  requestRetryPayment: op({
    method: 'POST',
    path: '/payments/retries',
    summary: 'Asks to collect a failed invoice again: always waits for approval',
    body: z.object({ account: accountName, invoiceId: z.string().min(1).max(200) }),
    response: commerceActionSchema,
  }),
  createPaymentsReport: op({
    method: 'POST',
    path: '/payments/reports',
    summary: 'Writes a revenue report now, as a task artifact',
    body: z.object({ period: z.enum(['daily', 'weekly']).default('daily') }),
    response: paymentsReportSchema,
  }),
  listPaymentsReports: op({
    method: 'GET',
    path: '/payments/reports',
    summary: 'Revenue reports written so far, newest first',
    response: z.object({ reports: z.array(paymentsReportSchema) }),
  }),
  listSocialAccounts: op({
    method: 'GET',
    path: '/social/accounts',
    summary: 'Connected social accounts, their limits and per-project rules',
    response: z.object({ accounts: z.array(socialAccountSchema) }),
  }),
  createSocialPost: op({
    method: 'POST',
    path: '/social/posts',
    summary:
      'A post (with images, now or scheduled) to one or more accounts; each waits for approval unless a rule allows it',
    body: z.object({
      accounts: z.array(accountName).min(1).max(10),
      text: z.string().max(63_206),
      images: z
        .array(
          z.object({
            name: z.string().min(1).max(255),
            mediaType: z.string().min(1).max(100),
            dataBase64: z.base64(),
            alt: z.string().max(2000).optional(),
          }),
        )
        .max(10)
        .default([]),
      scheduledAt: dateTimeSchema.optional(),
    }),
    response: z.object({ actions: z.array(commerceActionSchema) }),
    bodyLimit: SOCIAL_POST_BODY_LIMIT,
  }),
  listSocialMentions: op({
    method: 'GET',
    path: '/social/mentions',
    summary: 'Mentions and comments read from the accounts, newest first',
    query: z.object({
      account: z.string().optional(),
      status: z.enum(['open', 'replied', 'dismissed', 'all']).default('open'),
      limit: limit100,
    }),
    response: z.object({ mentions: z.array(socialMentionSchema) }),
  }),
  replyToMention: op({
    method: 'POST',
    path: '/social/mentions/:id/reply',
    summary: 'A reply to a mention or comment; waits for approval unless a rule allows it',
    params: idParams,
    body: z.object({ text: trimmedText(10_000) }),
    response: commerceActionSchema,
  }),
  dismissMention: op({
    method: 'POST',
    path: '/social/mentions/:id/dismiss',
    summary: 'Takes a mention off the inbox without replying',
    params: idParams,
    response: socialMentionSchema,
  }),
  pollSocial: op({
    method: 'POST',
    path: '/social/poll',
    summary: 'Reads mentions and comments now instead of at the next poll',
    query: accountQuery,
    response: z.object({ accounts: z.array(socialAccountSchema) }),
  }),
  listEmailLists: op({
    method: 'GET',
    path: '/email/lists',
    summary: 'Mailing lists with subscriber counts',
    response: z.object({ lists: z.array(emailListSchema) }),
  }),
  createEmailList: op({
    method: 'POST',
    path: '/email/lists',
    summary: 'A new, empty mailing list',
    body: z.object({ name: trimmedText(100) }),
    response: emailListSchema,
  }),
  addEmailSubscribers: op({
    method: 'POST',
    path: '/email/lists/:id/subscribers',
    summary: 'Adds people who agreed to get mail; anyone who unsubscribed is never re-added',
    params: idParams,
    body: z.object({
      subscribers: z
        .array(z.object({ email: z.email(), name: z.string().trim().max(200).optional() }))
        .min(1)
        .max(10_000),
    }),
    response: z.object({
      added: z.number().int().min(0),
      skipped: z.number().int().min(0),
      list: emailListSchema,
    }),
    bodyLimit: SUBSCRIBERS_BODY_LIMIT,
  }),
  unsubscribeEmail: op({
    method: 'POST',
    path: '/email/unsubscribe',
    summary: 'Unsubscribes an address from one list or all',
    body: z.object({ email: z.email(), list: z.string().optional() }),
    response: z.object({ lists: z.array(emailListSchema) }),
  }),
  listEmailCampaigns: op({
    method: 'GET',
    path: '/email/campaigns',
    summary: 'Campaigns and newsletters, newest first',
    response: z.object({ campaigns: z.array(emailCampaignSchema) }),
  }),
  createEmailCampaign: op({
    method: 'POST',
    path: '/email/campaigns',
    summary: 'A campaign to a list; it is sent only once approved',
    body: z.object({
      name: trimmedText(200),
      listId: z.string().min(1),
      mailbox: z.string().min(1),
      subject: trimmedText(300),
      body: trimmedText(100_000),
      scheduledAt: dateTimeSchema.optional(),
    }),
    response: emailCampaignSchema,
  }),
  getEmailCampaign: op({
    method: 'GET',
    path: '/email/campaigns/:id',
    summary: 'One campaign and how far its sending got',
    params: idParams,
    response: emailCampaignSchema,
  }),
} as const;
