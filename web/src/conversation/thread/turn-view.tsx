import { memo, useMemo, type ReactNode } from 'react';
import type { Step, Task } from '../../model/records';
import type { BlockOf, ThreadBlock } from '../../model/thread-block';
import { useArtifactContent } from '../../store/screen-hooks';
import { BlockItem } from './block-item';
import { useThreadSlots } from './slots';
import { fold_artifacts, files_summary, is_bookkeeping, type Row } from './texts';
import { ArtifactName } from './block-item';
import { bytes as size_text } from '../../model/format';

export interface Turn {
  task: Task;
  blocks: readonly ThreadBlock[];
  steps: readonly Step[];
  /** sub-agent runs of the task; drawn in groups once the run activity model provides them */
  subagents: readonly unknown[];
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
}

/** The rows a turn shows: hidden blocks left out, artifact runs folded, and in chat layout tool runs gathered. */
export type TurnRow = Row | { kind: 'steps'; key: string; blocks: BlockOf<'tool'>[] };

export function turn_rows(blocks: readonly ThreadBlock[], steps: readonly Pick<Step, 'id' | 'kind'>[], opts: { quiet: boolean; chat: boolean; showThinking: boolean }): TurnRow[] {
  const byId = new Map(steps.map((s) => [s.id, s]));
  const shown = blocks.filter((b) => !(b.kind === 'thinking' && !opts.showThinking) && !(opts.quiet && is_bookkeeping(b, byId)));
  const rows = fold_artifacts(shown);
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

export const TurnView = memo(function TurnView({ turn, index, newest, live, runningSteps, onReview, onRewind, dockPending, quiet, chat, showThinking }: TurnViewProps) {
  const slots = useThreadSlots();
  const rows = useMemo(() => turn_rows(turn.blocks, turn.steps, { quiet, chat, showThinking }), [turn.blocks, turn.steps, quiet, chat, showThinking]);
  const n = index + 1;
  const lastThinking = newest ? [...turn.blocks].reverse().find((b) => b.kind === 'thinking')?.key : undefined;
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
  for (const r of rows) {
    const key = r.kind === 'block' ? r.block.key : r.key;
    if (newest && live?.plan && live.plan.beforeKey === key) {
      out.push(<p key={`plan:${key}`} className="plan-note"><span aria-hidden>◇</span> {live.plan.text}</p>);
    }
    if (r.kind === 'files') out.push(<FilesRow key={r.key} blocks={r.blocks} />);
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
  }
  const ask = turn.task.mode === 'ask';
  return (
    <section className="turn" aria-label={`Turn ${n}`}>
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
          <span className="live-dot" aria-hidden /> {live.line}
        </p>
      )}
    </section>
  );
});
