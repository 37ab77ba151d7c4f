// Which rows of a long thread are drawn: the ones near the view, from cached heights.
import type { ThreadBlock } from '../../model/thread-block';
import type { TurnRow } from './turn-view';
import { span_between as rows_between, type Span as RowRange } from '../../ui/windowed-list';

/** Height of a row never drawn, until some rows of the thread were measured. */
export const GUESS_PX = 56;
/** Rows out of view are held in pieces of this many, so a piece far away never redraws. */
export const PIECE_ROWS = 50;

// The row arithmetic is the windowed list's own.
export { ends_of as row_ends, span_between as rows_between, top_of as row_top, type Span as RowRange } from '../../ui/windowed-list';

/** Rows the window adds on each side in one frame at most. */
export const GROW_ROWS = 12;

const EMPTY: RowRange = { from: 0, to: 0 };
const is_empty = (r: RowRange) => r.from >= r.to;
const holds = (outer: RowRange, inner: RowRange) => is_empty(inner) || (inner.from >= outer.from && inner.to <= outer.to);

/**
 * The rows to draw next, from the rows drawn and the view (its top in the turn's offsets, and its
 * height). What is in view, and a quarter view either side, is drawn at once. The drawn rows stay
 * as they are while they reach half a view beyond it; past that they grow, by `GROW_ROWS` a side
 * at most, to reach 1¼ views, and rows past 2½ views go in the same change. A view moving a few
 * rows a frame thus changes a handful of rows every few frames, and a frame without a change costs
 * nothing. Settled when nothing is left to grow.
 */
export function next_range(ends: ArrayLike<number>, drawn: RowRange, top: number, h: number): { range: RowRange; settled: boolean } {
  const band = (views: number) => rows_between(ends, top - views * h, top + h + views * h);
  const must = band(0.25);
  const need = band(0.5);
  const want = band(1.25);
  const keep = band(2.5);
  if (is_empty(want)) return { range: EMPTY, settled: true };
  if (holds(drawn, need)) return { range: drawn, settled: true };
  let base: RowRange = { from: Math.max(drawn.from, keep.from), to: Math.min(drawn.to, keep.to) };
  // nothing drawn near the view (a jump): start from the rows in view, not from the old ones
  const apart = is_empty(base) || (!is_empty(must) && (base.to < must.from || base.from > must.to));
  if (apart) base = is_empty(must) ? need : must;
  else if (!is_empty(must)) base = { from: Math.min(base.from, must.from), to: Math.max(base.to, must.to) };
  const from = base.from > want.from ? Math.max(want.from, base.from - GROW_ROWS) : base.from;
  const to = base.to < want.to ? Math.min(want.to, base.to + GROW_ROWS) : base.to;
  const range = { from, to };
  return { range, settled: holds(range, need) };
}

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

export interface RowFacts {
  ids: string[];
  texts: string[];
  /** each id's place */
  readonly index: ReadonlyMap<string, number>;
}

/**
 * Row facts whose map of places is made when first asked for (when measured heights or a find's
 * match come in, not on every event): it is as long as the thread. The next list of the same task
 * takes the map over and mends only the places past the ids the two lists share.
 */
class Facts implements RowFacts {
  private places: Map<string, number> | null = null;
  constructor(
    readonly ids: string[],
    readonly texts: string[],
  ) {}

  get index(): ReadonlyMap<string, number> {
    return (this.places ??= new Map(this.ids.map((id, i) => [id, i])));
  }

  /** Hands the map to `next`, whose first `shared` ids are these ids in the same places. */
  pass_places(next: Facts, shared: number) {
    const map = this.places;
    if (!map) return;
    this.places = null;
    for (let i = shared; i < this.ids.length; i += 1) if (map.get(this.ids[i]!) === i) map.delete(this.ids[i]!);
    for (let i = shared; i < next.ids.length; i += 1) map.set(next.ids[i]!, i);
    next.places = map;
  }
}

const factsOf = new WeakMap<readonly TurnRow[], { taskId: string; facts: RowFacts }>();
/** The last rows read of each task, for the next list of the same task. */
const lastRead = new Map<string, { rows: readonly TurnRow[]; facts: Facts }>();
const TASKS_KEPT = 8;

/**
 * Each row's height key and find text, once per row list. A block row in the same place as in
 * the task's last list keeps the strings worked out then: a long thread gains a row or two an
 * event, and the rest are the same blocks.
 */
export function row_facts(taskId: string, rows: readonly TurnRow[]): RowFacts {
  const known = factsOf.get(rows);
  if (known?.taskId === taskId) return known.facts;
  const last = lastRead.get(taskId);
  const ids = new Array<string>(rows.length);
  const texts = new Array<string>(rows.length);
  // how many ids from the start are the last list's, in its places
  let shared = 0;
  for (let i = 0; i < rows.length; i += 1) {
    const r = rows[i]!;
    const was = last?.rows[i];
    if (was && was.kind === 'block' && r.kind === 'block' && was.block === r.block) {
      ids[i] = last!.facts.ids[i]!;
      texts[i] = last!.facts.texts[i]!;
    } else {
      ids[i] = row_id(taskId, r);
      texts[i] = row_text(r);
    }
    if (shared === i && ids[i] === last?.facts.ids[i]) shared += 1;
  }
  const facts = new Facts(ids, texts);
  last?.facts.pass_places(facts, shared);
  factsOf.set(rows, { taskId, facts });
  lastRead.delete(taskId);
  lastRead.set(taskId, { rows, facts });
  if (lastRead.size > TASKS_KEPT) lastRead.delete(lastRead.keys().next().value!);
  return facts;
}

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
