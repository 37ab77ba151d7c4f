import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { fake_shell } from '../../desktop/fake-shell.fixture';

import { StoreProvider } from '../../store/hooks';
import { fake_client } from '../../store/fake-client';
import { VantrelStore } from '../../store/store';
import { AccessPanel } from './access-panel';

const AT = '2026-12-16T07:00:00Z';
const LATER = '2026-12-16T07:05:00Z';
const access = {
  repo: 'web',
  push: { rule: 'ask', projectRule: null, what: 'branch', remote: null, hosted: false },
  sites: [],
  configuredSites: [],
  folders: [],
};
const trust = { repo: 'web', level: 'sandbox', projectSetting: false, folders: ['/home/o/assets'], autonomous: false, lent: [], browser: 'off' };
const entry = (id: string, subject: string, at: string, extra: object = {}) => ({
  id, at, repo: 'web', taskId: null, op: 'write', subject, folder: '/home/o/assets', outcome: 'snapshot', by: 'agent',
  reason: 'r', snapshot: `snap-${id}`, exitCode: null, undoneAt: null, ...extra,
});
const activity = [
  entry('h3', '/home/o/assets/new.svg', LATER),
  entry('h2', '/home/o/assets/old.svg', AT, { undoneAt: LATER }),
  entry('h1', '/home/o/assets/logo.svg', AT),
  entry('h0', '/home/o/secret', AT, { op: 'read', outcome: 'refused', snapshot: null }),
];

function mount(over: Record<string, (...a: never[]) => unknown> = {}) {
  const client = fake_client({
    getAccess: () => ({ projects: [access], browse: {} }),
    getTrust: () => trust,
    setTrust: () => trust,
    hostActivity: () => ({ repo: 'web', entries: activity }),
    undoHostActivity: () => ({ undo: entry('h4', 'undo', LATER, { op: 'undo', outcome: 'undo' }), restored: ['/home/o/assets/logo.svg'], removed: ['/home/o/assets/new.svg'] }),
    addFolder: () => access,
    ...over,
  });
  render(
    <StoreProvider store={new VantrelStore(client)}>
      <AccessPanel />
    </StoreProvider>,
  );
  return client;
}
const sent = (client: ReturnType<typeof fake_client>, name: string) => client.calls.filter(([n]) => n === name).map(([, a]) => a);

describe('Project access panel', () => {
  it.each([
    ['the whole computer level', () => screen.getByRole('radio', { name: /^Whole computer/ }), /read anywhere on this computer/, 'setTrust'],
    ['the own browser profile', () => screen.getByRole('radio', { name: /^My own browser profile/ }), /every site you are signed in to/, 'setTrust'],
    ['undoing host changes', () => screen.getAllByRole('button', { name: 'Undo these changes' })[1]!, /put back/, 'undoHostActivity'],
  ])('asks before %s and changes nothing when declined', async (_name, control, question, operation) => {
    const client = mount();
    await screen.findByText('Wrote /home/o/assets/logo.svg (snapshot first)');
    fireEvent.click(control());
    const dialog = screen.getByRole('alertdialog');
    expect(dialog.textContent).toMatch(question);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(sent(client, operation)).toEqual([]);
    expect((screen.getByRole('radio', { name: /^Sandbox/ }) as HTMLInputElement).checked).toBe(true);
  });

  it('lists what an undo puts back and removes, then reports it', async () => {
    const client = mount();
    await screen.findByText('Wrote /home/o/assets/logo.svg (snapshot first)');
    // the refused read and the undone write offer no undo
    expect(screen.getAllByRole('button', { name: 'Undo these changes' })).toHaveLength(2);
    expect(screen.getByText('refused')).toBeTruthy();
    fireEvent.click(screen.getAllByRole('button', { name: 'Undo these changes' })[1]!);
    const dialog = screen.getByRole('alertdialog');
    const listed = within(dialog).getAllByRole('listitem').map((li) => li.textContent);
    expect(listed).toEqual(['/home/o/assets/logo.svg', '/home/o/assets/new.svg']);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Undo these changes' }));
    expect(await screen.findByText('Undone: 1 file(s) put back, 1 removed.')).toBeTruthy();
    expect(sent(client, 'undoHostActivity')).toEqual([['h1']]);
  });

  it('sets the whole computer level once confirmed', async () => {
    const client = mount();
    fireEvent.click(await screen.findByRole('radio', { name: /^Whole computer/ }));
    fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Continue' }));
    await screen.findByText('Wrote /home/o/assets/logo.svg (snapshot first)');
    expect(sent(client, 'setTrust')).toEqual([['web', { level: 'whole_computer' }]]);
  });

  it('shows an empty site list and a refused folder as an alert', async () => {
    mount({
      addFolder: () => {
        throw new Error('/srv/o is not shared with this Supervisor');
      },
    });
    expect(await screen.findByText('No sites allowed for this project yet. A task that needs one asks you first.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Folder path'), { target: { value: '/srv/o' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add folder' }));
    expect((await screen.findByRole('alert')).textContent).toBe('/srv/o is not shared with this Supervisor');
    expect((screen.getByLabelText('Folder path') as HTMLInputElement).value).toBe('/srv/o');
  });

  // what the panel says it always refuses is refused beside the field, before anything is sent
  it.each([
    ['Trusted folder path', 'Trust folder', '/', '“/” is the whole computer: choose Whole computer as the trust level instead.', 'setTrust'],
    ['Trusted folder path', 'Trust folder', '/home/o/.ssh', 'Credential folders such as .ssh are always refused.', 'setTrust'],
    ['Trusted folder path', 'Trust folder', 'assets', 'Enter the folder’s full path, starting with /.', 'setTrust'],
    ['Folder to lend', 'Lend read-only', '~/.ssh', 'Credential folders such as .ssh are always refused.', 'lendTool'],
    ['Folder path', 'Add folder', '/home/o', 'Your home folder is always refused; choose a folder inside it.', 'addFolder'],
  ])('%s refuses %s', async (label, button, path, refusal, operation) => {
    const client = mount();
    await screen.findByText('Wrote /home/o/assets/logo.svg (snapshot first)');
    const field = screen.getByLabelText(label);
    fireEvent.change(field, { target: { value: path } });
    expect(screen.getByText(refusal)).toBeTruthy();
    expect(field.getAttribute('aria-invalid')).toBe('true');
    expect(screen.getByRole('button', { name: button })).toBeDisabled();
    fireEvent.submit(field.closest('form')!);
    expect(sent(client, operation)).toEqual([]);
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('shows a failed read in the panel', async () => {
    mount({
      getAccess: () => {
        throw new Error('Supervisor is busy');
      },
    });
    expect((await screen.findByRole('alert')).textContent).toBe('Could not read the project access: Supervisor is busy');
  });
});

describe('the home the shell reports', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('is refused as a trusted folder, with Vantrel’s own folder in it', async () => {
    fake_shell({ 'GET /supervisor': { body: { state: 'running', home: '/data/ana/.vantrel' } } });
    mount();
    await screen.findByText('Wrote /home/o/assets/logo.svg (snapshot first)');
    const field = screen.getByLabelText('Trusted folder path');
    fireEvent.change(field, { target: { value: '/data/ana' } });
    expect(await screen.findByText('Your home folder is always refused; choose a folder inside it.')).toBeTruthy();
    fireEvent.change(field, { target: { value: '/data/ana/.vantrel/logs' } });
    expect(screen.getByText('Vantrel’s own folder is always refused.')).toBeTruthy();
    fireEvent.change(field, { target: { value: '/data/ana/code' } });
    expect(screen.getByRole('button', { name: 'Trust folder' })).not.toBeDisabled();
  });
});
