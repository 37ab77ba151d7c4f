// A long list that draws only the rows near its scroller's view. Rows out of view are boxes of
// their measured height (or the list's mean until measured) holding their text for the browser's
// find; the focused row and the ones the caller pins are always drawn; the top row in view stays
// put when rows above it are drawn or dropped.
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type FocusEvent, type ReactNode } from 'react';

import './windowed-list.css';

/** Height of a row never drawn, until some rows of the list were measured. */
export const GUESS_PX = 48;
/** A list of up to this many rows is drawn whole. */
export const DRAW_ALL_UNDER = 60;
/** Held rows are cut into pieces of this many, so a piece far away never redraws. */
export const PIECE_ROWS = 50;

export interface Span {
  from: number;
  to: number;
}

/** Bottom of each row from the top of the first, given each row's height with its gap. */
export function ends_of(sizes: ArrayLike<number>): Float64Array {
  const ends = new Float64Array(sizes.length);
  let at = 0;
  for (let i = 0; i < sizes.length; i += 1) {
    at += sizes[i]!;
    ends[i] = at;
  }
  return ends;
}

/** Top of row i. */
export const top_of = (ends: ArrayLike<number>, i: number) => (i <= 0 || ends.length === 0 ? 0 : ends[Math.min(i, ends.length) - 1]!);

/** The rows that meet the band from `top` to `bottom`, in the list's own offsets. */
export function span_between(ends: ArrayLike<number>, top: number, bottom: number): Span {
  const n = ends.length;
  if (n === 0 || bottom <= 0 || top >= ends[n - 1]!) return { from: 0, to: 0 };
  let lo = 0;
  let hi = n;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (ends[mid]! <= top) lo = mid + 1;
    else hi = mid;
  }
  const from = lo;
  hi = n;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (top_of(ends, mid) < bottom) lo = mid + 1;
    else hi = mid;
  }
  return { from, to: Math.max(from, lo) };
}

/** What is drawn, in order: the rows drawn (the span and the pinned) and the held pieces between them. */
export type Part = { row: number } | { held: Span };

export function parts_of(n: number, span: Span, pinned: Iterable<number>): Part[] {
  const rows = new Set<number>();
  for (let i = Math.max(0, span.from); i < Math.min(n, span.to); i += 1) rows.add(i);
  for (const i of pinned) if (i >= 0 && i < n) rows.add(i);
  const out: Part[] = [];
  let at = 0;
  const hold = (to: number) => {
    for (let a = at; a < to; ) {
      const b = Math.min(to, (Math.floor(a / PIECE_ROWS) + 1) * PIECE_ROWS);
      out.push({ held: { from: a, to: b } });
      a = b;
    }
  };
  for (const i of [...rows].sort((a, b) => a - b)) {
    hold(i);
    out.push({ row: i });
    at = i + 1;
  }
  hold(n);
  return out;
}

const same = (a: readonly unknown[], b: readonly unknown[]) => a.length === b.length && a.every((x, i) => x === b[i]);

/** The keys of a held piece's rows and where each row's text begins in the piece's one text. */
const heldKeys = new WeakMap<Element, { keys: readonly string[]; starts: readonly number[] }>();

/** The key of the held row whose text holds `offset` of its piece's text. */
function held_key_at(piece: { keys: readonly string[]; starts: readonly number[] }, offset: number): string | undefined {
  let i = 0;
  while (i + 1 < piece.starts.length && piece.starts[i + 1]! <= offset) i += 1;
  return piece.keys[i];
}

// Rows out of view hold their text in one text node a piece, one row a line, so that a far row
// costs no element of its own; which row find's match is in comes from where it lies in the text.
const Held = memo(
  function Held({ tag: Tag, first, height, texts, keys, onFound }: { tag: 'li' | 'div'; first: number; height: number; texts: readonly string[]; keys: readonly string[]; onFound: () => void }) {
    const inner = useRef<HTMLDivElement>(null);
    const text = useRef<HTMLDivElement>(null);
    useLayoutEffect(() => {
      const el = inner.current;
      if (!el) return;
      // React writes `hidden` as a plain flag; until-found lets the browser's find reach the text
      el.setAttribute('hidden', 'until-found');
      el.addEventListener('beforematch', onFound);
      return () => el.removeEventListener('beforematch', onFound);
    }, [first, keys, onFound]);
    const starts: number[] = [];
    let at = 0;
    for (const t of texts) {
      starts.push(at);
      at += t.length + 1;
    }
    useLayoutEffect(() => {
      if (text.current) heldKeys.set(text.current, { keys, starts });
    });
    return (
      <Tag className="v-window__held" data-window-held="" aria-hidden="true" style={{ height: Math.max(0, height) }}>
        <div ref={inner}>
          {texts.length > 0 && (
            <div ref={text} className="v-window__text" data-window-rows={texts.length}>
              {texts.join('\n')}
            </div>
          )}
        </div>
      </Tag>
    );
  },
  (a, b) => a.first === b.first && a.height === b.height && a.onFound === b.onFound && same(a.texts, b.texts) && same(a.keys, b.keys),
);

function scroll_parent(el: HTMLElement): HTMLElement {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const y = getComputedStyle(p).overflowY;
    if (y === 'auto' || y === 'scroll') return p;
  }
  return (document.scrollingElement as HTMLElement | null) ?? document.documentElement;
}

export interface WindowedListProps<T> {
  items: readonly T[];
  keyOf: (item: T) => string;
  /** one element per item, keyed by `keyOf` */
  render: (item: T, index: number) => ReactNode;
  /** keys whose rows stay drawn wherever the view is (the selected row, one about to take the focus) */
  pinned?: readonly (string | null | undefined)[];
  /** what the browser's find should see of a row not drawn */
  heldText?: (item: T) => string;
  as?: 'ul' | 'ol' | 'div';
  className?: string;
  drawAllUnder?: number;
}

export function WindowedList<T>(props: WindowedListProps<T>) {
  const { items, keyOf, render, heldText, as: Tag = 'ul', className } = props;
  const box = useRef<HTMLElement | null>(null);
  const scroller = useRef<HTMLElement | null>(null);
  const sizes = useRef(new Map<string, number>());
  const guess = useRef<number | null>(null);
  const gap = useRef<number | null>(null);
  const anchor = useRef<{ key: string; top: number } | null>(null);
  const observer = useRef<ResizeObserver | null>(null);
  const elKeys = useRef(new WeakMap<Element, string>());
  const observed = useRef(new Set<Element>());
  // the keys of the rows drawn, in order: each row draws one element
  const drawn = useRef<string[]>([]);
  const [span, setSpan] = useState<Span>(() => ({ from: 0, to: Math.ceil((2 * (typeof window === 'undefined' ? 800 : window.innerHeight)) / GUESS_PX) }));
  const [focusKey, setFocusKey] = useState<string | null>(null);
  const [foundKey, setFoundKey] = useState<string | null>(null);
  const scrollFound = useRef(false);
  const windowed = typeof ResizeObserver === 'function' && items.length > (props.drawAllUnder ?? DRAW_ALL_UNDER);

  const keys = items.map(keyOf);
  const g = guess.current ?? GUESS_PX;
  const sz = keys.map((k) => sizes.current.get(k) ?? g);
  const ends = ends_of(sz);
  const now = useRef({ keys, ends, span, windowed });
  now.current = { keys, ends, span, windowed };

  const keyAt = (el: Element | null): string | null => {
    for (let e = el; e && e !== box.current; e = e.parentElement) {
      if (e.parentElement === box.current) return elKeys.current.get(e) ?? null;
    }
    return null;
  };

  /** Draws the rows around the view when those drawn do not cover it; true when it asked for a new span. */
  const update = useCallback(() => {
    const list = box.current;
    const sc = scroller.current;
    if (!list || !sc || !now.current.windowed) return;
    const view = sc === document.scrollingElement ? { top: 0, height: window.innerHeight } : { top: sc.getBoundingClientRect().top, height: sc.clientHeight };
    const h = view.height;
    if (h <= 0) return;
    const at = view.top - list.getBoundingClientRect().top;
    const { ends: e, span: s } = now.current;
    const need = span_between(e, at - h / 2, at + h + h / 2);
    if (need.from >= need.to || (need.from >= s.from && need.to <= s.to)) return;
    // the top row in view keeps its place when the rows around it change
    const first = [...list.children].find((c) => !c.hasAttribute('data-window-held') && c.getBoundingClientRect().bottom > view.top);
    const key = first ? elKeys.current.get(first) : undefined;
    anchor.current = first && key ? { key, top: first.getBoundingClientRect().top - view.top } : null;
    const next = span_between(e, at - 2 * h, at + 3 * h);
    setSpan((old) => (old.from === next.from && old.to === next.to ? old : next));
  }, []);

  const later = useRef(0);
  const updateSoon = useCallback(() => {
    cancelAnimationFrame(later.current);
    later.current = requestAnimationFrame(update);
  }, [update]);

  useEffect(() => {
    const list = box.current;
    if (!list || !windowed) return;
    const sc = scroll_parent(list);
    scroller.current = sc;
    const target: HTMLElement | Window = sc === document.scrollingElement ? window : sc;
    target.addEventListener('scroll', updateSoon, { passive: true });
    const ro = new ResizeObserver(updateSoon);
    ro.observe(sc);
    update();
    return () => {
      target.removeEventListener('scroll', updateSoon);
      ro.disconnect();
      cancelAnimationFrame(later.current);
    };
  }, [windowed, update, updateSoon]);
  useEffect(() => () => observer.current?.disconnect(), []);

  // after every render (no dependency list, on purpose): measure the drawn rows, hold the top row in place, and draw more if the view needs it
  useLayoutEffect(() => {
    const list = box.current;
    if (!list || !windowed) return;
    if (gap.current === null) gap.current = parseFloat(getComputedStyle(list).rowGap) || 0;
    observer.current ??= new ResizeObserver((entries) => {
      let sum = 0;
      let count = 0;
      for (const en of entries) {
        const key = elKeys.current.get(en.target);
        if (!key || !en.target.isConnected) continue;
        const u = (en.borderBoxSize?.[0]?.blockSize ?? en.target.getBoundingClientRect().height) + (gap.current ?? 0);
        sizes.current.set(key, u);
        sum += u;
        count += 1;
      }
      if (guess.current === null && count >= 8) guess.current = sum / count;
    });
    const ro = observer.current;
    let j = 0;
    for (const c of list.children) {
      if (c.hasAttribute('data-window-held')) continue;
      const key = drawn.current[j++];
      if (key === undefined) break;
      if (elKeys.current.get(c) !== key) {
        elKeys.current.set(c, key);
        ro.observe(c);
        observed.current.add(c);
      }
    }
    for (const c of observed.current) {
      if (c.parentElement === list) continue;
      ro.unobserve(c);
      observed.current.delete(c);
    }
    const a = anchor.current;
    const sc = scroller.current;
    if (a && sc) {
      anchor.current = null;
      const el = [...list.children].find((c) => elKeys.current.get(c) === a.key);
      const viewTop = sc === document.scrollingElement ? 0 : sc.getBoundingClientRect().top;
      const delta = el ? el.getBoundingClientRect().top - viewTop - a.top : 0;
      if (Math.abs(delta) >= 1) sc.scrollTop += delta;
    }
    if (scrollFound.current && foundKey !== null) {
      scrollFound.current = false;
      [...list.children].find((c) => elKeys.current.get(c) === foundKey)?.scrollIntoView({ block: 'center' });
    }
    update();
  });

  const onFound = useCallback(() => {
    // once find has selected its match, the row it is in is drawn and brought into view
    requestAnimationFrame(() => {
      const sel = window.getSelection();
      const node = sel?.anchorNode ?? null;
      const el = (node instanceof Element ? node : node?.parentElement)?.closest('.v-window__text');
      const piece = el ? heldKeys.get(el) : undefined;
      const key = piece && node?.nodeType === Node.TEXT_NODE ? held_key_at(piece, sel!.anchorOffset) : undefined;
      if (key === undefined) return;
      scrollFound.current = true;
      setFoundKey(key);
    });
  }, []);

  const onFocus = (event: FocusEvent) => {
    const key = keyAt(event.target as Element);
    if (key !== focusKey) setFocusKey(key);
  };
  const onBlur = (event: FocusEvent) => {
    const to = event.relatedTarget as Element | null;
    if (!to || !box.current?.contains(to)) setFocusKey(null);
  };

  const setBox = (el: HTMLElement | null) => {
    box.current = el;
  };

  if (!windowed) {
    return (
      <Tag ref={setBox as never} className={className}>
        {items.map((it, i) => render(it, i))}
      </Tag>
    );
  }

  const index = new Map(keys.map((k, i) => [k, i]));
  const pins: number[] = [];
  for (const k of [...(props.pinned ?? []), focusKey, foundKey]) {
    const i = k == null ? undefined : index.get(k);
    if (i !== undefined) pins.push(i);
  }
  const gapPx = gap.current ?? 0;
  const heldTag = Tag === 'div' ? 'div' : 'li';
  const drawnKeys: string[] = [];
  const children = parts_of(items.length, span, pins).map((p) => {
    if ('row' in p) {
      drawnKeys.push(keys[p.row]!);
      return render(items[p.row]!, p.row);
    }
    const { from, to } = p.held;
    return (
      <Held
        key={`held:${Math.floor(from / PIECE_ROWS)}`}
        tag={heldTag}
        first={from}
        height={top_of(ends, to) - top_of(ends, from) - gapPx}
        texts={heldText ? items.slice(from, to).map(heldText) : []}
        keys={keys.slice(from, to)}
        onFound={onFound}
      />
    );
  });
  drawn.current = drawnKeys;
  return (
    <Tag ref={setBox as never} className={`${className ?? ''} v-window`} onFocus={onFocus} onBlur={onBlur}>
      {children}
    </Tag>
  );
}
