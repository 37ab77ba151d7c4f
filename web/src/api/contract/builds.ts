import { z } from 'zod';
import { buildSchema, deploymentSchema, environmentNameSchema, environmentSchema } from '../records/ship';
import { op, queryInt } from './operation';

const repoQuery = z.string().min(1).optional();
const limitQuery = queryInt(1, 500).default(50);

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
} as const;
