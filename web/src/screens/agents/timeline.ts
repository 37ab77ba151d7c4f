import { ref_kind, type EndpointLike } from '../../model/model-refs';
import type { Approval, SupervisorEvent, Task, TaskDetail } from '../../model/records';
import { known_steps, STAGE_LABELS, step_work_stage, WORK_STAGES, type StageKind } from './stages';

// The last hour of work as lanes: one per worker slot (more when tasks
// overlapped), one for Claude and one for the user's approvals.

export const TIMELINE_WINDOW_MS = 3_600_000;
export const TIMELINE_HEAD = 'Last hour';
export const TIMELINE_LEGEND: readonly StageKind[] = [...WORK_STAGES, 'waiting'];
export const IDLE_LANE_TEXT = 'idle';
/** The narrowest bar, in percent of the window. */
export const MIN_BAR_PERCENT = 0.5;

export interface Segment {
  start: number;
  end: number;
  kind: StageKind;
  taskId: string;
  title: string;
  live: boolean;
}

export interface Lane {
  label: string;
  segments: Segment[];
}

export interface TimelineInput {
  now: number;
  tasks: readonly Pick<Task, 'id' | 'title'>[];
  /** Task details and events by task id, as the store holds them. */
  details: Readonly<Record<string, Pick<TaskDetail, 'steps'>>>;
  events: Readonly<Record<string, readonly SupervisorEvent[]>>;
  approvals: readonly Approval[];
  /** The number of worker slots (0 or fewer still gives one lane). */
  slots: number;
  endpoints: readonly EndpointLike[];
}

/** A span as fractions of the window, or null when it lies wholly outside. */
export function clip_span(start: number, end: number, now: number, windowMs = TIMELINE_WINDOW_MS): { start: number; end: number } | null {
  const from = now - windowMs;
  const a = Math.max(start, from);
  const b = Math.min(end, now);
  if (b < a) return null;
  return { start: (a - from) / windowMs, end: (b - from) / windowMs };
}

const by_start = (a: { start: number }, b: { start: number }) => a.start - b.start;

const NO_EVENTS: readonly SupervisorEvent[] = [];

function compute_lanes({ now, tasks, details, events, approvals, slots, endpoints }: TimelineInput): Lane[] {
  const titles = new Map(tasks.map((t) => [t.id, t.title]));
  const claude: Segment[] = [];
  const blocks: { start: number; end: number; segments: Segment[] }[] = [];

  for (const t of tasks) {
    let block: (typeof blocks)[number] | null = null;
    for (const s of known_steps(t.id, details[t.id], events[t.id] ?? NO_EVENTS)) {
      const kind = step_work_stage(s);
      const startedAt = Date.parse(s.startedAt);
      if (!kind || Number.isNaN(startedAt)) continue;
      const span = clip_span(startedAt, s.endedAt ? Date.parse(s.endedAt) : now, now);
      if (!span) continue;
      const seg: Segment = { ...span, kind, taskId: t.id, title: t.title, live: s.endedAt === null };
      if (s.model && ref_kind(s.model, endpoints) === 'claude') {
        claude.push(seg);
        continue;
      }
      if (!block) blocks.push((block = { start: seg.start, end: seg.end, segments: [] }));
      block.start = Math.min(block.start, seg.start);
      block.end = Math.max(block.end, seg.end);
      block.segments.push(seg);
    }
  }

  const workers: { end: number; segments: Segment[] }[] = Array.from({ length: Math.max(1, slots) }, () => ({ end: -Infinity, segments: [] }));
  for (const b of blocks.sort(by_start)) {
    let lane = workers.find((w) => w.end <= b.start);
    if (!lane) workers.push((lane = { end: -Infinity, segments: [] }));
    lane.end = b.end;
    lane.segments.push(...b.segments);
  }

  const you: Segment[] = [];
  for (const a of approvals) {
    const decided = a.decidedAt ? Date.parse(a.decidedAt) : null;
    const span = clip_span(Date.parse(a.createdAt), decided ?? now, now);
    if (!span) continue;
    you.push({ ...span, kind: 'waiting', taskId: a.taskId, title: titles.get(a.taskId) ?? a.summary, live: a.status === 'pending' });
  }

  return [
    ...workers.map((w, i) => ({ label: `Worker ${i + 1}`, segments: w.segments.sort(by_start) })),
    { label: 'Claude', segments: claude.sort(by_start) },
    { label: 'You', segments: you.sort(by_start) },
  ];
}

let held: { input: TimelineInput; value: Lane[] } | null = null;
const same = (a: TimelineInput, b: TimelineInput) =>
  a.now === b.now && a.tasks === b.tasks && a.details === b.details && a.events === b.events && a.approvals === b.approvals && a.slots === b.slots && a.endpoints === b.endpoints;

/** The lanes of the last hour; the same list again for the same inputs. */
export function timeline_lanes(input: TimelineInput): Lane[] {
  if (held && same(held.input, input)) return held.value;
  const value = compute_lanes(input);
  held = { input, value };
  return value;
}

/** Where a bar sits, in percent of the window: at its start, never thinner than the minimum. */
export function bar_place(seg: Pick<Segment, 'start' | 'end'>): { left: number; width: number } {
  return { left: seg.start * 100, width: Math.max(MIN_BAR_PERCENT, (seg.end - seg.start) * 100) };
}

export const segment_tooltip = (seg: Pick<Segment, 'kind' | 'title'>) => `${STAGE_LABELS[seg.kind]}: ${seg.title}`;
/** What a screen reader hears for a bar. */
export const segment_text = (seg: Pick<Segment, 'kind' | 'title' | 'live'>) => `${segment_tooltip(seg)}${seg.live ? ' (now)' : ''}`;
