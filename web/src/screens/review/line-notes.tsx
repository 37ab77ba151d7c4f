import { useEffect, useRef, useState, type FormEvent, type KeyboardEvent } from 'react';
import { error_message, useVantrelStore } from '../../store/hooks';
import { Button } from '../../ui';
import { steer_reply_text } from '../../model/work-texts';
import { reply_steer_text, type Finding, type LineComment } from './review-model';

export interface HeldComment extends LineComment {
  id: number;
}

export interface LineNotesProps {
  taskId: string;
  file: string;
  line: number;
  findings: readonly Finding[];
  comments: readonly HeldComment[];
  /** Set when the send with Request changes failed: the comments were not sent. A comment is held until that send. */
  sendError?: string | null;
  drafting: boolean;
  onAdd: (text: string) => void;
  onCancel: () => void;
  onRemove: (id: number) => void;
}

function FindingReply({ taskId, file, line, finding }: { taskId: string; file: string; line: number; finding: Finding }) {
  const store = useVantrelStore();
  const [text, setText] = useState('');
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<{ ok: boolean; text: string } | null>(null);
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (text.trim() === '' || busy) return;
    setBusy(true);
    setResult(null);
    try {
      const reply = await store.steer(taskId, reply_steer_text(file, line, finding.comment, text));
      setText('');
      setResult({ ok: true, text: steer_reply_text(reply, 'Sent to the agent') });
    } catch (error) {
      setResult({ ok: false, text: error_message(error) });
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="line-notes__note line-notes__note--reviewer">
      <p className="line-notes__who">
        <span className="line-notes__reviewer">Reviewer</span> <span className="line-notes__where">on this line</span>
      </p>
      <p className="line-notes__text">{finding.comment}</p>
      <form className="line-notes__reply" onSubmit={(e) => void submit(e)}>
        <input
          className="line-notes__input"
          aria-label={`Reply to the reviewer's note on line ${line}`}
          placeholder="Reply: becomes a steer for the agent"
          value={text}
          disabled={busy}
          onChange={(e) => setText(e.target.value)}
        />
        <Button type="submit" size="sm" disabled={busy || text.trim() === ''}>Reply</Button>
      </form>
      {result && (
        <p className={result.ok ? 'line-notes__sent' : 'line-notes__error'} role={result.ok ? 'status' : 'alert'}>{result.text}</p>
      )}
    </div>
  );
}

function Draft({ line, onAdd, onCancel }: { line: number; onAdd: (text: string) => void; onCancel: () => void }) {
  const [text, setText] = useState('');
  const box = useRef<HTMLTextAreaElement>(null);
  useEffect(() => box.current?.focus(), []);
  const add = () => {
    if (text.trim() !== '') onAdd(text.trim());
  };
  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      onCancel();
      return;
    }
    if (e.key !== 'Enter' || e.nativeEvent.isComposing) return;
    const command = e.ctrlKey || e.metaKey;
    if (e.shiftKey && !command) return;
    // the press is this box's: it adds the comment and goes no further
    e.preventDefault();
    e.stopPropagation();
    add();
  };
  return (
    <div className="line-notes__note line-notes__note--draft">
      <textarea
        ref={box}
        className="line-notes__box"
        rows={2}
        aria-label={`Your comment on line ${line}`}
        placeholder="What should change here?"
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={onKeyDown}
      />
      <div className="line-notes__actions">
        <Button size="sm" variant="primary" disabled={text.trim() === ''} onClick={add}>Add comment</Button>
        <Button size="sm" variant="ghost" onClick={onCancel}>Cancel</Button>
      </div>
    </div>
  );
}

/** What sits under one new-side line: the reviewer's notes with a reply box, the user's comments, a draft. */
export function LineNotes({ taskId, file, line, findings, comments, sendError = null, drafting, onAdd, onCancel, onRemove }: LineNotesProps) {
  return (
    <div className="line-notes">
      {findings.map((f, i) => (
        <FindingReply key={`f${i}`} taskId={taskId} file={file} line={line} finding={f} />
      ))}
      {comments.map((c) => (
        <div key={c.id} className="line-notes__note line-notes__note--own">
          <p className="line-notes__who">
            <span className="line-notes__you">You</span> <span className="line-notes__where">{sendError ? 'not sent yet' : 'goes with Request changes'}</span>
            <Button size="sm" variant="ghost" className="line-notes__remove" aria-label={`Remove your comment on line ${line}`} onClick={() => onRemove(c.id)}>
              Remove
            </Button>
          </p>
          <p className="line-notes__text">{c.text}</p>
          {sendError && <p className="line-notes__error">{`Not sent: ${sendError}`}</p>}
        </div>
      ))}
      {drafting && <Draft line={line} onAdd={onAdd} onCancel={onCancel} />}
    </div>
  );
}
