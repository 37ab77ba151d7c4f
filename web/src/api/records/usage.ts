import { z } from 'zod';
import { countSchema, dateSchema, dateTimeSchema, nullableText, usdSchema } from './common';

export const usageTotalsSchema = z.object({
  models: z.array(
    z.object({
      model: z.string(),
      kind: z.enum(['local', 'claude', 'codex']),
      steps: countSchema,
      inputTokens: countSchema,
      outputTokens: countSchema,
      costUsd: usdSchema,
      wallMs: countSchema,
    }),
  ),
  sources: z
    .array(
      z.object({
        kind: z.enum(['subagent', 'skill', 'mcp']),
        name: z.string(),
        calls: countSchema,
        tokens: countSchema,
      }),
    )
    .optional(),
  totals: z.object({
    inputTokens: countSchema,
    outputTokens: countSchema,
    costUsd: usdSchema,
    wallMs: countSchema,
  }),
  claudeAvoided: z.object({
    steps: countSchema,
    inputTokens: countSchema,
    outputTokens: countSchema,
    estimatedUsd: usdSchema,
  }),
});
export type UsageTotals = z.infer<typeof usageTotalsSchema>;

/** A cost reply that names only the models and the totals of the usage record. */
export const costTotalsSchema = usageTotalsSchema.pick({ models: true, totals: true });

export const usageReportSchema = z.object({
  since: z.string(),
  days: z.array(usageTotalsSchema.extend({ date: dateSchema })),
  total: usageTotalsSchema,
  today: z.object({ spentUsd: usdSchema, limitUsd: usdSchema.nullable() }),
});
export type UsageReport = z.infer<typeof usageReportSchema>;

export const usageBucketTotalsSchema = z.object({
  costUsd: z.number(),
  estimatedUsd: z.number(),
  inputTokens: countSchema,
  outputTokens: countSchema,
  steps: countSchema,
  localMs: countSchema,
  limitShare: z.number(),
});
export type UsageBucketTotals = z.infer<typeof usageBucketTotalsSchema>;

const periodSchema = z.enum(['day', 'week', 'month', 'year']);
const bucketSchema = z.enum(['hour', 'day', 'week', 'month']);

export const usageSeriesSchema = z.object({
  range: z.object({
    period: periodSchema,
    from: z.string(),
    to: z.string(),
    start: dateTimeSchema,
    end: dateTimeSchema,
    tz: z.string(),
  }),
  previous: z.object({ from: z.string(), to: z.string(), total: usageBucketTotalsSchema }),
  bucket: bucketSchema,
  groupBy: z.enum(['provider', 'model', 'project', 'source']),
  groups: z.array(
    z.object({
      key: z.string(),
      label: z.string(),
      billing: z.enum(['api', 'subscription', 'local', 'mixed']),
      total: usageBucketTotalsSchema,
    }),
  ),
  buckets: z.array(
    z.object({
      start: dateTimeSchema,
      end: dateTimeSchema,
      label: z.string(),
      values: z.array(usageBucketTotalsSchema),
      total: usageBucketTotalsSchema,
    }),
  ),
  total: usageBucketTotalsSchema,
  limits: z.array(
    z.object({
      key: z.string(),
      endpoint: z.string(),
      window: nullableText,
      values: z.array(z.number()),
      total: z.number(),
    }),
  ),
  topTasks: z.array(
    z.object({
      taskId: z.string(),
      title: z.string(),
      repo: z.string(),
      source: z.string(),
      total: usageBucketTotalsSchema,
    }),
  ),
  claudeAvoided: z.object({ steps: countSchema, estimatedUsd: usdSchema }),
  budgets: z.object({ dayUsd: usdSchema.nullable(), taskUsd: usdSchema.nullable() }),
});
export type UsageSeries = z.infer<typeof usageSeriesSchema>;
