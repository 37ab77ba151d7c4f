import { useCallback, useRef, type RefObject } from 'react';
import { CHAT_TEXTS } from '../../model/chat-texts';
import { ChatComposer } from './chat-composer';
import { ChatHeader, type TaskTab } from './chat-header';
import { ChatMessages } from './chat-messages';
import { useChat, useChatModels } from './use-chat';
import './chat.css';

export interface ChatViewProps {
  chatId: string | null;
  messageId?: string | null | undefined;
  onOpen: (chatId: string) => void;
  onGone: () => void;
  onMakeTask: (brief: string, tab: TaskTab) => void;
  inputRef?: RefObject<HTMLTextAreaElement | null> | undefined;
}

/** One chat with a model of the user's choice, or a new one. */
export function ChatView({ chatId, messageId, onOpen, onGone, onMakeTask, inputRef }: ChatViewProps) {
  const thread = useChat(chatId);
  const models = useChatModels();
  const list = models.data ?? [];
  const held = thread.data && thread.data.chat.id === chatId ? thread.data : null;
  const { reload } = thread;
  // The chat a first message just made: its composer, drawn once the chat is read, keeps the cursor.
  const started = useRef<string | null>(null);
  const start = useCallback(
    (id: string) => {
      started.current = id;
      onOpen(id);
    },
    [onOpen],
  );

  const sent = useCallback(
    (id: string) => {
      if (id !== chatId) onOpen(id);
      else reload();
    },
    [chatId, onOpen, reload],
  );

  if (chatId === null) {
    return (
      <section className="chat-view chat-view--new" aria-label="New chat">
        <div className="chat-view__empty">
          <h2 className="chat-view__empty-title">{CHAT_TEXTS.empty}</h2>
          <p className="chat-view__empty-hint">{CHAT_TEXTS.hint}</p>
        </div>
        <ChatComposer key="new" models={list} chat={null} onSent={start} inputRef={inputRef} />
      </section>
    );
  }
  if (!held) {
    return (
      <section className="chat-view" aria-label="Chat">
        {thread.error && !thread.loading ? (
          <div className="chat-view__empty" role="alert">
            <h2 className="chat-view__empty-title">Chat not found</h2>
            <p className="chat-view__empty-hint">{thread.error}</p>
          </div>
        ) : (
          <p className="chat-view__loading" role="status">
            Loading chat
          </p>
        )}
      </section>
    );
  }
  return (
    <section className="chat-view" aria-label={held.chat.title}>
      <ChatHeader chat={held.chat} messages={held.messages} models={list} onMakeTask={onMakeTask} onGone={onGone} onChanged={reload} />
      <ChatMessages chat={held.chat} messages={held.messages} models={list} messageId={messageId} onChanged={reload} />
      <ChatComposer key={held.chat.id} models={list} chat={held.chat} onSent={sent} inputRef={inputRef} focusOnMount={started.current === held.chat.id} />
    </section>
  );
}
