import { z } from 'zod';
import { idSchema } from '../records/common';
import { okReplySchema } from '../records/common';
import {
  activitySchema,
  avatarSchema,
  namedWorkerSchema,
  roleModelsSchema,
  rosterSchema,
  workerNameSchema,
  workerSlotsSchema,
  workerTypeIdSchema,
} from '../records/workers';
import { op } from './operation';

const slotParams = z.object({ slot: z.coerce.number().int().min(1).max(32) });
// A named worker is addressed by its id or its name.
const workerParams = z.object({ worker: idSchema });
const workerFields = {
  name: workerNameSchema,
  type: workerTypeIdSchema,
  avatar: avatarSchema.optional(),
  models: roleModelsSchema,
  projects: z.array(z.string().trim().min(1)).max(100),
  instructions: z.string().trim().max(4000),
  paused: z.boolean(),
};

export const workersOperations = {
  getActivity: op({
    method: 'GET',
    path: '/activity',
    summary:
      'What runs and waits right now: the worker slots, the queue in its order (the owner\'s tasks first, then guests\') with why each waits, and each model server\'s requests in flight and waiting, by task.',
    response: activitySchema,
  }),
  listWorkers: op({
    method: 'GET',
    path: '/workers',
    summary: 'The worker slots: which are paused and what each runs',
    response: workerSlotsSchema,
  }),
  pauseAllWorkers: op({
    method: 'POST',
    path: '/workers/pause',
    summary: 'Pause every worker: running tasks finish, nothing new starts',
    response: workerSlotsSchema,
  }),
  resumeAllWorkers: op({
    method: 'POST',
    path: '/workers/resume',
    summary: 'Resume every worker',
    response: workerSlotsSchema,
  }),
  pauseWorker: op({
    method: 'POST',
    path: '/workers/:slot/pause',
    summary: 'Pause one worker: its running task finishes, then it starts nothing new',
    params: slotParams,
    response: workerSlotsSchema,
  }),
  resumeWorker: op({
    method: 'POST',
    path: '/workers/:slot/resume',
    summary: 'Resume one worker',
    params: slotParams,
    response: workerSlotsSchema,
  }),
  listRoster: op({
    method: 'GET',
    path: '/roster',
    summary: 'Named workers, what each runs now, and the worker types',
    response: rosterSchema,
  }),
  pauseNamedWorker: op({
    method: 'POST',
    path: '/roster/:worker/pause',
    summary: 'Pause a named worker: its running task finishes, it starts nothing new',
    params: workerParams,
    response: namedWorkerSchema,
  }),
  resumeNamedWorker: op({
    method: 'POST',
    path: '/roster/:worker/resume',
    summary: 'Resume a named worker',
    params: workerParams,
    response: namedWorkerSchema,
  }),
  createNamedWorker: op({
    method: 'POST',
    path: '/roster',
    summary: 'Add a named worker of a worker type',
    body: z.object({
      ...workerFields,
      models: workerFields.models.default({}),
      projects: workerFields.projects.default([]),
      instructions: workerFields.instructions.default(''),
      paused: workerFields.paused.default(false),
    }),
    response: namedWorkerSchema,
  }),
  updateNamedWorker: op({
    method: 'PUT',
    path: '/roster/:worker',
    summary: 'Change a named worker (by id or name); only the fields given change',
    params: workerParams,
    body: z.object(workerFields).partial(),
    response: namedWorkerSchema,
  }),
  deleteNamedWorker: op({
    method: 'DELETE',
    path: '/roster/:worker',
    summary: 'Remove a named worker; a task it runs finishes',
    params: workerParams,
    response: okReplySchema,
  }),
  cloneNamedWorker: op({
    method: 'POST',
    path: '/roster/:worker/clone',
    summary: 'Copy a named worker under a new name',
    params: workerParams,
    body: z.object({ name: workerNameSchema.optional() }),
    response: namedWorkerSchema,
  }),
} as const;
