import { GRID_TOP, sprite_grid, type SpriteGrid } from './sprite';
import { usePageDark } from './page-look';
import type { PetLook } from './looks';

export interface SpritePath {
  colour: string;
  d: string;
}

/** One path per colour, made of the horizontal runs of that colour in each row. */
export function grid_paths(grid: SpriteGrid): SpritePath[] {
  const byColour = new Map<string, string[]>();
  grid.forEach((row, r) => {
    const y = r + GRID_TOP;
    for (let c = 0; c < row.length; ) {
      const colour = row[c];
      let end = c + 1;
      while (end < row.length && row[end] === colour) end++;
      if (colour) {
        const w = end - c;
        const list = byColour.get(colour) ?? [];
        list.push(`M${c} ${y}h${w}v1h-${w}z`);
        byColour.set(colour, list);
      }
      c = end;
    }
  });
  return [...byColour].map(([colour, runs]) => ({ colour, d: runs.join('') }));
}

const cache = new Map<string, SpritePath[]>();

/** The paths of a still look, computed once per skin, accessory and page darkness. */
export function sprite_paths(look: PetLook, dark: boolean): SpritePath[] {
  const key = `${look.skin}|${look.accessory}|${dark ? 1 : 0}`;
  let paths = cache.get(key);
  if (!paths) {
    paths = grid_paths(sprite_grid(look, undefined, dark));
    cache.set(key, paths);
  }
  return paths;
}

export const sprite_side = (size: number) => Math.max(16, Math.floor(size / 16) * 16);

export function SpriteImage({ look, size = 32, label, className }: { look: PetLook; size?: number; label?: string; className?: string }) {
  const dark = usePageDark();
  const side = sprite_side(size);
  const a11y = label ? { role: 'img', 'aria-label': label } : { 'aria-hidden': true };
  return (
    <svg
      className={className ? `sprite-image ${className}` : 'sprite-image'}
      width={side}
      height={side}
      viewBox="0 -3 16 16"
      shapeRendering="crispEdges"
      data-skin={look.skin}
      data-accessory={look.accessory}
      {...a11y}
    >
      {sprite_paths(look, dark).map((p) => (
        <path key={p.colour} d={p.d} fill={p.colour} stroke={p.colour} strokeWidth={0.05} />
      ))}
    </svg>
  );
}
