import { group_summary, run_blocks, run_line, type RunGroup, type RunState, type SubagentRun } from '../../model/run/subagents';
import type { Step, Task } from '../../model/records';
import type { ThreadBlock } from '../../model/thread-block';
import { useNow } from '../../store/hooks';
import { Spinner } from '../../ui';
import { BlockItem } from './block-item';
import { outcome_text } from './texts';

const RUN_TONES: Readonly<Record<RunState, string>> = {
  starting: 'accent',
  running: 'accent',
  waiting: 'neutral',
  stopped: 'neutral',
  paused: 'warning',
  done: 'success',
  failed: 'danger',
};
const RUN_WORDS: Readonly<Record<RunState, string>> = {
  starting: 'Starting',
  waiting: 'Waiting for a slot',
  running: 'Running',
  paused: 'Paused',
  stopped: 'Stopped',
  done: 'Done',
  failed: 'Failed',
};
const LIVE = new Set<RunState>(['starting', 'waiting', 'running']);

function Run({ run, blocks, steps, task, runningSteps, now }: { run: SubagentRun; blocks: readonly ThreadBlock[]; steps: readonly Step[]; task: Task; runningSteps: ReadonlySet<string>; now: number }) {
  const own = run_blocks(run, blocks, steps);
  return (
    <details className="run" data-vantrel-perch={`crew-row:${task.id}:${run.id}`}>
      <summary>
        <span className={`v-dot v-dot--${RUN_TONES[run.state] === 'neutral' ? 'info' : RUN_TONES[run.state]} run__dot run__dot--${RUN_TONES[run.state]}`} aria-hidden />
        <span className="run__label">{run.label}</span>
        <span className="v-sr-only">{` ${RUN_WORDS[run.state]}`}</span>
        <span className="run__line">{run_line(run, now)}</span>
      </summary>
      <div className="run__body">
        {run.outcome ? <p>{outcome_text(run.outcome)}</p> : run.summary && <p>{run.summary}</p>}
        {run.outcome && run.outcome.tests.length > 0 && (
          <ul aria-label="Subagent checks">
            {run.outcome.tests.map((t, i) => (
              <li key={i}>{t.passed ? '✓' : '✗'} <code>{t.command}</code></li>
            ))}
          </ul>
        )}
        {own.length > 0
          ? own.map((b) => <BlockItem key={b.key} block={b} runningSteps={runningSteps} task={task} />)
          : run.state === 'waiting' && <p>{`Starts when a slot frees up${run.waitingFor ? `: ${run.waitingFor}` : ''}.`}</p>}
      </div>
    </details>
  );
}

export function SubagentGroup({ group, blocks, steps, task, runningSteps }: { group: RunGroup; blocks: readonly ThreadBlock[]; steps: readonly Step[]; task: Task; runningSteps: ReadonlySet<string> }) {
  const live = group.runs.some((r) => LIVE.has(r.state));
  const now = useNow(live ? 1_000 : 60_000);
  const summary = group_summary(group);
  return (
    <section className="subagents" aria-label={summary}>
      <header className="subagents__head">
        {live ? <Spinner label="Subagents working" /> : <span aria-hidden>◆</span>} <span>{summary}</span>
      </header>
      {group.runs.map((r) => (
        <Run key={r.id} run={r} blocks={blocks} steps={steps} task={task} runningSteps={runningSteps} now={now} />
      ))}
    </section>
  );
}
