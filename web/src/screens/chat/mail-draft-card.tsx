import { useEffect, useRef, useState } from 'react';
import type { MailDraft } from '../../api/records/chat';
import type { Approval } from '../../model/records';
import { error_message, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Button } from '../../ui';
import { draft_needs_confirmation, split_addresses } from './chat-rules';
import { ErrorLine } from '../../ui/error-line';

type Ask = 'save' | 'send' | null;

interface Edit {
  to: string;
  cc: string;
  subject: string;
  body: string;
}

const attachments_text = (draft: MailDraft) =>
  draft.attachments.length === 0 ? 'None' : draft.attachments.map((a) => `${a.name} (${a.size} bytes)`).join(', ');

// A high-risk draft to known people has nobody new to name.
const save_question_lead = (fresh: readonly string[]) =>
  fresh.length > 0 ? `This goes to someone new (${fresh.join(', ')}).` : 'This is marked high risk.';

/** An email the chat wrote, to save as a draft, edit, send or let go. */
export function MailDraftCard({ approval, chatId }: { approval: Approval; chatId: string }) {
  const store = useVantrelStore();
  const card = useRef<HTMLElement>(null);
  const [round, setRound] = useState(0);
  const drafts = useKeyedQuery(`mail-drafts:${chatId}:${approval.id}:${round}`, async (s) => s.api.listChatMailDrafts(chatId));
  const draft = drafts.data?.drafts.find((d) => d.approvalId === approval.id) ?? null;
  const needs = draft_needs_confirmation(approval.risk, draft);
  const fresh = draft?.newRecipients ?? [];
  const [ask, setAsk] = useState<Ask>(null);
  const [edit, setEdit] = useState<Edit | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const askRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    card.current?.scrollIntoView?.({ block: 'nearest' });
  }, [approval, draft]);
  useEffect(() => {
    if (ask) askRef.current?.focus();
  }, [ask]);

  const run = async (work: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
      return true;
    } catch (e) {
      setError(error_message(e));
      return false;
    } finally {
      setBusy(false);
    }
  };

  const save = () => {
    setAsk(null);
    void run(() => store.decide(approval, { decision: 'approve' }));
  };
  const reject = () => void run(() => store.decide(approval, { decision: 'reject', reason: 'Not saved' }));
  const send = () => {
    setAsk(null);
    void run(() => store.api.sendChatMailDraft(chatId, approval.id, { confirmed: needs }));
  };
  const saveEdit = async () => {
    if (!edit) return;
    const ok = await run(() =>
      store.api.editChatMailDraft(chatId, approval.id, {
        to: split_addresses(edit.to),
        cc: split_addresses(edit.cc),
        subject: edit.subject.trim(),
        body: edit.body,
      }),
    );
    if (ok) {
      setEdit(null);
      setRound((r) => r + 1);
    }
  };
  const editReady = edit !== null && split_addresses(edit.to).length > 0 && edit.subject.trim() !== '' && edit.body.trim() !== '';

  return (
    <section ref={card} className="chat-draft" aria-busy={busy || undefined} role="group" aria-label="Email draft">
      <h3 className="chat-draft__title">Save this email as a draft?</h3>
      {!draft ? (
        <p className="chat-draft__summary">{approval.summary}</p>
      ) : (
        <>
          {fresh.length > 0 && (
            <p className="chat-draft__new" role="note">
              <strong>New recipient:</strong> {`${fresh.join(', ')}. It is not on this thread and you have not written to it before.`}
            </p>
          )}
          <dl className="chat-draft__fields">
            <dt>From</dt>
            <dd>{draft.from}</dd>
            <dt>To</dt>
            <dd>{draft.to.join(', ')}</dd>
            {draft.cc.length > 0 && (
              <>
                <dt>Cc</dt>
                <dd>{draft.cc.join(', ')}</dd>
              </>
            )}
            <dt>Subject</dt>
            <dd>{draft.subject}</dd>
            <dt>Attachments</dt>
            <dd>{attachments_text(draft)}</dd>
          </dl>
          <pre className="chat-draft__body">{draft.body}</pre>
          {draft.readFrom.length > 0 && <p className="chat-draft__read">{`Written after reading mail from: ${draft.readFrom.join(', ')}`}</p>}
        </>
      )}

      {/* Addresses may come one a line, so To and Cc keep their line breaks. */}
      {edit && (
        <form
          className="chat-draft__edit"
          aria-label="Edit the email"
          onSubmit={(e) => {
            e.preventDefault();
            if (editReady) void saveEdit();
          }}
        >
          <label>
            <span>To</span>
            <textarea rows={2} value={edit.to} disabled={busy} onChange={(e) => setEdit({ ...edit, to: e.target.value })} />
          </label>
          <label>
            <span>Cc</span>
            <textarea rows={2} value={edit.cc} disabled={busy} onChange={(e) => setEdit({ ...edit, cc: e.target.value })} />
          </label>
          <label>
            <span>Subject</span>
            <input value={edit.subject} disabled={busy} onChange={(e) => setEdit({ ...edit, subject: e.target.value })} />
          </label>
          <label>
            <span>Message</span>
            <textarea rows={8} value={edit.body} disabled={busy} onChange={(e) => setEdit({ ...edit, body: e.target.value })} />
          </label>
          <div className="chat-draft__buttons">
            <Button type="submit" variant="primary" size="sm" disabled={busy || !editReady}>
              Done editing
            </Button>
            <Button size="sm" variant="ghost" disabled={busy} onClick={() => setEdit(null)}>
              Cancel
            </Button>
          </div>
        </form>
      )}

      {ask === 'save' && (
        <div className="chat-draft__ask" role="group" aria-label="Save it anyway?">
          <p>{`${save_question_lead(fresh)} Save it as a draft anyway? Nothing is sent.`}</p>
          <button ref={askRef} type="button" className="v-btn v-btn--primary v-btn--sm" disabled={busy} onClick={save}>
            Yes, save it
          </button>
          <Button size="sm" variant="ghost" disabled={busy} onClick={() => setAsk(null)}>
            Not yet
          </Button>
        </div>
      )}
      {ask === 'send' && draft && (
        <div className="chat-draft__ask" role="group" aria-label="Send it now?">
          <p>
            {`Send this email now from ${draft.account} to ${draft.to.join(', ')}` +
              (fresh.length > 0 ? `, including someone new (${fresh.join(', ')})` : '') +
              '? It goes out at once.'}
          </p>
          <button ref={askRef} type="button" className="v-btn v-btn--danger v-btn--sm" disabled={busy} onClick={send}>
            Send it now
          </button>
          <Button size="sm" variant="ghost" disabled={busy} onClick={() => setAsk(null)}>
            Cancel
          </Button>
        </div>
      )}

      {!edit && ask === null && (
        <div className="chat-draft__buttons">
          <Button variant="primary" size="sm" disabled={busy || (!draft && needs)} onClick={() => (needs ? setAsk('save') : save())}>
            Save as draft
          </Button>
          {draft && (
            <Button
              size="sm"
              disabled={busy}
              onClick={() => setEdit({ to: draft.to.join(', '), cc: draft.cc.join(', '), subject: draft.subject, body: draft.body })}
            >
              Edit
            </Button>
          )}
          <Button size="sm" variant="ghost" disabled={busy} onClick={reject}>
            Don’t
          </Button>
          {draft?.canSend && (
            <Button size="sm" variant="danger" disabled={busy} onClick={() => setAsk('send')}>
              Send…
            </Button>
          )}
        </div>
      )}
      {(error || drafts.error) && <ErrorLine error={error ?? drafts.error} className="chat-draft__error" />}
    </section>
  );
}
