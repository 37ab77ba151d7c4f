import { z } from 'zod';
import { micros, fundingSchema, spendPeriodSchema } from './business';
import { businessCrewKindSchema } from './business-services';
import {
  accessorySchema,
  countSchema,
  dateSchema,
  dateTimeSchema,
  nullableDateTime,
  nullableText,
  riskSchema,
  skinSchema,
} from './common';

// Business connections, profiles, opportunities, grants and their ledger,
// autonomy, funding, approval levels and business crews.

const connectionStateSchema = z.enum(['connected', 'needs_sign_in', 'error']);
const checkSchema = z.object({
  id: z.string(),
  state: z.enum(['yes', 'some', 'no', 'unchecked', 'unknown']),
  detail: z.string(),
});

export const businessConnectionSchema = z.object({
  id: z.string(),
  service: z.string(),
  label: z.string(),
  account: nullableText,
  auth: z.enum(['token', 'oauth']),
  state: connectionStateSchema,
  scopes: z.array(z.string()),
  options: z.record(z.string(), z.string()),
  projects: z.array(z.string()),
  createdAt: dateTimeSchema,
  checkedAt: nullableDateTime,
  lastError: nullableText,
  checks: z.array(checkSchema).optional(),
  origin: z.enum(['app', 'config']).optional(),
});
export type BusinessConnection = z.infer<typeof businessConnectionSchema>;

export const connectionTestSchema = z.object({
  ok: z.boolean(),
  detail: z.string(),
  account: nullableText,
  scopes: z.array(z.string()),
  checks: z.array(checkSchema).optional(),
});

export const businessSignInSchema = z.object({
  id: z.string(),
  connection: z.string(),
  state: z.enum(['pending', 'done', 'failed', 'expired', 'cancelled']),
  url: nullableText,
  redirectUri: nullableText,
  expiresAt: dateTimeSchema,
  account: nullableText,
  error: nullableText,
});
export type BusinessSignIn = z.infer<typeof businessSignInSchema>;

export const businessActionRecordSchema = z.object({
  seq: countSchema,
  at: dateTimeSchema,
  connection: z.string(),
  service: z.string(),
  action: z.string(),
  kind: z.enum(['read', 'write', 'admin']),
  outcome: z.string(),
  risk: riskSchema.nullable(),
  target: nullableText,
  title: z.string(),
  taskId: nullableText,
  approvalId: nullableText,
  rule: nullableText.default(null),
  by: z.string(),
});
export type BusinessActionRecord = z.infer<typeof businessActionRecordSchema>;

export const businessProfileSchema = z.object({
  name: z.string().default(''),
  description: z.string().default(''),
  audience: z.string().default(''),
  goals: z.array(z.string()).default([]),
  kpis: z.array(z.object({ name: z.string(), target: z.string().default('') })).default([]),
  brand: z.string().default(''),
  legal: z.string().default(''),
  noGo: z.array(z.string()).default([]),
  // Kept as text: one odd address never fails the whole profile.
  links: z.array(z.string()).default([]),
  repo: z.string(),
  updatedAt: nullableDateTime,
  updatedBy: nullableText,
});
export type BusinessProfile = z.infer<typeof businessProfileSchema>;

export const opportunitySchema = z.object({
  id: z.string(),
  repo: z.string(),
  taskId: z.string(),
  rank: countSchema,
  title: z.string(),
  summary: z.string(),
  kind: z.enum(['ads', 'seo', 'pricing', 'content', 'feature', 'venture', 'service', 'hire', 'other']),
  evidence: z.array(z.object({ claim: z.string(), source: z.string() })),
  cost: z.object({ amountMicros: micros, currency: z.string(), period: spendPeriodSchema }).nullable(),
  expectedReturn: z.string(),
  risk: riskSchema,
  riskNotes: z.string(),
  needs: z.object({
    kind: z.enum(['funds', 'access', 'signup', 'hire', 'none']),
    account: nullableText.default(null),
    detail: z.string().default(''),
  }),
  metric: z.string(),
  reviewInDays: countSchema,
  status: z.enum(['new', 'requested', 'dismissed']),
  requestId: nullableText,
  createdAt: dateTimeSchema,
});
export type Opportunity = z.infer<typeof opportunitySchema>;

const scopeSchema = z.object({
  connections: z.array(z.string()).default([]),
  actions: z.array(z.string()).default([]),
});
const grantStyleSchema = z.enum(['auto', 'per_spend', 'propose']);

export const grantSchema = z.object({
  id: z.string(),
  repo: z.string(),
  requestId: nullableText,
  title: z.string(),
  kind: z.enum(['funds', 'access']),
  style: grantStyleSchema,
  state: z.enum(['active', 'paused', 'revoked', 'expired']),
  amountMicros: micros,
  currency: z.string(),
  period: spendPeriodSchema,
  startsAt: dateTimeSchema,
  endsAt: dateTimeSchema,
  scope: scopeSchema,
  funding: fundingSchema,
  card: z
    .object({
      issuer: z.string(),
      id: z.string(),
      last4: z.string(),
      expMonth: z.number().int(),
      expYear: z.number().int(),
      state: z.enum(['active', 'frozen', 'closed']),
    })
    .nullable(),
  owner: z.string(),
  metric: z.string(),
  reviewAt: nullableDateTime,
  createdAt: dateTimeSchema,
  changedAt: dateTimeSchema,
  changedBy: nullableText,
  reason: nullableText,
  windowStart: dateTimeSchema,
  windowEnd: dateTimeSchema,
  spentInWindowMicros: micros,
  spentTotalMicros: micros,
  remainingMicros: micros,
});
export type Grant = z.infer<typeof grantSchema>;

export const ledgerEntrySchema = z.object({
  id: z.string(),
  grantId: nullableText,
  repo: z.string(),
  connection: nullableText,
  action: nullableText,
  amountMicros: micros,
  currency: z.string(),
  status: z.enum(['reserved', 'spent', 'released', 'unknown', 'external']),
  description: z.string(),
  taskId: nullableText,
  approvalId: nullableText,
  by: z.string(),
  at: dateTimeSchema,
  settledAt: nullableDateTime,
});
export type LedgerEntry = z.infer<typeof ledgerEntrySchema>;

export const autonomyScheduleSchema = z.object({
  repo: z.string(),
  enabled: z.boolean(),
  cron: z.string(),
  maxRequests: countSchema,
  lastRunAt: nullableDateTime,
  nextRunAt: nullableDateTime,
  lastResearchTaskId: nullableText,
});
export type AutonomySchedule = z.infer<typeof autonomyScheduleSchema>;

const ceilingSchema = z.object({
  monthlyMicros: micros,
  currency: z.string(),
  spentThisMonthMicros: micros,
  grantedMonthlyMicros: micros,
});

export const storedCardSchema = z.object({
  id: z.string(),
  label: z.string(),
  brand: z.string(),
  last4: z.string(),
  expMonth: z.number().int(),
  expYear: z.number().int(),
  createdAt: dateTimeSchema,
});

export const fundingRecordSchema = z.object({
  ceiling: ceilingSchema.nullable(),
  issuer: z.object({ id: z.string(), label: z.string() }).nullable(),
  cards: z.array(storedCardSchema),
  notSupported: z.array(z.string()),
});
export type Funding = z.infer<typeof fundingRecordSchema>;

export const APPROVAL_LEVELS = ['ask_first', 'semi_auto', 'full_auto'] as const;
export const IMPORTANT_KINDS = [
  'spend',
  'go_live',
  'message_customers',
  'payments',
  'delete_replace',
  'new_account',
] as const;
export const importantKindSchema = z.enum(IMPORTANT_KINDS);

export const businessLimitsSchema = z.object({
  refundLimitMicros: micros,
  refundCurrency: nullableText,
  refundDailyMax: countSchema,
  emailDailyRecipients: countSchema,
  dnsEditsWithoutAsking: z.boolean().default(false),
  fileOverwritesWithoutAsking: z.boolean().default(false),
});
export type BusinessLimits = z.infer<typeof businessLimitsSchema>;

export const approvalLevelSchema = z.object({
  repo: z.string(),
  level: z.enum(APPROVAL_LEVELS),
  important: z.array(importantKindSchema),
  spendOverMicros: micros.nullable(),
  poolMicros: micros.nullable(),
  currency: nullableText,
  poolSpentMicros: micros,
  endsAt: nullableDateTime,
  startedAt: nullableDateTime,
  setBy: nullableText,
  floor: z.array(
    z.enum([
      'billing_details',
      'money_movement',
      'destroy',
      'export_customers',
      'connections',
      'autonomy_change',
      'code_deploy',
    ]),
  ),
  endedAt: nullableDateTime,
  limits: businessLimitsSchema.optional(),
  refundsLast24h: countSchema.optional(),
  emailRecipientsLast24h: countSchema.optional(),
  switchOn: z
    .object({
      allowed: z.boolean(),
      needs: z.enum(['confirm', 'confirm_and_phone_proof']).nullable(),
      why: nullableText,
    })
    .optional(),
});
export type ApprovalLevel = z.infer<typeof approvalLevelSchema>;

const crewStateSchema = z.enum(['waiting', 'running', 'stopped', 'done', 'failed']);

const planHelperSchema = z.object({
  id: z.string(),
  name: z.string(),
  colour: skinSchema.optional(),
  look: accessorySchema.optional(),
  kind: businessCrewKindSchema,
  title: z.string(),
  brief: z.string(),
  allocationMicros: micros.nullable(),
});

// Each helper names `spentMicros` twice in the Supervisor's description; it is one member.
const crewHelperSchema = planHelperSchema.extend({
  state: crewStateSchema,
  taskId: nullableText,
  spentMicros: micros,
  asks: z.array(z.record(z.string(), z.unknown())),
  stub: z.boolean(),
  partial: z.boolean().default(false),
});
export type BusinessCrewHelper = z.infer<typeof crewHelperSchema>;

export const businessCrewSchema = z.object({
  id: z.string(),
  repo: z.string(),
  goal: z.string(),
  status: z.enum(['planning', 'waiting', 'running', 'reporting', 'done', 'stopped', 'failed']),
  plan: z
    .object({
      goal: z.string(),
      helpers: z.array(planHelperSchema),
      pool: z
        .object({ amountMicros: micros, currency: z.string(), split: z.enum(['shared', 'fixed']) })
        .nullable(),
      outward: z.array(z.string()),
      autoStart: z.object({ start: z.boolean(), why: z.string() }),
      said: z.array(z.string()).default([]),
    })
    .nullable(),
  helpers: z.array(crewHelperSchema),
  report: z
    .object({
      done: z.array(z.object({ what: z.string(), live: z.boolean(), by: z.string() })),
      spent: z.object({
        totalMicros: micros,
        poolMicros: micros.nullable(),
        currency: nullableText,
        perHelper: z.array(z.record(z.string(), z.unknown())),
      }),
      numbers: z.array(z.unknown()),
      waiting: z.array(z.unknown()),
      next: z.array(z.unknown()),
      withoutAsking: z.array(z.object({ title: z.string(), rule: z.string() })),
      summary: z.string(),
    })
    .nullable(),
  waitingFor: z.string(),
  startedBy: nullableText,
  createdBy: z.string(),
  createdAt: dateTimeSchema,
  updatedAt: dateTimeSchema,
});
export type BusinessCrew = z.infer<typeof businessCrewSchema>;

const areaSchema = z.enum(['cloudflare', 'payments', 'analytics', 'social', 'ads']);

export const businessHomeSchema = z.object({
  at: dateTimeSchema,
  revenue: z.object({
    connected: z.boolean(),
    currency: z.string(),
    mrr: z.number().int(),
    mrrMonthStart: z.number().int(),
    net30d: z.number().int(),
    monthNet: z.number().int(),
    previousMonthNet: z.number().int(),
    activeSubscriptions: countSchema,
    failed7d: countSchema,
    openDisputes: countSchema,
    daily: z.array(z.unknown()),
    accounts: z.array(z.unknown()),
    error: nullableText,
  }),
  ads: z.object({
    connected: z.boolean(),
    held: z.boolean(),
    projects: z.array(
      z.object({
        project: z.string(),
        currency: z.string(),
        spendTodayMicros: micros,
        spendMonthMicros: micros,
        dailyCapMicros: micros.nullable(),
        monthlyCapMicros: micros.nullable(),
        monthProjectedMicros: micros,
        pending: countSchema,
      }),
    ),
    error: nullableText,
  }),
  content: z.object({
    connected: z.boolean(),
    upcoming: z.array(
      z.object({
        actionId: z.string(),
        kind: z.string(),
        channel: z.string(),
        account: z.string(),
        title: z.string(),
        at: dateTimeSchema,
        status: z.string(),
      }),
    ),
    scheduled: countSchema,
    error: nullableText,
  }),
  autonomy: z.object({
    enabled: z.array(z.string()),
    pendingApprovals: z.array(
      z.object({
        id: z.string(),
        taskId: z.string(),
        action: z.string(),
        risk: riskSchema,
        title: z.string(),
        createdAt: dateTimeSchema,
      }),
    ),
    pendingRequests: countSchema,
    activeGrants: z.array(
      z.object({
        id: z.string(),
        repo: z.string(),
        title: z.string(),
        style: grantStyleSchema,
        state: z.enum(['active', 'paused']),
        amountMicros: micros,
        remainingMicros: micros,
        currency: z.string(),
        period: z.string(),
        endsAt: dateTimeSchema,
      }),
    ),
    ceiling: ceilingSchema.nullable(),
    ledgerMonth: z.object({
      currency: z.string(),
      spentMicros: micros,
      externalMicros: micros,
      entries: countSchema,
    }),
  }),
  opportunities: z.object({
    taskId: nullableText,
    reportArtifactId: nullableText,
    at: nullableDateTime,
    repo: nullableText,
    top: z.array(
      z.object({
        id: z.string(),
        title: z.string(),
        kind: z.string(),
        needs: z.unknown(),
        status: z.string(),
      }),
    ),
    total: countSchema,
  }),
  connections: z.array(
    z.object({
      id: z.string(),
      service: z.string(),
      area: areaSchema.nullable(),
      label: z.string(),
      account: nullableText,
      state: connectionStateSchema,
      checkedAt: nullableDateTime,
      lastError: nullableText,
    }),
  ),
  missing: z.array(areaSchema),
});
export type BusinessHome = z.infer<typeof businessHomeSchema>;

export const siteTrafficSchema = z.object({
  kind: z.enum(['cloudflare_web', 'ga4']),
  connection: z.string(),
  site: z.string(),
  visits: countSchema,
  pageViews: countSchema,
  previousVisits: countSchema,
  previousPageViews: countSchema,
  daily: z.array(z.unknown()),
  from: dateSchema,
  to: dateSchema,
  source: z.string(),
});
export type SiteTraffic = z.infer<typeof siteTrafficSchema>;
