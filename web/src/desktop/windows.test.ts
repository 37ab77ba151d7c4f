import { afterEach, describe, expect, it, vi } from 'vitest';

import { fake_shell } from './fake-shell.fixture';
import {
  drag_out_decision,
  open_detached_window,
  platform_of,
  read_window_size,
  set_drag_payload,
  store_window_size,
  type WindowBounds,
} from './windows';

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('detached-window size', () => {
  it.each([
    [undefined, { width: 900, height: 700 }],
    ['{"width":419,"height":900}', { width: 900, height: 700 }],
    ['{"width":"1000","height":900}', { width: 900, height: 700 }],
    ['not json', { width: 900, height: 700 }],
    ['{"width":1000.6,"height":420}', { width: 1001, height: 420 }],
  ])('reads %j as %j', (stored, size) => {
    if (stored !== undefined) localStorage.setItem('vantrel.window.size', stored);
    expect(read_window_size()).toEqual(size);
  });

  it('stores a rounded size only when both sides are at least 420', () => {
    store_window_size(400, 800);
    expect(localStorage.getItem('vantrel.window.size')).toBeNull();
    store_window_size(1200.4, 800.5);
    expect(JSON.parse(localStorage.getItem('vantrel.window.size') ?? '')).toEqual({ width: 1200, height: 801 });
  });
});

describe('open_detached_window', () => {
  it('asks the shell with the stored size and a rounded place', async () => {
    localStorage.setItem('vantrel.window.size', '{"width":1000,"height":800}');
    const { sent } = fake_shell({ 'POST /window': { status: 204 } });
    const open = vi.spyOn(window, 'open');
    await expect(open_detached_window({ kind: 'task', id: 't/1' }, { x: 10.4, y: 20.6 })).resolves.toBe('shell');
    expect(sent[0]?.body).toEqual({ kind: 'task', id: 't/1', x: 10, y: 21, width: 1000, height: 800 });
    expect(open).not.toHaveBeenCalled();
  });

  it('opens no popup when the shell opened its window but could not save it for the next start', async () => {
    fake_shell({
      'POST /window': {
        status: 507,
        body: { error: 'window_not_remembered', message: 'The window is open, but it could not be saved for the next start' },
      },
    });
    const open = vi.spyOn(window, 'open');
    await expect(open_detached_window({ kind: 'chat', id: 'c1' })).resolves.toBe('shell');
    expect(open).not.toHaveBeenCalled();
  });

  it.each([
    ['a refusal', { status: 409, body: { error: 'x', message: 'no' } }],
    ['a failed request', new TypeError('Failed to fetch')],
  ])('falls back to a popup after %s', async (_, reply) => {
    fake_shell({ 'POST /window': reply });
    const open = vi.spyOn(window, 'open').mockReturnValue({} as Window);
    await expect(open_detached_window({ kind: 'chat', id: 'c 1' }, { x: 5, y: 6 })).resolves.toBe('browser');
    expect(open).toHaveBeenCalledWith(
      `${location.origin}${location.pathname}#/window/chat/c%201`,
      '_blank',
      'popup=yes,width=900,height=700,left=5,top=6',
    );
  });

  it('opens a popup without asking when there is no shell, and reports a blocked one', async () => {
    const { fetch } = fake_shell({}, false);
    vi.spyOn(window, 'open').mockReturnValue(null);
    await expect(open_detached_window({ kind: 'task', id: 't1' })).resolves.toBe('blocked');
    expect(fetch).not.toHaveBeenCalled();
  });
});

describe('drag_out_decision', () => {
  const bounds: WindowBounds = { x: 100, y: 100, width: 800, height: 600 };

  it.each<[string, { x: number; y: number }, WindowBounds, 'linux' | 'mac', unknown]>([
    ['a pointer at (0, 0)', { x: 0, y: 0 }, bounds, 'mac', { open: false, reason: 'unknown-pointer' }],
    ['a pointer that is no number', { x: Number.NaN, y: 5 }, bounds, 'mac', { open: false, reason: 'unknown-pointer' }],
    ['bounds without a size', { x: 50, y: 50 }, { ...bounds, width: 0 }, 'mac', { open: false, reason: 'unknown-bounds' }],
    ['a Linux window at (0, 0)', { x: 2000, y: 50 }, { ...bounds, x: 0, y: 0 }, 'linux', { open: false, reason: 'unknown-bounds' }],
    ['a Mac window at (0, 0)', { x: 2000, y: 50 }, { ...bounds, x: 0, y: 0 }, 'mac', { open: true, at: { x: 1960, y: 66 } }],
    ['12 px left of the window', { x: 88, y: 300 }, bounds, 'linux', { open: false, reason: 'inside' }],
    ['13 px left of the window', { x: 87, y: 300 }, bounds, 'linux', { open: true, at: { x: 47, y: 316 } }],
    ['12 px below the window', { x: 300, y: 712 }, bounds, 'linux', { open: false, reason: 'inside' }],
  ])('%s', (_, pointer, b, platform, decision) => {
    expect(drag_out_decision(pointer, b, platform)).toEqual(decision);
  });

  it.each([
    ['Win32', 'Mozilla/5.0', 'windows'],
    ['MacIntel', 'Mozilla/5.0 (Macintosh)', 'mac'],
    ['', 'Mozilla/5.0 (iPad; CPU OS 17)', 'mac'],
    ['Linux x86_64', 'Mozilla/5.0 (X11; Linux x86_64)', 'linux'],
  ])('names the platform of %j %j', (platform, agent, out) => {
    expect(platform_of(platform, agent)).toBe(out);
  });

  it('carries the conversation in the drag', () => {
    const data = { setData: vi.fn(), effectAllowed: 'none' } as unknown as DataTransfer;
    set_drag_payload(data, { kind: 'chat', id: 'c1' });
    expect(data.setData).toHaveBeenCalledWith('application/x-vantrel-conversation', '{"kind":"chat","id":"c1"}');
    expect(data.effectAllowed).toBe('copyMove');
  });
});
