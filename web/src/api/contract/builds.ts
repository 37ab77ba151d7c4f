import { z } from 'zod';
import { buildSchema, deploymentSchema, environmentNameSchema, environmentSchema } from '../records/ship';
import { idParams, op, queryInt } from './operation';

const repoQuery = z.string().min(1).optional();
const limitQuery = queryInt(1, 500).default(50);
const refSchema = z
  .string()
  .trim()
  .min(1)
  .max(200)
  .regex(/^[\w@][\w./@^~-]*$/, 'a branch, tag or commit');
const targetSchema = z
  .string()
  .regex(/^[A-Za-z0-9][A-Za-z0-9_.-]{0,63}$/, 'letters, digits, ".", "_" and "-"');

export const buildsOperations = {
  listBuilds: op({
    method: 'GET',
    path: '/builds',
    summary: 'Builds on the build farm, newest first, with each target’s job and files',
    query: z.object({ repo: repoQuery, limit: limitQuery }),
    response: z.object({ builds: z.array(buildSchema) }),
  }),
  listDeployments: op({
    method: 'GET',
    path: '/deployments',
    summary: 'Deploys and rollbacks, newest first',
    query: z.object({ repo: repoQuery, environment: environmentNameSchema.optional(), limit: limitQuery }),
    response: z.object({ deployments: z.array(deploymentSchema) }),
  }),
  listEnvironments: op({
    method: 'GET',
    path: '/environments',
    summary: 'Each repo’s deploy environments, how they are approved and what runs there now',
    response: z.object({ environments: z.array(environmentSchema) }),
  }),
  getBuild: op({
    method: 'GET',
    path: '/builds/:id',
    summary: 'One build: its targets, jobs, verified files and logs',
    params: idParams,
    response: buildSchema,
  }),
  createBuild: op({
    method: 'POST',
    path: '/builds',
    summary:
      'Builds a commit on the build farm; a commit nobody approved waits for a farm_build approval unless the repo says farm_trust = "any"',
    body: z
      .strictObject({
        repo: z.string().trim().min(1),
        ref: refSchema.optional(),
        task: z.string().trim().min(1).optional(),
        targets: z.array(targetSchema).max(20).optional(),
      })
      .refine((b) => !(b.ref !== undefined && b.task !== undefined), {
        message: 'give a ref or a task, not both',
      }),
    response: buildSchema,
  }),
  getDeployment: op({
    method: 'GET',
    path: '/deployments/:id',
    summary: 'One deploy or rollback, with its health check',
    params: idParams,
    response: deploymentSchema,
  }),
  createDeployment: op({
    method: 'POST',
    path: '/deployments',
    summary:
      'Deploys a commit to a named environment; it waits for approval (high risk for protected environments) unless a rule allows it',
    body: z.strictObject({
      repo: z.string().trim().min(1),
      environment: environmentNameSchema,
      ref: refSchema.optional(),
    }),
    response: deploymentSchema,
  }),
} as const;
