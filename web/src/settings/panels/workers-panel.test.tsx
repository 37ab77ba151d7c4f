import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { StoreProvider } from '../../store/hooks';
import { fake_client } from '../../store/fake-client';
import { VantrelStore } from '../../store/store';
import { WorkersPanel } from './workers-panel';

const AT = '2026-12-16T07:00:00Z';
const type = (id: string, name: string, repo: string | null = null) => ({
  id, name, description: 'd', takes: ['code'], role: 'coder', models: {}, tools: null, instructions: '', initial: 'C', color: null,
  source: repo ? 'repo' : 'builtin', file: null, repo,
});
const ada = {
  id: 'ada', name: 'Ada', type: 'fixer', avatar: { glyph: 'A', color: null }, models: { coder: { primary: 'local:qwen', fallback: ['claude'] } },
  projects: ['web'], instructions: '', paused: true, createdAt: AT, updatedAt: AT, running: [], problem: null,
};
const roster = { workers: [ada], types: [type('fixer', 'CI fixer'), type('docs', 'Docs writer', 'web')], problems: [] };

function mount(create: () => unknown = () => ada) {
  const client = fake_client({
    listRoster: () => roster,
    listRepos: () => ({ repos: [{ name: 'web' }, { name: 'api' }] }),
    createNamedWorker: create,
    updateNamedWorker: () => ada,
  });
  render(
    <StoreProvider store={new VantrelStore(client)}>
      <WorkersPanel />
    </StoreProvider>,
  );
  return client;
}
const sent = (client: ReturnType<typeof fake_client>, name: string) => client.calls.filter(([n]) => n === name).map(([, a]) => a);

describe('Workers panel', () => {
  it('adds a worker of a project type with a model and its fallbacks', async () => {
    const client = mount();
    fireEvent.click(await screen.findByRole('button', { name: 'Add worker' }));
    const form = screen.getByRole('form', { name: 'New worker' });
    fireEvent.change(within(form).getByLabelText('Name'), { target: { value: ' Scribe ' } });
    fireEvent.change(within(form).getByLabelText('Type'), { target: { value: 'docs' } });
    expect(within(form).getByRole('option', { name: 'Docs writer (web)' })).toBeTruthy();
    fireEvent.change(within(form).getByLabelText('coder: primary'), { target: { value: 'local:qwen' } });
    fireEvent.change(within(form).getByLabelText('coder: fallbacks'), { target: { value: 'claude@work, ' } });
    fireEvent.click(within(form).getByRole('checkbox', { name: 'api' }));
    fireEvent.click(within(form).getByRole('button', { name: 'Add worker' }));
    await screen.findByRole('button', { name: 'Add worker' });
    expect(sent(client, 'createNamedWorker')).toEqual([
      [{ name: 'Scribe', type: 'docs', models: { coder: { primary: 'local:qwen', fallback: ['claude@work'] } }, projects: ['api'], instructions: '', paused: false }],
    ]);
  });

  it('edits a worker from what it has and keeps a bad model from being sent', async () => {
    const client = mount();
    expect(await screen.findByText('Paused')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Edit Ada' }));
    const form = screen.getByRole('form', { name: 'Edit Ada' });
    expect((within(form).getByLabelText('coder: fallbacks') as HTMLInputElement).value).toBe('claude');
    expect((within(form).getByRole('checkbox', { name: 'web' }) as HTMLInputElement).checked).toBe(true);
    fireEvent.change(within(form).getByLabelText('coder: primary'), { target: { value: 'qwen' } });
    fireEvent.click(within(form).getByRole('button', { name: 'Save' }));
    expect(within(form).getByText('"qwen" should look like endpoint:model, claude or claude@account')).toBeTruthy();
    expect(sent(client, 'updateNamedWorker')).toEqual([]);
  });

  it('keeps the form and shows why when saving fails', async () => {
    mount(() => {
      throw new Error('A worker named Scribe exists');
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Add worker' }));
    const form = screen.getByRole('form', { name: 'New worker' });
    fireEvent.change(within(form).getByLabelText('Name'), { target: { value: 'Scribe' } });
    fireEvent.click(within(form).getByRole('button', { name: 'Add worker' }));
    expect((await within(form).findByRole('alert')).textContent).toBe('A worker named Scribe exists');
    expect((within(form).getByLabelText('Name') as HTMLInputElement).value).toBe('Scribe');
  });
});

describe('Worker editor focus', () => {
  // Add worker leaves the page when the editor opens, and the editor's buttons leave when it closes:
  // the focus must not fall to the page either way.
  it.each([
    ['Add worker', 'Cancel', 'New worker', 'createNamedWorker', false],
    ['Add worker', 'Add worker', 'New worker', 'createNamedWorker', true],
    ['Edit Ada', 'Cancel', 'Edit Ada', 'updateNamedWorker', false],
    ['Edit Ada', 'Save', 'Edit Ada', 'updateNamedWorker', true],
  ])('%s puts the focus in the editor and gets it back after %s', async (opener, close, title, call, saves) => {
    const client = mount();
    fireEvent.click(await screen.findByRole('button', { name: opener }));
    const form = screen.getByRole('form', { name: title });
    const name = within(form).getByLabelText('Name');
    expect(name).toHaveFocus();
    if (saves) fireEvent.change(name, { target: { value: 'Scribe' } });
    fireEvent.click(within(form).getByRole('button', { name: close }));
    await waitFor(() => expect(screen.queryByRole('form', { name: title })).toBeNull());
    expect(await screen.findByRole('button', { name: opener })).toHaveFocus();
    expect(sent(client, call).length).toBe(saves ? 1 : 0);
  });
});
