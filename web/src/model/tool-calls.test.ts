import { describe, expect, it } from 'vitest';
import { line_diff, with_context } from './line-diff';
import type { ToolCallMessage, ToolResultMessage } from './thread-block';
import { args_summary, call_detail, call_edit, tool_name, tool_target } from './tool-calls';

const call = (name: string, args: object | string): ToolCallMessage => ({
  type: 'tool_call',
  turn: 1,
  id: 'c1',
  name,
  args: typeof args === 'string' ? args : JSON.stringify(args),
});
const result = (ok: boolean, preview: string): ToolResultMessage => ({ type: 'tool_result', turn: 1, id: 'c1', name: 'x', ok, preview });
const at = '2025-01-01T10:00:00.000Z';
const now = Date.parse(at);

describe('tool names and summaries', () => {
  it.each([
    ['mcp__vantrel__bash', 'Bash'],
    ['Task', 'Agent'],
    ['todo_write', 'TodoWrite'],
    ['WebFetch', 'WebFetch'],
  ])('%s reads %s', (name, label) => expect(tool_name(name)).toBe(label));

  it.each([
    [{ todos: [{}, {}] }, '2 to-dos'],
    [{ operation: 'hover', filePath: '/workspace/src/a.ts', line: 3, character: 7 }, 'hover src/a.ts:3:7'],
    [{ operation: 'workspaceSymbol', filePath: 'x', query: 'Store' }, 'workspaceSymbol Store'],
    [{ file_path: '/workspace/src/a.ts', content: 'x' }, 'src/a.ts'],
    [{ limit: 3 }, '{"limit":3}'],
    ['not json', 'not json'],
  ])('summary of %o is %s', (args, summary) => {
    expect(args_summary(typeof args === 'string' ? args : JSON.stringify(args))).toBe(summary);
  });

  it('clips the target beside the name', () => {
    expect(tool_target(JSON.stringify({ command: 'x'.repeat(100) }))).toHaveLength(80);
  });

  it.each([
    [{ description: 'Survey the repo', prompt: 'Look around and report' }, 'Survey the repo'],
    [{ limit: 3 }, ''],
    ['not json', 'not json'],
  ])('names the target of %o as %j, never the raw arguments', (args, target) => {
    expect(tool_target(typeof args === 'string' ? args : JSON.stringify(args))).toBe(target);
  });
});

describe('call detail', () => {
  const block = (c: ToolCallMessage, r: ToolResultMessage | null) => ({ call: c, result: r, at });

  it.each([
    [call('bash', { command: 'ls' }), null, true, 2500, 'Running… 2s'],
    [call('bash', { command: 'ls' }), null, true, 200, 'Running…'],
    [call('bash', { command: 'ls' }), null, false, 0, 'No result'],
    [call('bash', { command: 'ls' }), result(true, '[exit code 0]\na\nb\n'), true, 0, 'Exit 0 · 2 lines of output'],
    [call('bash', { command: 'x' }), result(false, '[exit code 2]\nstart\nboom: bad\n\n'), true, 0, 'Exit 2 · boom: bad'],
    [call('bash', { command: 'x' }), result(false, '[timed out after 30s]'), true, 0, 'Timed out · no output'],
    [call('Grep', { pattern: 'x' }), result(false, '\nno permission\n'), true, 0, 'no permission'],
    [call('Write', { file_path: 'a', content: 'a\nb\n' }), result(true, 'ok'), true, 0, '2 lines'],
    [call('Edit', { file_path: 'a', old_string: 'a', new_string: 'b\nc' }), result(true, ''), true, 0, '2 additions, 1 removal'],
    [call('Read', { file_path: 'a', offset: 10, limit: 5 }), result(true, ''), true, 0, 'Read lines 10–14'],
    [call('Read', { file_path: 'a', offset: 10 }), result(true, ''), true, 0, 'Read from line 10'],
    [call('Read', { file_path: 'a' }), result(true, 'x\n'), true, 0, 'Read 1 line'],
    [call('Glob', { pattern: '*' }), result(true, 'a\nb'), true, 0, '2 files'],
    [call('Grep', { pattern: 'x' }), result(true, ''), true, 0, 'Nothing found'],
    [call('todo_write', { todos: [] }), result(true, 'x'), true, 0, 'Updated the to-do list'],
    [call('WebFetch', { url: 'u' }), result(true, '\n  page title \nmore'), true, 0, 'page title'],
  ])('%#: %s', (c, r, running, elapsed, text) => {
    expect(call_detail(block(c, r), running, now + elapsed)).toBe(text);
  });
});

describe('edits and line diffs', () => {
  it('diffs a change line by line with context and gaps', () => {
    const before = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'].join('\n');
    const after = before.replace('b', 'B').replace('k', 'K');
    const rows = with_context(line_diff(before, after));
    expect(rows.map((r) => (r.op === 'gap' ? '…' : `${r.op[0]}${r.text}`))).toEqual([
      'ca', 'db', 'aB', 'cc', 'cd', 'ce', '…', 'ch', 'ci', 'cj', 'dk', 'aK',
    ]);
  });

  it('treats CRLF as LF and ignores one trailing newline', () => {
    expect(line_diff('a\r\nb\r\n', 'a\nb')).toEqual([
      { op: 'context', text: 'a' },
      { op: 'context', text: 'b' },
    ]);
  });

  it('falls back to delete-then-add for very large changes', () => {
    const big = (p: string) => Array.from({ length: 501 }, (_, i) => `${p}${i}`).join('\n');
    const lines = line_diff(big('x'), big('y'));
    expect(lines[0]).toEqual({ op: 'del', text: 'x0' });
    expect(lines[501]).toEqual({ op: 'add', text: 'y0' });
  });

  it('reads the changes of Edit, MultiEdit and Write calls', () => {
    expect(call_edit(call('Write', { file_path: '/workspace/a.ts', content: 'x\ny\n' }))).toMatchObject({ path: 'a.ts', count: '+2 −0' });
    expect(
      call_edit(call('MultiEdit', { path: 'b', edits: [{ old_string: 'a', new_string: 'b' }, { old: 'c\nd', new: 'c' }] })),
    ).toMatchObject({ added: 1, removed: 2, count: '+1 −2' });
    expect(call_edit(call('Edit', { path: 'b', old_string: 'a' }))).toBeNull();
    expect(call_edit(call('Bash', { command: 'ls' }))).toBeNull();
  });
});
