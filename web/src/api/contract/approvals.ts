import { z } from 'zod';
import { approvalDecisionSchema, approvalSchema } from '../records/approval';
import { adsPendingChangeSchema, businessRequestSchema, commerceActionSchema } from '../records/business';
import { ticketMessageSchema, ticketSchema } from '../records/helpdesk';
import { folderChangesSchema, inboxDismissalsSchema } from '../records/task-tools';
import { idParams, op } from './operation';

export const inboxItemSchema = z.union([
  z.strictObject({ approvalId: z.string().min(1) }),
  z.strictObject({ taskId: z.string().min(1) }),
]);
export type InboxItem = z.infer<typeof inboxItemSchema>;
const inboxItems = z.array(inboxItemSchema).min(1).max(500);

export const approvalsOperations = {
  listApprovals: op({
    method: 'GET',
    path: '/approvals',
    summary: 'Approvals, newest first',
    query: z.object({ status: z.enum(['pending', 'approved', 'rejected']).optional() }),
    response: z.object({ approvals: z.array(approvalSchema) }),
  }),
  decideApproval: op({
    method: 'POST',
    path: '/approvals/:id/decide',
    summary: 'Approve or reject',
    params: idParams,
    body: approvalDecisionSchema,
    response: approvalSchema,
  }),
  getTicketReply: op({
    method: 'GET',
    path: '/approvals/:id/ticket-reply',
    summary: 'The ticket and the exact reply a helpdesk_reply approval sends',
    params: idParams,
    response: z.object({ ticket: ticketSchema, message: ticketMessageSchema }),
  }),
  getAdsPendingChange: op({
    method: 'GET',
    path: '/approvals/:id/ads-change',
    summary: 'The change and projection an ads approval card shows',
    params: idParams,
    response: adsPendingChangeSchema,
  }),
  listInboxDismissals: op({
    method: 'GET',
    path: '/inbox/dismissals',
    summary:
      'What the caller cleared from the inbox and is still current: dismissed approvals and questions that are still pending, and task items whose task has not moved on',
    response: inboxDismissalsSchema,
  }),
  dismissInbox: op({
    method: 'POST',
    path: '/inbox/dismiss',
    summary: 'Clears items from the caller\'s inbox.',
    body: z.object({ items: inboxItems }),
    response: inboxDismissalsSchema,
  }),
  restoreInbox: op({
    method: 'POST',
    path: '/inbox/restore',
    summary: 'Brings cleared items back into the caller\'s inbox: the ones named, or all',
    body: z.union([
      z.strictObject({ items: inboxItems }),
      z.strictObject({ all: z.literal(true) }),
    ]),
    response: inboxDismissalsSchema,
  }),
  folderChanges: op({
    method: 'GET',
    path: '/approvals/:id/folder-changes',
    summary: 'What approving a folder_write card writes: the files and a diff',
    params: idParams,
    response: folderChangesSchema,
  }),
  getApprovalCommerceAction: op({
    method: 'GET',
    path: '/approvals/:id/commerce-action',
    summary: 'The business action a commerce_action approval carries out, exactly as approved',
    params: idParams,
    response: commerceActionSchema,
  }),
  getApprovalBusinessRequest: op({
    method: 'GET',
    path: '/approvals/:id/business-request',
    summary: 'The request a business_request approval decides, for its card',
    params: idParams,
    response: businessRequestSchema,
  }),
} as const;
