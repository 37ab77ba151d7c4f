export type Rgb = readonly [number, number, number];

export function parse_hex_colour(text: string): Rgb {
  let digits = text.startsWith('#') ? text.slice(1) : text;
  if (digits.length === 3) digits = [...digits].map((d) => d + d).join('');
  else digits = digits.slice(0, 6);
  if (!/^[0-9a-fA-F]{6}$/.test(digits)) throw new Error(`Not a hex colour: ${text}`);
  return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16)) as unknown as Rgb;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));
const hex2 = (channel: number) => clamp(Math.round(channel), 0, 255).toString(16).padStart(2, '0');

export function mix_colours(a: string, b: string, t: number): string {
  const from = parse_hex_colour(a);
  const to = parse_hex_colour(b);
  const k = clamp(t, 0, 1);
  return `#${from.map((c, i) => hex2(c + ((to[i] ?? 0) - c) * k)).join('')}`;
}

// The tokens of every theme ask for the same few colours' luminance thousands of times at boot.
const LUMINANCE_KEPT = 4096;
const luminances = new Map<string, number>();

function luminance(colour: string): number {
  let known = luminances.get(colour);
  if (known === undefined) {
    if (luminances.size >= LUMINANCE_KEPT) luminances.clear();
    known = relative_luminance(colour);
    luminances.set(colour, known);
  }
  return known;
}

function relative_luminance(colour: string): number {
  const [r, g, b] = parse_hex_colour(colour).map((c) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  }) as unknown as Rgb;
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** WCAG 2 contrast ratio, from 1 to 21. */
export function contrast_ratio(a: string, b: string): number {
  const la = luminance(a);
  const lb = luminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

/**
 * Moves `colour` towards `away` in 50 steps until it reads at `ratio` against
 * every background; `away` itself when no step does.
 */
export function ensure_contrast(colour: string, backgrounds: readonly string[], ratio: number, away: string): string {
  for (let step = 0; step <= 50; step += 1) {
    const candidate = step === 0 ? colour.toLowerCase() : mix_colours(colour, away, step / 50);
    if (backgrounds.every((bg) => contrast_ratio(candidate, bg) >= ratio)) return candidate;
  }
  return away.toLowerCase();
}

/** A colour on which white text reads better than black text. */
export function is_dark_colour(colour: string): boolean {
  return contrast_ratio(colour, '#ffffff') > contrast_ratio(colour, '#000000');
}
