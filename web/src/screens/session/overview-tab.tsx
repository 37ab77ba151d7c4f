import { useMemo, useState, type ReactNode } from 'react';
import { safe_external_url } from '../../api/safe-url';
import { DiffView } from '../../conversation/renderers/diff-view';
import type { Turn } from '../../conversation/thread/turn-view';
import { count, duration, money } from '../../model/format';
import { mode_glyph, mode_label, mode_shown } from '../../model/modes';
import type { SupervisorEvent, Task, TaskDetail } from '../../model/records';
import { pr_link } from '../../model/run/artifacts';
import { fold_stages, task_stages, type Stage } from '../../model/run/stages';
import { throughput_rows } from '../../model/run/throughput';
import { is_ended, is_general, is_paused, is_queued, is_running, task_state_info } from '../../model/task-states';
import { parse_diff } from '../../model/text/diff';
import { task_kind_label } from '../../model/work-texts';
import { useStoreSelector } from '../../store/hooks';
import { Spinner } from '../../ui';
import { useLiveDiff } from './diff-tab';
import { PullRequestChip } from './header';
import { CostPanel } from './panels';
import { run_limits_text } from './texts';

// The Overview tab: the task's facts, changes so far and its phases.

function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <>
      <dt>{label}</dt>
      <dd>{children}</dd>
    </>
  );
}

const CLAUDE_BASES = new Set(['max_quality', 'claude_only', 'claude_led']);

export function OverviewTab({ task, turns, detail, events, now }: { task: Task; turns: readonly Turn[]; detail: TaskDetail | undefined; events: readonly SupervisorEvent[]; now: number }) {
  const presets = useStoreSelector((s) => s.presets);
  const tasks = useStoreSelector((s) => s.tasks);
  const blocks = useMemo(() => turns.flatMap((t) => t.blocks), [turns]);
  const preset = presets?.presets.find((p) => p.name === presets.active) ?? null;
  const sessionSteps = turns.flatMap((t) => t.steps);
  const cost = sessionSteps.reduce((n, s) => n + (s.costUsd ?? 0), 0);
  const tokens = sessionSteps.reduce((n, s) => n + (s.inputTokens ?? 0) + (s.outputTokens ?? 0), 0);
  const speed = throughput_rows(detail?.steps ?? [], events);
  const delivery = pr_link(task, tasks);
  const ticketUrl = task.ticket ? safe_external_url((task.ticket as { url?: string | null }).url ?? null) : null;
  const general = is_general(task);
  const budgetPaused = task.state === 'blocked_on_user' && (task.stateReason ?? '').startsWith('Budget reached');
  return (
    <div className="overview-tab">
      <dl className="facts">
        <Fact label="Project">
          {general ? (
            task_kind_label(task)
          ) : (
            <span className="chip" title={`Branch ${task.branch}`}>
              {task.repo} · sandbox
            </span>
          )}
        </Fact>
        {preset && (
          <Fact label="Who does what">
            <span className={CLAUDE_BASES.has(preset.name) || CLAUDE_BASES.has(preset.base) ? 'chip chip--claude' : 'chip'} title={preset.description}>
              {preset.label}
            </span>
          </Fact>
        )}
        {mode_shown(task.mode) && (
          <Fact label="Mode">
            <span className="chip mode-chip">
              <span aria-hidden="true">{mode_glyph(task.mode)}</span> {mode_label(task.mode)}
            </span>
          </Fact>
        )}
        <Fact label="Session so far">
          {money(cost)} · {count(tokens)} tokens{turns.length > 1 ? ` · ${turns.length} turns` : ''}
        </Fact>
        {speed.length > 0 && <Fact label="Speed">{speed.map((r) => `${r.label} · ${r.text}`).join(', ')}</Fact>}
        {(delivery || task.ticket || task.pullRequest) && (
          <Fact label="Links">
            {delivery &&
              (delivery.url ? (
                <a className="chip" href={delivery.url} target="_blank" rel="noreferrer noopener">
                  {delivery.text}
                </a>
              ) : (
                <span className="chip">{delivery.text}</span>
              ))}
            {task.ticket &&
              (ticketUrl ? (
                <a className="chip" href={ticketUrl} target="_blank" rel="noreferrer noopener" title={`Open ${task.ticket.ref} in the browser`}>
                  {task.ticket.ref}
                </a>
              ) : (
                <span className="chip">{task.ticket.ref}</span>
              ))}
            <PullRequestChip task={task} />
          </Fact>
        )}
      </dl>
      {!budgetPaused && <CostPanel task={task} />}
      <RunLimitsLine task={task} now={now} />
      <ChangesSoFar task={task} blocks={blocks} />
      <PhaseTimeline task={task} detail={detail} events={events} now={now} />
    </div>
  );
}

const LIMITS_MS = 30_000;

function RunLimitsLine({ task, now }: { task: Task; now: number }) {
  const bucket = Math.floor(now / LIMITS_MS);
  const text = useMemo(() => run_limits_text(task.runLimits, bucket * LIMITS_MS), [task.runLimits, bucket]);
  if (!text) return null;
  return (
    <p className="run-limits" aria-label="Limits for this run">
      {text}{' '}
      <a href="#/settings/approvals?setting=settings-section-limits" title="Change them in Settings › Approvals & limits">
        Change
      </a>
    </p>
  );
}

const last_segment = (p: string) => p.split('/').pop() || p;

export function changes_summary(files: readonly { path: string; additions: number; deletions: number }[]) {
  const add = files.reduce((n, f) => n + f.additions, 0);
  const del = files.reduce((n, f) => n + f.deletions, 0);
  const names = files.slice(0, 3).map((f) => last_segment(f.path)).join(', ') + (files.length > 3 ? ` +${files.length - 3}` : '');
  return { count: `${files.length} file${files.length === 1 ? '' : 's'}`, add: `+${add}`, del: `−${del}`, names };
}

export function ChangesSoFar({ task, blocks }: { task: Task; blocks: readonly Turn['blocks'][number][] }) {
  const live = useLiveDiff(task, blocks);
  const [open, setOpen] = useState(false);
  const files = useMemo(() => (live.data ? parse_diff(live.data.diff) : []), [live.data]);
  if (is_ended(task) || files.length === 0 || !live.data) return null;
  const s = changes_summary(files);
  return (
    <section className="changes-so-far" aria-label="Changes so far">
      <div className="changes-so-far__head">
        <strong>Changes so far</strong>
        <span>{s.count}</span>
        <span className="tone-success">{s.add}</span>
        <span className="tone-danger">{s.del}</span>
        <span className="muted">{s.names}</span>
        <button type="button" className="link-button" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          {open ? 'Hide' : 'Show'}
        </button>
      </div>
      {open && <DiffView text={live.data.diff} repo={task.repo} taskId={task.id} />}
    </section>
  );
}

const STATE_WORDS = { running: 'in progress', done: 'done', failed: 'failed', stopped: 'stopped' } as const;
const STATE_MARKS = { done: '✓', failed: '✕', stopped: '–' } as const;
// Phases that wait (on the user, a worker or Claude's window) show a still mark: nothing turns while they last,
// and a spinner's every frame repaints the window.
const WAITING_KINDS: ReadonlySet<string> = new Set(['approval', 'paused', 'queued', 'window']);
const since = (ms: number) => (ms < 1000 ? '0s' : duration(ms));

export function PhaseTimeline({ task, detail, events, now }: { task: Task; detail: TaskDetail | undefined; events: readonly SupervisorEvent[]; now: number }) {
  const [unfolded, setUnfolded] = useState(false);
  const stages = useMemo(() => task_stages(task, detail, events), [task, detail, events]);
  const shown = is_running(task) || is_queued(task) || is_paused(task) || task_state_info(task.state).group === 'needs_you';
  if (!shown || stages.length === 0) return null;
  const { folded, shown: visible } = fold_stages(stages, 2);
  const time = (s: Stage) => (s.endedAt ?? now) - s.startedAt;
  const foldedMs = folded.reduce((n, s) => n + time(s), 0);
  const list = unfolded ? stages : visible;
  return (
    <section className="phase-timeline" aria-label="What is happening">
      <h3 className="panel-subtitle">What is happening</h3>
      {folded.length > 0 && !unfolded && (
        <button type="button" className="link-button" onClick={() => setUnfolded(true)}>
          {folded.length} earlier {folded.length === 1 ? 'phase' : 'phases'} · {since(foldedMs)}
        </button>
      )}
      <ol className="phase-timeline__list">
        {list.map((s) => (
          <li key={s.key} className={`phase phase--${s.state}`} aria-label={`${s.label}, ${s.detail ?? ''}: ${STATE_WORDS[s.state]}, ${since(time(s))}`}>
            <span className="phase__mark" aria-hidden="true">
              {s.state !== 'running' ? STATE_MARKS[s.state] : WAITING_KINDS.has(s.kind) ? '…' : <Spinner />}
            </span>
            <span className="phase__label">{s.label}</span>
            {s.detail && <span className="muted">{s.detail}</span>}
            <span className="phase__time">{since(time(s))}</span>
          </li>
        ))}
      </ol>
    </section>
  );
}
