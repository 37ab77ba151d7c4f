import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';

import type { Chat } from '../../api/records/chat';
import { chat_avatar, channel_label } from '../../model/chat-texts';
import { LEAD_COLOURS, MEMBER_COLOURS, task_worker_avatar } from '../../model/crew/identities';
import { plan_artifact } from '../../model/crew/progress';
import { relative_time } from '../../model/format';
import { figures, need_you_text, running_text } from '../../model/figures';
import { command_label, current_platform_text, platform_of } from '../../model/key-labels';
import { task_activity } from '../../model/run/activity';
import { task_steps } from '../../model/run/stages';
import {
  FINISHED_KEY,
  compact_age,
  empty_text,
  finished_fold_open,
  group_sessions,
  is_finished,
  is_new_since_seen,
  new_label,
  row_marker,
  row_status_text,
  row_time_text,
  session_key,
  sessions_of_tab,
  status_tone,
  type ArchivedEntry,
  type SessionEntry,
} from '../../model/sidebar';
import { is_running } from '../../model/task-states';
import { error_message, useNow, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { Badge, Button, Dot, Icon, cx, type IconName } from '../../ui';
import { ConfirmDialog } from '../../ui/confirm-dialog';
import { WindowedList } from '../../ui/windowed-list';
import { MemberAvatar } from '../../ui/member-avatar';
import { ChatAvatar } from '../../pets/sprites/chat-avatar';
import { TaskHelperFaces } from '../../screens/crew/helper-faces';
import { look_from_id } from '../../pets/sprites/looks';
import { useShellPrefs } from '../../desktop/shell-prefs';
import { read_local, write_local } from '../../store/local-storage';
import { parse_route, type Route } from '../routes/route';
import type { Tab } from '../app/global-keys';
import { mark_seen, useSeen } from './seen';
import { Marker, RowError, RowMenu, open_in_window, useRowOpen } from './session-row';
import { UndoBar } from './undo-bar';
import { useChats } from './use-chats';
import { visible_text } from '../../model/text/visible-text';
import './sidebar.css';
import { ErrorLine } from '../../ui/error-line';

export interface SidebarProps {
  layout: 'standard' | 'chat';
  tab: Tab;
  onTab: (tab: Tab) => void;
  route: Route;
  navigate: (route: Route) => void;
  onNewSession: () => void;
  onSearch?: (() => void) | undefined;
  /** the application menu, where the frame has one */
  menu?: ReactNode;
  /** the still mascot of the brand */
  mascot?: ReactNode;
  onOpenFolder?: (() => void) | undefined;
  showTabs?: boolean;
}

const TABS: readonly { id: Tab; label: string; title: string; key: string }[] = [
  { id: 'crew', label: 'Crew', title: 'A lead plans the work and runs helpers', key: '1' },
  { id: 'solo', label: 'Solo', title: 'One agent, one chat', key: '2' },
  { id: 'chat', label: 'Chat', title: 'Just you and the model you pick: no project, no agents', key: '3' },
];

// Arrow keys move between the tabs; Enter or Space picks one.
function move_between_tabs(event: KeyboardEvent<HTMLDivElement>): void {
  if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
  const tabs = [...event.currentTarget.querySelectorAll<HTMLElement>('[role="tab"]')];
  const at = tabs.indexOf(document.activeElement as HTMLElement);
  if (at < 0) return;
  event.preventDefault();
  tabs[(at + (event.key === 'ArrowRight' ? 1 : tabs.length - 1)) % tabs.length]?.focus();
}

const DELETE_BODY =
  'Its turns, their files and artifacts, checkpoints and search history are deleted. Anything still waiting for your approval or answer is withdrawn (recorded as rejected). Work already delivered (pushed branches, pull requests, copied files) stays, and the audit log keeps a record. This cannot be undone.';
const DELETE_HINT = 'To keep it but get it out of the way, archive it instead.';
const MEMORY_HASH = '#/settings/crew?setting=settings-card-memory';

const to_hash = (navigate: (r: Route) => void) => (hash: string) => navigate(parse_route(hash));

interface Deleting {
  key: string;
  title: string;
  then?: () => void;
}

export function Sidebar(props: SidebarProps) {
  const { layout, tab, route } = props;
  const store = useVantrelStore();
  const tasks = useStoreSelector((s) => s.tasks);
  const approvals = useStoreSelector((s) => s.approvals);
  const platform = platform_of(current_platform_text(globalThis.navigator));
  const cmd = command_label(platform);
  const go = useMemo(() => to_hash(props.navigate), [props.navigate]);

  const [lastArchived, setLastArchived] = useState<ArchivedEntry | null>(null);
  const [undoError, setUndoError] = useState<string | null>(null);
  const [rowErrors, setRowErrors] = useState<Readonly<Record<string, string>>>({});
  const [deleting, setDeleting] = useState<Deleting | null>(null);
  const [deleteBusy, setDeleteBusy] = useState(false);
  const [deleteError, setDeleteError] = useState<string | null>(null);
  const [archivedRound, setArchivedRound] = useState(0);

  const [undoFocus, setUndoFocus] = useState(false);
  const [refocusKey, setRefocusKey] = useState<string | null>(null);

  // A restored session's row takes the focus from the bar that goes.
  useEffect(() => {
    if (!refocusKey) return;
    const link = [...document.querySelectorAll<HTMLElement>('.sb-row')].find((el) => el.dataset.session === refocusKey)?.querySelector<HTMLElement>('.sb-row__link');
    if (!link) return;
    link.focus();
    setRefocusKey(null);
  }, [refocusKey, tasks]);

  const archive = useCallback(
    (entry: SessionEntry) => {
      setRowErrors(({ [entry.key]: _, ...rest }) => rest);
      const hadFocus = (document.activeElement?.closest<HTMLElement>('.sb-row')?.dataset.session ?? null) === entry.key;
      store.archiveSession(entry.key).then(
        () => {
          setUndoError(null);
          setUndoFocus(hadFocus);
          setLastArchived({ key: entry.key, title: entry.task.title, at: Date.now() });
        },
        (error: unknown) => setRowErrors((e) => ({ ...e, [entry.key]: error_message(error) })),
      );
    },
    [store],
  );
  const undo = (entry: ArchivedEntry) => {
    const hadFocus = document.activeElement?.closest('.sb__undo') != null;
    store.unarchiveSession(entry.key).then(
      () => {
        if (hadFocus) setRefocusKey(entry.key);
        setLastArchived(null);
        setArchivedRound((r) => r + 1);
      },
      (error: unknown) => setUndoError(error_message(error)),
    );
  };
  const confirmDelete = () => {
    if (!deleting) return;
    setDeleteBusy(true);
    setDeleteError(null);
    store.deleteSession(deleting.key).then(
      () => {
        setDeleteBusy(false);
        deleting.then?.();
        setDeleting(null);
      },
      (error: unknown) => {
        setDeleteBusy(false);
        setDeleteError(error_message(error));
      },
    );
  };

  const selectedKey = useMemo(() => {
    if (route.view !== 'conversation' || !route.taskId) return null;
    const t = tasks.find((x) => x.id === route.taskId);
    return t ? session_key(t) : route.taskId;
  }, [route, tasks]);

  const rowActions: RowActions = {
    layout,
    selectedKey,
    open: (taskId) => props.navigate({ view: 'conversation', taskId }),
    archive,
    remove: (entry) => {
      setDeleteError(null);
      setDeleting({ key: entry.key, title: entry.task.title });
    },
    errors: rowErrors,
    clearError: (key) => setRowErrors(({ [key]: _, ...rest }) => rest),
    pinned: [selectedKey, refocusKey],
  };

  const showTabs = props.showTabs ?? true;
  const newLabel = new_label(tab);

  return (
    <nav className={cx('sb', `sb--${layout}`)} aria-label="Sessions">
      <div className="sb__top">
        <div className="sb__brand" role="img" aria-label="Vantrel">
          <span className="sb__mascot" data-vantrel-perch="mascot" aria-hidden="true">
            {props.mascot ?? <MemberAvatar name="V" skin="mint" size={24} />}
          </span>
          <span className="sb__word" aria-hidden="true">vantrel</span>
        </div>
        <div className="sb__top-actions">
          {props.onSearch && (
            <button type="button" className="sb__icon-btn" title={`Search (${cmd}K or /)`} aria-label="Search" aria-keyshortcuts="Control+K Meta+K /" onClick={props.onSearch}>
              <Icon name="search" />
            </button>
          )}
          {layout === 'chat' ? (
            <button type="button" className="sb__icon-btn" title={`${newLabel} (${cmd}N)`} aria-label={newLabel} onClick={props.onNewSession}>
              <Icon name="edit" />
            </button>
          ) : (
            props.menu
          )}
        </div>
      </div>
      {showTabs && (
        <div className="sb__tabs-row">
          <div className="sb__tabs" role="tablist" aria-label="Crew, Solo or Chat" onKeyDown={move_between_tabs}>
            {TABS.map((t) => (
              <button
                key={t.id}
                type="button"
                role="tab"
                aria-selected={tab === t.id}
                tabIndex={tab === t.id ? 0 : -1}
                className={cx('sb__tab', tab === t.id && 'sb__tab--on')}
                title={`${t.title} (${cmd}${t.key})`}
                aria-keyshortcuts={`Control+${t.key} Meta+${t.key}`}
                onClick={() => props.onTab(t.id)}
              >
                {t.label}
                <kbd className="sb__hint" aria-hidden="true">{t.key}</kbd>
              </button>
            ))}
          </div>
          {layout === 'standard' && (
            <button type="button" className="sb__icon-btn" title={`${newLabel} (${cmd}N)`} aria-label={newLabel} onClick={props.onNewSession}>
              <Icon name="plus" />
            </button>
          )}
        </div>
      )}
      <div className="sb__body">
        {tab === 'chat' ? (
          <ChatList route={route} go={go} />
        ) : layout === 'chat' ? (
          <FlatList entries={sessions_of_tab(tasks, tab, approvals)} tab={tab} actions={rowActions} />
        ) : (
          <GroupedList entries={sessions_of_tab(tasks, tab, approvals)} tab={tab} actions={rowActions} />
        )}
        {tab !== 'chat' && (
          <ArchivedSection
            round={archivedRound}
            onRestored={(key) => setLastArchived((last) => (last?.key === key ? null : last))}
            onOpen={(id) => props.navigate({ view: 'conversation', taskId: id })}
            onDelete={(key, title, then) => {
              setDeleteError(null);
              setDeleting({ key, title, then });
            }}
          />
        )}
      </div>
      {lastArchived && (
        <UndoBar key={lastArchived.at} entry={lastArchived} takeFocus={undoFocus} error={undoError} onUndo={() => undo(lastArchived)} onExpire={() => setLastArchived(null)} />
      )}
      <SidebarFooter layout={layout} route={route} go={go} menu={props.menu} onOpenFolder={props.onOpenFolder} />
      {deleting && (
        <ConfirmDialog
          title={`Delete “${deleting.title}”?`}
          message={
            <>
              <p>{DELETE_BODY}</p>
              <p>{DELETE_HINT}</p>
            </>
          }
          confirmLabel="Delete thread"
          danger
          busy={deleteBusy}
          error={deleteError}
          onConfirm={confirmDelete}
          onCancel={() => setDeleting(null)}
        />
      )}
    </nav>
  );
}

interface RowActions {
  layout: 'standard' | 'chat';
  selectedKey: string | null;
  open: (taskId: string) => void;
  archive: (entry: SessionEntry) => void;
  remove: (entry: SessionEntry) => void;
  errors: Readonly<Record<string, string>>;
  clearError: (key: string) => void;
  /** rows drawn wherever the list is scrolled: the selected one, one about to take the focus */
  pinned: readonly (string | null)[];
}

const entry_key = (e: SessionEntry) => e.key;
const entry_text = (e: SessionEntry) => visible_text(e.task.title);

/** A list of session rows; a long one draws only the rows near the view. */
function SessionList({ entries, actions }: { entries: readonly SessionEntry[]; actions: RowActions }) {
  return (
    <WindowedList
      className="sb__list"
      items={entries}
      keyOf={entry_key}
      heldText={entry_text}
      pinned={actions.pinned}
      render={(e) => <SessionRow key={e.key} entry={e} actions={actions} />}
    />
  );
}

function FlatList({ entries, tab, actions }: { entries: SessionEntry[]; tab: Tab; actions: RowActions }) {
  const flat = group_sessions(entries).flatMap((g) => g.sessions);
  const open = flat.filter((e) => !is_finished(e.status));
  const finished = flat.filter((e) => is_finished(e.status));
  const [stored, setStored] = useState(() => read_local(FINISHED_KEY));
  const foldOpen = finished_fold_open(stored, finished.length);
  const toggle = () => {
    const next = foldOpen ? 'closed' : 'open';
    write_local(FINISHED_KEY, next);
    setStored(next);
  };
  if (flat.length === 0) return <p className="sb__empty">{empty_text(tab)}</p>;
  return (
    <>
      <SessionList entries={open} actions={actions} />
      {finished.length > 0 && (
        <section className="sb__fold">
          <button type="button" className="sb__fold-toggle" aria-expanded={foldOpen} aria-label={finished_label_of(finished.length)} onClick={toggle}>
            <span aria-hidden="true">{foldOpen ? '▾' : '▸'}</span> {`Finished · ${finished.length}`}
          </button>
          {foldOpen && (
            <SessionList entries={finished} actions={actions} />
          )}
        </section>
      )}
    </>
  );
}

const finished_label_of = (n: number) => `Finished, ${n} ${n === 1 ? 'chat' : 'chats'}`;

function GroupedList({ entries, tab, actions }: { entries: SessionEntry[]; tab: Tab; actions: RowActions }) {
  const [prefs, setPrefs] = useShellPrefs();
  const store = useVantrelStore();
  const canRemove = store.offers('removeRepo');
  const groups = group_sessions(entries);
  if (groups.length === 0) return <p className="sb__empty">{empty_text(tab)}</p>;
  return (
    <>
      {groups.map((g) => {
        if (g.id === 'needs-you') {
          return (
            <section key={g.id} className="sb__group" aria-label={g.label}>
              <h3 className="sb__group-head">
                {g.label} <Badge tone="warning">{g.sessions.length}</Badge>
              </h3>
              <SessionList entries={g.sessions} actions={actions} />
            </section>
          );
        }
        const folded = prefs.collapsed.includes(g.label);
        const fold = () => setPrefs({ collapsed: folded ? prefs.collapsed.filter((n) => n !== g.label) : [...prefs.collapsed, g.label] });
        return (
          <ProjectGroup key={g.id} label={g.label} count={g.sessions.length} folded={folded} onFold={fold} canRemove={canRemove && g.id !== 'repo:'}>
            <SessionList entries={g.sessions} actions={actions} />
          </ProjectGroup>
        );
      })}
    </>
  );
}

function ProjectGroup(props: { label: string; count: number; folded: boolean; onFold: () => void; canRemove: boolean; children: ReactNode }) {
  const { label } = props;
  const store = useVantrelStore();
  const [confirming, setConfirming] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const remove = () => {
    setBusy(true);
    setError(null);
    store.api.removeRepo(label).then(
      () => {
        setBusy(false);
        setConfirming(false);
      },
      (e: unknown) => {
        setBusy(false);
        setError(error_message(e));
      },
    );
  };
  return (
    <section className="sb__group" aria-label={label}>
      <div className="sb__project-head">
        <button type="button" className="sb__fold-toggle" title={props.folded ? `Show ${label}` : `Hide ${label}`} aria-expanded={!props.folded} onClick={props.onFold}>
          <span aria-hidden="true">{props.folded ? '▸' : '▾'}</span> {label}
          {props.folded && <span className="sb__count">{props.count}</span>}
        </button>
        {props.canRemove && (
          <RowMenu label={`${label} menu`} items={[{ label: 'Remove project…', onSelect: () => setConfirming(true) }]} />
        )}
      </div>
      {confirming && (
        <div className="sb__confirm" role="group" aria-label={`Remove ${label}`}>
          <p>{`Remove ${label} from Vantrel? Your files on disk are not deleted; the project is only unregistered (applies after a restart).`}</p>
          <ErrorLine error={error} className="sb__error" />
          <div className="sb__confirm-actions">
            <Button size="sm" variant="ghost" onClick={() => setConfirming(false)} disabled={busy}>
              Cancel
            </Button>
            <Button size="sm" variant="danger" onClick={remove} disabled={busy}>
              {busy ? 'Working...' : 'Remove project'}
            </Button>
          </div>
        </div>
      )}
      {!props.folded && props.children}
    </section>
  );
}

function SessionRow({ entry, actions }: { entry: SessionEntry; actions: RowActions }) {
  const { task } = entry;
  const details = useStoreSelector((s) => s.details[task.id]);
  const events = useStoreSelector((s) => s.events[task.id]);
  const roster = useStoreSelector((s) => s.roster);
  const now = useNow(30_000);
  const seen = useSeen();
  const selected = actions.selectedKey === entry.key;
  const chat = actions.layout === 'chat';
  const row = useRef<HTMLLIElement>(null);

  const steps = task_steps(details, events ?? []);
  const avatar = task_worker_avatar(task, steps, roster?.workers ?? [], roster?.types ?? []);
  const activity = is_running(task) ? task_activity({ task, detail: details, events: events ?? [], roster: roster?.workers, blocks: [] }) : null;
  const status = row_status_text(entry, activity?.doing);
  const time = row_time_text(task, activity?.throughput, now);
  const isNew = is_new_since_seen(task, seen[entry.key], selected);
  const open = useRowOpen({ kind: 'task', id: task.id }, () => actions.open(task.id));
  const [menuAt, setMenuAt] = useState(0);
  const hasPlan = plan_artifact(details) !== null;

  // The open session counts as seen, again whenever it changes.
  useEffect(() => {
    if (selected && chat) mark_seen(entry.key);
  }, [selected, chat, entry.key, task.updatedAt]);
  useEffect(() => {
    if (selected) row.current?.scrollIntoView?.({ block: 'nearest' });
  }, [selected]);

  const items = [
    { label: 'Open in new window', onSelect: () => open_in_window({ kind: 'task', id: task.id }, () => actions.open(task.id)) },
    { label: 'Archive', onSelect: () => actions.archive(entry) },
    { label: 'Delete…', danger: true, onSelect: () => actions.remove(entry) },
  ];
  const pending = entry.approvals.length;
  const tone = status_tone(entry.status);
  const error = actions.errors[entry.key];
  return (
    <li ref={row} className="sb-row" data-vantrel-perch={`session:${task.id}`} data-session={entry.key}>
      <div className={cx('sb-row__main', chat ? 'sb-row--chat' : 'crew-row', tone === 'success' && 'session-link--done', selected && 'sb-row--current')}>
        <a
          href={`#/tasks/${encodeURIComponent(task.id)}`}
          className="sb-row__link"
          title={visible_text(task.title)}
          aria-current={selected ? 'page' : undefined}
          onContextMenu={(event) => {
            event.preventDefault();
            setMenuAt(Date.now());
          }}
          {...open}
        >
          {/* A pet standing on the row below would hide this avatar's status dot. */}
          <span className="sb-row__avatar" data-vantrel-avoid="">
            <ChatAvatar look={look_from_id(task.id, avatar.colour, null, avatar.colour)} size={chat ? 40 : 32} perch={`avatar:${task.id}`} />
            {!chat && <span className={`sb-row__status-dot sb-row__status-dot--${tone}`} aria-hidden="true" />}
          </span>
          <span className="sb-row__text">
            {/* The title has the row's whole width, on up to two lines; the time and badge sit under it. */}
            <span className="sb-row__title-line">
              {!chat && <span className="sb-row__who">{`${avatar.name} `}</span>}
              <span className="sb-row__title">{visible_text(task.title)}</span>
            </span>
            <span className="sb-row__meta">
              <span className="sb-row__status">
                {chat && <span className="v-sr-only">{`${avatar.name}: `}</span>}
                {!chat && hasPlan && <TaskHelperFaces task={task} />}
                <span className="sb-row__status-text">{status}</span>
              </span>
              <span className="sb-row__time">{time}</span>
              {chat ? <Marker marker={row_marker(entry, isNew)} /> : pending > 0 && <Badge tone="warning" aria-label={`${pending} waiting for you`}>{pending}</Badge>}
            </span>
          </span>
        </a>
        <RowMenu label={`Menu for ${task.title}`} items={items} openAt={menuAt} />
      </div>
      {error && <RowError error={error} onClear={() => actions.clearError(entry.key)} />}
    </li>
  );
}

interface ArchivedSession {
  id: string;
  title: string;
  latestTaskId?: string;
  archivedAt?: string | null;
  updatedAt: string;
}

function ArchivedSection({ round, onRestored, onOpen, onDelete }: { round: number; onRestored: (key: string) => void; onOpen: (taskId: string) => void; onDelete: (key: string, title: string, then: () => void) => void }) {
  const store = useVantrelStore();
  const [open, setOpen] = useState(false);
  const [list, setList] = useState<ArchivedSession[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [reload, setReload] = useState(0);
  const now = useNow(60_000);
  useEffect(() => {
    if (!open) return;
    let current = true;
    setError(null);
    store.archivedSessions().then(
      (sessions) => current && setList(sessions as ArchivedSession[]),
      (e: unknown) => current && setError(error_message(e)),
    );
    return () => {
      current = false;
    };
  }, [open, reload, round, store]);
  const unarchive = (s: ArchivedSession) => {
    store.unarchiveSession(s.id).then(
      () => {
        onRestored(s.id);
        setReload((r) => r + 1);
      },
      (e: unknown) => setError(error_message(e)),
    );
  };
  return (
    <section className="sb__archived">
      <button type="button" className="sb__fold-toggle" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        <span aria-hidden="true">{open ? '▾' : '▸'}</span> {open ? 'Hide archived' : 'Archived'}
      </button>
      {open && error && <p className="sb__error" role="alert">{error}</p>}
      {open && list && list.length === 0 && !error && <p className="sb__empty">Nothing archived.</p>}
      {open && list && list.length > 0 && (
        <ul className="sb__list sb__archived-list">
          {list.map((s) => (
            <li key={s.id} className="sb-archived">
              <button type="button" className="sb-archived__title" onClick={() => onOpen(s.latestTaskId ?? s.id)}>
                {s.title}
              </button>
              <span className="sb-archived__age">{relative_time(s.archivedAt ?? s.updatedAt, now)}</span>
              <Button size="sm" variant="ghost" aria-label={`Unarchive ${s.title}`} onClick={() => unarchive(s)}>
                Unarchive
              </Button>
              <Button size="sm" variant="ghost" aria-label={`Delete ${s.title}`} onClick={() => onDelete(s.id, s.title, () => setReload((r) => r + 1))}>
                Delete…
              </Button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

const chat_key = (c: Chat) => c.id;
const chat_text = (c: Chat) => c.title;

function ChatList({ route, go }: { route: Route; go: (hash: string) => void }) {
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
        {showArchived && archived.error && <p className="sb__error" role="alert">{archived.error}</p>}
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

function SidebarFooter({ layout, route, go, menu, onOpenFolder }: { layout: 'standard' | 'chat'; route: Route; go: (hash: string) => void; menu?: ReactNode; onOpenFolder?: (() => void) | undefined }) {
  const store = useVantrelStore();
  const tasks = useStoreSelector((s) => s.tasks);
  const approvals = useStoreSelector((s) => s.approvals);
  const dismissals = useStoreSelector((s) => s.inboxDismissals);
  const online = useStoreSelector((s) => s.status === 'online');
  const [memories, setMemories] = useState(0);
  const stateKey = tasks.map((t) => `${t.id}:${t.state}`).join(',');
  useEffect(() => {
    if (!online) return;
    let current = true;
    store.api.listMemory().then(
      ({ pending }) => current && setMemories(pending.length),
      () => {}, // the last number stays
    );
    return () => {
      current = false;
    };
  }, [store, stateKey, online]);
  const { needsYou: inboxCount, running } = figures(tasks, approvals, dismissals);
  const settingsHash = memories > 0 ? MEMORY_HASH : '#/settings';
  const place = (view: string, label: string, icon: IconName, hash: string, badge?: ReactNode, badgeLabel?: string) => (
    <li key={label}>
      <a
        href={hash}
        className={cx('sb-place', route.view === view && 'sb-place--current')}
        aria-current={route.view === view ? 'page' : undefined}
        onClick={(e) => {
          e.preventDefault();
          go(hash);
        }}
      >
        <Icon name={icon} />
        <span className="sb-place__label">{label}</span>
        {badge !== undefined && badge !== null && (
          <span className="sb-place__badge" aria-label={badgeLabel} role="img">
            {badge}
          </span>
        )}
      </a>
    </li>
  );
  if (layout === 'chat') {
    return (
      <footer className="sb__footer sb__footer--chat">
        <ul className="sb__places">
          {place('inbox', 'Inbox', 'inbox', '#/inbox', inboxCount > 0 ? <Badge tone="warning">{inboxCount}</Badge> : null, need_you_text(inboxCount))}
          {place('-', 'Extensions', 'puzzle', '#/settings/connections?setting=settings-card-extensions')}
        </ul>
        <div className="sb__you">
          <span className="sb__you-face" aria-hidden="true">Y</span>
          <span className="sb__you-name">You</span>
          {menu}
          <button
            type="button"
            className="sb__icon-btn"
            title="Settings"
            aria-label={memories > 0 ? `Settings, ${memories} memories to review` : 'Settings'}
            onClick={() => go(settingsHash)}
          >
            <Icon name="gear" />
            {memories > 0 && <Dot tone="accent" className="sb__gear-dot" />}
          </button>
        </div>
      </footer>
    );
  }
  return (
    <footer className="sb__footer">
      <ul className="sb__places">
        {place('inbox', 'Inbox', 'inbox', '#/inbox', inboxCount > 0 ? <Badge tone="warning">{inboxCount}</Badge> : null, need_you_text(inboxCount))}
        {place('agents', 'Agents', 'crew', '#/agents', running > 0 ? <Badge tone="info">{running_text(running)}</Badge> : null, running_text(running))}
        {place('business', 'Business', 'chart', '#/business')}
        {place('design', 'Design', 'palette', '#/design')}
        {onOpenFolder && (
          <li key="open-folder">
            <button type="button" className="sb-place" onClick={onOpenFolder}>
              <Icon name="folder" />
              <span className="sb-place__label">Open folder…</span>
            </button>
          </li>
        )}
        {place('models', 'Models & usage', 'star', '#/models')}
        {place('settings', 'Settings', 'gear', settingsHash, memories > 0 ? <Badge tone="accent">{memories}</Badge> : null, `${memories} memories to review`)}
      </ul>
    </footer>
  );
}
