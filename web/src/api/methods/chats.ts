import type { chatsOperations } from '../contract/chats';
import { lazy_area, type ApiCaller, type Body, type Query } from './types';

const ops = lazy_area<typeof chatsOperations>(() => import('../contract/chats').then((m) => m.chatsOperations));

/** Named calls of the chats area, one per operation the page uses. */
export function chats_methods(c: ApiCaller) {
  return {
    listChatModels: () => c.call(ops.listChatModels),
    setChatModelThinking: (body: Body<'setChatModelThinking'>) =>
      c.call(ops.setChatModelThinking, { body }),
    listChats: (query: Query<'listChats'> = {}) => c.call(ops.listChats, { query }),
    searchChats: (query: Query<'searchChats'>) => c.call(ops.searchChats, { query }),
    createChat: (body: Body<'createChat'>) => c.call(ops.createChat, { body }),
    getChat: (id: string) => c.call(ops.getChat, { params: { id } }),
    getChatCost: (id: string) => c.call(ops.getChatCost, { params: { id } }),
    sendChatMessage: (id: string, body: Body<'sendChatMessage'>) =>
      c.call(ops.sendChatMessage, { params: { id }, body }),
    stopChat: (id: string) => c.call(ops.stopChat, { params: { id } }),
    updateChat: (id: string, body: Body<'updateChat'>) =>
      c.call(ops.updateChat, { params: { id }, body }),
    /** A file a chat made, as bytes to download. */
    chatFileBytes: (id: string, name: string) =>
      c.bytes(ops.getChatFile, { params: { id }, query: { name, download: '1' } }),
    getChatConnections: (id: string) => c.call(ops.getChatConnections, { params: { id } }),
    setChatConnection: (id: string, body: Body<'setChatConnection'>) =>
      c.call(ops.setChatConnection, { params: { id }, body }),
    listChatMailDrafts: (id: string) => c.call(ops.listChatMailDrafts, { params: { id } }),
    editChatMailDraft: (id: string, approvalId: string, body: Body<'editChatMailDraft'>) =>
      c.call(ops.editChatMailDraft, { params: { id, approvalId }, body }),
    sendChatMailDraft: (id: string, approvalId: string, body: Body<'sendChatMailDraft'>) =>
      c.call(ops.sendChatMailDraft, { params: { id, approvalId }, body }),
    chatMemoryAction: (id: string, noteId: string, action: 'undo' | 'save' | 'dismiss') =>
      c.call(ops.chatMemoryAction, { params: { id, noteId }, body: { action } }),
    forgetChatMemory: (id: string) => c.call(ops.forgetChatMemory, { params: { id } }),
    deleteChat: (id: string) => c.call(ops.deleteChat, { params: { id } }),
  };
}
