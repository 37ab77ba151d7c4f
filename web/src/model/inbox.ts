import type { Approval, Task, TaskState } from './records';
import { is_budget_paused, is_paused } from './task-states';

export interface InboxDismissal {
  approvalId: string | null;
  taskId: string;
  state: TaskState | null;
}

export type InboxKind = 'question' | 'plan' | 'approval' | 'budget' | 'failed' | 'waiting';

export type InboxEntry =
  | { key: string; kind: 'question' | 'plan' | 'approval'; taskId: string; approval: Approval }
  | { key: string; kind: 'budget' | 'failed' | 'waiting'; taskId: string; task: Task };

export type InboxRef = { approvalId: string } | { taskId: string };

export interface Inbox {
  pending: Approval[];
  budgetPaused: Task[];
  attention: Task[];
  count: number;
  entries: InboxEntry[];
  hidden: InboxEntry[];
}

const dismissal_key = (d: InboxDismissal) => (d.approvalId ? `approval:${d.approvalId}` : `task:${d.taskId}`);

function approval_entry(a: Approval): InboxEntry {
  const kind = a.action === 'answer_question' ? 'question' : a.action === 'approve_plan' ? 'plan' : 'approval';
  return { key: `approval:${a.id}`, kind, taskId: a.taskId, approval: a };
}

export function inbox(
  tasks: readonly Task[],
  approvals: readonly Approval[],
  dismissals: readonly InboxDismissal[],
): Inbox {
  const dismissed = new Map(dismissals.map((d) => [dismissal_key(d), d]));
  const pending = approvals.filter((a) => a.status === 'pending');
  const budgetPaused = tasks.filter((t) => is_budget_paused(t) && !is_paused(t));
  const attention = tasks.filter(
    (t) => (t.state === 'failed' || t.state === 'blocked_on_user') && !is_budget_paused(t) && !is_paused(t),
  );
  const all: InboxEntry[] = [
    ...pending.map(approval_entry),
    ...budgetPaused.map((task): InboxEntry => ({ key: `task:${task.id}`, kind: 'budget', taskId: task.id, task })),
    ...attention.map(
      (task): InboxEntry => ({
        key: `task:${task.id}`,
        kind: task.state === 'failed' ? 'failed' : 'waiting',
        taskId: task.id,
        task,
      }),
    ),
  ];
  // A task dismissed in one state shows again once it is in another.
  const is_hidden = (e: InboxEntry) => {
    const d = dismissed.get(e.key);
    if (!d) return false;
    return 'approval' in e || d.state === e.task.state;
  };
  const entries = all.filter((e) => !is_hidden(e));
  const hidden = all.filter(is_hidden);
  return { pending, budgetPaused, attention, count: entries.length, entries, hidden };
}

export const entry_ref = (e: InboxEntry): InboxRef =>
  'approval' in e ? { approvalId: e.approval.id } : { taskId: e.taskId };

export interface ClearFilter {
  taskId?: string | undefined;
  what: 'all' | 'notifications' | 'approvals' | 'questions';
}

export interface ClearSummary {
  refs: InboxRef[];
  notifications: number;
  approvals: number;
  questions: number;
  waiting: number;
}

const MATCHES: Record<ClearFilter['what'], (k: InboxKind) => boolean> = {
  all: () => true,
  notifications: (k) => k === 'failed',
  approvals: (k) => k === 'approval' || k === 'plan',
  questions: (k) => k === 'question',
};

export function clear_summary(entries: readonly InboxEntry[], filter: ClearFilter): ClearSummary {
  const seen = new Set<string>();
  const summary: ClearSummary = { refs: [], notifications: 0, approvals: 0, questions: 0, waiting: 0 };
  for (const e of entries) {
    if (seen.has(e.key) || !MATCHES[filter.what](e.kind)) continue;
    if (filter.taskId !== undefined && e.taskId !== filter.taskId) continue;
    seen.add(e.key);
    summary.refs.push(entry_ref(e));
    if (e.kind === 'failed') summary.notifications++;
    else if (e.kind === 'approval' || e.kind === 'plan') summary.approvals++;
    else if (e.kind === 'question') summary.questions++;
    else summary.waiting++;
  }
  return summary;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

export function join_and(items: readonly string[]): string {
  if (items.length <= 1) return items.join('');
  return `${items.slice(0, -1).join(', ')} and ${items[items.length - 1]}`;
}

export function clear_sentence(s: ClearSummary): string {
  const held = s.approvals + s.questions + s.waiting;
  if (s.notifications === 0 && held === 0) return 'Nothing to clear.';
  const parts: string[] = [];
  if (s.notifications > 0) parts.push(`Dismisses ${plural(s.notifications, 'notification')}.`);
  if (held > 0) {
    const counts = [
      s.approvals && plural(s.approvals, 'approval'),
      s.questions && plural(s.questions, 'question'),
      s.waiting && plural(s.waiting, 'waiting task'),
    ].filter((c): c is string => Boolean(c));
    const one = held === 1;
    parts.push(
      `Hides ${join_and(counts)} from the inbox: ${one ? 'it stays' : 'they stay'} pending on ` +
        `${one ? 'its task' : 'their tasks'}. Nothing is approved, rejected or answered.`,
    );
  }
  return parts.join(' ');
}

/** What clearing one entry offers: a notification is dismissed, anything else hidden. */
export function entry_action(e: InboxEntry): { label: string; hint: string } {
  if (e.kind === 'failed') return { label: 'Dismiss', hint: 'Removes it from the inbox.' };
  const why =
    e.kind === 'question'
      ? 'It stays unanswered on its task'
      : e.kind === 'budget' || e.kind === 'waiting'
        ? 'The task keeps waiting'
        : 'It stays pending on its task; nothing is approved or rejected';
  return { label: 'Hide', hint: `Hides it from the inbox. ${why}.` };
}
