import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { member_of_roster_worker } from '../../model/crew/identities';
import { ACCESSORIES, fnv1a, look_from_id, look_of_member } from './looks';
import { Mascot } from './mascot';
import { GRID_TOP, sprite_grid } from './sprite';
import { SpriteImage, sprite_paths } from './sprite-image';

describe('looks', () => {
  it('hashes with 32-bit FNV-1a over UTF-16 code units', () => {
    expect([fnv1a(''), fnv1a('a'), fnv1a('foobar'), fnv1a('€')]).toEqual([0x811c9dc5, 0xe40c292c, 0xbf9cf968, 0xa93e2c4b]);
  });

  it('gives an id the same look every time, and keeps given or worded colours', () => {
    const h = fnv1a('a');
    const a = look_from_id('a');
    expect(a).toEqual(look_from_id('a'));
    expect(a).toEqual({ skin: ['mint', 'violet', 'ember', 'sky', 'rose', 'sun', 'coral', 'teal', 'indigo', 'slate'][h % 10], accessory: ACCESSORIES[(h >>> 8) % 12]!.id });
    expect(look_from_id('a', 'rose', 'crown')).toEqual({ skin: 'rose', accessory: 'crown' });
    expect(look_from_id('a', 'plaid', null, 'orange').skin).toBe('ember');
  });

  it("keeps a worker's skin and accessory", () => {
    const m = member_of_roster_worker({ name: 'Nib', type: 'coder', avatar: { skin: 'teal', accessory: 'headphones' } });
    expect(look_of_member(m.colour, m.look)).toEqual({ skin: 'teal', accessory: 'headphones' });
    expect(look_of_member('tartan', 'monocle')).toEqual({ skin: 'mint', accessory: 'none' });
  });
});

/** Reads the runs of the SVG paths back into a grid of colours. */
function grid_of_svg(svg: SVGSVGElement) {
  const rows = Array.from({ length: 14 }, () => new Array<string | null>(16).fill(null));
  for (const p of svg.querySelectorAll('path')) {
    const fill = p.getAttribute('fill');
    for (const m of p.getAttribute('d')!.matchAll(/M(\d+) (-?\d+)h(\d+)v1h-\d+z/g)) {
      const [x, y, w] = [Number(m[1]), Number(m[2]), Number(m[3])];
      for (let c = x; c < x + w; c++) rows[y - GRID_TOP]![c] = fill;
    }
  }
  return rows;
}

describe('SpriteImage', () => {
  it.each([
    [40, 32],
    [10, 16],
    [32, 32],
    [70, 64],
  ])('asked for %d pixels is %d', (size, side) => {
    const { container } = render(<SpriteImage look={{ skin: 'sky', accessory: 'none' }} size={size} />);
    expect(container.querySelector('svg')).toHaveAttribute('width', String(side));
  });

  it('draws exactly the sprite with its accessory, and reuses the paths of a look', () => {
    const look = { skin: 'violet', accessory: 'tophat' };
    const { container } = render(<SpriteImage look={look} label="Juno" />);
    const svg = container.querySelector('svg')!;
    expect(svg).toHaveAttribute('viewBox', '0 -3 16 16');
    expect(svg).toHaveAttribute('role', 'img');
    expect(svg).toHaveAttribute('data-accessory', 'tophat');
    expect(grid_of_svg(svg)).toEqual(sprite_grid(look));
    expect(sprite_paths(look, false)).toBe(sprite_paths(look, false));
    expect(sprite_paths(look, true)).not.toBe(sprite_paths(look, false));
  });
});

describe('Mascot', () => {
  it.each([
    ['idle', 'breathe', ['body', 'ears', 'mouth', 'teeth', 'whites', 'pupils'], null],
    ['working', 'bounce', ['body', 'ears', 'mouth', 'teeth', 'whites', 'pupils', 'wrench'], '.v-vantrel__spark'],
    ['needsYou', 'hop', ['body', 'ears', 'mouth', 'teeth', 'whites', 'pupils'], '.v-vantrel__alert'],
    ['done', 'jump', ['body', 'ears', 'mouth', 'teeth', 'pupils'], '.v-vantrel__confetti--3'],
    ['paused', 'breathe', ['body', 'ears', 'mouth', 'teeth', 'whites', 'pupils'], '.v-vantrel__z--2'],
    ['stopped', 'none', ['body', 'mouth', 'whites', 'pupils'], null],
    ['failed', 'shake', ['body', 'ears', 'mouth', 'pupils'], '.v-vantrel__drop'],
  ] as const)('%s moves by %s with its parts and extras', (mood, motion, parts, extra) => {
    const { container } = render(<Mascot mood={mood} size={48} />);
    const root = container.firstElementChild!;
    expect(root).toHaveClass('v-vantrel', `v-vantrel--${motion}`, `v-vantrel--mood-${mood}`);
    expect(root).toHaveAttribute('data-mood', mood);
    expect(root.classList.contains('v-vantrel--muted')).toBe(mood === 'stopped');
    expect([...root.querySelectorAll('[data-part]')].map((p) => p.getAttribute('data-part'))).toEqual(parts);
    if (extra) expect(root.querySelector(extra)).not.toBeNull();
    expect(root.querySelector('.v-vantrel__eyes--blink') !== null).toBe(mood === 'idle');
  });

  it('hides extras below 48 pixels, stops with still, and is an image only with a label', () => {
    const { container, rerender } = render(<Mascot mood="done" />);
    const root = () => container.firstElementChild!;
    expect(root().querySelector('.v-vantrel__confetti')).toBeNull();
    expect(root()).toHaveAttribute('aria-hidden', 'true');
    expect(root().querySelector('svg')).toHaveAttribute('height', '20');
    rerender(<Mascot mood="done" extras still label="Vantrel, done" />);
    expect(root()).toHaveClass('v-vantrel--none');
    expect(root().querySelectorAll('.v-vantrel__confetti')).toHaveLength(3);
    expect(root()).toHaveAttribute('role', 'img');
    expect(root()).toHaveAccessibleName('Vantrel, done');
  });
});
