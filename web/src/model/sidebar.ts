import { tab_of_task, type CrewTab } from './crew/progress';
import { short_age } from './format';
import type { Approval, Task } from './records';
import { throughput_text, type Throughput } from './run/throughput';
import { paused_word, SESSION_STATUS, session_id, session_status_of_turns, turn_number, type SessionStatus, type Tone } from './task-states';

// The sidebar's model: sessions by tab, their groups, row texts and markers,
// and the pure parts of the seen map, the finished fold and the undo bar.

export const session_key = session_id;

export interface SessionEntry {
  key: string;
  task: Task;
  status: SessionStatus;
  /** pending approvals of any turn of the session */
  approvals: Approval[];
}

/** One entry per session, shown by its newest task; the status counts an earlier turn still waiting. */
export function session_entries(tasks: readonly Task[], approvals: readonly Approval[] = []): SessionEntry[] {
  const turns = new Map<string, Task[]>();
  for (const t of tasks) {
    const key = session_key(t);
    const list = turns.get(key);
    if (list) list.push(t);
    else turns.set(key, [t]);
  }
  const pending = approvals.filter((a) => a.status === 'pending');
  const entries: SessionEntry[] = [];
  for (const [key, list] of turns) {
    list.sort((a, b) => turn_number(a) - turn_number(b));
    const task = list[list.length - 1]!;
    const ids = new Set(list.map((t) => t.id));
    entries.push({ key, task, status: session_status_of_turns(list), approvals: pending.filter((a) => ids.has(a.taskId)) });
  }
  return entries;
}

/** The sessions of a tab (the same rule as the frame's tab); the chat tab lists chats instead. */
export function sessions_of_tab(tasks: readonly Task[], tab: CrewTab, approvals: readonly Approval[] = []): SessionEntry[] {
  if (tab === 'chat') return [];
  // each session's tab read from its own turns: over all tasks it costs the square of their number
  const bySession = new Map<string, Task[]>();
  for (const t of tasks) {
    const id = session_id(t);
    const list = bySession.get(id);
    if (list) list.push(t);
    else bySession.set(id, [t]);
  }
  return session_entries(tasks, approvals).filter((e) => tab_of_task(e.task, bySession.get(session_id(e.task)) ?? []) === tab);
}

export interface SessionGroup {
  id: string;
  label: string;
  sessions: SessionEntry[];
}

const newer = (a: string, b: string) => (a < b ? 1 : a > b ? -1 : 0);

function by_update(a: SessionEntry, b: SessionEntry): number {
  return newer(a.task.updatedAt, b.task.updatedAt) || newer(a.task.id, b.task.id);
}

// Work without a project (general tasks) still needs a heading.
export const NO_PROJECT = 'No project';

/** "Needs you" first, then one group per project, newest project first (ties by name). */
export function group_sessions(entries: readonly SessionEntry[]): SessionGroup[] {
  const needs: SessionEntry[] = [];
  const repos = new Map<string, SessionEntry[]>();
  for (const e of entries) {
    if (e.status === 'needs_you') needs.push(e);
    else {
      const list = repos.get(e.task.repo);
      if (list) list.push(e);
      else repos.set(e.task.repo, [e]);
    }
  }
  const projects = [...repos].map(([repo, list]): SessionGroup => ({ id: `repo:${repo}`, label: repo || NO_PROJECT, sessions: list.sort(by_update) }));
  projects.sort((a, b) => newer(a.sessions[0]!.task.updatedAt, b.sessions[0]!.task.updatedAt) || (a.label < b.label ? -1 : a.label > b.label ? 1 : 0));
  const groups = needs.length ? [{ id: 'needs-you', label: 'Needs you', sessions: needs.sort(by_update) }] : [];
  return [...groups, ...projects];
}

export const MERGE_ACTIONS: ReadonlySet<string> = new Set(['deliver_branch', 'merge_pr', 'merge_local', 'push_remote']);
const YOUR_OK_ACTIONS: ReadonlySet<string> = new Set([...MERGE_ACTIONS, 'post_review', 'approve_plan', 'deploy']);

/** What a row says about its session. `doing` is what the agent is doing now, when known. */
export function row_status_text(entry: Pick<SessionEntry, 'status' | 'approvals' | 'task'>, doing?: string | null): string {
  const { status, approvals } = entry;
  if (approvals.some((a) => a.action === 'answer_question')) return 'Has a question';
  if (status === 'needs_you') {
    const merging = approvals.filter((a) => MERGE_ACTIONS.has(a.action));
    if (merging.length > 0 || entry.task.state === 'awaiting_approval') {
      return merging.length === approvals.length ? 'Ready to merge' : 'Needs your OK';
    }
    return approvals.length > 0 ? 'Needs your OK' : 'Waiting for you';
  }
  if (status === 'running') {
    if (approvals.length > 0) return 'Needs your OK';
    const text = (doing ?? '').trim().replace(/…$/, '').replace(/^the model (is|has) /i, '').trim();
    return text ? text.charAt(0).toUpperCase() + text.slice(1) : 'Working';
  }
  if (status === 'paused') return paused_word(entry.task);
  const PLAIN: Partial<Record<SessionStatus, string>> = { queued: 'Queued', done: 'Done', failed: 'Failed', stopped: 'Stopped' };
  return PLAIN[status] ?? 'Waiting for you';
}

export type RowMarker =
  | { kind: 'pill'; text: string; tone: 'warning' | 'danger' }
  | { kind: 'dot'; label: string | null; tone: 'info' | 'accent' }
  | null;

/** The chat layout's marker of a row, first that applies. */
export function row_marker(entry: Pick<SessionEntry, 'status' | 'approvals'>, isNew: boolean): RowMarker {
  const { approvals, status } = entry;
  const questions = approvals.filter((a) => a.action === 'answer_question').length;
  if (questions > 0) return { kind: 'pill', text: questions === 1 ? '1 question' : `${questions} questions`, tone: 'warning' };
  if (approvals.some((a) => YOUR_OK_ACTIONS.has(a.action))) return { kind: 'pill', text: 'Your OK', tone: 'warning' };
  if (approvals.length > 0) return { kind: 'pill', text: `${approvals.length} for you`, tone: 'warning' };
  if (status === 'failed') return { kind: 'pill', text: 'Failed', tone: 'danger' };
  if (isNew) return { kind: 'dot', label: 'New since you looked', tone: status === 'running' ? 'info' : 'accent' };
  if (status === 'running') return { kind: 'dot', label: null, tone: 'info' };
  return null;
}

export const NEW_AFTER_MS = 1000;

/** New when not selected and updated more than a second after it was seen (or created, never seen). */
export function is_new_since_seen(task: Pick<Task, 'updatedAt' | 'createdAt'>, seenAt: number | undefined, selected: boolean): boolean {
  if (selected) return false;
  const since = seenAt ?? Date.parse(task.createdAt);
  return Date.parse(task.updatedAt) - since > NEW_AFTER_MS;
}

// ---- seen map ----

export const SEEN_KEY = 'vantrel.seen';
export const SEEN_MAX = 300;
export type SeenMap = Readonly<Record<string, number>>;

export function parse_seen(text: string | null): SeenMap {
  if (text === null) return {};
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return {};
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) return {};
  const out: Record<string, number> = {};
  for (const [key, at] of Object.entries(value)) if (typeof at === 'number' && Number.isFinite(at)) out[key] = at;
  return out;
}

/** The map with `key` seen at `now`, the newest 300 kept; the same map when a time at least as new is held. */
export function record_seen(map: SeenMap, key: string, now: number): SeenMap {
  const held = map[key];
  if (held !== undefined && held >= now) return map;
  const entries = Object.entries({ ...map, [key]: now });
  if (entries.length <= SEEN_MAX) return Object.fromEntries(entries);
  entries.sort((a, b) => b[1] - a[1]);
  return Object.fromEntries(entries.slice(0, SEEN_MAX));
}

// ---- finished fold ----

export const FINISHED_KEY = 'vantrel.sidebar.finished';
export const FOLD_OPEN_UP_TO = 5;

export function finished_fold_open(stored: string | null, count: number): boolean {
  if (stored === 'open') return true;
  if (stored === 'closed') return false;
  return count <= FOLD_OPEN_UP_TO;
}

export const is_finished = (status: SessionStatus) => status === 'done' || status === 'stopped';

// ---- row time ----

export const compact_age = (iso: string, now: number) => short_age(Math.max(0, now - Date.parse(iso)));

/** The agent's throughput when known and above 0, else the compact age. */
export function row_time_text(task: Pick<Task, 'updatedAt'>, throughput: Throughput | null | undefined, now: number): string {
  return throughput_text(throughput) ?? compact_age(task.updatedAt, now);
}

export const status_tone = (status: SessionStatus): Tone => SESSION_STATUS[status].tone;

// ---- undo bar ----

export const UNDO_MS = 6000;

export interface ArchivedEntry {
  key: string;
  title: string;
  at: number;
}

/** The undo bar's entry at `now`: the last archive, for 6 s. */
export function undo_entry(last: ArchivedEntry | null, now: number): ArchivedEntry | null {
  return last && now - last.at < UNDO_MS ? last : null;
}

export const new_label = (tab: CrewTab) => (tab === 'chat' ? 'New chat' : tab === 'crew' ? 'New crew run' : 'New session');
export const empty_text = (tab: CrewTab) => (tab === 'crew' ? 'No crew runs yet.' : 'No sessions yet.');
