import { describe, expect, it } from 'vitest';
import { menu_place } from './menu-place';

const view = { width: 1280, height: 820 };
const menu = { width: 260, height: 600 };
const box = (left: number, top: number, w = 32, h = 32) => ({ left, top, right: left + w, bottom: top + h });

describe('menu_place', () => {
  it.each([
    ['below a button at the top', box(200, 10), menu, view, { top: 46, left: 200 }],
    ['above the button at the bottom of the sidebar', box(220, 780), menu, view, { top: 176, left: 220 }],
    ['against the bottom edge when neither side has room', box(220, 400), menu, view, { top: 212, left: 220 }],
    ['flipped left at the right edge', box(1240, 10), menu, view, { top: 46, left: 1012 }],
    ['scrolling in a window lower than the menu', box(220, 400), menu, { width: 1024, height: 500 }, { top: 8, left: 220 }],
  ])('%s', (_name, button, size, window, expected) => {
    const place = menu_place(button, size, window);
    expect(place).toMatchObject(expected);
    // All of the menu is inside the window.
    expect(place.top).toBeGreaterThanOrEqual(8);
    expect(place.top + Math.min(size.height, place.maxHeight)).toBeLessThanOrEqual(window.height - 8);
    expect(place.left + place.width).toBeLessThanOrEqual(window.width - 8);
  });
});
