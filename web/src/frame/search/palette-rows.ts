import type { Chat } from '../../api/records/chat';
import { tab_of_task } from '../../model/crew/progress';
import type { Task } from '../../model/records';
import { session_entries } from '../../model/sidebar';
import { read_local_json, write_local } from '../../store/local-storage';
import { format_route } from '../routes/route';
import { query_words, search_commands, type CommandHit, type PaletteAction } from './go-to';

// The search palette's rows: local sessions, server hits, projects and commands,
// grouped in a fixed order.

export const GROUPS = ['chats', 'messages', 'files', 'projects', 'settings', 'commands'] as const;
export type Group = (typeof GROUPS)[number];

export function group_heading(group: Group, emptyQuery: boolean): string {
  if (group === 'chats') return emptyQuery ? 'Recent chats' : 'Chats';
  return { messages: 'In messages', files: 'In files', projects: 'Projects', settings: 'Settings', commands: 'Commands' }[group];
}

export type RowTarget =
  | { conversation: { window: { kind: 'task' | 'chat'; id: string }; hash: string } }
  | { hash: string }
  | { action: PaletteAction };

export type RowAvatar = { task: Task } | { chat: string; modelName: string } | { icon: 'folder' | 'gear' | 'bolt' | 'search' };

export interface PaletteRow {
  key: string;
  group: Group;
  title: string;
  detail: string | null;
  snippet: string | null;
  tags: string[];
  avatar: RowAvatar;
  target: RowTarget;
}

export interface SessionHit {
  sessionId: string;
  taskId: string;
  turn: number;
  title: string;
  repo: string;
  field: string;
  snippet: string;
}

export interface ChatHit {
  chatId: string;
  title: string;
  archived: boolean;
  field: string;
  snippet: string;
}

export interface PaletteInput {
  query: string;
  tasks: readonly Task[];
  repos: readonly string[];
  /** the recent chats, newest first (used with an empty query) */
  chats: readonly Pick<Chat, 'id' | 'title' | 'modelName'>[];
  sessionHits: readonly SessionHit[];
  chatHits: readonly ChatHit[];
}

export const PER_GROUP = 6;
const RECENT_SESSIONS = 6;
const RECENT_CHATS = 5;
const COMMAND_ROWS = 10;

const task_target = (id: string): RowTarget => ({
  conversation: { window: { kind: 'task', id }, hash: format_route({ view: 'conversation', taskId: id }) },
});
const chat_target = (id: string): RowTarget => ({
  conversation: { window: { kind: 'chat', id }, hash: format_route({ view: 'conversation', chat: id }) },
});
const tab_tag = (task: Task, tasks: readonly Task[]) => (tab_of_task(task, tasks) === 'crew' ? 'Crew' : 'Solo');
const contains_all = (text: string, words: readonly string[]) => words.every((w) => text.toLowerCase().includes(w));

function session_row(task: Task, tasks: readonly Task[], tags: string[] = [tab_tag(task, tasks)]): PaletteRow {
  return { key: `chats:task:${task.id}`, group: 'chats', title: task.title, detail: task.repo, snippet: null, tags, avatar: { task }, target: task_target(task.id) };
}

function command_row(hit: CommandHit): PaletteRow {
  const hash = 'hash' in hit.target ? hit.target.hash : null;
  const settings = hash !== null && hash.startsWith('#/settings');
  return {
    key: hit.id,
    group: settings ? 'settings' : 'commands',
    title: hit.label,
    detail: hit.detail,
    snippet: null,
    tags: [],
    avatar: { icon: settings ? 'gear' : 'bolt' },
    target: hash !== null ? { hash } : hit.target,
  };
}

/** The palette's rows for a query, in group order. */
export function palette_rows(input: PaletteInput): PaletteRow[] {
  const { tasks } = input;
  const words = query_words(input.query);
  const newest = session_entries(tasks)
    .map((e) => e.task)
    .sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0));
  const commands = search_commands(input.query).slice(0, COMMAND_ROWS).map(command_row);

  if (words.length === 0) {
    const rows = [
      ...newest.slice(0, RECENT_SESSIONS).map((t) => session_row(t, tasks)),
      ...input.chats.slice(0, RECENT_CHATS).map(
        (c): PaletteRow => ({ key: `chats:chat:${c.id}`, group: 'chats', title: c.title, detail: c.modelName, snippet: null, tags: ['Chat'], avatar: { chat: c.id, modelName: c.modelName }, target: chat_target(c.id) }),
      ),
      ...commands,
    ];
    return in_group_order(rows);
  }

  const rows: PaletteRow[] = newest.filter((t) => contains_all(`${t.title} ${t.repo}`, words)).slice(0, PER_GROUP).map((t) => session_row(t, tasks));
  for (const h of input.chatHits) {
    const archived = h.archived ? ['Archived'] : [];
    const avatar = { chat: h.chatId, modelName: h.title };
    if (h.field === 'title') {
      rows.push({ key: `chats:chat:${h.chatId}`, group: 'chats', title: h.title, detail: null, snippet: null, tags: ['Chat', ...archived], avatar, target: chat_target(h.chatId) });
    } else {
      rows.push({
        key: `messages:chat:${h.chatId}`, group: 'messages', title: h.title, detail: h.field === 'user' ? 'You wrote' : 'Answer',
        snippet: h.snippet, tags: archived, avatar, target: chat_target(h.chatId),
      });
    }
  }
  const live = new Set(tasks.map((t) => t.sessionId ?? t.id));
  for (const h of input.sessionHits) {
    const known = tasks.find((t) => t.id === h.taskId);
    const archived = !live.has(h.sessionId);
    const tags = [...(known ? [tab_tag(known, tasks)] : []), ...(archived ? ['Archived'] : [])];
    const group: Group = h.field === 'files' ? 'files' : 'messages';
    rows.push({
      key: `${group}:task:${h.taskId}:${h.field}`, group, title: h.title, detail: `${h.repo} · turn ${h.turn} · ${h.field}`,
      snippet: h.snippet, tags, avatar: { icon: group === 'files' ? 'folder' : 'search' }, target: task_target(h.taskId),
    });
    if (archived && contains_all(h.title, words)) {
      rows.push({ key: `chats:task:${h.taskId}`, group: 'chats', title: h.title, detail: h.repo, snippet: null, tags: ['Archived'], avatar: { icon: 'search' }, target: task_target(h.taskId) });
    }
  }
  for (const repo of input.repos) {
    if (contains_all(repo, words)) {
      rows.push({ key: `projects:${repo}`, group: 'projects', title: repo, detail: 'Project', snippet: null, tags: [], avatar: { icon: 'folder' }, target: { hash: format_route({ view: 'code', code: { repo, path: null, line: null } }) } });
    }
  }
  const kept: PaletteRow[] = [];
  const keys = new Set<string>();
  const counts = new Map<Group, number>();
  for (const row of rows) {
    if (keys.has(row.key) || (counts.get(row.group) ?? 0) >= PER_GROUP) continue;
    keys.add(row.key);
    counts.set(row.group, (counts.get(row.group) ?? 0) + 1);
    kept.push(row);
  }
  const phrase = words.join(' ');
  const exact = commands.find((c) => c.title.toLowerCase() === phrase || c.key === `cmd:${phrase}`);
  return in_group_order([...kept, ...commands.filter((c) => !keys.has(c.key))], exact);
}

/**
 * Rows by group; a screen or settings page named exactly by the query leads with its group, so Enter
 * opens it rather than a session or a settings place ("Settings" opens the settings, not a chat).
 */
function in_group_order(rows: readonly PaletteRow[], exact?: PaletteRow): PaletteRow[] {
  const grouped = GROUPS.flatMap((g) => rows.filter((r) => r.group === g));
  if (!exact) return grouped;
  const own = grouped.filter((r) => r.group === exact.group && r !== exact);
  return [exact, ...own, ...grouped.filter((r) => r.group !== exact.group)];
}

/** A row as the screen reader hears it: its title, detail, group and place in the list. */
export function palette_row_speech(row: PaletteRow, index: number, count: number, empty: boolean): string {
  return [row.title, row.detail, group_heading(row.group, empty), `${index + 1} of ${count}`].filter(Boolean).join(', ');
}

export interface SnippetSegment {
  text: string;
  match: boolean;
}

/** A snippet's parts: the bracketed ones are matches, brackets removed. */
export function snippet_segments(snippet: string): SnippetSegment[] {
  const out: SnippetSegment[] = [];
  const re = /\[([^\]]*)\]/g;
  let last = 0;
  for (let m = re.exec(snippet); m; m = re.exec(snippet)) {
    if (m.index > last) out.push({ text: snippet.slice(last, m.index), match: false });
    if (m[1]) out.push({ text: m[1], match: true });
    last = m.index + m[0].length;
  }
  if (last < snippet.length) out.push({ text: snippet.slice(last), match: false });
  return out;
}

export function palette_status(query: string, pending: boolean, error: string | null, count: number): string {
  if (query.trim() === '') return '';
  if (pending) return 'Searching…';
  if (error !== null) return `Some results are missing: ${error}`;
  return `${count} ${count === 1 ? 'result' : 'results'}`;
}

// ---- recent searches ----

export const RECENT_KEY = 'vantrel.search.recent';
export const RECENT_MAX = 6;

export function read_recent(): string[] {
  const value = read_local_json(RECENT_KEY);
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string').slice(0, RECENT_MAX) : [];
}

export function remember_search(query: string): void {
  const text = query.trim();
  if (!text) return;
  write_local(RECENT_KEY, JSON.stringify([text, ...read_recent().filter((q) => q !== text)].slice(0, RECENT_MAX)));
}
