import { CANVAS_UNITS, FEET_ROW, ORIGIN, type GlyphInk, type PetFrame } from './animate';
import { body_grid, accessory_grid, GLYPHS, GRID_TOP, type SpriteGrid } from './sprite';
import { skin_of, type PetLook } from './looks';

// Drawing a live pet on its canvas in whole device pixels, skipped while nothing visible changed.

export interface Palette {
  text: string;
  muted: string;
}

export const DEFAULT_PALETTE: Palette = { text: '#1a1a1a', muted: '#8a8a8a' };

/** Layout pixels per sprite pixel, so that each sprite pixel covers whole device pixels. */
export const pixel_size = (unit: number, ratio: number) => Math.max(1, Math.round(unit * ratio)) / ratio;

export interface DrawInput {
  frame: PetFrame;
  look: PetLook;
  facingLeft: boolean;
  dark: boolean;
  palette: Palette;
  unit: number;
  ratio: number;
}

function ink_colour(ink: GlyphInk, look: PetLook, palette: Palette): string {
  switch (ink) {
    case 'body':
      return skin_of(look.skin).body;
    case 'ink':
      return palette.text;
    case 'muted':
      return palette.muted;
    case 'heart':
      return '#FF7AA2';
    case 'tear':
      return '#7CC8FF';
  }
}

export function draw_key({ frame, look, facingLeft, dark, palette, unit, ratio }: DrawInput): string {
  const a = pixel_size(unit, ratio);
  const d = a * ratio;
  const step = ((0.5 / (12 * d)) * 180) / Math.PI;
  const p = frame.pose;
  const glyphs = frame.glyphs
    .filter((g) => g.alpha > 0.01)
    .map((g) => `${g.glyph}:${g.ink}:${Math.round(g.x)}:${Math.round(g.y - frame.lift)}:${Math.round(20 * g.alpha)}`);
  return [
    p.eyes, p.pupil.join(','), p.mouth, p.ears.join(','), p.legs,
    Math.round((FEET_ROW - frame.lift) * d), Math.round(frame.tilt / step), Math.round(32 * d * frame.scaleX), Math.round(32 * d * frame.scaleY),
    facingLeft ? 'L' : 'R', look.skin, look.accessory, dark ? 'dark' : 'light', palette.text, palette.muted, a, ratio, ...glyphs,
  ].join('|');
}

function paint(ctx: CanvasRenderingContext2D, grid: SpriteGrid) {
  grid.forEach((row, r) =>
    row.forEach((colour, c) => {
      if (!colour) return;
      ctx.fillStyle = colour;
      ctx.fillRect(4 + c, 6 + r + GRID_TOP, 1, 1);
    }),
  );
}

const sprites = new Map<string, HTMLCanvasElement>();

/** The 24 × 28 offscreen sprite, one pixel per grid cell: body, then accessory. */
function sprite_canvas(look: PetLook, pose: PetFrame['pose'], dark: boolean): HTMLCanvasElement {
  const key = `${look.skin}|${look.accessory}|${dark}|${pose.eyes}|${pose.pupil}|${pose.mouth}|${pose.ears}|${pose.legs}`;
  let c = sprites.get(key);
  if (!c) {
    c = document.createElement('canvas');
    c.width = 24;
    c.height = 28;
    const ctx = c.getContext('2d');
    if (ctx) {
      paint(ctx, body_grid(look.skin, pose));
      paint(ctx, accessory_grid(look, dark));
    }
    if (sprites.size > 400) sprites.clear();
    sprites.set(key, c);
  }
  return c;
}

/**
 * The live canvas's context. Kept in memory, not on the GPU: the canvas is tiny and its pixels
 * are read back on every pointer move, and under a software GL each upload of a drawing costs
 * the page more than drawing it. The first call decides, so every caller asks the same way.
 */
export const pet_context = (canvas: HTMLCanvasElement) => canvas.getContext('2d', { willReadFrequently: true });

/** Draws the pet unless the key is unchanged; returns the key drawn (or kept). */
export function draw_pet(canvas: HTMLCanvasElement, input: DrawInput, lastKey: string | null): string {
  const key = draw_key(input);
  if (key === lastKey) return key;
  const { frame, look, facingLeft, dark, palette, unit, ratio } = input;
  const a = pixel_size(unit, ratio);
  const width = Math.round(CANVAS_UNITS.width * a * ratio);
  const height = Math.round(CANVAS_UNITS.height * a * ratio);
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
  canvas.style.width = `${CANVAS_UNITS.width * a}px`;
  canvas.style.height = `${CANVAS_UNITS.height * a}px`;
  const ctx = pet_context(canvas);
  if (!ctx) return key;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, width, height);
  ctx.imageSmoothingEnabled = false;
  ctx.scale(ratio, ratio);
  const dev = (v: number) => Math.round(v * ratio) / ratio;
  ctx.save();
  ctx.translate(dev((ORIGIN.x + 8) * a), dev((FEET_ROW - frame.lift) * a));
  ctx.rotate((frame.tilt * Math.PI) / 180);
  ctx.scale(frame.scaleX * (facingLeft ? -1 : 1), frame.scaleY);
  ctx.translate(-8 * a, -12 * a);
  ctx.drawImage(sprite_canvas(look, frame.pose, dark), -4 * a, -6 * a, 24 * a, 28 * a);
  ctx.restore();
  for (const g of frame.glyphs) {
    if (g.alpha <= 0.01) continue;
    ctx.globalAlpha = Math.min(1, g.alpha);
    ctx.fillStyle = ink_colour(g.ink, look, palette);
    const gx = Math.round(g.x);
    const gy = Math.round(g.y - frame.lift);
    GLYPHS[g.glyph].forEach((line, row) => {
      for (let col = 0; col < line.length; col++) if (line[col] === '#') ctx.fillRect((gx + col) * a, (gy + row) * a, a, a);
    });
  }
  ctx.globalAlpha = 1;
  return key;
}
