import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { update_poll_delay, UpdateStatusStore, type UpdateStatus, type UpdateTransport } from './update-status';

const status = (phase: string): UpdateStatus => ({ phase, current: '0.3.18' }) as UpdateStatus;

function setup(phase = 'idle') {
  let current = status(phase);
  const transport = {
    get: vi.fn(async () => current),
    post: vi.fn<UpdateTransport['post']>(async () => current),
  };
  const store = new UpdateStatusStore(transport, () => true);
  return { store, transport, setPhase: (p: string) => (current = status(p)) };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('update_poll_delay', () => {
  it.each([
    ['checking', 500],
    ['downloading', 500],
    ['installing', 500],
    ['waiting', 5000],
    ['available', 60_000],
    ['idle', 60_000],
  ])('polls again %s after %s ms', (phase, delay) => {
    expect(update_poll_delay(status(phase))).toBe(delay);
  });

  it('waits a minute when no status is kept', () => {
    expect(update_poll_delay(null)).toBe(60_000);
  });
});

describe('UpdateStatusStore', () => {
  it('polls at once for the first listener, by phase while anyone listens, and stops with the last', async () => {
    const { store, transport, setPhase } = setup('downloading');
    const off = store.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(0);
    expect(transport.get).toHaveBeenCalledTimes(1);
    expect(store.getView().status?.phase).toBe('downloading');
    await vi.advanceTimersByTimeAsync(500);
    expect(transport.get).toHaveBeenCalledTimes(2);
    setPhase('waiting');
    await vi.advanceTimersByTimeAsync(500);
    await vi.advanceTimersByTimeAsync(4999);
    expect(transport.get).toHaveBeenCalledTimes(3);
    await vi.advanceTimersByTimeAsync(1);
    expect(transport.get).toHaveBeenCalledTimes(4);
    const offSecond = store.subscribe(() => {});
    expect(transport.get).toHaveBeenCalledTimes(4); // a second listener does not poll
    off();
    offSecond();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(transport.get).toHaveBeenCalledTimes(4);
  });

  it('keeps the previous status and sets no failure when a poll fails', async () => {
    const { store, transport } = setup('available');
    const off = store.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(0);
    transport.get.mockRejectedValueOnce(new Error('gone'));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(store.getView()).toMatchObject({ status: { phase: 'available' }, failure: null });
    off();
  });

  it('takes an action reply with a phase as the status, and keeps it for the restart reply', async () => {
    const { store, transport } = setup('installed');
    const off = store.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(0);
    transport.post.mockResolvedValueOnce(status('checking'));
    transport.get.mockResolvedValueOnce(status('checking'));
    await store.act('check');
    expect(transport.post).toHaveBeenLastCalledWith('check');
    expect(store.getView().status?.phase).toBe('checking');

    transport.get.mockRejectedValueOnce(new Error('restarting'));
    transport.post.mockResolvedValueOnce({ restarting: true });
    await store.act('restart');
    expect(store.getView().status?.phase).toBe('checking');
    off();
  });

  it('keeps an action failure until the next success, polling after each action', async () => {
    const { store, transport } = setup('available');
    transport.post.mockRejectedValueOnce(new Error('An update is already being installed'));
    await store.act('install');
    expect(store.getView().failure).toBe('An update is already being installed');
    expect(transport.get).toHaveBeenCalledTimes(1);
    await store.act('cancel');
    expect(store.getView().failure).toBeNull();
    expect(transport.get).toHaveBeenCalledTimes(2);
  });

  it('configures without a poll afterwards', async () => {
    const { store, transport } = setup('idle');
    transport.post.mockResolvedValueOnce({ ...status('idle'), channel: 'beta' });
    await store.configure({ channel: 'beta' });
    expect(transport.post).toHaveBeenCalledWith('settings', { channel: 'beta' });
    expect(store.getView().status?.channel).toBe('beta');
    expect(transport.get).not.toHaveBeenCalled();
    transport.post.mockRejectedValueOnce(new Error('Unknown channel'));
    await store.configure({ channel: 'beta' });
    expect(store.getView()).toMatchObject({ failure: 'Unknown channel', status: { channel: 'beta' } });
  });

  it('snoozes versions for the page and tells the listeners', () => {
    const { store } = setup();
    const heard = vi.fn();
    store.subscribe(heard);
    store.snooze('0.4.0');
    expect(store.getView().snoozed.has('0.4.0')).toBe(true);
    expect(heard).toHaveBeenCalled();
  });

  it('does nothing outside the shell', async () => {
    const transport = { get: vi.fn(), post: vi.fn() };
    const store = new UpdateStatusStore(transport, () => false);
    store.subscribe(() => {});
    await store.act('check');
    await vi.advanceTimersByTimeAsync(120_000);
    expect(transport.get).not.toHaveBeenCalled();
    expect(transport.post).not.toHaveBeenCalled();
    expect(store.getView()).toMatchObject({ status: null, failure: null });
  });
});
