import { clip, money, percent } from '../../model/format';
import type { Artifact, Step, SubagentOutcome } from '../../model/records';
import type { BlockOf, ThreadBlock } from '../../model/thread-block';
import { thinking_label } from '../../model/thread-notes';
import { parse_args } from '../../model/tool-calls';

export const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

const GATEWAY = /^\[gateway\] \S+ \S+ returned (\d{3}): (\{[\s\S]*\})$/;

/** A model server's error as the user should read it; any other text as it is. */
export function rewrite_gateway_error(text: string): string {
  const m = GATEWAY.exec(text.trim());
  if (!m) return text;
  let body: unknown;
  try {
    body = JSON.parse(m[2]!);
  } catch {
    return text;
  }
  if (!body || typeof body !== 'object' || Array.isArray(body)) return text;
  const b = body as { error?: unknown; message?: unknown };
  const nested = b.error && typeof b.error === 'object' ? (b.error as { message?: unknown }).message : undefined;
  const message = typeof b.error === 'string' ? b.error : typeof nested === 'string' ? nested : typeof b.message === 'string' ? b.message : null;
  return message === null ? text : `The model server answered ${m[1]}: ${message}`;
}

const BOOKKEEPING_ARTIFACTS = new Set(['triage', 'checkpoint', 'log', 'memory', 'change', 'changes', 'bundle']);
const STEP_OWNED = new Set(['assistant', 'finished', 'question', 'rate_limit', 'review', 'steer', 'subagent', 'thinking', 'tool']);

/** Whether quiet mode hides a block: the bookkeeping of a turn, never what the user asked for or must decide. */
export function is_bookkeeping(block: ThreadBlock, steps: ReadonlyMap<string, Pick<Step, 'kind'>>): boolean {
  const triage = block.stepId !== undefined && steps.get(block.stepId)?.kind === 'triage';
  switch (block.kind) {
    case 'note':
      return true;
    case 'state':
      return block.to !== 'failed' && block.to !== 'cancelled';
    case 'step':
      return block.step.kind === 'triage';
    case 'artifact': {
      const made = block.artifact.stepId ? steps.get(block.artifact.stepId) : undefined;
      return BOOKKEEPING_ARTIFACTS.has(block.artifact.kind) || made?.kind === 'triage';
    }
    default:
      return STEP_OWNED.has(block.kind) && triage;
  }
}

export type Row = { kind: 'block'; block: ThreadBlock } | { kind: 'files'; key: string; blocks: BlockOf<'artifact'>[] };

/** Runs of two or more top-level artifacts (not plans) fold into one row at the first of them. */
export function fold_artifacts(blocks: readonly ThreadBlock[]): Row[] {
  const rows: Row[] = [];
  let run: BlockOf<'artifact'>[] = [];
  const flush = () => {
    if (run.length >= 2) rows.push({ kind: 'files', key: `files:${run[0]!.key}`, blocks: run });
    else for (const b of run) rows.push({ kind: 'block', block: b });
    run = [];
  };
  for (const b of blocks) {
    if (b.kind === 'artifact' && b.artifact.kind !== 'plan' && !b.depth) run.push(b as BlockOf<'artifact'>);
    else {
      flush();
      rows.push({ kind: 'block', block: b });
    }
  }
  flush();
  return rows;
}

export function files_summary(artifacts: readonly Pick<Artifact, 'kind'>[]): string {
  const kinds = [...new Set(artifacts.map((a) => a.kind))].join(', ');
  return `${artifacts.length} files kept · ${kinds}`;
}

type OutcomeFacts = Pick<SubagentOutcome, 'ok' | 'error' | 'summary' | 'files_changed' | 'tests' | 'merged' | 'conflict' | 'costUsd'>;

/** The outcome of a sub-agent as one line. */
export function outcome_text(o: OutcomeFacts): string {
  const first = o.summary.split('\n').find((l) => l.trim() !== '')?.trim();
  const parts = [o.ok ? 'done' : 'did not succeed', o.error ? o.error : first ? clip(first, 140) : 'no summary'];
  if (o.files_changed.length > 0) parts.push(`${plural(o.files_changed.length, 'file', 'files')} changed`);
  if (o.tests.length > 0) parts.push(`${o.tests.filter((t) => t.passed).length}/${o.tests.length} checks passed`);
  if (o.merged) parts.push('merged');
  else if (o.conflict) parts.push('conflicts, not merged');
  if (o.costUsd > 0) parts.push(money(o.costUsd));
  return parts.join(' · ');
}

/** The model with its tier, unless the name already says the tier. */
export function model_with_tier(model: string, tier: string | null | undefined): string {
  return tier && !model.toLowerCase().includes(tier.toLowerCase()) ? `${model} (${tier})` : model;
}

/** What a delegation asks for: the task, and its difficulty and role. */
export function delegation_text(args: string): { task: string; kind: string } {
  const a = parse_args(args) as unknown;
  if (!a || typeof a !== 'object' || Array.isArray(a)) return { task: clip(args, 200), kind: 'subtask' };
  const o = a as Record<string, unknown>;
  const text = (v: unknown, d: string) => (typeof v === 'string' && v.trim() !== '' ? v : d);
  return { task: clip(text(o.task, ''), 200), kind: `${text(o.difficulty, 'medium')} ${text(o.role, 'coder')}` };
}

const DELIVERED = /^Delivered (\d+ files from )?(.+?) \(/;

/** The file or folder a deliver tool's result names; null when it names none. */
export function delivered_name(preview: string): { name: string; folder: boolean } | null {
  const m = DELIVERED.exec(preview);
  return m ? { name: m[2]!, folder: m[1] !== undefined } : null;
}

export const is_todo_tool = (name: string) => /^todo_?write$/i.test(name.replace(/^.*__/, ''));

/** The header of a thinking item: its clock, and the reply's throughput when known. */
export function thinking_header(block: Pick<BlockOf<'thinking'>, 'done' | 'durationMs' | 'at'>, now: number, rate?: string | null): string {
  const label = thinking_label(block, now);
  return rate ? `${label} · ${rate}` : label;
}

export const blocked_host = (host: string, port: number) => (port === 80 || port === 443 ? host : `${host}:${port}`);

export function blocked_text(b: Pick<BlockOf<'blocked'>, 'host' | 'port' | 'count' | 'private'>): string {
  const why = b.private
    ? 'it is a private address on your network, which allowing the site does not open'
    : 'the sandbox may not reach it yet';
  return `Blocked ${blocked_host(b.host, b.port)}: ${why}${b.count > 1 ? ` (${b.count} tries)` : ''}.`;
}

export function rate_limit_text(m: BlockOf<'rate_limit'>['message'], countdown: string | null): string {
  const rejected = m.status === 'rejected';
  const parts = [rejected ? 'Usage limit reached; paused' : 'Approaching the usage limit'];
  if (m.window) parts.push(`${m.window} window`);
  if (m.utilization !== null) parts.push(`${percent(m.utilization)} used`);
  if (countdown) parts.push(`${rejected ? 'resumes' : 'resets'} in ${countdown}`);
  return parts.join(' · ');
}

/** What the resize check watches: the number of blocks and the length of streaming texts. */
export function content_key(blocks: readonly ThreadBlock[], waiting: number): string {
  let size = sizes.get(blocks);
  if (size === undefined) {
    size = 0;
    for (const b of blocks) size += b.kind === 'assistant' || b.kind === 'thinking' ? b.text.length : 1;
    sizes.set(blocks, size);
  }
  return `${blocks.length}:${size}:${waiting}`;
}
// a turn's block list is replaced on change, so its size is counted once per list
const sizes = new WeakMap<readonly ThreadBlock[], number>();
