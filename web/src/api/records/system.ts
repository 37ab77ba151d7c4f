import { z } from 'zod';
import {
  countSchema,
  dateTimeSchema,
  jsonValueSchema,
  nullableDateTime,
  nullableText,
  positiveIntSchema,
  sha256Schema,
} from './common';

export const killSwitchSchema = z.object({
  engaged: z.boolean(),
  engagedAt: nullableDateTime,
  by: nullableText,
  removing: z.boolean().default(false),
});
export type KillSwitch = z.infer<typeof killSwitchSchema>;

export const IMAGE_PHASES = [
  'unknown',
  'ready',
  'checking',
  'downloading',
  'loading',
  'waiting_runtime',
  'retrying',
  'disabled',
  'failed',
] as const;

export const imageStatusSchema = z.object({
  phase: z.enum(IMAGE_PHASES),
  auto: z.boolean(),
  version: nullableText,
  bytesDone: countSchema,
  bytesTotal: countSchema,
  detail: z.string(),
  error: nullableText,
  nextRetryAt: nullableDateTime,
  missing: z.array(z.string()),
  outdated: z.boolean().optional(),
  lastError: z.object({ message: z.string(), at: dateTimeSchema }).nullable().optional(),
  note: nullableText.optional(),
  latest: nullableText.optional(),
  engine: z
    .object({ name: z.string(), reason: nullableText, warning: nullableText })
    .optional(),
});
export type ImageStatus = z.infer<typeof imageStatusSchema>;

export const aboutSchema = z.object({
  version: z.string(),
  apiVersion: z.string(),
  build: z.object({ commit: nullableText, builtAt: nullableText }),
  engine: z.enum(['bundled', 'checkout']),
  node: z.string(),
  platform: z.string(),
  imageRelease: nullableText,
});
export type About = z.infer<typeof aboutSchema>;

export const healthSchema = z.object({ ok: z.literal(true), version: z.string() });
export type Health = z.infer<typeof healthSchema>;

const egressFields = {
  at: dateTimeSchema,
  taskId: nullableText,
  method: z.string(),
  host: z.string(),
  port: z.number().int(),
  allowed: z.boolean(),
  reason: z.string(),
};
export const egressRecordSchema = z.object({ seq: positiveIntSchema, ...egressFields });
export type EgressRecord = z.infer<typeof egressRecordSchema>;
/** The listing and the event number egress decisions by `id` rather than `seq`. */
export const egressEntrySchema = z.object({ id: positiveIntSchema, ...egressFields });
export type EgressEntry = z.infer<typeof egressEntrySchema>;

export const permissionDecisionSchema = z.object({
  decision: z.enum(['allow', 'deny', 'ask']),
  by: z.enum(['hardline', 'rule', 'classifier', 'user', 'mode']),
  verdict: z.enum(['low', 'dangerous', 'unsure']).optional(),
  reason: z.string().max(500),
  model: z.string().optional(),
  approvalId: z.string().optional(),
});
export type PermissionDecision = z.infer<typeof permissionDecisionSchema>;

export const auditEntrySchema = z.object({
  seq: positiveIntSchema,
  at: dateTimeSchema,
  type: z.string(),
  data: jsonValueSchema,
  prevHash: sha256Schema,
  hash: sha256Schema,
});
export type AuditEntry = z.infer<typeof auditEntrySchema>;

export const networkCheckSchema = z.object({
  host: z.string(),
  at: dateTimeSchema,
  ok: z.boolean(),
  steps: z.array(
    z.object({
      id: z.enum(['dns', 'tcp', 'tls', 'images', 'app_feed']),
      title: z.string(),
      status: z.enum(['ok', 'fail', 'skipped']),
      detail: z.string(),
      error: nullableText,
      ms: countSchema.nullable(),
    }),
  ),
  node: z.string(),
  platform: z.string(),
  caMode: z.string(),
  proxy: z
    .object({
      source: z.enum(['env', 'windows']),
      https: nullableText,
      http: nullableText,
      noProxy: nullableText,
    })
    .nullable(),
  pac: nullableText,
  autoSelectFamily: z.boolean(),
});
export type NetworkCheck = z.infer<typeof networkCheckSchema>;

export const systemCheckSchema = z.object({
  id: z.string(),
  title: z.string(),
  status: z.enum(['ok', 'warn', 'fail']),
  detail: z.string(),
  fix: nullableText,
  action: z.literal('enable_wsl2').optional(),
  links: z.array(z.object({ label: z.string(), url: z.string() })).optional(),
});
export type SystemCheck = z.infer<typeof systemCheckSchema>;

export const scheduleSchema = z.object({
  name: z.string(),
  cron: z.string(),
  repo: z.string(),
  prompt: z.string(),
  playbook: nullableText.default(null),
  areas: z.array(z.string()).default([]),
  nextAt: nullableDateTime,
  lastFireAt: nullableDateTime,
  lastTaskId: nullableText,
});
export type Schedule = z.infer<typeof scheduleSchema>;
