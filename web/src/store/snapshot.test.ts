import { describe, expect, it } from 'vitest';
import { task } from '../model/fixtures';
import { build_snapshot, parse_snapshot } from './snapshot';

describe('last state snapshot', () => {
  it('drops secret-looking keys at any depth and cuts long texts', () => {
    const t = {
      ...task({ id: 't', prompt: 'p'.repeat(2500) }),
      apiKey: 'k',
      extra: { api_key: 'k', Authorization: 'Bearer x', tokenizer: 'bpe', keys: ['kept'], list: [{ password: 'x', ok: 1 }] },
    };
    const [saved] = build_snapshot({ tasks: [t], repos: ['app'] }, 't', 5).tasks as unknown as Record<string, unknown>[];
    expect(saved?.prompt).toHaveLength(2000);
    expect(saved).not.toHaveProperty('apiKey');
    expect(saved?.extra).toEqual({ keys: ['kept'], list: [{ ok: 1 }] });
  });

  it('keeps the 80 newest tasks', () => {
    const tasks = Array.from({ length: 100 }, (_, i) =>
      task({ id: `t${i}`, updatedAt: new Date(Date.UTC(2025, 0, 1, 0, i)).toISOString() }),
    );
    const snapshot = build_snapshot({ tasks, repos: [] }, null, 0);
    expect(snapshot.tasks).toHaveLength(80);
    expect(snapshot.tasks[0]?.id).toBe('t99');
  });

  it.each([
    ['not json', null],
    ['{"version":2,"tasks":[],"repos":[]}', null],
    ['{"version":1,"tasks":{},"repos":[]}', null],
    ['{"version":1,"tasks":[],"repos":["a",3],"savedAt":"x","openTaskId":7}', { version: 1, savedAt: 0, tasks: [], repos: ['a'], openTaskId: null }],
  ])('parses %s', (text, expected) => {
    expect(parse_snapshot(text)).toEqual(expected);
  });
});
