import { z } from 'zod';
import {
  countSchema,
  dateTimeSchema,
  nullableDateTime,
  nullableText,
  positiveIntSchema,
  presetNameSchema,
  usdSchema,
} from './common';
import { attachmentsSchema } from './attachments';
import { sessionRoutingSchema } from './routing';
import { checksSchema, taskLimitsSchema, taskModeSchema, taskSchema, taskStateSchema } from './task';

export const taskSessionSchema = z.object({
  id: z.string(),
  title: z.string(),
  repo: z.string(),
  branch: z.string(),
  turns: positiveIntSchema,
  latestTaskId: z.string(),
  state: taskStateSchema,
  model: nullableText.default(null),
  routing: sessionRoutingSchema.nullable().default(null),
  preset: presetNameSchema.nullable().default(null),
  fast: z.boolean().default(false),
  bypass: z.boolean().default(false),
  bypassWeb: z.boolean().default(false),
  dirs: z.array(z.string()).default([]),
  archivedAt: nullableDateTime.default(null),
  createdAt: dateTimeSchema,
  updatedAt: dateTimeSchema,
});
export type TaskSession = z.infer<typeof taskSessionSchema>;

export const sessionDetailSchema = z.object({
  session: taskSessionSchema,
  turns: z.array(taskSchema),
});
export type SessionDetail = z.infer<typeof sessionDetailSchema>;

export const continueSessionBodySchema = z.object({
  prompt: z.string().trim().min(1).max(20_000),
  mode: taskModeSchema.optional(),
  checks: checksSchema.default([]),
  limits: taskLimitsSchema.optional(),
  attachments: attachmentsSchema.optional(),
});
export type ContinueSessionBody = z.input<typeof continueSessionBodySchema>;

export const checkpointSchema = z.object({
  id: z.string(),
  sessionId: z.string(),
  turn: countSchema,
  taskId: nullableText,
  kind: z.enum(['turn_start', 'command', 'round_end', 'message']),
  label: z.string(),
  snapshot: z.string(),
  deliveredAfter: z.boolean().optional(),
  createdAt: dateTimeSchema,
});
export type Checkpoint = z.infer<typeof checkpointSchema>;

export const sessionEditSchema = z.object({
  id: z.string(),
  sessionId: z.string(),
  kind: z.enum(['rewind', 'compact', 'fork']),
  afterTurn: countSchema,
  throughTurn: countSchema,
  code: z.boolean(),
  conversation: z.enum(['keep', 'drop', 'summary']),
  summary: nullableText,
  focus: nullableText,
  checkpointId: nullableText,
  fromSessionId: nullableText,
  by: z.string(),
  createdAt: dateTimeSchema,
});
export type SessionEdit = z.infer<typeof sessionEditSchema>;

export const sessionGoalSchema = z.object({
  id: z.string(),
  sessionId: z.string(),
  condition: z.string(),
  check: nullableText,
  checkOnly: z.boolean(),
  state: z.enum(['active', 'met', 'stopped', 'exhausted']),
  maxTurns: countSchema,
  budgetUsd: usdSchema.nullable(),
  startTurn: countSchema,
  turnsUsed: countSchema,
  lastVerdict: nullableText,
  costUsd: usdSchema,
  by: z.string(),
  createdAt: dateTimeSchema,
  updatedAt: dateTimeSchema,
  endedAt: nullableDateTime,
});
export type SessionGoal = z.infer<typeof sessionGoalSchema>;

export const sessionGoalReplySchema = z.object({
  goal: sessionGoalSchema.nullable(),
  taskId: nullableText.optional(),
});

export const sessionLoopSchema = z.object({
  id: z.string(),
  sessionId: z.string(),
  prompt: z.string(),
  everySeconds: countSchema,
  state: z.enum(['active', 'stopped', 'expired']),
  runs: countSchema,
  lastTaskId: nullableText,
  lastFireAt: nullableDateTime,
  nextAt: dateTimeSchema,
  expiresAt: dateTimeSchema,
  endReason: nullableText,
  by: z.string(),
  createdAt: dateTimeSchema,
  endedAt: nullableDateTime,
});
export type SessionLoop = z.infer<typeof sessionLoopSchema>;

export const contextPartSchema = z.object({
  name: z.string(),
  tokens: countSchema,
  count: countSchema.optional(),
  deferred: z.boolean().optional(),
});

export const contextReportSchema = z.object({
  sessionId: z.string(),
  model: nullableText,
  windowTokens: countSchema.nullable(),
  parts: z.array(contextPartSchema),
  measuredTaskId: nullableText,
  nextTurnConversationTokens: countSchema,
  peakInputTokens: countSchema.nullable(),
});
export type ContextReport = z.infer<typeof contextReportSchema>;

export const checkpointUsageSchema = z.object({
  sessions: countSchema,
  checkpoints: countSchema,
  bytes: countSchema,
  keep: countSchema,
  keepDays: countSchema,
});
