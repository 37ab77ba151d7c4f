import { z } from 'zod';

import { supervisorEventSchema } from '../api/events/event';
import { task as make_task } from './fixtures';
import type { SupervisorEvent, Task } from './records';
import runs from './recorded-runs.fixture.json';

// Two recorded runs, checked against the event schema so they stay shaped like
// what the Supervisor sends: a scripted solo run and a crew run.

export interface RecordedRun {
  taskId: string;
  createdAt: string;
  events: SupervisorEvent[];
}

const parse = (run: { taskId: string; createdAt: string; events: unknown[] }): RecordedRun => ({
  taskId: run.taskId,
  createdAt: run.createdAt,
  events: z.array(supervisorEventSchema).parse(run.events),
});

export const SCRIPTED = parse(runs.scripted);
export const CREW = { ...parse(runs.crew), plan: runs.crew.plan };

/** The run's first events up to and including `seq`, and its task as it stood then. */
export function cut(run: RecordedRun, seq: number, over: Partial<Task> = {}): { events: SupervisorEvent[]; task: Task } {
  const events = run.events.filter((e) => e.seq <= seq);
  const last = events[events.length - 1];
  let state: Task['state'] = 'inbox';
  for (const e of events) if (e.type === 'task.state_changed') state = e.data.to;
  return {
    events,
    task: make_task({ id: run.taskId, createdAt: run.createdAt, updatedAt: last?.at ?? run.createdAt, state, ...over }),
  };
}

export const at_ms = (run: RecordedRun, seconds: number) => Date.parse(run.createdAt) + seconds * 1000;
