import { z } from 'zod';
import { countSchema, dateTimeSchema, nullableDateTime, nullableText, positiveIntSchema } from './common';

const ticketStatusSchema = z.enum(['new', 'open', 'pending', 'solved', 'closed']);

export const ticketSchema = z.object({
  id: z.string(),
  number: positiveIntSchema,
  desk: z.string(),
  subject: z.string(),
  status: ticketStatusSchema,
  priority: z.enum(['low', 'normal', 'high', 'urgent']),
  requester: z
    .object({ contactId: z.string(), name: nullableText, email: nullableText })
    .nullable(),
  assignee: nullableText,
  tags: z.array(z.string()),
  mailbox: nullableText,
  messageCount: countSchema,
  pendingReply: z.boolean(),
  escalationTaskId: nullableText,
  lastMessageAt: dateTimeSchema,
  createdAt: dateTimeSchema,
  updatedAt: dateTimeSchema,
  erased: z.boolean(),
});
export type Ticket = z.infer<typeof ticketSchema>;

export const ticketReplySchema = z.object({
  status: z.enum(['drafting', 'pending', 'sending', 'sent', 'rejected', 'failed', 'blocked']),
  approvalId: nullableText,
  taskId: nullableText,
  shadow: z.boolean(),
  auto: z.boolean(),
  suggestedStatus: ticketStatusSchema.nullable(),
  suggestedTags: z.array(z.string()),
  instructions: nullableText,
  error: nullableText,
  sentAt: nullableDateTime,
});
export type TicketReply = z.infer<typeof ticketReplySchema>;

export const ticketMessageSchema = z.object({
  id: z.string(),
  ticketId: z.string(),
  kind: z.enum(['inbound', 'outbound', 'note']),
  author: nullableText,
  authorName: nullableText,
  from: nullableText,
  to: z.array(z.string()),
  cc: z.array(z.string()),
  subject: z.string(),
  text: z.string(),
  messageId: nullableText,
  automatic: z.boolean(),
  attachments: z.array(
    z.object({ id: z.string(), name: z.string(), mediaType: z.string(), size: countSchema }),
  ),
  reply: ticketReplySchema.nullable(),
  createdAt: dateTimeSchema,
});
export type TicketMessage = z.infer<typeof ticketMessageSchema>;

export const contactSchema = z.object({
  id: z.string(),
  name: nullableText,
  emails: z.array(z.string()),
  organisation: nullableText,
  tags: z.array(z.string()),
  ticketCount: countSchema,
  createdAt: dateTimeSchema,
  updatedAt: dateTimeSchema,
  erasedAt: nullableDateTime,
});
export type Contact = z.infer<typeof contactSchema>;

export const deskSchema = z.object({
  name: z.string(),
  mailbox: nullableText,
  address: nullableText,
  repo: nullableText,
  autoSend: z.enum(['off', 'shadow', 'on']),
  shadowMatches: countSchema,
  autoSendLive: z.boolean(),
});
export type Desk = z.infer<typeof deskSchema>;

export const ticketThreadSchema = z.object({
  ticket: ticketSchema,
  messages: z.array(ticketMessageSchema),
  contact: contactSchema.nullable(),
});
export type TicketThread = z.infer<typeof ticketThreadSchema>;

export const contactExportSchema = z.object({
  format: z.literal('vantrel.contact-export.v1'),
  exportedAt: dateTimeSchema,
  contact: contactSchema,
  tickets: z.array(
    z.object({
      ticket: ticketSchema,
      messages: z.array(
        ticketMessageSchema.extend({
          attachments: z.array(z.looseObject({ base64: z.string() })),
        }),
      ),
    }),
  ),
});
export type ContactExport = z.infer<typeof contactExportSchema>;
