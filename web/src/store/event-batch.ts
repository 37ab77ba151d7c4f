import { merge_by_seq } from '../api';
import { merge_live, prune_live } from '../model/live-reply';
import type { LiveMessage, SupervisorEvent } from '../model/records';
import type { LiveEntries } from '../model/thread-block';
import { FLUSH_MS, type StoreState } from './state';

export interface Batch {
  events: ReadonlyMap<string, readonly SupervisorEvent[]>;
  live: readonly LiveMessage[];
}

/**
 * Collects stream items so that however fast they arrive, `events` and `live`
 * change at most once per animation frame or per 16 ms.
 */
export class EventBatch {
  private events = new Map<string, SupervisorEvent[]>();
  private live: LiveMessage[] = [];
  private since: number | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private frame: number | null = null;

  constructor(private readonly flush: () => void) {}

  addEvent(taskId: string, ev: SupervisorEvent): void {
    const list = this.events.get(taskId);
    if (list) list.push(ev);
    else this.events.set(taskId, [ev]);
    this.schedule();
  }

  addLive(message: LiveMessage): void {
    this.live.push(message);
    this.schedule();
  }

  private schedule(): void {
    const now = Date.now();
    if (this.since === null) this.since = now;
    else if (now - this.since >= FLUSH_MS) return this.flush();
    if (!this.timer) this.timer = setTimeout(this.flush, FLUSH_MS);
    const raf = globalThis.requestAnimationFrame;
    if (this.frame === null && typeof raf === 'function') this.frame = raf(this.flush);
  }

  /** Stops the pending flush. */
  cancel(): void {
    if (this.timer) clearTimeout(this.timer);
    if (this.frame !== null) globalThis.cancelAnimationFrame?.(this.frame);
    this.timer = null;
    this.frame = null;
    this.since = null;
  }

  /** Everything collected since the last take, or null when nothing was. */
  take(): Batch | null {
    this.cancel();
    if (this.events.size === 0 && this.live.length === 0) return null;
    const batch = { events: this.events, live: this.live };
    this.events = new Map();
    this.live = [];
    return batch;
  }
}

type Mutable<T> = { -readonly [K in keyof T]: T[K] };

/** The one change a batch makes; `keeps` tells which tasks keep their events. */
export function apply_batch(
  state: Pick<StoreState, 'events' | 'live'>,
  batch: Batch,
  keeps: (taskId: string) => boolean,
): Partial<StoreState> | null {
  let events = state.events;
  for (const [taskId, added] of batch.events) {
    if (!keeps(taskId)) continue;
    if (events === state.events) events = { ...events };
    (events as Mutable<typeof events>)[taskId] = merge_by_seq(events[taskId] ?? [], added);
  }
  const touched = new Set(batch.events.keys());
  let live = state.live;
  const edit = (taskId: string, entries: LiveEntries | null) => {
    if (live === state.live) live = { ...live };
    if (entries) (live as Mutable<typeof live>)[taskId] = entries;
    else delete (live as Mutable<typeof live>)[taskId];
  };
  for (const message of batch.live) {
    const taskId = message.data.taskId;
    if (!keeps(taskId)) continue;
    edit(taskId, merge_live(live[taskId] ?? {}, message));
    touched.add(taskId);
  }
  for (const taskId of touched) {
    const entries = live[taskId];
    if (!entries) continue;
    const kept = prune_live(entries, events[taskId] ?? []);
    if (kept !== entries) edit(taskId, Object.keys(kept).length ? kept : null);
  }
  if (batch.events.size > 0) return { events, live };
  return live === state.live ? null : { live };
}
