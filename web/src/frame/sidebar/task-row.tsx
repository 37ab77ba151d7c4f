import { useEffect, useRef, useState } from 'react';

import { task_worker_avatar } from '../../model/crew/identities';
import { plan_artifact } from '../../model/crew/progress';
import { task_activity } from '../../model/run/activity';
import { task_steps } from '../../model/run/stages';
import { is_new_since_seen, row_marker, row_status_text, row_time_text, status_tone, type SessionEntry } from '../../model/sidebar';
import { is_running } from '../../model/task-states';
import { visible_text } from '../../model/text/visible-text';
import type { ThreadBlock } from '../../model/thread-block';
import { ChatAvatar } from '../../pets/sprites/chat-avatar';
import { look_from_id } from '../../pets/sprites/looks';
import { TaskHelperFaces } from '../../screens/crew/helper-faces';
import { useNow, useStoreSelector } from '../../store/hooks';
import { Badge, cx } from '../../ui';
import { mark_seen, useSeen } from './seen';
import { Marker, RowError, RowMenu, open_in_window, useRowOpen } from './session-row';

// a row shows no thread: its activity is read from the events alone
const NO_BLOCKS: readonly ThreadBlock[] = [];

export interface RowActions {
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


export function SessionRow({ entry, actions }: { entry: SessionEntry; actions: RowActions }) {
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
  const activity = is_running(task) ? task_activity({ task, detail: details, events: events ?? [], roster: roster?.workers, blocks: NO_BLOCKS }) : null;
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
