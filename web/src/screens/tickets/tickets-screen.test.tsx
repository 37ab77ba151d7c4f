import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import type { Ticket } from '../../api/records/helpdesk';
import { fake_client } from '../../store/fake-client';
import { mount_screen } from '../agents/test-mount.fixture';
import { TicketsScreen } from './tickets-screen';

const AT = '2026-01-05T09:00:00Z';
function ticket(over: Partial<Ticket> = {}): Ticket {
  return {
    id: 't1', number: 12, desk: 'sales', subject: 'Pricing', status: 'open', priority: 'normal', requester: { contactId: 'c', name: 'Ana', email: 'a@x.test' },
    assignee: null, tags: [], mailbox: null, messageCount: 1, pendingReply: false, escalationTaskId: null, lastMessageAt: AT, createdAt: AT, updatedAt: AT,
    erased: false, ...over,
  };
}
const inbound = { id: 'm1', ticketId: 't1', kind: 'inbound', author: null, authorName: 'Ana', from: 'a@x.test', to: [], cc: [], subject: 'Pricing', text: 'Hi', messageId: null, automatic: false, attachments: [], reply: null, createdAt: AT };

async function open(t: Ticket) {
  const client = fake_client({
    getTicket: () => ({ ticket: t, messages: [inbound], contact: null }),
    listTickets: () => ({ tickets: [], desks: [{ name: 'sales', mailbox: null }], assignees: [{ id: 'owner', name: 'You' }] }),
  });
  await mount_screen(<TicketsScreen ticket={t.id} />, client);
  await screen.findByRole('heading', { name: `#${t.number} ${t.subject}` });
}

describe('ticket screen', () => {
  it('opens on an internal note when the desk has no mailbox, and cannot switch to a reply', async () => {
    await open(ticket());
    expect(screen.getByLabelText('A note for the team; the customer never sees it')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Reply' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('This ticket’s desk has no mailbox, so replies cannot be sent.')).toBeTruthy();
  });

  it('shows an erased ticket without composer or escalation, its fields disabled', async () => {
    await open(ticket({ erased: true, requester: null }));
    expect(screen.getByText('Erased')).toBeTruthy();
    expect(screen.getByText(/^Erased contact/)).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Answer' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Make a coding task' })).toBeNull();
    for (const name of ['Status', 'Priority', 'Assignee', 'Tags']) {
      expect((screen.getByLabelText(name) as HTMLSelectElement | HTMLInputElement).disabled).toBe(true);
    }
  });
});

describe('a reply waiting for approval', () => {
  it('puts the cursor in the reason box Don’t send… opens, and Back gives the focus back to it', async () => {
    const waiting = {
      ...inbound, id: 'm2', kind: 'outbound', authorName: 'You', to: ['a@x.test'], text: 'Our prices are on the site.',
      reply: { status: 'pending', approvalId: 'ap1', taskId: null, shadow: false, auto: false, suggestedStatus: null, suggestedTags: [], instructions: null, error: null, sentAt: null },
    };
    const client = fake_client({
      getTicket: () => ({ ticket: ticket({ pendingReply: true }), messages: [inbound, waiting], contact: null }),
      listTickets: () => ({ tickets: [], desks: [{ name: 'sales', mailbox: 'sales@x.test' }], assignees: [] }),
    });
    await mount_screen(<TicketsScreen ticket="t1" />, client);
    fireEvent.click(await screen.findByRole('button', { name: 'Don’t send…' }));
    expect(screen.getByRole('textbox', { name: 'Why not send it?' })).toHaveFocus();
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(screen.getByRole('button', { name: 'Don’t send…' })).toHaveFocus();
  });
});

describe('new ticket form', () => {
  it('gives the focus back to New ticket when Cancel closes the form', async () => {
    const client = fake_client({ listTickets: () => ({ tickets: [], desks: [{ name: 'sales', mailbox: null }], assignees: [] }) });
    await mount_screen(<TicketsScreen ticket={null} />, client);
    fireEvent.click(await screen.findByRole('button', { name: 'New ticket' }));
    const form = await screen.findByRole('form', { name: 'New ticket' });
    fireEvent.click(within(form).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('form', { name: 'New ticket' })).toBeNull();
    expect(screen.getByRole('button', { name: 'New ticket' })).toHaveFocus();
  });
});
