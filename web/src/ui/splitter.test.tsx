import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { Splitter } from './splitter';

function setup(props: Partial<Parameters<typeof Splitter>[0]> = {}) {
  const onChange = vi.fn();
  const onReset = vi.fn();
  render(<Splitter label="Resize the sidebar" controls="side" value={240} min={180} max={480} onChange={onChange} onReset={onReset} {...props} />);
  return { onChange, onReset, handle: screen.getByRole('separator', { name: 'Resize the sidebar' }) };
}

describe('Splitter', () => {
  it('exposes a vertical, focusable separator with its range', () => {
    const { handle } = setup({ value: 240.6 });
    expect(handle).toHaveAttribute('aria-orientation', 'vertical');
    expect(handle).toHaveAttribute('aria-controls', 'side');
    expect(handle).toHaveAttribute('aria-valuenow', '241');
    expect(handle).toHaveAttribute('aria-valuemin', '180');
    expect(handle).toHaveAttribute('aria-valuemax', '480');
    expect(handle).toHaveAttribute('tabindex', '0');
    expect(handle).toHaveAttribute('title', 'Resize the sidebar: drag, or double-click to reset');
  });

  it.each([
    ['ArrowRight', false, 1, 256],
    ['ArrowLeft', false, 1, 224],
    ['ArrowRight', true, 1, 304],
    ['ArrowLeft', true, -1, 304],
    ['ArrowRight', false, -1, 224],
    ['Home', false, 1, 180],
    ['End', false, 1, 480],
  ] as const)('%s (shift %s, direction %s) reports %s', (key, shiftKey, direction, out) => {
    const { handle, onChange } = setup({ direction });
    fireEvent.keyDown(handle, { key, shiftKey });
    expect(onChange).toHaveBeenCalledWith(out);
  });

  it('clamps key steps to the range and leaves other keys alone', () => {
    const { handle, onChange } = setup({ value: 470 });
    fireEvent.keyDown(handle, { key: 'ArrowRight', shiftKey: true });
    expect(onChange).toHaveBeenLastCalledWith(480);
    onChange.mockClear();
    expect(fireEvent.keyDown(handle, { key: 'a' })).toBe(true);
    expect(onChange).not.toHaveBeenCalled();
  });

  it('resets on Enter and on a double click', () => {
    const { handle, onReset } = setup();
    fireEvent.keyDown(handle, { key: 'Enter' });
    fireEvent.doubleClick(handle);
    expect(onReset).toHaveBeenCalledTimes(2);
  });

  it('drags from the pointer, clamped and rounded, and marks the body while it lasts', () => {
    const { handle, onChange } = setup({ direction: -1 });
    fireEvent.pointerDown(handle, { button: 0, clientX: 500 });
    expect(document.body).toHaveClass('v-resizing');
    fireEvent.pointerMove(window, { clientX: 480.4 });
    expect(onChange).toHaveBeenLastCalledWith(260);
    fireEvent.pointerMove(window, { clientX: 100 });
    expect(onChange).toHaveBeenLastCalledWith(480);
    fireEvent.pointerUp(window);
    expect(document.body).not.toHaveClass('v-resizing');
    onChange.mockClear();
    fireEvent.pointerMove(window, { clientX: 400 });
    expect(onChange).not.toHaveBeenCalled();
  });

  it('ignores buttons other than the primary one', () => {
    const { handle } = setup();
    fireEvent.pointerDown(handle, { button: 2, clientX: 500 });
    expect(document.body).not.toHaveClass('v-resizing');
  });

  it('collapses once when dragged far below its minimum, however far the pointer goes', () => {
    const onCollapse = vi.fn();
    const { handle, onChange } = setup({ onCollapse });
    fireEvent.pointerDown(handle, { button: 0, clientX: 300 });
    fireEvent.pointerMove(window, { clientX: 300 - 60 - 56 }); // 124: exactly 56 below, not yet
    expect(onCollapse).not.toHaveBeenCalled();
    expect(onChange).toHaveBeenLastCalledWith(180);
    fireEvent.pointerMove(window, { clientX: 100 });
    fireEvent.pointerMove(window, { clientX: 0 });
    fireEvent.pointerMove(window, { clientX: 400 });
    expect(onCollapse).toHaveBeenCalledTimes(1);
    expect(onChange).toHaveBeenCalledTimes(1);
    fireEvent.pointerUp(window);
  });
});
