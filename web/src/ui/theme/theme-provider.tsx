import { createContext, useCallback, useContext, useLayoutEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';

import { theme_colors, type ThemeColors } from './derive';
import { DEFAULT_PREFS, read_app_prefs, write_app_prefs, type AppPrefs } from './prefs';
import { find_preset, resolve_theme_id, type AccentId, type Appearance } from './presets';

export interface ThemeValue {
  prefs: AppPrefs;
  theme: string;
  appearance: Appearance;
  accent: AccentId;
  colors: ThemeColors;
  /** False when the user or the system asks for reduced motion. */
  motion: boolean;
  mascot: boolean;
  setTheme: (id: string) => void;
  update: (change: Partial<AppPrefs>) => void;
}

const ThemeContext = createContext<ThemeValue | null>(null);

function media_flag(query: string) {
  const list = () => (typeof globalThis.matchMedia === 'function' ? globalThis.matchMedia(query) : null);
  const subscribe = (changed: () => void) => {
    const media = list();
    media?.addEventListener?.('change', changed);
    return () => media?.removeEventListener?.('change', changed);
  };
  const read = () => list()?.matches ?? false;
  return { subscribe, read };
}

const SYSTEM_LIGHT = media_flag('(prefers-color-scheme: light)');
const SYSTEM_STILL = media_flag('(prefers-reduced-motion: reduce)');

/** Resolves the preferences into the active theme: followed system, then the stored appearance. */
export function active_theme(prefs: AppPrefs, systemLight: boolean): { theme: string; appearance: Appearance } {
  const appearance: Appearance = prefs.followSystem ? (systemLight ? 'light' : 'dark') : prefs.appearance;
  return { appearance, theme: resolve_theme_id(appearance === 'light' ? prefs.light : prefs.dark) };
}

function write_document_attributes(value: ThemeValue) {
  const root = document.documentElement;
  root.dataset.theme = value.theme;
  root.dataset.appearance = value.appearance;
  root.dataset.accent = value.accent;
  root.dataset.motion = value.prefs.reduceMotion ? 'off' : 'on';
  root.dataset.mascot = value.mascot ? 'on' : 'off';
  if (value.prefs.layout === 'chat') root.dataset.layout = 'chat';
  else delete root.dataset.layout;
}

export function ThemeProvider({ children }: { children?: ReactNode }) {
  const [prefs, setPrefs] = useState(read_app_prefs);
  const systemLight = useSyncExternalStore(SYSTEM_LIGHT.subscribe, SYSTEM_LIGHT.read, () => false);
  const systemStill = useSyncExternalStore(SYSTEM_STILL.subscribe, SYSTEM_STILL.read, () => false);

  const update = useCallback((change: Partial<AppPrefs>) => {
    setPrefs((current) => {
      const next = { ...current, ...change };
      write_app_prefs(next, change);
      return next;
    });
  }, []);

  const setTheme = useCallback(
    (id: string) => {
      const preset = find_preset(id);
      if (!preset) return;
      update({ [preset.appearance]: id, appearance: preset.appearance });
    },
    [update],
  );

  const value = useMemo<ThemeValue>(() => {
    const { theme, appearance } = active_theme(prefs, systemLight);
    return {
      prefs,
      theme,
      appearance,
      accent: prefs.accent,
      colors: theme_colors(theme, prefs.accent),
      motion: !prefs.reduceMotion && !systemStill,
      mascot: prefs.mascot,
      setTheme,
      update,
    };
  }, [prefs, systemLight, systemStill, setTheme, update]);

  useLayoutEffect(() => write_document_attributes(value), [value]);

  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error('useTheme must be used inside <ThemeProvider>');
  return value;
}

const OUTSIDE_PREFS: AppPrefs = Object.freeze({ ...DEFAULT_PREFS, layout: 'standard' });

/** For readers that only need the preferences; outside a provider, the defaults in the standard layout. */
export function useAppPrefs(): AppPrefs {
  return useContext(ThemeContext)?.prefs ?? OUTSIDE_PREFS;
}
