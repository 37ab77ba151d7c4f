import { read_local, read_local_json, write_local } from '../../store/local-storage';
import { ACCENT_IDS, DEFAULT_DARK_THEME, type AccentId, type Appearance } from './presets';

export const PET_SKINS = ['mint', 'violet', 'ember', 'sky', 'rose', 'sun', 'coral', 'teal', 'indigo', 'slate'] as const;
export const PET_ACCESSORIES = [
  'none', 'cap', 'beanie', 'tophat', 'party', 'crown', 'bow', 'flower', 'glasses', 'shades', 'headphones', 'scarf',
] as const;
export type PetSkin = (typeof PET_SKINS)[number];
export type PetAccessory = (typeof PET_ACCESSORIES)[number];
export type Layout = 'standard' | 'chat';

export interface AppPrefs {
  dark: string;
  light: string;
  appearance: Appearance;
  followSystem: boolean;
  accent: AccentId;
  reduceMotion: boolean;
  mascot: boolean;
  showThinking: boolean;
  vantrels: 'off' | 'one' | 'all';
  petName: string;
  petSkin: PetSkin;
  petAccessory: PetAccessory;
  layout: Layout;
  hop: boolean;
  lively: 'calm' | 'playful';
}

export const PREFS_KEY = 'vantrel.appearance';
export const LEGACY_THEME_KEY = 'vantrel.theme';
export const LAYOUT_CHOSEN_KEY = 'vantrel.layout-chosen';

export const DEFAULT_PREFS: AppPrefs = Object.freeze({
  dark: DEFAULT_DARK_THEME,
  light: 'light',
  appearance: 'dark',
  followSystem: true,
  accent: 'ink',
  reduceMotion: false,
  mascot: true,
  showThinking: true,
  vantrels: 'all',
  petName: 'Vantrel',
  petSkin: 'mint',
  petAccessory: 'none',
  layout: 'chat',
  hop: false,
  lively: 'calm',
});

const PET_NAME_MAX = 24;

export function sanitize_pet_name(name: unknown): string {
  if (typeof name !== 'string') return DEFAULT_PREFS.petName;
  const clean = name.replace(/\s+/g, ' ').trim().slice(0, PET_NAME_MAX).trim();
  return clean === '' ? DEFAULT_PREFS.petName : clean;
}

const LISTS = {
  appearance: ['dark', 'light'],
  accent: ACCENT_IDS,
  vantrels: ['off', 'one', 'all'],
  lively: ['calm', 'playful'],
  layout: ['standard', 'chat'],
  petSkin: PET_SKINS,
  petAccessory: PET_ACCESSORIES,
} as const satisfies Partial<Record<keyof AppPrefs, readonly string[]>>;
const TEXTS = ['dark', 'light'] as const;
const FLAGS = ['followSystem', 'reduceMotion', 'mascot', 'showThinking', 'hop'] as const;

/** Takes each stored field only when valid; every other field keeps its default. */
export function prefs_from_stored(stored: Record<string, unknown>): AppPrefs {
  const prefs: Record<string, unknown> = { ...DEFAULT_PREFS };
  for (const key of TEXTS) if (typeof stored[key] === 'string') prefs[key] = stored[key];
  for (const key of FLAGS) if (typeof stored[key] === 'boolean') prefs[key] = stored[key];
  for (const [key, list] of Object.entries(LISTS)) {
    const value = stored[key];
    if (typeof value === 'string' && (list as readonly string[]).includes(value)) prefs[key] = value;
  }
  if ('petName' in stored) prefs.petName = sanitize_pet_name(stored.petName);
  return prefs as unknown as AppPrefs;
}

export function read_app_prefs(): AppPrefs {
  try {
    const stored = read_local_json(PREFS_KEY);
    if (typeof stored === 'object' && stored !== null && !Array.isArray(stored)) {
      const prefs = prefs_from_stored(stored as Record<string, unknown>);
      // Until the user picks a layout, everyone starts in the chat layout.
      return read_local(LAYOUT_CHOSEN_KEY) === '1' ? prefs : { ...prefs, layout: DEFAULT_PREFS.layout };
    }
    const legacy = read_local(LEGACY_THEME_KEY);
    if (legacy === 'light') return { ...DEFAULT_PREFS, followSystem: false, appearance: 'light' };
    if (legacy === 'dark') return { ...DEFAULT_PREFS, followSystem: false };
    return { ...DEFAULT_PREFS };
  } catch {
    return { ...DEFAULT_PREFS };
  }
}

export function write_app_prefs(prefs: AppPrefs, change: Partial<AppPrefs>): void {
  if ('layout' in change) write_local(LAYOUT_CHOSEN_KEY, '1');
  write_local(PREFS_KEY, JSON.stringify(prefs));
}
