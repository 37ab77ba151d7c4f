import { clip } from '../text/grapheme';
import type { BlockOf } from '../thread-block';
import { is_delegation_tool, parse_args, tool_target } from '../tool-calls';

// What a tool call is doing, said as a short phrase.

const TEST_COMMAND =
  /(?:^|[\s;&|(])(?:(?:npm|pnpm|yarn|bun)\s+(?:run\s+)?test|npx\s+(?:vitest|jest)|vitest|jest|pytest|(?:cargo|go|mvn|gradle|dotnet|make)\s+test|phpunit|rspec)(?=$|[\s;&|)])/;
export const runs_tests = (command: string) => TEST_COMMAND.test(command);

export function arg_text(args: string, keys: readonly string[]): string | null {
  const a = parse_args(args);
  if (!a || typeof a !== 'object' || Array.isArray(a)) return null;
  for (const k of keys) {
    const v = (a as Record<string, unknown>)[k];
    if (typeof v === 'string' && v.trim() !== '') return v;
  }
  return null;
}

const bare_tool = (name: string) => name.replace(/^mcp__.*__/, '');

export function tool_phrase(call: Pick<BlockOf<'tool'>['call'], 'name' | 'args'>): string {
  const name = bare_tool(call.name);
  const shown = tool_target(call.args).trim();
  // Arguments with nothing to show come back whole; they name no target.
  const target = shown.startsWith('{') ? '' : shown;
  const on = (verb: string, none: string) => (target ? `${verb} ${target}` : none);
  if (is_delegation_tool(call.name) || name === 'Agent' || name === 'Task') return 'starting a subagent';
  switch (name) {
    case 'Bash': {
      const command = arg_text(call.args, ['command']) ?? target;
      if (runs_tests(command)) return 'running tests';
      return on('running', 'running a command');
    }
    case 'Edit':
    case 'MultiEdit':
      return on('editing', 'editing a file');
    case 'Write':
      return on('writing', 'writing a file');
    case 'Read':
      return on('reading', 'reading a file');
    case 'Grep':
      return on('searching for', 'searching the code');
    case 'Glob':
      return on('looking for', 'looking for files');
    case 'TodoWrite':
      return 'updating its to-do list';
    default:
      return target ? `using ${name} on ${target}` : `using ${name}`;
  }
}

export function general_tool_phrase(call: Pick<BlockOf<'tool'>['call'], 'name' | 'args'>): string {
  const name = bare_tool(call.name).toLowerCase();
  const path = arg_text(call.args, ['path', 'file_path', 'file', 'name']);
  const file = path ? (path.split('/').filter(Boolean).pop() ?? path) : null;
  const quoted = (v: string | null) => (v ? `"${clip(v, 60)}"` : null);
  switch (true) {
    case name === 'email_search': {
      const query = quoted(arg_text(call.args, ['query', 'q']));
      const from = quoted(arg_text(call.args, ['from', 'sender']));
      if (query) return `Searching mail for ${query}${from ? ` from ${from}` : ''}`;
      return from ? `Searching mail from ${from}` : 'Searching mail';
    }
    case name === 'email_read':
      return 'Reading a message';
    case name === 'email_draft':
      return 'Writing a draft';
    case ['web_search', 'websearch', 'web_fetch', 'webfetch', 'http_request', 'browser_check'].includes(name):
      return 'Looking things up';
    case name === 'doc_write' || name === 'doc_fill_form':
    case ['write', 'edit', 'multiedit', 'notebookedit', 'notebook_edit'].includes(name):
      return file ? `Writing ${file}` : 'Writing a file';
    case name.startsWith('doc_') || name === 'read':
      return file ? `Reading ${file}` : 'Reading a file';
    case ['grep', 'glob', 'ls', 'code_search'].includes(name):
      return 'Searching the files';
    default:
      return 'Working it out';
  }
}
