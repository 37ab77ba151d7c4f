import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { StoreProvider } from '../../store/hooks';
import { fake_client } from '../../store/fake-client';
import { VantrelStore } from '../../store/store';
import { AccountsPanel } from './accounts-panel';

const WORK = {
  name: 'work', endpoint: 'claude-work', mode: 'subscription', model: 'claude-sonnet', enabled: true, headroomPercent: 10, status: 'active',
  window: null, running: 0, pinnedBy: [], apiKey: null, loginInProgress: false,
};
const ACCOUNTS = { pool: { current: 'failover', next: 'failover' }, accounts: [WORK], restartRequired: false, canRestart: false, effort: null };

function mount() {
  const client = fake_client({
    getClaudeAccounts: () => ACCOUNTS,
    saveClaudeAccounts: () => ({ ...ACCOUNTS, restartRequired: true }),
    claudeAccountStatus: () => ({ mode: 'subscription', loggedIn: false }),
  });
  render(
    <StoreProvider store={new VantrelStore(client)}>
      <AccountsPanel />
    </StoreProvider>,
  );
  return client;
}

describe('more Claude accounts', () => {
  it.each([
    ['default', '“default” is the main account’s name'],
    ['a'.repeat(25), 'Up to 24 letters, digits, "_" and "-", starting with a letter or digit'],
    ['Work', 'There is already an account called “work”.'],
  ])('refuses the name %s', async (name, error) => {
    const client = mount();
    fireEvent.click(await screen.findByRole('button', { name: 'Add a Claude account' }));
    fireEvent.change(screen.getByLabelText('Name'), { target: { value: name } });
    fireEvent.click(screen.getByRole('button', { name: 'Add account' }));
    expect(screen.getByRole('alert').textContent).toBe(error);
    expect(client.count('saveClaudeAccounts')).toBe(0);
  });

  it('adds " Work Laptop " as work-laptop beside the others, with a restart', async () => {
    const client = mount();
    fireEvent.click(await screen.findByRole('button', { name: 'Add a Claude account' }));
    fireEvent.change(screen.getByLabelText('Name'), { target: { value: ' Work Laptop ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add account' }));
    expect(await screen.findByText(/Saved\. It applies when the Supervisor restarts\./)).toBeTruthy();
    expect(client.calls.find(([n]) => n === 'saveClaudeAccounts')?.[1]).toEqual([
      { accounts: [{ name: 'work', mode: 'subscription', enabled: true }, { name: 'work-laptop', mode: 'subscription', enabled: true }], restart: true },
    ]);
  });
});

describe('Add a Claude account focus', () => {
  // The button that opens the form leaves with it, and the form's buttons leave when it closes.
  it.each([
    ['Cancel', 0],
    ['Add account', 1],
  ])('the focus goes to the name and back to Add a Claude account after %s', async (close, saves) => {
    const client = mount();
    fireEvent.click(await screen.findByRole('button', { name: 'Add a Claude account' }));
    const name = screen.getByLabelText('Name');
    expect(name).toHaveFocus();
    fireEvent.change(name, { target: { value: 'home' } });
    fireEvent.click(screen.getByRole('button', { name: close }));
    expect(await screen.findByRole('button', { name: 'Add a Claude account' })).toHaveFocus();
    expect(client.count('saveClaudeAccounts')).toBe(saves);
  });
});
