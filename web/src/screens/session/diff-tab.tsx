import { DiffView } from '../../conversation/renderers/diff-view';
import type { Turn } from '../../conversation/thread/turn-view';
import type { Task, TaskDetail } from '../../model/records';
import { folder_diffs, latest_artifact } from '../../model/run/artifacts';
import { is_ended } from '../../model/task-states';
import { call_edit } from '../../model/tool-calls';
import { useNow } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { useArtifactContent } from '../../store/screen-hooks';
import { tools_of } from './tool-blocks';

// The Diff tab: the task's changes, live while it codes.

const LIVE_MS = 3000;

/** The live diff, every 3 s while the task runs and again on each new successful edit; null once it ends. */
export function useLiveDiff(task: Task, blocks: readonly Turn['blocks'][number][]) {
  const running = !is_ended(task);
  const edits = tools_of(blocks).filter((b) => b.result?.ok && call_edit(b.call) !== null).length;
  const bucket = Math.floor(useNow(running ? LIVE_MS : null) / LIVE_MS);
  return useKeyedQuery(running ? `live-diff:${task.id}:${bucket}:${edits}` : null, (s) => s.api.taskLiveDiff(task.id));
}

export function DiffTab({ task, detail, blocks, onReview }: { task: Task; detail: TaskDetail | undefined; blocks: readonly Turn['blocks'][number][]; onReview?: (() => void) | undefined }) {
  const live = useLiveDiff(task, blocks);
  const kept = detail ? latest_artifact(detail.artifacts, 'diff') : null;
  if (!is_ended(task)) {
    const d = live.data;
    if (!d) return <p className="muted">{live.error ?? 'Reading the changes so far'}</p>;
    // Nothing changed in the sandbox yet, but a diff kept of the work so far: that one, not "No changes yet."
    if (!d.diff.trim() && kept) {
      return (
        <div className="diff-tab">
          <p className="muted">As the last round left them</p>
          <ArtifactDiff id={kept.id} repo={task.repo} taskId={task.id} />
        </div>
      );
    }
    return (
      <div className="diff-tab">
        <p className="muted">{d.live ? 'Live: updates while the agent works' : 'As the last round left them'}</p>
        {d.diff.trim() ? <DiffView text={d.diff} repo={task.repo} taskId={task.id} /> : <p className="muted">No changes yet.</p>}
      </div>
    );
  }
  const artifact = kept;
  const extra = detail ? folder_diffs_of(detail) : [];
  if (!artifact && extra.length === 0) return <p className="muted">No changes yet.</p>;
  return (
    <div className="diff-tab">
      {artifact && (
        <>
          {onReview && (
            <button type="button" className="v-btn v-btn--primary v-btn--sm" onClick={onReview}>
              Review changes
            </button>
          )}
          <ArtifactDiff id={artifact.id} repo={task.repo} taskId={task.id} />
        </>
      )}
      {extra.map(({ repo, artifact: a }) => (
        <section key={a.id} className="diff-tab__extra" aria-label={`${repo}.diff`}>
          <h3 className="panel-subtitle">{repo}.diff</h3>
          <p className="muted">Added with /add-dir. These changes get their own checks, review and approval in a turn of their own in {repo}, after this one.</p>
          <ArtifactDiff id={a.id} repo={repo} taskId={task.id} empty={`No changes to ${repo}.`} />
        </section>
      ))}
    </div>
  );
}

const folder_diffs_of = (d: TaskDetail) => folder_diffs(d.artifacts);

function ArtifactDiff({ id, repo, taskId, empty = 'No changes yet.' }: { id: string; repo: string; taskId: string; empty?: string }) {
  const content = useArtifactContent(id);
  if (content.status === 'loading') return <p className="muted">Loading the diff</p>;
  if (content.status === 'error') return <p className="tone-danger">Could not load the diff: {content.error}</p>;
  return content.content.trim() ? <DiffView text={content.content} repo={repo} taskId={taskId} /> : <p className="muted">{empty}</p>;
}

// ---- plan ----
