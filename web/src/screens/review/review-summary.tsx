import { useEffect, useId, useRef, useState } from 'react';
import { read_checks_report } from '../../api/records/reports';
import { approval_texts } from '../../model/approval-texts';
import { check_duration, check_name, check_outcome, first_error } from '../../model/checks';
import { duration, money } from '../../model/format';
import { MODEL_KIND_LABELS, model_label } from '../../model/model-refs';
import type { Approval, Artifact, Task } from '../../model/records';
import { steer_reply_text } from '../../model/work-texts';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { useArtifactContent, useArtifactReport } from '../../store/screen-hooks';
import { Button } from '../../ui';
import { BrowserCheckReport } from '../files/browser-check-report';
import type { HeldComment } from './line-notes';
import { Loading } from './loading';
import { approves_on_key, finding_place, fix_steer_text, newest_artifact as newest, review_request_text, type Findings } from './review-model';
import { ErrorLine } from '../../ui/error-line';

type Status = { ok: boolean; text: string } | null;

function StatusLine({ status }: { status: Status }) {
  if (!status) return null;
  return (
    <p className={status.ok ? 'review-summary__status' : 'review-summary__error'} role={status.ok ? 'status' : 'alert'}>
      {status.text}
    </p>
  );
}

function Checks({ artifact }: { artifact: Artifact }) {
  const report = useArtifactReport(artifact.id, read_checks_report);
  const raw = useArtifactContent(artifact.id);
  if (report.status === 'loading') return <Loading text="Loading checks" />;
  if (report.status === 'error') return <ErrorLine error={`Could not load: ${report.error}`} className="review-summary__error" />;
  if (report.report === null) return <pre className="review-summary__raw">{raw.status === 'ready' ? raw.content : ''}</pre>;
  return (
    <ul className="review-checks">
      {report.report.results.map((r, i) => {
        const passed = check_outcome(r) === 'passed';
        const name = r.label || check_name(r.name);
        const summary = passed ? r.command : r.firstError || first_error(r.output);
        return (
          <li key={`${i}:${r.name}`} className={`review-checks__row review-checks__row--${passed ? 'passed' : 'failed'}`}>
            <span className="review-checks__mark" aria-hidden>{passed ? '✓' : '✗'}</span>
            <span className="review-checks__name">
              {name}
              <span className="v-sr-only">{passed ? ' passed' : ' failed'}</span>
            </span>
            <span className="review-checks__summary">{summary}</span>
            <span className="review-checks__time">{check_duration(r.durationMs)}</span>
          </li>
        );
      })}
    </ul>
  );
}

function Review({ task, findings }: { task: Task; findings: Findings | null }) {
  const store = useVantrelStore();
  const [status, setStatus] = useState<Status>(null);
  const [busy, setBusy] = useState<number | null>(null);
  if (findings === null) return <p className="review-summary__quiet">No review yet.</p>;
  const fix = async (index: number) => {
    const finding = findings.items[index];
    if (!finding || busy !== null) return;
    setBusy(index);
    setStatus(null);
    try {
      if (task.reviewOf) {
        await store.fixFinding(task.id, index);
        setStatus({ ok: true, text: 'Asked the agent to fix it' });
      } else setStatus({ ok: true, text: steer_reply_text(await store.steer(task.id, fix_steer_text(finding)), 'Asked the agent to fix it') });
    } catch (error) {
      setStatus({ ok: false, text: error_message(error) });
    } finally {
      setBusy(null);
    }
  };
  return (
    <>
      <p className={`review-verdict review-verdict--${findings.approved === true ? 'approved' : 'changes'}`}>
        <span className="review-verdict__mark" aria-hidden>{findings.approved === true ? '✓' : '!'}</span>
        {findings.approved === true ? 'Approved. ' : 'Changes suggested. '}
        {findings.summary && `“${findings.summary}”`}
      </p>
      {findings.items.length > 0 && (
        <ul className="review-findings">
          {findings.items.map((f, i) => (
            <li key={i} className="review-findings__item">
              <span className="review-findings__mark" aria-hidden>!</span>
              <div className="review-findings__body">
                {finding_place(f) && <code className="review-findings__place">{finding_place(f)}</code>}
                <p className="review-findings__text">{f.comment}</p>
              </div>
              <Button size="sm" aria-label={`Fix it: finding ${i + 1}`} disabled={busy !== null} onClick={() => void fix(i)}>
                Fix it
              </Button>
            </li>
          ))}
        </ul>
      )}
      <StatusLine status={status} />
    </>
  );
}

function Cost({ task }: { task: Task }) {
  const version = useStoreSelector((s) => s.spendVersion);
  const ledger = useKeyedQuery(`ledger:${task.id}:${version}`, (store) => store.api.getTaskLedger(task.id));
  if (ledger.data === null) {
    if (ledger.error) return <ErrorLine error={ledger.error} className="review-summary__error" />;
    return <p className="review-summary__quiet">Loading…</p>;
  }
  if (ledger.data.models.length === 0) return <p className="review-summary__quiet">Nothing spent yet.</p>;
  return (
    <ul className="review-cost">
      {ledger.data.models.map((m) => (
        <li key={m.model} className="review-cost__row" title={m.model}>
          <span className="review-cost__model">
            {`${model_label(m.model)} · ${m.steps} ${m.steps === 1 ? 'step' : 'steps'}`}
            <span className="v-sr-only">{`, ${MODEL_KIND_LABELS[m.kind]} model`}</span>
          </span>
          <span className="review-cost__amount">{`${money(m.costUsd)} · ${duration(m.wallMs)}`}</span>
        </li>
      ))}
    </ul>
  );
}

export interface ReviewSummaryProps {
  task: Task;
  /** whether the task's detail (its artifacts) has arrived */
  loaded: boolean;
  artifacts: readonly Artifact[];
  findings: Findings | null;
  delivery: Approval | null;
  comments: readonly HeldComment[];
  onSent: () => void;
  /** The comments' send failed with this text (null when a new send starts). */
  onSendFailed?: (error: string | null) => void;
  onBack: () => void;
}

const approve_text = (a: Approval) => (a.action === 'deliver_branch' ? 'Approve and deliver branch' : approval_texts(a.action).approve);

function Actions({ task, delivery, comments, onSent, onSendFailed, onBack }: Pick<ReviewSummaryProps, 'task' | 'delivery' | 'comments' | 'onSent' | 'onSendFailed' | 'onBack'>) {
  const store = useVantrelStore();
  const [text, setText] = useState('');
  const [rejecting, setRejecting] = useState(false);
  const [reason, setReason] = useState('');
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<Status>(null);
  const reasonId = useId();
  const reasonBox = useRef<HTMLTextAreaElement>(null);
  const n = comments.length;
  const canRequest = n > 0 || text.trim() !== '';

  const run = async (work: () => Promise<unknown>, done: string | ((reply: unknown) => string), after?: () => void, failed?: (text: string) => void) => {
    if (busy) return;
    setBusy(true);
    setStatus(null);
    try {
      const reply = await work();
      setStatus({ ok: true, text: typeof done === 'string' ? done : done(reply) });
      after?.();
    } catch (error) {
      const text = error_message(error);
      setStatus({ ok: false, text });
      failed?.(text);
    } finally {
      setBusy(false);
    }
  };
  const approve = () => {
    if (delivery) void run(() => store.decide(delivery, { decision: 'approve' }), 'Approved', onBack);
  };
  const request = () => {
    if (!canRequest) return;
    onSendFailed?.(null);
    void run(
      () => store.steer(task.id, review_request_text(comments, text)),
      (reply) => steer_reply_text(reply, 'Sent to the agent as one message'),
      () => {
        setText('');
        onSent();
      },
      onSendFailed,
    );
  };
  const reject = () => {
    if (delivery && reason.trim() !== '') void run(() => store.decide(delivery, { decision: 'reject', reason: reason.trim() }), 'Rejected', onBack);
  };

  // Ctrl/Cmd+Enter anywhere on the screen, unless a field or another handler took the press.
  const approveRef = useRef(approve);
  approveRef.current = approve;
  const pending = delivery !== null;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!approves_on_key(e, pending)) return;
      e.preventDefault();
      approveRef.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [pending]);
  useEffect(() => {
    if (rejecting) reasonBox.current?.focus();
  }, [rejecting]);

  const texts = delivery ? approval_texts(delivery.action) : null;
  return (
    <div className="review-actions">
      <textarea
        className="review-actions__box"
        rows={3}
        aria-label="Anything else for the agent"
        placeholder={`Anything else? ${n} line ${n === 1 ? 'comment' : 'comments'} so far`}
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      <div className="review-actions__buttons">
        {delivery && (
          <Button variant="primary" title="Cmd/Ctrl+Enter" disabled={busy} onClick={approve}>
            {approve_text(delivery)}
          </Button>
        )}
        <Button disabled={busy || !canRequest} onClick={request}>Request changes</Button>
        {delivery && !rejecting && (
          <Button variant="ghost" disabled={busy} onClick={() => setRejecting(true)}>Reject</Button>
        )}
      </div>
      {delivery && texts && rejecting && (
        <form
          className="review-actions__reject"
          aria-label="Reject the delivery"
          onSubmit={(e) => {
            e.preventDefault();
            reject();
          }}
        >
          <label htmlFor={reasonId}>{texts.rejectQuestion}</label>
          <textarea
            id={reasonId}
            ref={reasonBox}
            className="review-actions__box"
            rows={2}
            value={reason}
            onChange={(e) => setReason(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Escape') {
                e.preventDefault();
                setRejecting(false);
              }
            }}
          />
          <div className="review-actions__buttons">
            <Button type="submit" variant="danger" disabled={busy || reason.trim() === ''}>{texts.confirmReject}</Button>
            <Button variant="ghost" onClick={() => setRejecting(false)}>Cancel</Button>
          </div>
        </form>
      )}
      <StatusLine status={status} />
    </div>
  );
}

/** Beside the changes: the checks, the browser check of the same step, the review, the cost and the decision. */
export function ReviewSummary({ task, loaded, artifacts, findings, delivery, comments, onSent, onSendFailed, onBack }: ReviewSummaryProps) {
  const gates = newest(artifacts, 'gates');
  const browser = gates ? newest(artifacts, 'browser', gates.stepId) : null;
  return (
    <aside className="review-summary" aria-label="Review summary">
      <section className="review-summary__section">
        <h2 className="review-summary__title">Checks</h2>
        {gates ? <Checks artifact={gates} /> : loaded ? <p className="review-summary__quiet">No checks ran.</p> : <Loading text="Loading checks" />}
      </section>
      {browser && (
        <section className="review-summary__section">
          <h2 className="review-summary__title">In the browser</h2>
          <BrowserCheckReport artifact={browser} />
        </section>
      )}
      <section className="review-summary__section">
        <h2 className="review-summary__title">Review</h2>
        <Review task={task} findings={findings} />
      </section>
      <section className="review-summary__section">
        <h2 className="review-summary__title">Cost</h2>
        <Cost task={task} />
      </section>
      <Actions task={task} delivery={delivery} comments={comments} onSent={onSent} onSendFailed={onSendFailed} onBack={onBack} />
    </aside>
  );
}
