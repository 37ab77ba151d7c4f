import { useEffect, useMemo, useRef, useState } from 'react';
import { DiffView, type LineNotes as DiffLineNotes } from '../../conversation/renderers/diff-view';
import { diff_totals, parse_diff, type DiffFile } from '../../model/text/diff';
import { useArtifactContent } from '../../store/screen-hooks';
import { LineNotes, type HeldComment } from './line-notes';
import { Loading } from './loading';
import { diff_file_texts, type Finding } from './review-model';
import { ErrorLine } from '../../ui/error-line';

export interface Draft {
  file: string;
  line: number;
}

export interface ReviewChangesProps {
  taskId: string;
  repo: string | null;
  artifactId: string;
  findings: readonly Finding[];
  comments: readonly HeldComment[];
  /** Why the comments' last send failed; they are still drafts. */
  sendError?: string | null;
  draft: Draft | null;
  onDraft: (draft: Draft | null) => void;
  onAdd: (comment: { file: string; line: number; text: string }) => void;
  onRemove: (id: number) => void;
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

function FileList({ files, selected, onSelect }: { files: readonly DiffFile[]; selected: number; onSelect: (i: number) => void }) {
  const totals = diff_totals(files);
  return (
    <nav className="review-files" aria-label="Files">
      <h2 className="review-files__title">Files</h2>
      <p className="review-files__totals">
        {`${plural(files.length, 'file', 'files')} · `}
        <span className="review-files__add">{`+${totals.additions}`}</span>
        {' '}
        <span className="review-files__del">{`−${totals.deletions}`}</span>
      </p>
      <ul className="review-files__list">
        {files.map((f, i) => (
          <li key={`${i}:${f.path}`}>
            <button
              type="button"
              className={`review-files__file${i === selected ? ' review-files__file--current' : ''}`}
              aria-current={i === selected ? 'true' : undefined}
              title={f.path}
              onClick={() => onSelect(i)}
            >
              <span className="review-files__path">{f.path}</span>
              <span className="review-files__add">{`+${f.additions}`}</span>
              {f.deletions > 0 && <span className="review-files__del">{`−${f.deletions}`}</span>}
            </button>
          </li>
        ))}
      </ul>
    </nav>
  );
}

function Changes({ text, ...props }: ReviewChangesProps & { text: string }) {
  const files = useMemo(() => parse_diff(text), [text]);
  const chunks = useMemo(() => diff_file_texts(text), [text]);
  const [selected, setSelected] = useState(0);
  // a closed draft gives the focus back to its line's number, for keyboard users
  const [refocus, setRefocus] = useState<number | null>(null);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (refocus === null) return;
    box.current?.querySelector<HTMLButtonElement>(`button[aria-label="Comment on line ${refocus}"]`)?.focus();
    setRefocus(null);
  }, [refocus]);
  const index = Math.min(selected, Math.max(0, files.length - 1));
  const file = files[index];
  // one file at a time when the cut matches the files; else the whole diff
  const shown = chunks.length === files.length ? (chunks[index] ?? text) : text;
  const path = file?.path ?? '';
  const { taskId, findings, comments, sendError = null, draft, onDraft, onAdd, onRemove } = props;
  const notes: DiffLineNotes = {
    has: (n) =>
      findings.some((f) => f.file === path && f.line === n) ||
      comments.some((c) => c.file === path && c.line === n) ||
      (draft?.file === path && draft.line === n),
    onComment: (n) => onDraft({ file: path, line: n }),
    render: (n) => (
      <LineNotes
        taskId={taskId}
        file={path}
        line={n}
        findings={findings.filter((f) => f.file === path && f.line === n)}
        comments={comments.filter((c) => c.file === path && c.line === n)}
        sendError={sendError}
        drafting={draft?.file === path && draft.line === n}
        onAdd={(t) => {
          onAdd({ file: path, line: n, text: t });
          onDraft(null);
          setRefocus(n);
        }}
        onCancel={() => {
          onDraft(null);
          setRefocus(n);
        }}
        onRemove={onRemove}
      />
    ),
  };
  if (files.length === 0) return <p className="review-changes__note">Empty diff.</p>;
  return (
    <div className="review-changes" ref={box}>
      <FileList files={files} selected={index} onSelect={setSelected} />
      <div className="review-changes__file">
        <p className="review-changes__hint">
          Click a line number to comment. Comments go to the agent as one message when you choose Request changes.
        </p>
        <DiffView key={index} text={shown} repo={props.repo} taskId={taskId} notes={notes} />
      </div>
    </div>
  );
}

/** The task's diff file by file, with the reviewer's notes and the user's comments under their lines. */
export function ReviewChanges(props: ReviewChangesProps) {
  const content = useArtifactContent(props.artifactId);
  if (content.status === 'loading') return <Loading text="Loading the changes" />;
  if (content.status === 'error') return <ErrorLine error={`Could not load: ${content.error}`} className="review-changes__error" />;
  return <Changes {...props} text={content.content} />;
}
