import { z } from 'zod';
import { countSchema, dateTimeSchema, nullableDateTime, nullableText } from './common';

const anyCommit = z.string().regex(/^[0-9a-fA-F]{40,64}$/);
export const environmentNameSchema = z
  .string()
  .regex(/^[a-z0-9][a-z0-9_-]{0,31}$/, 'lowercase letters, digits, "_" and "-"');
export const buildTargetSchema = z
  .string()
  .regex(/^[A-Za-z0-9][A-Za-z0-9_.-]{0,63}$/, 'letters, digits, ".", "_" and "-"');

export const buildSchema = z.object({
  id: z.string(),
  taskId: z.string(),
  repo: z.string(),
  ref: nullableText,
  commit: anyCommit,
  fromTask: nullableText,
  executor: z.string(),
  state: z.enum(['awaiting_approval', 'queued', 'running', 'succeeded', 'failed', 'cancelled']),
  trust: z.object({
    setting: z.enum(['approved', 'any']),
    basis: z.enum(['branch', 'delivered', 'approval', 'setting']).nullable(),
    detail: z.string(),
  }),
  targets: z.array(
    z.object({
      target: buildTargetSchema,
      job: nullableText,
      state: z.enum(['pending', 'queued', 'running', 'succeeded', 'failed']),
      host: nullableText,
      files: z.array(
        z.object({
          name: z.string(),
          size: countSchema,
          sha256: z.string(),
          artifactId: z.string(),
        }),
      ),
      logArtifactId: nullableText,
      error: nullableText,
    }),
  ),
  requestedBy: z.string(),
  reason: nullableText,
  createdAt: dateTimeSchema,
  updatedAt: dateTimeSchema,
  finishedAt: nullableDateTime,
});
export type Build = z.infer<typeof buildSchema>;

export const deploymentSchema = z.object({
  id: z.string(),
  taskId: z.string(),
  repo: z.string(),
  environment: environmentNameSchema,
  kind: z.enum(['deploy', 'rollback']),
  method: z.enum(['command', 'github_workflow', 'cloudflare_pages']),
  ref: nullableText,
  commit: anyCommit,
  previousCommit: anyCommit.nullable(),
  rollbackOf: nullableText,
  highRisk: z.boolean(),
  allowedBy: z.enum(['approval', 'rule']).nullable(),
  state: z.enum([
    'awaiting_approval',
    'queued',
    'running',
    'checking',
    'succeeded',
    'failed',
    'cancelled',
  ]),
  health: z.object({ passed: z.boolean(), detail: z.string() }).nullable().default(null),
  url: nullableText,
  logArtifactId: nullableText,
  requestedBy: z.string(),
  reason: nullableText,
  createdAt: dateTimeSchema,
  updatedAt: dateTimeSchema,
  finishedAt: nullableDateTime,
});
export type Deployment = z.infer<typeof deploymentSchema>;

export const environmentSchema = z.object({
  repo: z.string(),
  name: z.string(),
  method: z.enum(['command', 'github_workflow', 'cloudflare_pages']),
  highRisk: z.boolean(),
  approval: z.enum(['ask', 'auto', 'auto_pending', 'auto_rejected']),
  health: z.boolean(),
  rollback: z.boolean(),
  current: nullableText,
});
export type Environment = z.infer<typeof environmentSchema>;
