import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { create_key_handler } from './key-handler';
import { KeyTable, keystroke_of, parse_keybindings, parse_keys } from './keybindings';

const file = (bindings: unknown) => JSON.stringify({ bindings });

describe('parse_keys', () => {
  it.each([
    ['Control+Shift+K', ['ctrl+shift+k']],
    ['shift+alt+ctrl+x', ['ctrl+meta+shift+x']],
    ['opt+return', ['meta+enter']],
    ['super+esc', ['cmd+escape']],
    ['ctrl+k  ctrl+s', ['ctrl+k', 'ctrl+s']],
    ['ctrl++', ['ctrl++']],
    ['hyper+k', null],
    ['ctrl+', null],
    ['ctrl+ctrl+k', null],
    ['ctrl+foo', null],
    ['', null],
  ])('%j', (text, want) => expect(parse_keys(text)).toEqual(want));
});

describe('parse_keybindings', () => {
  it.each([
    ['not json', 'nope', [], [expect.stringMatching(/^not JSON: /)]],
    ['no array', '{"bindings": {}}', [], ['no "bindings" array']],
    ['unknown context', file([{ context: 'Nope', bindings: { 'ctrl+k': 'x' } }]), [], ['unknown context "Nope"']],
    [
      'entries in order with their problems',
      file([
        {
          context: 'Chat',
          bindings: { 'ctrl+c': 'x', 'ctrl+c ctrl+x': 'command:cost', 'ctrl+q': 5, 'ctrl+huh': 'y', escape: null },
        },
      ]),
      [
        { context: 'Chat', keys: ['ctrl+c', 'ctrl+x'], action: 'command:cost', user: true },
        { context: 'Chat', keys: ['escape'], action: null, user: true },
      ],
      ['ctrl+c is reserved and cannot be rebound', 'ctrl+q: the action must be a string or null', 'ctrl+huh: not a keystroke'],
    ],
  ])('%s', (_n, text, bindings, problems) => {
    const got = parse_keybindings(text);
    expect(got.bindings).toEqual(bindings);
    expect(got.problems).toEqual(problems);
  });

  it('lists a binding on a shell menu key as a problem only inside the shell', () => {
    const text = file([{ context: 'Global', bindings: { 'ctrl+r': 'command:recap', 'ctrl+k ctrl+shift+n': 'x' } }]);
    expect(parse_keybindings(text).bindings).toHaveLength(2);
    expect(parse_keybindings(text, { shell: true })).toEqual({
      bindings: [],
      problems: ['ctrl+r is taken by the app menu', 'ctrl+k ctrl+shift+n is taken by the app menu'],
    });
  });
});

describe('KeyTable', () => {
  const table = new KeyTable(
    parse_keybindings(
      file([
        { context: 'Chat', bindings: { 'ctrl+k ctrl+s': 'command:cost', enter: null, 'ctrl+g': 'chat:modelPicker' } },
        { context: 'Global', bindings: { 'ctrl+k ctrl+t': 'command:context', 'ctrl+g': 'command:diff' } },
      ]),
    ).bindings,
  );

  it.each([
    [['Chat', 'Global'], ['ctrl+k'], { kind: 'pending' }],
    [['Chat', 'Global'], ['ctrl+k', 'ctrl+s'], { kind: 'action', action: 'command:cost', user: true }],
    [['Chat', 'Global'], ['ctrl+k', 'ctrl+t'], { kind: 'action', action: 'command:context', user: true }],
    [['Chat', 'Global'], ['ctrl+g'], { kind: 'action', action: 'chat:modelPicker', user: true }],
    [['Global'], ['ctrl+g'], { kind: 'action', action: 'command:diff', user: true }],
    [['Chat', 'Global'], ['enter'], { kind: 'unbound' }],
    [['Chat', 'Global'], ['meta+p'], { kind: 'action', action: 'chat:modelPicker', user: false }],
    [['Global'], ['ctrl+o'], { kind: 'action', action: 'app:toggleTranscript', user: false }],
    [['Chat', 'Global'], ['x'], { kind: 'none' }],
  ] as const)('%j %j', (contexts, keys, want) => expect(table.resolve(contexts, keys)).toEqual(want));

  it('finds the keys of an action, a user binding replacing the built-in one', () => {
    expect(table.key_for('Chat', 'command:cost')).toBe('ctrl+k ctrl+s');
    expect(table.key_for('Chat', 'chat:submit')).toBeNull();
    expect(table.key_for('Chat', 'chat:cycleMode')).toBe('shift+tab');
  });
});

describe('keystroke_of', () => {
  const ev = (key: string, m: Partial<Record<'ctrlKey' | 'altKey' | 'metaKey' | 'shiftKey', boolean>> = {}) => ({
    key, ctrlKey: false, altKey: false, metaKey: false, shiftKey: false, ...m,
  });
  it.each([
    [ev('Control', { ctrlKey: true }), null],
    [ev('Shift', { shiftKey: true }), null],
    [ev('K', { ctrlKey: true, shiftKey: true }), 'ctrl+shift+k'],
    [ev('?', { shiftKey: true }), '?'],
    [ev('Tab', { shiftKey: true }), 'shift+tab'],
    [ev(' ', {}), 'space'],
    [ev('ArrowUp', { altKey: true, metaKey: true }), 'meta+cmd+up'],
    [ev('F5'), null],
  ])('%j', (e, want) => expect(keystroke_of(e)).toBe(want));
});

describe('the keydown handler', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    document.body.innerHTML = '';
  });

  function setup(bindings: unknown, handled = true) {
    const table = new KeyTable(parse_keybindings(file(bindings)).bindings);
    const actions: string[] = [];
    const handler = create_key_handler({ table, onAction: (a) => (actions.push(a), handled) });
    const press = (key: string, init: KeyboardEventInit = {}) => {
      const e = new KeyboardEvent('keydown', { key, cancelable: true, bubbles: true, ...init });
      handler(e);
      return e.defaultPrevented;
    };
    return { actions, press };
  }

  it('swallows the first key of a chord and runs it on the second within 3 s', () => {
    const { actions, press } = setup([{ context: 'Global', bindings: { 'ctrl+k ctrl+s': 'command:cost' } }]);
    expect(press('k', { ctrlKey: true })).toBe(true);
    vi.advanceTimersByTime(2999);
    expect(press('s', { ctrlKey: true })).toBe(true);
    expect(actions).toEqual(['command:cost']);
  });

  it('starts a new sequence after 3 s', () => {
    const { actions, press } = setup([{ context: 'Global', bindings: { 'ctrl+k ctrl+s': 'command:cost' } }]);
    press('k', { ctrlKey: true });
    vi.advanceTimersByTime(3001);
    expect(press('s', { ctrlKey: true })).toBe(false);
    expect(actions).toEqual([]);
  });

  it('uses Chat bindings only while the prompt box has focus', () => {
    const { actions, press } = setup([{ context: 'Chat', bindings: { 'ctrl+g': 'command:diff' } }]);
    expect(press('g', { ctrlKey: true })).toBe(false);
    const box = document.createElement('textarea');
    box.className = 'composer__input';
    document.body.append(box);
    box.focus();
    expect(press('g', { ctrlKey: true })).toBe(true);
    expect(actions).toEqual(['command:diff']);
  });

  it('swallows an unbound key, leaves built-ins and unhandled actions alone, and ignores compositions', () => {
    const { actions, press } = setup([{ context: 'Global', bindings: { 'ctrl+o': null, 'ctrl+y': 'nobody:handles' } }], false);
    expect(press('o', { ctrlKey: true })).toBe(true);
    expect(press('y', { ctrlKey: true })).toBe(false);
    expect(actions).toEqual(['nobody:handles']);
    const composing = setup([{ context: 'Global', bindings: { a: 'command:cost' } }]);
    expect(composing.press('a', { isComposing: true })).toBe(false);
    expect(composing.actions).toEqual([]);
  });
});
