import { describe, expect, it } from 'vitest';

import { key_hint, platform_of } from './key-labels';

describe('key labels', () => {
  it.each([
    ['MacIntel', 'mac'],
    ['iPhone', 'mac'],
    ['iPad', 'mac'],
    ['Linux x86_64', 'other'],
    ['Win32', 'other'],
    ['', 'other'],
    [undefined, 'other'],
  ] as const)('platform %s is %s', (text, platform) => {
    expect(platform_of(text)).toBe(platform);
  });

  it.each([
    ['mac', ['command', 'shift'], '.', '⌘⇧.'],
    ['other', ['command', 'shift'], '.', 'Ctrl+Shift+.'],
    ['other', ['option'], 'Enter', 'Alt+Enter'],
    ['mac', ['option'], 'Enter', '⌥Enter'],
    ['other', [], 'Esc', 'Esc'],
  ] as const)('%s hint of %j and %s reads %s', (platform, modifiers, key, hint) => {
    expect(key_hint(modifiers, key, platform)).toBe(hint);
  });

});
