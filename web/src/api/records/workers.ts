import { z } from 'zod';
import {
  accessorySchema,
  dateTimeSchema,
  nullableText,
  positiveIntSchema,
  presetNameSchema,
  problemSchema,
  roleModelRefSchema,
  skinSchema,
  taskRoleSchema,
} from './common';

export const workerSlotSchema = z.object({
  slot: positiveIntSchema,
  paused: z.boolean(),
  taskId: nullableText,
});

export const workerSlotsSchema = z.object({
  workers: z.array(workerSlotSchema),
  allPaused: z.boolean(),
});
export type WorkerSlots = z.infer<typeof workerSlotsSchema>;

export const queueReasonSchema = z.enum([
  'slot',
  'images',
  'worker',
  'owner_first',
  'held',
  'dependency',
  'project',
]);

const endpointWaitSchema = z.object({ taskId: nullableText, since: dateTimeSchema });

export const activitySchema = z.object({
  at: dateTimeSchema,
  slots: z.array(workerSlotSchema.extend({ guestId: nullableText })),
  queue: z.array(
    z.object({
      taskId: z.string(),
      position: positiveIntSchema,
      guestId: nullableText,
      priority: z.number().int(),
      reason: queueReasonSchema,
      detail: z.string(),
    }),
  ),
  endpoints: z.array(
    z.object({
      endpoint: z.string(),
      size: z.number().int(),
      active: z.array(endpointWaitSchema),
      waiting: z.array(endpointWaitSchema),
    }),
  ),
});
export type Activity = z.infer<typeof activitySchema>;

export const avatarColorSchema = z.enum([
  'red',
  'orange',
  'yellow',
  'green',
  'cyan',
  'blue',
  'purple',
  'pink',
]);

export const avatarSchema = z.object({
  glyph: z.string().trim().min(1).max(4),
  color: avatarColorSchema.nullable().default(null),
  skin: skinSchema.nullable().optional(),
  accessory: accessorySchema.nullable().optional(),
});
export type Avatar = z.infer<typeof avatarSchema>;

export const roleModelsSchema = z.partialRecord(
  taskRoleSchema,
  z.object({
    primary: roleModelRefSchema,
    fallback: z.array(roleModelRefSchema).max(8).default([]),
  }),
);

export const workerNameSchema = z
  .string()
  .trim()
  .min(1)
  .max(40)
  .regex(/^[^\s/][^/]*$/, 'no "/" and no leading space');
export const workerTypeIdSchema = z
  .string()
  .regex(/^[a-z][a-z0-9-]{0,39}$/, 'lowercase letters, digits and "-", starting with a letter');

export const namedWorkerSchema = z.object({
  id: z.string(),
  name: workerNameSchema,
  type: workerTypeIdSchema,
  avatar: avatarSchema,
  models: roleModelsSchema,
  projects: z.array(z.string()).max(100),
  instructions: z.string().max(4000),
  paused: z.boolean(),
  createdAt: dateTimeSchema,
  updatedAt: dateTimeSchema,
  running: z.array(z.string()),
  problem: nullableText,
});
export type NamedWorker = z.infer<typeof namedWorkerSchema>;

const takesSchema = z.union([
  z.enum(['code', 'review', 'ci_fix', 'maintenance', 'docs', 'research']),
  z.string().regex(/^playbook:.+$/),
]);
const toolSchema = z.union([
  z.enum(['Read', 'Write', 'Edit', 'MultiEdit', 'Bash', 'Glob', 'Grep', 'LS', 'TodoWrite', 'Skill']),
  z.string().regex(/^pack:.+$/),
]);

export const workerTypeSchema = z.object({
  id: workerTypeIdSchema,
  name: z.string().min(1).max(40),
  description: z.string().min(1).max(500),
  takes: z.array(takesSchema).min(1),
  role: taskRoleSchema,
  models: roleModelsSchema,
  tools: z.array(toolSchema).nullable(),
  instructions: z.string().max(8000),
  initial: z.string().min(1).max(2),
  color: avatarColorSchema.nullable(),
  source: z.enum(['builtin', 'user', 'repo']),
  file: nullableText,
  repo: nullableText,
});
export type WorkerType = z.infer<typeof workerTypeSchema>;

export const rosterSchema = z.object({
  workers: z.array(namedWorkerSchema),
  types: z.array(workerTypeSchema),
  problems: z.array(problemSchema),
});
export type Roster = z.infer<typeof rosterSchema>;

export const subagentSettingsSchema = z.strictObject({
  enabled: z.boolean().default(false),
  frontier: z.enum(['never', 'hard', 'any', 'only']).default('never'),
  split: z.boolean().default(false),
  best_of: z.number().int().min(1).max(5).default(1),
  max_depth: z.number().int().min(1).max(3).default(2),
  max_parallel: z.number().int().min(1).max(8).default(2),
  max_per_task: z.number().int().min(1).max(32).default(8),
});
export type SubagentSettings = z.infer<typeof subagentSettingsSchema>;

export const presetBaseSchema = z.enum([
  'frugal',
  'balanced',
  'advisor',
  'max_quality',
  'offline',
  'claude_only',
]);
const presetLimit = z.number().int().min(0).max(1_000_000);
const presetLimitsSchema = z.object({
  max_time_min: presetLimit.optional(),
  max_turns: presetLimit.optional(),
});

export const presetSchema = z.object({
  name: presetNameSchema,
  label: z.string(),
  description: z.string(),
  base: presetBaseSchema,
  tiers: z.enum(['off', 'cheapest']),
  subagents: subagentSettingsSchema,
  limits: presetLimitsSchema.optional(),
  builtin: z.boolean(),
});
export type Preset = z.infer<typeof presetSchema>;

export const cloudSchema = z.object({
  connected: z.array(z.enum(['claude', 'codex'])),
  main: z.enum(['claude', 'codex']).nullable(),
});

export const presetListSchema = z.object({
  active: presetNameSchema,
  presets: z.array(presetSchema),
  cloud: cloudSchema.optional(),
});
export type PresetList = z.infer<typeof presetListSchema>;

export const presetConfigSchema = z.strictObject({
  name: presetNameSchema,
  label: z.string().min(1).max(40).optional(),
  description: z.string().max(400).default(''),
  base: presetBaseSchema,
  tiers: z.enum(['off', 'cheapest']).default('off'),
  // A saved preset always carries every subagent setting.
  subagents: subagentSettingsSchema.prefault({}),
  limits: presetLimitsSchema.optional(),
});
export type PresetConfig = z.infer<typeof presetConfigSchema>;
