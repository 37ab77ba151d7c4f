import { z } from 'zod';
import { approvalActionSchema } from './approval';
import { countSchema, dateSchema, dateTimeSchema, nullableDateTime, nullableText } from './common';

// Guests and approvers, the owner's busy toggle, and demo codes for testers.

const guestStateSchema = z.enum(['invited', 'active', 'paused', 'revoked']);
const claudeUseSchema = z.enum(['none', 'own_login', 'owner']);

export const guestQuotasSchema = z.object({
  gpuHoursPerDay: z.number().min(0),
  tasksPerDay: countSchema,
  concurrentTasks: countSchema,
  maxTaskMinutes: countSchema,
  usdPerDay: z.number().min(0),
  repoMaxMb: z.number().min(0).nullable(),
  diskMaxMb: z.number().min(0).nullable(),
});
export type GuestQuotas = z.infer<typeof guestQuotasSchema>;

export const guestUsageSchema = z.object({
  day: dateSchema,
  tasksStarted: countSchema,
  gpuMs: countSchema,
  spendUsd: z.number().min(0),
  running: countSchema,
  queued: countSchema,
  totalTasks: countSchema,
});
export type GuestUsage = z.infer<typeof guestUsageSchema>;

export const queuePlaceSchema = z.object({
  position: countSchema.nullable(),
  estimatedStartAt: nullableDateTime,
  parkedUntil: nullableDateTime,
  reason: nullableText,
});
export type QueuePlace = z.infer<typeof queuePlaceSchema>;

export const approverScopeSchema = z.object({
  repos: z.array(z.string()),
  actions: z.array(approvalActionSchema),
  desks: z.array(z.string()).optional(),
});
export type ApproverScope = z.infer<typeof approverScopeSchema>;

export const guestSchema = z.object({
  id: z.string(),
  name: z.string(),
  role: z.enum(['guest', 'approver']),
  state: guestStateSchema,
  createdAt: dateTimeSchema,
  acceptedAt: nullableDateTime,
  termsVersion: nullableText,
  quotas: guestQuotasSchema,
  claude: z.object({
    useOwnerSubscription: z.boolean(),
    ownLoginAt: nullableDateTime,
    mode: claudeUseSchema,
  }),
  approverScope: approverScopeSchema.nullable(),
  devices: countSchema,
  usage: guestUsageSchema,
  queue: queuePlaceSchema,
  revokedAt: nullableDateTime,
  wipedAt: nullableDateTime,
});
export type Guest = z.infer<typeof guestSchema>;

const policyCeilingSchema = z.object({
  draftPrs: z.boolean(),
  merges: z.boolean(),
  deploys: z.boolean(),
  autonomous: z.boolean(),
});

export const meSchema = z.object({
  role: z.enum(['owner', 'guest', 'approver']),
  guest: z
    .object({
      id: z.string(),
      name: z.string(),
      state: guestStateSchema,
      quotas: guestQuotasSchema,
      usage: guestUsageSchema,
      queue: queuePlaceSchema,
      claudeMode: claudeUseSchema,
      claudeOwnLoginAt: nullableDateTime,
      policyCeiling: policyCeilingSchema,
      approverScope: approverScopeSchema.nullable(),
      acceptedAt: nullableDateTime,
      termsVersion: nullableText,
    })
    .nullable(),
});
export type Me = z.infer<typeof meSchema>;

export const sharingSchema = z.object({
  busy: z.boolean(),
  busyUntil: nullableDateTime,
  busyHours: z.array(z.unknown()),
  guestHours: z.array(z.unknown()),
  idleMinutes: countSchema,
  ownerActiveAt: nullableDateTime,
  guestWindowOpen: z.boolean(),
  reason: z.string(),
  policyCeiling: policyCeilingSchema,
});
export type Sharing = z.infer<typeof sharingSchema>;

export const guestInviteSchema = z.object({
  guest: guestSchema,
  uri: z.string(),
  expiresAt: dateTimeSchema,
  terms: z.string(),
  termsVersion: z.string(),
});

const demoModelSchema = z.object({
  id: z.string(),
  kind: z.enum(['local', 'paid', 'claude']),
  api: z.enum(['openai', 'anthropic', 'both']).optional(),
  vision: z.boolean().optional(),
  thinks: z.boolean().optional(),
  offWorks: z.boolean().optional(),
});

const demoLimitsSchema = z.object({
  claudeUsdPerDay: z.number().min(0).nullable(),
  tokensPerDay: countSchema,
  maxConcurrent: countSchema,
  paidUsdPerDay: z.number().min(0).default(0),
  phone: z.boolean().default(false),
});

export const demoCodeSchema = z.object({
  name: z.string(),
  // The model list carries the endpoint and price beside each model; both are read
  // leniently, since older Supervisors leave them out.
  models: z.array(
    demoModelSchema.extend({
      endpoint: z.string().optional(),
      price: z.record(z.string(), z.unknown()).nullable().optional(),
    }),
  ),
  limits: demoLimitsSchema,
  phone: z
    .object({
      state: z.enum(['waiting', 'active', 'removing', 'removed', 'not_synced']),
      hostname: nullableText,
      problem: nullableText,
    })
    .nullable()
    .default(null),
  createdAt: dateTimeSchema,
  expiresAt: dateTimeSchema,
  lastUsedAt: nullableDateTime,
  revokedAt: nullableDateTime,
  today: z.object({
    day: dateSchema,
    requests: countSchema,
    refused: countSchema,
    inputTokens: countSchema,
    outputTokens: countSchema,
    claudeUsd: z.number().min(0),
    paidUsd: z.number().min(0).default(0),
  }),
});
export type DemoCode = z.infer<typeof demoCodeSchema>;

export const demoAllowanceSchema = z.object({
  name: z.string(),
  expiresAt: dateTimeSchema,
  models: z.array(demoModelSchema),
  limits: demoLimitsSchema,
  claudeUsdPerDay: z.number().min(0).nullable().optional(),
  claudeUnlimited: z.boolean().default(false),
  remaining: z.object({
    claudeUsd: z.number(),
    tokens: z.number().int(),
    paidUsd: z.number().default(0),
  }),
  resetsAt: dateTimeSchema,
  workerUrl: nullableText.default(null),
});
export type DemoAllowance = z.infer<typeof demoAllowanceSchema>;

export const demoProxySchema = z.object({
  available: z.boolean(),
  tokenStored: z.boolean(),
  proxyHost: nullableText,
  relayHost: nullableText,
  proxyUrl: nullableText,
  relayUrl: nullableText,
  cloudflared: z.object({
    state: z.enum(['off', 'missing', 'fetching', 'starting', 'connected', 'restarting']),
    restarts: countSchema,
    problem: nullableText,
    install: z.array(z.string()),
  }),
  warnings: z.array(z.string()),
});
export type DemoProxy = z.infer<typeof demoProxySchema>;

export const demoWorkerSchema = z.object({
  available: z.boolean(),
  tokenStored: z.boolean(),
  deployed: z.boolean(),
  url: nullableText,
  name: nullableText,
  zone: nullableText,
  tunnels: countSchema.nullable(),
  maxTunnels: countSchema.nullable(),
  sync: z.object({
    state: z.enum(['none', 'ok', 'pending', 'failing']),
    lastOkAt: nullableDateTime,
    problem: nullableText,
    attempts: countSchema,
  }),
});
export type DemoWorker = z.infer<typeof demoWorkerSchema>;

export const demoStatusSchema = z.object({
  joined: z.boolean(),
  url: nullableText,
  state: z.enum(['none', 'ok', 'used_up', 'expired', 'revoked', 'unreachable', 'invalid']),
  message: nullableText,
  allowance: demoAllowanceSchema.nullable(),
  relay: z
    .object({ state: z.enum(['connected', 'connecting', 'ended']), message: z.string() })
    .nullable()
    .default(null),
});
export type DemoStatus = z.infer<typeof demoStatusSchema>;

// A guest's own repo. The Supervisor's reply carries the stored token; it is
// dropped here and only whether one is stored is read.
export const guestRepoSchema = z
  .object({
    name: z.string(),
    url: z.string(),
    github: nullableText,
    token: z.unknown().optional(),
    tokenStored: z.boolean().optional(),
    addedAt: dateTimeSchema,
  })
  .transform(({ token: _token, ...repo }) => repo);
export type GuestRepo = z.infer<typeof guestRepoSchema>;
