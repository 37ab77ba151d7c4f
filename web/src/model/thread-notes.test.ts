import { describe, expect, it } from 'vitest';
import type { ProgressMessage } from './records';
import { follow_step, item_position } from './thread-follow';
import { compaction_text, context_usage, permission_text, thinking_label } from './thread-notes';

type Permission = Extract<ProgressMessage, { type: 'permission' }>;
const permission = (over: Partial<Permission>): Permission => ({
  type: 'permission',
  tool: 'Bash',
  subject: 'rm -rf build',
  decision: 'allow',
  by: 'user',
  reason: 'you said so.',
  ...over,
});

describe('notes', () => {
  it.each([
    [{}, 'You allowed `rm -rf build`: you said so'],
    [{ by: 'rule', decision: 'deny' }, 'Your rule refused `rm -rf build`: you said so'],
    [{ by: 'hardline', decision: 'deny', reason: 'deletes outside the workspace.' }, 'Safety blocklist refused `rm -rf build`: it deletes outside the workspace'],
    [{ decision: 'ask', tool: 'Write', subject: 'a.ts' }, 'Waiting for you to allow Write a.ts: you said so'],
    [{ by: 'classifier', verdict: 'dangerous' }, 'Smart approvals allowed `rm -rf build`: you said so (dangerous risk)'],
    [{ tool: 'Site', subject: 'example.com', decision: 'ask' }, 'Waiting for you to allow example.com'],
    [{ tool: 'Site', subject: 'example.com', decision: 'deny', reason: 'not needed.' }, 'not needed'],
  ] as [Partial<Permission>, string][])('permission %o reads %s', (over, text) => {
    expect(permission_text(permission(over))).toBe(text);
  });

  it('tells compactions', () => {
    expect(compaction_text({ type: 'compacted', beforeTokens: 120000 })).toBe('Context compacted (from 120,000 tokens)');
    expect(compaction_text({ type: 'compacted', beforeTokens: 9000, afterTokens: 3000, probe: 'failed' })).toBe(
      'Context compacted (9,000 → 3,000 tokens); the resume check missed something, so more was kept',
    );
  });

  it('labels thinking', () => {
    const at = '2025-01-01T10:00:00Z';
    const now = Date.parse(at);
    expect(thinking_label({ done: true, durationMs: 400, at }, now)).toBe('Thought for 1s');
    expect(thinking_label({ done: true, durationMs: null, at }, now)).toBe('Thought');
    expect(thinking_label({ done: false, durationMs: null, at }, now + 65_000)).toBe('Thinking… 1m 05s');
    expect(thinking_label({ done: false, durationMs: null, at }, now + 500)).toBe('Thinking…');
  });

  it('reads context usage from the last usage after the last start', () => {
    const msgs: ProgressMessage[] = [
      { type: 'started', model: 'm', maxTurns: 10 },
      { type: 'compacted', beforeTokens: 1 },
      { type: 'usage', turn: 3, inputTokens: 5000, outputTokens: 1 },
      { type: 'started', model: 'm', maxTurns: 20 },
      { type: 'usage', turn: 4, inputTokens: 7000, outputTokens: 1 },
    ];
    expect(context_usage(msgs)).toEqual({ tokens: 7000, turn: 4, maxTurns: 20, compactions: 0 });
    expect(context_usage([])).toBeNull();
  });
});

describe('following the end of the thread', () => {
  it('stops following when the reader scrolls up and starts again near the bottom', () => {
    let s = { following: true, lastTop: 500 };
    s = follow_step(s, { type: 'scroll', top: 400, distanceToBottom: 300 });
    expect(s.following).toBe(false);
    expect(follow_step(s, { type: 'resize', top: 400 }).toBottom).toBe(false);
    s = follow_step(s, { type: 'scroll', top: 680, distanceToBottom: 20 });
    expect(s.following).toBe(true);
    expect(follow_step(s, { type: 'resize', top: 680 }).toBottom).toBe(true);
    expect(follow_step({ following: false, lastTop: 0 }, { type: 'jump' })).toMatchObject({ following: true, toBottom: true });
  });

  it('tells where an item lies', () => {
    const view = { top: 100, bottom: 500 };
    expect(item_position({ top: 0, bottom: 100 }, view)).toBe('above');
    expect(item_position({ top: 500, bottom: 600 }, view)).toBe('below');
    expect(item_position({ top: 90, bottom: 120 }, view)).toBe('visible');
  });
});
