import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { RESTART_POLL_MS, RESTART_WAIT_MS, RestartBanner, useApplyWithRestart, type RestartAnswer } from './restart';

function Probe({ answer, reread }: { answer: RestartAnswer; reread: () => Promise<RestartAnswer> }) {
  const r = useApplyWithRestart(reread, () => {});
  return (
    <>
      <button onClick={() => r.apply(answer)}>save</button>
      <RestartBanner panel="claude" state={r.state} restartNow={null} />
    </>
  );
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const save = async () => act(async () => screen.getByRole('button', { name: 'save' }).click());

describe('apply with a restart', () => {
  it('asks every second until the restart is done, then drops the banner', async () => {
    const answers = [true, true, false];
    const reread = vi.fn(async () => ({ restartRequired: answers.shift() ?? false, canRestart: true }));
    render(<Probe answer={{ restartRequired: true, canRestart: true }} reread={reread} />);
    await save();
    expect(screen.getByText(/Restarting the Supervisor to apply the change…/)).toBeTruthy();
    for (let i = 0; i < 3; i++) await act(async () => vi.advanceTimersByTime(RESTART_POLL_MS));
    expect(reread).toHaveBeenCalledTimes(3);
    expect(screen.queryByText(/Restarting the Supervisor/)).toBeNull();
  });

  it('gives up after 60 s, also through failed reads', async () => {
    const reread = vi.fn(async (): Promise<RestartAnswer> => {
      throw new Error('connection refused');
    });
    render(<Probe answer={{ restartRequired: true, canRestart: true }} reread={reread} />);
    await save();
    await act(async () => vi.advanceTimersByTime(RESTART_WAIT_MS + RESTART_POLL_MS));
    expect(screen.getByRole('alert').textContent).toBe('The Supervisor has not come back yet; check that it is running.');
    const calls = reread.mock.calls.length;
    await act(async () => vi.advanceTimersByTime(RESTART_POLL_MS * 5));
    expect(reread.mock.calls.length).toBe(calls);
  });

  it('without a restart from here, says to restart it yourself', async () => {
    render(<Probe answer={{ restartRequired: true, canRestart: false }} reread={vi.fn()} />);
    await save();
    expect(screen.getByRole('status').textContent).toContain('Saved. It applies when the Supervisor restarts.');
    expect(screen.getByRole('status').textContent).toContain('restart it yourself.');
  });
});
