import { z } from 'zod';
import { countSchema, dateTimeSchema, nullableText } from '../records/common';
import { crewHelperSchema, difficultySchema, helperProposalSchema, helperStateSchema } from '../records/crew';
import { qualificationReportSchema } from '../records/models';
import { reviewCommentsSchema, reviewVerdictSchema } from '../records/reports';
import { permissionDecisionSchema } from '../records/system';

const turn = z.number().int();
const parent = z.string().optional();

export const replyDeltaSchema = z.object({
  type: z.literal('reply_delta'),
  turn,
  offset: countSchema,
  text: z.string().max(4000),
});
export type ReplyDelta = z.infer<typeof replyDeltaSchema>;

export const delegateRequestSchema = z.object({
  task: z.string().min(1).max(8000),
  difficulty: difficultySchema.default('medium'),
  role: z.enum(['coder', 'tester', 'scribe']).default('coder'),
  files: z.array(z.string()).max(50).default([]),
  acceptance: z.array(z.string()).max(10).default([]),
});
export type DelegateRequest = z.infer<typeof delegateRequestSchema>;

export const subagentOutcomeSchema = z.object({
  summary: z.string(),
  files_changed: z.array(z.string()),
  tests: z.array(z.object({ command: z.string(), passed: z.boolean() })),
  ok: z.boolean(),
  stepId: z.string(),
  model: z.string(),
  tier: nullableText,
  merged: z.boolean(),
  conflict: nullableText,
  reportMalformed: z.boolean().default(false),
  error: nullableText.default(null),
  costUsd: z.number().default(0),
});
export type SubagentOutcome = z.infer<typeof subagentOutcomeSchema>;

const conversationMessageSchema = z.discriminatedUnion('role', [
  z.object({ role: z.literal('user'), content: z.string() }),
  z.object({
    role: z.literal('assistant'),
    content: nullableText,
    toolCalls: z
      .array(z.object({ id: z.string(), name: z.string(), arguments: z.string() }))
      .optional(),
  }),
  z.object({ role: z.literal('tool'), toolCallId: z.string(), content: z.string() }),
]);

function kind<const T extends string, S extends z.ZodRawShape>(type: T, shape: S) {
  return z.object({ type: z.literal(type), ...shape });
}

/** What a running step reports, message by message. */
export const progressMessageSchema = z.discriminatedUnion('type', [
  kind('started', { model: z.string(), maxTurns: z.number().int() }),
  kind('assistant', { turn, text: z.string(), parent }),
  kind('thinking', {
    turn,
    text: z.string().max(8000),
    done: z.boolean().optional(),
    durationMs: countSchema.optional(),
    truncated: z.boolean().optional(),
  }),
  replyDeltaSchema,
  kind('tool_call', { turn, id: z.string(), name: z.string(), args: z.string(), parent }),
  kind('tool_output', { id: z.string(), tail: z.string().max(1500), parent }),
  kind('tool_result', {
    turn,
    id: z.string(),
    name: z.string(),
    ok: z.boolean(),
    preview: z.string(),
    parent,
  }),
  kind('usage', { turn, inputTokens: countSchema, outputTokens: countSchema }),
  kind('model_request', {
    turn,
    state: z.enum(['sent', 'first_token']),
    contextTokens: countSchema.optional(),
    waitedMs: countSchema.optional(),
  }),
  kind('throughput', {
    turn,
    outputTokens: countSchema,
    tokensPerSec: z.number().min(0),
    done: z.boolean().optional(),
    parent,
  }),
  kind('source_usage', {
    kind: z.enum(['subagent', 'skill', 'mcp']),
    name: z.string(),
    tokens: countSchema,
  }),
  kind('rate_limit', {
    status: z.enum(['allowed', 'allowed_warning', 'rejected']),
    resetAt: dateTimeSchema.nullable(),
    window: nullableText,
    utilization: z.number().min(0).nullable(),
  }),
  kind('steer', { text: z.string(), followUpId: z.string().optional() }),
  kind('question', { text: z.string() }),
  kind('permission', { tool: z.string(), subject: z.string(), ...permissionDecisionSchema.shape }),
  kind('compacted', {
    beforeTokens: countSchema,
    afterTokens: countSchema.optional(),
    probe: z.enum(['passed', 'failed']).optional(),
  }),
  kind('delegate', {
    id: z.string(),
    request: delegateRequestSchema,
    subagent: z
      .object({ name: z.string().min(1), model: z.enum(['haiku', 'sonnet', 'opus']) })
      .optional(),
    helper: z
      .object({ title: z.string().min(1).max(200), name: z.string().min(1).max(40).optional() })
      .optional(),
  }),
  kind('subagent_status', {
    id: z.string(),
    state: helperStateSchema,
    reason: z.string().optional(),
    stepId: z.string(),
    model: nullableText,
    tier: nullableText,
    label: z.string(),
    summary: z.string(),
    tokens: countSchema,
    durationMs: countSchema,
  }),
  kind('crew_note', {
    kind: z.enum(['reply', 'relay', 'note', 'report']),
    text: z.string().min(1).max(8000),
    to: z.array(z.string()).max(8).default([]),
  }),
  kind('helper_stop', { helper: z.string().min(1), why: z.string().max(2000).default('') }),
  kind('crew_helpers', {
    helpers: z.array(crewHelperSchema),
    proposal: helperProposalSchema.nullable(),
  }),
  kind('subagent', { id: z.string(), outcome: subagentOutcomeSchema }),
  kind('report', { report: z.unknown() }),
  kind('conversation', { messages: z.array(conversationMessageSchema) }),
  kind('context', {
    windowTokens: z.number().int().positive().nullable(),
    parts: z.array(
      z.object({
        name: z.string(),
        tokens: countSchema,
        count: countSchema.optional(),
        deferred: z.boolean().optional(),
      }),
    ),
  }),
  kind('qualification', { report: qualificationReportSchema }),
  kind('review', {
    verdict: reviewVerdictSchema,
    summary: z.string(),
    comments: reviewCommentsSchema,
  }),
  kind('finished', {
    status: z.enum(['completed', 'max_turns', 'error', 'paused']),
    summary: z.string(),
    turns: z.number().int(),
    usage: z.object({ inputTokens: countSchema, outputTokens: countSchema }),
    costUsd: z.number().optional(),
    error: z.string().optional(),
    stoppedBy: z.enum(['loop_guard', 'max_time']).optional(),
  }),
]);
export type ProgressMessage = z.infer<typeof progressMessageSchema>;
export type ProgressMessageType = ProgressMessage['type'];
