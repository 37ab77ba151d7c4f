import { z } from 'zod';
import { trimmedText } from '../records/common';
import { contactExportSchema, contactSchema, deskSchema, ticketSchema, ticketThreadSchema } from '../records/helpdesk';
import { idParams, ids, op, queryInt } from './operation';

// The help desk: tickets with their mail, replies and notes, and the contacts behind them.

const deskName = z
  .string()
  .regex(/^[A-Za-z0-9][\w.-]{0,63}$/, 'letters, digits, ".", "_" and "-" (up to 64)');
// Customer mail and notes: the size of a drafted reply.
const messageText = trimmedText(50_000);
const ticketStatus = z.enum(['new', 'open', 'pending', 'solved', 'closed']);
const priority = z.enum(['low', 'normal', 'high', 'urgent']);
const ticketTag = z
  .string()
  .trim()
  .toLowerCase()
  .regex(/^[a-z0-9][a-z0-9_-]{0,39}$/, 'lowercase letters, digits, "-" and "_" (up to 40)');
const contactTag = z
  .string()
  .trim()
  .toLowerCase()
  .regex(/^[a-z0-9][a-z0-9._-]{0,39}$/, 'letters, digits, ".", "_" and "-", at most 40');
const contactTags = z.array(contactTag).max(50);
const nameOrNull = trimmedText(200).nullable();

export const ticketsOperations = {
  listTickets: op({
    method: 'GET',
    path: '/tickets',
    summary: 'Tickets, newest activity first, with filters; the desks and who tickets can be assigned to',
    query: z.object({
      status: z.enum(['new', 'open', 'pending', 'solved', 'closed', 'active', 'all']).default('active'),
      desk: deskName.optional(),
      assignee: z.string().max(80).optional(),
      q: z.string().trim().max(200).optional(),
      limit: queryInt(1, 500).default(200),
    }),
    response: z.object({
      tickets: z.array(ticketSchema),
      desks: z.array(deskSchema),
      assignees: z.array(z.object({ id: z.string(), name: z.string() })),
    }),
  }),
  createTicket: op({
    method: 'POST',
    path: '/tickets',
    summary: 'Opens a ticket by hand for a requester; owner only',
    body: z.object({
      desk: deskName,
      subject: messageText,
      email: z.email(),
      name: z.string().trim().max(200).optional(),
      text: messageText,
      priority: priority.default('normal'),
      tags: z.array(ticketTag).max(20).default([]),
    }),
    response: ticketThreadSchema,
  }),
  getTicket: op({
    method: 'GET',
    path: '/tickets/:id',
    summary: "A ticket with its whole thread: customer mail, replies and internal notes",
    params: idParams,
    response: ticketThreadSchema,
  }),
  updateTicket: op({
    method: 'PUT',
    path: '/tickets/:id',
    summary: "Sets a ticket's status, priority, assignee or tags; nothing is sent to the customer",
    params: idParams,
    body: z
      .object({
        status: ticketStatus.optional(),
        priority: priority.optional(),
        assignee: z
          .string()
          .regex(/^(?:owner|approver:[A-Za-z0-9_-]{1,64})$/, '"owner" or "approver:<id>"')
          .nullable()
          .optional(),
        tags: z.array(ticketTag).max(20).optional(),
      })
      .refine((b) => Object.values(b).some((v) => v !== undefined), { message: 'nothing to change' }),
    response: ticketSchema,
  }),
  addTicketNote: op({
    method: 'POST',
    path: '/tickets/:id/notes',
    summary: 'Adds an internal note; customers never see notes',
    params: idParams,
    body: z.object({ text: messageText }),
    response: ticketThreadSchema,
  }),
  draftTicketReply: op({
    method: 'POST',
    path: '/tickets/:id/draft',
    summary: 'Drafts a reply with a local model (or takes your text); it goes out only once approved',
    params: idParams,
    body: z.object({
      instructions: z.string().trim().max(4000).optional(),
      text: messageText.optional(),
    }),
    response: ticketThreadSchema,
  }),
  editTicketReply: op({
    method: 'POST',
    path: '/tickets/:id/replies/:messageId/edit',
    summary: "Changes a waiting draft's text: its approval is replaced by one for the new text",
    params: ids('id', 'messageId'),
    body: z.object({ text: messageText }),
    response: ticketThreadSchema,
  }),
  escalateTicket: op({
    method: 'POST',
    path: '/tickets/:id/escalate',
    summary: 'Creates a coding task from the ticket, linked both ways; its merged PR drafts a "fixed" reply',
    params: idParams,
    body: z.object({
      repo: z.string().min(1).optional(),
      prompt: z.string().trim().max(10_000).optional(),
    }),
    response: z.object({ ticket: ticketSchema, taskId: z.string() }),
  }),
  getTicketAttachment: op({
    method: 'GET',
    path: '/tickets/:id/attachments/:attachmentId',
    summary: "A ticket attachment's bytes",
    params: ids('id', 'attachmentId'),
    response: z.string(),
    raw: true,
  }),
  listContacts: op({
    method: 'GET',
    path: '/contacts',
    summary: 'Contacts (requesters) with their addresses and ticket counts; owner only',
    query: z.object({
      q: z.string().trim().max(200).optional(),
      tag: z.string().trim().max(40).optional(),
      organisation: z.string().trim().max(200).optional(),
      limit: queryInt(1, 500).default(200),
    }),
    response: z.object({ contacts: z.array(contactSchema) }),
  }),
  updateContact: op({
    method: 'PUT',
    path: '/contacts/:id',
    summary: "A contact's name, organisation and tags; owner only",
    params: idParams,
    body: z
      .strictObject({
        name: nameOrNull.optional(),
        organisation: nameOrNull.optional(),
        tags: contactTags.optional(),
        addTags: contactTags.optional(),
        removeTags: contactTags.optional(),
      })
      .refine((b) => !(b.tags !== undefined && (b.addTags !== undefined || b.removeTags !== undefined)), {
        message: 'give tags, or addTags/removeTags',
      }),
    response: contactSchema,
  }),
  exportContact: op({
    method: 'GET',
    path: '/contacts/:id/export',
    summary: 'Everything kept about one contact as JSON: tickets, messages, attachments; owner only',
    params: idParams,
    response: contactExportSchema,
  }),
  eraseContact: op({
    method: 'DELETE',
    path: '/contacts/:id',
    summary:
      "Erases a contact's personal data: messages, attachments, drafts; tickets stay as tombstones; owner only",
    params: idParams,
    response: z.object({
      contact: contactSchema,
      tickets: z.number().int().min(0),
      messages: z.number().int().min(0),
      attachments: z.number().int().min(0),
    }),
  }),
} as const;

