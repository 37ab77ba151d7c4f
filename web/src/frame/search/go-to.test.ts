import { describe, expect, it } from 'vitest';

import { GO_TO_EXAMPLES } from '../chrome/shortcuts-dialog';
import { COMPOSER_GO_TO, GO_TO_COMMANDS, search_commands } from './go-to';

describe('go-to commands', () => {
  it('holds the actions, screens, settings entry, pages and places in order, each name once', () => {
    expect(GO_TO_COMMANDS).toHaveLength(4 + 20 + 1 + 7 + 19);
    expect(new Set(GO_TO_COMMANDS.map((c) => c.name)).size).toBe(GO_TO_COMMANDS.length);
    expect(GO_TO_COMMANDS.find((c) => c.name === 'model-settings')).toMatchObject({
      aliases: ['ai'], label: 'Models', description: 'Settings › Models', target: { hash: '#/settings/models' },
    });
    expect(GO_TO_COMMANDS.find((c) => c.name === 'claude-code')).toMatchObject({
      aliases: ['dotclaude'], label: 'Claude Code files', description: 'Settings › Advanced',
      target: { hash: '#/settings/advanced?setting=settings-card-compat' },
    });
  });

  it.each([
    ['accounts', '#/settings/models?setting=settings-card-accounts'],
    ['budget', '#/settings/approvals'],
    ['BUDGET', '#/settings/approvals'],
    ['settings', '#/settings'],
    ['github', '#/settings/connections?setting=settings-card-git'],
    ['mission', '#/agents'],
    ['routing', '#/settings/models?setting=settings-card-preset'],
    ['role-graph', '#/routing'],
  ])('"/%s" in the prompt box opens %s', (name, hash) => {
    expect(COMPOSER_GO_TO.find(name)?.hash).toBe(hash);
  });

  it('opens every example the shortcuts list shows', () => {
    expect(GO_TO_EXAMPLES.filter((name) => !COMPOSER_GO_TO.find(name))).toEqual([]);
  });

  it('finds nothing for an unknown name or an action', () => {
    expect(COMPOSER_GO_TO.find('nope')).toBeNull();
    expect(COMPOSER_GO_TO.find('stop-all')).toBeNull();
  });

  it('ranks the entries whose label starts with the query first, in table order', () => {
    const ids = search_commands('set').map((h) => h.id);
    // "Set up business" also starts with "set" and comes earlier in the table
    expect(ids.slice(0, 2)).toEqual(['cmd:business-setup', 'cmd:settings']);
    // the pages only hold "set" in their descriptions
    expect(ids.indexOf('cmd:model-settings')).toBeGreaterThan(1);
  });

  it('matches two words only when both appear somewhere in an entry', () => {
    expect(search_commands('pause agents').map((h) => h.id)).toEqual(['cmd:pause-all']);
    expect(search_commands('pause stripe')).toEqual([]);
    // "ads" in the label, "google" only in an alias: still one entry
    expect(search_commands('google ads').map((h) => h.id)).toEqual(['cmd:ads']);
  });

  it('gives at most 24 entries, every one for an empty query, actions first', () => {
    const all = search_commands('');
    expect(all).toHaveLength(24);
    expect(all[0]).toEqual({ id: 'cmd:new', label: 'New session', detail: 'Start a new task', target: { action: 'new-session' } });
  });
});
