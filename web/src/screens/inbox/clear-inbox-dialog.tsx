import { useId, useMemo, useState } from 'react';
import { clear_sentence, clear_summary, type ClearFilter, type InboxEntry } from '../../model/inbox';
import { clip } from '../../model/format';
import type { Task } from '../../model/records';
import { error_message, useVantrelStore } from '../../store/hooks';
import { ConfirmDialog } from '../../ui';

export type ClearWhat = ClearFilter['what'];

export const CLEAR_CHOICES: readonly { value: ClearWhat; label: string }[] = [
  { value: 'all', label: 'Everything' },
  { value: 'notifications', label: 'Notifications (failures)' },
  { value: 'approvals', label: 'Approvals and plans' },
  { value: 'questions', label: 'Questions' },
];

export interface ClearInboxDialogProps {
  entries: readonly InboxEntry[];
  tasks: readonly Task[];
  initial: ClearWhat;
  onClose: () => void;
}

const EVERY = '';

/** Clears a chosen kind of entries, from every task or one, after saying what that does. */
export function ClearInboxDialog({ entries, tasks, initial, onClose }: ClearInboxDialogProps) {
  const store = useVantrelStore();
  const [what, setWhat] = useState<ClearWhat>(initial);
  const [taskId, setTaskId] = useState(EVERY);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const whatId = useId();
  const fromId = useId();
  const taskChoices = useMemo(() => {
    const seen = new Set<string>();
    const out: { id: string; title: string }[] = [];
    for (const e of entries) {
      if (seen.has(e.taskId)) continue;
      seen.add(e.taskId);
      const task = tasks.find((t) => t.id === e.taskId);
      out.push({ id: e.taskId, title: clip(task?.title || e.taskId, 50) });
    }
    return out;
  }, [entries, tasks]);
  const summary = clear_summary(entries, { what, taskId: taskId === EVERY ? undefined : taskId });
  const n = summary.refs.length;

  const confirm = async () => {
    if (n === 0) return onClose();
    setBusy(true);
    setError(null);
    try {
      await store.dismissInbox(summary.refs);
      onClose();
    } catch (err) {
      setError(error_message(err));
      setBusy(false);
    }
  };

  return (
    <ConfirmDialog
      title="Clear the inbox"
      confirmLabel={n > 0 ? `Clear ${n}` : 'Clear'}
      tone="primary"
      busy={busy}
      error={error}
      onConfirm={() => void confirm()}
      onCancel={onClose}
    >
      <div className="clear-inbox">
        <label htmlFor={whatId}>Clear</label>
        <select id={whatId} aria-label="Which items" className="clear-inbox__select" value={what} onChange={(e) => setWhat(e.target.value as ClearWhat)}>
          {CLEAR_CHOICES.map((c) => (
            <option key={c.value} value={c.value}>{c.label}</option>
          ))}
        </select>
        <label htmlFor={fromId}>from</label>
        <select id={fromId} aria-label="From which task" className="clear-inbox__select" value={taskId} onChange={(e) => setTaskId(e.target.value)}>
          <option value={EVERY}>every task</option>
          {taskChoices.map((t) => (
            <option key={t.id} value={t.id}>{t.title}</option>
          ))}
        </select>
      </div>
      <p className="clear-inbox__sentence" aria-live="polite">{clear_sentence(summary)}</p>
    </ConfirmDialog>
  );
}
