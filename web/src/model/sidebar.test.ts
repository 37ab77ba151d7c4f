import { describe, expect, it } from 'vitest';

import type { Approval, Task } from './records';
import {
  finished_fold_open,
  group_sessions,
  is_new_since_seen,
  parse_seen,
  record_seen,
  row_marker,
  row_status_text,
  row_time_text,
  session_entries,
  sessions_of_tab,
  undo_entry,
  type SessionEntry,
} from './sidebar';

const T0 = '2026-03-01T10:00:00.000Z';
const at = (ms: number) => new Date(Date.parse(T0) + ms).toISOString();

const task = (id: string, more: Partial<Task> = {}) =>
  ({ id, title: id, repo: 'web', state: 'done', createdAt: T0, updatedAt: T0, ...more }) as Task;
const approval = (taskId: string, action: string, status = 'pending') => ({ id: `a-${taskId}-${action}`, taskId, action, status }) as Approval;

describe('sessions', () => {
  const crew = { status: 'started', startedBy: 'user', changes: [] } as unknown as Task['crew'];
  const tasks = [
    task('s1', { state: 'awaiting_approval', crew }),
    task('s1-2', { sessionId: 's1', turn: 2 }),
    task('s1-3', { sessionId: 's1', turn: 3, updatedAt: at(5000) }),
    task('solo', { state: 'in_progress', repo: 'api' }),
  ];

  it('shows a three-turn session once, by its newest turn, waiting while an earlier turn waits for approval', () => {
    const entries = session_entries(tasks);
    expect(entries.map((e) => [e.key, e.task.id, e.status])).toEqual([
      ['s1', 's1-3', 'needs_you'],
      ['solo', 'solo', 'running'],
    ]);
    const groups = group_sessions(entries);
    expect(groups.map((g) => [g.id, g.sessions.map((s) => s.task.id)])).toEqual([
      ['needs-you', ['s1-3']],
      ['repo:api', ['solo']],
    ]);
  });

  it('puts a session on the tab of its first turn and counts approvals of every turn', () => {
    const pending = [approval('s1', 'merge_pr'), approval('solo', 'run_command', 'approved')];
    expect(sessions_of_tab(tasks, 'crew', pending).map((e) => [e.key, e.approvals.length])).toEqual([['s1', 1]]);
    expect(sessions_of_tab(tasks, 'solo', pending).map((e) => [e.key, e.approvals.length])).toEqual([['solo', 0]]);
    expect(sessions_of_tab(tasks, 'chat')).toEqual([]);
  });

  it('orders projects with equal newest times by name and rows by time, then id descending', () => {
    const list = [
      task('w1', { repo: 'web', updatedAt: at(1000) }),
      task('a1', { repo: 'api', updatedAt: at(1000) }),
      task('d1', { repo: 'docs', updatedAt: at(2000) }),
      task('a0', { repo: 'api', updatedAt: at(1000) }),
      task('a2', { repo: 'api', updatedAt: at(0) }),
      task('g1', { repo: '', updatedAt: at(0) }),
    ];
    const groups = group_sessions(session_entries(list));
    expect(groups.map((g) => [g.label, g.sessions.map((s) => s.task.id)])).toEqual([
      ['docs', ['d1']],
      ['api', ['a1', 'a0', 'a2']],
      ['web', ['w1']],
      ['No project', ['g1']],
    ]);
  });
});

describe('row texts', () => {
  const entry = (status: SessionEntry['status'], actions: string[] = [], state: Task['state'] = 'blocked_on_user') => ({
    status,
    task: task('t', { state }),
    approvals: actions.map((a) => approval('t', a)),
  });

  it.each([
    [entry('running', ['answer_question']), null, 'Has a question'],
    [entry('needs_you', ['merge_pr', 'push_remote']), null, 'Ready to merge'],
    [entry('needs_you', [], 'awaiting_approval'), null, 'Ready to merge'],
    [entry('needs_you', ['merge_pr', 'run_command']), null, 'Needs your OK'],
    [entry('needs_you', ['run_command']), null, 'Needs your OK'],
    [entry('needs_you'), null, 'Waiting for you'],
    [entry('running', ['run_command']), 'reading', 'Needs your OK'],
    [entry('running'), 'The model is reading src/app.ts…', 'Reading src/app.ts'],
    [entry('running'), 'the Model has finished a step', 'Finished a step'],
    [entry('running'), null, 'Working'],
    [entry('paused'), null, 'Paused'],
    [{ ...entry('paused'), task: task('t', { state: 'in_progress', pausedAt: T0, stateReason: 'Stopped by you; resume to continue' }) }, null, 'Stopped'],
    [entry('stopped'), null, 'Stopped'],
  ])('%j doing %j reads %j', (e, doing, text) => {
    expect(row_status_text(e, doing)).toBe(text);
  });

  it.each([
    [entry('running', ['answer_question', 'answer_question']), false, { kind: 'pill', text: '2 questions', tone: 'warning' }],
    [entry('needs_you', ['run_command', 'deploy']), false, { kind: 'pill', text: 'Your OK', tone: 'warning' }],
    [entry('needs_you', ['run_command', 'web_access']), false, { kind: 'pill', text: '2 for you', tone: 'warning' }],
    [entry('failed'), true, { kind: 'pill', text: 'Failed', tone: 'danger' }],
    [entry('running'), true, { kind: 'dot', label: 'New since you looked', tone: 'info' }],
    [entry('done'), true, { kind: 'dot', label: 'New since you looked', tone: 'accent' }],
    [entry('running'), false, { kind: 'dot', label: null, tone: 'info' }],
    [entry('done'), false, null],
  ])('marks %j (new %s) with %j', (e, isNew, marker) => {
    expect(row_marker(e, isNew)).toEqual(marker);
  });

  it.each([
    [900, false, false],
    [1100, false, true],
    [1100, true, false],
  ])('updated %i ms after it was seen, selected %s: new %s', (after, selected, isNew) => {
    const seen = Date.parse(T0);
    expect(is_new_since_seen({ createdAt: T0, updatedAt: at(after) }, seen, selected)).toBe(isNew);
  });

  it('counts from the creation when a session was never seen', () => {
    expect(is_new_since_seen({ createdAt: T0, updatedAt: at(1100) }, undefined, false)).toBe(true);
    expect(is_new_since_seen({ createdAt: T0, updatedAt: at(900) }, undefined, false)).toBe(false);
  });

  it.each([
    [{ tokensPerSec: 142.6, live: true }, 0, '143 tok/s'],
    [{ tokensPerSec: 12.34, live: false }, 0, '12.3 tok/s avg'],
    [{ tokensPerSec: 0, live: true }, 59_000, 'now'],
    [null, 61_000, '1m'],
    [null, 3 * 3600_000 + 59 * 60_000, '3h'],
    [null, 49 * 3600_000, '2d'],
  ])('shows %j at %i ms as %j', (throughput, age, text) => {
    expect(row_time_text({ updatedAt: T0 }, throughput, Date.parse(T0) + age)).toBe(text);
  });
});

describe('seen map, fold and undo', () => {
  it('reads only numbers and keeps the 300 most recently seen sessions', () => {
    expect(parse_seen('{"a":1,"b":"x","c":null}')).toEqual({ a: 1 });
    expect(parse_seen('[1]')).toEqual({});
    expect(parse_seen('not json')).toEqual({});
    let map = {};
    for (let i = 1; i <= 301; i++) map = record_seen(map, `s${i}`, 1000 + i);
    expect(Object.keys(map)).toHaveLength(300);
    expect(map).not.toHaveProperty('s1');
    expect(map).toHaveProperty('s301', 1301);
  });

  it('keeps a stored time at least as new', () => {
    const map = { a: 5000 };
    expect(record_seen(map, 'a', 4000)).toBe(map);
    expect(record_seen(map, 'a', 6000)).toEqual({ a: 6000 });
  });

  it.each([
    [null, 5, true],
    [null, 6, false],
    ['open', 6, true],
    ['closed', 1, false],
    ['other', 6, false],
  ])('stored %j with %i finished: open %s', (stored, n, open) => {
    expect(finished_fold_open(stored, n)).toBe(open);
  });

  it('shows only the second of two archives within 6 s, for 6 s from the second', () => {
    const first = { key: 'a', title: 'A', at: 0 };
    const second = { key: 'b', title: 'B', at: 4000 };
    let last = first;
    expect(undo_entry(last, 3000)).toBe(first);
    last = second;
    expect(undo_entry(last, 5000)).toBe(second);
    expect(undo_entry(last, 9999)).toBe(second);
    expect(undo_entry(last, 10_000)).toBeNull();
  });
});
