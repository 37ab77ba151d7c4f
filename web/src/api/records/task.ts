import { z } from 'zod';
import {
  accessorySchema,
  commitShaSchema,
  countSchema,
  dateTimeSchema,
  modelRefSchema,
  nullableDateTime,
  nullableText,
  playbookNameSchema,
  positiveIntSchema,
  presetNameSchema,
  sha256Schema,
  skinSchema,
  taskRoleSchema,
  uniqueTexts,
  webUrlSchema,
  usdSchema,
} from './common';
import { attachmentsSchema } from './attachments';
import { sessionRoutingSchema } from './routing';

export const TASK_STATES = [
  'inbox',
  'triaged',
  'planned',
  'plan_approval',
  'in_progress',
  'checks',
  'local_review',
  'claude_review',
  'awaiting_approval',
  'shipping',
  'done',
  'waiting_for_window',
  'blocked_on_user',
  'failed',
  'cancelled',
] as const;
export const taskStateSchema = z.enum(TASK_STATES);
export type TaskState = z.infer<typeof taskStateSchema>;
export const TERMINAL_TASK_STATES: readonly TaskState[] = ['done', 'failed', 'cancelled'];

// The order the user cycles through with the mode key.
export const TASK_MODES = ['plan', 'ask', 'auto_edit', 'autonomous'] as const;
export const taskModeSchema = z.enum(TASK_MODES);
export type TaskMode = z.infer<typeof taskModeSchema>;

export const taskSourceSchema = z.enum([
  'manual',
  'ticket',
  'schedule',
  'pr',
  'automation',
  'build',
  'deploy',
  'helpdesk',
  'ads',
  'business',
  'design',
]);

// Addresses in replies stay text: one odd address never fails a whole task.
export const ticketRefSchema = z.object({ ref: z.string().min(1), url: z.string().min(1) });
export type TicketRef = z.infer<typeof ticketRefSchema>;

export const pullRequestRefSchema = z.object({
  repo: z.string().min(1),
  number: positiveIntSchema,
  url: z.string().min(1),
  headSha: commitShaSchema,
});
export type PullRequestRef = z.infer<typeof pullRequestRefSchema>;

export const baseRefSchema = z.object({
  ref: z.string().min(1),
  sha: commitShaSchema,
  fetchRef: z.string().min(1),
});

const inputsSchema = z.record(z.string(), z.string().max(4000));

export const playbookRunSchema = z.object({
  name: z.string(),
  inputs: inputsSchema.default({}),
  area: nullableText.default(null),
  preset: presetNameSchema.nullable().default(null),
});

const limitValue = z.number().int().min(0).max(1_000_000);
export const taskLimitsSchema = z.strictObject({
  maxTimeMin: limitValue.optional(),
  maxTurns: limitValue.optional(),
});
export type TaskLimits = z.infer<typeof taskLimitsSchema>;

const limitOriginSchema = z.enum(['task', 'role', 'preset', 'settings', 'guest']);
export const runLimitsSchema = z.object({
  startedAt: dateTimeSchema,
  endsAt: nullableDateTime,
  maxTimeMin: z.number().min(0),
  timeFrom: limitOriginSchema,
  maxTurns: countSchema,
  turnsFrom: limitOriginSchema,
});

export const crewStatusSchema = z.object({
  status: z.enum(['planning', 'waiting', 'started', 'solo']),
  startedBy: z.enum(['auto', 'user']).nullable().default(null),
  changes: z.array(z.string().max(2000)).max(10).default([]),
});

export const leadAvatarSchema = z.object({
  name: z.string().min(1).max(40),
  colour: skinSchema,
  look: accessorySchema,
});
export type LeadAvatar = z.infer<typeof leadAvatarSchema>;

export const checksSchema = z.array(z.string().trim().min(1).max(2000)).max(10);
const labelsSchema = z.array(z.string().min(1).max(100)).max(50);
const dependsOnSchema = uniqueTexts(z.string().min(1).max(100), 20, 'a dependency is named twice');

export const taskSchema = z.object({
  id: z.string(),
  title: z.string(),
  prompt: z.string(),
  repo: z.string(),
  kind: z.enum(['code', 'general']).optional(),
  source: taskSourceSchema,
  state: taskStateSchema,
  stateReason: nullableText,
  priority: z.number().int().min(0).max(4),
  checks: checksSchema,
  branch: z.string(),
  ticket: ticketRefSchema.nullable().default(null),
  pullRequest: pullRequestRefSchema.nullable().default(null),
  mode: taskModeSchema.default('auto_edit'),
  reviewOf: pullRequestRefSchema.nullable().default(null),
  base: baseRefSchema.nullable().default(null),
  playbook: playbookRunSchema.nullable().optional(),
  labels: labelsSchema.optional(),
  guestId: nullableText.optional(),
  pausedAt: nullableDateTime.optional(),
  workerId: nullableText.optional(),
  lead: leadAvatarSchema.nullable().optional(),
  sessionId: z.string().optional(),
  turn: positiveIntSchema.optional(),
  addedFrom: nullableText.optional(),
  limits: taskLimitsSchema.nullable().optional(),
  runLimits: runLimitsSchema.nullable().optional(),
  dependsOn: dependsOnSchema.optional(),
  crew: crewStatusSchema.nullable().optional(),
  createdAt: dateTimeSchema,
  updatedAt: dateTimeSchema,
});
export type Task = z.infer<typeof taskSchema>;

/** The session a task is a turn of: a first turn carries no `sessionId`. */
export function task_session_id(task: Pick<Task, 'id' | 'sessionId'>): string {
  return task.sessionId ?? task.id;
}

export function task_turn(task: Pick<Task, 'turn'>): number {
  return task.turn ?? 1;
}

export const createTaskBodySchema = z
  .object({
    prompt: z.string().trim().max(20_000).default(''),
    repo: z.string().trim().default(''),
    kind: z.enum(['code', 'general']).optional(),
    title: z.string().trim().min(1).max(200).optional(),
    priority: z.number().int().min(0).max(4).default(2),
    checks: checksSchema.default([]),
    ticket: ticketRefSchema.extend({ url: webUrlSchema }).optional(),
    mode: taskModeSchema.optional(),
    labels: labelsSchema.default([]),
    limits: taskLimitsSchema.optional(),
    dependsOn: dependsOnSchema.optional(),
    model: modelRefSchema.optional(),
    routing: sessionRoutingSchema.optional(),
    bypass: z.boolean().optional(),
    bypassWeb: z.boolean().optional(),
    crew: z.boolean().optional(),
    playbook: playbookNameSchema.optional(),
    inputs: inputsSchema.optional(),
    attachments: attachmentsSchema.optional(),
  })
  .refine((body) => body.prompt.length > 0 || body.playbook !== undefined, {
    message: 'A prompt or a playbook is required',
    path: ['prompt'],
  });
export type CreateTaskBody = z.input<typeof createTaskBodySchema>;

const stepSourceSchema = z.object({
  kind: z.enum(['subagent', 'skill', 'mcp']),
  name: z.string(),
  calls: countSchema,
  tokens: countSchema,
});

export const stepSchema = z.object({
  id: z.string(),
  taskId: z.string(),
  kind: z.enum(['triage', 'agent', 'gates', 'review', 'export', 'command', 'merge', 'selftest']),
  role: taskRoleSchema.nullable(),
  model: nullableText,
  state: z.enum(['running', 'succeeded', 'failed', 'interrupted']),
  inputTokens: countSchema,
  outputTokens: countSchema,
  costUsd: usdSchema,
  sessionId: nullableText,
  startedAt: dateTimeSchema,
  endedAt: nullableDateTime,
  error: nullableText,
  parentStepId: nullableText.default(null),
  tier: nullableText.default(null),
  sources: z.array(stepSourceSchema).optional(),
});
export type Step = z.infer<typeof stepSchema>;

export const artifactKindSchema = z.enum([
  'brief',
  'triage',
  'plan',
  'diff',
  'gates',
  'screenshot',
  'video',
  'walkthrough',
  'review',
  'log',
  'bundle',
  'checkpoint',
  'attachment',
  'email',
  'browser',
  'binary',
  'deliverable',
  'change',
  'changes',
  'copy_request',
  'subagent',
  'email_draft',
  'memory',
  'business_action',
  'dir_diff',
  'design',
  'crew_plan',
]);

export const artifactSchema = z.object({
  id: z.string(),
  taskId: z.string(),
  stepId: nullableText,
  kind: artifactKindSchema,
  name: z.string(),
  mediaType: z.string(),
  sha256: sha256Schema,
  size: countSchema,
  createdAt: dateTimeSchema,
  description: nullableText.optional(),
});
export type Artifact = z.infer<typeof artifactSchema>;
