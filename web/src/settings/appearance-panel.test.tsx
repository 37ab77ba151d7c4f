import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ThemeProvider } from '../frame/theme';
import { AppearancePanel } from './appearance-panel';

let systemLight = false;
beforeEach(() => {
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: query === '(prefers-color-scheme: light)' && systemLight,
    addEventListener: () => {},
    removeEventListener: () => {},
  }));
});
afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
  systemLight = false;
});

const show = () =>
  render(
    <ThemeProvider>
      <AppearancePanel />
    </ThemeProvider>,
  );
const group = (name: string) => within(screen.getByRole('group', { name }));
const stored = () => JSON.parse(localStorage.getItem('vantrel.appearance') ?? '{}');

describe('AppearancePanel', () => {
  it('turns following off when a theme of the other kind is chosen, and shows it', () => {
    systemLight = true;
    show();
    expect(screen.getByText(/Dark: Forest · Light: Light\. Picking a theme sets the one for its kind/)).toBeInTheDocument();
    expect(group('Quick theme').getByRole('radio', { name: /Match system/ })).toBeChecked();
    fireEvent.click(group('Theme').getByRole('radio', { name: /Midnight/ }));
    expect(group('Theme').getByRole('radio', { name: /Midnight/ })).toBeChecked();
    expect(stored()).toMatchObject({ dark: 'midnight', appearance: 'dark', followSystem: false });
    expect(document.documentElement.dataset.theme).toBe('midnight');
    expect(screen.queryByText(/Picking a theme sets/)).toBeNull();
  });

  it('keeps following when the chosen theme is of the kind the system shows', () => {
    systemLight = true;
    show();
    fireEvent.click(group('Theme').getByRole('radio', { name: /Paper/ }));
    expect(stored()).toMatchObject({ light: 'paper', followSystem: true });
    expect(screen.getByText(/Light: Paper\./)).toBeInTheDocument();
  });

  it.each([
    [/^Light/, { followSystem: false, light: 'light', appearance: 'light' }, 'light'],
    [/^Forest/, { followSystem: false, dark: 'forest', appearance: 'dark' }, 'forest'],
  ])('sets the quick theme %s', (name, prefs, theme) => {
    show();
    fireEvent.click(group('Quick theme').getByRole('radio', { name }));
    expect(stored()).toMatchObject(prefs);
    expect(group('Quick theme').getByRole('radio', { name })).toBeChecked();
    expect(document.documentElement.dataset.theme).toBe(theme);
  });

  it('stores the layout choice and marks it as chosen', () => {
    show();
    expect(group('Layout').getByRole('radio', { name: /Chat style/ })).toBeChecked();
    fireEvent.click(group('Layout').getByRole('radio', { name: /Standard/ }));
    expect(stored().layout).toBe('standard');
    expect(localStorage.getItem('vantrel.layout-chosen')).toBe('1');
  });

  it('picks an accent by its name and toggles the other preferences', () => {
    show();
    fireEvent.click(group('Accent').getByRole('radio', { name: 'Violet' }));
    expect(document.documentElement.dataset.accent).toBe('violet');
    fireEvent.click(screen.getByRole('checkbox', { name: 'Reduce motion' }));
    fireEvent.click(screen.getByRole('checkbox', { name: /Show the model's thinking/ }));
    expect(stored()).toMatchObject({ accent: 'violet', reduceMotion: true, showThinking: false });
    expect(document.documentElement.dataset.motion).toBe('off');
  });
});
