import { describe, expect, it } from 'vitest';

import { contrast_ratio } from './colour';
import { theme_colors, type ColorToken } from './derive';
import { ACCENT_IDS, THEME_PRESETS } from './presets';

// Every foreground and background pair the components draw, with the ratio it needs:
// 4.5 for text, 3 for large text, controls and focus rings.
const TEXT_ON: readonly ColorToken[] = ['bg', 'bgRaised', 'bgSidebar', 'bgSunken'];
const PAIRS: readonly (readonly [ColorToken, ColorToken, number])[] = [
  ...(['text', 'textSoft', 'textMuted', 'link', 'success', 'warning', 'danger', 'info'] as const).flatMap((fg) =>
    TEXT_ON.map((bg) => [fg, bg, 4.5] as const),
  ),
  ['textMuted', 'bgHover', 4.5],
  ['text', 'bgSelected', 4.5],
  ['success', 'successBg', 4.5],
  ['warning', 'warningBg', 4.5],
  ['danger', 'dangerBg', 4.5],
  ['info', 'infoBg', 4.5],
  ['onAccent', 'accent', 4.5],
  ['accent', 'bg', 3],
  ['focus', 'bg', 3],
  ['focus', 'bgRaised', 3],
  ['borderStrong', 'bgRaised', 3],
  ...(['syntaxKeyword', 'syntaxString', 'syntaxNumber', 'syntaxFunction', 'syntaxType'] as const).flatMap((fg) =>
    (['bgSunken', 'bgRaised', 'diffAddBg', 'diffDelBg'] as const).map((bg) => [fg, bg, 4.5] as const),
  ),
  ...(['stagePlan', 'stageCode', 'stageChecks', 'stageReview', 'stageWaiting', 'stageClaude'] as const).map((bg) => ['onStage', bg, 4.5] as const),
  // Model chips carry the page colour on the model's colour.
  ['bg', 'modelLocal', 4.5],
  ['bg', 'modelClaude', 4.5],
  ['modelLocal', 'modelLocalBg', 4.5],
  ['modelClaude', 'modelClaudeBg', 4.5],
  ['modelOther', 'modelOtherBg', 4.5],
];

const CASES = THEME_PRESETS.flatMap((preset) => ACCENT_IDS.map((accent) => [preset.id, accent] as const));

describe('theme contrast', () => {
  it.each(CASES)('%s with the %s accent meets every pair', (theme, accent) => {
    const colors = theme_colors(theme, accent);
    const failing = PAIRS.filter(([fg, bg, need]) => contrast_ratio(colors[fg], colors[bg]) < need).map(
      ([fg, bg, need]) => `${fg} on ${bg}: ${contrast_ratio(colors[fg], colors[bg]).toFixed(2)} < ${need}`,
    );
    expect(failing).toEqual([]);
  });
});
