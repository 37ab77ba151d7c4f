import { approvalsOperations } from './approvals';
import { automationsOperations } from './automations';
import { buildsOperations } from './builds';
import { chatsOperations } from './chats';
import { extensionsOperations } from './extensions';
import { memoryOperations } from './memory';
import { modelsOperations } from './models';
import type { ApiOperation } from './operation';
import { reposOperations } from './repos';
import { sessionsOperations } from './sessions';
import { systemOperations } from './system';
import { tasksOperations } from './tasks';
import { workersOperations } from './workers';

export type { ApiOperation, HttpMethod, OperationReply } from './operation';
export { inboxItemSchema, type InboxItem } from './approvals';

/** The operations by area, in the order the Supervisor documents them. */
export const API_AREAS = {
  system: systemOperations,
  tasks: tasksOperations,
  approvals: approvalsOperations,
  sessions: sessionsOperations,
  chats: chatsOperations,
  models: modelsOperations,
  workers: workersOperations,
  repos: reposOperations,
  memory: memoryOperations,
  automations: automationsOperations,
  builds: buildsOperations,
  extensions: extensionsOperations,
} as const;

export const ApiContract = {
  ...systemOperations,
  ...tasksOperations,
  ...approvalsOperations,
  ...sessionsOperations,
  ...chatsOperations,
  ...modelsOperations,
  ...workersOperations,
  ...reposOperations,
  ...memoryOperations,
  ...automationsOperations,
  ...buildsOperations,
  ...extensionsOperations,
} as const satisfies Record<string, ApiOperation>;

export type ApiContract = typeof ApiContract;
export type OperationName = keyof ApiContract;
