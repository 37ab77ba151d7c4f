import { blocked_ranges, has_clear_point, perch_fits, type Box, type Range, type Surface } from './world';

export interface Measured {
  surfaces: Surface[];
  width: number;
  height: number;
  /** Some perches kept their earlier ranges for want of time: measure again next frame. */
  pending?: boolean;
}

/**
 * How afresh a measurement reads what stands in the pets' way: `true`, every perch; `false` (while
 * scrolling), none (those read before keep their ranges, moved along with them; the others wait); 'changed', only the perches that
 * moved or changed size or lie near what the page changed since the last measurement.
 */
export type Freshness = boolean | 'changed';

// Reads the page's marked perches into surfaces. Which perches are on screen, and when one
// changes size, comes from observers, so a measurement reads only the few in view and never
// walks the page: its cost does not grow with a long thread.

export const PERCH_ATTR = 'data-vantrel-perch';
export const AVOID_ATTR = 'data-vantrel-avoid';
const CONTROLS =
  'button, a[href], input, select, textarea, summary, label, [contenteditable=""], [contenteditable="true"], [role="button"], [role="link"], [role="menuitem"], [role="checkbox"], [role="switch"], [role="tab"], [role="radio"], [role="meter"], [role="progressbar"], meter, progress, [tabindex]:not([tabindex="-1"]), .v-badge, .badge, .count, .counter, [' +
  AVOID_ATTR +
  ']';
const SELECTOR = `[${PERCH_ATTR}]`;

/** A perch's ranges as last read, beside the place (in page pixels) it was read at. */
interface Kept {
  left: number;
  top: number;
  bottom: number;
  width: number;
  unit: number;
  blocked: Range[];
}

const read_box = (el: Element): Box => el.getBoundingClientRect();

const page_order = (a: Element, b: Element) => (a === b ? 0 : a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1);

const hidden_by_ancestor = (el: Element) => el.closest('[hidden], [inert], [aria-hidden="true"]') !== null;

interface Watcher {
  observe(el: Element): void;
  unobserve(el: Element): void;
  disconnect(): void;
}

export interface ReaderHooks {
  /** Reports perches entering and leaving the window. */
  watchView?: (report: (entries: readonly { target: Element; isIntersecting: boolean }[]) => void) => Watcher;
  /** Reports a size change of a perch in view. */
  watchSize?: (report: () => void) => Watcher;
  /** The line boxes of a text node. */
  lines?: (text: Text) => Box[];
}

function default_hooks(): Required<ReaderHooks> {
  return {
    watchView: (report) => (typeof IntersectionObserver === 'function' ? new IntersectionObserver(report) : all_in_view(report)),
    watchSize: (report) => (typeof ResizeObserver === 'function' ? new ResizeObserver(() => report()) : { observe() {}, unobserve() {}, disconnect() {} }),
    lines: (text) => {
      const range = document.createRange();
      range.selectNodeContents(text);
      return [...(range.getClientRects?.() ?? [])].map((r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom }));
    },
  };
}

/** Without an intersection observer every perch counts as in view. */
function all_in_view(report: (entries: { target: Element; isIntersecting: boolean }[]) => void): Watcher {
  return {
    observe: (el) => queueMicrotask(() => report([{ target: el, isIntersecting: true }])),
    unobserve() {},
    disconnect() {},
  };
}

let delivering = false;

/**
 * Runs `fn` once the browser has next laid the page out, before it paints (the first delivery of
 * a ResizeObserver on `el`, which must have a size): reads there find the layout done, where an
 * animation frame's came before the frame's layout and forced one of their own. Gives the
 * canceller. Asked from inside such a delivery, it waits for the next frame's layout.
 */
export function after_layout(el: Element, fn: () => void): () => void {
  if (typeof ResizeObserver !== 'function') {
    const f = requestAnimationFrame(fn);
    return () => cancelAnimationFrame(f);
  }
  const ro = new ResizeObserver(() => {
    ro.disconnect();
    delivering = true;
    try {
      fn();
    } finally {
      delivering = false;
    }
  });
  if (!delivering) {
    ro.observe(el);
    return () => ro.disconnect();
  }
  // observed now, it would be seen in this same delivery loop, and the browser reports a loop
  const f = requestAnimationFrame(() => ro.observe(el));
  return () => {
    cancelAnimationFrame(f);
    ro.disconnect();
  };
}

export class WorldReader {
  private perches = new Set<Element>();
  private inView = new Set<Element>();
  private view: Watcher;
  private size: Watcher;
  private mutations: MutationObserver | null = null;
  private hooks: Required<ReaderHooks>;
  private kept = new WeakMap<Element, Kept>();
  /** What the page added, removed or hid since the last measurement: what lies near it is read again. */
  private dirty = new Set<Element>();
  /** Perches owed a reading (near a change, or left for want of time), read first. */
  private owed = new Set<Element>();
  /** Where each perch was when a change was last taken from its place. */
  private placed = new WeakMap<Element, Box>();
  /** Set once the observers have said where the perches are (or there are none). */
  ready = false;

  /**
   * `moved` hears that perches came into or out of view; `changed`, that the page changed in a
   * way that may move them (sizes, content): the layer paces the second.
   */
  constructor(
    private layer: HTMLElement,
    private moved: () => void = () => {},
    private changed: () => void = () => {},
    hooks: ReaderHooks = {},
  ) {
    this.hooks = { ...default_hooks(), ...hooks };
    this.view = this.hooks.watchView((entries) => {
      for (const e of entries) {
        if (!this.perches.has(e.target)) continue;
        if (e.isIntersecting && !this.inView.has(e.target)) {
          this.inView.add(e.target);
          this.size.observe(e.target);
        } else if (!e.isIntersecting && this.inView.delete(e.target)) this.size.unobserve(e.target);
      }
      this.ready = true;
      this.moved();
    });
    this.size = this.hooks.watchSize(() => this.changed());
  }

  /** Starts following the page's perches. */
  start() {
    this.mutations = new MutationObserver((records) => this.mutated(records));
    this.mutations.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: [PERCH_ATTR, 'hidden', 'inert', 'aria-hidden'] });
    for (const el of document.querySelectorAll(SELECTOR)) this.track(el);
    if (this.perches.size === 0) this.ready = true;
  }

  stop() {
    this.mutations?.disconnect();
    this.mutations = null;
    this.view.disconnect();
    this.size.disconnect();
    this.perches.clear();
    this.inView.clear();
    this.dirty.clear();
    this.owed.clear();
    this.ready = false;
  }

  private track(el: Element) {
    if (this.perches.has(el) || this.layer.contains(el)) return;
    this.perches.add(el);
    this.view.observe(el);
  }

  private untrack(el: Element) {
    if (!this.perches.delete(el)) return;
    this.view.unobserve(el);
    if (this.inView.delete(el)) this.size.unobserve(el);
    this.owed.delete(el);
  }

  private mutated(records: MutationRecord[]) {
    let removed = false;
    let outside = false;
    for (const r of records) {
      // a field's own text nodes are not drawn: typing changes nothing a pet stands by
      if (this.layer.contains(r.target) || r.target instanceof HTMLTextAreaElement) continue;
      outside = true;
      if (r.type === 'attributes') {
        if (r.target instanceof Element) this.dirty.add(r.attributeName === PERCH_ATTR ? (r.target.parentElement ?? r.target) : r.target);
        if (r.attributeName === PERCH_ATTR && r.target instanceof Element) {
          if (r.target.hasAttribute(PERCH_ATTR)) this.track(r.target);
          else this.untrack(r.target);
        }
        continue;
      }
      if (r.removedNodes.length) {
        // what was removed stood between its neighbours: the parent's box may be as long as the thread
        const around = [r.previousSibling, r.nextSibling].filter((n): n is Element => n instanceof Element);
        if (around.length) for (const n of around) this.dirty.add(n);
        else if (r.target instanceof Element) this.dirty.add(r.target);
      }
      // Only what was added is searched, never the whole page.
      for (const n of r.addedNodes) {
        if (!(n instanceof Element)) {
          if (r.target instanceof Element) this.dirty.add(r.target);
          continue;
        }
        this.dirty.add(n);
        if (n.hasAttribute(PERCH_ATTR)) this.track(n);
        for (const el of n.querySelectorAll(SELECTOR)) this.track(el);
      }
      if (r.removedNodes.length) removed = true;
    }
    if (removed) for (const el of [...this.perches]) if (!el.isConnected) this.untrack(el);
    if (outside) this.changed();
  }

  /**
   * A box scrolled its content: what stands near it is read again at the next measurement that
   * asks what changed, and nothing else (a perch scrolled with it moved, and is read as moved).
   */
  scrolled(el: Element) {
    this.dirty.add(el);
  }

  /**
   * The surfaces of the perches in view, with whatever a pet would cover blocked; `fresh` says
   * which perches are read afresh (the rest keep the ranges they had, moved along with them).
   * Reading afresh stops after `budgetMs` for perches read before: those are owed to the next call.
   */
  measure(unit = 3, fresh: Freshness = true, budgetMs = Infinity): Measured {
    const started = performance.now();
    const base = this.layer.getBoundingClientRect();
    const layer = { width: base.width || window.innerWidth, height: base.height || window.innerHeight };
    const box_of = (r: Box): Box => ({ left: r.left - base.left, top: r.top - base.top, right: r.right - base.left, bottom: r.bottom - base.top });
    const seen = [...this.inView].filter((el) => el.isConnected && !hidden_by_ancestor(el));
    seen.sort(page_order);
    const rects = new Map(seen.map((el) => [el, el.getBoundingClientRect()]));
    // nothing moves while a measurement reads: each box is asked for once, however many bands it meets
    const boxes = new Map<Element, Box>(rects);
    this.box = (el) => {
      let r = boxes.get(el);
      if (!r) boxes.set(el, (r = el.getBoundingClientRect()));
      return r;
    };
    const floorEl = seen.find((el) => el.getAttribute(PERCH_ATTR) === 'floor' && perch_fits(box_of(rects.get(el)!), layer));
    const floorBox = floorEl ? box_of(rects.get(floorEl)!) : null;
    const ground: Surface = floorBox
      ? { id: 'floor', left: floorBox.left, right: floorBox.right, top: floorBox.top, floor: true }
      : { id: 'floor', left: 0, right: layer.width, top: layer.height - 1, floor: true };
    const groundRect: Box = { left: ground.left + base.left, right: ground.right + base.left, top: ground.top + base.top, bottom: ground.top + base.top + 1 };

    // Turn what changed into the perches owed a reading, once: while scrolling this waits.
    if (fresh !== false) {
      const changes: Box[] = [];
      if (fresh === 'changed') for (const el of this.dirty) if (el.isConnected) changes.push(el.getBoundingClientRect());
      this.dirty.clear();
      // a perch that came, moved or changed size brought what it holds (a prompt box, a header's
      // buttons) along: where it was and where it is count as changed, for the perches near either
      for (const [el, r] of rects) {
        const was = this.placed.get(el);
        if (was && was.left === r.left && was.top === r.top && was.right === r.right && was.bottom === r.bottom) continue;
        if (was) changes.push(was);
        changes.push(r);
        this.placed.set(el, { left: r.left, top: r.top, right: r.right, bottom: r.bottom });
      }
      // a change as large as the page (a route drawn anew) touches every band
      const all = fresh === true || changes.some((c) => c.right - c.left >= layer.width && c.bottom - c.top >= layer.height);
      const near = (r: Box) => all || changes.some((c) => c.right > r.left && c.left < r.right && c.bottom >= r.top - 12 * unit && c.top <= r.top + 10);
      for (const [el, r] of rects) if (near(r)) this.owed.add(el);
      if (near(groundRect)) this.floorOwed = true;
    }

    let pending = false;
    const in_time = () => performance.now() - started < budgetMs;
    const fits = (kept: Kept | null | undefined, width: number) => kept != null && kept.width === width && kept.unit === unit;

    // the floor first, so the perches never leave it for want of time; it is always there, so
    // without ranges that fit it, it is read whatever the time
    const groundWidth = ground.right - ground.left;
    if (!fits(this.floorKept, groundWidth) || (this.floorOwed && fresh !== false && in_time())) {
      const blocked = this.floor_blocked(ground, box_of, unit);
      this.floorKept = { left: groundRect.left, top: groundRect.top, bottom: groundRect.bottom, width: groundWidth, unit, blocked: blocked.map(([l, r]): Range => [l - ground.left, r - ground.left]) };
      this.floorOwed = false;
    } else if (this.floorOwed) pending = true;
    const floorBlocked = this.floorKept!.blocked.map(([l, r]): Range => [l + ground.left, r + ground.left]);

    // the perches owed a reading go first
    const order = [...seen].sort((a, b) => Number(this.owed.has(b)) - Number(this.owed.has(a)));
    const surfaces = new Map<Element, Surface>();
    for (const el of order) {
      if (el === floorEl || el.getAttribute(PERCH_ATTR) === 'floor') continue;
      const rect = rects.get(el)!;
      const box = box_of(rect);
      if (!perch_fits(box, layer)) continue;
      const id = el.getAttribute(PERCH_ATTR) || 'perch';
      const kept = this.kept.get(el);
      const width = rect.right - rect.left;
      const known = fits(kept, width);
      let blocked: Range[];
      // a perch never read is read at once (while scrolling it waits: it is new in view), so a pet
      // never misses a perch it could stand on; an owed one when there is time
      if (fresh !== false && (!known || (this.owed.has(el) && in_time()))) {
        const way = this.in_the_way(rect, unit);
        blocked = blocked_ranges(box, way.controls.map(box_of), unit, way.lines.map(box_of));
        this.kept.set(el, { left: rect.left, top: rect.top, bottom: rect.bottom, width, unit, blocked: blocked.map(([l, r]): Range => [l - box.left, r - box.left]) });
        this.owed.delete(el);
      } else if (known) {
        if (this.owed.has(el)) pending = true;
        blocked = kept!.blocked.map(([l, r]): Range => [l + box.left, r + box.left]);
      } else {
        // waits for a later frame, as one not yet in view
        pending = true;
        this.owed.add(el);
        continue;
      }
      if (!has_clear_point(box.left, box.right, blocked)) continue;
      surfaces.set(el, { id, left: box.left, right: box.right, top: box.top, blocked });
    }
    // in page order, the floor last
    const ordered = seen.flatMap((el) => surfaces.get(el) ?? []);
    ordered.push(floorBlocked.length ? { ...ground, blocked: floorBlocked } : ground);
    this.box = read_box;
    return { surfaces: ordered, width: layer.width, height: layer.height, ...(pending ? { pending } : {}) };
  }

  private floorKept: Kept | null = null;
  /** An element's box, as read once in the measurement going on. */
  private box: (el: Element) => Box = read_box;
  private floorOwed = false;

  /** What a pet on the floor would cover, found as for the band above a perch. */
  private floor_blocked(ground: Surface, box_of: (r: Box) => Box, unit: number): Range[] {
    const base = this.layer.getBoundingClientRect();
    const way = this.drawn_in({ left: ground.left + base.left, right: ground.right + base.left, top: ground.top + base.top - 12 * unit, bottom: ground.top + base.top + 10 });
    return blocked_ranges({ left: ground.left, right: ground.right, top: ground.top, bottom: ground.top + 1 }, way.controls.map(box_of), unit, way.lines.map(box_of));
  }

  /** The controls and text lines a pet standing on the perch would cover, in page pixels. */
  private in_the_way(rect: Box, unit: number): { controls: Box[]; lines: Box[] } {
    return this.drawn_in({ left: rect.left, right: rect.right, top: rect.top - 12 * unit, bottom: rect.top + 10 });
  }

  /**
   * The controls and text lines drawn in a band of the page, in page pixels, whatever part of
   * the page they belong to (a banner above a thread, the sidebar's foot above the floor). Only
   * the boxes that meet the band are looked into, from the page down, so a long thread costs its
   * few rows there; what a scrolling or clipping box hides is left out. Hit tests at points along
   * the band found the same, but each cost more the longer the page (a wide perch took hundreds).
   */
  private drawn_in(band: Box): { controls: Box[]; lines: Box[] } {
    const controls: Box[] = [];
    const lines: Box[] = [];
    const meets = (r: Box) => r.right > band.left && r.left < band.right && r.bottom >= band.top && r.top <= band.bottom;
    const clipped = (r: Box, clip: Box): Box => ({ left: Math.max(r.left, clip.left), top: Math.max(r.top, clip.top), right: Math.min(r.right, clip.right), bottom: Math.min(r.bottom, clip.bottom) });
    const shown = (r: Box) => r.right > r.left && r.bottom > r.top;
    let visits = 0;
    const look = (parent: Element, clip: Box) => {
      for (let el = parent.firstElementChild; el && visits < WALK_LIMIT; el = el.nextElementSibling) {
        visits += 1;
        if (el === this.layer || el.hasAttribute('hidden')) continue;
        const r = this.box(el);
        let inner = clip;
        if (r.right - r.left === 0 && r.bottom - r.top === 0) {
          // a box of no size holds nothing drawn, unless it draws no box of its own
          if (getComputedStyle(el).display !== 'contents') continue;
        } else {
          const part = clipped(r, clip);
          if (!shown(part) || !meets(part)) continue;
          const style = getComputedStyle(el);
          if (style.visibility === 'hidden' && el.childElementCount === 0) continue;
          if (el.matches(CONTROLS)) controls.push(part);
          if ([style.overflow, style.overflowX, style.overflowY].some((o) => o && o !== 'visible')) inner = part;
        }
        for (const n of el.childNodes) {
          if (n.nodeType !== Node.TEXT_NODE || !n.textContent?.trim()) continue;
          for (const line of this.hooks.lines(n as Text)) {
            const part = clipped(line, inner);
            if (shown(part) && meets(part)) lines.push(part);
          }
        }
        look(el, inner);
      }
    };
    const view = { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
    look(document.body, view);
    return { controls, lines };
  }
}

/** How many elements a band's reading looks at, at most. */
const WALK_LIMIT = 20_000;
