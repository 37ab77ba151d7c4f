import { useEffect } from 'react';
import type { ChatModel, ChatThread } from '../../api/records/chat';
import { useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery, type KeyedQuery } from '../../store/keyed-query';

/** One chat with its messages, read again whenever a chat changes; its streamed reply is followed. */
export function useChat(id: string | null): KeyedQuery<ChatThread> {
  const store = useVantrelStore();
  const version = useStoreSelector((s) => s.chatsVersion);
  useEffect(() => {
    if (id !== null) store.followChat(id);
  }, [store, id]);
  return useKeyedQuery(id === null ? null : `chat:${id}:${version}`, async (s) => s.api.getChat(id ?? ''));
}

/** The key of the model list: it changes when an endpoint's health does. */
export function chat_models_key(endpoints: readonly { name: string; health: { ok: boolean } | null }[], version: number): string {
  const health = endpoints.map((e) => `${e.name}:${e.health ? String(e.health.ok) : '?'}`).join(',');
  return `chat-models:${health}:${version}`;
}

/** The models a chat can talk to right now (asked only while online). */
export function useChatModels(): KeyedQuery<readonly ChatModel[]> {
  const online = useStoreSelector((s) => s.status === 'online');
  const endpoints = useStoreSelector((s) => s.endpoints);
  const version = useStoreSelector((s) => s.chatsVersion);
  return useKeyedQuery(online ? chat_models_key(endpoints, version) : null, async (s) => (await s.api.listChatModels()).models);
}
