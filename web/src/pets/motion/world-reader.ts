import { block_fits, blocked_ranges, has_clear_point, perch_fits, type Box, type Surface } from './world';

export interface Measured {
  surfaces: Surface[];
  width: number;
  height: number;
}

// Reads the page into surfaces: named perches first, then ordinary blocks that a pet may stand on.

export const PERCH_ATTR = 'data-vantrel-perch';
export const AVOID_ATTR = 'data-vantrel-avoid';
const CONTROLS =
  'button, a[href], input, select, textarea, [role="button"], [role="link"], [role="menuitem"], [role="checkbox"], [role="switch"], [tabindex]:not([tabindex="-1"]), .v-badge, .badge, .count, .counter, [' +
  AVOID_ATTR +
  ']';
const BLOCKS = 'h1, h2, h3, h4, p, form, section, article, aside, li, button, input, textarea, select, table, pre, img, figure, [class*="card"], [class*="panel"], [class*="composer__row"]';
const MAX_BLOCKS = 220;
const MEMORY_MS = 250;

const hidden_by_ancestor = (el: Element) => el.closest('[hidden], [inert], [aria-hidden="true"]') !== null;

export class WorldReader {
  private ids = new WeakMap<Element, number>();
  private next = 0;
  private remembered: { at: number; perches: Element[]; blocks: Element[] } | null = null;

  constructor(
    private layer: HTMLElement,
    private now: () => number = () => performance.now(),
  ) {}

  private auto_id(el: Element): string {
    let n = this.ids.get(el);
    if (n === undefined) {
      n = this.next++;
      this.ids.set(el, n);
    }
    return `auto:${n}`;
  }

  /** The elements within one layer height of the viewport, kept for a moment between measurements. */
  private elements() {
    const t = this.now();
    if (this.remembered && t - this.remembered.at < MEMORY_MS) return this.remembered;
    const reach = this.layer.getBoundingClientRect().height || window.innerHeight;
    const near = (el: Element) => {
      const r = el.getBoundingClientRect();
      return r.bottom > -reach && r.top < 2 * reach;
    };
    const perches = [...document.querySelectorAll(`[${PERCH_ATTR}]`)].filter((el) => !this.layer.contains(el) && near(el));
    const blocks: Element[] = [];
    for (const el of document.querySelectorAll(BLOCKS)) {
      if (blocks.length >= MAX_BLOCKS) break;
      if (this.layer.contains(el) || el.hasAttribute(PERCH_ATTR) || !near(el)) continue;
      blocks.push(el);
    }
    this.remembered = { at: t, perches, blocks };
    return this.remembered;
  }

  forget() {
    this.remembered = null;
  }

  /** The surfaces, with controls counted as blocking from the height of the tallest pet. */
  measure(unit = 3): Measured {
    const base = this.layer.getBoundingClientRect();
    const layer = { width: base.width || window.innerWidth, height: base.height || window.innerHeight };
    const box_of = (el: Element): Box => {
      const r = el.getBoundingClientRect();
      return { left: r.left - base.left, top: r.top - base.top, right: r.right - base.left, bottom: r.bottom - base.top };
    };
    const controls_of = (el: Element) => [...el.querySelectorAll(CONTROLS)].filter((c) => !this.layer.contains(c)).map(box_of);
    const { perches, blocks } = this.elements();
    const surfaces: Surface[] = [];
    let floor: Surface | null = null;
    for (const el of perches) {
      if (!el.isConnected || hidden_by_ancestor(el)) continue;
      const box = box_of(el);
      if (!perch_fits(box, layer)) continue;
      const id = el.getAttribute(PERCH_ATTR) || 'perch';
      if (id === 'floor') {
        floor = { id, left: box.left, right: box.right, top: box.top, floor: true };
        continue;
      }
      const blocked = blocked_ranges(box, controls_of(el), unit);
      if (!has_clear_point(box.left, box.right, blocked)) continue;
      surfaces.push({ id, left: box.left, right: box.right, top: box.top, blocked });
    }
    for (const el of blocks) {
      if (!el.isConnected || hidden_by_ancestor(el)) continue;
      const box = box_of(el);
      if (!block_fits(box, layer, surfaces)) continue;
      const style = getComputedStyle(el);
      if (style.display === 'inline' || style.visibility !== 'visible' || Number(style.opacity) < 0.5 || style.pointerEvents === 'none') continue;
      const blocked = blocked_ranges(box, controls_of(el), unit);
      if (!has_clear_point(box.left, box.right, blocked)) continue;
      surfaces.push({ id: this.auto_id(el), left: box.left, right: box.right, top: box.top, blocked });
    }
    surfaces.push(floor ?? { id: 'floor', left: 0, right: layer.width, top: layer.height - 1, floor: true });
    return { surfaces, width: layer.width, height: layer.height };
  }
}
