import { afterEach, describe, expect, it, vi } from 'vitest';

import { install_key_focus_ring } from './key-focus-ring';

let undo: (() => void) | null = null;
afterEach(() => {
  undo?.();
  undo = null;
  document.body.replaceChildren();
});

// What reaches the engine's own focus for each way the user came last.
describe('key focus ring', () => {
  const cases: [string, (el: HTMLElement) => void, FocusOptions | undefined, unknown][] = [
    ['nothing yet', () => {}, undefined, undefined],
    ['an arrow key', () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown' })), undefined, { focusVisible: true }],
    ['a key, keeping the caller’s options', () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' })), { preventScroll: true }, { preventScroll: true, focusVisible: true }],
    ['a key, the caller choosing no ring', () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' })), { focusVisible: false } as FocusOptions, { focusVisible: false }],
    ['a key, then a click', (el) => {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown' }));
      el.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    }, undefined, undefined],
    ['a click, then a bare Shift', (el) => {
      el.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Shift' }));
    }, undefined, undefined],
  ];
  it.each(cases)('after %s', (_name, before, options, reaches) => {
    const engine = vi.spyOn(HTMLElement.prototype, 'focus');
    undo = install_key_focus_ring();
    const el = document.createElement('button');
    document.body.append(el);
    before(el);
    el.focus(options);
    expect(engine).toHaveBeenCalledTimes(1);
    expect(engine.mock.calls[0]?.[0]).toEqual(reaches);
    expect(document.activeElement).toBe(el);
    engine.mockRestore();
  });
});
