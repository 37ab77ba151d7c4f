import { afterEach, describe, expect, it, vi } from 'vitest';

import { PANE_BOUNDS, panes_key, read_pane, reset_pane, set_pane } from './pane-sizes';
import { parse_shell_prefs, read_shell_prefs, reset_shell_prefs, subscribe_shell_prefs, write_shell_prefs } from '../../desktop/shell-prefs';

afterEach(() => {
  localStorage.clear();
  reset_shell_prefs();
  vi.restoreAllMocks();
});

describe('ShellPrefs', () => {
  it.each([
    ['absent', null, { statusBar: false, confetti: true, fullLog: false, collapsed: [], singleKeys: true }],
    ['not JSON', '{oops', { statusBar: false, confetti: true, fullLog: false, collapsed: [], singleKeys: true }],
    ['an array', '[true]', { statusBar: false, confetti: true, fullLog: false, collapsed: [], singleKeys: true }],
    ['a text flag', '{"statusBar": "yes"}', { statusBar: false, confetti: true, fullLog: false, collapsed: [], singleKeys: true }],
    ['mixed', '{"statusBar": true, "confetti": false, "collapsed": ["app", 3, null, "web"]}',
      { statusBar: true, confetti: false, fullLog: false, collapsed: ['app', 'web'], singleKeys: true }],
    ['single keys off', '{"singleKeys": false}', { statusBar: false, confetti: true, fullLog: false, collapsed: [], singleKeys: false }],
    ['single keys as a text', '{"singleKeys": "no"}', { statusBar: false, confetti: true, fullLog: false, collapsed: [], singleKeys: true }],
    ['collapsed not a list', '{"fullLog": true, "collapsed": "app"}', { statusBar: false, confetti: true, fullLog: true, collapsed: [], singleKeys: true }],
  ])('%s reads as expected', (_, text, prefs) => {
    expect(parse_shell_prefs(text)).toEqual(prefs);
  });

  it('caches the parsed value against the stored text and sees outside writes', () => {
    localStorage.setItem('vantrel.shell', '{"statusBar": true}');
    const first = read_shell_prefs();
    expect(read_shell_prefs()).toBe(first);
    localStorage.setItem('vantrel.shell', '{"statusBar": false}');
    expect(read_shell_prefs().statusBar).toBe(false);
  });

  it('merges a change, stores the whole value and announces it', () => {
    localStorage.setItem('vantrel.shell', '{"confetti": false, "collapsed": ["app"]}');
    const heard = vi.fn();
    const stop = subscribe_shell_prefs(heard);
    write_shell_prefs({ statusBar: true });
    stop();
    expect(JSON.parse(localStorage.getItem('vantrel.shell')!)).toEqual({ statusBar: true, confetti: false, fullLog: false, collapsed: ['app'], singleKeys: true });
    expect(heard).toHaveBeenCalledTimes(1);
  });

  it('keeps the value in memory when storage refuses the write', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    write_shell_prefs({ fullLog: true });
    expect(localStorage.getItem('vantrel.shell')).toBeNull();
    expect(read_shell_prefs().fullLog).toBe(true);
    write_shell_prefs({ statusBar: true });
    expect(read_shell_prefs()).toMatchObject({ fullLog: true, statusBar: true });
  });

  it('tells readers about a write from another window', () => {
    const heard = vi.fn();
    const stop = subscribe_shell_prefs(heard);
    window.dispatchEvent(new StorageEvent('storage', { key: 'vantrel.shell' }));
    window.dispatchEvent(new StorageEvent('storage', { key: 'vantrel.other' }));
    stop();
    expect(heard).toHaveBeenCalledTimes(1);
  });
});

describe('pane sizes', () => {
  it.each([
    ['sidebar', '{"sidebar": 1000}', 440],
    ['sidebar', '{"sidebar": "300"}', 264],
    ['sidebar', '{"sidebar": 10}', 200],
    ['sidebar', '{"sidebar": 301.5}', 301.5],
    ['sidebar', '{"sidebar": null}', 264],
    ['sidebar', 'not json', 264],
    ['workspace', '{"sidebar": 300}', 380],
    ['workspace', '{"workspace": 9999}', 760],
  ] as const)('%s from %s reads %d', (pane, text, size) => {
    expect(read_pane(text, pane)).toBe(size);
  });

  it('sets rounded and clamped per window, keeps the other pane, and resets to the default', () => {
    set_pane('main', 'workspace', 500);
    set_pane('main', 'sidebar', 300.6);
    set_pane('w2', 'sidebar', 9000);
    expect(JSON.parse(localStorage.getItem(panes_key('main'))!)).toEqual({ workspace: 500, sidebar: 301 });
    expect(read_pane(localStorage.getItem(panes_key('w2')), 'sidebar')).toBe(PANE_BOUNDS.sidebar.max);
    reset_pane('main', 'sidebar');
    expect(JSON.parse(localStorage.getItem(panes_key('main'))!)).toEqual({ workspace: 500 });
  });
});
