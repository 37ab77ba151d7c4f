import type { SupervisorEvent } from './event';

export const REPLAY_PAGE_SIZE = 1000;

type Sequenced = Pick<SupervisorEvent, 'seq'>;

/**
 * Adds events to a list kept ascending by `seq`, without repeats. In-order
 * additions are appended as they are; anything else is joined, the added event
 * winning over a held one of the same `seq`, and sorted.
 */
export function merge_by_seq<T extends Sequenced>(held: readonly T[], added: readonly T[]): readonly T[] {
  if (added.length === 0) return held;
  let last = held.length > 0 ? held[held.length - 1]!.seq : 0;
  let ordered = true;
  for (const event of added) {
    if (event.seq <= last) {
      ordered = false;
      break;
    }
    last = event.seq;
  }
  if (ordered) return [...held, ...added];
  const bySeq = new Map<number, T>();
  for (const event of held) bySeq.set(event.seq, event);
  for (const event of added) bySeq.set(event.seq, event);
  return [...bySeq.values()].sort((a, b) => a.seq - b.seq);
}

export type ListTaskEvents = (
  taskId: string,
  query: { since: number; limit: number },
) => Promise<{ events: SupervisorEvent[] }>;

/**
 * Reads all of a task's stored events page by page. A failed page rejects the
 * whole replay, so nothing half-read is kept and the next load tries again.
 */
export async function replay_task_events(
  listTaskEvents: ListTaskEvents,
  taskId: string,
): Promise<readonly SupervisorEvent[]> {
  let events: readonly SupervisorEvent[] = [];
  let since = 0;
  for (;;) {
    const page = (await listTaskEvents(taskId, { since, limit: REPLAY_PAGE_SIZE })).events;
    events = merge_by_seq(events, page);
    const last = page[page.length - 1];
    if (page.length < REPLAY_PAGE_SIZE || last === undefined) return events;
    since = last.seq;
  }
}
