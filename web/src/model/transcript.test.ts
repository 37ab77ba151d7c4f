import { describe, expect, it } from 'vitest';
import { reuse_blocks } from '../conversation/thread/block-reuse';
import { build_thread } from './build-thread';
import { finished, task } from './fixtures';
import type { SupervisorEvent } from './records';
import { session_transcript, type TranscriptSource } from './transcript';

const progress = (seq: number, message: object) =>
  ({ seq, at: '2025-01-01T10:00:01Z', type: 'step.progress', data: { taskId: 't1', stepId: 's1', message } }) as SupervisorEvent;

describe('session transcript', () => {
  it('writes each turn with its prompt and the lines of its blocks', async () => {
    const first = task({ id: 't1', prompt: '  fix the build ', state: 'done' });
    const events = [
      progress(1, { type: 'assistant', turn: 1, text: ' On it. ' }),
      progress(2, { type: 'tool_call', turn: 1, id: 'c', name: 'bash', args: '{"command":"npm test"}' }),
      progress(3, { type: 'tool_result', turn: 1, id: 'c', name: 'bash', ok: false, preview: '\n1 failing\nmore' }),
      progress(4, { type: 'steer', text: 'use pnpm' }),
      progress(5, finished('x', 'max_turns')),
    ];
    const calls: string[] = [];
    const api: TranscriptSource = {
      getSession: async () => ({ session: { id: 't1', title: 'Build', repo: 'app' }, turns: [first] }),
      getTask: async (id) => (calls.push(`task ${id}`), { task: first, steps: [], artifacts: [], approvals: [] }),
      listTaskEvents: async (id, q) => (calls.push(`events ${id} ${q.limit}`), { events }),
    };
    expect(await session_transcript(api, 't1')).toBe(
      [
        '# Build (app, session t1)',
        '',
        '## Turn 1',
        '',
        '> fix the build',
        '',
        '⏺ On it.',
        '',
        '⏺ Bash(npm test)\n  ⎿ Error: 1 failing',
        '',
        '> use pnpm',
        '',
        '(stopped: max_turns)',
        '',
      ].join('\n'),
    );
    expect(calls).toEqual(['task t1', 'events t1 1000']);
  });
});

describe('reuse_blocks', () => {
  const t = task({ id: 't1', state: 'done' });
  const build = (text: string) => build_thread({ task: t, events: [progress(1, { type: 'assistant', turn: 1, text })] });

  it('keeps the previous list when a rebuild is equal', () => {
    const prev = build('a');
    expect(reuse_blocks(prev, build('a'))).toBe(prev);
  });

  it('keeps unchanged blocks and takes changed ones', () => {
    const prev = build('a');
    const next = reuse_blocks(prev, build('b'));
    expect(next).not.toBe(prev);
    const byKey = (list: readonly { key: string }[], key: string) => list.find((b) => b.key === key);
    expect(byKey(next, 'prompt')).toBe(byKey(prev, 'prompt'));
    expect(byKey(next, 's1:1')).not.toBe(byKey(prev, 's1:1'));
  });

  // replies by their event's number, which keys their block
  const blocks = (replies: Record<number, string>) =>
    build_thread({ task: t, events: Object.entries(replies).map(([seq, text]) => progress(Number(seq), { type: 'assistant', turn: Number(seq), text })) });
  it.each([
    ['one appended', { 1: 'a', 2: 'b' }, { 1: 'a', 2: 'b', 3: 'c' }],
    ['two appended', { 1: 'a' }, { 1: 'a', 2: 'b', 3: 'c' }],
    ['the last replaced by two', { 1: 'a', 2: 'b', 3: 'c' }, { 1: 'a', 2: 'b', 4: 'c', 5: 'd' }],
    ['one changed and one appended', { 1: 'a', 2: 'b' }, { 1: 'x', 2: 'b', 3: 'c' }],
    ['the first reply removed', { 1: 'a', 2: 'b', 3: 'c' }, { 2: 'b', 3: 'c' }],
    ['one inserted before the rest', { 2: 'b', 3: 'c' }, { 1: 'a', 2: 'b', 3: 'c' }],
    ['one changed in the middle', { 1: 'a', 2: 'b', 3: 'c' }, { 1: 'a', 2: 'x', 3: 'c' }],
  ])('with %s, every block equal to one before is the one before', (_, was, now) => {
    // copies, so that only equality can keep a block
    const prev = blocks(was).map((b) => ({ ...b }));
    const rebuilt = blocks(now);
    const next = reuse_blocks(prev, rebuilt);
    expect(next).toEqual(rebuilt);
    const before = new Map(prev.map((b) => [JSON.stringify(b), b]));
    expect(next.map((b) => before.get(JSON.stringify(b)) === b)).toEqual(rebuilt.map((b) => before.has(JSON.stringify(b))));
    expect(next.some((b) => prev.includes(b))).toBe(true);
  });
});
