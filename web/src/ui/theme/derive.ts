import { ensure_contrast, is_dark_colour, mix_colours } from './colour';
import {
  ACCENTS,
  APPEARANCE_COLOURS,
  STAGE_COLOURS,
  preset_of_id,
  type AccentId,
  type Appearance,
  type ThemePreset,
} from './presets';

/** The colour tokens in the order the tokens sheet writes them. */
export const COLOR_TOKENS = [
  'bg', 'bgRaised', 'bgSunken', 'bgSidebar', 'bgOverlay', 'bgHover', 'bgSelected', 'selection',
  'border', 'borderRaised', 'borderStrong', 'text', 'textSoft', 'textMuted', 'textSubtle', 'link',
  'accent', 'onAccent', 'focus', 'success', 'warning', 'danger', 'info', 'successFill', 'warningFill',
  'infoFill', 'successBg', 'warningBg', 'dangerBg', 'infoBg', 'successBorder', 'warningBorder',
  'dangerBorder', 'infoBorder', 'modelLocal', 'modelClaude', 'modelOther', 'modelLocalBg',
  'modelClaudeBg', 'modelOtherBg', 'diffAddBg', 'diffDelBg', 'diffAddGutter', 'diffDelGutter',
  'syntaxKeyword', 'syntaxString', 'syntaxNumber', 'syntaxFunction', 'syntaxType', 'stagePlan',
  'stageCode', 'stageChecks', 'stageReview', 'stageWaiting', 'stageClaude', 'onStage', 'series1',
  'series2', 'series3', 'series4', 'series5', 'series6', 'seriesOther',
] as const;

export type ColorToken = (typeof COLOR_TOKENS)[number];
export type ThemeColors = Readonly<Record<ColorToken, string>>;

export interface ChatColours {
  userBubble: string;
  userText: string;
  agentBubble: string;
  agentText: string;
  avatarBase: string;
}

interface AccentPair {
  accent: string;
  onAccent: string;
}

/** The accent and its on-accent ink for a theme whose surfaces are already known. */
export function accent_colours(
  accent: AccentId,
  appearance: Appearance,
  surfaces: { text: string; bg: string; bgRaised: string; bgSunken: string; bgSidebar: string },
): AccentPair {
  const spec = ACCENTS.find((a) => a.id === accent)?.[appearance];
  if (!spec) return { accent: surfaces.text, onAccent: surfaces.bg };
  const away = appearance === 'dark' ? '#ffffff' : '#000000';
  const { bg, bgRaised, bgSunken, bgSidebar } = surfaces;
  return {
    accent: ensure_contrast(spec.colour, [bg, bgRaised, bgSunken, bgSidebar, spec.ink], 4.5, away),
    onAccent: spec.ink,
  };
}

export function derive_theme_colors(preset: ThemePreset, accent: AccentId): ThemeColors {
  const p = preset.palette;
  const o = preset.overrides ?? {};
  const dark = preset.appearance === 'dark';
  const away = dark ? '#ffffff' : '#000000';
  const pick = (dk: number, lt: number) => (dark ? dk : lt);
  const take = (name: string, derived: () => string) => o[name] ?? derived();
  const ensure = (colour: string, backgrounds: string[], ratio = 4.5) => ensure_contrast(colour, backgrounds, ratio, away);

  const bg = take('bg', () => p.bg);
  const tint = (x: string, t: number) => mix_colours(bg, x, t);
  const bgRaised = take('bgRaised', () => p.panel);
  const bgSelected = take('bgSelected', () => p.select);
  const bgSidebar = take('bgSidebar', () => mix_colours(bg, bgRaised, pick(0.45, 0.5)));
  const bgSunken = take('bgSunken', () => (dark ? mix_colours(bg, '#000000', 0.2) : mix_colours(bg, bgRaised, 0.55)));
  const bgHover = take('bgHover', () => mix_colours(bgSelected, p.text, pick(0.03, 0.04)));
  const bgOverlay = take('bgOverlay', () => (dark ? mix_colours(bgRaised, p.text, 0.02) : bg));
  const border = take('border', () => p.line);
  const borderRaised = take('borderRaised', () => mix_colours(border, p.text, 0.08));
  const surfaces = [bg, bgRaised, bgSidebar, bgSunken, bgSelected, bgHover, bgOverlay];
  const panels = [bg, bgRaised, bgSidebar];

  const text = take('text', () => ensure(p.text, surfaces));

  const successFill = take('successFill', () => ensure(p.doneFill ?? p.done, panels, 3));
  const warningFill = take('warningFill', () => ensure(p.waitFill ?? p.wait, panels, 3));
  const infoFill = take('infoFill', () => ensure(p.runFill ?? p.run, panels, 3));

  const successBg = take('successBg', () => tint(successFill, 0.1));
  const warningBg = take('warningBg', () => p.waitBg);
  const dangerBg = take('dangerBg', () => tint(p.fail, pick(0.12, 0.08)));
  const infoBg = take('infoBg', () => tint(infoFill, pick(0.14, 0.08)));

  const shared = APPEARANCE_COLOURS[preset.appearance];
  const local = mix_colours(p.run, p.text, pick(0.35, 0.2));
  const modelLocalBg = take('modelLocalBg', () => tint(local, pick(0.16, 0.1)));
  const modelClaudeBg = take('modelClaudeBg', () => tint(shared.claude, pick(0.16, 0.1)));
  const modelOtherBg = take('modelOtherBg', () => tint(shared.other, pick(0.14, 0.1)));

  const diffAddBg = take('diffAddBg', () => tint(p.done, 0.1));
  const diffDelBg = take('diffDelBg', () => tint(p.fail, pick(0.12, 0.08)));
  const diffAddGutter = take('diffAddGutter', () => tint(p.done, pick(0.22, 0.18)));
  const diffDelGutter = take('diffDelGutter', () => tint(p.fail, pick(0.22, 0.16)));

  const pair = accent_colours(accent, preset.appearance, { text, bg, bgRaised, bgSunken, bgSidebar });
  const accentColour = take('accent', () => pair.accent);
  const onAccent = take('onAccent', () => pair.onAccent);
  const selectionBase = accent === 'ink' ? (p.highlight ?? p.run) : accentColour;
  const selection = take('selection', () => tint(selectionBase, pick(0.42, 0.3)));

  const stage = Object.fromEntries(
    Object.entries(STAGE_COLOURS).map(([name, colour]) => [
      name,
      take(name, () => ensure_contrast(colour, ['#ffffff'], 4.5, '#000000')),
    ]),
  ) as Record<keyof typeof STAGE_COLOURS, string>;

  const code = [bgSunken, bgRaised, bgSelected, diffAddBg, diffDelBg];
  const [keyword, string, number, fn, type] = shared.syntax;
  const [s1, s2, s3, s4, s5, s6, other] = shared.series;

  const colors: Record<ColorToken, string> = {
    bg,
    bgRaised,
    bgSunken,
    bgSidebar,
    bgOverlay,
    bgHover,
    bgSelected,
    selection,
    border,
    borderRaised,
    borderStrong: take('borderStrong', () => ensure(mix_colours(border, p.text, 0.15), panels, 3)),
    text,
    textSoft: take('textSoft', () => ensure(mix_colours(p.muted, p.text, 0.5), surfaces)),
    textMuted: take('textMuted', () =>
      ensure(p.muted, [...surfaces, infoBg, warningBg, successBg, dangerBg, diffAddGutter, diffDelGutter]),
    ),
    textSubtle: take('textSubtle', () => ensure(mix_colours(p.muted, bg, 0.12), surfaces)),
    link: take('link', () => ensure(local, surfaces)),
    accent: accentColour,
    onAccent,
    focus: take('focus', () => accentColour),
    success: take('success', () => ensure(p.done, [...surfaces, successBg])),
    warning: take('warning', () => ensure(p.wait, [...surfaces, warningBg])),
    danger: take('danger', () => ensure(p.fail, [...surfaces, dangerBg])),
    info: take('info', () => ensure(p.run, [...surfaces, infoBg])),
    successFill,
    warningFill,
    infoFill,
    successBg,
    warningBg,
    dangerBg,
    infoBg,
    successBorder: take('successBorder', () => tint(successFill, 0.3)),
    warningBorder: take('warningBorder', () => p.waitLine),
    dangerBorder: take('dangerBorder', () => tint(p.fail, 0.3)),
    infoBorder: take('infoBorder', () => tint(infoFill, 0.3)),
    modelLocal: take('modelLocal', () => ensure(local, [...surfaces, ...code, modelLocalBg])),
    modelClaude: take('modelClaude', () => ensure(shared.claude, [...surfaces, ...code, modelClaudeBg])),
    modelOther: take('modelOther', () => ensure(shared.other, [...surfaces, ...code, modelOtherBg])),
    modelLocalBg,
    modelClaudeBg,
    modelOtherBg,
    diffAddBg,
    diffDelBg,
    diffAddGutter,
    diffDelGutter,
    syntaxKeyword: take('syntaxKeyword', () => ensure(keyword, code)),
    syntaxString: take('syntaxString', () => ensure(string, code)),
    syntaxNumber: take('syntaxNumber', () => ensure(number, code)),
    syntaxFunction: take('syntaxFunction', () => ensure(fn, code)),
    syntaxType: take('syntaxType', () => ensure(type, code)),
    ...stage,
    onStage: take('onStage', () => '#ffffff'),
    series1: s1,
    series2: s2,
    series3: s3,
    series4: s4,
    series5: s5,
    series6: s6,
    seriesOther: other,
  };
  for (const name of COLOR_TOKENS) colors[name] = colors[name].toLowerCase();
  return colors;
}

// Each set is worked out on first use: the page starts with one theme, not all of them.
const COLOUR_SETS = new Map<string, ThemeColors>();

/** The colours of a theme under an accent; an unknown theme id gives the default theme's. */
export function theme_colors(themeId: string, accent: AccentId = 'ink'): ThemeColors {
  const preset = preset_of_id(themeId);
  const key = `${preset.id}:${accent}`;
  let colors = COLOUR_SETS.get(key);
  if (!colors) {
    colors = derive_theme_colors(preset, accent);
    COLOUR_SETS.set(key, colors);
  }
  return colors;
}

export function chat_colours(themeId: string): ChatColours {
  const preset = preset_of_id(themeId);
  const c = theme_colors(preset.id);
  const dark = preset.appearance === 'dark';
  const userBubble =
    preset.id === 'light' ? '#0d0d0d'
    : preset.id === 'forest' ? '#d9f2e3'
    : dark ? mix_colours(c.bgRaised, c.text, 0.85)
    : mix_colours(c.bg, c.text, 0.92);
  const agentBubble =
    preset.id === 'light' ? '#f0f0f2' : dark ? mix_colours(c.bg, c.bgSelected, 0.9) : mix_colours(c.bg, c.bgHover, 1);
  const userInk = is_dark_colour(userBubble) ? '#ffffff' : '#0d0d0d';
  const userAway = is_dark_colour(userBubble) ? '#ffffff' : '#000000';
  return {
    userBubble,
    userText: ensure_contrast(userInk, [userBubble], 4.5, userAway),
    agentBubble,
    agentText: ensure_contrast(c.text, [agentBubble], 4.5, dark ? '#ffffff' : '#000000'),
    avatarBase: c.bg,
  };
}

/** The circle behind a pet's sprite: the page tinted a little towards the skin. */
export function avatar_tint(skin: string, appearance: Appearance, background?: string): string {
  const base = background ?? (appearance === 'dark' ? '#0c1310' : '#ffffff');
  return mix_colours(base, skin, appearance === 'dark' ? 0.22 : 0.2);
}
