// Which rows of a long thread are drawn: the ones near the view, from cached heights.
import type { ThreadBlock } from '../../model/thread-block';
import type { TurnRow } from './turn-view';

/** Height of a row never drawn, until some rows of the thread were measured. */
export const GUESS_PX = 56;
/** Rows out of view are held in pieces of this many, so a piece far away never redraws. */
export const PIECE_ROWS = 50;

export interface RowRange {
  from: number;
  to: number;
}

/** Bottom of each row, from the top of the first, given each row's height with its gap. */
export function row_ends(sizes: ArrayLike<number>): Float64Array {
  const ends = new Float64Array(sizes.length);
  let at = 0;
  for (let i = 0; i < sizes.length; i += 1) {
    at += sizes[i]!;
    ends[i] = at;
  }
  return ends;
}

/** Top of row i. */
export const row_top = (ends: ArrayLike<number>, i: number) => (i <= 0 ? 0 : ends[Math.min(i, ends.length) - 1]!);

/** The rows that meet the band from `top` to `bottom` (in the rows' own offsets). */
export function rows_between(ends: ArrayLike<number>, top: number, bottom: number): RowRange {
  const n = ends.length;
  if (n === 0 || bottom <= 0 || top >= ends[n - 1]!) return { from: 0, to: 0 };
  // first row whose bottom lies below top
  let lo = 0;
  let hi = n;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (ends[mid]! <= top) lo = mid + 1;
    else hi = mid;
  }
  const from = lo;
  hi = n;
  // first row whose top lies at or below bottom
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (row_top(ends, mid) < bottom) lo = mid + 1;
    else hi = mid;
  }
  return { from, to: Math.max(from, lo) };
}

/** Whether `inner` lies within `outer`; an empty range lies anywhere. */
export const covers = (outer: RowRange, inner: RowRange) => inner.from >= inner.to || (inner.from >= outer.from && inner.to <= outer.to);

/** The undrawn rows from `from` to `to`, cut where the piece grid cuts them. */
export function pieces(from: number, to: number): RowRange[] {
  const out: RowRange[] = [];
  for (let a = from; a < to; ) {
    const b = Math.min(to, (Math.floor(a / PIECE_ROWS) + 1) * PIECE_ROWS);
    out.push({ from: a, to: b });
    a = b;
  }
  return out;
}

const texts = new WeakMap<ThreadBlock, string>();

/** What the browser's find should see of a block that is not drawn. */
function block_text(b: ThreadBlock): string {
  const held = texts.get(b);
  if (held !== undefined) return held;
  let t: string;
  switch (b.kind) {
    case 'prompt':
      t = `${b.task.title}\n${b.task.prompt}`;
      break;
    case 'assistant':
    case 'thinking':
    case 'steer':
    case 'question':
    case 'note':
      t = b.text;
      break;
    case 'tool':
      t = `${b.call.name} ${b.call.args}${b.result ? `\n${b.result.preview}` : ''}`;
      break;
    case 'finished':
      t = b.message.summary ?? '';
      break;
    case 'gates':
    case 'diff':
    case 'summary':
    case 'artifact':
      t = b.artifact.name;
      break;
    case 'blocked':
      t = b.host;
      break;
    default:
      t = '';
  }
  texts.set(b, t);
  return t;
}

/** The plain text of a row, for find-in-page while the row is not drawn. */
export function row_text(row: TurnRow): string {
  switch (row.kind) {
    case 'block':
      return block_text(row.block);
    case 'files':
    case 'steps':
      return row.blocks.map(block_text).join('\n');
    case 'group':
      return '';
  }
}

/** The key a row's measured height is kept under: the same row of the same task keeps it. */
export const row_id = (taskId: string, row: TurnRow) => `${taskId}\n${row.kind === 'block' ? row.block.key : row.key}`;

type Revealer = (stepIds: readonly string[]) => boolean;
const revealers = new Set<Revealer>();

/** A thread that can bring one of its step headings into the page; gives the remover. */
export function add_revealer(fn: Revealer): () => void {
  revealers.add(fn);
  return () => void revealers.delete(fn);
}

/** Asks the threads on the page to draw the heading of one of these steps; true when one will. */
export function reveal_step(stepIds: readonly string[]): boolean {
  for (const r of revealers) if (r(stepIds)) return true;
  return false;
}
