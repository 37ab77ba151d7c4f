import { z } from 'zod';
import { businessRequestSchema, fundingSchema, spendPeriodSchema } from '../records/business';
import { businessServiceSchema } from '../records/business-services';
import {

  currencyInputSchema,
  dateTimeSchema,
  idSchema,
  jsonValueSchema,
  microsInputSchema,
  riskSchema,
  trimmedText,
  webUrlSchema,
} from '../records/common';
import {
  approvalLevelSchema,
  autonomyScheduleSchema,
  businessActionRecordSchema,
  businessConnectionSchema,
  businessCrewSchema,
  businessHomeSchema,
  businessProfileSchema,
  businessSignInSchema,
  connectionTestSchema,
  fundingRecordSchema,
  grantSchema,
  importantKindSchema,
  ledgerEntrySchema,
  opportunitySchema,
  siteTrafficSchema,
  storedCardSchema,
} from '../records/funds';
import { idParams, ids, op, queryBool, queryInt } from './operation';

// Connected business accounts, research and requests, grants and their ledger,
// autonomy, funding, approval levels and business crews.

const connectionId = z
  .string()
  .regex(
    /^[a-z0-9][a-z0-9_-]{0,39}$/,
    'lowercase letters, digits, "-" and "_" (ADR-0081: config account names fit too)',
  );
const repoParams = z.object({ repo: idSchema });
const repoText = z.string().min(1).max(200);
const repoQuery = { repo: repoText.optional() };
const reasonBody = z.object({ reason: z.string().trim().max(500).optional() });
const shortText = trimmedText(200);
const money = z.object({ amountMicros: microsInputSchema, currency: currencyInputSchema });
const connectReply = z.object({ connection: businessConnectionSchema, test: connectionTestSchema.nullable() });

// Card numbers are typed with blanks or dashes between the groups.
export const cardNumberSchema = z
  .string()
  .transform((text) => text.replace(/[\s-]/g, ''))
  .pipe(z.string().regex(/^\d{12,19}$/, 'a card number of 12 to 19 digits'));

/** The end, pool and currency a level that lets actions run alone needs. */
const levelTerms = {
  endsAt: dateTimeSchema.nullable(),
  poolMicros: microsInputSchema,
  currency: currencyInputSchema,
};
const levelConfirm = z.object({
  level: z.enum(['semi_auto', 'full_auto']),
  ...levelTerms,
});
export const approvalLevelRequestSchema = z.discriminatedUnion('level', [
  z.object({ level: z.literal('ask_first') }),
  z.object({
    level: z.literal('semi_auto'),
    important: z.array(importantKindSchema).max(importantKindSchema.options.length),
    spendOverMicros: microsInputSchema.nullable().optional(),
    ...levelTerms,
    confirm: levelConfirm,
  }),
  z.object({ level: z.literal('full_auto'), ...levelTerms, confirm: levelConfirm }),
]);
export type ApprovalLevelRequest = z.input<typeof approvalLevelRequestSchema>;

const limitsFields = {
  refundLimitMicros: microsInputSchema,
  refundCurrency: currencyInputSchema.nullable(),
  refundDailyMax: z.number().int().min(0).max(20),
  emailDailyRecipients: z.number().int().min(0).max(2000),
};
export const businessLimitsRequestSchema = z
  .object({
    ...limitsFields,
    dnsEditsWithoutAsking: z.boolean().default(false),
    fileOverwritesWithoutAsking: z.boolean().default(false),
    confirm: z
      .object({
        ...limitsFields,
        dnsEditsWithoutAsking: z.boolean().optional(),
        fileOverwritesWithoutAsking: z.boolean().optional(),
      })
      .optional(),
    typedRepo: z.string().max(200).optional(),
    phoneProof: z.object({ at: dateTimeSchema, signature: z.string().min(1).max(4096) }).optional(),
  })
  .refine((b) => b.refundLimitMicros === 0 || b.refundCurrency !== null, {
    message: 'A refund limit needs its currency',
    path: ['refundCurrency'],
  });

const budgetInput = money.extend({ period: spendPeriodSchema, endsAt: dateTimeSchema });
const scopeInput = z.object({
  connections: z.array(z.string().min(1).max(64)).max(50).default([]),
  actions: z.array(z.string().min(1).max(64)).max(100).default([]),
});
const requestStyle = z.enum(['auto', 'per_spend', 'propose']);
// The members of a request its caller sets; the Supervisor fills in the rest.
const requestFields = {
  repo: repoText,
  title: shortText,
  plan: trimmedText(8000),
  accounts: z.array(z.string().min(1).max(64)).max(20).optional(),
  metric: z.string().trim().max(500).optional(),
  reviewAt: dateTimeSchema.optional(),
  details: z.record(z.string(), jsonValueSchema).optional(),
  risk: riskSchema.optional(),
  opportunityId: z.string().min(1).optional(),
};
export const businessRequestBodySchema = z.discriminatedUnion('kind', [
  z.object({
    kind: z.literal('funds'),
    ...requestFields,
    budget: budgetInput,
    scope: scopeInput,
    style: requestStyle,
    funding: fundingSchema.optional(),
  }),
  z.object({
    kind: z.literal('access'),
    ...requestFields,
    scope: scopeInput,
    style: requestStyle.optional(),
    endsAt: dateTimeSchema,
  }),
  z.object({
    kind: z.literal('signup'),
    ...requestFields,
    service: trimmedText(100),
    url: webUrlSchema.optional(),
    budget: budgetInput.optional(),
  }),
  z.object({
    kind: z.literal('hire'),
    ...requestFields,
    brief: trimmedText(8000),
    deliverable: trimmedText(2000),
    platform: trimmedText(100).optional(),
    person: trimmedText(200).optional(),
    budget: budgetInput,
  }),
]);

export const businessCrewActionSchema = z.discriminatedUnion('action', [
  z.object({ action: z.literal('start') }),
  z.object({ action: z.literal('change'), message: trimmedText(4000) }),
  z.object({
    action: z.literal('allocate'),
    split: z.enum(['shared', 'fixed']),
    allocations: z.record(z.string(), microsInputSchema),
  }),
  z.object({ action: z.literal('stop_helper'), id: z.string().min(1) }),
  z.object({ action: z.literal('stop') }),
]);

const profileText = (max: number) => z.string().trim().max(max);
const profileItem = trimmedText(200);

export const businessOperations = {
  listBusinessServices: op({
    method: 'GET',
    path: '/business/services',
    summary: 'The business services Vantrel can connect, with their actions',
    response: z.object({ services: z.array(businessServiceSchema) }),
  }),
  listBusinessConnections: op({
    method: 'GET',
    path: '/business/connections',
    summary: 'Connected business accounts; never their credentials',
    response: z.object({ connections: z.array(businessConnectionSchema) }),
  }),
  addBusinessConnection: op({
    method: 'POST',
    path: '/business/connections',
    summary:
      'Connects an account: a token goes to the vault and is tested at once; an OAuth service then signs in',
    body: z.object({
      service: z.string().min(1).max(40),
      id: connectionId.optional(),
      label: trimmedText(80).optional(),
      token: z.string().trim().min(8).max(4096).optional(),
      projects: z.array(z.string().min(1).max(200)).max(100).optional(),
      options: z.record(z.string(), z.string().max(200)).optional(),
    }),
    response: connectReply,
  }),
  testBusinessConnection: op({
    method: 'POST',
    path: '/business/connections/:id/test',
    summary: "Runs the connection's read-only test call now",
    params: idParams,
    response: connectionTestSchema,
  }),
  removeBusinessConnection: op({
    method: 'DELETE',
    path: '/business/connections/:id',
    summary: 'Disconnects an account and deletes its credential from the vault',
    params: idParams,
    response: z.object({ removed: z.boolean() }),
  }),
  getBusinessAccount: op({
    method: 'GET',
    path: '/business/accounts/:id',
    summary:
      'An app-made payments, social, campaigns or ads account as its edit form shows it; secrets only as set or not',
    params: idParams,
    response: z.object({
      id: z.string(),
      service: z.string(),
      provider: z.string(),
      values: z.record(z.string(), z.string()),
      // Only whether each secret is set: a stored secret never comes back out.
      secrets: z.record(z.string(), z.boolean()),
    }),
  }),
  saveBusinessAccount: op({
    method: 'PUT',
    path: '/business/accounts/:id',
    summary:
      'Adds or edits a payments, social, campaigns or ads account: secrets to the vault, the rest to settings.json, live at once, then its read-only test',
    params: idParams,
    body: z.object({
      service: z.string().min(1).max(40),
      provider: z.string().min(1).max(40),
      values: z.record(z.string(), z.string().max(2000)).default({}),
      secrets: z.partialRecord(z.enum(['token', 'developer_token', 'client_secret']), z.string().max(4096)).default({}),
    }),
    response: connectReply,
  }),
  startBusinessSignIn: op({
    method: 'POST',
    path: '/business/connections/:id/sign-in',
    summary: "Starts an OAuth sign-in with the user's own app",
    params: idParams,
    response: businessSignInSchema,
  }),
  getBusinessSignIn: op({
    method: 'GET',
    path: '/business/connections/:id/sign-in/:signIn',
    summary: 'A sign-in in progress',
    params: ids('id', 'signIn'),
    response: businessSignInSchema,
  }),
  finishBusinessSignIn: op({
    method: 'POST',
    path: '/business/connections/:id/sign-in/:signIn/finish',
    summary: 'Finishes a sign-in with the address the browser ended on (no loopback reachable)',
    params: ids('id', 'signIn'),
    body: z.object({ redirectUrl: z.string().min(10).max(8000) }),
    response: businessSignInSchema,
  }),
  runBusinessAction: op({
    method: 'POST',
    path: '/business/actions',
    summary:
      'Runs a read, or plans a write that waits for a business_action approval unless a project rule allows it',
    body: z.object({
      connection: connectionId,
      action: z.string().min(1).max(64),
      args: z.record(z.string(), jsonValueSchema).default({}),
      repo: repoText.optional(),
    }),
    response: z.discriminatedUnion('kind', [
      z.object({ kind: z.literal('read'), output: z.string(), data: jsonValueSchema }),
      z.object({
        kind: z.literal('write'),
        status: z.string(),
        approvalId: z.string().nullable(),
        taskId: z.string().nullable(),
        plan: jsonValueSchema,
        detail: z.string(),
      }),
    ]),
  }),
  listBusinessActions: op({
    method: 'GET',
    path: '/business/actions',
    summary: 'The audit trail of business actions, newest first',
    query: z.object({ limit: queryInt(1, 500).default(50) }),
    response: z.object({ actions: z.array(businessActionRecordSchema) }),
  }),
  listReports: op({
    method: 'GET',
    path: '/reports',
    summary: 'Configured reports and the schedules that run them',
    response: z.object({
      reports: z.array(
        z.object({
          name: z.string(),
          title: z.string(),
          repo: z.string(),
          period: z.string(),
          sources: z.array(z.string()),
          schedules: z.array(z.string()),
        }),
      ),
    }),
  }),
  runReport: op({
    method: 'POST',
    path: '/reports/:name/run',
    summary: 'Runs a report now: artifacts, notice, notifiers and channels, alerts',
    params: z.object({ name: idSchema }),
    response: z.object({
      report: z.string(),
      taskId: z.string(),
      title: z.string(),
      summary: z.string(),
      alerts: z.array(z.string()),
      errors: z.array(z.string()),
      artifacts: z.array(z.object({ id: z.string(), name: z.string(), mediaType: z.string() })),
    }),
  }),
  listBusinessProfiles: op({
    method: 'GET',
    path: '/business/profiles',
    summary: "Every project's business profile",
    response: z.object({ profiles: z.array(businessProfileSchema) }),
  }),
  getBusinessProfile: op({
    method: 'GET',
    path: '/business/profiles/:repo',
    summary: "A project's business profile: what it is, goals, KPIs and constraints",
    params: repoParams,
    response: businessProfileSchema,
  }),
  updateBusinessProfile: op({
    method: 'PUT',
    path: '/business/profiles/:repo',
    summary: "Edits a project's business profile; agents read it on their next run",
    params: repoParams,
    body: z
      .object({
        name: profileText(120),
        description: profileText(4000),
        audience: profileText(2000),
        goals: z.array(profileItem).max(20),
        kpis: z
          .array(z.object({ name: profileItem, target: z.string().trim().max(200).optional() }))
          .max(20),
        brand: profileText(2000),
        legal: profileText(2000),
        noGo: z.array(profileItem).max(30),
        links: z.array(webUrlSchema.max(500)).max(20),
      })
      .partial(),
    response: businessProfileSchema,
  }),
  listOpportunities: op({
    method: 'GET',
    path: '/business/opportunities',
    summary: 'Ranked opportunities from research, newest run first',
    query: z.object({
      ...repoQuery,
      status: z.enum(['new', 'requested', 'dismissed']).optional(),
      limit: queryInt(1, 200).default(50),
    }),
    response: z.object({ opportunities: z.array(opportunitySchema) }),
  }),
  dismissOpportunity: op({
    method: 'POST',
    path: '/business/opportunities/:id/dismiss',
    summary: 'Sets an opportunity aside; the loop will not request it',
    params: idParams,
    response: opportunitySchema,
  }),
  requestOpportunity: op({
    method: 'POST',
    path: '/business/opportunities/:id/request',
    summary:
      "Files the request an opportunity needs (funds, access, sign-up or hire) as a business_request approval, from the opportunity's own numbers",
    params: idParams,
    body: z.object({ style: requestStyle.optional() }),
    response: businessRequestSchema,
  }),
  runBusinessResearch: op({
    method: 'POST',
    path: '/business/research/:repo',
    summary: "Runs the research playbook for a project now; its report lands as the task's files",
    params: repoParams,
    response: z.object({ taskId: z.string() }),
  }),
  listBusinessRequests: op({
    method: 'GET',
    path: '/business/requests',
    summary: 'Requests for funds, access, sign-ups and hires, newest first',
    query: z.object({
      ...repoQuery,
      status: z.enum(['pending', 'approved', 'rejected', 'done', 'withdrawn']).optional(),
      limit: queryInt(1, 200).default(50),
    }),
    response: z.object({ requests: z.array(businessRequestSchema) }),
  }),
  createBusinessRequest: op({
    method: 'POST',
    path: '/business/requests',
    summary: 'Files a request; it waits for a business_request approval and never approves itself',
    body: businessRequestBodySchema,
    response: businessRequestSchema,
  }),
  completeBusinessRequest: op({
    method: 'POST',
    path: '/business/requests/:id/complete',
    summary:
      'Marks an approved sign-up or hire as carried out by the user, with what it cost (recorded in the ledger as spent outside Vantrel)',
    params: idParams,
    body: z.object({
      note: z.string().trim().max(2000).default(''),
      cost: money.optional(),
      connection: z.string().min(1).max(64).optional(),
    }),
    response: businessRequestSchema,
  }),
  withdrawBusinessRequest: op({
    method: 'POST',
    path: '/business/requests/:id/withdraw',
    summary: 'Withdraws a pending request (its approval is rejected)',
    params: idParams,
    response: businessRequestSchema,
  }),
  listGrants: op({
    method: 'GET',
    path: '/business/grants',
    summary: 'Grants with what is spent and left in the current period',
    query: z.object({ ...repoQuery, all: queryBool.default('false') }),
    response: z.object({ grants: z.array(grantSchema) }),
  }),
  getGrant: op({
    method: 'GET',
    path: '/business/grants/:id',
    summary: 'One grant and its ledger',
    params: idParams,
    response: z.object({ grant: grantSchema, ledger: z.array(ledgerEntrySchema) }),
  }),
  pauseGrant: op({
    method: 'POST',
    path: '/business/grants/:id/pause',
    summary: 'Pauses a grant at once: every spend under it is refused, its card frozen',
    params: idParams,
    body: reasonBody,
    response: grantSchema,
  }),
  resumeGrant: op({
    method: 'POST',
    path: '/business/grants/:id/resume',
    summary: 'Resumes a paused grant (desktop and CLI only)',
    params: idParams,
    body: reasonBody,
    response: grantSchema,
  }),
  revokeGrant: op({
    method: 'POST',
    path: '/business/grants/:id/revoke',
    summary: 'Ends a grant for good: spends refused, its card closed',
    params: idParams,
    body: reasonBody,
    response: grantSchema,
  }),
  pauseAllGrants: op({
    method: 'POST',
    path: '/business/grants/pause-all',
    summary: 'Pauses every active grant at once',
    body: reasonBody,
    response: z.object({ paused: z.number().int().min(0) }),
  }),
  listLedger: op({
    method: 'GET',
    path: '/business/ledger',
    summary: 'Every spend: reserved, spent, released, unknown or paid outside Vantrel',
    query: z.object({ ...repoQuery, grant: z.string().max(100).optional(), limit: queryInt(1, 500).default(100) }),
    response: z.object({ entries: z.array(ledgerEntrySchema) }),
  }),
  listAutonomy: op({
    method: 'GET',
    path: '/business/autonomy',
    summary: "Each project's autonomous business mode: on or off, schedule, last run",
    response: z.object({ projects: z.array(autonomyScheduleSchema) }),
  }),
  updateAutonomy: op({
    method: 'PUT',
    path: '/business/autonomy/:repo',
    summary: "Turns a project's autonomous business mode on or off, or changes its schedule",
    params: repoParams,
    body: z.object({
      enabled: z.boolean().optional(),
      cron: z.string().trim().min(9).max(100).optional(),
      maxRequests: z.number().int().min(0).max(10).optional(),
    }),
    response: autonomyScheduleSchema,
  }),
  runAutonomy: op({
    method: 'POST',
    path: '/business/autonomy/:repo/run',
    summary: 'Runs the loop once now: research, then work within grants',
    params: repoParams,
    response: z.object({
      repo: z.string(),
      researchTaskId: z.string().nullable(),
      executeTaskIds: z.array(z.string()),
      expired: z.array(z.string()),
      skipped: z.string().nullable(),
    }),
  }),
  runBusinessReview: op({
    method: 'POST',
    path: '/business/reviews/:repo',
    summary: 'Writes the weekly review now: spend against results per grant',
    params: repoParams,
    response: z.object({
      repo: z.string(),
      taskId: z.string(),
      from: z.string(),
      to: z.string(),
      grants: z.array(
        z.object({
          grantId: z.string(),
          title: z.string(),
          state: z.string(),
          spentMicros: z.number().int().min(0),
          currency: z.string(),
          limitMicros: z.number().int().min(0),
          metric: z.string(),
          result: z.string(),
          recommendation: z.string(),
          why: z.string(),
        }),
      ),
      ledger: z.object({
        currency: z.string(),
        spentMicros: z.number().int().min(0),
        outsideGrantsMicros: z.number().int().min(0),
        unknownMicros: z.number().int().min(0),
        externalMicros: z.number().int().min(0),
        entries: z.number().int().min(0),
        monthSpentMicros: z.number().int().min(0),
        ceilingMicros: z.number().int().min(0).nullable(),
      }),
      summary: z.string(),
    }),
  }),
  getFunding: op({
    method: 'GET',
    path: '/business/funding',
    summary:
      'The global ceiling and this month against it, the card issuer, stored cards (never their numbers), and what is not supported yet',
    response: fundingRecordSchema,
  }),
  addCard: op({
    method: 'POST',
    path: '/business/cards',
    summary: 'Stores a prepaid card in the vault; only its label, brand, last four and expiry come back',
    body: z.object({
      label: shortText,
      number: cardNumberSchema,
      expMonth: z.number().int().min(1).max(12),
      expYear: z.number().int().min(2000).max(2100),
      cvc: z.string().regex(/^\d{3,4}$/, 'three or four digits'),
      name: z.string().trim().max(100).optional(),
    }),
    response: storedCardSchema,
  }),
  removeCard: op({
    method: 'DELETE',
    path: '/business/cards/:id',
    summary: 'Deletes a stored card from the vault',
    params: idParams,
    response: z.object({ removed: z.boolean() }),
  }),
  listBusinessApprovalLevels: op({
    method: 'GET',
    path: '/business/approval-level',
    summary: "Every project's approval level for business actions",
    response: z.object({ levels: z.array(approvalLevelSchema) }),
  }),
  getBusinessApprovalLevel: op({
    method: 'GET',
    path: '/business/approval-level/:repo',
    summary: "A project's approval level: Ask first, Semi-auto or Full auto",
    params: repoParams,
    response: approvalLevelSchema,
  }),
  setBusinessApprovalLevel: op({
    method: 'PUT',
    path: '/business/approval-level/:repo',
    summary: "Sets a project's approval level.",
    params: repoParams,
    body: approvalLevelRequestSchema,
    response: approvalLevelSchema,
  }),
  setBusinessLimits: op({
    method: 'PUT',
    path: '/business/approval-level/:repo/limits',
    summary: "Sets a project's refund limit, automatic refunds a day and daily email recipients.",
    params: repoParams,
    body: businessLimitsRequestSchema,
    response: approvalLevelSchema,
  }),
  listBusinessCrews: op({
    method: 'GET',
    path: '/business/crews',
    summary: 'Business crews, newest first',
    query: z.object(repoQuery),
    response: z.object({ crews: z.array(businessCrewSchema) }),
  }),
  startBusinessCrew: op({
    method: 'POST',
    path: '/business/crews',
    summary:
      'Starts a business crew: the lead plans helpers by kind with briefs and a proposed split of the spend pool; a plan that spends waits for the go unless a rule allows it',
    body: z.object({
      repo: trimmedText(200),
      goal: trimmedText(4000),
      pool: money.optional(),
      split: z.enum(['shared', 'fixed']).default('shared'),
    }),
    response: businessCrewSchema,
  }),
  getBusinessCrew: op({
    method: 'GET',
    path: '/business/crews/:id',
    summary: 'A business crew: its plan with the split, helpers with spend and asks, the report',
    params: idParams,
    response: businessCrewSchema,
  }),
  businessCrewAction: op({
    method: 'POST',
    path: '/business/crews/:id/action',
    summary:
      'The go, a change to the plan, a new split of the pool, stopping a helper (its waiting approval requests are withdrawn) or the crew',
    params: idParams,
    body: businessCrewActionSchema,
    response: businessCrewSchema,
  }),
  getBusinessHome: op({
    method: 'GET',
    path: '/business/home',
    summary:
      'Revenue, ads against caps, scheduled content, business approvals, grants and the ledger, the latest research and connection health, in one read',
    response: businessHomeSchema,
  }),
  getBusinessTraffic: op({
    method: 'GET',
    path: '/business/home/traffic',
    summary: 'Site traffic, this week against the last, from Cloudflare Web Analytics and GA4',
    query: z.object({ fresh: z.enum(['0', '1']).optional() }),
    response: z.object({
      at: dateTimeSchema,
      cached: z.boolean(),
      connected: z.boolean(),
      sites: z.array(siteTrafficSchema),
      errors: z.array(z.string()),
    }),
  }),
} as const;

