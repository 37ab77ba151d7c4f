import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { StoreProvider } from '../../store/hooks';
import { fake_client } from '../../store/fake-client';
import { VantrelStore } from '../../store/store';
import { GitPanel } from './git-panel';

const MARKER = 'ghp_MARKER0123456789abcdef';
const setup = {
  hosts: [{ host: 'github', apiUrl: 'https://api.github.com', token: { vault: 'gh-work' }, running: true }],
  repos: [{ name: 'shop', path: '/home/o/shop', host: 'github', remote: 'o/shop', running: true }],
};

function mount(over: Record<string, (...a: never[]) => unknown> = {}) {
  const client = fake_client({
    getGitSetup: () => setup,
    setSecret: () => ({ ok: true }),
    addRepo: () => ({ appended: '[[repos]]\nname = "notes"\n', restartRequired: true }),
    removeRepo: () => ({ removed: 'shop', restartRequired: true }),
    ...over,
  });
  render(
    <StoreProvider store={new VantrelStore(client)}>
      <GitPanel />
    </StoreProvider>,
  );
  return client;
}
const sent = (client: ReturnType<typeof fake_client>, name: string) => client.calls.filter(([n]) => n === name).map(([, a]) => a);

describe('Git panel', () => {
  it('replaces a token under its vault name and forgets the typed value', async () => {
    const client = mount();
    fireEvent.click(await screen.findByRole('button', { name: 'Replace token' }));
    const field = screen.getByLabelText('New GitHub token') as HTMLInputElement;
    expect([field.type, field.autocomplete]).toEqual(['password', 'new-password']);
    fireEvent.change(field, { target: { value: MARKER } });
    fireEvent.click(screen.getByRole('button', { name: 'Save token' }));
    expect(await screen.findByText('Token saved in the vault; it applies on restart.')).toBeTruthy();
    expect(sent(client, 'setSecret')).toEqual([['gh-work', MARKER]]);
    expect(screen.queryByDisplayValue(MARKER)).toBeNull();
  });

  it('hides a typed token from a failed save', async () => {
    mount({
      setSecret: () => {
        throw new Error(`vault refused ${MARKER}`);
      },
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Replace token' }));
    fireEvent.change(screen.getByLabelText('New GitHub token'), { target: { value: MARKER } });
    fireEvent.click(screen.getByRole('button', { name: 'Save token' }));
    expect((await screen.findByText(/^vault refused/)).textContent).toBe('vault refused [redacted]');
  });

  it('removes a repo only once confirmed', async () => {
    const client = mount();
    fireEvent.click(await screen.findByRole('button', { name: 'Remove shop' }));
    const dialog = screen.getByRole('alertdialog');
    expect(dialog.textContent).toContain('Vantrel stops working on it. Its files on disk stay as they are.');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    expect(sent(client, 'removeRepo')).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Remove shop' }));
    fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Remove' }));
    await screen.findByRole('button', { name: 'Remove shop' });
    expect(sent(client, 'removeRepo')).toEqual([['shop']]);
  });

  it.each([
    ['on the connected host', 'github', { name: 'notes', path: '/home/o/notes', host: 'github', remote: 'o/notes' }],
    ['as a local checkout only', '', { name: 'notes', path: '/home/o/notes' }],
  ])('adds a repo %s', async (_name, host, body) => {
    const client = mount();
    const form = await screen.findByRole('form', { name: 'Add a repo' });
    fireEvent.change(within(form).getByLabelText('Hosted on'), { target: { value: host } });
    if (host) fireEvent.change(within(form).getByLabelText('Repository'), { target: { value: 'o/notes' } });
    fireEvent.change(within(form).getByLabelText('Local checkout'), { target: { value: '/home/o/notes' } });
    fireEvent.click(within(form).getByRole('button', { name: 'Add repo' }));
    expect(await within(form).findByText('Added to config.toml')).toBeTruthy();
    expect(sent(client, 'addRepo')).toEqual([[body]]);
  });
});

describe('Replace token focus', () => {
  // Replace token leaves the page when its form opens, and the form's buttons leave when it closes.
  it.each([
    ['Cancel', 0],
    ['Save token', 1],
  ])('the focus goes into the form and back to Replace token after %s', async (close, saves) => {
    const client = mount();
    fireEvent.click(await screen.findByRole('button', { name: 'Replace token' }));
    const field = screen.getByLabelText('New GitHub token');
    expect(field).toHaveFocus();
    fireEvent.change(field, { target: { value: MARKER } });
    fireEvent.click(screen.getByRole('button', { name: close }));
    expect(await screen.findByRole('button', { name: 'Replace token' })).toHaveFocus();
    expect(sent(client, 'setSecret').length).toBe(saves);
  });
});
