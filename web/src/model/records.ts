// The record shapes the models read, from the API's own schemas.
export type { Approval, FollowUp, TaskDetail } from '../api/records/approval';
export type { Artifact, Step, Task, TaskMode, TaskState } from '../api/records/task';
export type { LiveMessage } from '../api/events/live';
export type { SupervisorEvent } from '../api/events/event';
export type { ProgressMessage, SubagentOutcome } from '../api/events/progress';
export type StepKind = import('../api/records/task').Step['kind'];
