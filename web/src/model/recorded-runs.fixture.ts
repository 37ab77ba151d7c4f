import { z } from 'zod';

import { supervisorEventSchema } from '../api/events/event';
import { taskSchema } from '../api/records/task';
import type { CrewPlan } from './crew/progress';
import crewRun from './fixtures/crew-run.json';
import scriptedRun from './fixtures/scripted-run.json';
import type { SupervisorEvent, Task } from './records';

// Two runs recorded from the stand-in's scripted agent (tools/supervisor-standin,
// `node record-runs.mjs`), checked against the schemas so they stay shaped like
// what the Supervisor sends: a solo run and a crew run whose coder helper asks
// for an approval.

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

export const SCRIPTED = parse(scriptedRun);
export const CREW = { ...parse(crewRun), plan: crewRun.plan as CrewPlan };

type Match = (e: SupervisorEvent) => boolean;

/** The seq of the nth event that matches. */
export function seq_of(run: RecordedRun, match: Match, nth = 1): number {
  let seen = 0;
  for (const e of run.events) if (match(e) && ++seen === nth) return e.seq;
  throw new Error(`the recorded run has no event ${nth} of that kind`);
}

const message_of = (e: SupervisorEvent) => (e.type === 'step.progress' ? e.data.message : null);

/** Event matchers: a progress message by type, a phase, a state change, a step start or end by kind and role. */
export const is = {
  message: (type: string, extra: (m: Record<string, unknown>) => boolean = () => true): Match => (e) => {
    const m = message_of(e);
    return m?.type === type && extra(m as unknown as Record<string, unknown>);
  },
  phase: (phase: string, state: string): Match => (e) => e.type === 'task.phase' && e.data.phase === phase && e.data.state === state,
  state: (to: Task['state']): Match => (e) => e.type === 'task.state_changed' && e.data.to === to,
  step: (type: 'step.started' | 'step.finished', kind: string, role?: string | null): Match => (e) =>
    e.type === type && e.data.step.kind === kind && (role === undefined || e.data.step.role === role),
  type: (type: SupervisorEvent['type']): Match => (e) => e.type === type,
};

/** The run's first events up to and including `seq`, and its task as it stood then (the last task record sent, with its state). */
export function cut(run: RecordedRun, seq: number, over: Partial<Task> = {}): { events: SupervisorEvent[]; task: Task } {
  const events = run.events.filter((e) => e.seq <= seq);
  let task: Task | null = null;
  let state: Task['state'] = 'inbox';
  for (const e of events) {
    if (e.type === 'task.created' || e.type === 'task.updated') task = e.data.task;
    if (e.type === 'task.state_changed') state = e.data.to;
  }
  const last = events[events.length - 1];
  if (!task) throw new Error('the recorded run has no task record by then');
  return { events, task: taskSchema.parse({ ...task, state, updatedAt: last?.at ?? run.createdAt, ...over }) };
}

export const at_ms = (run: RecordedRun, seconds: number) => Date.parse(run.createdAt) + seconds * 1000;
/** Seconds from the run's creation to an event. */
export const secs = (run: RecordedRun, seq: number) => (Date.parse(run.events.find((e) => e.seq === seq)!.at) - Date.parse(run.createdAt)) / 1000;
