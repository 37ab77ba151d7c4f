import { useEffect, useId, useRef, useState } from 'react';
import { read_plan, read_review_report, type PlanReport } from '../../api/records/reports';
import type { Checkpoint } from '../../api/records/session';
import { RaiseBudgetForm } from '../../conversation/cards/raise-budget-form';
import { REWIND_CHOICES, rewound_text, type RewindRestore } from '../../conversation/input/command-texts';
import { MarkdownView } from '../../conversation/renderers/markdown-view';
import { budget_bar } from '../../model/costs';
import { count, duration, money } from '../../model/format';
import { model_label } from '../../model/model-refs';
import type { Artifact, Task, TaskDetail } from '../../model/records';
import { deliverables, latest_artifact, walkthrough } from '../../model/run/artifacts';
import { is_budget_paused, is_general } from '../../model/task-states';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { useArtifactContent, useArtifactReport } from '../../store/screen-hooks';
import { Meter, trap_tab } from '../../ui';
import { open_file_viewer } from '../files/open-file';
import { ErrorLine } from '../../ui/error-line';

// ---- cost ----

export function CostPanel({ task }: { task: Task }) {
  const version = useStoreSelector((s) => s.spendVersion);
  const ledger = useKeyedQuery(`ledger:${task.id}:${task.state}:${version}`, (store) => store.api.getTaskLedger(task.id));
  const [open, setOpen] = useState(false);
  const budgetPaused = is_budget_paused(task);
  const l = ledger.data;
  return (
    <section className="cost-panel" aria-label="Cost">
      {ledger.error && !l && <p className="tone-danger">Could not load the cost: {ledger.error}</p>}
      {l && (
        <>
          <button type="button" className="cost-panel__summary" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
            <span className="cost-panel__total">
              <strong>Cost</strong> {money(l.totals.costUsd)}
            </span>
            <span className="cost-panel__meta">
              {count(l.totals.inputTokens)} in · {count(l.totals.outputTokens)} out · {duration(l.totals.wallMs)}
            </span>
            <Budget budget={l.budget} />
          </button>
          {open && (
            <div className="cost-panel__body">
              {l.models.length === 0 ? (
                <p className="muted">No model calls yet.</p>
              ) : (
                <table className="cost-panel__table" aria-label="Cost per model">
                  <thead>
                    <tr>
                      {['Model', 'Steps', 'Tokens in', 'Tokens out', 'Cost', 'Time'].map((h) => (
                        <th key={h} scope="col">
                          {h}
                        </th>
                      ))}
                    </tr>
                  </thead>
                  <tbody>
                    {l.models.map((m) => (
                      <tr key={m.model}>
                        <th scope="row">{model_label(m.model)}</th>
                        <td>{m.steps}</td>
                        <td>{count(m.inputTokens)}</td>
                        <td>{count(m.outputTokens)}</td>
                        <td>{money(m.costUsd)}</td>
                        <td>{duration(m.wallMs)}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              )}
              {l.budget.extraUsd > 0 && <p className="muted">Includes {money(l.budget.extraUsd)} you added.</p>}
            </div>
          )}
        </>
      )}
      {budgetPaused && (!ledger.loading || l || ledger.error) && <RaiseBudgetForm key={l ? 'known' : 'unknown'} task={task} budget={l?.budget ?? null} />}
    </section>
  );
}

function Budget({ budget }: { budget: { limitUsd: number; extraUsd: number; spentUsd: number } }) {
  if (budget.limitUsd <= 0 && budget.extraUsd <= 0) {
    return (
      <span className="cost-panel__budget">
        <strong>Budget</strong> none set
      </span>
    );
  }
  const bar = budget_bar(budget.spentUsd, budget.limitUsd, budget.extraUsd);
  return (
    <span className="cost-panel__budget">
      <strong>Budget</strong>
      <Meter value={bar.fraction ?? 0} tone={bar.tone} label={`Task budget: ${bar.label}`} />
      <span>{bar.label}</span>
    </span>
  );
}

// ---- answer ----

export function AnswerPanel({ task, detail }: { task: Task; detail: TaskDetail | undefined }) {
  const artifact = detail ? walkthrough(task, detail.artifacts) : null;
  if (!detail || !artifact || task.state !== 'done') return null;
  return <AnswerBody task={task} artifact={artifact} files={is_general(task) ? deliverables(detail.artifacts) : []} />;
}

function AnswerBody({ task, artifact, files }: { task: Task; artifact: Artifact; files: string[] }) {
  const content = useArtifactContent(artifact.id);
  return (
    <section className="answer-panel" aria-label="Answer">
      <h2 className="panel-title">Answer</h2>
      {content.status === 'loading' && <p className="muted">Loading the answer</p>}
      {content.status === 'error' && <p className="tone-danger">Could not load the answer: {content.error}</p>}
      {content.status === 'ready' && (content.content.trim() ? <MarkdownView text={content.content} /> : <p className="muted">(no answer)</p>)}
      {files.length > 0 && (
        <div className="answer-panel__files">
          <h3 className="panel-subtitle">Files ({files.length})</h3>
          <ul className="chip-list">
            {files.map((path) => (
              <li key={path}>
                <button type="button" className="chip" title="Open in the viewer; Save is there" onClick={() => open_file_viewer({ taskId: task.id, origin: 'delivered', path })}>
                  <span aria-hidden="true">▤</span> {path}
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
    </section>
  );
}

// ---- findings ----

export function FindingsPanel({ task, detail, onOpen }: { task: Task; detail: TaskDetail | undefined; onOpen: (task: Task) => void }) {
  const artifact = task.reviewOf && detail ? latest_artifact(detail.artifacts, 'review') : null;
  if (!artifact) return null;
  return <Findings task={task} artifact={artifact} onOpen={onOpen} />;
}

function Findings({ task, artifact, onOpen }: { task: Task; artifact: Artifact; onOpen: (task: Task) => void }) {
  const store = useVantrelStore();
  const report = useArtifactReport(artifact.id, read_review_report);
  const [busy, setBusy] = useState<number | null>(null);
  const [errors, setErrors] = useState<Record<number, string>>({});
  if (report.status === 'loading') return <p className="muted">Loading findings</p>;
  if (report.status === 'error') return <p className="tone-danger">Could not load the findings: {report.error}</p>;
  const r = report.report;
  if (!r) return <p className="tone-danger">Could not load the findings: the review does not read</p>;
  const n = r.comments.length;
  const fix = async (i: number) => {
    setBusy(i);
    setErrors(({ [i]: _gone, ...rest }) => rest);
    try {
      onOpen(await store.fixFinding(task.id, i));
    } catch (e) {
      setErrors((all) => ({ ...all, [i]: error_message(e) }));
    } finally {
      setBusy(null);
    }
  };
  return (
    <section className="findings-panel" aria-label={`Findings · ${n}`}>
      <h2 className="panel-title">
        Findings · {n} <span className={`chip chip--${n === 0 ? 'success' : 'warning'}`}>{n === 0 ? 'nothing found' : 'changes requested'}</span>
      </h2>
      {r.summary && <p>{r.summary}</p>}
      {n === 0 ? (
        <p className="muted">No likely bugs or security problems.</p>
      ) : (
        <ol className="findings-panel__list">
          {r.comments.map((c, i) => (
            <li key={i}>
              {c.file && <code>{c.line ? `${c.file}:${c.line}` : c.file}</code>} <span>{c.comment}</span>{' '}
              <button
                type="button"
                className="v-btn v-btn--secondary v-btn--sm"
                aria-label={`Fix it: finding ${i + 1}`}
                title="Start a task that fixes this finding into the pull request's branch"
                disabled={busy !== null}
                onClick={() => void fix(i)}
              >
                {busy === i ? 'Starting…' : 'Fix it'}
              </button>
              <ErrorLine error={errors[i]} className="tone-danger" />
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}

// ---- plan ----

function Section({ title, items, code = false }: { title: string; items: readonly string[]; code?: boolean }) {
  if (items.length === 0) return null;
  return (
    <div className="plan-card__section">
      <h4>{title}</h4>
      <ul>
        {items.map((item, i) => (
          <li key={i}>{code ? <code>{item}</code> : item}</li>
        ))}
      </ul>
    </div>
  );
}

export function PlanCard({ plan }: { plan: PlanReport }) {
  return (
    <article className="plan-card v-card" aria-label="Plan">
      <h3 className="v-card__title">Plan</h3>
      <p className="plan-card__goal">{plan.goal}</p>
      {plan.approach && <p className="plan-card__approach">{plan.approach}</p>}
      <Section title="Files" items={plan.files} code />
      <Section title="Acceptance checks" items={plan.acceptance} code />
      <Section title="Out of scope" items={plan.outOfScope} />
      <Section title="Risks" items={plan.risks} />
    </article>
  );
}

/** A plan artifact as its card, or its text when it does not read as a plan. */
export function PlanArtifact({ artifact }: { artifact: Artifact }) {
  const content = useArtifactContent(artifact.id);
  if (content.status === 'loading') return <p className="muted">Loading the plan</p>;
  if (content.status === 'error') return <p className="tone-danger">{content.error}</p>;
  const plan = read_plan(content.content);
  return plan ? <PlanCard plan={plan} /> : <pre className="plan-raw">{content.content}</pre>;
}

// ---- rewind ----

const MARKS: Record<Checkpoint['kind'], string> = { turn_start: '◆', message: '›', command: '·', round_end: '·' };

export interface RewindResult {
  note: string;
  prompt: string | null;
}

export interface RewindDialogProps {
  sessionId: string;
  checkpoints: readonly Checkpoint[];
  loading: boolean;
  error: string | null;
  onClose: () => void;
  onRewound: (result: RewindResult) => void;
  onForked: (task: Task) => void;
}

export function RewindDialog({ sessionId, checkpoints, loading, error, onClose, onRewound, onForked }: RewindDialogProps) {
  const store = useVantrelStore();
  const box = useRef<HTMLDivElement>(null);
  const [picked, setPicked] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [prompt, setPrompt] = useState('');
  const titleId = useId();
  // Opens on the newest point that allows a choice: a message point only forks.
  const point = checkpoints.find((c) => c.id === picked) ?? checkpoints.findLast((c) => c.kind !== 'message') ?? checkpoints[checkpoints.length - 1] ?? null;

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    box.current?.querySelector<HTMLElement>('input[type=radio]:checked, input[type=radio], button')?.focus();
    return () => before?.focus?.();
  }, []);
  // focus the first choice once the checkpoints arrive
  const arrived = checkpoints.length > 0;
  useEffect(() => {
    if (arrived) box.current?.querySelector<HTMLElement>('input[type=radio]:checked')?.focus();
  }, [arrived]);

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setFailure(null);
    try {
      await work();
    } catch (e) {
      setFailure(error_message(e));
    } finally {
      setBusy(false);
    }
  };
  const rewind = (restore: RewindRestore) =>
    run(async () => {
      if (!point) return;
      const revert = Boolean(point.deliveredAfter) && (restore === 'code' || restore === 'both');
      const reply = await store.api.rewindSession(sessionId, { checkpointId: point.id, restore, ...(revert ? { revert: true } : {}) });
      onRewound({ note: rewound_text(restore, point.label, revert), prompt: reply.prompt });
    });
  const fork = () =>
    run(async () => {
      if (!point || !prompt.trim()) return;
      onForked(await store.forkSession(sessionId, { checkpointId: point.id, prompt: prompt.trim() }));
    });
  const message = point?.kind === 'message';

  return (
    <div className="v-dialog-backdrop">
      <div
        ref={box}
        className="v-dialog rewind-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        onKeyDown={(e) => {
          if (e.key === 'Escape' && !busy) {
            e.stopPropagation();
            onClose();
          }
          if (e.key === 'Tab' && box.current) trap_tab(e, box.current);
        }}
      >
        <h2 id={titleId} className="v-dialog__title">
          Rewind
        </h2>
        {loading && checkpoints.length === 0 && <p className="muted">Loading the checkpoints</p>}
        {error && <p className="tone-danger">{error}</p>}
        {checkpoints.length > 0 && (
          <fieldset className="rewind-dialog__points">
            <legend>Go back to</legend>
            {checkpoints.map((c) => (
              <label key={c.id} className="rewind-dialog__point">
                <input type="radio" name="rewind-point" checked={point?.id === c.id} onChange={() => setPicked(c.id)} />
                <span aria-hidden="true" className="rewind-dialog__mark">
                  {MARKS[c.kind]}
                </span>
                <span>{c.label}</span>
                <span className="muted">
                  turn {c.turn}
                  {c.snapshot ? '' : ' · worked out from the turns before'}
                </span>
              </label>
            ))}
          </fieldset>
        )}
        {point?.deliveredAfter && (
          <p className="rewind-dialog__note">
            Work after this point was delivered to its branch. Restoring the code makes a revert commit on the branch, as a new turn; the branch and its pull request change only when you approve it.
          </p>
        )}
        {message && (
          <p className="rewind-dialog__note">
            A message you sent inside a turn: fork a new session from it (the conversation up to it, the work as it was then). Rewinds go back to whole turns.
          </p>
        )}
        <div className="rewind-dialog__choices">
          {REWIND_CHOICES.map((c) => {
            const revert = Boolean(point?.deliveredAfter) && (c.restore === 'code' || c.restore === 'both');
            return (
              <button key={c.restore} type="button" className="rewind-dialog__choice" disabled={busy || !point || message} onClick={() => void rewind(c.restore)}>
                <strong>{c.label}</strong>
                <span className="muted">
                  {c.description}
                  {revert ? ' · makes a revert commit' : ''}
                </span>
              </button>
            );
          })}
        </div>
        <div className="rewind-dialog__fork">
          <label>
            <span>Or fork a new session from here</span>
            <input
              type="text"
              value={prompt}
              placeholder="Its first message; this session stays as it is"
              onChange={(e) => setPrompt(e.target.value)}
              onKeyDown={(e) => {
                // Enter forks, as Fork beside it does; an input method's Enter is its own
                if (e.key !== 'Enter' || e.nativeEvent.isComposing) return;
                e.preventDefault();
                if (!busy) void fork();
              }}
            />
          </label>
          <button type="button" className="v-btn v-btn--secondary v-btn--sm" disabled={busy || !point || !prompt.trim()} onClick={() => void fork()}>
            Fork
          </button>
        </div>
        <ErrorLine error={failure} className="tone-danger" />
        <div className="v-dialog__actions">
          <button type="button" className="v-btn v-btn--ghost" disabled={busy} onClick={onClose}>
            Cancel
          </button>
        </div>
      </div>
    </div>
  );
}

