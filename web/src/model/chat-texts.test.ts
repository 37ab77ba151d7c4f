import { describe, expect, it } from 'vitest';

import {
  attachment_problem,
  channel_label,
  chat_avatar,
  chat_model_groups,
  chat_model_name,
  chat_placeholder,
  chat_tool_block,
  chat_usage,
  failed_reply_text,
  hash31,
  stopped_reply_text,
  streaming_text,
  thinking_choice,
  tools_switch,
} from './chat-texts';
import { LEAD_COLOURS } from './crew/identities';

describe('switches', () => {
  it.each([
    [{ tools: false, toolsNote: null }, true, { label: 'Tools off', disabled: true, note: "This model can't use tools" }],
    [{ tools: false, toolsNote: 'Too small for tools' }, false, { label: 'Tools off', disabled: true, note: 'Too small for tools' }],
    [{ tools: true }, true, { label: 'Tools on', disabled: false, note: null }],
    [{ tools: true }, false, { label: 'Tools off', disabled: false, note: null }],
  ])('tools %j on=%s', (model, on, out) => expect(tools_switch(model, on)).toEqual(out));

  const model = { ref: 'box:q', thinkingModes: ['off', 'normal', 'deep'] as const, thinkingStart: 'off' as const, deepNote: 'slower' };
  it.each([
    ['user pick', model, 'deep', null, { level: 'deep', label: 'Thinking: Deep', note: 'slower' }],
    ['chat level on this model', model, null, { model: 'box:q', thinking: 'normal' as const }, { level: 'normal' }],
    ['chat level of another model', model, null, { model: 'x', thinking: 'deep' as const }, { level: 'off' }],
    ['not offered', { ...model, thinkingModes: ['off', 'normal'] as const }, 'deep', null, { level: 'normal', fixed: false }],
    ['one mode', { ...model, thinkingModes: ['normal'] as const }, null, null, { level: 'normal', fixed: true, hidden: false }],
    ['none', { ...model, thinkingModes: [] as const }, null, null, { hidden: true }],
  ] as const)('thinking: %s', (_, m, pick, chat, out) => expect(thinking_choice(m, pick, chat)).toMatchObject(out));
});

describe('names and groups', () => {
  it.each([
    ['box:q', 'Qwen 3', 'Qwen 3'],
    ['codex', null, 'Codex'],
    ['claude:claude-sonnet-4-5', null, 'Claude Sonnet'],
    ['claude@work:opus', null, 'Claude Opus'],
    ['box:llama3', null, 'llama3'],
  ])('%s reads', (ref, name, out) => expect(chat_model_name(ref, name)).toBe(out));

  it('groups cloud then own models, leaving out empty groups', () => {
    const groups = chat_model_groups([{ kind: 'local' as const }, { kind: 'codex' as const }, { kind: 'demo' as const }]);
    expect(groups.map((g) => [g.label, g.models.length])).toEqual([
      ['Cloud', 1],
      ['Your models', 2],
    ]);
    expect(chat_model_groups([{ kind: 'local' as const }]).map((g) => g.label)).toEqual(['Your models']);
  });

  it('words placeholders, failures and channels', () => {
    expect([chat_placeholder('Qwen'), chat_placeholder(null)]).toEqual(['Message Qwen', 'Pick a model to start']);
    expect(failed_reply_text(null, 'Claude Haiku')).toBe('The model gave no answer. Try Claude Haiku instead.');
    expect(failed_reply_text('Out of memory.')).toBe('Out of memory.');
    expect([stopped_reply_text('Half', 'timed out'), stopped_reply_text('Half')]).toEqual(['Half (timed out)', 'Half (stopped)']);
    expect([streaming_text('old', 'new'), streaming_text('old', '')]).toEqual(['new', 'old']);
    expect(channel_label('Qwen', 'telegram')).toBe('Qwen · Telegram');
  });
});

describe('avatar', () => {
  it('never picks a negative index: the hash is unsigned before the modulo', () => {
    // The signed 31-hash of this id is -2^31.
    expect(hash31('polygenelubricants')).toBe(2 ** 31);
    expect(chat_avatar('polygenelubricants', 'qwen3')).toEqual({ letter: 'Q', colour: LEAD_COLOURS[8] });
  });

  it.each([
    ['c1', '  7b model', '7'],
    ['c1', '—', '?'],
  ])('the letter of %s with %j', (id, name, letter) => expect(chat_avatar(id, name).letter).toBe(letter));
});

describe('attachments', () => {
  const ctx = { modelName: 'Qwen', seesImages: false, anotherSees: false, tools: false };
  it.each([
    [{ name: 'a.png', type: 'image/png' }, ctx, "Qwen can't see images, and no connected model can. Add one that can, or switch to Claude."],
    [{ name: 'a.png', type: 'image/png' }, { ...ctx, anotherSees: true }, null],
    [{ name: 'a.svg', type: 'image/svg+xml' }, ctx, null],
    [{ name: 'r.pdf', type: 'application/pdf' }, ctx, 'r.pdf is not a text file: a chat reads text files only. Turn on Tools to have it read, or make this a task.'],
    [{ name: 'r.pdf', type: 'application/pdf' }, { ...ctx, tools: true }, null],
    [{ name: 'c.yaml', type: '' }, ctx, null],
    [{ name: 'c.json', type: 'application/json' }, ctx, null],
  ])('%j', (file, c, problem) => expect(attachment_problem(file, c)).toBe(problem));
});

describe('chat tool blocks and usage', () => {
  it('keys a call by its message and id, with a result only once ok is known', () => {
    const msg = { id: 'm1', createdAt: '2026-01-01T00:00:00Z' };
    const open = chat_tool_block(msg, { id: 'c1', name: 'web_search', args: '{}', ok: null, preview: '' });
    expect(open).toMatchObject({ kind: 'tool', key: 'm1:c1', call: { turn: 0 }, result: null });
    expect(chat_tool_block(msg, { id: 'c1', name: 'web_search', args: '{}', ok: false, preview: 'no' }).result).toMatchObject({ ok: false, preview: 'no' });
  });

  it('sums assistant messages per model; wall time never negative', () => {
    const m = (model: string | null, costUsd: number, createdAt: string, endedAt: string | null, role = 'assistant') => ({
      role,
      model,
      inputTokens: 10,
      outputTokens: 5,
      costUsd,
      createdAt,
      endedAt,
    });
    const { rows, total } = chat_usage([
      m('a', 0.1, '2026-01-01T00:00:00Z', '2026-01-01T00:00:02Z'),
      m('a', 0.2, '2026-01-01T00:01:00Z', '2026-01-01T00:00:59Z'),
      m('b', 0, '2026-01-01T00:02:00Z', null),
      m(null, 1, '2026-01-01T00:02:00Z', null),
      m('a', 5, '2026-01-01T00:02:00Z', null, 'user'),
    ]);
    expect(rows).toEqual([
      { model: 'a', steps: 2, inputTokens: 20, outputTokens: 10, costUsd: 0.3, ms: 2000 },
      { model: 'b', steps: 1, inputTokens: 10, outputTokens: 5, costUsd: 0, ms: 0 },
    ]);
    expect(total).toEqual({ steps: 3, inputTokens: 30, outputTokens: 15, costUsd: 0.3, ms: 2000 });
  });
});
