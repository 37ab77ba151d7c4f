import { describe, expect, it } from 'vitest';

import type { Task } from '../../model/records';
import { palette_row_speech, palette_rows, palette_status, snippet_segments, type PaletteInput } from './palette-rows';

const task = (id: string, n: number, more: Partial<Task> = {}) =>
  ({ id, title: `Fix login ${id}`, repo: 'web', state: 'done', createdAt: '2026-03-01T10:00:00Z', updatedAt: new Date(Date.UTC(2026, 2, 1, 10, n)).toISOString(), ...more }) as Task;

const input = (more: Partial<PaletteInput>): PaletteInput => ({ query: '', tasks: [], repos: [], chats: [], sessionHits: [], chatHits: [], ...more });

describe('palette rows', () => {
  const seven = Array.from({ length: 7 }, (_, i) => task(`t${i}`, i));

  it('shows six of seven matching sessions, newest first, and at most six chats rows for a query', () => {
    const chatHits = Array.from({ length: 3 }, (_, i) => ({ chatId: `c${i}`, title: `login chat ${i}`, archived: i === 0, field: 'title', snippet: '' }));
    const rows = palette_rows(input({ query: 'LOGIN', tasks: seven, chatHits }));
    const chats = rows.filter((r) => r.group === 'chats');
    expect(chats.map((r) => r.key)).toEqual(['t6', 't5', 't4', 't3', 't2', 't1'].map((id) => `chats:task:${id}`));
    expect(chats[0]).toMatchObject({ detail: 'web', tags: ['Solo'], target: { conversation: { window: { kind: 'task', id: 't6' }, hash: '#/tasks/t6' } } });
  });

  it('shows the six newest sessions, five chats and ten commands for an empty query', () => {
    const chats = Array.from({ length: 6 }, (_, i) => ({ id: `c${i}`, title: `Chat ${i}`, modelName: 'qwen' }));
    const rows = palette_rows(input({ tasks: seven, chats }));
    expect(rows.filter((r) => r.group === 'chats').map((r) => r.key)).toEqual([
      ...['t6', 't5', 't4', 't3', 't2', 't1'].map((id) => `chats:task:${id}`),
      ...['c0', 'c1', 'c2', 'c3', 'c4'].map((id) => `chats:chat:${id}`),
    ]);
    expect(rows.find((r) => r.key === 'chats:chat:c0')).toMatchObject({ tags: ['Chat'], detail: 'qwen' });
    expect(rows.filter((r) => r.group === 'commands' || r.group === 'settings')).toHaveLength(10);
  });

  it('sorts server hits into messages and files and marks an archived session once', () => {
    const known = task('live', 1, { title: 'Cache the avatars' });
    const rows = palette_rows(input({
      query: 'cache',
      tasks: [known],
      repos: ['web', 'cache-server'],
      sessionHits: [
        { sessionId: 'live', taskId: 'live', turn: 1, title: 'Cache the avatars', repo: 'web', field: 'files', snippet: 'src/[cache].ts' },
        { sessionId: 'old', taskId: 'old-2', turn: 2, title: 'Old cache work', repo: 'api', field: 'prompt', snippet: 'the [cache]' },
        { sessionId: 'old', taskId: 'old-2', turn: 2, title: 'Old cache work', repo: 'api', field: 'reply', snippet: 'a [cache]' },
      ],
      chatHits: [{ chatId: 'c1', title: 'Questions', archived: false, field: 'user', snippet: 'what is a [cache]' }],
    }));
    const pick = (group: string) => rows.filter((r) => r.group === group).map((r) => [r.key, r.detail, r.tags]);
    expect(pick('chats')).toEqual([['chats:task:live', 'web', ['Solo']], ['chats:task:old-2', 'api', ['Archived']]]);
    expect(pick('messages')).toEqual([
      ['messages:chat:c1', 'You wrote', []],
      ['messages:task:old-2:prompt', 'api · turn 2 · prompt', ['Archived']],
      ['messages:task:old-2:reply', 'api · turn 2 · reply', ['Archived']],
    ]);
    expect(pick('files')).toEqual([['files:task:live:files', 'web · turn 1 · files', ['Solo']]]);
    expect(pick('projects')).toEqual([['projects:cache-server', 'Project', []]]);
    expect(rows.find((r) => r.group === 'projects')?.target).toEqual({ hash: '#/code/cache-server' });
  });

  it('puts settings commands under Settings and actions under Commands, groups in their fixed order', () => {
    const rows = palette_rows(input({ query: 'stop', repos: ['stop-watch'] }));
    expect(rows.map((r) => r.group)).toEqual(['projects', 'commands']);
    const settings = palette_rows(input({ query: 'theme' }));
    expect(settings[0]).toMatchObject({ group: 'settings', key: 'cmd:appearance', target: { hash: '#/settings/appearance' } });
  });

  it.each([
    ['agents', 'commands', '#/agents'],
    ['Agents', 'commands', '#/agents'],
    ['usage', 'commands', '#/usage'],
    ['guests', 'commands', '#/guests'],
    ['models & usage', 'commands', '#/models'],
    ['review', 'commands', '#/review'],
    ['settings', 'settings', '#/settings'],
    ['Settings', 'settings', '#/settings'],
  ])('puts the screen named exactly by %j first, ahead of sessions and settings places', (query, group, hash) => {
    const rows = palette_rows(input({ query, tasks: [task('s1', 1, { title: `Tidy the ${query} screen` })] }));
    expect(rows[0]).toMatchObject({ group, target: { hash } });
    expect(rows.some((r) => r.key === 'chats:task:s1')).toBe(true);
    const runs = rows.map((r) => r.group).filter((g, i, all) => g !== all[i - 1]);
    expect(runs).toEqual([...new Set(runs)]);
  });

  it('speaks a row with its detail, group and place', () => {
    const rows = palette_rows(input({ query: 'review' }));
    expect(palette_row_speech(rows[0]!, 0, rows.length, false)).toBe(
      `Review, A session’s changes file by file, with comments, Commands, 1 of ${rows.length}`,
    );
  });
});

describe('snippets and status', () => {
  it.each([
    ['a [b] c', [{ text: 'a ', match: false }, { text: 'b', match: true }, { text: ' c', match: false }]],
    ['[x][y]', [{ text: 'x', match: true }, { text: 'y', match: true }]],
    ['<b>no html</b> [' , [{ text: '<b>no html</b> [', match: false }]],
  ])('%j reads as %j', (snippet, segments) => {
    expect(snippet_segments(snippet)).toEqual(segments);
  });

  it.each([
    ['', true, null, 0, ''],
    ['x', true, null, 0, 'Searching…'],
    ['x', false, 'Network down', 2, 'Some results are missing: Network down'],
    ['x', false, null, 1, '1 result'],
    ['x', false, null, 3, '3 results'],
  ])('query %j pending %s error %j count %i: %j', (q, pending, error, n, text) => {
    expect(palette_status(q, pending, error, n)).toBe(text);
  });
});
