import { afterEach, describe, expect, it } from 'vitest';

import { DEFAULT_PREFS, read_app_prefs, sanitize_pet_name } from './prefs';

afterEach(() => localStorage.clear());

function store(prefs: unknown, layoutChosen = false) {
  localStorage.setItem('vantrel.appearance', typeof prefs === 'string' ? prefs : JSON.stringify(prefs));
  if (layoutChosen) localStorage.setItem('vantrel.layout-chosen', '1');
}

describe('read_app_prefs', () => {
  it('gives the defaults with nothing stored', () => {
    expect(read_app_prefs()).toEqual(DEFAULT_PREFS);
  });

  it.each([
    ['an accent outside its list', { accent: 'teal' }, { accent: 'ink' }],
    ['vantrels outside its list', { vantrels: 'some' }, { vantrels: 'all' }],
    ['a flag that is no boolean', { reduceMotion: 'yes', hop: true }, { reduceMotion: false, hop: true }],
    ['an unknown skin', { petSkin: 'gold', petAccessory: 'crown' }, { petSkin: 'mint', petAccessory: 'crown' }],
    ['a theme id of the wrong type', { dark: 4, light: 'paper' }, { dark: 'forest', light: 'paper' }],
    ['a pet name with spaces and tabs', { petName: '  Big\t\t  Bo  ' }, { petName: 'Big Bo' }],
    ['a pet name of 30 letters', { petName: 'A'.repeat(30) }, { petName: 'A'.repeat(24) }],
    ['a pet name that is no text', { petName: 7 }, { petName: 'Vantrel' }],
  ])('keeps the default field by field for %s', (_, stored, expected) => {
    store(stored, true);
    expect(read_app_prefs()).toEqual({ ...DEFAULT_PREFS, ...expected });
  });

  it('starts in the chat layout until a layout was chosen', () => {
    store({ layout: 'standard' });
    expect(read_app_prefs().layout).toBe('chat');
    localStorage.setItem('vantrel.layout-chosen', '1');
    expect(read_app_prefs().layout).toBe('standard');
  });

  it.each([
    ['light', { followSystem: false, appearance: 'light' }],
    ['dark', { followSystem: false }],
    ['blue', {}],
  ])('reads the older theme key %j when the preferences are missing', (legacy, expected) => {
    localStorage.setItem('vantrel.theme', legacy);
    expect(read_app_prefs()).toEqual({ ...DEFAULT_PREFS, ...expected });
  });

  it('reads the older theme key when the preferences do not parse', () => {
    store('{oops');
    localStorage.setItem('vantrel.theme', 'light');
    expect(read_app_prefs().appearance).toBe('light');
  });
});

describe('sanitize_pet_name', () => {
  it.each([
    ['   ', 'Vantrel'],
    ['x'.repeat(23) + ' y', 'x'.repeat(23)],
    [' Mo ', 'Mo'],
  ])('%j becomes %j', (name, out) => {
    expect(sanitize_pet_name(name)).toBe(out);
  });
});
