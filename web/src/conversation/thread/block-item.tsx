import { memo, useEffect, useRef, useState, type ReactNode } from 'react';
import { artifact_url } from '../../api/artifact-url';
import { PartBoundary } from '../../desktop/screen-boundary';
import { shell_info } from '../../desktop/shell';
import { artifact_file, open_task_file } from '../../desktop/task-files';
import { bytes as size_text, clock_time, countdown_to, money } from '../../model/format';
import type { Artifact, Task } from '../../model/records';
import type { BlockOf, ThreadBlock } from '../../model/thread-block';
import { task_state_info } from '../../model/task-states';
import { FINISH_STATUS_TONES, STEP_STATE_TONES, STEP_STATE_WORDS, step_label } from '../../model/work-texts';
import { parse_diff, diff_totals } from '../../model/text/diff';
import { error_message, useNow, useVantrelStore } from '../../store/hooks';
import { useArtifactContent } from '../../store/screen-hooks';
import { Glyph, Spinner } from '../../ui';
import { DiffView } from '../renderers/diff-view';
import { MarkdownView } from '../renderers/markdown-view';
import { GatesCard } from './checks-card';
import { useChatItems, useThreadSlots } from './slots';
import { blocked_host, blocked_text, model_with_tier, outcome_text, plural, rate_limit_text, rewrite_gateway_error, thinking_header } from './texts';
import { ToolItem } from './tool-items';
import { visible_text } from '../../model/text/visible-text';
import { ErrorLine } from '../../ui/error-line';

export interface BlockItemProps {
  block: ThreadBlock;
  runningSteps: ReadonlySet<string>;
  task: Task;
  onReview?: (() => void) | undefined;
  dockPending?: boolean | undefined;
  /** throughput text of the live reply, for the newest thinking item */
  rate?: string | null | undefined;
}

function Row({ glyph, tone = 'neutral', quiet = false, children, className }: { glyph: string; tone?: string; quiet?: boolean; children?: ReactNode; className?: string }) {
  return (
    <div className={`row tone-${tone}${quiet ? ' row--quiet' : ''}${className ? ` ${className}` : ''}`}>
      <span className="row__glyph" aria-hidden="true">
        <Glyph text={glyph} />
      </span>
      <div className="row__body">{children}</div>
    </div>
  );
}

/** An artifact's text once loaded, with its loading and failure states. */
export function ArtifactText({ id, children }: { id: string; children: (text: string) => ReactNode }) {
  const content = useArtifactContent(id);
  if (content.status === 'loading') return <Spinner label="Loading artifact" />;
  if (content.status === 'error') return <ErrorLine error={`Could not load: ${content.error}`} className="artifact__error" />;
  return <>{children(content.content)}</>;
}

function FixLinks({ text }: { text: string }) {
  const links = useThreadSlots().settingsLinks(text);
  if (links.length === 0) return null;
  return (
    <div className="fix-links" role="group" aria-label="Fix it in Settings">
      {links.map((l) => (
        <a key={l.place} className="v-btn v-btn--secondary v-btn--sm" href={l.href}>{`Open ${l.place}`}</a>
      ))}
    </div>
  );
}

export function ArtifactName({ artifact }: { artifact: Artifact }) {
  const store = useVantrelStore();
  const name = visible_text(artifact.name);
  if (shell_info()) {
    // the shell opens no new window under the API path; its opener takes the file instead
    const open = () => void open_task_file(artifact_file(artifact.id, artifact.name, () => store.artifactBytes(artifact.id))).catch(() => {});
    return <button type="button" className="link-button artifact-name" title={name} onClick={open}>{name}</button>;
  }
  const url = artifact_url(artifact.id);
  if (!url) return <span className="artifact-name" title={name}>{name}</span>;
  return <a className="artifact-name" title={name} href={url} target="_blank" rel="noopener noreferrer" referrerPolicy="no-referrer">{name}</a>;
}

export const artifact_line = (a: Artifact) => (
  <Row glyph="▤" quiet>
    <span>{`${a.kind} · `}</span>
    <ArtifactName artifact={a} />
    <span>{` · ${size_text(a.size)}`}</span>
  </Row>
);

function StepItem({ block, running }: { block: BlockOf<'step'>; running: boolean }) {
  const { step } = block;
  const tokens = running ? block.live : { inputTokens: step.inputTokens, outputTokens: step.outputTokens };
  const meta: string[] = [];
  if (tokens.inputTokens + tokens.outputTokens > 0) meta.push(`${tokens.inputTokens} in · ${tokens.outputTokens} out`);
  if (step.costUsd > 0) meta.push(money(step.costUsd));
  if (running && block.maxTurns !== null) meta.push(`max ${block.maxTurns} turns`);
  const ended = step.endedAt ? Date.parse(step.endedAt) - Date.parse(step.startedAt) : null;
  meta.push(ended !== null ? `${Math.max(0, Math.round(ended / 1000))}s` : clock_time(step.startedAt));
  const title = step.role === 'planner' && !step.parentStepId ? 'Planning' : step_label(step);
  const word = STEP_STATE_WORDS[step.state];
  const tierShown = step.tier && !(step.model ?? '').toLowerCase().includes(step.tier.toLowerCase());
  return (
    <div className="step">
      <h3 id={`step-${step.id}`} className="step__title">
        {title}
        {step.model && <span className="chip step__model">{step.model}</span>}
        {tierShown && <span className="v-badge v-badge--neutral" title="The model's tier (RTE-14)">{step.tier}</span>}
        <span className={`v-badge v-badge--${STEP_STATE_TONES[step.state]}`}>{word}</span>
      </h3>
      <p className="step__meta">{meta.join(' · ')}</p>
      {step.error && step.error.toLowerCase() !== word && (
        <>
          <p className="step__error tone-danger">{rewrite_gateway_error(step.error)}</p>
          <FixLinks text={step.error} />
        </>
      )}
    </div>
  );
}

function ThinkingItem({ block, rate }: { block: BlockOf<'thinking'>; rate?: string | null | undefined }) {
  const live = !block.done;
  const now = useNow(live ? 1_000 : 60_000);
  const [chosen, setChosen] = useState<boolean | null>(null);
  const open = chosen ?? live;
  const body = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (live && open && body.current) body.current.scrollTop = body.current.scrollHeight;
  }, [block.text, live, open]);
  return (
    <Row glyph="∴" quiet={!live} className="thinking">
      <button type="button" className="thinking__head" aria-expanded={open} onClick={() => setChosen(!open)}>
        {thinking_header(block, now, rate)}
      </button>
      {open && (
        <div ref={body} className="thinking__text">
          {block.text}
          {block.truncated && <p className="thinking__cut">The rest was longer than Vantrel keeps.</p>}
        </div>
      )}
    </Row>
  );
}

function BlockedItem({ block, taskId }: { block: BlockOf<'blocked'>; taskId: string }) {
  const store = useVantrelStore();
  const [allowed, setAllowed] = useState<null | 'task' | 'project'>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const host = blocked_host(block.host, block.port);
  if (block.allowed || allowed) {
    return <Row glyph="✓" tone="success">{`${host} is allowed now${allowed === 'task' ? ' for this task' : allowed === 'project' ? ' for this project' : ''}.`}</Row>;
  }
  const allow = (remember: boolean, isPrivate = false) => {
    setBusy(true);
    setError(null);
    store.api.allowSite(taskId, { host, remember, ...(isPrivate ? { private: true } : {}) }).then(
      () => setAllowed(remember ? 'project' : 'task'),
      (e: unknown) => setError(error_message(e)),
    ).finally(() => setBusy(false));
  };
  const askPrivate = () => {
    const ok = window.confirm(
      `Let this project's sandboxes reach ${host}, a private address on your network?\n\nOnly this exact host and port, for reading and cloning. A page or a script there could make a task send data to it. Pushing still goes through the Push card (/push). Loopback and cloud metadata addresses are never allowed.`,
    );
    if (ok) allow(true, true);
  };
  return (
    <Row glyph="⊘" tone="warning">
      <p>{blocked_text(block)}</p>
      <div className="row__actions">
        {block.private ? (
          <button type="button" className="v-btn v-btn--secondary v-btn--sm" disabled={busy} onClick={askPrivate}>
            Allow this private host for this project…
          </button>
        ) : (
          <>
            <button type="button" className="v-btn v-btn--secondary v-btn--sm" disabled={busy} onClick={() => allow(false)}>Allow once</button>
            <button type="button" className="v-btn v-btn--secondary v-btn--sm" disabled={busy} onClick={() => allow(true)}>Always for this project</button>
          </>
        )}
      </div>
      <ErrorLine error={error} className="tone-danger" />
    </Row>
  );
}

function DiffItem({ block, task, onReview }: { block: BlockOf<'diff'>; task: Task; onReview?: (() => void) | undefined }) {
  const [open, setOpen] = useState(false);
  const chat = useChatItems();
  return (
    <ArtifactText id={block.artifact.id}>
      {(text) => {
        const files = parse_diff(text);
        const { additions, deletions } = diff_totals(files);
        const count = plural(files.length, 'file', 'files');
        const toggle = (
          <button type="button" className="link-button" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
            {chat ? (open ? 'Hide' : 'Show') : open ? 'Hide diff' : 'Show diff'}
          </button>
        );
        const review = onReview && (
          <button type="button" className="link-button" onClick={onReview}>Review</button>
        );
        const first = files[0]?.path ?? 'Changes';
        return (
          <div className="diff-item">
            {chat ? (
              <div className="card diff-card">
                <span aria-hidden>±</span> <span className="diff-card__path">{`${first}${files.length > 1 ? ` and ${files.length - 1} more` : ''}`}</span>{' '}
                <span>{`+${additions} −${deletions} · ${count}`}</span> {toggle} {review}
              </div>
            ) : (
              <Row glyph="±" tone="success">
                <span>{`Diff · ${count} · +${additions} · −${deletions}`}</span>
                <p className="row__result"><Glyph text="⎿" /> {toggle}{review && <> · {review}</>}</p>
              </Row>
            )}
            {open && <DiffView text={text} repo={task.repo || null} taskId={task.id} />}
          </div>
        );
      }}
    </ArtifactText>
  );
}

function FinishedItem({ block }: { block: BlockOf<'finished'> }) {
  const m = block.message;
  const status = m.status.replace('_', ' ');
  const meta = [status, plural(m.turns, 'turn', 'turns'), `${m.usage.inputTokens} in · ${m.usage.outputTokens} out`];
  if (m.costUsd !== undefined) meta.push(money(m.costUsd));
  return (
    <Row glyph="■" tone={FINISH_STATUS_TONES[m.status] ?? 'neutral'}>
      {block.showSummary && (m.summary.trim() === '' ? <p>(no summary)</p> : <MarkdownView text={m.summary} />)}
      {m.error && (
        <>
          <p className="tone-danger">{rewrite_gateway_error(m.error)}</p>
          <FixLinks text={m.error} />
        </>
      )}
      <p className="row__meta">{meta.join(' · ')}</p>
    </Row>
  );
}

function RateLimitItem({ block }: { block: BlockOf<'rate_limit'> }) {
  const now = useNow(1_000);
  const m = block.message;
  return <Row glyph="⏸" tone={m.status === 'rejected' ? 'warning' : 'info'}>{rate_limit_text(m, countdown_to(m.resetAt, now))}</Row>;
}

function ApprovalItem({ block, task, dockPending }: { block: BlockOf<'approval'>; task: Task; dockPending: boolean | undefined }) {
  const slots = useThreadSlots();
  if (dockPending && block.approval.status === 'pending') return null;
  return <div className="approval-slot">{slots.approvalCard(block.approval, task)}</div>;
}

function Body({ block, runningSteps, task, onReview, dockPending, rate }: BlockItemProps): ReactNode {
  const slots = useThreadSlots();
  const chat = useChatItems();
  const when = (at: string) => clock_time(at);
  switch (block.kind) {
    case 'prompt': {
      const t = block.task;
      return (
        <div className="bubble bubble--prompt" role="group" aria-label="Task request" data-vantrel-perch={`bubble:${block.key}`}>
          <p className="bubble__text">{t.prompt}</p>
          {t.checks.map((c, i) => (
            <p key={i} className="bubble__check">{`Check: ${c}`}</p>
          ))}
          {/* A task without a project has no repo: no part is left empty before its separator. */}
          <p className="bubble__meta">{[t.repo, `P${t.priority}`, when(t.createdAt)].filter(Boolean).join(' · ')}</p>
        </div>
      );
    }
    case 'steer':
      return (
        <div className="bubble bubble--steer" role="group" aria-label="Your message">
          <p className="bubble__text">{block.text}</p>
          <p className="bubble__meta">{`sent while it worked · ${when(block.at)}`}</p>
        </div>
      );
    case 'state': {
      const info = task_state_info(block.to, block.general);
      return (
        <Row glyph="•" tone={info.tone} quiet>
          {`${info.label}${block.reason ? ` · ${block.reason}` : ''} · ${when(block.at)}`}
          {block.to === 'failed' && block.reason && <FixLinks text={block.reason} />}
        </Row>
      );
    }
    case 'step':
      return <StepItem block={block} running={runningSteps.has(block.step.id)} />;
    case 'note':
      return <Row glyph="·" quiet>{block.text}</Row>;
    case 'assistant':
      return (
        <div className="assistant" data-vantrel-perch={`bubble:${block.key}`} aria-hidden={block.streaming ? true : undefined} data-streaming={block.streaming ? '' : undefined}>
          <MarkdownView text={block.text} streaming={block.streaming ?? false} chat />
        </div>
      );
    case 'thinking':
      return <ThinkingItem block={block} rate={rate} />;
    case 'question':
      return (
        <Row glyph="?" tone="warning">
          <p className="row__lead">The agent asks:</p>
          <p>{block.text}</p>
        </Row>
      );
    case 'tool':
      return <ToolItem block={block} running={block.stepId !== undefined && runningSteps.has(block.stepId)} chat={chat} taskId={task.id} />;
    case 'rate_limit':
      return <RateLimitItem block={block} />;
    case 'review': {
      const m = block.message;
      const ok = m.verdict === 'approve';
      return (
        <Row glyph="◎" tone={ok ? 'success' : 'warning'}>
          <p className="row__lead">{ok ? 'Review: approved' : 'Review: changes requested'}</p>
          <p>{m.summary}</p>
          {m.comments.length > 0 && (
            <ul aria-label="Review comments">
              {m.comments.map((c, i) => (
                <li key={i}>
                  {c.file && <code>{`${c.file}${c.line ? `:${c.line}` : ''}`}</code>} {c.comment}
                </li>
              ))}
            </ul>
          )}
        </Row>
      );
    }
    case 'finished':
      return <FinishedItem block={block} />;
    case 'gates':
      return <ArtifactText id={block.artifact.id}>{(text) => <GatesCard text={text} taskId={task.id} />}</ArtifactText>;
    case 'diff':
      return <DiffItem block={block as BlockOf<'diff'>} task={task} onReview={onReview} />;
    case 'summary':
      return <ArtifactText id={block.artifact.id}>{(text) => <MarkdownView text={text} chat />}</ArtifactText>;
    case 'artifact':
      if (block.artifact.kind === 'plan') return slots.planCard(block.artifact, artifact_line(block.artifact));
      return artifact_line(block.artifact);
    case 'approval':
      return <ApprovalItem block={block} task={task} dockPending={dockPending} />;
    case 'blocked':
      return <BlockedItem block={block} taskId={task.id} />;
    case 'subagent': {
      const o = block.outcome;
      return (
        <Row glyph="◆" tone={o.ok ? 'success' : 'danger'} quiet>
          {`Subagent result${o.model ? ` · ${model_with_tier(o.model, o.tier)}` : ''} · ${outcome_text(o)}`}
        </Row>
      );
    }
  }
}

const same = (a: BlockItemProps, b: BlockItemProps) => {
  if (a.block !== b.block || a.task !== b.task || a.onReview !== b.onReview || a.dockPending !== b.dockPending || a.rate !== b.rate) return false;
  // a step's or a tool's look depends on whether its step runs
  const id = a.block.kind === 'step' ? a.block.step.id : a.block.stepId;
  return id === undefined || a.runningSteps.has(id) === b.runningSteps.has(id);
};

/** One item of the transcript; redraws only when its own inputs change. */
export const BlockItem = memo(function BlockItem(props: BlockItemProps) {
  const depth = props.block.depth ?? 0;
  return (
    <div className={`item item--${props.block.kind}`} style={depth > 0 ? { marginInlineStart: `${depth * 1.25}rem` } : undefined} data-key={props.block.key}>
      <PartBoundary name={`block ${props.block.kind}`} resetKey={props.block}>
        <Body {...props} />
      </PartBoundary>
    </div>
  );
}, same);
