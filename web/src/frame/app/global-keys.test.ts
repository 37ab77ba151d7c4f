import { describe, expect, it } from 'vitest';

import { focus_place, global_key_action, step_session, type KeyContext, type KeyInput } from './global-keys';

const press = (key: string, more: Partial<KeyInput> = {}): KeyInput => ({
  key,
  code: '',
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  defaultPrevented: false,
  ...more,
});
const ctrl = { ctrlKey: true };
const main: KeyContext = { detached: false, view: 'conversation', focus: 'body' };

describe('global_key_action', () => {
  it.each<[string, KeyInput, Partial<KeyContext>, unknown]>([
    ['Ctrl+K opens the palette', press('k', ctrl), {}, { type: 'palette' }],
    ['Cmd+P opens the palette', press('p', { metaKey: true }), {}, { type: 'palette' }],
    ['Ctrl+K while typing still opens the palette', press('k', ctrl), { focus: 'editable' }, { type: 'palette' }],
    ['Ctrl+. pauses or resumes', press('.', ctrl), {}, { type: 'pause-resume' }],
    ['Ctrl+Shift+. (">") asks for the kill switch', press('>', { ...ctrl, shiftKey: true }), {}, { type: 'kill-switch' }],
    ['the Period code counts on other layouts', press(':', { ...ctrl, shiftKey: true, code: 'Period' }), {}, { type: 'kill-switch' }],
    ['Ctrl+Shift+K is not the palette', press('K', { ...ctrl, shiftKey: true }), {}, null],
    ['Ctrl+Alt+N does nothing', press('n', { ...ctrl, altKey: true }), {}, null],
    ['Ctrl+Shift+L goes to the pending card, even from the prompt box', press('L', { ...ctrl, shiftKey: true }), { focus: 'prompt' }, { type: 'pending-card' }],
    ['Ctrl+Shift+L acts in a detached window', press('L', { ...ctrl, shiftKey: true }), { detached: true }, { type: 'pending-card' }],
    ['Ctrl+Alt+Shift+L does nothing', press('L', { ...ctrl, shiftKey: true, altKey: true }), {}, null],
    ['Ctrl+N starts a session', press('n', ctrl), {}, { type: 'new-session' }],
    ['Ctrl+M toggles the agents view', press('m', ctrl), {}, { type: 'toggle-agents' }],
    ['Ctrl+, opens settings', press(',', ctrl), {}, { type: 'settings' }],
    ['Ctrl+/ opens the shortcuts', press('/', ctrl), {}, { type: 'shortcuts' }],
    ['Ctrl+3 chooses the chat tab', press('3', ctrl), {}, { type: 'tab', tab: 'chat' }],
    ['Ctrl+J never falls to J', press('j', ctrl), {}, null],
    ['detached: Ctrl+L focuses the prompt', press('l', ctrl), { detached: true }, { type: 'focus-prompt' }],
    ['detached: Ctrl+N does nothing', press('n', ctrl), { detached: true }, null],
    ['detached: Ctrl+1 does nothing', press('1', ctrl), { detached: true }, null],
    ['Shift+Tab on the prompt cycles the mode', press('Tab', { shiftKey: true }), { focus: 'prompt' }, { type: 'cycle-mode' }],
    ['Shift+Tab on the page cycles the mode, detached too', press('Tab', { shiftKey: true }), { focus: 'body', detached: true }, { type: 'cycle-mode' }],
    ['Shift+Tab in another field moves focus', press('Tab', { shiftKey: true }), { focus: 'editable' }, null],
    ['Alt+Shift+Tab is left alone', press('Tab', { shiftKey: true, altKey: true }), {}, null],
    ['"/" opens the palette', press('/'), {}, { type: 'palette' }],
    ['"/" while typing types', press('/'), { focus: 'editable' }, null],
    ['"/" already handled is left alone', press('/', { defaultPrevented: true }), {}, null],
    ['"/" in a detached window opens the palette', press('/'), { detached: true }, { type: 'palette' }],
    ['Escape goes home from another view', press('Escape'), { view: 'inbox' }, { type: 'home' }],
    ['Escape on the conversation does nothing', press('Escape'), {}, null],
    ['Escape in a detached window does nothing', press('Escape'), { detached: true, view: 'agents' }, null],
    ['J opens the next session', press('j'), {}, { type: 'session', step: 1 }],
    ['K opens the previous session', press('k'), { view: 'agents' }, { type: 'session', step: -1 }],
    ['J on settings does nothing', press('j'), { view: 'settings' }, null],
    ['J in a detached window does nothing', press('j'), { detached: true }, null],
    ['ArrowDown in the sidebar opens the next session', press('ArrowDown'), { focus: 'sidebar' }, { type: 'session', step: 1 }],
    ['ArrowDown elsewhere scrolls', press('ArrowDown'), {}, null],
    ['Alt+J does nothing', press('j', { altKey: true }), {}, null],
    ['"/" with single keys off does nothing', press('/'), { singleKeys: false }, null],
    ['J with single keys off does nothing', press('j'), { singleKeys: false }, null],
    ['K with single keys off does nothing', press('k'), { singleKeys: false }, null],
    ['Ctrl+K with single keys off still opens the palette', press('k', ctrl), { singleKeys: false }, { type: 'palette' }],
    ['ArrowDown in the sidebar with single keys off still moves', press('ArrowDown'), { focus: 'sidebar', singleKeys: false }, { type: 'session', step: 1 }],
    ['Escape with single keys off still goes home', press('Escape'), { view: 'inbox', singleKeys: false }, { type: 'home' }],
  ])('%s', (_, input, ctx, action) => {
    expect(global_key_action(input, { ...main, ...ctx })).toEqual(action);
  });
});

describe('step_session', () => {
  it.each<[readonly string[], string | null, 1 | -1, string | null]>([
    [['a', 'b', 'c'], 'b', 1, 'c'],
    [['a', 'b', 'c'], 'b', -1, 'a'],
    [['a', 'b', 'c'], 'c', 1, null],
    [['a', 'b', 'c'], 'a', -1, null],
    [['a', 'b'], null, -1, 'a'],
    [['a', 'b'], 'gone', 1, 'a'],
    [[], null, 1, null],
  ])('in %j from %s by %s gives %s', (ids, current, step, next) => {
    expect(step_session(ids, current, step)).toBe(next);
  });
});

describe('focus_place', () => {
  it('tells the prompt box, fields, the sidebar and the page apart', () => {
    document.body.innerHTML = `
      <textarea data-vantrel-prompt id="p"></textarea>
      <input id="i" />
      <div contenteditable="true"><span id="e">x</span></div>
      <nav data-vantrel-sidebar><button id="s">row</button></nav>
      <button id="o">other</button>`;
    const at = (id: string) => document.getElementById(id);
    expect(focus_place(at('p'))).toBe('prompt');
    expect(focus_place(at('i'))).toBe('editable');
    expect(focus_place(at('e'))).toBe('editable');
    expect(focus_place(at('s'))).toBe('sidebar');
    expect(focus_place(at('o'))).toBe('other');
    expect(focus_place(document.body)).toBe('body');
    expect(focus_place(null)).toBe('body');
    document.body.innerHTML = '';
  });
});
