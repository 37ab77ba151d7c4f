import { useEffect } from 'react';

export const ANCHOR_TRY_MS = 100;
export const ANCHOR_TRIES = 40;
export const ANCHOR_MARK_MS = 2400;
export const ANCHOR_HOLD_MS = 5000;
export const TARGET_CLASS = 'settings-hub__target';

const reduced_motion = () =>
  typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;

/** Opens every folded block around the element, so scrolling to it shows it. */
function unfold(el: HTMLElement) {
  for (let at: HTMLElement | null = el.parentElement; at; at = at.parentElement) {
    if (at instanceof HTMLDetailsElement) at.open = true;
  }
}

function scroll_pane(el: HTMLElement): HTMLElement | null {
  let pane: HTMLElement | null = el.parentElement;
  while (pane && !/(auto|scroll)/.test(getComputedStyle(pane).overflowY)) pane = pane.parentElement;
  return pane;
}

// Room left above an element taller than its pane, which shows from its top.
const TALL_MARGIN_PX = 16;

/**
 * Centres the element in its own scrolling pane only; scrollIntoView would also move the app frame
 * around it. One taller than the pane shows from its top: centred, its middle showed and its title
 * and first controls were out of sight.
 */
function centre(el: HTMLElement, smooth: boolean) {
  const pane = scroll_pane(el);
  if (!pane) return;
  const at = el.getBoundingClientRect();
  const box = pane.getBoundingClientRect();
  const above = at.height > pane.clientHeight ? TALL_MARGIN_PX : (pane.clientHeight - at.height) / 2;
  const top = pane.scrollTop + (at.top - box.top) - above;
  pane.scrollTo?.({ top: Math.max(0, top), behavior: smooth ? 'smooth' : 'auto' });
}

/**
 * The cards above the target still grow once shown (their panels read their data), which pushed a
 * freshly opened page's target out of sight: it is centred again as they grow, until the user
 * scrolls, clicks or presses a key, or the hold ends. Gives the stop.
 */
function hold(el: HTMLElement, ms: number): () => void {
  const pane = scroll_pane(el);
  if (!pane || typeof ResizeObserver !== 'function') return () => {};
  // The first report is of the sizes as they are: the smooth scroll to them goes on.
  let first = true;
  const observer = new ResizeObserver(() => {
    if (!first) centre(el, false);
    first = false;
  });
  for (const child of pane.children) observer.observe(child);
  const stop = () => {
    observer.disconnect();
    clearTimeout(timer);
    for (const type of USER_MOVES) pane.removeEventListener(type, stop, true);
  };
  const timer = setTimeout(stop, ms);
  for (const type of USER_MOVES) pane.addEventListener(type, stop, true);
  return stop;
}

const USER_MOVES = ['wheel', 'touchstart', 'pointerdown', 'keydown'] as const;

function focus_field(el: HTMLElement) {
  // in a group of choices, the one chosen
  const input = el.matches('input, select, textarea')
    ? el
    : (el.querySelector<HTMLElement>('input[type="radio"]:checked') ?? el.querySelector<HTMLElement>('input, select, textarea'));
  input?.focus({ preventScroll: true });
}

/** The focus has not been put anywhere yet: the page body, or the view or its heading it fell back to. */
function focus_unplaced(): boolean {
  const active = document.activeElement;
  if (!active || active === document.body) return true;
  const view = document.getElementById('main-view');
  return active === view || (active.matches('h1, h2') && !!view?.contains(active));
}

const words = (text: string | null) => (text ?? '').replace(/\s+/g, ' ').trim().toLowerCase();

/**
 * The control in `el` whose label starts with `find` (a search hit for one of a panel's several
 * settings), as the element to show: a legend stands for its group. Null when none says so.
 */
export function control_labelled(el: HTMLElement, find: string): HTMLElement | null {
  const want = words(find);
  if (!want) return null;
  for (const label of el.querySelectorAll<HTMLElement>('label, legend, h3, h4')) {
    if (!words(label.textContent).startsWith(want)) continue;
    return label.tagName === 'LEGEND' ? (label.parentElement ?? label) : label;
  }
  return null;
}

/** A card that was gone to takes the keyboard too, so the next Tab is inside it. */
function focus_card(el: HTMLElement) {
  if (!focus_unplaced()) return;
  if (!el.hasAttribute('tabindex')) el.tabIndex = -1;
  el.focus({ preventScroll: true });
}

/**
 * Looks for the anchor's element (panels and forms appear as their data loads), then shows and marks it.
 * A null anchor, or `active` false, looks for nothing. With `find`, the control of that label in it
 * is shown and focused.
 */
export function useSettingsAnchor(
  anchor: string | null,
  active: boolean,
  find: string | null = null,
  root: () => Document | HTMLElement = () => document,
) {
  useEffect(() => {
    if (!anchor || !active) return;
    let tries = 0;
    let unmark: ReturnType<typeof setTimeout> | null = null;
    let marked: HTMLElement | null = null;
    let unhold: (() => void) | null = null;
    const look = () => {
      tries += 1;
      const scope = root();
      const el = scope instanceof Document ? scope.getElementById(anchor) : scope.querySelector<HTMLElement>(`#${CSS.escape(anchor)}`);
      if (!el) {
        if (tries >= ANCHOR_TRIES) clearInterval(timer);
        return;
      }
      clearInterval(timer);
      unfold(el);
      const control = find ? control_labelled(el, find) : null;
      centre(control ?? el, !reduced_motion());
      unhold = hold(control ?? el, ANCHOR_HOLD_MS);
      el.classList.add(TARGET_CLASS);
      el.setAttribute('data-target', '');
      marked = el;
      unmark = setTimeout(() => {
        el.classList.remove(TARGET_CLASS);
        el.removeAttribute('data-target');
        marked = null;
      }, ANCHOR_MARK_MS);
      if (control && focus_unplaced()) focus_field(control);
      else if (anchor.startsWith('setting-')) focus_field(el);
      else focus_card(el);
    };
    const timer = setInterval(look, ANCHOR_TRY_MS);
    return () => {
      clearInterval(timer);
      unhold?.();
      if (unmark) clearTimeout(unmark);
      marked?.classList.remove(TARGET_CLASS);
      marked?.removeAttribute('data-target');
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- root is read when looking, not a dependency
  }, [anchor, active, find]);
}
