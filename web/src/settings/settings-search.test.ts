import { describe, expect, it } from 'vitest';

import { install_settings_search, settings_links, settings_search } from './settings-search';

describe('settings_search', () => {
  it('finds the theme card and the panel keyword, label matches first', () => {
    const hits = settings_search('theme');
    expect(hits.slice(0, 2)).toEqual([
      { label: 'Theme and vantrels', page: 'appearance', where: 'Settings › Appearance', anchor: 'settings-card-appearance' },
      { label: 'Theme', page: 'appearance', where: 'Settings › Appearance › Theme and vantrels', anchor: 'settings-appearance', find: 'Theme' },
    ]);
  });

  it.each([
    ['', 0],
    ['   ', 0],
    ['zzzz-nothing', 0],
  ])('finds nothing for %j', (query, n) => {
    expect(settings_search(query)).toHaveLength(n);
  });

  it('keeps one hit per page and label, and at most 12 or the given limit', () => {
    for (const query of ['a', 'e', 'claude', 'settings']) {
      const hits = settings_search(query);
      expect(hits.length).toBeLessThanOrEqual(12);
      const keys = hits.map((h) => `${h.page}/${h.label}`);
      expect(new Set(keys).size).toBe(keys.length);
    }
    expect(settings_search('e')).toHaveLength(12);
    expect(settings_search('e', 3)).toHaveLength(3);
    // "Smart approvals" is a card title, a panel keyword and a field label on the same page: once.
    expect(settings_search('smart approvals', 50).filter((h) => h.label === 'Smart approvals')).toHaveLength(1);
  });

  it('needs every word, in any order, ranking label matches over pages over the rest', () => {
    const hits = settings_search('limit time', 50);
    expect(hits[0]).toMatchObject({ label: 'Time and turns', page: 'approvals', anchor: 'settings-card-limits' });
    // A page whose lede matches, but not its label, comes after label matches and before other entries.
    const budget = settings_search('spend', 50);
    const firstPage = budget.findIndex((h) => h.anchor === null);
    expect(budget[firstPage]).toMatchObject({ label: 'Approvals & limits', where: 'Settings › Approvals & limits' });
    expect(budget.slice(0, firstPage).every((h) => h.label.toLowerCase().includes('spend'))).toBe(true);
  });

  it.each([
    ['parallel workers', { label: 'Parallel workers', page: 'crew', where: 'Settings › Crew & memory › Your crew', anchor: 'setting-workers.parallel' }],
    ['fast model', { label: 'Fast model', page: 'models', where: 'Settings › Models › Routing details', anchor: 'setting-roles.coder.fast' }],
    ['git & repos', { label: 'Git & repos', page: 'connections', where: 'Settings › Connections › Git hosts and repos', anchor: 'settings-card-git' }],
    ['claude login', { label: 'Your Claude login', page: 'models', where: 'Settings › Models › Claude', anchor: 'settings-claude-access', find: 'Your Claude login' }],
  ])('%j leads to its field, old name or panel', (query, hit) => {
    expect(settings_search(query)).toContainEqual(hit);
  });

  it('never searches the developer page', () => {
    expect(settings_search('demo codes', 50).some((h) => h.page === 'developer')).toBe(false);
    expect(settings_search('funnel', 50)).toEqual([]);
  });
});

describe('settings_links', () => {
  it.each([
    [
      'Raise it in Settings › Approvals & limits › Spending and retry.',
      [{ place: 'Approvals & limits › Spending', href: '#/settings/approvals?setting=settings-card-budgets' }],
    ],
    ['Pick a model in Settings › Models.', [{ place: 'Models', href: '#/settings/models' }]],
    ['See Settings › Model endpoints', [{ place: 'Model endpoints', href: '#/settings/models?setting=settings-card-endpoints' }]],
    // "Phone & chat" is the page; "Phone" alone is the phone card.
    ['Settings › Phone & chat, or Settings › Phone', [
      { place: 'Phone & chat', href: '#/settings/phone' },
      { place: 'Phone', href: '#/settings/phone?setting=settings-card-phone' },
    ]],
    // A name running on into a word is not that place.
    ['Settings › Claudette and Settings › Limitsx', []],
    ['Settings › Claude_x', []],
    ['Settings › Ads&more', []],
    ['Settings › nothing here', []],
    ['no settings at all', []],
    // The same link twice is offered once, in order of first appearance.
    ['Settings › Limits, Settings › Claude, Settings › Approvals & limits › Time and turns', [
      { place: 'Limits', href: '#/settings/approvals?setting=settings-card-limits' },
      { place: 'Claude', href: '#/settings/models?setting=settings-card-claude' },
    ]],
  ])('%j', (text, links) => {
    expect(settings_links(text)).toEqual(links);
  });
});

describe('install_settings_search', () => {
  it('gives the palette settings hits with their anchors', async () => {
    const { search_commands } = await import('../frame/search/go-to');
    expect(search_commands('spending').some((h) => h.label === 'Spending')).toBe(false);
    install_settings_search();
    expect(search_commands('spending')).toContainEqual(
      expect.objectContaining({ label: 'Spending', target: { hash: '#/settings/approvals?setting=settings-card-budgets' } }),
    );
  });
});
