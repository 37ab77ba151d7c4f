import './inbox.css';

const entry_key = (e: InboxEntry) => e.key;
import { useRef, useState, type ReactNode } from 'react';
import { ApprovalCard } from '../../conversation/cards/approval-card';
import { RaiseBudgetForm } from '../../conversation/cards/raise-budget-form';
import { useThreadSlots } from '../../conversation/thread/slots';
import { clip, relative_time } from '../../model/format';
import { need_you_text } from '../../model/figures';
import { entry_action, entry_ref, inbox, type InboxEntry, type InboxKind } from '../../model/inbox';
import type { Task } from '../../model/records';
import { task_state_info } from '../../model/task-states';
import { error_message, useNow, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { Button, Dot, EmptyState } from '../../ui';
import { WindowedList } from '../../ui/windowed-list';
import { ClearInboxDialog, type ClearWhat } from './clear-inbox-dialog';
import { MentionsSection } from './mentions-section';
import { ErrorLine } from '../../ui/error-line';

export const INBOX_CLOCK_MS = 30_000;

export const CLEARED_KIND_NAMES: Readonly<Record<InboxKind, string>> = {
  approval: 'approval',
  plan: 'plan',
  question: 'question',
  budget: 'budget stop',
  waiting: 'waiting',
  failed: 'failure',
};

const open_session = (taskId: string) => {
  window.location.hash = `#/tasks/${encodeURIComponent(taskId)}`;
};

function entry_title(e: InboxEntry, task: Task | undefined): string {
  if (task) return task.title;
  if ('approval' in e) return e.approval.chatId ? 'In a chat' : clip(e.approval.summary, 80);
  return e.task.title;
}

function FixLinks({ text }: { text: string | null | undefined }) {
  const links = useThreadSlots().settingsLinks(text ?? '');
  if (links.length === 0) return null;
  return (
    <div className="fix-links inbox-entry__fixes" role="group" aria-label="Fix it in Settings">
      {links.map((l) => (
        <a key={l.place} className="v-btn v-btn--secondary v-btn--sm" href={l.href}>{`Open ${l.place}`}</a>
      ))}
    </div>
  );
}

function EntryHead({ entry, task, sub, onOpen, onError }: {
  entry: InboxEntry;
  task: Task | undefined;
  sub: string;
  onOpen: (taskId: string) => void;
  onError: (error: string | null) => void;
}) {
  const store = useVantrelStore();
  const [busy, setBusy] = useState(false);
  const title = entry_title(entry, task);
  const action = entry_action(entry);
  const tone = task ? task_state_info(task.state, task.kind === 'general').tone : null;
  const head = useRef<HTMLDivElement>(null);
  const dismiss = async () => {
    setBusy(true);
    onError(null);
    // The keyboard goes on to the next entry's own button (the one before at the end, else the list),
    // where it went nowhere as the entry left, and the next key was the page's.
    const item = head.current?.closest('li');
    const held = item?.contains(document.activeElement) ?? false;
    const next = item?.nextElementSibling ?? item?.previousElementSibling ?? null;
    const list = item?.closest<HTMLElement>('.inbox__body') ?? null;
    try {
      await store.dismissInbox([entry_ref(entry)]);
      if (held) (next?.querySelector<HTMLElement>('.inbox-entry__head button:last-child') ?? list)?.focus();
    } catch (error) {
      onError(error_message(error));
      setBusy(false);
    }
  };
  return (
    <div ref={head} className="inbox-entry__head">
      <button type="button" className="inbox-entry__open" disabled={!task} onClick={() => task && onOpen(task.id)}>
        {tone && tone !== 'neutral' && <Dot tone={tone} label={task ? task_state_info(task.state, task.kind === 'general').label : undefined} />}
        <span className="inbox-entry__title">{title}</span>{' '}
        <span className="inbox-entry__sub">{sub}</span>
      </button>
      <Button size="sm" variant="ghost" title={action.hint} aria-label={`${action.label}: ${title}`} disabled={busy} onClick={() => void dismiss()}>
        {action.label}
      </Button>
    </div>
  );
}

function Entry({ entry, tasks, now, onOpen, onError }: {
  entry: InboxEntry;
  tasks: readonly Task[];
  now: number;
  onOpen: (taskId: string) => void;
  onError: (error: string | null) => void;
}) {
  const task = 'task' in entry ? entry.task : tasks.find((t) => t.id === entry.taskId);
  let sub: string;
  let body: ReactNode = null;
  if ('approval' in entry) {
    sub = relative_time(entry.approval.createdAt, now);
    body = <ApprovalCard approval={entry.approval} task={task} />;
  } else if (entry.kind === 'budget') {
    sub = 'paused at its budget';
    body = <RaiseBudgetForm task={entry.task} budget={null} />;
  } else {
    sub = entry.task.stateReason ? clip(entry.task.stateReason, 60) : relative_time(entry.task.updatedAt, now);
  }
  return (
    <li className={`inbox-entry inbox-entry--${entry.kind}`}>
      <EntryHead entry={entry} task={task} sub={sub} onOpen={onOpen} onError={onError} />
      <FixLinks text={task?.stateReason} />
      {body}
    </li>
  );
}

function Cleared({ hidden, tasks, onError }: { hidden: readonly InboxEntry[]; tasks: readonly Task[]; onError: (error: string | null) => void }) {
  const store = useVantrelStore();
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  if (hidden.length === 0) return null;
  const restore = async (refs: Parameters<typeof store.restoreInbox>[0]) => {
    setBusy(true);
    onError(null);
    try {
      await store.restoreInbox(refs);
    } catch (error) {
      onError(error_message(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="inbox-cleared" aria-label="Cleared">
      <button type="button" className="inbox-cleared__toggle" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {open ? 'Hide cleared' : `${hidden.length} cleared · Show`}
      </button>
      {open && (
        <>
          <p className="inbox-cleared__note">
            Cleared approvals and questions are still pending on their tasks; nothing was approved, rejected or answered.
          </p>
          <ul className="inbox-cleared__list">
            {hidden.map((e) => {
              const title = entry_title(e, 'task' in e ? e.task : tasks.find((t) => t.id === e.taskId));
              return (
                <li key={e.key} className="inbox-cleared__item">
                  <span className="inbox-cleared__what">{`${title} · ${CLEARED_KIND_NAMES[e.kind]}`}</span>
                  <Button size="sm" aria-label={`Restore: ${title}`} disabled={busy} onClick={() => void restore([entry_ref(e)])}>
                    Restore
                  </Button>
                </li>
              );
            })}
          </ul>
          <Button size="sm" disabled={busy} onClick={() => void restore('all')}>Restore all</Button>
        </>
      )}
    </section>
  );
}

export interface InboxScreenProps {
  taskId?: string | null;
  onOpenTask?: (taskId: string) => void;
  /** the mascot for the empty inbox, when the app shows it */
  mascot?: ReactNode;
}

/** Everything that needs the user across all tasks, then mentions and what was cleared. */
export function InboxScreen({ onOpenTask = open_session, mascot }: InboxScreenProps) {
  const store = useVantrelStore();
  const tasks = useStoreSelector((s) => s.tasks);
  const approvals = useStoreSelector((s) => s.approvals);
  const dismissals = useStoreSelector((s) => s.inboxDismissals);
  const now = useNow(INBOX_CLOCK_MS);
  const [dialog, setDialog] = useState<ClearWhat | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const box = inbox(tasks, approvals, dismissals);
  const failures = box.entries.filter((e) => e.kind === 'failed');

  const dismissFailures = async () => {
    const [only] = failures;
    if (failures.length > 1 || !only) return setDialog('notifications');
    setBusy(true);
    setError(null);
    try {
      await store.dismissInbox([entry_ref(only)]);
    } catch (err) {
      setError(error_message(err));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="inbox" aria-label="Inbox">
      <header className="inbox__head" data-vantrel-perch="header">
        <h1 className="inbox__title">Inbox</h1>
        <span className="inbox__count">{box.count === 0 ? 'Nothing needs you' : need_you_text(box.count)}</span>
        {box.count > 0 && (
          <div className="inbox__actions">
            {failures.length > 0 && (
              <Button size="sm" disabled={busy} onClick={() => void dismissFailures()}>Dismiss failures</Button>
            )}
            <Button size="sm" onClick={() => setDialog('all')}>Clear…</Button>
          </div>
        )}
      </header>
      <ErrorLine error={error} className="inbox__error" />
      {/* Focusable, so it scrolls by keyboard also when what it holds has no control to reach. */}
      <div className="inbox__body" tabIndex={0} role="region" aria-label="Inbox entries">
        {box.count === 0 ? (
          <EmptyState
            title="All clear"
            body="Approvals, questions and anything that failed show up here."
            art={mascot}
          />
        ) : (
          <WindowedList
            className="inbox__entries"
            items={box.entries}
            keyOf={entry_key}
            render={(e) => <Entry key={e.key} entry={e} tasks={tasks} now={now} onOpen={onOpenTask} onError={setError} />}
          />
        )}
        <MentionsSection />
        <Cleared hidden={box.hidden} tasks={tasks} onError={setError} />
      </div>
      {dialog && <ClearInboxDialog entries={box.entries} tasks={tasks} initial={dialog} onClose={() => setDialog(null)} />}
    </section>
  );
}
