import { z } from 'zod';
import { presetNameSchema, roleModelRefSchema, secretNameSchema, settingsRoleSchema } from './common';
import { autoObjectiveSchema, coderHarnessSchema } from './routing';
import { presetConfigSchema } from './workers';

export const claudeEffortSchema = z.enum(['low', 'medium', 'high', 'xhigh', 'max']);
export const claudePoolSchema = z.enum(['failover', 'spread', 'api_overflow']);
export const claudeModelIdSchema = z
  .string()
  .trim()
  .min(1)
  .max(200)
  .regex(/^[A-Za-z0-9][\w.:@/[\]-]*$/, 'a model id like "claude-sonnet-5-5"');
export const codexModelIdSchema = z
  .string()
  .trim()
  .min(1)
  .max(200)
  .regex(/^[A-Za-z0-9][\w.:@/-]*$/, 'a model id like "gpt-5-codex"');
export const codexEffortSchema = z
  .string()
  .trim()
  .min(1)
  .max(32)
  .regex(/^[a-z]+$/, 'a reasoning effort such as "high"');

const vaultRefSchema = z.object({ vault: secretNameSchema });

export const claudeAccountSchema = z.object({
  name: z.string().regex(/^[a-z0-9][a-z0-9_-]{0,23}$/),
  mode: z.enum(['subscription', 'api_key']),
  model: z.string().optional(),
  enabled: z.boolean().optional(),
  headroom_percent: z.number().min(1).max(100).optional(),
  api_key: vaultRefSchema.optional(),
});
export type ClaudeAccount = z.infer<typeof claudeAccountSchema>;

export const autoModelsSchema = z.strictObject({
  enabled: z.boolean().optional(),
  presets: z.record(z.string(), z.boolean()).optional(),
  objective: autoObjectiveSchema.optional(),
  objectives: z.record(z.string(), autoObjectiveSchema).optional(),
  coderHarness: coderHarnessSchema.optional(),
  revision: z.number().int().min(0).optional(),
  notice: z.string().nullable().optional(),
  dismissed: z.array(z.string()).optional(),
});
export type AutoModels = z.infer<typeof autoModelsSchema>;

export const roleSettingsSchema = z.strictObject({
  primary: roleModelRefSchema.nullable().optional(),
  fallback: z.array(roleModelRefSchema).max(8).optional(),
  pinned: z.boolean().optional(),
  fast: roleModelRefSchema.nullable().optional(),
  parallel: z.number().int().min(1).max(16).nullable().optional(),
  subagents: z.number().int().min(0).max(32).nullable().optional(),
});
export type RoleSettings = z.infer<typeof roleSettingsSchema>;

const loops = z.number().int().min(0).max(10);
const turnLimit = z.number().int().min(0).max(1_000_000);
const budget = z.number().min(0).nullable();
const businessAccountsSchema = z
  .array(z.looseObject({ name: z.string().min(1).max(40) }))
  .max(64);

// Every section is closed: a key the Supervisor does not know is refused, not dropped.
export const settingsValuesSchema = z.strictObject({
  preset: presetNameSchema.optional(),
  presets: z.array(presetConfigSchema).max(32).optional(),
  workers: z.strictObject({ parallel: z.number().int().min(1).max(32).optional() }).optional(),
  budgets: z
    .strictObject({ api_usd_per_task: budget.optional(), api_usd_per_day: budget.optional() })
    .optional(),
  routing: z
    .strictObject({
      max_fix_loops: loops.optional(),
      ci_fix_loops: loops.optional(),
      plan_approval: z.enum(['high', 'medium', 'never']).optional(),
      endpoint_pool: z.enum(['failover', 'spread']).optional(),
      spread_helpers: z.boolean().optional(),
      main_cloud: z.enum(['claude', 'codex']).optional(),
    })
    .optional(),
  approvals: z
    .strictObject({
      deliver_branch: z.enum(['ask', 'auto']).optional(),
      merge_pr: z.enum(['ask', 'auto', 'off']).optional(),
      allow_autonomous: z.boolean().optional(),
      smart: z.enum(['auto', 'off', 'smart', 'unattended']).optional(),
      smart_claude: z.boolean().optional(),
    })
    .optional(),
  claude: z
    .strictObject({
      headroom_percent: z.number().min(1).max(100).optional(),
      check_on_resume: z.enum(['unshipped', 'off']).optional(),
      effort: claudeEffortSchema.nullable().optional(),
      mode: z.enum(['off', 'subscription', 'api_key']).optional(),
      model: claudeModelIdSchema.optional(),
      api_key: vaultRefSchema.optional(),
      accounts: z.array(claudeAccountSchema).max(32).optional(),
      pool: claudePoolSchema.optional(),
      overflow_percent: z.number().min(1).max(100).optional(),
    })
    .optional(),
  codex: z
    .strictObject({
      mode: z.enum(['off', 'subscription']).optional(),
      model: codexModelIdSchema.nullable().optional(),
      effort: codexEffortSchema.nullable().optional(),
    })
    .optional(),
  compat: z
    .strictObject({
      user_claude: z.boolean().optional(),
      claude_default_mode: z.enum(['ask', 'auto_edit']).optional(),
    })
    .optional(),
  roles: z.partialRecord(settingsRoleSchema, roleSettingsSchema.nullable()).optional(),
  auto_models: autoModelsSchema.optional(),
  conversation: z.strictObject({ recap_on_return: z.boolean().optional() }).optional(),
  limits: z
    .strictObject({
      max_time_min: turnLimit.optional(),
      max_turns: turnLimit.optional(),
      claude_max_turns: turnLimit.optional(),
      claude_plan_max_turns: turnLimit.optional(),
      claude_review_max_turns: turnLimit.optional(),
    })
    .optional(),
  watchdog: z
    .strictObject({ stuck_after_min: z.number().int().min(0).max(10_080).optional() })
    .optional(),
  business_accounts: z
    .strictObject({
      payments: businessAccountsSchema.optional(),
      socials: businessAccountsSchema.optional(),
      ads: businessAccountsSchema.optional(),
      campaigns: z.record(z.string(), z.unknown()).nullable().optional(),
    })
    .optional(),
});
export type SettingsValues = z.infer<typeof settingsValuesSchema>;

export const settingsReplySchema = z.object({
  current: settingsValuesSchema,
  saved: settingsValuesSchema,
  restartRequired: z.boolean(),
  quietHours: z.array(z.string()).optional(),
});
export type SettingsReply = z.infer<typeof settingsReplySchema>;
