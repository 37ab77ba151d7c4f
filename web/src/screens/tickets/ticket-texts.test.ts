import { describe, expect, it, vi } from 'vitest';

import type { TicketMessage, TicketThread } from '../../api/records/helpdesk';
import { approve_reply, author_name, list_summary, NO_APPROVAL, requester_name, tags_to_send, waiting_reply } from './ticket-texts';

const ASSIGNEES = [{ id: 'owner', name: 'Owner' }, { id: 'approver:rio', name: 'Rio' }];

function msg(id: string, kind: TicketMessage['kind'], reply: Partial<NonNullable<TicketMessage['reply']>> | null = null, text = 'hello'): TicketMessage {
  return {
    id, ticketId: 't', kind, author: null, authorName: null, from: null, to: [], cc: [], subject: 's', text, messageId: null, automatic: false,
    attachments: [], createdAt: '2026-01-05T09:00:00Z',
    reply: reply && { status: 'pending', approvalId: null, taskId: null, shadow: false, auto: false, suggestedStatus: null, suggestedTags: [], instructions: null, error: null, sentAt: null, ...reply },
  };
}

describe('ticket texts', () => {
  it.each<[string, string, string[], string[] | null]>([
    ['trims, lower-cases and drops empties', ' Billing , ,SHIPPING ', [], ['billing', 'shipping']],
    ['unchanged sends nothing', 'billing, shipping', ['billing', 'shipping'], null],
    ['clearing all sends an empty list', '  ', ['billing'], []],
    ['another order is a change', 'shipping, billing', ['billing', 'shipping'], ['shipping', 'billing']],
  ])('tags: %s', (_n, typed, current, want) => {
    expect(tags_to_send(typed, current)).toEqual(want);
  });

  it.each<[string, Parameters<typeof requester_name>[0], string]>([
    ['erased', { erased: true, requester: { contactId: 'c', name: 'Ana', email: 'a@x.test' } }, 'Erased contact'],
    ['named', { erased: false, requester: { contactId: 'c', name: 'Ana', email: 'a@x.test' } }, 'Ana'],
    ['email only', { erased: false, requester: { contactId: 'c', name: null, email: 'a@x.test' } }, 'a@x.test'],
    ['nobody', { erased: false, requester: null }, 'Unknown'],
  ])('requester %s', (_n, t, want) => {
    expect(requester_name(t)).toBe(want);
  });

  it.each<[string, Partial<TicketMessage>, string]>([
    ['customer by name', { kind: 'inbound', authorName: 'Ana', from: 'a@x.test' }, 'Ana'],
    ['customer by address', { kind: 'inbound', from: 'a@x.test' }, 'a@x.test'],
    ['customer', { kind: 'inbound' }, 'Customer'],
    ['the product', { kind: 'outbound', author: 'vantrel', authorName: 'Someone' }, 'Vantrel'],
    ['an assignee', { kind: 'note', author: 'approver:rio' }, 'Rio'],
    ['you', { kind: 'note', author: 'x' }, 'You'],
  ])('author %s', (_n, over, want) => {
    expect(author_name({ ...msg('m', 'note'), ...over }, ASSIGNEES)).toBe(want);
  });

  it('finds the first drafting or waiting reply and counts the list', () => {
    const messages = [msg('a', 'inbound'), msg('b', 'outbound', { status: 'sent' }), msg('c', 'outbound', { status: 'drafting' }), msg('d', 'outbound', { status: 'pending' })];
    expect(waiting_reply(messages)?.id).toBe('c');
    expect(waiting_reply(messages.slice(0, 2))).toBeNull();
    expect(list_summary([{ status: 'new', pendingReply: true }, { status: 'open', pendingReply: true }])).toBe('2 tickets · 1 new · 2 replies to approve');
    expect(list_summary([{ status: 'open', pendingReply: false }])).toBe('1 ticket');
  });
});

describe('approve_reply', () => {
  const reply = msg('r1', 'outbound', { approvalId: 'ap-1', taskId: 'task-1' }, 'Hello there');
  const thread = (messages: TicketMessage[]) => ({ messages }) as unknown as TicketThread;

  it.each<[string, string, TicketMessage[] | null, string[], { id: string; taskId: string } | null, string | null]>([
    ['unchanged text decides the reply’s own approval', '  Hello there ', null, [], { id: 'ap-1', taskId: 'task-1' }, null],
    ['an edit decides the new approval', 'Hello, fixed', [msg('r2', 'outbound', { approvalId: 'ap-2', taskId: 'task-2' })], ['r1'], { id: 'ap-2', taskId: 'task-2' }, null],
    ['an edit leaving no waiting reply decides nothing', 'Hello, fixed', [msg('r2', 'outbound', { status: 'sent', approvalId: 'ap-2' })], ['r1'], null, NO_APPROVAL],
  ])('%s', async (_n, text, after, edited, decided, error) => {
    const edit = vi.fn(async (_id: string) => thread(after ?? []));
    const decide = vi.fn(async () => ({}));
    const run = approve_reply({ reply, text, edit, decide });
    if (error) await expect(run).rejects.toThrow(error);
    else await run;
    expect(edit.mock.calls.map((c) => c[0])).toEqual(edited);
    expect(decide.mock.calls).toEqual(decided ? [[decided]] : []);
  });
});
