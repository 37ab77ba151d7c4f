import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';

import { command_label, current_platform_text, platform_of } from '../../model/key-labels';
import { new_label, session_key, sessions_of_tab, type ArchivedEntry, type SessionEntry } from '../../model/sidebar';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { cx } from '../../ui';
import { ConfirmDialog } from '../../ui/confirm-dialog';
import { parse_route, type Route } from '../routes/route';
import type { Tab } from '../app/global-keys';
import { ArchivedSection } from './archived-section';
import { ChatList } from './chat-list';
import { FlatList, GroupedList } from './session-lists';
import { SidebarFooter } from './sidebar-footer';
import { SidebarHeader } from './sidebar-header';
import type { RowActions } from './task-row';
import { UndoBar } from './undo-bar';
import './sidebar.css';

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

const DELETE_BODY =
  'Its turns, their files and artifacts, checkpoints and search history are deleted. Anything still waiting for your approval or answer is withdrawn (recorded as rejected). Work already delivered (pushed branches, pull requests, copied files) stays, and the audit log keeps a record. This cannot be undone.';
const DELETE_HINT = 'To keep it but get it out of the way, archive it instead.';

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
        // the open session is gone: a new one, as the chat's Delete opens a new chat
        if (deleting.key === selectedKey) props.onNewSession();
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
      <SidebarHeader
        layout={layout}
        tab={tab}
        onTab={props.onTab}
        cmd={cmd}
        newLabel={newLabel}
        onNewSession={props.onNewSession}
        onSearch={props.onSearch}
        menu={props.menu}
        mascot={props.mascot}
        showTabs={showTabs}
      />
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
