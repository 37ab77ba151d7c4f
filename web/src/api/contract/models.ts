import { z } from 'zod';
import {
  dateSchema,
  endpointModelRefSchema,
  idSchema,
  presetNameSchema,
  roleModelRefSchema,
  settingsRoleSchema,
  taskRoleSchema,
} from '../records/common';
import {
  claudeConfigSchema,
  claudeStatusSchema,
  endpointSchema,
  imageSightSchema,
  modelPullSchema,
  qualificationSchema,
  thinkingCheckSchema,
  windowsReplySchema,
} from '../records/models';
import { autoObjectiveSchema, coderHarnessSchema } from '../records/routing';
import {
  hardwareSchema,
  modelProfilesSchema,
  recommendationsSchema,
  roleTableSchema,
  rolesNowSchema,
} from '../records/routing-models';
import { inputSettingsSchema } from '../records/projects';
import { costTotalsSchema, usageReportSchema, usageSeriesSchema } from '../records/usage';
import { presetConfigSchema, presetListSchema } from '../records/workers';
import { idParams, op, queryBool, queryInt } from './operation';

const roleParams = z.object({ role: settingsRoleSchema });
const presetParams = z.object({ name: presetNameSchema });
const refBody = z.object({ ref: endpointModelRefSchema });

function known_time_zone(tz: string): boolean {
  try {
    new Intl.DateTimeFormat('en', { timeZone: tz });
    return true;
  } catch {
    return false;
  }
}

export const modelsOperations = {
  claudeStatus: op({
    method: 'GET',
    path: '/claude/status',
    summary: 'Claude mode and login, as a task sandbox sees it',
    response: claudeStatusSchema,
  }),
  getClaude: op({
    method: 'GET',
    path: '/claude',
    summary:
      'Claude mode, model and effort, now and at the next start; where the API key comes from',
    response: claudeConfigSchema,
  }),
  listWindows: op({
    method: 'GET',
    path: '/windows',
    summary: 'Claude usage windows and parked tasks',
    response: windowsReplySchema,
  }),
  getUsage: op({
    method: 'GET',
    path: '/usage',
    summary: 'Usage per day and model, and Claude calls avoided',
    query: z.object({ days: queryInt(1, 365).default(7) }),
    response: usageReportSchema,
  }),
  listRoles: op({
    method: 'GET',
    path: '/roles',
    summary: 'The preset and each role with the model it uses now',
    response: rolesNowSchema,
  }),
  getRoleTable: op({
    method: 'GET',
    path: '/role-models',
    summary:
      'Each role with the model and fallbacks new tasks use, where they come from, why auto chose them, and every model a role can pick',
    response: roleTableSchema,
  }),
  setAutoModels: op({
    method: 'PUT',
    path: '/role-models/auto',
    summary: 'Turns "Choose models for me" on or off, globally or for one preset',
    body: z.strictObject({
      enabled: z.boolean().optional(),
      preset: presetNameSchema.optional(),
      presetEnabled: z.boolean().nullable().optional(),
      objective: autoObjectiveSchema.optional(),
      presetObjective: autoObjectiveSchema.nullable().optional(),
      coderHarness: coderHarnessSchema.optional(),
    }),
    response: roleTableSchema,
  }),
  dismissRoleNotice: op({
    method: 'DELETE',
    path: '/role-models/notices/:id',
    summary:
      'Dismisses a notice about the connected models (an endpoint that stopped answering, what changed)',
    params: idParams,
    response: roleTableSchema,
  }),
  setRoleModel: op({
    method: 'PUT',
    path: '/role-models/:role',
    summary:
      'Sets a role\'s model and ordered fallbacks for tasks that start from now on; pins it against auto unless told not to',
    params: roleParams,
    body: z.strictObject({
      primary: roleModelRefSchema,
      fallback: z.array(roleModelRefSchema).max(8).default([]),
      pinned: z.boolean().optional(),
    }),
    response: roleTableSchema,
  }),
  pinRoleModel: op({
    method: 'PUT',
    path: '/role-models/:role/pin',
    summary: 'Pins a role against auto, or lets auto choose it again',
    params: roleParams,
    body: z.strictObject({ pinned: z.boolean() }),
    response: roleTableSchema,
  }),
  setRoleLimits: op({
    method: 'PUT',
    path: '/role-models/:role/limits',
    summary:
      'Sets how many agents of a role run at once and how many subagents it may start, for tasks that start from now on',
    params: roleParams,
    body: z.strictObject({
      parallel: z.number().int().min(1).max(16).nullable().optional(),
      subagents: z.number().int().min(0).max(32).nullable().optional(),
    }),
    response: roleTableSchema,
  }),
  clearRoleModel: op({
    method: 'DELETE',
    path: '/role-models/:role',
    summary: 'Drops the app\'s model for a role: config.toml\'s (or auto\'s) applies again',
    params: roleParams,
    response: roleTableSchema,
  }),
  qualifyModel: op({
    method: 'POST',
    path: '/endpoints/qualify',
    summary: 'Start a model\'s self-test; it reports through GET /qualifications',
    body: refBody,
    response: qualificationSchema,
  }),
  listImageSight: op({
    method: 'GET',
    path: '/endpoints/images',
    summary: 'Whether each model sees images: config, a demo code owner, or a check',
    response: z.object({ models: z.array(imageSightSchema) }),
  }),
  checkImageSight: op({
    method: 'POST',
    path: '/endpoints/images/check',
    summary: 'Sends a model one test picture and records whether it saw it',
    body: refBody,
    response: imageSightSchema,
  }),
  listThinkingChecks: op({
    method: 'GET',
    path: '/endpoints/thinking',
    summary: 'Whether each model thinks by itself and whether Off stops it',
    response: z.object({ models: z.array(thinkingCheckSchema) }),
  }),
  checkThinking: op({
    method: 'POST',
    path: '/endpoints/thinking/check',
    summary: 'Asks a model a short question with and without Off and records what it did',
    body: refBody,
    response: thinkingCheckSchema,
  }),
  listQualifications: op({
    method: 'GET',
    path: '/qualifications',
    summary: 'Model self-tests, newest first',
    query: z.object({ ref: z.string().optional() }),
    response: z.object({ qualifications: z.array(qualificationSchema) }),
  }),
  getHardware: op({
    method: 'GET',
    path: '/hardware',
    summary: 'This machine\'s GPU, memory and CPU, and what each endpoint\'s host has',
    query: z.object({ refresh: queryBool.optional() }),
    response: hardwareSchema,
  }),
  listModelProfiles: op({
    method: 'GET',
    path: '/models/profiles',
    summary: 'Tier, strengths per role and fit of each local model',
    response: modelProfilesSchema,
  }),
  getRecommendations: op({
    method: 'GET',
    path: '/models/recommendations',
    summary:
      'Catalogue models that fit this machine or an endpoint, with a suggested model per role',
    query: z.object({ endpoint: z.string().min(1).optional() }),
    response: recommendationsSchema,
  }),
  startModelPull: op({
    method: 'POST',
    path: '/model-pulls',
    summary:
      'Starts downloading a model through the host\'s Ollama; progress is read with GET /model-pulls/:id',
    body: z.object({
      tag: z
        .string()
        .trim()
        .regex(
          /^[a-zA-Z0-9][\w./-]{0,120}(?::[\w.-]{1,80})?$/,
          'must be an Ollama model name such as qwen3-coder:30b',
        ),
      endpoint: z.string().min(1).optional(),
    }),
    response: modelPullSchema,
  }),
  getModelPull: op({
    method: 'GET',
    path: '/model-pulls/:id',
    summary: 'One model download: phase, bytes done and total',
    params: idParams,
    response: modelPullSchema,
  }),
  cancelModelPull: op({
    method: 'POST',
    path: '/model-pulls/:id/cancel',
    summary: 'Stops a running download; what was fetched is kept, so a later pull resumes',
    params: idParams,
    response: modelPullSchema,
  }),
  applySuggestedRoles: op({
    method: 'POST',
    path: '/roles/suggested',
    summary: 'Gives roles that have no model the one the user confirmed',
    body: z.object({
      roles: z
        .array(z.object({ role: taskRoleSchema, ref: roleModelRefSchema }))
        .min(1)
        .max(taskRoleSchema.options.length),
    }),
    response: z.object({
      applied: z.array(z.object({ role: z.string(), ref: z.string() })),
      skipped: z.array(z.object({ role: z.string(), reason: z.string() })),
      appended: z.string(),
      restartRequired: z.boolean(),
    }),
  }),
  listEndpoints: op({
    method: 'GET',
    path: '/endpoints',
    summary: 'Configured model endpoints with their last health check',
    response: z.object({ endpoints: z.array(endpointSchema) }),
  }),
  getPreset: op({
    method: 'GET',
    path: '/preset',
    summary: 'The preset new tasks are routed with',
    response: z.object({ preset: presetNameSchema }),
  }),
  setPreset: op({
    method: 'PUT',
    path: '/preset',
    summary: 'Switch the preset now and save it; tasks already routed keep theirs',
    body: z.object({ preset: presetNameSchema }),
    response: z.object({ preset: presetNameSchema }),
  }),
  listPresets: op({
    method: 'GET',
    path: '/presets',
    summary: 'Every preset, built in and your own, and the one new tasks use',
    response: presetListSchema,
  }),
  savePreset: op({
    method: 'PUT',
    path: '/presets/:name',
    summary: 'Create or replace one of your own presets; it applies at once',
    params: presetParams,
    body: presetConfigSchema,
    response: presetListSchema,
  }),
  deletePreset: op({
    method: 'DELETE',
    path: '/presets/:name',
    summary: 'Remove one of your own presets (not the one in use)',
    params: presetParams,
    response: presetListSchema,
  }),
  getUsageSeries: op({
    method: 'GET',
    path: '/usage/series',
    summary:
      'Money, tokens and Claude limit share per hour, day, week or month of a period, by provider, model, project or source',
    query: z.object({
      range: z.enum(['day', 'week', 'month', 'year']).default('month'),
      date: dateSchema.optional(),
      bucket: z.enum(['hour', 'day', 'week', 'month']).optional(),
      groupBy: z.enum(['provider', 'model', 'project', 'source']).default('model'),
      tz: z.string().min(1).max(64).refine(known_time_zone, 'Unknown time zone').optional(),
      topTasks: queryInt(0, 50).default(5),
    }),
    response: usageSeriesSchema,
  }),
  getProjectCost: op({
    method: 'GET',
    path: '/usage/project',
    summary:
      'What the owner\'s work on one project has used since the beginning: tokens, dollars and time per model and in total',
    query: z.object({ repo: idSchema }),
    response: costTotalsSchema.extend({ repo: z.string() }),
  }),
  inputSettings: op({
    method: 'GET',
    path: '/claude/input',
    summary:
      'The user\'s Claude Code keybindings file and editor mode (vim), for the desktop app\'s and the terminal UI\'s prompts',
    response: inputSettingsSchema,
  }),
} as const;
