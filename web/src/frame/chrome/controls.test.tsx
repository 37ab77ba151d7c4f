import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { task } from '../../model/fixtures';
import type { VantrelStore } from '../../store/store';
import { prune_paused_by_all, usePauseAll } from './controls';
import { StopAllButton, StopBanner } from './stop-all';
import { engine, mount } from './test-store.fixture';

let store: VantrelStore | null = null;
afterEach(() => {
  store?.stop();
  store = null;
  localStorage.clear();
});

function PauseAllButton() {
  const p = usePauseAll();
  return (
    <>
      <button onClick={p.toggle} disabled={p.busy}>
        {p.label}
      </button>
      {p.error && <p role="alert">{p.error}</p>}
    </>
  );
}

const paused_ids = (s: VantrelStore) => s.getState().tasks.filter((t) => t.pausedAt != null).map((t) => t.id).sort();

describe('pause all and resume all', () => {
  it('resume all resumes only what pause all paused, leaving the hand-stopped tasks paused', async () => {
    const e = engine([
      task({ id: 'running' }),
      task({ id: 'before', pausedAt: '2026-01-01T09:00:00.000Z' }),
      task({ id: 'again' }),
      task({ id: 'finished', state: 'done' }),
    ]);
    ({ store } = await mount(<PauseAllButton />, e.client));
    const s = store;

    fireEvent.click(screen.getByRole('button', { name: 'Pause all' }));
    await vi.waitFor(() => expect(screen.getByRole('button', { name: 'Resume all' })).toBeEnabled());
    expect(paused_ids(s)).toEqual(['again', 'before', 'running']);
    expect(JSON.parse(localStorage.getItem('vantrel.paused-by-all')!).sort()).toEqual(['again', 'running']);

    // By hand: resumed, then stopped again. Seen unpaused, it leaves the record.
    await act(async () => void (await s.resumeTask('again')));
    await act(async () => void (await s.pauseTask('again')));
    expect(JSON.parse(localStorage.getItem('vantrel.paused-by-all')!)).toEqual(['running']);

    fireEvent.click(screen.getByRole('button', { name: 'Resume all' }));
    await vi.waitFor(() => expect(screen.getByRole('button', { name: 'Pause all' })).toBeEnabled());
    expect(paused_ids(s)).toEqual(['again', 'before']);
    expect(e.client.count('resumeTask')).toBe(2);
    expect(localStorage.getItem('vantrel.paused-by-all')).toBeNull();
  });

  it('with no record resume all resumes the workers only', async () => {
    const e = engine([task({ id: 'held', pausedAt: '2026-01-01T09:00:00.000Z' })]);
    e.paused.add(1).add(2);
    ({ store } = await mount(<PauseAllButton />, e.client));
    fireEvent.click(screen.getByRole('button', { name: 'Resume all' }));
    await screen.findByRole('button', { name: 'Pause all' });
    expect(e.client.count('resumeAllWorkers')).toBe(1);
    expect(e.client.count('resumeTask')).toBe(0);
  });

  it('a failed first call is the error; single task failures are ignored', async () => {
    const e = engine([task({ id: 'a' }), task({ id: 'b' })]);
    e.client.on('pauseTask', (id: string) => {
      if (id === 'a') throw new Error('gone');
      return { ...task({ id }), pausedAt: '2026-01-01T10:00:00.000Z' };
    });
    ({ store } = await mount(<PauseAllButton />, e.client));
    fireEvent.click(screen.getByRole('button', { name: 'Pause all' }));
    await vi.waitFor(() => expect(screen.getByRole('button', { name: 'Resume all' })).toBeEnabled());
    expect(screen.queryByRole('alert')).toBeNull();
    expect(JSON.parse(localStorage.getItem('vantrel.paused-by-all')!)).toEqual(['b']);

    e.client.on('resumeAllWorkers', () => {
      throw new Error('The Supervisor is busy');
    });
    fireEvent.click(screen.getByRole('button', { name: 'Resume all' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('The Supervisor is busy');
    expect(screen.getByRole('button', { name: 'Resume all' })).toBeEnabled();
  });
});

describe('the record of what pause all paused', () => {
  it('keeps paused, still pausing and unseen tasks, and drops the ones seen running', () => {
    localStorage.setItem('vantrel.paused-by-all', JSON.stringify(['paused', 'pausing', 'running', 'unseen']));
    prune_paused_by_all([
      task({ id: 'paused', pausedAt: '2026-01-01T10:00:00.000Z' }),
      task({ id: 'pausing', stateReason: 'Pausing: finishing the current step' }),
      task({ id: 'running' }),
    ]);
    expect(JSON.parse(localStorage.getItem('vantrel.paused-by-all')!)).toEqual(['paused', 'pausing', 'unseen']);
  });
});

describe('stop all', () => {
  const engaged = { engaged: true, engagedAt: '2026-01-01T10:07:00.000Z', by: 'ana', removing: false };

  it('asks, engages, shows the banner and asks again to start; a failure stays in the dialog', async () => {
    const e = engine([]);
    let fail = true;
    e.client.on('engageKillSwitch', () => {
      if (fail) throw new Error('The Supervisor did not answer');
      return engaged;
    });
    e.client.on('releaseKillSwitch', () => ({ ...engaged, engaged: false }));
    ({ store } = await mount(
      <>
        <StopBanner />
        <StopAllButton />
      </>,
      e.client,
    ));
    const button = screen.getByRole('button', { name: 'Stop all' });
    expect(button).toHaveAttribute('title', 'Stop every agent and cut sandbox networking (SEC-15)');
    button.focus();
    fireEvent.click(button);
    const dialog = screen.getByRole('alertdialog', { name: 'Stop every agent and cut sandbox networking?' });
    fireEvent.click(screen.getByRole('button', { name: 'Stop everything' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('The Supervisor did not answer');
    expect(dialog).toBeInTheDocument();

    fail = false;
    fireEvent.click(screen.getByRole('button', { name: 'Stop everything' }));
    const banner = await screen.findByRole('alert', { name: 'Stop all' });
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(banner).toHaveTextContent(/^Everything is stopped: no agent runs and sandboxes are offline · stopped by ana at \d\d:\d\dStart…$/);

    fireEvent.click(screen.getByRole('button', { name: 'Start…' }));
    screen.getByRole('alertdialog', { name: 'Start again?' });
    fireEvent.click(screen.getByRole('button', { name: 'Start' }));
    await vi.waitFor(() => expect(screen.queryByRole('alert', { name: 'Stop all' })).toBeNull());
    expect(screen.getByRole('button', { name: 'Stop all' })).toBeInTheDocument();
  });

  it('reads "Removing them…" while the Supervisor removes sandboxes', async () => {
    const e = engine([]);
    e.client.on('getKillSwitch', () => ({ ...engaged, by: null, engagedAt: null, removing: true }));
    ({ store } = await mount(<StopBanner />, e.client));
    expect(await screen.findByRole('alert', { name: 'Stop all' })).toHaveTextContent(
      'Everything is stopped: no agent runs and sandboxes are offline. Removing them…Start…',
    );
  });
});
