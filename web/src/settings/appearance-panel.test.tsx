import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ThemeProvider } from '../ui/theme';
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

  it('chooses which vantrels live and turns liveliness off with them', () => {
    show();
    const where = within(screen.getByRole('radiogroup', { name: 'Where the vantrels live' }));
    expect(where.getByRole('radio', { name: /All of them/ })).toBeChecked();
    expect(where.getByRole('radio', { name: /Roam free/ })).toBeDisabled();
    fireEvent.click(where.getByRole('radio', { name: /Just one/ }));
    fireEvent.click(group('How lively they are').getByRole('radio', { name: /Playful/ }));
    fireEvent.click(group('In the chat style').getByRole('radio', { name: /Can hop out/ }));
    expect(stored()).toMatchObject({ vantrels: 'one', lively: 'playful', hop: true });
    fireEvent.click(where.getByRole('radio', { name: /^Off/ }));
    expect(group('How lively they are').getByRole('radio', { name: /Calm/ })).toBeDisabled();
    expect(group('In the chat style').getByRole('radio', { name: /Can hop out/ })).toBeDisabled();
    expect(group('In the chat style').getByRole('radio', { name: /Stay in their avatars/ })).toBeEnabled();
  });

  it('saves a changed name cleaned up on Enter or on leaving, and nothing when unchanged', () => {
    show();
    const name = group('Your vantrel').getByRole('textbox', { name: 'Name' });
    expect(name).toHaveAttribute('maxLength', '24');
    fireEvent.blur(name);
    expect(stored().petName).toBeUndefined();
    fireEvent.change(name, { target: { value: '  Mister\t\tPip  ' } });
    fireEvent.keyDown(name, { key: 'Enter' });
    expect(stored().petName).toBe('Mister Pip');
    expect(name).toHaveValue('Mister Pip');
    fireEvent.change(name, { target: { value: '   ' } });
    fireEvent.blur(name);
    expect(stored().petName).toBe('Vantrel');
  });

  it('picks a skin and an accessory from grids of sprites drawn in the other choice', () => {
    show();
    const looks = group('Your vantrel');
    fireEvent.click(looks.getByRole('radio', { name: 'Crown accessory' }));
    const skins = within(looks.getByRole('radiogroup', { name: 'Skin' }));
    expect(skins.getAllByRole('radio')).toHaveLength(10);
    for (const svg of looks.getByRole('radiogroup', { name: 'Skin' }).querySelectorAll('svg')) {
      expect(svg).toHaveAttribute('data-accessory', 'crown');
      expect(svg).toHaveAttribute('width', '32');
    }
    fireEvent.click(skins.getByRole('radio', { name: 'Sun skin' }));
    expect(stored()).toMatchObject({ petSkin: 'sun', petAccessory: 'crown' });
    const accessories = looks.getByRole('radiogroup', { name: 'Accessory' }).querySelectorAll('svg');
    expect(accessories).toHaveLength(12);
    expect([...accessories].every((svg) => svg.getAttribute('data-skin') === 'sun')).toBe(true);
  });

  it('shows the working mascot beside its switch only while it is on', () => {
    const { container } = show();
    const mascot = () => container.querySelector('.appearance__check .v-vantrel');
    expect(mascot()).toHaveAttribute('data-mood', 'working');
    expect(mascot()!.querySelector('svg')).toHaveAttribute('width', '22');
    fireEvent.click(screen.getByRole('checkbox', { name: /Show the vantrel and its verbs/ }));
    expect(mascot()).toBeNull();
  });
});
