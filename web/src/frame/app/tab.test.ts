import { afterEach, describe, expect, it } from 'vitest';

import type { Task } from '../../api/records/task';
import { read_tab, session_order, setup_settled, should_redirect_to_setup, tab_for_route } from './tab';

afterEach(() => localStorage.clear());

const task = (id: string, more: Partial<Task> = {}) => ({ id, updatedAt: '2026-01-01T00:00:00Z', ...more }) as Task;

describe('tabs', () => {
  it.each([
    [null, 'crew'],
    ['solo', 'solo'],
    ['chat', 'crew'],
    ['x', 'crew'],
  ])('reads a stored %j as %s', (stored, tab) => {
    if (stored !== null) localStorage.setItem('vantrel.tab', stored);
    expect(read_tab()).toBe(tab);
  });

  const tasks = [
    task('a', { crew: { status: 'started', startedBy: 'user', changes: [] } }),
    task('a2', { sessionId: 'a', turn: 2 }),
    task('b', { crew: { status: 'solo', startedBy: null, changes: [] } }),
    task('c', { updatedAt: '2026-02-01T00:00:00Z' }),
  ];

  it.each([
    [{ view: 'conversation', chat: 'x' }, 'chat'],
    [{ view: 'conversation', taskId: 'a2' }, 'crew'],
    [{ view: 'conversation', taskId: 'b' }, 'solo'],
    [{ view: 'conversation', taskId: 'unknown' }, 'solo'],
    [{ view: 'agents' }, 'crew'],
  ] as const)('shows %j on the %s tab', (route, tab) => {
    expect(tab_for_route(route, tasks, 'crew')).toBe(tab);
  });

  it('orders the sessions of a tab newest first, one entry per session', () => {
    expect(session_order(tasks, 'solo')).toEqual(['c', 'b']);
    expect(session_order(tasks, 'crew')).toEqual(['a']);
  });
});

describe('first-run redirect', () => {
  it.each([
    [{ view: 'conversation', taskId: null }, ['claude'], false, true],
    [{ view: 'conversation', taskId: null }, [], false, true],
    [{ view: 'conversation', taskId: null }, ['claude', 'ollama'], false, false],
    [{ view: 'conversation', taskId: 't1' }, ['claude'], false, false],
    [{ view: 'inbox' }, ['claude'], false, false],
    [{ view: 'conversation', taskId: null }, ['claude'], true, false],
  ] as const)('route %j with endpoints %j, settled %s: %s', (route, names, settled, redirect) => {
    expect(should_redirect_to_setup(route, names, settled)).toBe(redirect);
  });

  it('counts a dismissed guide or one with every step done or skipped as settled', () => {
    expect(setup_settled()).toBe(false);
    localStorage.setItem('vantrel.setup.v1', JSON.stringify({ dismissed: 'yes' }));
    expect(setup_settled()).toBe(false);
    localStorage.setItem('vantrel.setup.v1', JSON.stringify({ dismissed: true }));
    expect(setup_settled()).toBe(true);
    const steps = Object.fromEntries(['checks', 'image', 'claude', 'chatgpt', 'endpoint', 'git', 'preset', 'phone', 'demo'].map((s) => [s, 'skipped']));
    localStorage.setItem('vantrel.setup.v1', JSON.stringify({ steps }));
    expect(setup_settled()).toBe(true);
    localStorage.setItem('vantrel.setup.v1', JSON.stringify({ steps: { ...steps, demo: 'todo' } }));
    expect(setup_settled()).toBe(false);
  });
});
