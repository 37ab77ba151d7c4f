import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { Chat, ChatMemoryLine, ChatMessage, ChatModel } from '../../api/records/chat';
import { PartBoundary } from '../../desktop/screen-boundary';
import { ApprovalCard } from '../../conversation/cards';
import { motion_allowed } from '../../conversation/renderers/appearance';
import { useFollowScroll } from '../../conversation/thread/follow-scroll';
import { item_position } from '../../model/thread-follow';
import { useStoreSelector, useVantrelStore } from '../../store/hooks';
import { ThreadFloat, type NeedsAt } from '../../ui/thread-float';
import { ChatMessageItem } from './chat-message-item';
import { MailDraftCard } from './mail-draft-card';

export const MARK_MS = 2_500;

export interface ChatMessagesProps {
  chat: Chat;
  messages: readonly ChatMessage[];
  models: readonly ChatModel[];
  /** a message of the route to scroll to */
  messageId?: string | null | undefined;
  onChanged: () => void;
}

/** The chat's messages and what waits for the user, kept at the bottom while the user has not scrolled away. */
export function ChatMessages({ chat, messages, models, messageId, onChanged }: ChatMessagesProps) {
  const store = useVantrelStore();
  const scroller = useRef<HTMLDivElement>(null);
  const needsRef = useRef<HTMLDivElement>(null);
  const approvals = useStoreSelector((s) => s.approvals);
  const pending = approvals.filter((a) => a.chatId === chat.id && a.status === 'pending');
  const last = messages[messages.length - 1];
  const liveLength = useStoreSelector((s) => (last?.status === 'streaming' ? (s.live[chat.id]?.[last.id]?.text.length ?? 0) : 0));
  const shownLength = Math.max(last?.text.length ?? 0, liveLength);
  const { following, jump } = useFollowScroll(scroller, chat.id, `${messages.length}:${shownLength}:${pending.length}`);

  // The user's own new message is shown at once, wherever the view was.
  const own = messages.filter((m) => m.role === 'user').length;
  const held = useRef({ chat: chat.id, own });
  useLayoutEffect(() => {
    if (held.current.chat === chat.id && own > held.current.own) jump();
    held.current = { chat: chat.id, own };
  }, [chat.id, own, jump]);

  // A message named by the route is centred once per chat and message, and marked for a while.
  const [marked, setMarked] = useState<string | null>(null);
  const scrolledTo = useRef<string | null>(null);
  const known = messageId ? messages.some((m) => m.id === messageId) : false;
  useEffect(() => {
    if (!messageId || !known) return;
    const key = `${chat.id}:${messageId}`;
    if (scrolledTo.current === key) return;
    scrolledTo.current = key;
    document.getElementById(`chat-message-${messageId}`)?.scrollIntoView?.({ block: 'center', behavior: motion_allowed() ? 'smooth' : 'auto' });
    setMarked(messageId);
    const timer = setTimeout(() => setMarked(null), MARK_MS);
    return () => clearTimeout(timer);
  }, [chat.id, messageId, known]);

  const [needsAt, setNeedsAt] = useState<NeedsAt>('visible');
  const measure = useCallback(() => {
    const box = scroller.current;
    const el = needsRef.current;
    if (!box || !el) return setNeedsAt('visible');
    const b = box.getBoundingClientRect();
    const r = el.getBoundingClientRect();
    setNeedsAt(item_position({ top: r.top, bottom: r.bottom }, { top: b.top, bottom: b.bottom }));
  }, []);
  useEffect(() => {
    measure();
    const box = scroller.current;
    box?.addEventListener('scroll', measure, { passive: true });
    return () => box?.removeEventListener('scroll', measure);
  }, [measure, pending.length]);

  const onMemory = useCallback(
    (noteId: string, button: 'save' | 'dismiss' | 'undo') => {
      store.api.chatMemoryAction(chat.id, noteId, button).then(onChanged, () => {});
    },
    [store, chat.id, onChanged],
  );
  const onHowto = useCallback(
    async (note: ChatMemoryLine) => {
      if (note.howto?.body) return note.howto.body;
      if (!note.howto?.slug) return null;
      return (await store.api.getHowto(note.howto.slug)).text;
    },
    [store],
  );

  return (
    <div className="chat-messages">
      <div ref={scroller} className="chat-messages__scroll" role="log" aria-label="Messages" tabIndex={0}>
        <div className="chat-messages__content">
          {messages.map((m) => (
            <PartBoundary key={m.id} name="chat message" resetKey={m}>
              <ChatMessageItem
                message={m}
                chat={chat}
                models={models}
                last={m === last}
                highlighted={marked === m.id}
                onMemory={onMemory}
                onHowto={onHowto}
              />
            </PartBoundary>
          ))}
          {pending.length > 0 && (
            <div ref={needsRef} className="chat-messages__needs">
              {pending.map((a) =>
                a.action === 'email_draft' ? <MailDraftCard key={a.id} approval={a} chatId={chat.id} /> : <ApprovalCard key={a.id} approval={a} inline />,
              )}
            </div>
          )}
        </div>
      </div>
      <ThreadFloat
        className="chat-messages__float"
        waiting={pending.length > 0}
        needsAt={needsAt}
        onNeeds={() => needsRef.current?.scrollIntoView({ block: 'center', behavior: motion_allowed() ? 'smooth' : 'auto' })}
        following={following}
        onJump={jump}
      />
    </div>
  );
}
