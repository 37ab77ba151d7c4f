import type { Approval } from '../api/records/approval';
import { TERMINAL_TASK_STATES, type Task } from '../api/records/task';
import { approval_texts } from '../model/approval-texts';

// What the screen reader is told as it happens, without the focus moving: a card that arrives and a
// task that ends. The first lists only mark what is there already, so a reload says nothing old.

const SUMMARY_MAX = 400;

const clipped = (text: string) => (text.length > SUMMARY_MAX ? `${text.slice(0, SUMMARY_MAX - 1)}…` : text);

/** "{card title}: {summary}", the way the card itself reads. */
export function approval_announcement(approval: Pick<Approval, 'action' | 'chatId' | 'summary'>): string {
  const chat = Boolean(approval.chatId);
  const title = approval_texts(approval.action, chat).title;
  const heading = chat ? title.replace(/\btask\b/, 'chat') : title;
  const summary = approval.summary.trim();
  return summary ? `${heading}: ${clipped(summary)}` : heading;
}

/** "Finished: {title}", or "Failed: {title}. {reason}"; nothing for a cancelled task. */
export function task_end_announcement(task: Pick<Task, 'title' | 'state' | 'stateReason'>): string | null {
  if (task.state === 'done') return `Finished: ${task.title}`;
  if (task.state !== 'failed') return null;
  const reason = task.stateReason?.trim();
  return reason ? `Failed: ${task.title}. ${clipped(reason)}` : `Failed: ${task.title}`;
}

/** Tasks seen under way that have reached an end since the last look; a task first seen ended is not news. */
export class TaskEndTracker {
  private states = new Map<string, Task['state']>();

  take(tasks: readonly Task[]): Task[] {
    const ended: Task[] = [];
    for (const task of tasks) {
      const before = this.states.get(task.id);
      this.states.set(task.id, task.state);
      const wasOn = before !== undefined && !TERMINAL_TASK_STATES.includes(before);
      if (wasOn && TERMINAL_TASK_STATES.includes(task.state)) ended.push(task);
    }
    return ended;
  }
}
