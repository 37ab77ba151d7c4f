import { accountsOperations } from './accounts';
import { approvalsOperations } from './approvals';
import { automationsOperations } from './automations';
import { buildsOperations } from './builds';
import { chatsOperations } from './chats';
import { extensionsOperations } from './extensions';
import { memoryOperations } from './memory';
import { modelsOperations } from './models';
import type { ApiOperation } from './operation';
import { projectsOperations } from './projects';
import { reposOperations } from './repos';
import { sessionsOperations } from './sessions';
import { systemOperations } from './system';
import { tasksOperations } from './tasks';
import { workersOperations } from './workers';
import { ticketsOperations } from './tickets';
import { commerceOperations } from './commerce';
import { businessOperations } from './business';
import { adsOperations } from './ads';
import { designsOperations } from './designs';
import { sharingOperations } from './sharing';
import { devicesOperations } from './devices';

export type { ApiOperation, HttpMethod, OperationReply } from './operation';
export { inboxItemSchema, type InboxItem } from './approvals';

/** The operations by area, in the order the Supervisor documents them. */
export const API_AREAS = {
  system: systemOperations,
  tasks: tasksOperations,
  approvals: approvalsOperations,
  sessions: sessionsOperations,
  chats: chatsOperations,
  models: { ...modelsOperations, ...accountsOperations },
  workers: workersOperations,
  repos: { ...reposOperations, ...projectsOperations },
  memory: memoryOperations,
  automations: automationsOperations,
  builds: buildsOperations,
  extensions: extensionsOperations,
  tickets: ticketsOperations,
  commerce: commerceOperations,
  business: businessOperations,
  ads: adsOperations,
  designs: designsOperations,
  sharing: sharingOperations,
  devices: devicesOperations,
} as const;

export const ApiContract = {
  ...systemOperations,
  ...tasksOperations,
  ...approvalsOperations,
  ...sessionsOperations,
  ...chatsOperations,
  ...modelsOperations,
  ...accountsOperations,
  ...workersOperations,
  ...reposOperations,
  ...projectsOperations,
  ...memoryOperations,
  ...automationsOperations,
  ...buildsOperations,
  ...extensionsOperations,
  ...ticketsOperations,
  ...commerceOperations,
  ...businessOperations,
  ...adsOperations,
  ...designsOperations,
  ...sharingOperations,
  ...devicesOperations,
} as const satisfies Record<string, ApiOperation>;

export type ApiContract = typeof ApiContract;
export type OperationName = keyof ApiContract;
