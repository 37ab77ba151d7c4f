import type { ticketsOperations } from '../contract/tickets';
import { lazy_area, type ApiCaller, type Body, type Query } from './types';

const ops = lazy_area<typeof ticketsOperations>(() => import('../contract/tickets').then((m) => m.ticketsOperations));

/** Named calls of the help desk, one per operation the page uses. */
export function tickets_methods(c: ApiCaller) {
  return {
    listTickets: (query: Query<'listTickets'> = {}) => c.call(ops.listTickets, { query }),
    createTicket: (body: Body<'createTicket'>) => c.call(ops.createTicket, { body }),
    getTicket: (id: string) => c.call(ops.getTicket, { params: { id } }),
    updateTicket: (id: string, body: Body<'updateTicket'>) =>
      c.call(ops.updateTicket, { params: { id }, body }),
    addTicketNote: (id: string, body: Body<'addTicketNote'>) =>
      c.call(ops.addTicketNote, { params: { id }, body }),
    draftTicketReply: (id: string, body: Body<'draftTicketReply'>) =>
      c.call(ops.draftTicketReply, { params: { id }, body }),
    editTicketReply: (id: string, messageId: string, text: string) =>
      c.call(ops.editTicketReply, { params: { id, messageId }, body: { text } }),
    escalateTicket: (id: string, body: Body<'escalateTicket'>) =>
      c.call(ops.escalateTicket, { params: { id }, body }),
    ticketAttachment: (id: string, attachmentId: string) =>
      c.call(ops.getTicketAttachment, { params: { id, attachmentId } }),
    listContacts: (query: Query<'listContacts'> = {}) => c.call(ops.listContacts, { query }),
    updateContact: (id: string, body: Body<'updateContact'>) =>
      c.call(ops.updateContact, { params: { id }, body }),
    exportContact: (id: string) => c.call(ops.exportContact, { params: { id } }),
    eraseContact: (id: string) => c.call(ops.eraseContact, { params: { id } }),
  };
}
