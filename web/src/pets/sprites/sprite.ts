import { WHITE, accessory_of, complementary_skin, skin_of, type PetLook } from './looks';

// The pixel creature on its 16-column grid: body, legs, ears, eyes, mouth, then the accessory on top.

export type EarForm = 'up' | 'perk' | 'droop';
export type LegForm = 'stand' | 'stepLeft' | 'stepRight';
export type EyeForm = 'open' | 'closed' | 'happy';
export type MouthForm = 'grin' | 'open' | 'flat' | 'small';

export interface PetPose {
  eyes: EyeForm;
  /** Pupil offset inside the 2 × 2 eye: column 0..1, row 0..1. */
  pupil: readonly [number, number];
  mouth: MouthForm;
  ears: readonly [EarForm, EarForm];
  legs: LegForm;
}

export const DEFAULT_POSE: PetPose = { eyes: 'open', pupil: [1, 1], mouth: 'grin', ears: ['up', 'up'], legs: 'stand' };

export const GRID_WIDTH = 16;
/** Accessories may reach two rows above the head. */
export const GRID_TOP = -2;
export const GRID_BOTTOM = 11;

export type Cell = string | null;
/** Rows GRID_TOP..GRID_BOTTOM, 16 cells each, a colour or nothing. */
export type SpriteGrid = Cell[][];

const ACCESSORY_DARK = '#2A2A30';
const ACCESSORY_DARK_ON_DARK = '#6B6B78';
const FIXED_INKS: Readonly<Record<string, string>> = {
  w: WHITE,
  g: '#F2C230',
  h: '#B58A10',
  r: '#E5484D',
  p: '#FF7AA2',
  k: '#C9497A',
  y: '#FFD43B',
  l: '#4CAF50',
};

// Body rows widen from the top: [row, first column, last column].
const BODY: readonly [number, number, number][] = [
  [2, 4, 11],
  [3, 3, 12],
  [4, 2, 13],
  [5, 2, 13],
  [6, 2, 13],
  [7, 2, 13],
  [8, 2, 13],
  [9, 3, 12],
];

// Left ear pixels [row, column, ink]; the right ear mirrors them at column 15 − x.
const EARS: Readonly<Record<EarForm, readonly [number, number, 'b' | 's'][]>> = {
  up: [
    [0, 3, 'b'],
    [1, 3, 'b'],
    [1, 4, 's'],
  ],
  perk: [
    [0, 2, 'b'],
    [1, 2, 'b'],
    [1, 3, 's'],
    [2, 3, 'b'],
  ],
  droop: [
    [2, 1, 's'],
    [2, 2, 'b'],
    [3, 1, 's'],
    [3, 2, 'b'],
  ],
};

// Leg columns for rows 10 and 11.
const LEGS: Readonly<Record<LegForm, readonly [number[], number[]]>> = {
  stand: [
    [4, 5, 10, 11],
    [4, 5, 10, 11],
  ],
  stepLeft: [
    [3, 4, 10, 11],
    [2, 3, 10, 11],
  ],
  stepRight: [
    [4, 5, 11, 12],
    [4, 5, 12, 13],
  ],
};

const empty_grid = (): SpriteGrid => Array.from({ length: GRID_BOTTOM - GRID_TOP + 1 }, () => new Array<Cell>(GRID_WIDTH).fill(null));

function put(grid: SpriteGrid, row: number, col: number, ink: Cell) {
  if (row < GRID_TOP || row > GRID_BOTTOM || col < 0 || col >= GRID_WIDTH) return;
  grid[row - GRID_TOP]![col] = ink;
}

/** The creature without its accessory. */
export function body_grid(skinId: string, pose: PetPose = DEFAULT_POSE): SpriteGrid {
  const s = skin_of(skinId);
  const grid = empty_grid();
  for (const [row, from, to] of BODY) for (let c = from; c <= to; c++) put(grid, row, c, s.body);
  // A shaded belly line keeps the body from reading as a flat block.
  for (let c = 4; c <= 11; c++) put(grid, 9, c, s.shade);
  pose.ears.forEach((form, side) => {
    for (const [row, col, ink] of EARS[form]) put(grid, row, side === 0 ? col : 15 - col, ink === 'b' ? s.body : s.shade);
  });
  LEGS[pose.legs].forEach((cols, i) => {
    for (const c of cols) put(grid, 10 + i, c, i === 0 ? s.shade : s.dark);
  });
  for (const ex of [4, 10]) {
    for (let dy = 0; dy < 2; dy++) {
      for (let dx = 0; dx < 2; dx++) {
        let ink: typeof s.body;
        if (pose.eyes === 'open') ink = dx === pose.pupil[0] && dy === pose.pupil[1] ? s.dark : WHITE;
        else if (pose.eyes === 'closed') ink = dy === 1 ? s.dark : s.body;
        else ink = dy === 0 ? s.dark : s.body;
        put(grid, 5 + dy, ex + dx, ink);
      }
    }
  }
  switch (pose.mouth) {
    case 'grin':
      for (let c = 4; c <= 11; c++) put(grid, 8, c, c % 2 === 0 ? s.dark : WHITE);
      break;
    case 'open':
      put(grid, 8, 5, WHITE);
      put(grid, 8, 10, WHITE);
      for (let c = 6; c <= 9; c++) {
        put(grid, 8, c, s.dark);
        put(grid, 9, c, s.dark);
      }
      break;
    case 'flat':
      for (let c = 5; c <= 10; c++) put(grid, 8, c, s.dark);
      break;
    case 'small':
      for (const c of [7, 8]) {
        put(grid, 8, c, s.dark);
        put(grid, 9, c, s.dark);
      }
      break;
  }
  return grid;
}

/** The accessory's own pixels, over an otherwise empty grid. */
export function accessory_grid(look: PetLook, darkPage: boolean): SpriteGrid {
  const a = accessory_of(look.accessory);
  const comp = complementary_skin(look.skin);
  const grid = empty_grid();
  a.pattern.forEach((line, i) => {
    for (let c = 0; c < GRID_WIDTH; c++) {
      const ch = line[c] ?? '.';
      if (ch === '.') continue;
      const ink = ch === 'a' ? comp.body : ch === 's' ? comp.shade : ch === 'd' ? (darkPage ? ACCESSORY_DARK_ON_DARK : ACCESSORY_DARK) : FIXED_INKS[ch];
      if (ink) put(grid, a.row + i, c, ink);
    }
  });
  return grid;
}

/** The whole sprite: accessory pixels replace the body's beneath them. */
export function sprite_grid(look: PetLook, pose: PetPose = DEFAULT_POSE, darkPage = false): SpriteGrid {
  const grid = body_grid(look.skin, pose);
  const over = accessory_grid(look, darkPage);
  return grid.map((row, r) => row.map((cell, c) => over[r]![c] ?? cell));
}

// Glyphs around a live pet: "#" is a filled cell.
export type GlyphName = 'heart' | 'sparkle' | 'z' | 'question' | 'drop' | 'dot';
export const GLYPHS: Readonly<Record<GlyphName, readonly string[]>> = {
  heart: ['.#.#.', '#####', '#####', '.###.', '..#..'],
  sparkle: ['.#.', '###', '.#.'],
  z: ['####', '..#.', '.#..', '####'],
  question: ['.##.', '#..#', '..#.', '....', '..#.'],
  drop: ['.#.', '###', '###'],
  dot: ['#'],
};
