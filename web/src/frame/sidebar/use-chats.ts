import type { Chat } from '../../api/records/chat';
import { useStoreSelector } from '../../store/hooks';
import { useKeyedQuery, type KeyedQuery } from '../../store/keyed-query';

/** The chats (asked only while online), read again when the chats change. */
export function useChats(q = '', archived: 'exclude' | 'only' = 'exclude', enabled = true): KeyedQuery<readonly Chat[]> {
  const online = useStoreSelector((s) => s.status === 'online');
  const version = useStoreSelector((s) => s.chatsVersion);
  const key = online && enabled ? `chats:${version}:${q}${archived === 'only' ? ':archived' : ''}` : null;
  return useKeyedQuery(key, async (store) => (await store.api.listChats({ archived, ...(q ? { q } : {}) })).chats);
}
