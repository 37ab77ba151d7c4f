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
