import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Checkpoint } from '../../api/records/session';
import { task } from '../../model/fixtures';
import { fake_client, type FakeClient } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { RewindDialog } from './panels';

let store: VantrelStore | null = null;
afterEach(() => {
  store?.stop();
  store = null;
});

const point = (over: Partial<Checkpoint> & { id: string }): Checkpoint => ({ sessionId: 's1', turn: 1, taskId: 't1', kind: 'turn_start', label: 'Before turn 1', snapshot: 'snap', createdAt: '2026-01-01T00:00:00Z', ...over });
const POINTS = [
  point({ id: 'p1', deliveredAfter: true }),
  point({ id: 'p2', turn: 2, label: 'Before turn 2', snapshot: '' }),
  point({ id: 'p3', turn: 2, kind: 'message', label: 'Your message: try again' }),
];

async function show() {
  const client: FakeClient = fake_client({
    rewindSession: () => ({ edit: {}, prompt: 'Add a login page', revertTaskId: null }),
    forkSession: (_id: string, body: { prompt: string }) => task({ id: 'fork1', prompt: body.prompt }),
  });
  store = new VantrelStore(client, { retryMs: 150, maxRetryMs: 5000 });
  const onRewound = vi.fn();
  const onForked = vi.fn();
  const onClose = vi.fn();
  render(
    <StoreProvider store={store}>
      <button type="button">before</button>
      <RewindDialog sessionId="s1" checkpoints={POINTS} loading={false} error={null} onClose={onClose} onRewound={onRewound} onForked={onForked} />
    </StoreProvider>,
  );
  await act(async () => store?.start());
  return { client, onRewound, onForked, onClose };
}

describe('RewindDialog', () => {
  it('restoring code after delivered work makes a revert commit, and says so', async () => {
    const { client, onRewound } = await show();
    fireEvent.click(screen.getByRole('radio', { name: /Before turn 1/ }));
    expect(screen.getByText(/Restoring the code makes a revert commit on the branch/)).toBeTruthy();
    expect(screen.getByRole('button', { name: /Restore code and conversation/ }).textContent).toContain('· makes a revert commit');
    expect(screen.getByRole('button', { name: /Restore conversation/ }).textContent).not.toContain('revert');
    fireEvent.click(screen.getByRole('button', { name: /^Restore code\s*The workspace/ }));
    await vi.waitFor(() => expect(onRewound).toHaveBeenCalled());
    expect(client.calls.find(([n]) => n === 'rewindSession')?.[1]).toEqual(['s1', { checkpointId: 'p1', restore: 'code', revert: true }]);
    expect(onRewound.mock.calls[0]![0]).toEqual({
      note: 'Rewound the code to "Before turn 1"; a revert commit on the branch waits for your approval; your next message continues from there',
      prompt: 'Add a login page',
    });
  });

  it.each([['Fork'], ['Enter in its box']])('a point worked out from earlier turns is marked, a message point only forks, by %s', async (how) => {
    const { client, onForked } = await show();
    expect(screen.getByRole('radio', { name: /Before turn 2.*worked out from the turns before/ })).toBeTruthy();
    fireEvent.click(screen.getByRole('radio', { name: /Your message/ }));
    expect(screen.getByText(/A message you sent inside a turn/)).toBeTruthy();
    for (const b of screen.getAllByRole('button', { name: /^Restore|^Summarize/ })) expect((b as HTMLButtonElement).disabled).toBe(true);
    const box = screen.getByPlaceholderText('Its first message; this session stays as it is');
    fireEvent.change(box, { target: { value: 'Try it another way' } });
    if (how === 'Fork') fireEvent.click(screen.getByRole('button', { name: 'Fork' }));
    else fireEvent.keyDown(box, { key: 'Enter' });
    await vi.waitFor(() => expect(onForked).toHaveBeenCalled());
    expect(client.calls.find(([n]) => n === 'forkSession')?.[1]).toEqual(['s1', { checkpointId: 'p3', prompt: 'Try it another way' }]);
  });

  it('starts on the newest point that allows a choice, not a message point, and closes on Escape', async () => {
    const { onClose } = await show();
    expect((document.activeElement as HTMLInputElement).type).toBe('radio');
    expect(screen.getByRole('radio', { name: /Before turn 2/ })).toBeChecked();
    expect(screen.getByRole('button', { name: /Restore conversation/ })).toBeEnabled();
    fireEvent.keyDown(screen.getByRole('dialog', { name: 'Rewind' }), { key: 'Escape' });
    expect(onClose).toHaveBeenCalled();
  });
});
