import type { SupervisorEvent } from './event';

/** The task an event belongs to, which the store files the event under. */
export function event_task_id(event: SupervisorEvent): string | undefined {
  switch (event.type) {
    case 'task.created':
    case 'task.updated':
      return event.data.task.id;
    case 'routing.decision':
    case 'task.state_changed':
    case 'task.paused':
    case 'task.resumed':
    case 'task.follow_ups':
    case 'step.progress':
    case 'task.phase':
    case 'permission.decided':
    case 'terminal.command':
    case 'guest.claude_call':
      return event.data.taskId;
    case 'step.started':
    case 'step.finished':
      return event.data.step.taskId;
    case 'artifact.added':
      return event.data.artifact.taskId;
    case 'approval.requested':
    case 'approval.decided':
      return event.data.approval.taskId;
    case 'egress.decision':
      return event.data.record.taskId ?? undefined;
    case 'build.changed':
      return event.data.build.taskId;
    case 'deploy.changed':
      return event.data.deployment.taskId;
    case 'ads.changed':
      return event.data.pending?.taskId ?? event.data.entry?.taskId ?? undefined;
    case 'business.action':
    case 'business.grant':
    case 'access.changed':
    case 'budget.threshold':
      return event.data.taskId ?? undefined;
    default:
      return undefined;
  }
}
