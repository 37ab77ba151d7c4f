import { describe, expect, it } from 'vitest';

import { format_route, parse_route, type Route } from './route';

describe('parse_route and format_route', () => {
  // Hashes that read as a route and are written back exactly the same.
  it.each<[string, Route]>([
    ['#/', { view: 'conversation', taskId: null }],
    ['#/tasks/a%2Fb', { view: 'conversation', taskId: 'a/b' }],
    ['#/chats/c1?message=m%201', { view: 'conversation', chat: 'c1', taskId: null, message: 'm 1' }],
    ['#/window/task/t%201', { view: 'conversation', taskId: 't 1', window: true }],
    ['#/window/chat/c1', { view: 'conversation', chat: 'c1', window: true }],
    ['#/agents?task=t1', { view: 'agents', taskId: 't1' }],
    ['#/business-crews', { view: 'business-crews', taskId: null }],
    ['#/routing?task=t1&session=s1&role=lead', { view: 'routing', taskId: 't1', session: 's1', role: 'lead' }],
    ['#/settings/crew?task=t1&setting=settings-card-x', { view: 'settings', taskId: 't1', section: 'crew', setting: 'settings-card-x' }],
    ['#/settings/appearance?setting=settings-appearance&find=Reduce%20motion', { view: 'settings', taskId: null, section: 'appearance', setting: 'settings-appearance', find: 'Reduce motion' }],
    ['#/settings', { view: 'settings', taskId: null }],
    ['#/design/d%231', { view: 'design', taskId: null, design: 'd#1' }],
    ['#/tickets?task=t2', { view: 'tickets', taskId: 't2', ticket: null }],
    ['#/automations/nightly%20build', { view: 'automations', taskId: null, automation: 'nightly build' }],
    ['#/code/web/src/app.ts#L42', { view: 'code', taskId: null, code: { repo: 'web', path: 'src/app.ts', line: 42 } }],
    ['#/code/web/my%20dir/a.ts?task=t1#L7', { view: 'code', taskId: 't1', code: { repo: 'web', path: 'my dir/a.ts', line: 7 } }],
    ['#/code', { view: 'code', taskId: null, code: { repo: null, path: null, line: null } }],
  ])('%s', (hash, route) => {
    expect(parse_route(hash)).toEqual(route);
    expect(format_route(route)).toBe(hash);
  });

  it.each<[string, Route, string]>([
    ['#/mission?task=t1', { view: 'agents', taskId: 't1' }, '#/agents?task=t1'],
    ['#/code/web#L42', { view: 'code', taskId: null, code: { repo: 'web', path: null, line: null } }, '#/code/web'],
    ['#/code/web/a.ts#L0', { view: 'code', taskId: null, code: { repo: 'web', path: 'a.ts', line: null } }, '#/code/web/a.ts'],
    ['#/code//web///a.ts', { view: 'code', taskId: null, code: { repo: 'web', path: 'a.ts', line: null } }, '#/code/web/a.ts'],
    ['#/tasks/%E0%A4%A', { view: 'conversation', taskId: '%E0%A4%A' }, '#/tasks/%25E0%25A4%25A'],
    ['#/tasks/caf%C3%A9%', { view: 'conversation', taskId: 'café%' }, '#/tasks/caf%C3%A9%25'],
    ['#/chats/c1?message=%', { view: 'conversation', chat: 'c1', taskId: null, message: '%' }, '#/chats/c1?message=%25'],
    ['#/agents?task=t1?x=2', { view: 'agents', taskId: 't1' }, '#/agents?task=t1'],
    ['/inbox', { view: 'inbox', taskId: null }, '#/inbox'],
  ])('reads %s into its canonical form', (hash, route, canonical) => {
    expect(parse_route(hash)).toEqual(route);
    expect(format_route(route)).toBe(canonical);
  });

  it.each(['', '#', '#/nowhere', '#/tasks/', '#/tasks', '#/settings/Crew', `#/settings/${'a'.repeat(32)}`, '#/design/a/b', '#/window/pane/x'])(
    '%j is home',
    (hash) => {
      expect(parse_route(hash)).toEqual({ view: 'conversation', taskId: null });
    },
  );

  it('accepts a settings page name of 31 characters', () => {
    expect(parse_route(`#/settings/${'a'.repeat(31)}`).section).toBe('a'.repeat(31));
  });
});

describe('older settings page names', () => {
  it.each([
    ['#/settings/workers', 'crew', 'settings-card-workers', '#/settings/crew?setting=settings-card-workers'],
    ['#/settings/about', 'advanced', 'settings-card-about', '#/settings/advanced?setting=settings-card-about'],
    ['#/settings/ad-caps?setting=own', 'approvals', 'own', '#/settings/approvals?setting=own'],
    ['#/settings/conversation?task=t', 'appearance', 'settings-card-conversation', '#/settings/appearance?task=t&setting=settings-card-conversation'],
  ])('%s leads to %s', (hash, section, setting, canonical) => {
    const route = parse_route(hash);
    expect(route).toMatchObject({ view: 'settings', section, setting, redirectedFrom: hash.split('/')[2]?.split('?')[0] });
    expect(format_route(route)).toBe(canonical);
  });
});
