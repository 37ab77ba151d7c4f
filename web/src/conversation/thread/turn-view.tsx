import { Fragment, memo, useMemo, type ReactNode } from 'react';
import type { Step, Task } from '../../model/records';
import type { BlockOf, ThreadBlock } from '../../model/thread-block';
import { useArtifactContent } from '../../store/screen-hooks';
import { BlockItem } from './block-item';
import { useThreadSlots } from './slots';
import { fold_artifacts, files_summary, is_bookkeeping, type Row } from './texts';
import { ArtifactName } from './block-item';
import { bytes as size_text } from '../../model/format';
import type { RunGroup } from '../../model/run/subagents';
import { SubagentGroup } from './subagent-group';

export interface Turn {
  task: Task;
  blocks: readonly ThreadBlock[];
  steps: readonly Step[];
  /** sub-agent runs of the task, in groups by parent step */
  subagents: readonly RunGroup[];
  memoryArtifactId: string | null;
}

/** What the newest turn's task is doing now. */
export interface LiveActivity {
  /** the working line, drawn last with a pulsing dot */
  line?: string | null;
  /** the plan note and the key of the block it stands before */
  plan?: { text: string; beforeKey: string } | null;
  /** throughput of the live reply */
  rate?: string | null;
}

export interface TurnViewProps {
  turn: Turn;
  index: number;
  newest: boolean;
  live?: LiveActivity | null | undefined;
  runningSteps: ReadonlySet<string>;
  onReview?: (() => void) | undefined;
  onRewind?: ((n: number) => void) | undefined;
  dockPending?: boolean | undefined;
  quiet: boolean;
  chat: boolean;
  showThinking: boolean;
  /** in a long thread, the rows to draw; the rest stand in as placeholders of their height */
  shown?: TurnWindow | undefined;
}

export interface TurnWindow {
  rows: readonly TurnRow[];
  from: number;
  to: number;
  /** stands in for the rows from `from` to `to`, which are not drawn */
  gap: (from: number, to: number) => ReactNode;
  /** measures a drawn row */
  rowRef: (el: HTMLDivElement | null) => void | (() => void);
  rowId: (row: TurnRow) => string;
}

/** The rows a turn shows: hidden blocks left out, artifact runs folded, and in chat layout tool runs gathered. */
export type TurnRow = Row | { kind: 'steps'; key: string; blocks: BlockOf<'tool'>[] } | { kind: 'group'; key: string; group: RunGroup };

type GroupFacts = Pick<RunGroup, 'key' | 'parentStepId' | 'replaces'>;

/** Sub-agent groups of top-level steps take the place of the blocks they replace: at the first of them, or after their step. */
function place_groups<G extends GroupFacts>(blocks: readonly ThreadBlock[], groups: readonly G[], steps: readonly Pick<Step, 'id' | 'parentStepId'>[]) {
  const byId = new Map(steps.map((s) => [s.id, s]));
  const shown = groups.filter((g) => !byId.get(g.parentStepId)?.parentStepId);
  const hidden = new Set(shown.flatMap((g) => g.replaces));
  const inPlace = new Map<string, G>();
  const after = new Map<string, G[]>();
  for (const g of shown) {
    const anchor = g.replaces.find((k) => blocks.some((b) => b.key === k));
    if (anchor) inPlace.set(anchor, g);
    else {
      const stepKey = blocks.find((b) => b.kind === 'step' && b.step.id === g.parentStepId)?.key;
      if (stepKey) after.set(stepKey, [...(after.get(stepKey) ?? []), g]);
    }
  }
  return { hidden, inPlace, after };
}

export function turn_rows(
  blocks: readonly ThreadBlock[],
  steps: readonly Pick<Step, 'id' | 'kind' | 'parentStepId'>[],
  opts: { quiet: boolean; chat: boolean; showThinking: boolean },
  groups: readonly RunGroup[] = [],
): TurnRow[] {
  const byId = new Map(steps.map((s) => [s.id, s]));
  const { hidden, inPlace, after } = place_groups(blocks, groups, steps);
  const shown = blocks.filter(
    (b) => inPlace.has(b.key) || (!hidden.has(b.key) && !(b.kind === 'thinking' && !opts.showThinking) && !(opts.quiet && is_bookkeeping(b, byId))),
  );
  const rows: TurnRow[] = [];
  for (const r of fold_artifacts(shown)) {
    const key = r.kind === 'block' ? r.block.key : r.key;
    const g = inPlace.get(key);
    if (g) rows.push({ kind: 'group', key: `group:${g.key}`, group: g });
    else rows.push(r);
    for (const a of after.get(key) ?? []) rows.push({ kind: 'group', key: `group:${a.key}`, group: a });
  }
  if (!opts.chat) return rows;
  const out: TurnRow[] = [];
  let run: BlockOf<'tool'>[] = [];
  const flush = () => {
    if (run.length >= 2) out.push({ kind: 'steps', key: `steps:${run[0]!.key}`, blocks: run });
    else for (const b of run) out.push({ kind: 'block', block: b });
    run = [];
  };
  for (const r of rows) {
    if (r.kind === 'block' && r.block.kind === 'tool' && !r.block.depth) run.push(r.block as BlockOf<'tool'>);
    else {
      flush();
      out.push(r);
    }
  }
  flush();
  return out;
}

function MemoryChip({ id }: { id: string }) {
  const content = useArtifactContent(id);
  const slots = useThreadSlots();
  if (content.status !== 'ready') return null;
  const facts = slots.memoryChip(content.content);
  if (!facts || facts.notes.length === 0) return null;
  return (
    <details className="memory-chip" aria-label={`${facts.notes.length} memories were used in this turn`}>
      <summary>
        <span aria-hidden>◈</span> {facts.text}
      </summary>
      <ul>
        {facts.notes.map((n, i) => (
          <li key={i}>
            {n.text}
            {n.auto && ' (accepted automatically, not reviewed)'}
          </li>
        ))}
      </ul>
      <p className="memory-chip__hint">Edit or delete these in Settings › Memory.</p>
    </details>
  );
}

function FilesRow({ blocks }: { blocks: BlockOf<'artifact'>[] }) {
  return (
    <details className="item files">
      <summary>
        <span aria-hidden>▤</span> {files_summary(blocks.map((b) => b.artifact))}
      </summary>
      <ul>
        {blocks.map((b) => (
          <li key={b.key}>
            {`${b.artifact.kind} · `}
            <ArtifactName artifact={b.artifact} />
            {` · ${size_text(b.artifact.size)}`}
          </li>
        ))}
      </ul>
    </details>
  );
}

export const TurnView = memo(function TurnView({ turn, index, newest, live, runningSteps, onReview, onRewind, dockPending, quiet, chat, showThinking, shown }: TurnViewProps) {
  const slots = useThreadSlots();
  const given = shown?.rows;
  const rows = useMemo(
    () => given ?? turn_rows(turn.blocks, turn.steps, { quiet, chat, showThinking }, turn.subagents),
    [given, turn.blocks, turn.steps, quiet, chat, showThinking, turn.subagents],
  );
  const from = shown ? Math.max(0, shown.from) : 0;
  const to = shown ? Math.min(rows.length, shown.to) : rows.length;
  const n = index + 1;
  let lastThinking: string | undefined;
  for (let i = turn.blocks.length - 1; newest && i >= 0 && lastThinking === undefined; i -= 1) {
    if (turn.blocks[i]!.kind === 'thinking') lastThinking = turn.blocks[i]!.key;
  }
  const item = (b: ThreadBlock) => (
    <BlockItem
      key={b.key}
      block={b}
      runningSteps={runningSteps}
      task={turn.task}
      onReview={onReview}
      dockPending={dockPending}
      rate={b.key === lastThinking ? (live?.rate ?? null) : null}
    />
  );
  const out: ReactNode[] = [];
  // keyed, so the held rows below keep their elements when the number of drawn rows changes
  // (an unkeyed list goes by its place among the rows, and every held row was made again)
  if (shown && from > 0) out.push(<Fragment key="held-above">{shown.gap(0, from)}</Fragment>);
  for (let i = from; i < to; i += 1) {
    const r = rows[i]!;
    const key = r.kind === 'block' ? r.block.key : r.key;
    const at = out.length;
    if (newest && live?.plan && live.plan.beforeKey === key) {
      out.push(<p key={`plan:${key}`} className="plan-note"><span aria-hidden>◇</span> {live.plan.text}</p>);
    }
    if (r.kind === 'files') out.push(<FilesRow key={r.key} blocks={r.blocks} />);
    else if (r.kind === 'group') {
      out.push(<SubagentGroup key={r.key} group={r.group} blocks={turn.blocks} steps={turn.steps} task={turn.task} runningSteps={runningSteps} />);
    }
    else if (r.kind === 'steps') {
      out.push(
        <div key={r.key} className="agent-message">
          {slots.avatar(turn.task)}
          <div className="bubble bubble--steps" role="group" aria-label="Steps">
            <p className="bubble__title">Steps</p>
            {r.blocks.map(item)}
          </div>
        </div>,
      );
    } else if (chat && r.block.kind === 'assistant' && !r.block.depth) {
      out.push(
        <div key={key} className="agent-message">
          {slots.avatar(turn.task)}
          {item(r.block)}
        </div>,
      );
    } else out.push(item(r.block));
    if (r.kind === 'block' && r.block.kind === 'prompt' && turn.memoryArtifactId) {
      out.push(<MemoryChip key="memory" id={turn.memoryArtifactId} />);
    }
    // one box per row, so the row can be measured and stood in for by its height
    const parts = out.splice(at);
    out.push(
      <div key={`row:${key}`} className="thread__row" data-row={shown?.rowId(r)} ref={shown?.rowRef}>
        {parts}
      </div>,
    );
  }
  if (shown && to < rows.length) out.push(<Fragment key="held-below">{shown.gap(to, rows.length)}</Fragment>);
  const ask = turn.task.mode === 'ask';
  return (
    <section className="turn" aria-label={`Turn ${n}`} data-turn={index}>
      {onRewind ? (
        <header className="turn__head">
          <span>{`Turn ${n}${ask ? ' · question' : ''}`}</span>
          <button type="button" className="v-btn v-btn--ghost v-btn--sm" title={`Checkpoint before turn ${n}: go back here, or fork from here`} onClick={() => onRewind(n)}>
            <span aria-hidden>◆</span> Checkpoint · Rewind
          </button>
        </header>
      ) : (
        index > 0 && <div className="turn__sep" role="separator">{`Turn ${n}`}</div>
      )}
      {out}
      {newest && live?.line && (
        <p className="working-line">
          <span key={`${live.line}:${turn.blocks.length}`} className="live-dot" aria-hidden /> {live.line}
        </p>
      )}
    </section>
  );
});
