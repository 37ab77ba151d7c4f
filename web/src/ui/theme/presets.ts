export type Appearance = 'dark' | 'light';

export interface ThemePalette {
  bg: string;
  panel: string;
  line: string;
  select: string;
  text: string;
  muted: string;
  run: string;
  wait: string;
  waitBg: string;
  waitLine: string;
  done: string;
  fail: string;
  highlight?: string;
  runFill?: string;
  waitFill?: string;
  doneFill?: string;
}

export interface ThemePreset {
  id: string;
  name: string;
  kind: string;
  appearance: Appearance;
  palette: ThemePalette;
  overrides?: Partial<Record<string, string>>;
}

type Row = [id: string, name: string, kind: string, appearance: Appearance, ...colours: string[]];

// Columns: bg, panel, line, select, text, muted, run, wait, waitBg, waitLine, done, fail,
// highlight, runFill, waitFill, doneFill ("-" where a preset has none).
const ROWS: Row[] = [
  ['graphite', 'Graphite', 'dark, neutral', 'dark', '#0E0F11', '#16171A', '#26282D', '#1F2125', '#E8E8EA', '#9A9CA3', '#6EA8FE', '#F5B547', '#2A2212', '#5C4520', '#4ADE80', '#F87171', '-', '-', '-', '-'],
  ['midnight', 'Midnight', 'dark', 'dark', '#0A0F1E', '#111A30', '#1F2A45', '#18243F', '#E6EAF5', '#9AA6C2', '#8AB4FF', '#FFC266', '#2A2414', '#5E4A1F', '#5EE0A0', '#FF8A8A', '#8AB4FF', '-', '-', '-'],
  ['ember', 'Ember', 'dark, warm', 'dark', '#14100D', '#1D1713', '#33291F', '#2A2119', '#F2E9E1', '#B3A596', '#7FB2FF', '#F5B547', '#2E2312', '#61481C', '#7BD88F', '#FF8B7A', '#F59E5B', '-', '-', '-'],
  ['forest', 'Forest', 'dark, green · default', 'dark', '#0C1310', '#131D18', '#223229', '#1A2922', '#E3EEE7', '#97AC9F', '#7EB6FF', '#F2C14E', '#29260F', '#5A4F1C', '#74DD6E', '#FF8C82', '#5FD49A', '-', '-', '-'],
  ['dusk', 'Dusk', 'dark, soft', 'dark', '#161A20', '#1E232B', '#2C333D', '#262C35', '#E6E9EE', '#9AA3AF', '#86B4F0', '#F0B65E', '#2B2418', '#5C4826', '#6DD3A0', '#F08C84', '#86B4F0', '-', '-', '-'],
  ['cloud', 'Cloud', 'light, soft', 'light', '#F6F4EE', '#FFFEFA', '#E2DED3', '#ECE8DD', '#1F2A24', '#5C6862', '#1F55D0', '#8A5500', '#FFF1C7', '#F0CF7A', '#0F7A36', '#C2362B', '#2E9D68', '#2F7CF6', '#BE8700', '#12A044'],
  ['daylight', 'Daylight', 'light', 'light', '#FFFFFF', '#F5F5F6', '#E2E3E6', '#ECEDF0', '#18191B', '#5D6068', '#1F55D0', '#8A5500', '#FFF1C7', '#F0CF7A', '#0F7A36', '#C2271C', '-', '#2F7CF6', '#BE8700', '#12A044'],
  ['paper', 'Paper', 'light, warm', 'light', '#F7F5EF', '#EEEBE3', '#DCD7CB', '#E6E2D7', '#1E1C18', '#5E5A50', '#1F55D0', '#8A5500', '#FBECC2', '#EBCB7C', '#0F7A36', '#B42318', '#C8902A', '#2F7CF6', '#BE7700', '#12A044'],
  ['contrast', 'High contrast', 'dark, accessible', 'dark', '#000000', '#0A0A0A', '#5C5C5C', '#1F1F1F', '#FFFFFF', '#D6D6D6', '#7CC4FF', '#FFD400', '#262000', '#FFD400', '#3DFF8B', '#FF6B6B', '#FFD400', '-', '-', '-'],
  ['light', 'Light', 'light, plain', 'light', '#FFFFFF', '#FFFFFF', '#E8E8EB', '#EDEDF0', '#0D0D0D', '#606066', '#1F55D0', '#8A5500', '#FFF4D1', '#F0CF7A', '#0F7A36', '#C62828', '#2563EB', '#2F7CF6', '#BE8700', '#12A044'],
];

const PALETTE_KEYS = ['bg', 'panel', 'line', 'select', 'text', 'muted', 'run', 'wait', 'waitBg', 'waitLine', 'done', 'fail', 'highlight', 'runFill', 'waitFill', 'doneFill'] as const;

function preset_of([id, name, kind, appearance, ...colours]: Row): ThemePreset {
  const palette: Record<string, string> = {};
  PALETTE_KEYS.forEach((key, i) => {
    const value = colours[i];
    if (value !== undefined && value !== '-') palette[key] = value;
  });
  const preset: ThemePreset = { id, name, kind, appearance, palette: palette as unknown as ThemePalette };
  if (id === 'light') preset.overrides = { bgSidebar: '#F7F7F8', bgSunken: '#F4F4F5', bgHover: '#F0F0F2' };
  return preset;
}

/** In display order. */
export const THEME_PRESETS: readonly ThemePreset[] = ROWS.map(preset_of);

export const DEFAULT_DARK_THEME = 'forest';
/** What a document without a theme attribute shows when the system is light. */
export const FALLBACK_LIGHT_THEME = 'cloud';

const BY_ID = new Map(THEME_PRESETS.map((preset) => [preset.id, preset]));

export function find_preset(id: string): ThemePreset | undefined {
  return BY_ID.get(id);
}

/** An unknown id shows the default theme. */
export function resolve_theme_id(id: string): string {
  return BY_ID.has(id) ? id : DEFAULT_DARK_THEME;
}

export function preset_of_id(id: string): ThemePreset {
  return BY_ID.get(resolve_theme_id(id)) as ThemePreset;
}

export const ACCENT_IDS = ['ink', 'blue', 'violet', 'green', 'orange', 'pink'] as const;
export type AccentId = (typeof ACCENT_IDS)[number];

export interface AccentSpec {
  id: AccentId;
  name: string;
  swatch: string;
  /** Colour and on-accent ink per appearance; none for ink, which follows the theme's text. */
  dark?: { colour: string; ink: string };
  light?: { colour: string; ink: string };
}

export const ACCENTS: readonly AccentSpec[] = [
  { id: 'ink', name: 'Ink', swatch: '#E8E8EA' },
  { id: 'blue', name: 'Blue', swatch: '#4F8CFF', dark: { colour: '#4F8CFF', ink: '#050B1A' }, light: { colour: '#2F6FEB', ink: '#FFFFFF' } },
  { id: 'violet', name: 'Violet', swatch: '#8B6CFF', dark: { colour: '#8B6CFF', ink: '#0D0820' }, light: { colour: '#6B4FD8', ink: '#FFFFFF' } },
  { id: 'green', name: 'Green', swatch: '#2FB872', dark: { colour: '#2FB872', ink: '#06150D' }, light: { colour: '#17804A', ink: '#FFFFFF' } },
  { id: 'orange', name: 'Orange', swatch: '#F08A3C', dark: { colour: '#F08A3C', ink: '#1A0D03' }, light: { colour: '#B5520F', ink: '#FFFFFF' } },
  { id: 'pink', name: 'Pink', swatch: '#EC5FA0', dark: { colour: '#EC5FA0', ink: '#1A0610' }, light: { colour: '#C0306F', ink: '#FFFFFF' } },
];

export interface AppearanceColours {
  claude: string;
  other: string;
  syntax: readonly [keyword: string, string: string, number: string, fn: string, type: string];
  series: readonly [string, string, string, string, string, string, string];
}

export const APPEARANCE_COLOURS: Record<Appearance, AppearanceColours> = {
  dark: {
    claude: '#C4B5FD',
    other: '#7DD3C0',
    syntax: ['#C4B5FD', '#86EFAC', '#FDBA74', '#9CC2FF', '#F0ABFC'],
    series: ['#3987e5', '#d95926', '#199e70', '#c98500', '#d55181', '#9085e9', '#6b7383'],
  },
  light: {
    claude: '#6D4AE8',
    other: '#0F766E',
    syntax: ['#7C3AED', '#15803D', '#B45309', '#1D4ED8', '#BE185D'],
    series: ['#2a78d6', '#eb6834', '#1baf7a', '#eda100', '#e87ba4', '#4a3aa7', '#9aa1ad'],
  },
};

export const STAGE_COLOURS = {
  stagePlan: '#4B5563',
  stageCode: '#3B6FD9',
  stageChecks: '#2F8F5B',
  stageReview: '#7C5CCF',
  stageWaiting: '#A67A1F',
  stageClaude: '#7C5CCF',
} as const;
