import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';

import { open_detached_window } from '../../desktop/windows';
import { chat_avatar } from '../../model/chat-texts';
import { MEMBER_COLOURS, task_lead } from '../../model/crew/identities';
import { command_label, current_platform_text, platform_of } from '../../model/key-labels';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { Icon, cx } from '../../ui';
import { announce } from '../../ui/announcer';
import { trap_tab, useFocusReturn } from '../../ui/confirm-dialog';
import { MemberAvatar } from '../../ui/member-avatar';
import { parse_route, type Route } from '../routes/route';
import { useChats } from '../sidebar/use-chats';
import type { PaletteAction } from './go-to';
import {
  group_heading,
  palette_row_speech,
  palette_rows,
  palette_status,
  read_recent,
  remember_search,
  snippet_segments,
  type ChatHit,
  type PaletteRow,
  type SessionHit,
} from './palette-rows';
import './search-palette.css';

export const SEARCH_DEBOUNCE_MS = 180;

export interface SearchPaletteProps {
  onClose: () => void;
  navigate: (route: Route) => void;
  onAction: (action: PaletteAction) => void;
}

interface ServerResult {
  query: string;
  sessionHits: readonly SessionHit[];
  chatHits: readonly ChatHit[];
  error: string | null;
}

/** Runs both searches 180 ms after the query last changed; answers to an older query are dropped. */
function useServerSearch(query: string): { result: ServerResult | null; pending: boolean } {
  const store = useVantrelStore();
  const q = query.trim();
  const [result, setResult] = useState<ServerResult | null>(null);
  const current = useRef(q);
  current.current = q;
  useEffect(() => {
    if (q === '') return;
    const timer = setTimeout(() => {
      void Promise.allSettled([store.api.searchSessions({ q }), store.api.searchChats({ q, limit: 12 })]).then(([sessions, chats]) => {
        if (current.current !== q) return;
        const failed = [sessions, chats].find((r) => r.status === 'rejected');
        setResult({
          query: q,
          sessionHits: sessions.status === 'fulfilled' ? sessions.value.hits : [],
          chatHits: chats.status === 'fulfilled' ? chats.value.hits : [],
          error: failed ? error_message(failed.reason) : null,
        });
      });
    }, SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [q, store]);
  const fresh = result && result.query === q ? result : null;
  return { result: fresh, pending: q !== '' && fresh === null };
}

export function SearchPalette({ onClose, navigate, onAction }: SearchPaletteProps) {
  useFocusReturn();
  const tasks = useStoreSelector((s) => s.tasks);
  const repos = useStoreSelector((s) => s.repos);
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(0);
  const [recent] = useState(read_recent);
  const chats = useChats();
  const { result, pending } = useServerSearch(query);
  const dialog = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const listId = useId();
  const cmd = command_label(platform_of(current_platform_text(globalThis.navigator)));

  const rows = useMemo(
    () =>
      palette_rows({
        query,
        tasks,
        repos,
        chats: chats.data ?? [],
        sessionHits: result?.sessionHits ?? [],
        chatHits: result?.chatHits ?? [],
      }),
    [query, tasks, repos, chats.data, result],
  );
  const activeIndex = Math.min(active, rows.length - 1);
  const empty = query.trim() === '';

  useEffect(() => input.current?.focus(), []);
  useEffect(() => {
    document.getElementById(`${listId}-${activeIndex}`)?.scrollIntoView?.({ block: 'nearest' });
  }, [activeIndex, listId]);

  // WebKitGTK tells the screen reader nothing of the active row moving or of the status changing, so
  // both are said: the palette and its first row as it opens, the row as the arrows move, the count
  // once a search has settled.
  const moved = useRef(false);
  const activeRow = rows[activeIndex];
  const rowText = activeRow ? palette_row_speech(activeRow, activeIndex, rows.length, empty) : '';
  useEffect(() => {
    announce(rowText ? `Search. ${rowText}` : 'Search');
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once, as it opens
  }, []);
  useEffect(() => {
    if (moved.current) announce(rowText);
    moved.current = false;
  }, [rowText]);

  const open = (row: PaletteRow, inWindow: boolean) => {
    remember_search(query);
    onClose();
    const { target } = row;
    if ('conversation' in target) {
      const go = () => navigate(parse_route(target.conversation.hash));
      if (inWindow) {
        void open_detached_window(target.conversation.window).then((outcome) => {
          if (outcome === 'blocked') go();
        });
      } else go();
    } else if ('hash' in target) navigate(parse_route(target.hash));
    else onAction(target.action);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (trap_tab(event, dialog.current!)) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onClose();
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      moved.current = true;
      setActive(Math.max(0, Math.min(rows.length - 1, activeIndex + step)));
    } else if (event.key === 'Enter' && event.target === input.current) {
      const row = rows[activeIndex];
      if (!row) return;
      event.preventDefault();
      open(row, event.ctrlKey || event.metaKey);
    }
  };

  const status = palette_status(query, pending, result?.error ?? null, rows.length);
  const settledStatus = pending ? '' : status;
  useEffect(() => {
    if (settledStatus) announce(rowText ? `${settledStatus}. ${rowText}` : settledStatus);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- said when the search settles, with the row it leads to
  }, [settledStatus]);
  let index = -1;
  return createPortal(
    <div className="sp-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={dialog} className="sp" role="dialog" aria-modal="true" aria-label="Search" tabIndex={-1} onKeyDown={onKeyDown}>
        <div className="sp__field">
          <Icon name="search" />
          <input
            ref={input}
            className="sp__input"
            type="text"
            role="combobox"
            aria-expanded="true"
            aria-controls={listId}
            aria-autocomplete="list"
            aria-activedescendant={rows.length > 0 ? `${listId}-${activeIndex}` : undefined}
            aria-label="Search chats, messages, tasks, projects, settings and commands"
            placeholder="Search chats, messages, files, projects, settings…"
            value={query}
            onChange={(e) => {
              setQuery(e.target.value);
              setActive(0);
            }}
          />
        </div>
        {empty && recent.length > 0 && (
          <section className="sp__recent" aria-label="Recent searches">
            <h3 className="sp__heading">Recent searches</h3>
            <div className="sp__chips">
              {recent.map((r) => (
                <button
                  key={r}
                  type="button"
                  className="sp__chip"
                  onClick={() => {
                    setQuery(r);
                    setActive(0);
                    input.current?.focus();
                  }}
                >
                  {r}
                </button>
              ))}
            </div>
          </section>
        )}
        <div className="sp__status" role="status">
          {status}
        </div>
        <div id={listId} className="sp__list" role="listbox" aria-label="Results">
          {[...new Set(rows.map((r) => r.group))].map((group) => {
            const inGroup = rows.filter((r) => r.group === group);
            if (inGroup.length === 0) return null;
            return (
              <div key={group} role="group" aria-label={group_heading(group, empty)} className="sp__group">
                <div className="sp__heading" aria-hidden="true">
                  {group_heading(group, empty)}
                </div>
                {inGroup.map((row) => {
                  index += 1;
                  const i = index;
                  return (
                    <div
                      key={row.key}
                      id={`${listId}-${i}`}
                      role="option"
                      aria-selected={i === activeIndex}
                      className={cx('sp-row', i === activeIndex && 'sp-row--active')}
                      onMouseMove={() => i !== activeIndex && setActive(i)}
                      onMouseDown={(e) => {
                        e.preventDefault();
                        open(row, e.ctrlKey || e.metaKey);
                      }}
                    >
                      <RowAvatar row={row} />
                      <span className="sp-row__text">
                        <span className="sp-row__title">{row.title}</span>
                        {row.detail && <span className="sp-row__detail">{row.detail}</span>}
                        {row.snippet && (
                          <span className="sp-row__snippet">
                            {snippet_segments(row.snippet).map((s, n) => (s.match ? <mark key={n}>{s.text}</mark> : <span key={n}>{s.text}</span>))}
                          </span>
                        )}
                      </span>
                      {row.tags.map((t) => (
                        <span key={t} className="sp-row__tag">
                          {t}
                        </span>
                      ))}
                    </div>
                  );
                })}
              </div>
            );
          })}
          {!empty && !pending && rows.length === 0 && <p className="sp__nothing">Nothing matches.</p>}
        </div>
        <div className="sp__footer" aria-hidden="true">
          <span>↑↓ move</span>
          <span>Enter open</span>
          <span>{`${cmd.replace(/\+$/, '')}+Enter new window`}</span>
          <span>Esc close</span>
        </div>
      </div>
    </div>,
    document.body,
  );
}

function RowAvatar({ row }: { row: PaletteRow }) {
  const { avatar } = row;
  if ('task' in avatar) {
    const lead = task_lead(avatar.task);
    return <MemberAvatar name={lead.name} skin={lead.colour} size={24} />;
  }
  if ('chat' in avatar) {
    const a = chat_avatar(avatar.chat, avatar.modelName);
    return (
      <span className="sp-row__chat" style={{ background: MEMBER_COLOURS[a.colour] }} aria-hidden="true">
        {a.letter}
      </span>
    );
  }
  return (
    <span className="sp-row__icon">
      <Icon name={avatar.icon} />
    </span>
  );
}

