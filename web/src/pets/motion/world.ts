// The measured world of the pets: surfaces (top edges) in layer pixels, and spots along them.

export type Range = readonly [number, number];

export interface Surface {
  id: string;
  left: number;
  right: number;
  top: number;
  floor?: boolean;
  blocked?: readonly Range[];
}

export interface PetWorld {
  surfaces: readonly Surface[];
  minX: number;
  maxX: number;
  ceiling: number;
}

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export const END_INSET = 14;
export const CLEARANCE = 15;
export const PET_GAP = 44;

export function make_world(surfaces: readonly Surface[], layerWidth: number, unit: number): PetWorld {
  const minX = 9 * unit;
  return { surfaces, minX, maxX: Math.max(minX, layerWidth - 9 * unit), ceiling: 24 * unit * 0.6 };
}

export const floor_of = (world: PetWorld): Surface => world.surfaces.filter((s) => s.floor).at(-1) ?? world.surfaces.reduce((a, b) => (b.top > a.top ? b : a));

/**
 * The blocked ranges of a perch: its controls and the text lines near its top edge, sorted and
 * merged. A control wider than most of the perch is its body, not in the way; a line of text
 * is in the way however long.
 */
export function blocked_ranges(perch: Box, controls: readonly Box[], unit: number, lines: readonly Box[] = []): Range[] {
  const width = perch.right - perch.left;
  const band: Range = [perch.top - 12 * unit, perch.top + 10];
  const pad = Math.max(0, 7 * unit - CLEARANCE);
  const ranges = [...controls.filter((c) => c.right - c.left <= 0.6 * width), ...lines]
    .filter((c) => c.right > c.left && c.bottom > c.top)
    .filter((c) => c.bottom >= band[0] && c.top <= band[1])
    // A pet's body reaches 7u from where it stands: past the clearance for the larger pets.
    .map((c): [number, number] => [c.left - pad, c.right + pad])
    .sort((a, b) => a[0] - b[0]);
  const merged: [number, number][] = [];
  for (const r of ranges) {
    const last = merged.at(-1);
    if (last && r[0] <= last[1]) last[1] = Math.max(last[1], r[1]);
    else merged.push([r[0], r[1]]);
  }
  return merged;
}

const clear_of = (x: number, blocked: readonly Range[], gap: number) => blocked.every(([l, r]) => x <= l - gap || x >= r + gap);

/** Whether some point along the surface is clear enough of its controls to stand on. */
export function has_clear_point(left: number, right: number, blocked: readonly Range[]): boolean {
  for (let x = left + END_INSET; x <= right - END_INSET; x += 4) if (clear_of(x, blocked, CLEARANCE)) return true;
  return false;
}

/** Whether a measured box lies where a pet can stand on it (perches and blocks alike). */
export function placed_in_layer(box: Box, layer: { width: number; height: number }): boolean {
  if (box.top < 24 || box.top > layer.height - 4) return false;
  return box.right > 0 && box.left < layer.width;
}

export function perch_fits(box: Box, layer: { width: number; height: number }): boolean {
  if (box.right - box.left < 24 || box.bottom - box.top <= 0) return false;
  return placed_in_layer(box, layer);
}

export function block_fits(box: Box, layer: { width: number; height: number }, surfaces: readonly Surface[]): boolean {
  const w = box.right - box.left;
  const h = box.bottom - box.top;
  if (w < 80 || h < 20 || h > 0.7 * layer.height || w > 0.96 * layer.width) return false;
  if (!placed_in_layer(box, layer)) return false;
  return !surfaces.some((s) => Math.abs(s.top - box.top) <= 6 && Math.min(s.right, box.right) - Math.max(s.left, box.left) > 40);
}

export const spot_of = (s: Surface, x: number) => Math.min(1, Math.max(0, (x - s.left - END_INSET) / Math.max(1, s.right - s.left - 2 * END_INSET)));
export const x_of_spot = (s: Surface, spot: number) => s.left + END_INSET + spot * Math.max(0, s.right - s.left - 2 * END_INSET);

/** The nearest point to x that keeps away from other pets and, where possible, from controls. */
export function free_spot(s: Surface, x: number, taken: readonly number[]): number {
  const lo = s.left + END_INSET;
  const hi = Math.max(lo, s.right - END_INSET);
  const blocked = s.blocked ?? [];
  const clearable = has_clear_point(s.left, s.right, blocked);
  const free = (p: number) => p >= lo && p <= hi && taken.every((t) => Math.abs(p - t) >= PET_GAP) && (!clearable || clear_of(p, blocked, CLEARANCE));
  const at = Math.min(hi, Math.max(lo, x));
  if (free(at)) return at;
  const candidates = [lo, hi, ...blocked.flatMap(([l, r]) => [l - CLEARANCE, r + CLEARANCE]), ...taken.flatMap((t) => [t - PET_GAP, t + PET_GAP])];
  let best: number | null = null;
  for (const c of candidates) if (free(c) && (best === null || Math.abs(c - x) < Math.abs(best - x))) best = c;
  if (best !== null) return best;
  let far = at;
  let farGap = -1;
  // A crowded surface: stand closer to the other pets rather than on what the page shows.
  for (let p = lo; p <= hi; p += 4) {
    if (clearable && !clear_of(p, blocked, CLEARANCE)) continue;
    const gap = taken.length ? Math.min(...taken.map((t) => Math.abs(p - t))) : Infinity;
    if (gap > farGap) {
      far = p;
      farGap = gap;
    }
  }
  return far;
}

/** A spot near x whose whole body keeps off the controls, within a distance; else a free spot. */
export function spot_near(s: Surface, x: number, taken: readonly number[], half: number, within = Infinity): number {
  const blocked = s.blocked ?? [];
  if (blocked.length === 0) return free_spot(s, x, taken);
  let best: number | null = null;
  for (let p = s.right - END_INSET; p >= s.left + END_INSET; p -= 2) {
    if (Math.abs(p - x) > within) continue;
    if (!blocked.every(([l, r]) => p + half <= l || p - half >= r)) continue;
    if (!taken.every((t) => Math.abs(p - t) >= PET_GAP)) continue;
    if (best === null || Math.abs(p - x) < Math.abs(best - x)) best = p;
  }
  return best ?? free_spot(s, x, taken);
}
