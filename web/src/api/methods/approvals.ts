import type { approvalsOperations } from '../contract/approvals';
import { lazy_area, type ApiCaller, type Body } from './types';
import type { InboxItem } from '../contract';

export const approvals_area = lazy_area<typeof approvalsOperations>(() => import('../contract/approvals').then((m) => m.approvalsOperations));
const ops = approvals_area;

/** Named calls of the approvals area, one per operation the page uses. */
export function approvals_methods(c: ApiCaller) {
  return {
    listApprovals: (status?: 'pending' | 'approved' | 'rejected') =>
      c.call(ops.listApprovals, { query: { status } }),
    decideApproval: (id: string, body: Body<'decideApproval'>) =>
      c.call(ops.decideApproval, { params: { id }, body }),
    getTicketReply: (id: string) => c.call(ops.getTicketReply, { params: { id } }),
    getAdsPendingChange: (id: string) => c.call(ops.getAdsPendingChange, { params: { id } }),
    listInboxDismissals: () => c.call(ops.listInboxDismissals),
    dismissInbox: (items: readonly InboxItem[]) => c.call(ops.dismissInbox, { body: { items: [...items] } }),
    restoreInbox: (items: readonly InboxItem[] | 'all') =>
      c.call(ops.restoreInbox, { body: items === 'all' ? { all: true } : { items: [...items] } }),
    folderChanges: (id: string) => c.call(ops.folderChanges, { params: { id } }),
  };
}
