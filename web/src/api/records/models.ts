import { z } from 'zod';
import {
  countSchema,
  dateTimeSchema,
  nullableDateTime,
  nullableText,
  positiveIntSchema,
} from './common';

export const endpointStyleSchema = z.enum([
  'openai-chat',
  'openai-responses',
  'anthropic-messages',
  'ollama',
]);

export const endpointHealthSchema = z.object({
  ok: z.boolean(),
  latencyMs: z.number().min(0),
  error: z.string().optional(),
  models: z.array(z.string()),
  loadedModels: z.array(z.string()).optional(),
  checkedAt: dateTimeSchema,
});
export type EndpointHealth = z.infer<typeof endpointHealthSchema>;

export const endpointSchema = z.object({
  name: z.string(),
  baseUrl: z.string(),
  style: endpointStyleSchema,
  tags: z.array(z.string()),
  health: endpointHealthSchema.nullable(),
  backingOffUntil: dateTimeSchema.optional(),
  maxConcurrent: positiveIntSchema.optional(),
  limits: z
    .object({
      idleTimeoutMs: positiveIntSchema,
      firstByteTimeoutMs: positiveIntSchema,
      timeoutMs: countSchema,
      contextTokens: positiveIntSchema.optional(),
    })
    .optional(),
  billing: z.enum(['self_hosted', 'billed', 'unknown']).optional(),
  selfHosted: z.boolean().nullable().optional(),
  knownBilled: z.boolean().optional(),
});
export type Endpoint = z.infer<typeof endpointSchema>;

const rateSchema = z.object({ rate: z.number().min(0).max(1), trials: z.number().int() });
const emptyRate = { rate: 0, trials: 0 };

export const qualificationReportSchema = z.object({
  model: z.string(),
  nativeToolCalls: rateSchema,
  recoveredToolCalls: rateSchema,
  json: rateSchema,
  constrainedToolCalls: rateSchema.default(emptyRate),
  promptedToolCalls: rateSchema.default(emptyRate),
  toolStrategy: z.enum(['native', 'recovered-text', 'constrained', 'prompted']).optional(),
  editFormats: z.object({ searchReplace: rateSchema, unifiedDiff: rateSchema, wholeFile: rateSchema }),
  tokensPerSecond: z.number().nullable(),
  contextTokens: z.number().int(),
  contextUnansweredAt: positiveIntSchema.nullable().optional(),
  durationMs: countSchema,
  seesImages: z.union([z.boolean(), z.literal('unknown')]).optional(),
  notes: z.array(z.string()),
});
export type QualificationReport = z.infer<typeof qualificationReportSchema>;

export const qualificationSchema = z.object({
  id: z.string(),
  ref: z.string(),
  state: z.enum(['running', 'succeeded', 'failed']),
  report: qualificationReportSchema.nullable(),
  error: nullableText,
  startedAt: dateTimeSchema,
  endedAt: nullableDateTime,
});
export type Qualification = z.infer<typeof qualificationSchema>;

export const usageWindowSchema = z.object({
  endpoint: z.string(),
  state: z.enum(['open', 'limited']),
  resetAt: nullableDateTime,
  probeAt: nullableDateTime,
  probeFailures: countSchema,
  limitedSince: nullableDateTime,
  reason: z.enum(['limit', 'headroom']).nullable(),
  usageWindow: nullableText,
  utilization: z.number().min(0).nullable(),
  usageResetAt: nullableDateTime,
  vantrelShare: z.number().min(0),
  updatedAt: dateTimeSchema,
});
export type UsageWindow = z.infer<typeof usageWindowSchema>;

export const windowsReplySchema = z.object({
  windows: z.array(usageWindowSchema),
  parkedTasks: countSchema,
});

export const claudeModeSchema = z.enum(['subscription', 'api_key', 'bedrock', 'vertex', 'off']);
const claudeEffort = z.enum(['low', 'medium', 'high', 'xhigh', 'max']).nullable();
const lastErrorSchema = z.object({ at: dateTimeSchema, message: z.string() });

export const claudeStatusSchema = z.object({
  mode: claudeModeSchema,
  loggedIn: z.boolean(),
  authMethod: nullableText,
  subscriptionType: nullableText,
  email: nullableText,
  lastLoginAt: nullableDateTime.optional(),
  lastError: lastErrorSchema.nullable().optional(),
});
export type ClaudeStatus = z.infer<typeof claudeStatusSchema>;

const claudeSideSchema = z.object({ mode: claudeModeSchema, model: z.string(), effort: claudeEffort });
export const apiKeySourceSchema = z.object({
  source: z.enum(['vault', 'env']),
  name: z.string(),
  stored: z.boolean(),
  editable: z.boolean(),
});

export const claudeConfigSchema = z.object({
  current: claudeSideSchema,
  next: claudeSideSchema,
  restartRequired: z.boolean(),
  canRestart: z.boolean(),
  apiKey: apiKeySourceSchema,
  loginInProgress: z.boolean(),
  preset: z.string(),
});
export type ClaudeConfig = z.infer<typeof claudeConfigSchema>;

export const imageSightSchema = z.object({
  ref: z.string(),
  sees: z.union([z.boolean(), z.literal('unknown')]).nullable(),
  source: z.enum(['config', 'owner', 'check']).nullable(),
  detail: nullableText,
  checkedAt: nullableDateTime,
});
export type ImageSight = z.infer<typeof imageSightSchema>;

export const thinkingCheckSchema = z.object({
  ref: z.string(),
  thinks: z.union([z.boolean(), z.literal('unknown')]).nullable(),
  offWorks: z.union([z.boolean(), z.literal('unknown')]).nullable(),
  detail: nullableText,
  checkedAt: nullableDateTime,
  source: z.enum(['config', 'owner', 'check']).nullable().default(null),
  starts: z.enum(['off', 'normal', 'deep']).default('normal'),
});
export type ThinkingCheck = z.infer<typeof thinkingCheckSchema>;

export const modelPullSchema = z.object({
  id: z.string(),
  tag: z.string(),
  endpoint: nullableText,
  server: z.string(),
  status: z.enum(['running', 'done', 'failed', 'cancelled']),
  phase: z.string(),
  completedBytes: countSchema,
  totalBytes: countSchema,
  percent: z.number().nullable(),
  error: nullableText,
  startedAt: dateTimeSchema,
  finishedAt: nullableDateTime,
});
export type ModelPull = z.infer<typeof modelPullSchema>;
