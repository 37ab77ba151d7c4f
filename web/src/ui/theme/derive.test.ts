import { describe, expect, it } from 'vitest';

import { contrast_ratio } from './colour';
import { avatar_tint, chat_colours, COLOR_TOKENS, derive_theme_colors, theme_colors } from './derive';
import { ACCENTS, THEME_PRESETS, type ThemePreset } from './presets';

const SURFACES = ['bg', 'bgRaised', 'bgSidebar', 'bgSunken', 'bgSelected', 'bgHover', 'bgOverlay'] as const;

describe('theme_colors', () => {
  it('gives the ink accent on "light" as the theme text on its page background', () => {
    const colors = theme_colors('light');
    expect(colors.accent).toBe('#0d0d0d');
    expect(colors.onAccent).toBe('#ffffff');
    expect(colors.focus).toBe('#0d0d0d');
  });

  it('uses the overrides of "light" for its sidebar, sunken and hover surfaces', () => {
    const colors = theme_colors('light');
    expect([colors.bgSidebar, colors.bgSunken, colors.bgHover]).toEqual(['#f7f7f8', '#f4f4f5', '#f0f0f2']);
  });

  it('derives the surfaces of a dark theme from its palette', () => {
    const colors = theme_colors('forest');
    expect(colors.bg).toBe('#0c1310');
    expect(colors.bgSunken).toBe('#0a0f0d');
    expect(colors.bgSidebar).toBe('#0f1814');
  });

  it('shows the default theme for an unknown id', () => {
    expect(theme_colors('no-such-theme', 'blue')).toEqual(theme_colors('forest', 'blue'));
  });

  const cases = THEME_PRESETS.flatMap((preset) => ACCENTS.map((accent) => [preset.id, accent.id] as const));

  it.each(cases)('%s under %s: every token is a lower-case hex colour and text reads', (themeId, accent) => {
    const colors = theme_colors(themeId, accent);
    expect(Object.keys(colors)).toEqual([...COLOR_TOKENS]);
    for (const value of Object.values(colors)) expect(value).toMatch(/^#[0-9a-f]{6}$/);
    for (const surface of SURFACES) expect(contrast_ratio(colors.text, colors[surface])).toBeGreaterThanOrEqual(4.5);
    for (const stage of ['stagePlan', 'stageCode', 'stageChecks', 'stageReview', 'stageWaiting', 'stageClaude'] as const) {
      expect(contrast_ratio(colors[stage], '#ffffff')).toBeGreaterThanOrEqual(4.5);
    }
    if (accent !== 'ink') expect(contrast_ratio(colors.accent, colors.bg)).toBeGreaterThanOrEqual(4.5);
  });
});

describe('derive_theme_colors fallbacks', () => {
  const base = THEME_PRESETS.find((p) => p.id === 'graphite') as ThemePreset;
  // Pages on which not even the far end reads at 4.5 (white on #777777, black on #222222).
  const flat = (appearance: 'dark' | 'light', grey: string): ThemePreset => ({
    ...base,
    appearance,
    palette: { ...base.palette, bg: grey, panel: grey, select: grey, text: grey, muted: grey },
  });

  it.each([
    ['dark', '#777777', '#ffffff'],
    ['light', '#222222', '#000000'],
  ] as const)('in a %s theme an unreadable text becomes the far end', (appearance, grey, fallback) => {
    expect(derive_theme_colors(flat(appearance, grey), 'ink').text).toBe(fallback);
  });

  it('repairs stage colours towards black whatever the appearance', () => {
    const preset = { ...base, overrides: {} };
    const colors = derive_theme_colors(preset, 'ink');
    expect(colors.stagePlan).toBe('#4b5563');
    expect(contrast_ratio(colors.stageWaiting, '#ffffff')).toBeGreaterThanOrEqual(4.5);
    expect(colors.stageWaiting).not.toBe('#a67a1f');
  });
});

describe('chat colours', () => {
  it.each([
    ['light', '#0d0d0d', '#ffffff', '#f0f0f2'],
    ['forest', '#d9f2e3', '#0d0d0d', undefined],
  ])('gives %s its own user bubble', (themeId, bubble, userText, agentBubble) => {
    const chat = chat_colours(themeId);
    expect(chat.userBubble).toBe(bubble);
    expect(chat.userText).toBe(userText);
    if (agentBubble) expect(chat.agentBubble).toBe(agentBubble);
    expect(chat.avatarBase).toBe(theme_colors(themeId).bg);
  });

  it.each(THEME_PRESETS.map((p) => p.id))('keeps the bubbles of %s readable', (themeId) => {
    const chat = chat_colours(themeId);
    expect(contrast_ratio(chat.userText, chat.userBubble)).toBeGreaterThanOrEqual(4.5);
    expect(contrast_ratio(chat.agentText, chat.agentBubble)).toBeGreaterThanOrEqual(4.5);
  });

  it('tints an avatar circle from the page towards the skin', () => {
    expect(avatar_tint('#5FD49A', 'dark')).toBe('#1e3d2e');
    expect(avatar_tint('#5FD49A', 'light')).toBe('#dff6eb');
    expect(avatar_tint('#5FD49A', 'dark', '#000000')).toBe('#152f22');
  });
});
