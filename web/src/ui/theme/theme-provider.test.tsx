import { act, render, renderHook, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ThemeProvider, useAppPrefs, useTheme } from './theme-provider';
import { TokensStyle } from './tokens-style';

// jsdom has no matchMedia; this one answers from a table and can fire changes.
const media = new Map<string, { matches: boolean; listeners: Set<() => void> }>();
function set_media(query: string, matches: boolean) {
  const entry = media.get(query) ?? { matches, listeners: new Set() };
  entry.matches = matches;
  media.set(query, entry);
  entry.listeners.forEach((fire) => fire());
}

beforeEach(() => {
  vi.stubGlobal('matchMedia', (query: string) => {
    const entry = media.get(query) ?? { matches: false, listeners: new Set<() => void>() };
    media.set(query, entry);
    return {
      get matches() {
        return entry.matches;
      },
      addEventListener: (_: string, fire: () => void) => entry.listeners.add(fire),
      removeEventListener: (_: string, fire: () => void) => entry.listeners.delete(fire),
    };
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  media.clear();
  localStorage.clear();
  for (const name of ['theme', 'appearance', 'accent', 'motion', 'mascot', 'layout']) delete document.documentElement.dataset[name];
});

const wrapper = ({ children }: { children: ReactNode }) => <ThemeProvider>{children}</ThemeProvider>;
const root = document.documentElement;

describe('ThemeProvider', () => {
  it('follows the system into the light theme, and choosing a dark preset then shows it', () => {
    set_media('(prefers-color-scheme: light)', true);
    const { result } = renderHook(() => useTheme(), { wrapper });
    expect(result.current.theme).toBe('light');
    expect(root.dataset.appearance).toBe('light');

    act(() => result.current.update({ followSystem: false }));
    act(() => result.current.setTheme('midnight'));
    expect(result.current.theme).toBe('midnight');
    expect(result.current.prefs).toMatchObject({ dark: 'midnight', appearance: 'dark', light: 'light' });
    expect(root.dataset.theme).toBe('midnight');
  });

  it('switches live when the system appearance changes', () => {
    const { result } = renderHook(() => useTheme(), { wrapper });
    expect(result.current.theme).toBe('forest');
    act(() => set_media('(prefers-color-scheme: light)', true));
    expect(result.current.theme).toBe('light');
  });

  it('shows forest for a stored dark theme that names no preset', () => {
    localStorage.setItem('vantrel.appearance', JSON.stringify({ dark: 'neon', followSystem: false }));
    const { result } = renderHook(() => useTheme(), { wrapper });
    expect(result.current.theme).toBe('forest');
    expect(root.dataset.theme).toBe('forest');
  });

  it('writes the document attributes and stores each change', () => {
    const { result } = renderHook(() => useTheme(), { wrapper });
    expect(root.dataset).toMatchObject({ accent: 'ink', motion: 'on', mascot: 'on', layout: 'chat' });

    act(() => result.current.update({ accent: 'pink', reduceMotion: true, mascot: false, layout: 'standard' }));
    expect(root.dataset).toMatchObject({ accent: 'pink', motion: 'off', mascot: 'off' });
    expect(root.dataset.layout).toBeUndefined();
    expect(result.current.colors.accent).not.toBe(result.current.colors.text);
    expect(localStorage.getItem('vantrel.layout-chosen')).toBe('1');
    expect(JSON.parse(localStorage.getItem('vantrel.appearance') ?? '{}')).toMatchObject({ accent: 'pink', layout: 'standard' });
  });

  it('turns motion off when the system asks, without touching the preference', () => {
    set_media('(prefers-reduced-motion: reduce)', true);
    const { result } = renderHook(() => useTheme(), { wrapper });
    expect(result.current.motion).toBe(false);
    expect(root.dataset.motion).toBe('on');
  });

  it('keeps working when storage refuses writes', () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    const { result } = renderHook(() => useTheme(), { wrapper });
    act(() => result.current.update({ accent: 'green' }));
    expect(result.current.accent).toBe('green');
    setItem.mockRestore();
  });
});

describe('outside a provider', () => {
  it('refuses useTheme and gives preference readers the standard layout', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => renderHook(() => useTheme())).toThrow('useTheme must be used inside <ThemeProvider>');
    expect(renderHook(() => useAppPrefs()).result.current.layout).toBe('standard');
  });
});

describe('TokensStyle', () => {
  it('mounts the tokens sheet as the vantrel-tokens style element', () => {
    render(<TokensStyle />);
    const style = document.getElementById('vantrel-tokens');
    expect(style?.tagName).toBe('STYLE');
    expect(style?.textContent).toContain(":root[data-theme='paper'] {");
    expect(screen.queryByText('Vantrel')).toBeNull();
  });
});
