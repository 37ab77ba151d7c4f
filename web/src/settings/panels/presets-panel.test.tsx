import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { StoreProvider } from '../../store/hooks';
import { fake_client } from '../../store/fake-client';
import { VantrelStore } from '../../store/store';
import { PresetsPanel } from './presets-panel';

const SUB = { enabled: false, frontier: 'never', split: false, best_of: 1, max_depth: 2, max_parallel: 2, max_per_task: 8 };
const preset = (name: string, label: string, base: string, builtin: boolean, over = {}) => ({ name, label, description: '', base, tiers: 'off', subagents: SUB, builtin, ...over });

function mount(connected: string[], save?: (name: string, body: Record<string, unknown>) => unknown) {
  const list = {
    active: 'balanced',
    presets: [preset('balanced', 'Balanced', 'balanced', true), preset('frugal', 'Frugal', 'frugal', true), preset('nightly', 'Nightly', 'advisor', false)],
    cloud: { connected, main: connected[0] ?? null },
  };
  const client = fake_client({
    listPresets: () => list,
    savePreset:
      save ??
      ((name: string, body: Record<string, unknown>) => {
        list.presets = [...list.presets.filter((p) => p.name !== name), { ...preset(name, name, 'balanced', false), ...body }];
        return list;
      }),
  });
  render(
    <StoreProvider store={new VantrelStore(client)}>
      <PresetsPanel />
    </StoreProvider>,
  );
  return client;
}
const sent = (client: ReturnType<typeof fake_client>) => client.calls.filter(([n]) => n === 'savePreset').map(([, a]) => a);

describe('Presets panel', () => {
  it('adds a preset with its subagent settings and lists it as yours', async () => {
    const client = mount(['claude']);
    fireEvent.click(await screen.findByRole('button', { name: 'New preset' }));
    const form = screen.getByRole('form', { name: 'New preset' });
    fireEvent.change(within(form).getByLabelText('Name'), { target: { value: ' night2 ' } });
    fireEvent.change(within(form).getByLabelText('Label'), { target: { value: 'Night two' } });
    fireEvent.change(within(form).getByLabelText('Builds on'), { target: { value: 'frugal' } });
    fireEvent.click(within(form).getByRole('radio', { name: /^By tier/ }));
    fireEvent.click(within(form).getByRole('checkbox', { name: 'Coders may hand subtasks to subagents' }));
    fireEvent.change(within(form).getByLabelText('Subtasks may run on Claude or Codex'), { target: { value: 'hard' } });
    fireEvent.change(within(form).getByLabelText('At once (local models share one GPU)'), { target: { value: '3' } });
    fireEvent.click(within(form).getByRole('button', { name: 'Save preset' }));
    const item = await screen.findByRole('listitem', { name: 'Night two' });
    expect(within(item).getByText('Yours, on Frugal')).toBeTruthy();
    expect(sent(client)).toEqual([
      [
        'night2',
        {
          name: 'night2', label: 'Night two', description: '', base: 'frugal', tiers: 'cheapest',
          subagents: { enabled: true, split: false, frontier: 'hard', max_parallel: 3, max_depth: 2, max_per_task: 8, best_of: 1 },
        },
      ],
    ]);
  });

  it('edits one of yours under its own name', async () => {
    const client = mount(['claude']);
    fireEvent.click(await screen.findByRole('button', { name: 'Edit Nightly' }));
    const form = screen.getByRole('form', { name: 'Edit Nightly' });
    expect((within(form).getByLabelText('Name') as HTMLInputElement).disabled).toBe(true);
    expect((within(form).getByLabelText('Builds on') as HTMLSelectElement).value).toBe('advisor');
    fireEvent.change(within(form).getByLabelText('Description'), { target: { value: 'For overnight runs' } });
    fireEvent.click(within(form).getByRole('button', { name: 'Save preset' }));
    await screen.findByRole('button', { name: 'New preset' });
    expect(sent(client).map(([name, body]) => [name, (body as { description: string }).description])).toEqual([['nightly', 'For overnight runs']]);
  });

  it.each([
    ['Night', '2', 'Lowercase letters, digits, "_" and "-", starting with a letter (up to 32)', 'Name'],
    ['frugal', '2', 'That is a built-in preset; pick another name', 'Name'],
    ['nightly', '2', 'There is already a preset called “nightly”', 'Name'],
    ['fresh', '9', 'A whole number from 1 to 8', 'At once (local models share one GPU)'],
    ['fresh', '', 'A whole number from 1 to 8', 'At once (local models share one GPU)'],
  ])('refuses name %s with %s at once: %s', async (name, parallel, error, field) => {
    const client = mount(['claude']);
    fireEvent.click(await screen.findByRole('button', { name: 'New preset' }));
    const form = screen.getByRole('form', { name: 'New preset' });
    fireEvent.change(within(form).getByLabelText('Name'), { target: { value: name } });
    fireEvent.change(within(form).getByLabelText('At once (local models share one GPU)'), { target: { value: parallel } });
    fireEvent.click(within(form).getByRole('button', { name: 'Save preset' }));
    expect(within(form).getByText(error)).toBeTruthy();
    expect(within(form).getByLabelText(field).getAttribute('aria-invalid')).toBe('true');
    expect(sent(client)).toEqual([]);
  });

  it.each([
    [['claude'], 'offline', 'The fresh preset does not use Claude: tasks stay on local models until you pick another preset.'],
    [[], 'claude_only', 'Claude is off, so the fresh preset’s Claude steps are skipped and local models do the rest.'],
    [['codex'], 'balanced', 'Claude is off: Codex does the fresh preset’s cloud steps.'],
  ])('with %j connected, a preset on %s warns', async (connected, base, text) => {
    mount(connected);
    fireEvent.click(await screen.findByRole('button', { name: 'New preset' }));
    const form = screen.getByRole('form', { name: 'New preset' });
    fireEvent.change(within(form).getByLabelText('Name'), { target: { value: 'fresh' } });
    fireEvent.change(within(form).getByLabelText('Builds on'), { target: { value: base } });
    expect(within(form).getByText(text)).toBeTruthy();
  });

  it('without the clouds in the list, reads them from the Claude and Codex modes', async () => {
    const client = fake_client({
      listPresets: () => ({ active: 'balanced', presets: [] }),
      getClaude: () => ({ current: { mode: 'off' } }),
      getCodex: () => ({ current: { mode: 'off' } }),
    });
    render(
      <StoreProvider store={new VantrelStore(client)}>
        <PresetsPanel />
      </StoreProvider>,
    );
    fireEvent.click(await screen.findByRole('button', { name: 'New preset' }));
    const form = screen.getByRole('form', { name: 'New preset' });
    fireEvent.change(within(form).getByLabelText('Name'), { target: { value: 'fresh' } });
    fireEvent.change(within(form).getByLabelText('Builds on'), { target: { value: 'max_quality' } });
    expect(await within(form).findByText('Claude is off, so the fresh preset’s Claude steps are skipped and local models do the rest.')).toBeTruthy();
  });

  it('keeps the form and shows why when saving fails', async () => {
    mount(['claude'], () => {
      throw new Error('presets are read-only here');
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Copy Nightly' }));
    const form = screen.getByRole('form', { name: 'New preset' });
    expect((within(form).getByLabelText('Name') as HTMLInputElement).value).toBe('nightly-copy');
    fireEvent.click(within(form).getByRole('button', { name: 'Save preset' }));
    expect((await within(form).findByRole('alert')).textContent).toBe('presets are read-only here');
    expect((within(form).getByLabelText('Label') as HTMLInputElement).value).toBe('Nightly (copy)');
  });
});

describe('Preset editor focus', () => {
  // New preset leaves the page when the editor opens, and the editor's buttons leave when it closes.
  it.each([
    ['New preset', 'Cancel', 'New preset', 'Name', 0],
    ['New preset', 'Save preset', 'New preset', 'Name', 1],
    ['Edit Nightly', 'Cancel', 'Edit Nightly', 'Label', 0],
    ['Edit Nightly', 'Save preset', 'Edit Nightly', 'Label', 1],
    ['Copy Nightly', 'Cancel', 'New preset', 'Name', 0],
  ])('%s puts the focus in the editor and gets it back after %s', async (opener, close, title, first, saves) => {
    const client = mount(['claude']);
    fireEvent.click(await screen.findByRole('button', { name: opener }));
    const form = screen.getByRole('form', { name: title });
    const field = within(form).getByLabelText(first);
    expect(field).toHaveFocus();
    if (opener === 'New preset') fireEvent.change(field, { target: { value: 'night3' } });
    fireEvent.click(within(form).getByRole('button', { name: close }));
    await waitFor(() => expect(screen.queryByRole('form', { name: title })).toBeNull());
    expect(await screen.findByRole('button', { name: opener })).toHaveFocus();
    expect(sent(client).length).toBe(saves);
  });
});
