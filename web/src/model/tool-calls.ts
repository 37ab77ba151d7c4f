import { clip } from './format';
import { diff_counts, line_diff } from './line-diff';
import type { BlockOf } from './thread-block';
import type { Tone } from './task-states';

type ToolBlock = Pick<BlockOf<'tool'>, 'call' | 'result' | 'live' | 'at'>;
type Json = Record<string, unknown>;

const TOOL_PREFIX = 'mcp__vantrel__';
const TOOL_NAMES: Readonly<Record<string, string>> = {
  read: 'Read',
  write: 'Write',
  edit: 'Edit',
  bash: 'Bash',
  glob: 'Glob',
  grep: 'Grep',
  skill: 'Skill',
  agent: 'Agent',
  Task: 'Agent',
  todo_write: 'TodoWrite',
  notebook_edit: 'NotebookEdit',
  monitor: 'Monitor',
  task_stop: 'TaskStop',
  lsp: 'LSP',
};

export function tool_name(name: string): string {
  const bare = name.startsWith(TOOL_PREFIX) ? name.slice(TOOL_PREFIX.length) : name;
  return TOOL_NAMES[bare] ?? bare;
}

export const is_delegation_tool = (name: string) => name === 'delegate' || name === `${TOOL_PREFIX}delegate`;

export function parse_args(args: string): Json | null {
  try {
    const value: unknown = JSON.parse(args);
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Json) : null;
  } catch {
    return null;
  }
}

/** Paths inside the sandbox read relative to its workspace. */
export const strip_workspace = (path: string) => (path.startsWith('/workspace/') ? path.slice('/workspace/'.length) : path);

const text_of = (v: unknown) => (typeof v === 'string' ? v : undefined);
const PATH_KEYS = new Set(['path', 'file_path', 'notebook_path']);
const SUMMARY_KEYS = ['command', 'path', 'file_path', 'notebook_path', 'pattern', 'url', 'query', 'skill', 'name', 'subagent_type', 'description'];

export function args_summary(args: string): string {
  const a = parse_args(args);
  if (!a) return args;
  if (Array.isArray(a.todos)) return `${a.todos.length} to-do${a.todos.length === 1 ? '' : 's'}`;
  const operation = text_of(a.operation);
  const filePath = text_of(a.filePath);
  if (operation !== undefined && filePath !== undefined) {
    const query = text_of(a.query);
    if (query !== undefined) return `${operation} ${query}`;
    const at = [strip_workspace(filePath), ...[a.line, a.character].filter((n) => typeof n === 'number')];
    return `${operation} ${at.join(':')}`;
  }
  for (const key of SUMMARY_KEYS) {
    const v = text_of(a[key]);
    if (v !== undefined) return PATH_KEYS.has(key) ? strip_workspace(v) : v;
  }
  return args;
}

/** What is shown beside the tool's name. */
export function tool_target(args: string): string {
  const summary = args_summary(args);
  if (summary.trimStart().startsWith('{')) {
    const a = parse_args(summary);
    for (const key of ['file_path', 'path', 'command', 'pattern', 'url', 'query']) {
      const v = text_of(a?.[key]);
      if (v !== undefined) return clip(v, 80);
    }
    // the call's raw arguments are the agent's internals, not a target to show
    return '';
  }
  return clip(summary, 80);
}

export type CallStatus = 'ok' | 'failed' | 'running' | 'waiting';
export const CALL_STATUS_TONES: Readonly<Record<CallStatus, Tone>> = {
  ok: 'success',
  running: 'info',
  failed: 'danger',
  waiting: 'neutral',
};

export function call_status(block: Pick<ToolBlock, 'result'>, stepRunning: boolean): CallStatus {
  if (block.result) return block.result.ok ? 'ok' : 'failed';
  return stepRunning ? 'running' : 'waiting';
}

/** 0 for an empty text, else its lines after one trailing line feed is dropped. */
export function line_count(text: string): number {
  if (text === '') return 0;
  return (text.endsWith('\n') ? text.slice(0, -1) : text).split('\n').length;
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;
const first_line = (text: string) => text.split('\n').find((l) => l.trim() !== '')?.trim();

function elapsed(ms: number): string {
  const s = Math.floor(ms / 1000);
  return s < 60 ? `${s}s` : `${Math.floor(s / 60)}m ${String(s % 60).padStart(2, '0')}s`;
}

export function read_range(args: Json | null): { start: number; end: number | null } {
  const positive = (v: unknown) => (typeof v === 'number' && v > 0 ? Math.floor(v) : null);
  const start = positive(args?.offset) ?? 1;
  const limit = positive(args?.limit);
  return { start, end: limit === null ? null : start + limit - 1 };
}

const BASH_HEAD = /^\[[^\]\n]*?(?:exit code (\d+)|(timed out after [^\]\n]*))[^\]\n]*\]/i;

function bash_detail(preview: string, ok: boolean): string | null {
  const head = BASH_HEAD.exec(preview);
  if (!head) return null;
  const status = head[2] ? 'Timed out' : `Exit ${head[1]}`;
  const output = preview.slice(head[0].length).replace(/^\n/, '');
  if (output.trim() === '') return `${status} · no output`;
  if (ok) return `${status} · ${plural(line_count(output), 'line', 'lines')} of output`;
  const last = output.split('\n').filter((l) => l.trim() !== '').pop() ?? '';
  return `${status} · ${clip(last.trim(), 90)}`;
}

/** The one-line detail under a tool call. */
export function call_detail(block: ToolBlock, stepRunning: boolean, now: number): string {
  const { call, result } = block;
  if (!result) {
    if (!stepRunning) return 'No result';
    const ms = now - Date.parse(block.at);
    return ms >= 1000 ? `Running… ${elapsed(ms)}` : 'Running…';
  }
  const name = tool_name(call.name);
  const args = parse_args(call.args);
  if (name === 'Bash') {
    const bash = bash_detail(result.preview, result.ok);
    if (bash) return bash;
  }
  if (!result.ok) {
    const line = first_line(result.preview);
    return line ? clip(line, 100) : 'Failed';
  }
  const oldText = text_of(args?.old_string) ?? text_of(args?.old);
  const newText = text_of(args?.new_string) ?? text_of(args?.new);
  switch (name) {
    case 'Write':
      return plural(line_count(text_of(args?.content) ?? ''), 'line', 'lines');
    case 'Edit':
    case 'MultiEdit':
      if (oldText !== undefined && newText !== undefined) {
        return `${plural(line_count(newText), 'addition', 'additions')}, ${plural(line_count(oldText), 'removal', 'removals')}`;
      }
      break;
    case 'Read': {
      const { start, end } = read_range(args);
      if (end !== null) return `Read lines ${start}–${end}`;
      if (start > 1) return `Read from line ${start}`;
      return `Read ${plural(line_count(result.preview), 'line', 'lines')}`;
    }
    case 'Grep':
    case 'Glob': {
      const n = line_count(result.preview.trim());
      if (n === 0) return 'Nothing found';
      return name === 'Grep' ? plural(n, 'match', 'matches') : plural(n, 'file', 'files');
    }
    case 'TodoWrite':
      return 'Updated the to-do list';
  }
  const line = first_line(result.preview);
  return line ? clip(line, 100) : 'Done';
}

export interface CallEdit {
  path: string;
  changes: { before: string; after: string; added: number; removed: number }[];
  added: number;
  removed: number;
  count: string;
}

/** The file change an Edit, MultiEdit or Write call makes; null when a text is missing. */
export function call_edit(call: Pick<BlockOf<'tool'>['call'], 'name' | 'args'>): CallEdit | null {
  const name = tool_name(call.name);
  if (name !== 'Edit' && name !== 'MultiEdit' && name !== 'Write') return null;
  const a = parse_args(call.args);
  const path = text_of(a?.path) ?? text_of(a?.file_path);
  if (!a || path === undefined) return null;
  const pairs: [string | undefined, string | undefined][] =
    name === 'Write'
      ? [['', text_of(a.content)]]
      : Array.isArray(a.edits)
        ? a.edits.map((e: Json) => [text_of(e?.old_string) ?? text_of(e?.old), text_of(e?.new_string) ?? text_of(e?.new)])
        : [[text_of(a.old_string) ?? text_of(a.old), text_of(a.new_string) ?? text_of(a.new)]];
  if (pairs.length === 0 || pairs.some(([b, f]) => b === undefined || f === undefined)) return null;
  const changes = pairs.map(([before = '', after = '']) => ({ before, after, ...diff_counts(line_diff(before, after)) }));
  const added = changes.reduce((n, c) => n + c.added, 0);
  const removed = changes.reduce((n, c) => n + c.removed, 0);
  return { path: strip_workspace(path), changes, added, removed, count: `+${added} −${removed}` };
}

export function todo_list(call: Pick<BlockOf<'tool'>['call'], 'args'>): { content: string; status: string }[] {
  const todos = parse_args(call.args)?.todos;
  if (!Array.isArray(todos)) return [];
  return todos.map((t: Json) => ({
    content: text_of(t?.content) ?? '',
    status: t?.status === 'completed' || t?.status === 'in_progress' ? t.status : 'pending',
  }));
}

export function agent_call(call: Pick<BlockOf<'tool'>['call'], 'args'>): {
  kind: string;
  description: string;
  model: string | null;
} {
  const a = parse_args(call.args);
  const kind = (text_of(a?.subagent_type) ?? text_of(a?.name) ?? 'subagent').replace(/[-_]/g, ' ');
  const description = text_of(a?.description) ?? (text_of(a?.prompt) ?? '').split('\n')[0] ?? '';
  return { kind, description, model: text_of(a?.model) ?? null };
}

export function bash_call(block: ToolBlock, stepRunning: boolean): { command: string; output: string; status: CallStatus } {
  const command = text_of(parse_args(block.call.args)?.command) ?? block.call.args;
  return { command, output: block.result?.preview ?? block.live ?? '', status: call_status(block, stepRunning) };
}
