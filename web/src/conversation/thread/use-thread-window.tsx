import { flushSync } from 'react-dom';
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { turn_rows, type Turn, type TurnRow, type TurnWindow } from './turn-view';
import { add_revealer, GUESS_PX, next_range, PIECE_ROWS, pieces, row_ends, row_facts, row_id, row_top, rows_between, type RowRange } from './thread-window';

/** A thread of up to this many rows is drawn whole: windowing pays off only for long ones. */
const DRAW_ALL_UNDER = 300;
/**
 * At the end, the rows drawn fill this many view heights: first a little more than the view, so
 * "Jump to latest" mounts about a screenful, then half a view more each frame.
 */
const TAIL_FIRST = 1.25;
const TAIL_VIEWS = 2;

interface RowOpts {
  quiet: boolean;
  chat: boolean;
  showThinking: boolean;
}

const rowCache = new WeakMap<Turn, RowOpts & { rows: readonly TurnRow[] }>();
/** A turn's rows, worked out once per turn object and options. */
function rows_of(turn: Turn, o: RowOpts): readonly TurnRow[] {
  const held = rowCache.get(turn);
  if (held && held.quiet === o.quiet && held.chat === o.chat && held.showThinking === o.showThinking) return held.rows;
  const rows = turn_rows(turn.blocks, turn.steps, o, turn.subagents);
  rowCache.set(turn, { ...o, rows });
  return rows;
}

const same = (a: ArrayLike<unknown>, b: ArrayLike<unknown>) => {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
  return true;
};

/** The rows whose text a held piece holds, joined one a line, for telling which row find's match is in. */
interface HeldRows {
  ids: readonly string[];
  /** where each row's text begins in the piece's text */
  starts: readonly number[];
  text: string;
}
const heldRows = new WeakMap<Element, HeldRows>();

/** The row of a held piece whose text holds the offset. */
function held_row_at(rows: HeldRows, offset: number): number {
  let lo = 0;
  let hi = rows.starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (rows.starts[mid]! <= offset) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/**
 * Rows out of view: a box of their height holding their text in one text node, hidden until the
 * browser's find reaches it, so that a row out of view costs no element of its own. Which row a
 * match is in comes from where it lies in the text.
 */
const RowGap = memo(
  function RowGap({ height, texts, ids, onFound }: { first: number; height: number; texts: readonly string[]; ids: readonly string[]; onFound: () => void }) {
    const ref = useRef<HTMLDivElement>(null);
    const textRef = useRef<HTMLDivElement>(null);
    const starts: number[] = [];
    let at = 0;
    for (const t of texts) {
      starts.push(at);
      at += t.length + 1;
    }
    const text = texts.join('\n');
    useLayoutEffect(() => {
      const el = ref.current;
      if (!el) return;
      // React writes `hidden` as a plain flag
      el.setAttribute('hidden', 'until-found');
      el.addEventListener('beforematch', onFound);
      return () => el.removeEventListener('beforematch', onFound);
    }, [onFound]);
    useLayoutEffect(() => {
      if (textRef.current) heldRows.set(textRef.current, { ids, starts, text });
    });
    return (
      <div className="thread__gap" style={{ height: Math.max(0, height) }}>
        <div ref={ref}>
          <div ref={textRef} className="thread__held" data-held="">
            {text}
          </div>
        </div>
      </div>
    );
  },
  (a, b) => a.first === b.first && a.height === b.height && a.onFound === b.onFound && same(a.texts, b.texts) && same(a.ids, b.ids),
);

/** From the end backwards, the rows that fill `need` pixels. */
function tail_ranges(ends: readonly Float64Array[], need: number): RowRange[] {
  const out: RowRange[] = ends.map(() => ({ from: 0, to: 0 }));
  for (let t = ends.length - 1; t >= 0 && need > 0; t -= 1) {
    const e = ends[t]!;
    const total = e.length ? e[e.length - 1]! : 0;
    out[t] = { from: total > need ? rows_between(e, total - need, total).from : 0, to: e.length };
    need -= total;
  }
  return out;
}

interface FoundMatch {
  /** the row's height key */
  id: string;
  /** the matched text (empty when find did not select it), and which of its occurrences in the row's text it is */
  text: string;
  nth: number;
  /** where find showed the match (else the row's top), from the top of the view */
  at: number;
}

const lower = (s: string) => s.toLowerCase();

function count_of(hay: string, needle: string): number {
  let n = 0;
  for (let i = hay.indexOf(needle); i >= 0; i = hay.indexOf(needle, i + needle.length)) n += 1;
  return n;
}

/** The selection find made in a held row, if it is in one. */
function selected_match(box: HTMLElement): FoundMatch | null {
  const sel = window.getSelection();
  if (!sel || sel.rangeCount === 0) return null;
  const range = sel.getRangeAt(0);
  const node = range.startContainer;
  const held = (node instanceof Element ? node : node.parentElement)?.closest<HTMLElement>('[data-held]');
  const rows = held ? heldRows.get(held) : undefined;
  const text = lower(range.toString());
  if (!held || !rows || !text || !box.contains(held) || node.nodeType !== Node.TEXT_NODE) return null;
  // a held piece holds one text node, so the offset counts from the piece's start
  const i = held_row_at(rows, range.startOffset);
  const before = lower(rows.text.slice(rows.starts[i], range.startOffset));
  const view = box.getBoundingClientRect();
  const top = range.getBoundingClientRect().top - view.top;
  return { id: rows.ids[i]!, text, nth: count_of(before, text), at: top >= 0 && top < view.height ? top : view.height / 2 };
}

/**
 * Find's match in a held row. A find bar marks its match without selecting it, but scrolls it to
 * the middle of the view: then the match is in the revealed row there.
 */
function held_match(box: HTMLElement): FoundMatch | null {
  const picked = selected_match(box);
  if (picked) return picked;
  const view = box.getBoundingClientRect();
  const mid = view.top + view.height / 2;
  let best: { id: string; top: number; off: number } | null = null;
  for (const el of box.querySelectorAll<HTMLElement>('.thread__gap > div:not([hidden]) > [data-held]')) {
    const rows = heldRows.get(el);
    const node = el.firstChild;
    if (!rows || !node) continue;
    const range = document.createRange();
    for (let i = 0; i < rows.ids.length; i += 1) {
      const end = i + 1 < rows.starts.length ? rows.starts[i + 1]! - 1 : rows.text.length;
      range.setStart(node, rows.starts[i]!);
      range.setEnd(node, end);
      const r = range.getBoundingClientRect();
      if (r.height === 0) continue;
      const off = r.top > mid ? r.top - mid : r.bottom < mid ? mid - r.bottom : 0;
      if (!best || off < best.off) best = { id: rows.ids[i]!, top: r.top - view.top, off };
    }
  }
  return best ? { id: best.id, text: '', nth: 0, at: best.top } : null;
}

const drawn_row = (box: HTMLElement, id: string) =>
  [...box.querySelectorAll<HTMLElement>('.thread__row[data-row]')].find((el) => el.dataset.row === id) ?? null;

/** The nth occurrence of `text` (lower case) in the element's text, else its first, as a range. */
function text_range(el: HTMLElement, text: string, nth: number): Range | null {
  const nodes: Text[] = [];
  const starts: number[] = [];
  let all = '';
  const walk = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  for (let n = walk.nextNode(); n; n = walk.nextNode()) {
    nodes.push(n as Text);
    starts.push(all.length);
    all += lower(n.textContent ?? '');
  }
  let at = -1;
  for (let k = 0, i = all.indexOf(text); i >= 0; k += 1, i = all.indexOf(text, i + text.length)) {
    if (k === 0) at = i;
    if (k === nth) {
      at = i;
      break;
    }
  }
  if (at < 0) return null;
  const point = (off: number): [Text, number] => {
    let k = nodes.length - 1;
    while (k > 0 && starts[k]! > off) k -= 1;
    return [nodes[k]!, Math.min(off - starts[k]!, nodes[k]!.length)];
  };
  const range = document.createRange();
  range.setStart(...point(at));
  range.setEnd(...point(at + text.length));
  return range;
}

/**
 * Puts the match in its drawn row where find showed it (without a selected match, the row where
 * its held text was), selects it there (find goes on from the selection) and hides again the held
 * pieces find opened. Gives the row as the view's anchor.
 */
function place_match(box: HTMLElement, row: HTMLElement, f: FoundMatch): { el: HTMLElement; top: number } {
  const range = f.text ? text_range(row, f.text, f.nth) : null;
  const view = box.getBoundingClientRect();
  box.scrollTop += (range ?? row).getBoundingClientRect().top - view.top - f.at;
  if (range) {
    const sel = window.getSelection();
    sel?.removeAllRanges();
    sel?.addRange(range);
  }
  for (const el of box.querySelectorAll('.thread__gap > div:not([hidden])')) el.setAttribute('hidden', 'until-found');
  return { el: row, top: row.getBoundingClientRect().top - box.getBoundingClientRect().top };
}

/**
 * Draws only the rows of the thread near its view. Heights are measured once drawn and kept per
 * row; until then a row counts as the mean so far. While the user reads above the end, the row at
 * the top of the view stays where it is when heights above it settle.
 */
export function useThreadWindow(scroller: RefObject<HTMLDivElement | null>, turns: readonly Turn[], opts: RowOpts, following: boolean): (TurnWindow | undefined)[] {
  const sizes = useRef(new Map<string, number>());
  // the height of rows not measured yet: set once from the first rows measured, so placeholders
  // far away keep their height while more rows are measured
  const guessPx = useRef<number | null>(null);
  const gapPx = useRef<number | null>(null);
  const band = useRef<({ top: number; bottom: number } | null)[] | null>(null);
  const drawn = useRef<RowRange[]>([]);
  const ends = useRef<Float64Array[]>([]);
  const anchor = useRef<{ el: HTMLElement; top: number } | null>(null);
  // a match find revealed in a held row, until its row is drawn
  const found = useRef<FoundMatch | null>(null);
  const followingNow = useRef(following);
  followingNow.current = following;
  // Without a layout engine (tests) every row is drawn; a browser starts from the window's height.
  const [viewH, setViewH] = useState(() => (typeof ResizeObserver === 'function' ? window.innerHeight : 0));
  const [, setVersion] = useState(0);
  // bumped when a measured height changes, so the offsets are worked out again
  const version = useRef(0);
  const layouts = useRef(new WeakMap<object, { version: number; guess: number; sz: Float64Array; ends: Float64Array }>());
  // rows measured, with the version that measured them
  const changes = useRef(new Map<string, number>());
  const viewNow = useRef(viewH);
  viewNow.current = viewH;
  const frame = useRef(0);
  const observer = useRef<ResizeObserver | null>(null);
  // how much of the end is drawn while following (null: start again from TAIL_FIRST)
  const tailPx = useRef<number | null>(null);
  const wasFollowing = useRef(false);
  // asks for another window update next frame (set below, once updateSoon exists)
  const again = useRef(() => {});

  const { quiet, chat, showThinking } = opts;
  const rows = turns.map((t) => rows_of(t, { quiet, chat, showThinking }));
  const guess = guessPx.current ?? GUESS_PX;
  const facts = rows.map((rs, t) => row_facts(turns[t]!.task.id, rs));
  const laid = facts.map((f) => {
    const held = layouts.current.get(f);
    if (held && held.guess === guess) {
      if (held.version === version.current) return held;
      // only the rows measured since: a long thread has thousands of rows
      for (const [id, v] of changes.current) if (v > held.version) {
        const i = f.index.get(id);
        if (i !== undefined) held.sz[i] = sizes.current.get(id)!;
      }
      held.ends = row_ends(held.sz);
      held.version = version.current;
      return held;
    }
    const sz = new Float64Array(f.ids.length);
    for (let i = 0; i < f.ids.length; i += 1) sz[i] = sizes.current.get(f.ids[i]!) ?? guess;
    const next = { version: version.current, guess, sz, ends: row_ends(sz) };
    layouts.current.set(f, next);
    return next;
  });
  if (changes.current.size > 4096) changes.current.clear();
  const turnEnds = laid.map((l) => l.ends);
  // a match being placed keeps its band, though the scroll that left the end is not drawn yet
  if (following && !found.current) band.current = null;
  if (following && !wasFollowing.current) tailPx.current = null;
  wasFollowing.current = following;
  let ranges: RowRange[];
  let total = 0;
  for (const rs of rows) total += rs.length;
  if (viewH <= 0 || total <= DRAW_ALL_UNDER) ranges = rows.map((rs) => ({ from: 0, to: rs.length }));
  else if (!band.current) ranges = tail_ranges(turnEnds, Math.min(tailPx.current ?? viewH * TAIL_FIRST, viewH * TAIL_VIEWS));
  else {
    const b = band.current;
    ranges = turnEnds.map((e, t) => (b[t] ? rows_between(e, b[t]!.top, b[t]!.bottom) : { from: 0, to: 0 }));
  }
  drawn.current = ranges;
  ends.current = turnEnds;

  const keepAnchor = useCallback(() => {
    const box = scroller.current;
    const a = anchor.current;
    if (!box || !a || followingNow.current || !a.el.isConnected) return;
    const delta = a.el.getBoundingClientRect().top - box.getBoundingClientRect().top - a.top;
    if (Math.abs(delta) >= 1) box.scrollTop += delta;
  }, [scroller]);

  const redraw = useCallback(() => {
    if (frame.current) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = 0;
      setVersion((v) => v + 1);
    });
  }, []);

  // Heights are read where the browser has just laid out (a ResizeObserver delivery, before the
  // frame is painted), never forced after a render: rows drawn above the view, and the thread's
  // own box when held heights change, report there, and the row at the top is put back there.
  const measurer = useCallback((): ResizeObserver => {
    observer.current ??= new ResizeObserver((entries) => {
      const gap = gapPx.current ?? 0;
      let changed = false;
      let sum = 0;
      let count = 0;
      for (const e of entries) {
        const target = e.target as HTMLElement;
        const id = target.dataset.row;
        if (!id || !target.isConnected) continue;
        const h = e.borderBoxSize?.[0]?.blockSize ?? target.getBoundingClientRect().height;
        const u = h + gap;
        const old = sizes.current.get(id);
        if (old !== undefined && Math.abs(old - u) < 0.5) continue;
        sum += u;
        count += 1;
        sizes.current.set(id, u);
        changes.current.set(id, version.current + 1);
        changed = true;
      }
      if (guessPx.current === null && count >= 8) guessPx.current = sum / count;
      if (changed) {
        version.current += 1;
        // away from the end, drawn rows stay as they are; the next view change reads the heights
        if (followingNow.current) redraw();
      }
      keepAnchor();
    });
    return observer.current;
  }, [keepAnchor, redraw]);

  const rowRef = useCallback(
    (el: HTMLDivElement | null) => {
      if (!el || typeof ResizeObserver !== 'function') return;
      const ro = measurer();
      ro.observe(el);
      return () => ro.unobserve(el);
    },
    [measurer],
  );

  /** Where each turn's rows begin, relative to the top of the view. */
  const rowTops = useCallback((box: HTMLElement): (number | null)[] => {
    const top = box.getBoundingClientRect().top;
    return [...box.querySelectorAll<HTMLElement>('section.turn[data-turn]')].map((s) => {
      const first = s.querySelector(':scope > .thread__row, :scope > .thread__gap');
      return first ? first.getBoundingClientRect().top - top : null;
    });
  }, []);

  const update = useCallback(() => {
    const box = scroller.current;
    if (!box) return;
    const h = box.clientHeight;
    // a hidden view keeps what it drew
    if (h <= 0) return;
    if (h !== viewNow.current) setViewH(h);
    if (followingNow.current && !found.current) {
      // the frame that jumped to the end draws only the first part of the tail
      if (tailPx.current === null) {
        tailPx.current = h * TAIL_FIRST;
        again.current();
        return;
      }
      const tail = tailPx.current;
      if (tail >= h * TAIL_VIEWS) return;
      tailPx.current = Math.min(h * TAIL_VIEWS, tail + h / 2);
      setVersion((v) => v + 1);
      again.current();
      return;
    }
    const top = box.getBoundingClientRect().top;
    const first = [...box.querySelectorAll<HTMLElement>('.thread__row[data-row]')].find((el) => { const r = el.getBoundingClientRect(); return r.bottom > top && r.top < top + h; });
    anchor.current = first ? { el: first, top: first.getBoundingClientRect().top - top } : null;
    const tops = rowTops(box);
    let changed = false;
    let settled = true;
    band.current = tops.map((t0, t) => {
      const e = ends.current[t];
      if (t0 === null || !e) return null;
      const was = drawn.current[t] ?? { from: 0, to: 0 };
      // a match find revealed draws the rows around the view at once
      const next = found.current ? { range: rows_between(e, -t0 - h, -t0 + 2 * h), settled: true } : next_range(e, was, -t0, h);
      const r = next.range;
      if (r.from !== was.from || r.to !== was.to) changed = true;
      settled &&= next.settled;
      return r.from < r.to ? { top: row_top(e, r.from), bottom: row_top(e, r.to) } : null;
    });
    if (changed || found.current) setVersion((v) => v + 1);
    if (!settled) again.current();
  }, [scroller, rowTops]);

  const later = useRef(0);
  // the rows drawn in the frame that shows the view, not in a task after it
  const updateSoon = useCallback(() => {
    cancelAnimationFrame(later.current);
    later.current = requestAnimationFrame(() => flushSync(update));
  }, [update]);
  again.current = updateSoon;
  // the scroll that stopped following was seen while the view still followed: draw where it went
  useEffect(() => {
    if (!following) updateSoon();
  }, [following, updateSoon]);

  // Find's match in a held row. Drawing the row moves the match (measured heights replace guessed
  // ones, Markdown replaces the plain text), so the row is drawn in the same frame and the match
  // put back where find showed it, with the selection moved onto the drawn text.
  const onFound = useCallback(() => {
    anchor.current = null;
    // find has selected its match and scrolled to it by the next frame
    requestAnimationFrame(() => {
      const box = scroller.current;
      const match = box ? held_match(box) : null;
      if (!box || !match) return updateSoon();
      found.current = match;
      flushSync(update);
      if (found.current && !drawn_row(box, match.id)) {
        // the view's band missed the row (heights were guessed): draw around the row itself
        const h = box.clientHeight;
        band.current = now.current.facts.map((f, t) => {
          const i = f.index.get(match.id);
          const e = ends.current[t];
          if (i === undefined || !e) return null;
          const top = row_top(e, i);
          return { top: top - 2 * h, bottom: top + 3 * h };
        });
        flushSync(() => setVersion((v) => v + 1));
      }
    });
  }, [scroller, update, updateSoon]);

  // after every render, reading no layout unless a match find revealed is to be placed (the view's
  // height and the top row's place are read where the browser lays out anyway)
  useLayoutEffect(() => {
    const box = scroller.current;
    if (!box) return;
    if (gapPx.current === null) {
      const s = box.querySelector('section.turn');
      if (s) gapPx.current = parseFloat(getComputedStyle(s).rowGap) || 0;
    }
    const f = found.current;
    const row = f ? drawn_row(box, f.id) : null;
    if (f && row) {
      found.current = null;
      anchor.current = place_match(box, row, f);
    }
  });

  useEffect(() => {
    const box = scroller.current;
    if (!box) return;
    box.addEventListener('scroll', updateSoon, { passive: true });
    const ro = typeof ResizeObserver === 'function' ? new ResizeObserver(updateSoon) : null;
    ro?.observe(box);
    const content = box.firstElementChild;
    if (ro && content) measurer().observe(content);
    return () => {
      box.removeEventListener('scroll', updateSoon);
      ro?.disconnect();
      cancelAnimationFrame(later.current);
      cancelAnimationFrame(frame.current);
      frame.current = 0;
    };
  }, [scroller, updateSoon, measurer]);
  useEffect(() => () => observer.current?.disconnect(), []);

  // scroll_to_step: scroll to where the step's row will be; drawing follows the view
  const now = useRef({ rows, turns, facts });
  now.current = { rows, turns, facts };
  useEffect(
    () =>
      add_revealer((stepIds) => {
        const box = scroller.current;
        if (!box || box.clientHeight <= 0) return false;
        const ids = new Set(stepIds);
        const { rows: rs, turns: ts } = now.current;
        for (let t = 0; t < rs.length; t += 1) {
          const byKey = new Map(ts[t]!.blocks.map((b) => [b.key, b]));
          const i = rs[t]!.findIndex((r) => {
            if (r.kind === 'block') return r.block.kind === 'step' && ids.has(r.block.step.id);
            if (r.kind === 'group') return r.group.replaces.some((k) => { const b = byKey.get(k); return b?.kind === 'step' && ids.has(b.step.id); });
            return false;
          });
          const t0 = rowTops(box)[t];
          const e = ends.current[t];
          if (i < 0 || t0 === null || t0 === undefined || !e) continue;
          box.scrollTop += t0 + row_top(e, i) - box.clientHeight / 2;
          updateSoon();
          return true;
        }
        return false;
      }),
    [scroller, rowTops, updateSoon],
  );

  const gap = gapPx.current ?? 0;
  return turns.map((turn, t) => {
    const rs = rows[t]!;
    const e = turnEnds[t]!;
    const r = ranges[t]!;
    const id = turn.task.id;
    const { texts, ids } = facts[t]!;
    return {
      rows: rs,
      from: r.from,
      to: r.to,
      rowRef,
      rowId: (row: TurnRow) => row_id(id, row),
      gap: (a: number, b: number) =>
        pieces(a, b).map((p) => (
          <RowGap
            key={`gap:${Math.floor(p.from / PIECE_ROWS)}`}
            first={p.from}
            height={row_top(e, p.to) - row_top(e, p.from) - gap}
            texts={texts.slice(p.from, p.to)}
            ids={ids.slice(p.from, p.to)}
            onFound={onFound}
          />
        )),
    };
  });
}
