import { useCallback } from 'react';
import { ChatView } from './chat-view';
import type { TaskTab } from './chat-header';

const TAB_DIGITS: Readonly<Record<TaskTab, string>> = { crew: '1', solo: '2' };
const PROMPT_WAIT_MS = 3_000;

/**
 * Until the frame hands a draft to its composer, the brief is typed into the home
 * prompt the tab switch shows, the way a paste would put it there.
 */
export function make_task_in_frame(brief: string, tab: TaskTab): void {
  window.dispatchEvent(new KeyboardEvent('keydown', { key: TAB_DIGITS[tab], ctrlKey: true, bubbles: true }));
  const started = Date.now();
  const fill = () => {
    const box = document.querySelector<HTMLTextAreaElement>('textarea[data-vantrel-prompt]');
    if (!box || box.closest('.chat-composer')) {
      if (Date.now() - started < PROMPT_WAIT_MS) setTimeout(fill, 50);
      return;
    }
    const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')?.set;
    setter?.call(box, brief);
    box.dispatchEvent(new Event('input', { bubbles: true }));
    box.focus();
  };
  setTimeout(fill, 0);
}

const open_chat = (id: string) => {
  window.location.hash = `#/chats/${encodeURIComponent(id)}`;
};
const new_chat = () => {
  // The frame keeps the chat tab, so home is a new chat.
  window.location.hash = '#/';
};

export function ChatScreen({ chatId, message, onMakeTask = make_task_in_frame }: {
  chatId: string | null;
  message?: string | undefined;
  onMakeTask?: (brief: string, tab: TaskTab) => void;
}) {
  const gone = useCallback(() => new_chat(), []);
  return <ChatView chatId={chatId} messageId={message ?? null} onOpen={open_chat} onGone={gone} onMakeTask={onMakeTask} />;
}
