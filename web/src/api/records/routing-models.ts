import { z } from 'zod';
import { countSchema, dateTimeSchema, nullableDateTime, nullableText, settingsRoleSchema, taskRoleSchema } from './common';
import { claudeModeSchema } from './models';
import { autoObjectiveSchema, coderHarnessSchema } from './routing';
import { cloudSchema } from './workers';

const modelPairSchema = z.object({ primary: z.string(), fallback: z.array(z.string()) });
const tierSchema = z.enum(['T0', 'T1', 'T2', 'T3']);
const speedSchema = z.enum(['fast', 'ok', 'slow', 'unknown']);

export const roleRoutingSchema = z.object({
  role: settingsRoleSchema,
  label: z.string(),
  primary: nullableText,
  fallback: z.array(z.string()),
  source: z.enum(['config', 'app', 'auto', 'default', 'none']),
  pinned: z.boolean(),
  configured: modelPairSchema.nullable(),
  app: modelPairSchema.nullable(),
  why: nullableText,
  single: z.boolean(),
  parallel: z.number().int().nullable().optional(),
  subagents: z.number().int().nullable().optional(),
  limitsWhy: nullableText.optional(),
  summary: nullableText.optional(),
  moved: z.object({ from: z.string(), reason: z.string() }).nullable().optional(),
  untested: z.boolean().optional(),
});

export const roleOptionSchema = z.object({
  ref: z.string(),
  label: z.string(),
  kind: z.enum(['local', 'hosted', 'claude', 'claude-code', 'hermes', 'pi', 'codex']),
  endpoint: nullableText,
  tier: tierSchema.nullable(),
  tierBasis: z.enum(['measured', 'catalogue']).nullable(),
  claudeTier: z.enum(['haiku', 'sonnet', 'opus']).nullable(),
  tools: z.number().nullable(),
  json: z.number().nullable(),
  edits: z.number().nullable(),
  tokensPerSecond: z.number().nullable(),
  contextTokens: countSchema.nullable(),
  speed: speedSchema,
  bestRoles: z.array(z.string()),
  fit: z.enum(['fits', 'tight', 'wont_fit', 'unknown']).nullable(),
  billing: z.enum(['free', 'api', 'subscription']),
  outputUsdPerMtok: z.number().nullable(),
  healthy: z.boolean().nullable(),
  loaded: z.boolean().nullable(),
  singleModelServer: z.boolean(),
  slots: countSchema.nullable().optional(),
  account: nullableText.optional(),
  accountMode: z.enum(['subscription', 'api_key']).nullable().optional(),
  limited: z.boolean().optional(),
  busy: z.boolean().optional(),
  listed: z.boolean().optional(),
  harnessOk: z.boolean().nullable().optional(),
});

export const roleNoticeSchema = z.object({
  id: z.string(),
  text: z.string(),
  kind: z.enum(['endpoint_down', 'model_gone', 'harness_failed', 'automatic_on', 'nothing']),
  endpoint: nullableText,
});

export const roleTableSchema = z.object({
  preset: z.string(),
  auto: z.object({
    active: z.boolean(),
    enabled: z.boolean(),
    presets: z.record(z.string(), z.boolean()),
    evaluatedAt: nullableDateTime,
    notes: z.array(z.string()),
    objective: autoObjectiveSchema.optional(),
    globalObjective: autoObjectiveSchema.optional(),
    objectives: z.record(z.string(), autoObjectiveSchema).optional(),
    coderHarness: coderHarnessSchema.optional(),
  }),
  roles: z.array(roleRoutingSchema),
  options: z.array(roleOptionSchema),
  cloud: cloudSchema.optional(),
  summary: z.string().optional(),
  notices: z.array(roleNoticeSchema).optional(),
});
export type RoleTable = z.infer<typeof roleTableSchema>;

export const rolesNowSchema = z.object({
  preset: z.string(),
  claudeMode: claudeModeSchema,
  roles: z.array(
    z.object({
      role: taskRoleSchema,
      primary: z.string(),
      fallback: z.array(z.string()),
      effort: nullableText,
      current: z
        .object({ ref: z.string(), executor: z.enum(['local', 'claude', 'codex']) })
        .nullable(),
      why: nullableText.optional(),
    }),
  ),
});
export type RolesNow = z.infer<typeof rolesNowSchema>;

const gbSchema = z.number().min(0);
export const machineInfoSchema = z.object({
  source: z.enum(['detected', 'server', 'override', 'unknown']),
  platform: nullableText,
  arch: nullableText,
  wsl: z.boolean(),
  container: z.boolean(),
  cpu: z.object({
    model: nullableText,
    threads: countSchema.nullable(),
    features: z.array(z.string()),
  }),
  ramGb: gbSchema.nullable(),
  ramFreeGb: gbSchema.nullable(),
  gpus: z.array(
    z.object({
      vendor: z.enum(['nvidia', 'amd', 'apple', 'intel', 'other']),
      name: z.string(),
      vramGb: gbSchema.nullable(),
      vramFreeGb: gbSchema.nullable(),
      driver: nullableText,
      computeCapability: nullableText,
    }),
  ),
  budget: z.object({
    kind: z.enum(['gpu', 'unified', 'cpu', 'unknown']),
    gb: gbSchema.nullable(),
    bandwidthGbs: z.number().nullable(),
    bandwidthBasis: z.enum(['override', 'table', 'default', 'unknown']),
    spillGb: gbSchema,
  }),
  notes: z.array(z.string()),
  detectedAt: dateTimeSchema,
});
export type MachineInfo = z.infer<typeof machineInfoSchema>;

export const serverKindSchema = z.enum([
  'ollama',
  'lmstudio',
  'llamacpp',
  'vllm',
  'sglang',
  'localai',
  'jan',
  'openai-compatible',
]);

export const hardwareSchema = z.object({
  machine: machineInfoSchema,
  endpoints: z.array(
    z.object({
      endpoint: z.string(),
      local: z.boolean(),
      hardware: machineInfoSchema,
      server: z
        .object({
          kind: serverKindSchema,
          version: nullableText,
          models: z.array(z.record(z.string(), z.unknown())),
        })
        .nullable(),
    }),
  ),
});
export type Hardware = z.infer<typeof hardwareSchema>;

export const modelFitSchema = z.object({
  verdict: z.enum(['fits', 'tight', 'wont_fit', 'unknown']),
  placement: z.enum(['gpu', 'unified', 'partial_offload', 'cpu', 'none', 'unknown']),
  contextTokens: countSchema,
  weightsGb: gbSchema,
  kvCacheGb: gbSchema,
  overheadGb: gbSchema,
  totalGb: gbSchema,
  budgetGb: gbSchema.nullable(),
  tokensPerSecond: z.number().nullable(),
  speedBasis: z.enum(['estimated', 'measured']),
  reasons: z.array(z.string()),
});
export type ModelFit = z.infer<typeof modelFitSchema>;

export const modelProfilesSchema = z.object({
  profiles: z.array(
    z.object({
      ref: z.string(),
      tier: tierSchema,
      tierReasons: z.array(z.string()),
      speed: speedSchema,
      strengths: z.array(
        z.object({
          role: taskRoleSchema,
          score: z.number(),
          verdict: z.enum(['good', 'ok', 'weak']),
          needsTier: tierSchema,
        }),
      ),
      bestRoles: z.array(taskRoleSchema),
      fit: modelFitSchema.nullable(),
      basis: z.enum(['measured', 'catalogue']),
      measuredAt: nullableDateTime,
    }),
  ),
});
export type ModelProfiles = z.infer<typeof modelProfilesSchema>;

export const recommendationsSchema = z.object({
  endpoint: nullableText,
  hardware: machineInfoSchema,
  floors: z.object({
    minBitsPerWeight: z.number(),
    minTokensPerSecond: z.number(),
    minContextTokens: countSchema,
  }),
  candidates: z.array(
    z.object({
      id: z.string(),
      name: z.string(),
      family: z.string(),
      parametersB: z.number(),
      activeParametersB: z.number(),
      quantisation: z.string(),
      sizeGb: gbSchema,
      ollamaTag: nullableText,
      huggingFace: nullableText,
      fit: modelFitSchema,
      meetsFloors: z.boolean(),
      why: z.array(z.string()),
      expectedTier: tierSchema,
      recommendedFor: z.array(taskRoleSchema),
      installedAs: nullableText,
      notes: z.array(z.string()),
    }),
  ),
  assignment: z.array(
    z.object({
      role: taskRoleSchema,
      candidate: nullableText,
      ref: nullableText,
      why: z.string(),
    }),
  ),
  upgradeHint: nullableText,
  catalogueUpdated: z.string(),
});
export type Recommendations = z.infer<typeof recommendationsSchema>;
