import { useCallback, useMemo, useState } from 'react';
import type { Chat, ChatMessage, ChatModel } from '../../api/records/chat';
import { chat_avatar, chat_usage, CHAT_TEXTS } from '../../model/chat-texts';
import { error_message, useVantrelStore } from '../../store/hooks';
import { ConfirmDialog, MemberAvatar } from '../../ui';
import { PromptDialog } from '../../ui/prompt-dialog';
import { CostChip, type GivenUsage } from '../session/cost-chip';
import { ChatMenu } from './chat-menu';
import { chat_brief, chat_sub_line } from './chat-rules';
import { ErrorLine } from '../../ui/error-line';

export type TaskTab = 'solo' | 'crew';

export interface ChatHeaderProps {
  chat: Chat;
  messages: readonly ChatMessage[];
  models: readonly ChatModel[];
  onMakeTask: (brief: string, tab: TaskTab) => void;
  onGone: () => void;
  /** the chat as the last call answered it */
  onChanged?: () => void;
}

const TASK_NOTE =
  'Opens a new request with this conversation as the brief. ' +
  "Vantrel will work on this with its tools. Pick a project only if this is about that project's code.";

/** The per-model usage of the chat's answers, each model's kind from the list. */
export function chat_cost_rows(messages: readonly ChatMessage[], models: readonly Pick<ChatModel, 'ref' | 'kind'>[]): GivenUsage[] {
  return chat_usage(messages).rows.map((r) => {
    const kind = models.find((m) => m.ref === r.model)?.kind;
    return {
      model: r.model,
      kind: kind === 'claude' || kind === 'codex' ? kind : 'local',
      inputTokens: r.inputTokens,
      outputTokens: r.outputTokens,
      costUsd: r.costUsd,
      ms: r.ms,
    };
  });
}

export function ChatHeader({ chat, messages, models, onMakeTask, onGone, onChanged }: ChatHeaderProps) {
  const store = useVantrelStore();
  const [menu, setMenu] = useState<'task' | 'more' | null>(null);
  const [error, setError] = useState<string | null>(null);
  // The question open over the header: the page's own dialogs, which the screen reader reads in full.
  const [asking, setAsking] = useState<'rename' | 'forget' | 'delete' | null>(null);
  const done = () => setAsking(null);
  const close = useCallback(() => setMenu(null), []);
  const usage = useMemo(() => chat_cost_rows(messages, models), [messages, models]);
  const name = models.find((m) => m.ref === chat.model)?.name ?? chat.modelName;
  const avatar = chat_avatar(chat.id, name);

  const run = async (work: () => Promise<unknown>) => {
    setError(null);
    try {
      await work();
      onChanged?.();
    } catch (e) {
      setError(error_message(e));
    }
  };

  const rename = (title: string) => {
    done();
    void run(() => store.api.updateChat(chat.id, { title }));
  };
  const forget = () => {
    done();
    void run(() => store.api.forgetChatMemory(chat.id));
  };
  const remove = () => {
    done();
    setError(null);
    store.api.deleteChat(chat.id).then(onGone, (e: unknown) => setError(error_message(e)));
  };

  return (
    <header className="chat-header" data-vantrel-perch="header">
      <MemberAvatar name={name} skin={avatar.colour} size={36} />
      <div className="chat-header__titles">
        <h2 className="chat-header__title">{chat.title}</h2>
        <p className="chat-header__sub">{chat_sub_line(chat, models)}</p>
      </div>
      <div className="chat-header__actions">
        <CostChip usage={usage} />
        <ChatMenu
          label={CHAT_TEXTS.makeTask}
          open={menu === 'task'}
          onOpen={() => setMenu('task')}
          onClose={close}
          note={TASK_NOTE}
          items={[
            { label: 'Solo: one agent', onSelect: () => onMakeTask(chat_brief(messages), 'solo') },
            { label: 'Crew: a lead and helpers', onSelect: () => onMakeTask(chat_brief(messages), 'crew') },
          ]}
        />
        <ChatMenu
          label="More for this chat"
          buttonText={<span aria-hidden>⋯</span>}
          open={menu === 'more'}
          onOpen={() => setMenu('more')}
          onClose={close}
          items={[
            { label: 'Rename', onSelect: () => setAsking('rename') },
            chat.archivedAt
              ? { label: 'Bring back', onSelect: () => void run(() => store.api.updateChat(chat.id, { archived: false })) }
              : { label: 'Archive', onSelect: () => void run(() => store.api.updateChat(chat.id, { archived: true })) },
            { label: 'Forget everything from this chat', onSelect: () => setAsking('forget') },
            { label: 'Delete', onSelect: () => setAsking('delete'), danger: true },
          ]}
        />
      </div>
      <ErrorLine error={error} className="chat-header__error" />
      {asking === 'rename' && (
        <PromptDialog title="Rename the chat" label="Chat name" initial={chat.title} confirmLabel="Rename" onConfirm={rename} onCancel={done} />
      )}
      {asking === 'forget' && (
        <ConfirmDialog
          title="Forget everything Vantrel remembered from this chat?"
          confirmLabel="Forget"
          tone="danger"
          onConfirm={forget}
          onCancel={done}
        />
      )}
      {asking === 'delete' && (
        <ConfirmDialog
          title={`Delete "${chat.title}" and its messages?`}
          confirmLabel="Delete"
          tone="danger"
          onConfirm={remove}
          onCancel={done}
        />
      )}
    </header>
  );
}
