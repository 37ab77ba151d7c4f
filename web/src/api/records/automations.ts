import { z } from 'zod';
import { countSchema, dateTimeSchema, nullableDateTime, nullableText, positiveIntSchema } from './common';

const authResultSchema = z
  .enum(['pass', 'fail', 'softfail', 'neutral', 'none', 'temperror', 'permerror', 'policy'])
  .nullable();

export const emailSummarySchema = z.object({
  mailbox: z.string(),
  folder: z.string(),
  uid: z.number().int().nullable(),
  messageId: nullableText,
  from: nullableText,
  fromName: nullableText,
  to: z.array(z.string()),
  cc: z.array(z.string()),
  subject: z.string(),
  date: nullableText,
  size: countSchema,
  attachments: z.array(z.object({ name: z.string(), contentType: z.string(), size: countSchema })),
  auth: z.object({
    spf: authResultSchema,
    dkim: authResultSchema,
    dmarc: authResultSchema,
    dmarcDomain: nullableText,
    trusted: z.boolean(),
  }),
  list: z.boolean(),
  autoReply: z.boolean(),
});
export type EmailSummary = z.infer<typeof emailSummarySchema>;

const gateSchema = z.object({ allowed: z.boolean(), detail: z.string() });
const conditionResultSchema = z.object({
  condition: z.string(),
  passed: z.boolean(),
  detail: nullableText,
});
const actionTypeSchema = z.enum([
  'task',
  'playbook',
  'command',
  'reply',
  'forward',
  'notify',
  'mark',
  'move',
  'ticket',
]);

export const automationRunSchema = z.object({
  id: z.string(),
  automation: z.string(),
  trigger: z.literal('email'),
  status: z.enum([
    'not_matched',
    'limited',
    'running',
    'queued',
    'waiting',
    'done',
    'failed',
    'interrupted',
  ]),
  reason: nullableText,
  email: emailSummarySchema,
  gate: gateSchema,
  conditions: z.array(conditionResultSchema),
  actions: z.array(
    z.object({
      index: countSchema,
      type: actionTypeSchema,
      status: z.enum(['pending', 'running', 'done', 'skipped', 'failed', 'waiting', 'interrupted']),
      detail: nullableText,
      taskId: nullableText,
      approvalId: nullableText,
    }),
  ),
  taskId: nullableText,
  tasksCreated: countSchema,
  createdAt: dateTimeSchema,
  updatedAt: dateTimeSchema,
});
export type AutomationRun = z.infer<typeof automationRunSchema>;

export const automationSchema = z.object({
  name: z.string(),
  description: nullableText,
  trigger: z.object({
    type: z.literal('email'),
    mailbox: z.string(),
    folders: z.array(z.string()),
    senders: z.array(z.string()),
    anySender: z.boolean(),
    requireDmarc: z.boolean(),
  }),
  conditions: z.array(z.string()),
  actions: z.array(
    z.object({
      type: actionTypeSchema,
      summary: z.string(),
      send: z.enum(['ask', 'auto']).nullable().default(null),
    }),
  ),
  limits: z.object({
    perHour: countSchema,
    perSenderPerHour: countSchema,
    tasksPerDay: countSchema,
    maxEmailKb: positiveIntSchema,
    maxAttachmentKb: positiveIntSchema,
  }),
  paused: z.boolean(),
  pauseReason: nullableText,
  pausedBy: nullableText.default(null),
  pausedAt: nullableDateTime,
  lastRunAt: nullableDateTime,
  recentRuns: z.array(automationRunSchema),
});
export type Automation = z.infer<typeof automationSchema>;

export const testAutomationBodySchema = z.union([
  z.strictObject({ raw: z.string().min(1).max(10_485_760) }),
  z.strictObject({ recent: z.number().int().min(1).max(20) }),
]);
export type TestAutomationBody = z.infer<typeof testAutomationBodySchema>;

export const automationTestResultSchema = z.object({
  email: emailSummarySchema,
  gate: gateSchema,
  conditions: z.array(conditionResultSchema),
  matched: z.boolean(),
  limit: nullableText,
  actions: z.array(
    z.object({ type: actionTypeSchema, summary: z.string(), preview: z.string(), skip: nullableText }),
  ),
});

export const mailboxSchema = z.object({
  name: z.string(),
  address: z.string(),
  imapHost: z.string(),
  smtpHost: z.string(),
  connected: z.boolean(),
  folders: z.array(
    z.object({
      folder: z.string(),
      connected: z.boolean(),
      idle: z.boolean(),
      lastCheckAt: nullableDateTime,
      error: nullableText,
    }),
  ),
  automations: z.array(z.string()),
  auth: z.enum(['password', 'oauth']).default('password'),
  oauth: z
    .object({
      provider: z.enum(['google', 'microsoft']),
      clientId: z.string(),
      signedIn: z.boolean(),
      account: nullableText,
      scopes: z.array(z.string()),
      accessTokenExpiresAt: nullableDateTime,
      refreshable: z.boolean(),
      signedInAt: nullableDateTime,
      lastRefreshAt: nullableDateTime,
      lastError: nullableText,
    })
    .nullable()
    .default(null),
  checks: z
    .array(
      z.object({
        id: z.string(),
        state: z.enum(['yes', 'some', 'no', 'unchecked', 'unknown']),
        detail: z.string(),
      }),
    )
    .optional(),
  checkedAt: nullableDateTime.optional(),
});
export type Mailbox = z.infer<typeof mailboxSchema>;
