import type { Design, DesignComment, DesignSize, DesignTarget, DesignVersion } from '../../api/records/designs';
import type { Tone } from '../../ui';

export type DesignKind = Design['kind'];

export const KINDS: readonly { value: DesignKind; label: string }[] = [
  { value: 'mockup', label: 'UI mockup' },
  { value: 'prototype', label: 'Interactive prototype' },
  { value: 'landing_page', label: 'Landing page' },
  { value: 'slides', label: 'Slides / one-pager' },
  { value: 'graphic', label: 'Graphic' },
  { value: 'ad_creative', label: 'Ad creative' },
  { value: 'social_image', label: 'Social image' },
];

export function kind_label(kind: string): string {
  return KINDS.find((k) => k.value === kind)?.label ?? kind;
}

interface NamedSize extends DesignSize {
  label: string;
}

const DEVICE_SIZES: readonly NamedSize[] = [
  { name: 'desktop', label: 'Desktop', width: 1440, height: 900 },
  { name: 'tablet', label: 'Tablet', width: 834, height: 1112 },
  { name: 'mobile', label: 'Mobile', width: 390, height: 844 },
];

export const FIXED_CANVASES: readonly NamedSize[] = [
  { name: 'og-image', label: 'Link preview', width: 1200, height: 630 },
  { name: 'ad-landscape', label: 'Ad (landscape)', width: 1200, height: 628 },
  { name: 'square', label: 'Square', width: 1080, height: 1080 },
  { name: 'story', label: 'Story', width: 1080, height: 1920 },
  { name: 'slide', label: 'Slide', width: 1280, height: 720 },
];

const ALL_SIZES = [...DEVICE_SIZES, ...FIXED_CANVASES];

export function size_text(size: DesignSize): string {
  const label = ALL_SIZES.find((s) => s.name === size.name)?.label;
  return `${label ?? size.name} ${size.width}×${size.height}`;
}

const canvas = (name: string): DesignSize => {
  const { label: _l, ...size } = ALL_SIZES.find((s) => s.name === name)!;
  return size;
};

export function default_sizes(kind: DesignKind): DesignSize[] {
  switch (kind) {
    case 'graphic': return [canvas('og-image')];
    case 'ad_creative': return [canvas('ad-landscape'), canvas('square')];
    case 'social_image': return [canvas('square'), canvas('story')];
    case 'slides': return [canvas('slide')];
    default: return DEVICE_SIZES.map((s) => canvas(s.name));
  }
}

/** Kinds drawn on a canvas of fixed size: the frame never grows with the container. */
export function is_fixed_kind(kind: DesignKind): boolean {
  return kind === 'graphic' || kind === 'ad_creative' || kind === 'social_image' || kind === 'slides';
}

export function has_canvas_choice(kind: DesignKind): boolean {
  return kind === 'graphic' || kind === 'ad_creative' || kind === 'social_image';
}

export function offered_sizes(design: Pick<Design, 'kind' | 'sizes'>): DesignSize[] {
  if (is_fixed_kind(design.kind)) return [...design.sizes];
  const missing = DEVICE_SIZES.filter((d) => !design.sizes.some((s) => s.name === d.name)).map((d) => canvas(d.name));
  return [...design.sizes, ...missing];
}

const SOURCES: Record<DesignVersion['source'], string> = {
  generate: 'First draft',
  edit: 'Edit',
  comments: 'Comments',
  revert: 'Revert',
  fix: 'Fix',
};

export function version_title(v: Pick<DesignVersion, 'number' | 'source' | 'instruction'>): string {
  const head = `v${v.number} · ${SOURCES[v.source]}`;
  if (v.source === 'generate') return head;
  const text = v.source === 'revert' ? (v.instruction.split('\n')[0] ?? '') : v.instruction;
  return `${head}: ${text.slice(0, 80)}`;
}

export function target_text(t: Pick<DesignTarget, 'selector' | 'text' | 'rect'>): string {
  if (!t.selector) return `Point ${Math.round(t.rect.x)}, ${Math.round(t.rect.y)}`;
  if (!t.text) return t.selector;
  const short = t.text.length > 40 ? `${t.text.slice(0, 40)}…` : t.text;
  return `${t.selector} \u201c${short}\u201d`;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;
export { plural };

export function check_summary(checks: DesignVersion['checks']): { text: string; tone: Tone } {
  if (!checks.rendered) return { text: `Not rendered: ${checks.error ?? 'no browser'}`, tone: 'danger' };
  const serious = checks.axe.filter((a) => a.impact === 'serious' || a.impact === 'critical').length;
  const parts = [
    checks.axe.length === 0
      ? 'No accessibility problems'
      : `${plural(checks.axe.length, 'accessibility problem')}${serious > 0 ? ` (${serious} serious)` : ''}`,
  ];
  if (checks.consoleErrors.length > 0) parts.push(plural(checks.consoleErrors.length, 'script error'));
  if (checks.blockedHosts.length > 0) parts.push(`blocked ${checks.blockedHosts.join(', ')}`);
  const tone: Tone =
    serious > 0 || checks.consoleErrors.length > 0
      ? 'danger'
      : checks.axe.length > 0 || checks.blockedHosts.length > 0
        ? 'warning'
        : 'success';
  return { text: parts.join(' · '), tone };
}

/** Open first, then by creation time. */
export function order_comments(comments: readonly DesignComment[]): DesignComment[] {
  return comments
    .map((c, i) => ({ c, i }))
    .sort((a, b) => Number(a.c.resolved) - Number(b.c.resolved) || Date.parse(a.c.createdAt) - Date.parse(b.c.createdAt) || a.i - b.i)
    .map(({ c }) => c);
}

/** The one pin number of a comment, shared by panel and canvas: its place among the ordered comments with a target. */
export function pin_numbers(ordered: readonly DesignComment[]): ReadonlyMap<string, number> {
  const numbers = new Map<string, number>();
  for (const c of ordered) if (c.target) numbers.set(c.id, numbers.size + 1);
  return numbers;
}

export function slug(title: string): string {
  const s = title.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '');
  return s === '' ? 'design' : s;
}

export const STATUS_TONES: Record<Design['status'], Tone> = { working: 'info', ready: 'success', failed: 'danger' };
