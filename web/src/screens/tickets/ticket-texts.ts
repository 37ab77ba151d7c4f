import type { Ticket, TicketMessage, TicketThread } from '../../api/records/helpdesk';
import type { Tone } from '../../ui/badges';

export const STATUSES: Record<Ticket['status'], [string, Tone]> = {
  new: ['New', 'accent'],
  open: ['Open', 'info'],
  pending: ['Waiting on customer', 'neutral'],
  solved: ['Solved', 'success'],
  closed: ['Closed', 'neutral'],
};
export const PRIORITIES: Record<Ticket['priority'], [string, Tone]> = {
  low: ['Low', 'neutral'],
  normal: ['Normal', 'neutral'],
  high: ['High', 'warning'],
  urgent: ['Urgent', 'danger'],
};
export const REPLY_STATUSES: Record<NonNullable<TicketMessage['reply']>['status'], [string, Tone]> = {
  drafting: ['Drafting…', 'info'],
  pending: ['Waiting for approval', 'warning'],
  sending: ['Sending…', 'info'],
  sent: ['Sent', 'success'],
  rejected: ['Not sent', 'neutral'],
  failed: ['Failed', 'danger'],
  blocked: ['Blocked: contains a secret', 'danger'],
};
export const STATUS_FILTERS = [
  ['active', 'Needs work'],
  ['new', 'New'],
  ['open', 'Open'],
  ['pending', 'Waiting'],
  ['solved', 'Solved'],
  ['all', 'All'],
] as const;

export type Assignee = { id: string; name: string };

export const ticket_ref = (t: Pick<Ticket, 'number'>) => `#${t.number}`;

export function requester_name(t: Pick<Ticket, 'erased' | 'requester'>): string {
  if (t.erased) return 'Erased contact';
  return t.requester?.name || t.requester?.email || 'Unknown';
}

export function assignee_name(id: string | null, assignees: readonly Assignee[]): string {
  if (id === null) return 'Unassigned';
  return assignees.find((a) => a.id === id)?.name ?? id;
}

export function author_name(m: Pick<TicketMessage, 'kind' | 'author' | 'authorName' | 'from'>, assignees: readonly Assignee[]): string {
  if (m.kind === 'inbound') return m.authorName || m.from || 'Customer';
  if (m.author === 'vantrel') return 'Vantrel';
  if (m.authorName) return m.authorName;
  const known = m.author ? assignees.find((a) => a.id === m.author)?.name : undefined;
  return known ?? 'You';
}

/** The first outbound message whose reply is still drafting or waiting. */
export function waiting_reply(messages: readonly TicketMessage[]): TicketMessage | null {
  return messages.find((m) => m.kind === 'outbound' && (m.reply?.status === 'drafting' || m.reply?.status === 'pending')) ?? null;
}

/** Typed tags as they are sent: split at commas, trimmed, lower-cased, empty ones dropped. */
export function split_tags(typed: string): string[] {
  return typed
    .split(',')
    .map((t) => t.trim().toLowerCase())
    .filter((t) => t !== '');
}

/** Tags as typed, or null when they are the ticket's own already. */
export function tags_to_send(typed: string, current: readonly string[]): string[] | null {
  const tags = split_tags(typed);
  const same = tags.length === current.length && tags.every((t, i) => t === current[i]);
  return same ? null : tags;
}

export function list_summary(tickets: readonly Pick<Ticket, 'status' | 'pendingReply'>[]): string {
  const parts = [`${tickets.length} ${tickets.length === 1 ? 'ticket' : 'tickets'}`];
  const fresh = tickets.filter((t) => t.status === 'new').length;
  if (fresh > 0) parts.push(`${fresh} new`);
  const replies = tickets.filter((t) => t.pendingReply).length;
  if (replies > 0) parts.push(`${replies} ${replies === 1 ? 'reply' : 'replies'} to approve`);
  return parts.join(' · ');
}

export const kb = (bytes: number) => `${Math.ceil(bytes / 1024)} KB`;

export const NO_APPROVAL = 'This reply has no approval to decide';

/**
 * Approves a waiting reply. An edited text is saved first and the approval of the new waiting reply is
 * the one decided: the edit replaces the old approval.
 */
export async function approve_reply(o: {
  reply: Pick<TicketMessage, 'id' | 'text'> & { reply: Pick<NonNullable<TicketMessage['reply']>, 'approvalId' | 'taskId'> | null };
  text: string;
  edit: (messageId: string, text: string) => Promise<TicketThread>;
  decide: (approval: { id: string; taskId: string }) => Promise<unknown>;
}): Promise<void> {
  let approvalId = o.reply.reply?.approvalId ?? null;
  let taskId = o.reply.reply?.taskId ?? '';
  if (o.text.trim() !== o.reply.text.trim()) {
    const thread = await o.edit(o.reply.id, o.text);
    const fresh = waiting_reply(thread.messages);
    approvalId = fresh?.reply?.approvalId ?? null;
    taskId = fresh?.reply?.taskId ?? '';
  }
  if (!approvalId) throw new Error(NO_APPROVAL);
  await o.decide({ id: approvalId, taskId });
}
