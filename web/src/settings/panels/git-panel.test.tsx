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

describe('Connecting a git host', () => {
  const fill = (form: HTMLElement, values: Record<string, string>) => {
    for (const [label, value] of Object.entries(values)) fireEvent.change(within(form).getByLabelText(label), { target: { value } });
  };
  const typed = { Token: MARKER, Repository: 'o/shop', 'Local checkout': '/home/o/shop' };

  it('stores no token when the connect fails, keeps what was typed and drops the error once edited', async () => {
    let tries = 0;
    const client = mount({
      getGitSetup: () => ({ hosts: [], repos: [] }),
      connectGitHost: () => {
        tries += 1;
        throw new Error(`github is already connected (try ${tries})`);
      },
    });
    const form = await screen.findByRole('form', { name: 'Connect a git host' });
    fill(form, typed);
    for (const n of [1, 2]) {
      fireEvent.click(within(form).getByRole('button', { name: 'Connect' }));
      await within(form).findByText(`github is already connected (try ${n})`);
    }
    expect(within(form).getAllByRole('alert')).toHaveLength(1);
    expect(sent(client, 'setSecret')).toEqual([]);
    expect((within(form).getByLabelText('Token') as HTMLInputElement).value).toBe(MARKER);
    fireEvent.change(within(form).getByLabelText('Name in Vantrel'), { target: { value: 'shop' } });
    expect(within(form).queryByRole('alert')).toBeNull();
  });

  it('saves the token only after the host is in config.toml', async () => {
    const client = mount({
      getGitSetup: () => ({ hosts: [], repos: [] }),
      connectGitHost: () => ({ appended: '[integrations.github]\n', restartRequired: true }),
    });
    const form = await screen.findByRole('form', { name: 'Connect a git host' });
    fill(form, typed);
    fireEvent.click(within(form).getByRole('button', { name: 'Connect' }));
    await screen.findByText(/The token is in the vault as github-token/);
    expect(client.calls.map(([n]) => n).filter((n) => n === 'connectGitHost' || n === 'setSecret')).toEqual(['connectGitHost', 'setSecret']);
    expect(sent(client, 'setSecret')).toEqual([['github-token', MARKER]]);
  });

  it.each([
    ['Connect a git host', 'Local checkout', 'code/shop', 'Enter the checkout’s full path, like /home/you/code/app.', 'Connect'],
    ['Connect a git host', 'Repository', 'shop', 'Enter the repository as owner/name.', 'Connect'],
    ['Connect a git host', 'Name in Vantrel', 'my shop', 'Use only letters, digits, ".", "_" and "-": no spaces.', 'Connect'],
    ['Connect a git host', 'API URL (optional)', 'file:///etc', 'Enter an http or https address.', 'Connect'],
    ['Add a repo', 'Local checkout', '../shop', 'Enter the checkout’s full path, like /home/you/code/app.', 'Add repo'],
  ])('%s refuses %s "%s" beside the field', async (name, label, value, refusal, button) => {
    const client = mount(name === 'Connect a git host' ? { getGitSetup: () => ({ hosts: [], repos: [] }) } : {});
    const form = await screen.findByRole('form', { name });
    fill(form, name === 'Connect a git host' ? typed : { 'Local checkout': '/home/o/notes' });
    fireEvent.change(within(form).getByLabelText(label), { target: { value } });
    expect(within(form).getByText(refusal)).toBeTruthy();
    expect(within(form).getByLabelText(label).getAttribute('aria-invalid')).toBe('true');
    expect(within(form).getByRole('button', { name: button })).toBeDisabled();
    expect(client.calls.filter(([n]) => n !== 'getGitSetup')).toEqual([]);
  });
});
