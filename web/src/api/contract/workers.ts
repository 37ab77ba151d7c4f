import { z } from 'zod';
import { idSchema } from '../records/common';
import { activitySchema, namedWorkerSchema, rosterSchema, workerSlotsSchema } from '../records/workers';
import { op } from './operation';

const slotParams = z.object({ slot: z.coerce.number().int().min(1).max(32) });
// A named worker is addressed by its id or its name.
const workerParams = z.object({ worker: idSchema });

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
} as const;
