// What the stand-in takes from the web application: the operation table, the
// event schemas and the records it seeds, bundled (with zod) into one module.
export { ApiContract } from '../../../web/src/api/contract';
export { supervisorEventSchema } from '../../../web/src/api/events/event';
export { liveMessageSchema } from '../../../web/src/api/events/live';
export { event_task_id } from '../../../web/src/api/events/task-of-event';
export { approvalSchema, taskDetailSchema } from '../../../web/src/api/records/approval';
export { chatSchema, chatMessageSchema } from '../../../web/src/api/records/chat';
export { endpointSchema } from '../../../web/src/api/records/models';
export { taskSchema } from '../../../web/src/api/records/task';
