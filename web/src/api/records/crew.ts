import { z } from 'zod';
import { accessorySchema, nullableText, skinSchema } from './common';
import { leadAvatarSchema } from './task';

export const helperRoleSchema = z.enum(['coder', 'tester', 'scribe']);
export const difficultySchema = z.enum(['easy', 'medium', 'hard']);
export const helperStateSchema = z.enum(['waiting', 'running', 'paused', 'stopped', 'done', 'failed']);

export const crewHelperSchema = z.object({
  id: z.string(),
  name: z.string(),
  colour: skinSchema.optional(),
  look: accessorySchema.optional(),
  role: helperRoleSchema,
  title: z.string(),
  state: helperStateSchema,
  model: nullableText,
  by: z.enum(['plan', 'lead', 'user']),
  stepId: nullableText,
});
export type CrewHelper = z.infer<typeof crewHelperSchema>;

export const helperProposalSchema = z.object({
  name: z.string(),
  colour: skinSchema.optional(),
  look: accessorySchema.optional(),
  role: helperRoleSchema,
  title: z.string().min(1).max(200),
  task: z.string().min(1).max(8000),
  files: z.array(z.string()).max(50),
  difficulty: difficultySchema,
  ask: z.string(),
});
export type HelperProposal = z.infer<typeof helperProposalSchema>;

export const crewHelpersSchema = z.object({
  live: z.boolean(),
  lead: leadAvatarSchema.optional(),
  helpers: z.array(crewHelperSchema),
  proposal: helperProposalSchema.nullable(),
  models: z.array(z.object({ ref: z.string(), label: z.string(), local: z.boolean() })),
});
export type CrewHelpers = z.infer<typeof crewHelpersSchema>;

export const crewPlanHelperSchema = z.object({
  id: z.string(),
  name: z.string(),
  colour: skinSchema.optional(),
  look: accessorySchema.optional(),
  role: helperRoleSchema,
  title: z.string(),
  task: z.string(),
  files: z.array(z.string()),
  acceptance: z.array(z.string()),
  difficulty: difficultySchema,
  model: nullableText,
  modelLabel: nullableText,
  local: z.boolean(),
  pinned: z.boolean().default(false),
  costUsd: z.number().min(0),
});
export type CrewPlanHelper = z.infer<typeof crewPlanHelperSchema>;

export const crewPlanRecordSchema = z.object({
  goal: z.string(),
  lead: leadAvatarSchema.optional(),
  helpers: z.array(crewPlanHelperSchema),
  atOnce: z.number().int().min(0),
  source: z.enum(['planner', 'request', 'single']),
  oneAgentWhy: nullableText,
  reviewer: nullableText.default(null),
  steps: z.array(z.unknown()),
  estMinutes: z.number().min(0),
  estCostUsd: z.number().min(0),
  reviewCostUsd: z.number().min(0),
  budgetUsd: z.number().min(0).nullable(),
  outward: z.array(z.string()),
  risk: z.enum(['low', 'medium', 'high']),
  autoStart: z.object({ start: z.boolean(), why: z.string() }),
  changes: z.array(z.unknown()).default([]),
  said: z.array(z.string()).default([]),
});
export type CrewPlanRecord = z.infer<typeof crewPlanRecordSchema>;
