import { useEffect, useRef, useState } from 'react';

import type { Chat } from '../../api/records/chat';
import { chat_avatar, channel_label } from '../../model/chat-texts';
import { LEAD_COLOURS, MEMBER_COLOURS } from '../../model/crew/identities';
import { compact_age } from '../../model/sidebar';
import { useNow } from '../../store/hooks';
import { Dot, cx } from '../../ui';
import { ErrorLine } from '../../ui/error-line';
import { WindowedList } from '../../ui/windowed-list';
import type { Route } from '../routes/route';
import { RowMenu, open_in_window, useRowOpen } from './session-row';
import { useChats } from './use-chats';

const chat_key = (c: Chat) => c.id;
const chat_text = (c: Chat) => c.title;

export function ChatList({ route, go }: { route: Route; go: (hash: string) => void }) {
  const chats = useChats();
  const [showArchived, setShowArchived] = useState(false);
  const archived = useChats('', 'only', showArchived);
  const now = useNow(30_000);
  return (
    <>
      <ErrorLine error={chats.error} className="sb__error" />
      {chats.data && chats.data.length === 0 && <p className="sb__empty">No chats yet.</p>}
      <WindowedList
        className="sb__list"
        items={chats.data ?? []}
        keyOf={chat_key}
        heldText={chat_text}
        pinned={[route.view === 'conversation' ? route.chat : null]}
        render={(c) => <ChatRow key={c.id} chat={c} now={now} current={route.view === 'conversation' && route.chat === c.id} go={go} />}
      />
      <section className="sb__archived">
        <button type="button" className="sb__fold-toggle" aria-expanded={showArchived} onClick={() => setShowArchived((o) => !o)}>
          <span aria-hidden="true">{showArchived ? '▾' : '▸'}</span> Archived chats
        </button>
        {showArchived && <ErrorLine error={archived.error} className="sb__error" />}
        {showArchived && archived.data?.length === 0 && <p className="sb__empty">No archived chats.</p>}
        {showArchived && (archived.data ?? []).length > 0 && (
          <ul className="sb__list sb__archived-list">
            {(archived.data ?? []).map((c) => (
              <li key={c.id}>
                <button type="button" className="sb-archived__title" onClick={() => go(`#/chats/${encodeURIComponent(c.id)}`)}>
                  {c.title}
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
    </>
  );
}

function ChatRow({ chat, now, current, go }: { chat: Chat; now: number; current: boolean; go: (hash: string) => void }) {
  const hash = `#/chats/${encodeURIComponent(chat.id)}`;
  const open = useRowOpen({ kind: 'chat', id: chat.id }, () => go(hash));
  const avatar = chat_avatar(chat.id, chat.modelName);
  const row = useRef<HTMLLIElement>(null);
  useEffect(() => {
    if (current) row.current?.scrollIntoView?.({ block: 'nearest' });
  }, [current]);
  const preview = chat.source ? channel_label(chat.modelName, chat.source) : chat.modelName;
  return (
    <li ref={row} className="sb-row" data-vantrel-perch={`chat:${chat.id}`}>
      <div className={cx('sb-row__main', 'sb-row--chat', current && 'sb-row--current')}>
        <a href={hash} className="sb-row__link" title={chat.title} aria-current={current ? 'page' : undefined} {...open}>
          <span className="sb-row__avatar sb-chat-avatar" style={{ background: MEMBER_COLOURS[avatar.colour] ?? MEMBER_COLOURS[LEAD_COLOURS[0]!] }} aria-hidden="true">
            {avatar.letter}
          </span>
          <span className="sb-row__text">
            <span className="sb-row__title-line">
              <span className="sb-row__title">{chat.title}</span>
            </span>
            <span className="sb-row__meta">
              <span className="sb-row__status">
                <span className="sb-row__status-text">{preview}</span>
                {chat.replying && <Dot tone="info" label="Answering" className="sb-row__dot" />}
              </span>
              <span className="sb-row__time">{compact_age(chat.updatedAt, now)}</span>
            </span>
          </span>
        </a>
        <RowMenu label={`Menu for ${chat.title}`} items={[{ label: 'Open in new window', onSelect: () => open_in_window({ kind: 'chat', id: chat.id }, () => go(hash)) }]} />
      </div>
    </li>
  );
}
