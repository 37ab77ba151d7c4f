import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { StoreProvider } from '../../store/hooks';
import { fake_client } from '../../store/fake-client';
import { VantrelStore } from '../../store/store';
import { ClaudePanel } from './claude-panel';

const MARKER = 'sk-ant-MARKER-0123456789';
const side = (mode: string) => ({ mode, model: 'claude-sonnet', effort: null });
const config = (stored: boolean) => ({
  current: side('subscription'), next: side('api_key'), restartRequired: true, canRestart: false,
  apiKey: { source: 'vault', name: 'anthropic', stored, editable: true }, loginInProgress: false, preset: 'balanced',
});

function mount(setKey: () => unknown) {
  const client = fake_client({ getClaude: () => config(false), setClaudeApiKey: setKey, claudeStatus: () => ({ mode: 'subscription', loggedIn: true }) });
  render(
    <StoreProvider store={new VantrelStore(client)}>
      <ClaudePanel />
    </StoreProvider>,
  );
  return client;
}

describe('Claude panel', () => {
  it('clears the typed key after it is saved', async () => {
    const client = mount(() => config(true));
    const field = (await screen.findByLabelText('Anthropic API key')) as HTMLInputElement;
    expect([field.type, field.autocomplete]).toEqual(['password', 'new-password']);
    fireEvent.change(field, { target: { value: MARKER } });
    fireEvent.click(screen.getByRole('button', { name: 'Save key and switch' }));
    expect(await screen.findByText('In the encrypted vault as anthropic. It is never shown again.')).toBeTruthy();
    expect(client.calls.find(([n]) => n === 'setClaudeApiKey')?.[1]).toEqual([MARKER]);
    expect(screen.queryByDisplayValue(MARKER)).toBeNull();
  });

  it('saves the key on Enter in its field, as the button does', async () => {
    const client = mount(() => config(true));
    const field = (await screen.findByLabelText('Anthropic API key')) as HTMLInputElement;
    fireEvent.change(field, { target: { value: MARKER } });
    // The field's form is what the browser submits on Enter.
    fireEvent.submit(field.closest('form') as HTMLFormElement);
    expect(await screen.findByText('In the encrypted vault as anthropic. It is never shown again.')).toBeTruthy();
    expect(client.calls.filter(([n]) => n === 'setClaudeApiKey')).toHaveLength(1);
  });

  it('keeps the key out of a failure, storage and the console', async () => {
    const logged: unknown[] = [];
    const spies = (['log', 'warn', 'error', 'info'] as const).map((k) => vi.spyOn(console, k).mockImplementation((...a) => void logged.push(...a)));
    mount(() => {
      throw new Error(`refused: ${MARKER} is not a key`);
    });
    const field = await screen.findByLabelText('Anthropic API key');
    fireEvent.change(field, { target: { value: MARKER } });
    fireEvent.click(screen.getByRole('button', { name: 'Save key and switch' }));
    const alert = await screen.findByText(/^refused:/);
    expect(alert.textContent).toBe('refused: [redacted] is not a key');
    await act(async () => {});
    const kept = JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }) + location.href + JSON.stringify(logged);
    expect(kept).not.toContain(MARKER);
    spies.forEach((s) => s.mockRestore());
  });

  it('says it waits for a restart the user makes when the Supervisor cannot restart itself', async () => {
    const client = fake_client({ getClaude: () => config(false), saveClaude: () => ({ ...config(false), next: side('off') }), claudeStatus: () => ({ mode: 'subscription', loggedIn: true }) });
    render(
      <StoreProvider store={new VantrelStore(client)}>
        <ClaudePanel />
      </StoreProvider>,
    );
    fireEvent.click(await screen.findByRole('radio', { name: /^Off/ }));
    expect((await screen.findByText(/Saved\. It applies when the Supervisor restarts\./)).textContent).toContain('restart it yourself.');
    expect(client.calls.find(([n]) => n === 'saveClaude')?.[1]).toEqual([{ mode: 'off', restart: true }]);
  });
});

describe('Replace key focus', () => {
  // Replace key leaves the page when the key field opens, and Save key and Cancel leave when it closes.
  it.each([
    ['Cancel', 0],
    ['Save key and switch', 1],
  ])('the focus goes into the key field and back to Replace key after %s', async (close, saves) => {
    const client = fake_client({ getClaude: () => config(true), setClaudeApiKey: () => config(true), claudeStatus: () => ({ mode: 'subscription', loggedIn: true }) });
    render(
      <StoreProvider store={new VantrelStore(client)}>
        <ClaudePanel />
      </StoreProvider>,
    );
    fireEvent.click(await screen.findByRole('button', { name: 'Replace key' }));
    const field = screen.getByLabelText('Anthropic API key');
    expect(field).toHaveFocus();
    fireEvent.change(field, { target: { value: MARKER } });
    fireEvent.click(screen.getByRole('button', { name: close }));
    expect(await screen.findByRole('button', { name: 'Replace key' })).toHaveFocus();
    expect(client.count('setClaudeApiKey')).toBe(saves);
  });
});
