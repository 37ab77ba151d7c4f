import { act, renderHook } from '@testing-library/react';
import type { KeyboardEvent as ReactKeyboardEvent } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useVimPrompt, vim_key } from './use-vim-prompt';

const ev = (key: string, m: Partial<Record<'ctrlKey' | 'altKey' | 'metaKey', boolean>> = {}) => ({
  key, ctrlKey: false, altKey: false, metaKey: false, ...m,
});

describe('vim_key', () => {
  it.each([
    [ev('d'), { text: 'd' }],
    [ev('D'), { text: 'D' }],
    [ev('👍🏽'), { text: '👍🏽' }],
    [ev('Enter'), { text: '', enter: true }],
    [ev('Escape'), { text: '', escape: true }],
    [ev('Delete'), { text: '', backspace: true }],
    [ev('ArrowLeft'), { text: '', left: true }],
    [ev('F5'), { text: '' }],
    [ev('Dead'), { text: '' }],
    [ev('c', { ctrlKey: true }), { text: '', ctrl: true }],
    [ev('x', { altKey: true }), { text: '', meta: true }],
    [ev('v', { metaKey: true }), { text: '', meta: true }],
  ])('%j', (e, want) => {
    const got = vim_key(e);
    const set = Object.fromEntries(Object.entries(got).filter(([k, v]) => k === 'text' || v === true));
    expect(set).toEqual(want);
  });
});

describe('useVimPrompt', () => {
  afterEach(() => {
    document.body.innerHTML = '';
    vi.unstubAllGlobals();
  });

  function setup(value: string, remaps?: Record<string, string>) {
    const box = document.createElement('textarea');
    box.value = value;
    document.body.append(box);
    box.setSelectionRange(value.length, value.length);
    // Frames are drawn only when the test says so.
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => frames.push(f));
    const drawFrame = () => frames.splice(0).forEach((f) => f(0));
    const { result } = renderHook(() =>
      useVimPrompt({ enabled: true, remaps, inputRef: { current: box }, onChange: () => {}, onSubmit: () => {} }),
    );
    // A key the hook passes on is typed by the browser, at the box's selection.
    const press = (keys: string) => {
      for (const key of keys.split(/(<Esc>)|/).filter(Boolean)) {
        const native = new KeyboardEvent('keydown', { key: key === '<Esc>' ? 'Escape' : key, cancelable: true });
        const event = { nativeEvent: native, key: native.key, keyCode: 0, preventDefault: () => native.preventDefault() };
        act(() => void result.current.onKeyDown(event as unknown as ReactKeyboardEvent<HTMLTextAreaElement>));
        if (!native.defaultPrevented && key.length === 1) box.setRangeText(key, box.selectionStart, box.selectionEnd, 'end');
      }
    };
    return { box, press, drawFrame, label: () => result.current.label };
  }

  it('keeps its own cursor while the selection is its own, and takes a click as the new cursor', () => {
    const { box, press } = setup('abcdef');
    press('<Esc>hx');
    expect([box.value, box.selectionStart, box.selectionEnd]).toEqual(['abcdf', 4, 5]);
    box.setSelectionRange(0, 0);
    press('x');
    expect(box.value).toBe('bcdf');
    // A visual range starts at its anchor, not at the cursor.
    press('vlld');
    expect(box.value).toBe('f');
  });

  it('leaves keys typed before the next frame where they were typed', () => {
    const { box, press, drawFrame, label } = setup('three', { jk: '<Esc>' });
    // A busy page draws its next frame only after the remap's first key.
    press('<Esc>0ixj');
    drawFrame();
    expect([box.value, box.selectionStart]).toEqual(['xjthree', 2]);
    press('k');
    expect([box.value, label()]).toEqual(['xthree', '-- NORMAL --']);
  });
});
