import { z } from 'zod';
import {
  adsChangeSchema,
  adsHoldSchema,
  adsLedgerEntrySchema,
  adsPendingChangeSchema,
  adsProjectionSchema,
  micros,
} from './business';
import { countSchema, dateTimeSchema, nullableText, riskSchema } from './common';

// Ad spend per project, the connected ad platforms, the spend policy and its verdicts.

export const ADS_AUTO_CHANGES = [
  'budget_increase',
  'budget_decrease',
  'bid_increase',
  'bid_decrease',
  'pause',
  'enable',
] as const;

export const adsPolicySchema = z.object({
  currency: z.string(),
  dailyCapMicros: micros,
  monthlyCapMicros: micros,
  maxDailyChangePct: z.number().min(0),
  auto: z.array(z.enum(ADS_AUTO_CHANGES)),
  fx: z.record(z.string(), z.number()).default({}),
  goal: z.object({
    targetCpaMicros: micros.nullable(),
    targetRoas: z.number().nullable(),
    minSpendMicros: micros,
    stepPct: z.number().min(0),
  }),
  optimize: z.unknown().nullable(),
});
export type AdsPolicy = z.infer<typeof adsPolicySchema>;

export const adsRunSchema = z.object({
  project: z.string(),
  taskId: z.string(),
  at: dateTimeSchema,
  trigger: z.enum(['schedule', 'manual', 'agent']),
  applied: countSchema,
  pending: countSchema,
  refused: countSchema,
  report: z.string(),
  error: nullableText,
  dryRun: z.boolean().optional(),
});
export type AdsRun = z.infer<typeof adsRunSchema>;

export const adsProjectSchema = z.object({
  project: z.string(),
  policy: adsPolicySchema.nullable(),
  policySource: z.enum(['config', 'settings', 'none']),
  currency: z.string(),
  spendToday: micros,
  spendMonth: micros,
  dailyCommitted: micros,
  monthProjected: micros,
  unconverted: z.array(z.string()),
  platforms: z.array(
    z.object({
      connection: z.string(),
      label: z.string(),
      spendToday: micros,
      spendMonth: micros,
      error: nullableText,
    }),
  ),
  pending: z.array(adsPendingChangeSchema),
  recent: z.array(adsLedgerEntrySchema),
  lastRun: adsRunSchema.nullable(),
});
export type AdsProject = z.infer<typeof adsProjectSchema>;

export const adsConnectionSchema = z.object({
  name: z.string(),
  platform: z.string(),
  label: z.string(),
  projects: z.array(z.string()),
  state: z.enum(['ok', 'error', 'unchecked']),
  error: nullableText,
  accounts: z.array(
    z.object({
      id: z.string(),
      name: z.string(),
      currency: z.string(),
      timeZone: z.string(),
      status: z.enum(['enabled', 'paused', 'removed', 'other']),
    }),
  ),
  capabilities: z.object({
    createCampaign: z.boolean(),
    targeting: z.boolean(),
    bidLevels: z.array(z.enum(['campaign', 'ad_group'])),
    undo: z.boolean(),
  }),
});
export type AdsConnection = z.infer<typeof adsConnectionSchema>;

export const adsOverviewSchema = z.object({
  projects: z.array(adsProjectSchema),
  connections: z.array(adsConnectionSchema),
  hold: adsHoldSchema,
  stopAll: z.boolean(),
});
export type AdsOverview = z.infer<typeof adsOverviewSchema>;

export const adsEvaluationSchema = z.object({
  verdict: z.enum(['apply', 'ask', 'refuse']),
  action: nullableText,
  risk: riskSchema,
  reasons: z.array(z.string()),
  checks: z.array(
    z.object({ name: z.string(), ok: z.boolean(), outcome: z.enum(['ask', 'refuse']), detail: z.string() }),
  ),
  projection: adsProjectionSchema,
  summary: z.string(),
  increasesSpend: z.boolean(),
});
export type AdsEvaluation = z.infer<typeof adsEvaluationSchema>;

export const adsChangeResultSchema = z.object({
  evaluation: adsEvaluationSchema,
  entry: adsLedgerEntrySchema.nullable(),
  pending: adsPendingChangeSchema.nullable(),
});
export type AdsChangeResult = z.infer<typeof adsChangeResultSchema>;

export { adsChangeSchema };
