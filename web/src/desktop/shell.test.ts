import { afterEach, describe, expect, it, vi } from 'vitest';

import { on_shell_command } from './commands';
import { fake_shell } from './fake-shell.fixture';
import { notify } from './notify';
import { shell_pick_folder } from './pick-folder';
import { shell_info, window_label } from './shell';
import { config_file_path, read_keep_running, shell_supervisor_status, write_keep_running } from './supervisor';

afterEach(() => vi.unstubAllGlobals());

describe('shell_info and window_label', () => {
  it('finds the injected globals and falls back without them', () => {
    expect(shell_info()).toBeNull();
    expect(window_label()).toBe('main');
    vi.stubGlobal('__VANTREL_SHELL__', { version: '1.0.0' });
    vi.stubGlobal('__VANTREL_WINDOW__', 'task-t1');
    expect(shell_info()?.version).toBe('1.0.0');
    expect(window_label()).toBe('task-t1');
    vi.stubGlobal('__VANTREL_SHELL__', null);
    vi.stubGlobal('__VANTREL_WINDOW__', '');
    expect(shell_info()).toBeNull();
    expect(window_label()).toBe('main');
  });
});

describe('shell calls', () => {
  it('reads the Supervisor status with the JSON accept header and no credential of its own', async () => {
    const { sent } = fake_shell({ 'GET /supervisor': { body: { state: 'running', canStart: true, ownedByApp: true, logTail: ['a', 3], home: '/h/' } } });
    await expect(shell_supervisor_status()).resolves.toEqual({
      state: 'running', canStart: true, ownedByApp: true, error: null, logTail: ['a'], attached: false, home: '/h/',
    });
    expect(sent[0]).toMatchObject({ method: 'GET', url: '/__vantrel/shell/supervisor', headers: { accept: 'application/json' } });
    expect(sent[0]?.headers).not.toHaveProperty('authorization');
  });

  it.each([
    ['a 200 without a text state', { body: { state: 3 } }, 'The desktop shell answered 200'],
    ['an error reply with its message', { status: 403, body: { error: 'forbidden', message: 'Refused by the desktop proxy: origin' } }, 'Refused by the desktop proxy: origin'],
    ['an error reply without a message', { status: 500, body: { error: 'x' } }, 'The desktop shell answered 500'],
  ])('fails on %s', async (_, reply, message) => {
    fake_shell({ 'GET /supervisor': reply });
    await expect(shell_supervisor_status()).rejects.toThrow(message);
  });

  it('fails with the parse error on a body that is not JSON', async () => {
    fake_shell({ 'GET /supervisor': { status: 502, text: '<html>' } });
    await expect(shell_supervisor_status()).rejects.toThrow(/JSON/);
  });

  it('writes keep-running and reads back what the shell stored', async () => {
    const { sent } = fake_shell({
      'PUT /keep-running': { body: { keepRunning: false } },
      'GET /keep-running': { body: { keepRunning: 'yes' } },
    });
    await expect(write_keep_running(true)).resolves.toEqual({ keepRunning: false });
    expect(sent[0]).toMatchObject({ body: { keepRunning: true }, headers: { 'content-type': 'application/json' } });
    await expect(read_keep_running()).rejects.toThrow('The desktop shell answered 200');
  });

  it('shows where the config file is, without trailing separators', () => {
    expect(config_file_path('/home/a/.vantrel//')).toBe('/home/a/.vantrel/config.toml');
    expect(config_file_path('C:\\v\\')).toBe('C:\\v/config.toml');
  });
});

describe('without the shell', () => {
  it('picks no folder and notifies nothing, without a request', async () => {
    const { fetch } = fake_shell({}, false);
    await expect(shell_pick_folder('Open folder')).resolves.toBeUndefined();
    await expect(notify('t', 'b')).resolves.toBe('unavailable');
    expect(fetch).not.toHaveBeenCalled();
  });
});

describe('shell_pick_folder', () => {
  it.each([
    [{ path: '/src/app' }, '/src/app'],
    [{ path: null }, null],
  ])('answers %j as %j', async (body, out) => {
    const { sent } = fake_shell({ 'POST /pick-folder': { body } });
    await expect(shell_pick_folder('Open folder')).resolves.toBe(out);
    expect(sent[0]?.body).toEqual({ title: 'Open folder' });
  });
});

describe('notify', () => {
  it.each([
    [{ status: 204, text: '' }, 'native'],
    [{ status: 503, body: { error: 'x', message: 'no daemon' } }, 'unavailable'],
    [new TypeError('Failed to fetch'), 'unavailable'],
  ])('turns %j into %s', async (reply, outcome) => {
    const { sent } = fake_shell({ 'POST /notify': reply });
    await expect(notify('Vantrel needs you', 'An agent has a question for you.')).resolves.toBe(outcome);
    expect(sent[0]?.body).toEqual({ title: 'Vantrel needs you', body: 'An agent has a question for you.' });
  });
});

describe('on_shell_command', () => {
  it('passes on the five commands only, until unsubscribed', () => {
    const seen: string[] = [];
    const off = on_shell_command((c) => seen.push(c));
    for (const detail of ['open-about', 'quit', 42, 'check-updates', null, 'new-project']) {
      window.dispatchEvent(new CustomEvent('vantrel:shell-command', { detail }));
    }
    off();
    window.dispatchEvent(new CustomEvent('vantrel:shell-command', { detail: 'open-folder' }));
    expect(seen).toEqual(['open-about', 'check-updates', 'new-project']);
  });
});
