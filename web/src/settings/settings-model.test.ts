import { describe, expect, it } from 'vitest';

import { SETTINGS_PAGES } from './pages';
import {
  card_of_section,
  PAGE_DETAILS,
  resolve_settings_page,
  SETTINGS_FIELDS,
  SETTINGS_KEYS,
  SETTINGS_SECTIONS,
  settings_place_label,
} from './settings-model';

describe('resolve_settings_page', () => {
  it.each([
    // [route section, route setting, page, anchor]
    ['about', null, 'advanced', 'settings-card-about'],
    ['about', 'setting-x', 'advanced', 'setting-x'],
    ['routing', null, 'models', 'settings-card-preset'],
    ['ad-caps', null, 'approvals', 'settings-card-ads'],
    ['phone', null, 'phone', null],
    ['approvals', 'setting-budgets.api_usd_per_day', 'approvals', 'setting-budgets.api_usd_per_day'],
    ['developer', null, 'developer', null],
    ['nope', null, 'models', null],
    ['', null, 'models', null],
    [null, null, 'models', null],
  ])('%j (setting %j) shows %s at %j', (section, setting, page, anchor) => {
    const resolved = resolve_settings_page(section, setting);
    expect([resolved.page.id, resolved.anchor]).toEqual([page, anchor]);
  });

  it('gives the page its label, icon, lede and cards', () => {
    const { page } = resolve_settings_page('about');
    expect(page).toMatchObject({ label: 'Advanced', icon: 'gear' });
    expect(page.cards.map((c) => c.id)).toEqual(['about', 'system', 'compat', 'elsewhere']);
  });
});

describe('settings_place_label', () => {
  it.each([
    ['system', 'Advanced › System and sandbox'],
    ['routing', 'Models › Who does what'],
    ['endpoints', 'Models › Local models'],
    ['ad-caps', 'Approvals & limits › Ad spend caps'],
    ['phone', 'Phone & chat'],
    ['nope', 'Models'],
  ])('%s reads %j', (name, label) => {
    expect(settings_place_label(name)).toBe(label);
  });
});

describe('the tables hang together', () => {
  it('details every page of the one pages table and shows every section on exactly one card', () => {
    for (const p of SETTINGS_PAGES) expect(PAGE_DETAILS[p.id], p.id).toBeDefined();
    for (const s of SETTINGS_SECTIONS) {
      const shown = Object.values(PAGE_DETAILS).flatMap((d) => d.cards.filter((c) => c.sections.includes(s.id)));
      expect(shown, s.id).toHaveLength(1);
    }
    expect(card_of_section('fast')?.card.id).toBe('routing');
  });

  it('saves exactly the 28 field keys and the Claude effort, each field in a known section', () => {
    expect(SETTINGS_KEYS).toHaveLength(29);
    expect(new Set(SETTINGS_KEYS).size).toBe(29);
    expect(SETTINGS_KEYS).toContain('claude.effort');
    const sections = new Set(SETTINGS_SECTIONS.map((s) => s.id));
    expect(SETTINGS_FIELDS.filter((f) => !sections.has(f.section))).toEqual([]);
  });
});
