import { memo } from 'react';
import type { Chat, ChatMessage, ChatMemoryLine, ChatModel } from '../../api/records/chat';
import { ToolItem } from '../../conversation/thread/tool-items';
import { MarkdownView } from '../../conversation/renderers/markdown-view';
import { chat_avatar, chat_model_name, chat_tool_block, failed_reply_text, stopped_reply_text, streaming_text } from '../../model/chat-texts';
import { useStoreSelector } from '../../store/hooks';
import { MemberAvatar } from '../../ui';
import { ChatFiles } from './chat-files';
import { MemoryNotes, type MemoryNotesProps } from './memory-notes';
import { ErrorLine } from '../../ui/error-line';

export interface ChatMessageItemProps {
  message: ChatMessage;
  chat: Pick<Chat, 'id' | 'activity' | 'model' | 'modelName'>;
  models: readonly Pick<ChatModel, 'ref' | 'name'>[];
  /** the newest message of the chat, which the chat's activity is about */
  last: boolean;
  highlighted?: boolean;
  onMemory: MemoryNotesProps['onAction'];
  onHowto: (note: ChatMemoryLine) => Promise<string | null>;
}

const name_of = (ref: string, models: readonly Pick<ChatModel, 'ref' | 'name'>[]) =>
  chat_model_name(ref, models.find((m) => m.ref === ref)?.name ?? null);

function UserBubble({ message }: { message: ChatMessage }) {
  const described = message.attachments.filter((a) => a.description);
  return (
    <div className="chat-msg__bubble chat-msg__bubble--own" aria-label="Your message" role="group">
      <p className="chat-msg__text">{message.text}</p>
      {message.attachments.length > 0 && (
        <p className="chat-msg__attachments">
          {message.attachments.map((a) => `${a.kind === 'image' ? 'Image' : 'File'}: ${a.name}`).join(' · ')}
        </p>
      )}
      {described.map((a) => (
        <p key={a.name} className="chat-msg__described">{`Described for ${a.description!.forName} by ${a.description!.byName}`}</p>
      ))}
    </div>
  );
}

function Reply({ message, chat, models, last, onMemory, onHowto }: ChatMessageItemProps) {
  const streaming = message.status === 'streaming';
  const live = useStoreSelector((s) => (streaming ? s.live[chat.id]?.[message.id] : undefined));
  const liveThinking = useStoreSelector((s) => (streaming ? s.live[chat.id]?.[`${message.id}:thinking`] : undefined));
  const text = streaming ? streaming_text(message.text, live?.text) : message.text;
  const thinking = (streaming && liveThinking?.text) || message.thinking || '';
  const name = name_of(message.model ?? chat.model, models);
  const avatar = chat_avatar(chat.id, name);

  let answer;
  if (streaming && text === '') {
    answer = last && chat.activity ? (
      <p className="chat-msg__activity">{`${chat.activity}…`}</p>
    ) : (
      <span className="chat-msg__writing" role="img" aria-label="Writing" />
    );
  } else if (message.status === 'failed') {
    const offer = message.offerModel ? name_of(message.offerModel, models) : null;
    answer = (
      <ErrorLine error={failed_reply_text(message.error, offer)} className="chat-msg__failed" />
    );
  } else {
    const shown = message.status === 'stopped' ? stopped_reply_text(text, message.error) : text;
    answer = <MarkdownView text={shown} streaming={streaming} chat />;
  }

  return (
    <div className="chat-msg__reply">
      <MemberAvatar name={name} skin={avatar.colour} size={36} />
      <div className="chat-msg__reply-body">
        <span className="chat-msg__model">{name}</span>
        {thinking !== '' && (
          <details className="chat-msg__thinking" open={streaming && text === '' ? true : undefined}>
            <summary>{streaming && text === '' ? 'Thinking…' : 'Thought about it'}</summary>
            <p className="chat-msg__thinking-text">{thinking}</p>
          </details>
        )}
        {message.toolCalls.map((call) => {
          const block = chat_tool_block(message, call);
          return <ToolItem key={block.key} block={block} running={streaming && call.ok === null} chat={false} taskId={chat.id} />;
        })}
        <div className="chat-msg__bubble" aria-busy={streaming || undefined}>
          {answer}
        </div>
        {!streaming && <MemoryNotes notes={message.memory} onAction={onMemory} onView={onHowto} />}
        {message.files.length > 0 && <ChatFiles chatId={chat.id} files={message.files} />}
      </div>
    </div>
  );
}

/** One message of a chat: a note, the user's bubble, or the model's reply. */
export const ChatMessageItem = memo(function ChatMessageItem(props: ChatMessageItemProps) {
  const { message, highlighted = false } = props;
  const cls = `chat-msg chat-msg--${message.role}${highlighted ? ' is-focused' : ''}`;
  return (
    <article className={cls} id={`chat-message-${message.id}`} data-message-id={message.id}>
      {message.role === 'note' ? (
        <p className="chat-msg__note">{message.text}</p>
      ) : message.role === 'user' ? (
        <UserBubble message={message} />
      ) : (
        <Reply {...props} />
      )}
    </article>
  );
});
