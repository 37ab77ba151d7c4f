import { z } from 'zod';
import {
  chatConnectionsSchema,
  chatModelSchema,
  chatSchema,
  chatThreadSchema,
  createChatBodySchema,
  mailDraftSchema,
  sendChatMessageBodySchema,
  thinkingSchema,
  updateChatBodySchema,
} from '../records/chat';
import { countSchema, dateTimeSchema, nullableText } from '../records/common';
import { costTotalsSchema } from '../records/usage';
import { archivedQuery, ids, idParams, op, queryInt } from './operation';

const draftParams = ids('id', 'approvalId');
const address = z.string().trim().min(3).max(320);

export const chatsOperations = {
  listChatModels: op({
    method: 'GET',
    path: '/chat/models',
    summary:
      'Every model a chat can talk to right now: the connected cloud models (Claude with its models, Codex) and each healthy model on the model servers and demo codes, with one plain line each',
    response: z.object({ models: z.array(chatModelSchema) }),
  }),
  setChatModelThinking: op({
    method: 'PUT',
    path: '/chat/models/thinking',
    summary:
      'Keeps the Thinking choice a model starts on for the caller (the owner\'s, or one guest\'s own): a new chat on the model, or a chat switched to it, starts there',
    body: z.object({ ref: z.string().min(1), choice: thinkingSchema }),
    response: z.object({ ref: z.string(), choice: thinkingSchema }),
  }),
  listChats: op({
    method: 'GET',
    path: '/chats',
    summary: 'The caller\'s chats, newest first; q searches titles and messages',
    query: z.object({
      archived: archivedQuery.default('exclude'),
      q: z.string().trim().max(200).optional(),
    }),
    response: z.object({ chats: z.array(chatSchema) }),
  }),
  searchChats: op({
    method: 'GET',
    path: '/chats/search',
    summary:
      'Full-text search over the caller\'s chat titles and message text from an index, best first, one hit per chat with the matching line',
    query: z.object({
      q: z.string().trim().min(1).max(200),
      limit: queryInt(1, 50).optional(),
      archived: archivedQuery.default('include'),
    }),
    response: z.object({
      hits: z.array(
        z.object({
          chatId: z.string(),
          title: z.string(),
          archived: z.boolean(),
          field: z.string(),
          snippet: z.string(),
          at: dateTimeSchema,
        }),
      ),
    }),
  }),
  createChat: op({
    method: 'POST',
    path: '/chats',
    summary:
      'Starts a chat with its first message to the picked model. 409 while Stop all or Pause all holds, or when the model cannot answer now',
    body: createChatBodySchema,
    response: chatThreadSchema,
  }),
  getChat: op({
    method: 'GET',
    path: '/chats/:id',
    summary: 'One chat with its messages',
    params: idParams,
    response: chatThreadSchema,
  }),
  getChatCost: op({
    method: 'GET',
    path: '/chats/:id/cost',
    summary:
      'What a chat has used: tokens, dollars and time per model and in total, summed from its answers\' stored costs',
    params: idParams,
    response: costTotalsSchema.extend({ chatId: z.string() }),
  }),
  sendChatMessage: op({
    method: 'POST',
    path: '/chats/:id/messages',
    summary:
      'Sends a message; model switches the chat from this message on (the thread notes it). 409 while an answer still streams',
    params: idParams,
    body: sendChatMessageBodySchema,
    response: chatThreadSchema,
  }),
  stopChat: op({
    method: 'POST',
    path: '/chats/:id/stop',
    summary: 'Stops the answer streaming now; what came so far is kept',
    params: idParams,
    response: chatThreadSchema,
  }),
  updateChat: op({
    method: 'PUT',
    path: '/chats/:id',
    summary: 'Renames, archives or brings back a chat, or picks its model for the next message',
    params: idParams,
    body: updateChatBodySchema,
    response: chatThreadSchema,
  }),
  getChatFile: op({
    method: 'GET',
    path: '/chats/:id/file',
    summary:
      'One file a Tools turn made in the chat\'s scratch folder, by its path (name); download=1 saves it',
    params: idParams,
    query: z.object({ name: z.string().min(1), download: z.literal('1').optional() }),
    response: z.string(),
    raw: true,
  }),
  getChatConnections: op({
    method: 'GET',
    path: '/chats/:id/connections',
    summary:
      'The mail accounts this chat may use, each with its own switch (off by default), the one-line intro until the first one is turned on, and the question a cloud model must have answered',
    params: idParams,
    response: chatConnectionsSchema,
  }),
  setChatConnection: op({
    method: 'PUT',
    path: '/chats/:id/connections',
    summary:
      'Turns one mail account on or off for this chat, or answers "Let <model> read mail from <account>?" with cloud: allow or deny. 409 in a guest chat, a demo tester chat or a group conversation',
    params: idParams,
    body: z.object({
      account: z.string().trim().min(1).max(80),
      on: z.boolean().optional(),
      cloud: z.enum(['allow', 'deny']).optional(),
    }),
    response: chatConnectionsSchema,
  }),
  listChatMailDrafts: op({
    method: 'GET',
    path: '/chats/:id/mail-drafts',
    summary: 'The emails this chat drafted that still wait for the person, each whole',
    params: idParams,
    response: z.object({ drafts: z.array(mailDraftSchema) }),
  }),
  editChatMailDraft: op({
    method: 'PUT',
    path: '/chats/:id/mail-drafts/:approvalId',
    summary:
      'Edits a waiting draft: the request is replaced by a new one for the edited email (what is approved is what is saved), checked again for new recipients',
    params: draftParams,
    body: z.object({
      to: z.array(address).min(1).max(10).optional(),
      cc: z.array(address).max(10).optional(),
      subject: z.string().trim().min(1).max(300).optional(),
      body: z.string().min(1).max(20_000).optional(),
    }),
    response: mailDraftSchema,
  }),
  sendChatMailDraft: op({
    method: 'POST',
    path: '/chats/:id/mail-drafts/:approvalId/send',
    summary:
      'Sends a waiting draft from its account: the owner at the desktop or terminal only, after the person pressed Send themselves; a New recipient draft also needs confirmed',
    params: draftParams,
    body: z.object({ confirmed: z.boolean().optional() }),
    response: z.object({ result: z.string(), folder: nullableText }),
  }),
  chatMemoryAction: op({
    method: 'POST',
    path: '/chats/:id/memory/:noteId',
    summary:
      'Acts on one memory line of a chat: undo removes what Vantrel saved (or restores what an update replaced), save keeps a "Remember this?" note, dismiss drops it',
    params: ids('id', 'noteId'),
    body: z.object({ action: z.enum(['undo', 'save', 'dismiss']) }),
    response: chatThreadSchema,
  }),
  forgetChatMemory: op({
    method: 'POST',
    path: '/chats/:id/forget-memory',
    summary:
      'Forgets everything Vantrel saved from this chat: its notes go from the memory book and its lines stay as \'undone\'',
    params: idParams,
    response: z.object({ forgotten: countSchema }),
  }),
  deleteChat: op({
    method: 'DELETE',
    path: '/chats/:id',
    summary: 'Deletes a chat and its messages; a streaming answer is stopped first',
    params: idParams,
    response: z.object({ deleted: z.boolean() }),
  }),
} as const;
