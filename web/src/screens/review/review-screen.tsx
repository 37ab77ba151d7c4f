import './review.css';
import { useCallback, useId, useMemo, useRef, useState } from 'react';
import { read_review_report } from '../../api/records/reports';
import { useTurns } from '../../conversation/thread/session-host';
import { ThreadView } from '../../conversation/thread/thread-view';
import type { Approval, Artifact, SupervisorEvent, Task } from '../../model/records';
import { useStoreAction, useStoreSelector } from '../../store/hooks';
import { useArtifactContent, useArtifactReport } from '../../store/screen-hooks';
import { EmptyState } from '../../ui';
import type { HeldComment } from './line-notes';
import { Loading } from './loading';
import { ReviewChanges, type Draft } from './review-changes';
import { newest_artifact, pending_delivery, review_findings, type Findings } from './review-model';
import { ReviewSummary } from './review-summary';
import { ReviewTabs } from './review-tabs';
import { ErrorLine } from '../../ui/error-line';

type Tab = 'changes' | 'walkthrough' | 'transcript';
const TABS = [
  { id: 'changes', label: 'Changes' },
  { id: 'walkthrough', label: 'Walkthrough' },
  { id: 'transcript', label: 'Transcript' },
] as const;

const NO_EVENTS: readonly SupervisorEvent[] = [];
const NO_APPROVALS: readonly Approval[] = [];
const NO_ARTIFACTS: readonly Artifact[] = [];

const session_hash = (taskId: string) => `#/tasks/${encodeURIComponent(taskId)}`;
const go = (hash: string) => {
  window.location.hash = hash;
};

function Walkthrough({ artifactId }: { artifactId: string }) {
  const content = useArtifactContent(artifactId);
  if (content.status === 'loading') return <Loading text="Loading the walkthrough" />;
  if (content.status === 'error') return <ErrorLine error={`Could not load: ${content.error}`} className="review-screen__error" />;
  return <p className="review-screen__walkthrough">{content.content}</p>;
}

function Transcript({ task }: { task: Task }) {
  const tasks = useMemo(() => [task], [task]);
  const turns = useTurns(tasks);
  const steps = turns[0]?.steps;
  const running = useMemo(() => new Set((steps ?? []).filter((s) => s.state === 'running').map((s) => s.id)), [steps]);
  return <ThreadView turns={turns} runningSteps={running} />;
}

/** The findings of the session: the newest review event, else the review report, else none. */
function useFindings(taskId: string, reviewId: string | null): Findings | null {
  const events = useStoreSelector((s) => s.events[taskId]) ?? NO_EVENTS;
  const report = useArtifactReport(reviewId ?? '', read_review_report);
  const held = reviewId !== null && report.status === 'ready' ? report.report : null;
  return useMemo(() => review_findings(events, held), [events, held]);
}

function Review({ task, onBack }: { task: Task; onBack: () => void }) {
  const detail = useStoreSelector((s) => s.details[task.id]);
  const listed = useStoreSelector((s) => s.approvals);
  const loaded = detail !== undefined;
  const artifacts = detail?.artifacts ?? NO_ARTIFACTS;
  const diff = newest_artifact(artifacts, 'diff');
  const walkthrough = newest_artifact(artifacts, 'walkthrough');
  const reviewArtifact = newest_artifact(artifacts, 'review');
  const findings = useFindings(task.id, reviewArtifact?.id ?? null);
  const delivery = useMemo(
    () => pending_delivery(task.id, listed, detail?.approvals ?? NO_APPROVALS),
    [task.id, listed, detail],
  );
  const [tab, setTab] = useState<Tab>('changes');
  const [comments, setComments] = useState<HeldComment[]>([]);
  const [sendError, setSendError] = useState<string | null>(null);
  const [draft, setDraft] = useState<Draft | null>(null);
  const nextId = useRef(1);
  const ids = useId();
  const add = useCallback((c: { file: string; line: number; text: string }) => {
    setComments((held) => [...held, { ...c, id: nextId.current++ }]);
  }, []);
  const remove = useCallback((id: number) => setComments((held) => held.filter((c) => c.id !== id)), []);

  let panel;
  if (!loaded && tab !== 'transcript') {
    panel = <Loading text={tab === 'changes' ? 'Loading the changes' : 'Loading the walkthrough'} />;
  } else if (tab === 'changes') {
    panel = diff ? (
      <ReviewChanges
        taskId={task.id}
        repo={task.repo || null}
        artifactId={diff.id}
        findings={findings?.items ?? []}
        comments={comments}
        sendError={sendError}
        draft={draft}
        onDraft={setDraft}
        onAdd={add}
        onRemove={remove}
      />
    ) : (
      <EmptyState title="No changes yet" body="This session has not changed any files." />
    );
  } else if (tab === 'walkthrough') {
    panel = walkthrough ? <Walkthrough artifactId={walkthrough.id} /> : <p className="review-screen__quiet">No walkthrough for this session.</p>;
  } else {
    panel = <Transcript task={task} />;
  }

  return (
    <section className="review-screen" aria-label="Review">
      <header className="review-screen__head" data-vantrel-perch="header">
        <button type="button" className="review-screen__back" onClick={onBack}>← Session</button>
        <div className="review-screen__titles">
          <h1 className="review-screen__title">{`Review: ${task.title}`}</h1>
          <p className="review-screen__branch">{`${task.branch} → ${task.repo}`}</p>
        </div>
      </header>
      <div className="review-screen__body">
        <div className="review-screen__main">
          <ReviewTabs label="Review" tabs={TABS} value={tab} onChange={setTab} idPrefix={ids} />
          <div
            className={`review-screen__panel review-screen__panel--${tab}`}
            role="tabpanel"
            id={`${ids}-panel-${tab}`}
            aria-labelledby={`${ids}-tab-${tab}`}
          >
            {panel}
          </div>
        </div>
        <ReviewSummary
          task={task}
          loaded={loaded}
          artifacts={artifacts}
          findings={findings}
          delivery={delivery}
          comments={comments}
          onSent={() => {
            setComments([]);
            setDraft(null);
            setSendError(null);
          }}
          onSendFailed={setSendError}
          onBack={onBack}
        />
      </div>
    </section>
  );
}

export function ReviewScreen({ taskId, navigate = go }: { taskId: string | null; navigate?: (hash: string) => void }) {
  const online = useStoreSelector((s) => s.status === 'online');
  const task = useStoreSelector((s) => (taskId === null ? undefined : (s.details[taskId]?.task ?? s.tasks.find((t) => t.id === taskId))));
  const hasDetail = useStoreSelector((s) => taskId !== null && taskId in s.details);
  // loaded again once the connection is up: a load tried while connecting fails
  const load = useStoreAction((store) => store.loadTask(taskId ?? ''), taskId === null ? null : `${taskId}:${online}`);
  if (taskId === null) {
    return (
      <section className="review-screen review-screen--empty" aria-label="Review">
        <EmptyState title="Pick a session to review" body="Open a session with changes, then Review." />
      </section>
    );
  }
  if (!hasDetail && load.error && online) {
    return <ErrorLine error={`Could not load the review: ${load.error}`} className="review-screen__error" />;
  }
  if (!task) return <Loading text="Loading the review" />;
  return <Review key={task.id} task={task} onBack={() => navigate(session_hash(task.id))} />;
}
