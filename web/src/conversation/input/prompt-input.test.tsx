import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { fake_client, type FakeClient } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { perform_key_action } from '../../frame/app/user-keybindings';
import { PromptInput } from './prompt-input';

let store: VantrelStore | null = null;

const SETTINGS = { keybindings: null, editorMode: 'normal', vimInsertModeRemaps: {} };

async function show(impls: Record<string, (...a: never[]) => unknown> = {}, props: Parameters<typeof PromptInput>[0] = {}) {
  const client: FakeClient = fake_client({
    inputSettings: () => SETTINGS,
    listRepoFiles: () => ({ files: ['src/main.ts', 'docs/guide.md'], truncated: false }),
    listPlaybooks: () => ({ playbooks: [], errors: [] }),
    addKnowledge: () => ({ id: 'k1' }),
    ...impls,
  });
  store = new VantrelStore(client, { retryMs: 150, maxRetryMs: 5000 });
  render(
    <StoreProvider store={store}>
      <PromptInput repo="app" {...props} />
    </StoreProvider>,
  );
  await act(async () => store?.start());
  await vi.waitFor(() => expect(store?.getState().status).toBe('online'));
  const box = screen.getByRole('textbox') as HTMLTextAreaElement;
  return { client, box };
}

function typeIn(box: HTMLTextAreaElement, text: string) {
  fireEvent.change(box, { target: { value: text, selectionStart: text.length } });
  box.setSelectionRange(text.length, text.length);
  fireEvent.select(box);
}

afterEach(() => {
  store?.stop();
  store = null;
});

describe('PromptInput', () => {
  it('takes the first command with Tab', async () => {
    const { box } = await show();
    typeIn(box, '/co');
    expect(screen.getByRole('listbox', { name: 'Commands' })).toBeTruthy();
    fireEvent.keyDown(box, { key: 'Tab' });
    expect(box.value).toBe('/compact ');
  });

  it('inserts the first file of an @ mention with Tab', async () => {
    const { box } = await show();
    typeIn(box, 'look at @gui');
    await screen.findByRole('listbox', { name: 'Files and tickets' });
    fireEvent.keyDown(box, { key: 'Tab' });
    expect(box.value).toBe('look at @docs/guide.md ');
  });

  it('saves a # note and says where', async () => {
    const { box, client } = await show();
    typeIn(box, '# the port is 8080');
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(await screen.findByRole('status')).toHaveProperty('textContent', "Saved to app's knowledge (.vantrel/knowledge)");
    expect(client.calls.find(([n]) => n === 'addKnowledge')?.[1]).toEqual([{ text: 'the port is 8080', repo: 'app' }]);
    expect(box.value).toBe('');
  });

  it('sends nothing on Enter while an input method composes, nor on Shift+Enter', async () => {
    const { box, client } = await show();
    typeIn(box, '# note');
    fireEvent.keyDown(box, { key: 'Enter', isComposing: true });
    fireEvent.keyDown(box, { key: 'Enter', keyCode: 229 });
    fireEvent.keyDown(box, { key: 'Enter', shiftKey: true });
    await act(async () => {});
    expect(client.count('addKnowledge')).toBe(0);
  });

  it('refuses a loop over a week before sending anything', async () => {
    const session = { id: 't1', sessionId: 's1', repo: 'app', state: 'done', pullRequest: null } as never;
    const { box, client } = await show({}, { session });
    typeIn(box, '/loop 8d ping');
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(await screen.findByText('The longest /loop interval is one week')).toBeTruthy();
    expect(client.count('addSessionLoop')).toBe(0);
  });

  it('edits like vim when the settings ask, and shows the mode', async () => {
    const { box } = await show({ inputSettings: () => ({ ...SETTINGS, editorMode: 'vim' }) });
    await screen.findByText('-- INSERT --');
    typeIn(box, 'one two');
    fireEvent.keyDown(box, { key: 'Escape' });
    expect(screen.getByText('-- NORMAL --')).toBeTruthy();
    fireEvent.keyDown(box, { key: '0' });
    fireEvent.keyDown(box, { key: 'd' });
    fireEvent.keyDown(box, { key: 'w' });
    expect(box.value).toBe('two');
    fireEvent.keyDown(box, { key: 'u' });
    expect(box.value).toBe('one two');
  });

  it('runs a key-bound command sent by the app', async () => {
    const session = { id: 't1', sessionId: 's1', repo: 'app', state: 'done', pullRequest: null } as never;
    const { client } = await show({ getSession: () => ({ session: { model: null }, turns: [] }) }, { session });
    act(() => {
      expect(perform_key_action('command:model', { cycleMode: () => {}, openModels: () => {} })).toBe(true);
    });
    await vi.waitFor(() => expect(client.count('getSession')).toBe(1));
    expect(perform_key_action('app:unknown', { cycleMode: () => {}, openModels: () => {} })).toBe(false);
  });
});
