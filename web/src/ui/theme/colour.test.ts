import { describe, expect, it } from 'vitest';

import { contrast_ratio, ensure_contrast, is_dark_colour, mix_colours, parse_hex_colour } from './colour';

describe('parse_hex_colour', () => {
  it.each([
    ['#0C1310', [12, 19, 16]],
    ['fff', [255, 255, 255]],
    ['#abc', [170, 187, 204]],
    ['#11223344', [17, 34, 51]],
  ])('reads %s', (text, rgb) => {
    expect(parse_hex_colour(text)).toEqual(rgb);
  });

  it.each(['#12345', 'red', '#ggg', ''])('refuses %j', (text) => {
    expect(() => parse_hex_colour(text)).toThrow(`Not a hex colour: ${text}`);
  });
});

describe('mix_colours', () => {
  it.each([
    ['#000000', '#ffffff', 0.5, '#808080'],
    ['#000000', '#FFFFFF', 2, '#ffffff'],
    ['#102030', '#ffffff', -1, '#102030'],
    ['#0C1310', '#5FD49A', 0.22, '#1e3d2e'],
  ])('mixes %s and %s at %s', (a, b, t, out) => {
    expect(mix_colours(a, b, t)).toBe(out);
  });
});

describe('contrast', () => {
  it('measures black on white as 21 and a colour on itself as 1', () => {
    expect(contrast_ratio('#000', '#fff')).toBeCloseTo(21, 5);
    expect(contrast_ratio('#4F8CFF', '#4f8cff')).toBe(1);
  });

  it('returns a colour that already reads lower-cased and unchanged', () => {
    expect(ensure_contrast('#E3EEE7', ['#0C1310'], 4.5, '#ffffff')).toBe('#e3eee7');
  });

  it('moves a colour towards the far end until it reads', () => {
    const repaired = ensure_contrast('#606066', ['#000000'], 4.5, '#ffffff');
    expect(repaired).not.toBe('#606066');
    expect(contrast_ratio(repaired, '#000000')).toBeGreaterThanOrEqual(4.5);
  });

  it.each([
    ['#ffffff', ['#ffffff'], '#FFFFFF', '#ffffff'],
    ['#777777', ['#000000', '#ffffff'], '#000000', '#000000'],
  ])('falls back to the far end when no step reads (%s)', (colour, backgrounds, away, out) => {
    expect(ensure_contrast(colour, backgrounds, 7, away)).toBe(out);
  });

  it.each([
    ['#0d0d0d', true],
    ['#d9f2e3', false],
    ['#1f55d0', true],
    ['#ffd400', false],
  ])('calls %s dark: %s', (colour, dark) => {
    expect(is_dark_colour(colour)).toBe(dark);
  });
});
