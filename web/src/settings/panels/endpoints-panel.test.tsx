import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { StoreProvider } from '../../store/hooks';
import { fake_client } from '../../store/fake-client';
import { VantrelStore } from '../../store/store';
import { EndpointsPanel } from './endpoints-panel';

const local = {
  name: 'local', baseUrl: 'http://127.0.0.1:11434', style: 'openai', tags: [], health: null,
  limits: { idleTimeoutMs: 120_000, firstByteTimeoutMs: 60_000, timeoutMs: 0 },
};

function mount(more: Record<string, (...a: never[]) => unknown> = {}) {
  const client = fake_client({
    listEndpoints: () => ({ endpoints: [local] }),
    listQualifications: () => ({ qualifications: [] }),
    updateEndpointLimits: () => ({ ok: true }),
    ...more,
  });
  const store = new VantrelStore(client);
  void store.refreshEndpoints();
  render(
    <StoreProvider store={store}>
      <EndpointsPanel />
    </StoreProvider>,
  );
  return client;
}

describe('Endpoint limits', () => {
  // The button that opens the editor leaves with it, and the editor's buttons leave when it closes:
  // the focus must not fall to the page either way.
  it.each([
    ['Cancel', false],
    ['Save limits', true],
  ])('the focus goes into the editor and back to Edit limits after %s', async (close, saves) => {
    const client = mount();
    fireEvent.click(await screen.findByRole('button', { name: 'Edit limits' }));
    const form = screen.getByRole('form', { name: 'Request limits' });
    expect(within(form).getByLabelText('Idle timeout')).toHaveFocus();
    fireEvent.click(within(form).getByRole('button', { name: close }));
    expect(await screen.findByRole('button', { name: 'Edit limits' })).toHaveFocus();
    expect(client.calls.some(([n]) => n === 'updateEndpointLimits')).toBe(saves);
  });

  it('refuses a negative timeout in words and sends nothing', async () => {
    const client = mount();
    fireEvent.click(await screen.findByRole('button', { name: 'Edit limits' }));
    const form = screen.getByRole('form', { name: 'Request limits' });
    fireEvent.change(within(form).getByLabelText('Idle timeout'), { target: { value: '-3' } });
    fireEvent.click(within(form).getByRole('button', { name: 'Save limits' }));
    expect(within(form).getByText(/Idle timeout/, { selector: '.settings-panel__error, [role="alert"]' })).toBeTruthy();
    expect(client.calls.some(([n]) => n === 'updateEndpointLimits')).toBe(false);
  });

  it('gives the focus to Add another once an endpoint is added, and to the form it opens again', async () => {
    const found = { url: 'http://192.168.1.20:8000/v1', style: 'openai-chat', kind: 'openai-compatible', models: ['qwen3-coder'] };
    const client = mount({
      detectEndpoints: () => ({ endpoints: [] }),
      probeEndpoint: () => ({ ok: true, error: null, endpoint: found }),
      addEndpoint: (body: { name: string; url: string }) => ({
        endpoint: { ...local, name: body.name, baseUrl: body.url }, appended: '[[endpoints]]', coder: `${body.name}:qwen3-coder`, qualifications: [], warnings: [], restartRequired: false,
      }),
    });
    await screen.findByRole('button', { name: 'Edit limits' });
    await act(async () => {});
    expect(screen.getByRole('radio', { name: /A model server/ })).not.toHaveFocus();
    fireEvent.change(screen.getByLabelText('Server URL'), { target: { value: found.url } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Look up' })));
    const form = screen.getByRole('heading', { name: /OpenAI-compatible at/ }).closest('form')!;
    fireEvent.change(within(form).getByLabelText('Name'), { target: { value: 'box' } });
    await act(async () => fireEvent.click(within(form).getByRole('button', { name: 'Add endpoint' })));
    expect(client.count('addEndpoint')).toBe(1);
    const again = await screen.findByRole('button', { name: 'Add another' });
    expect(again).toHaveFocus();
    fireEvent.click(again);
    expect(screen.getByRole('radio', { name: /A model server/ })).toHaveFocus();
  });
});
