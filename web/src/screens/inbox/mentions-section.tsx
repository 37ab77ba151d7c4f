import { useId, useState, type FormEvent } from 'react';
import type { SocialMention } from '../../api/records/commerce';
import { safe_external_url } from '../../api/safe-url';
import { error_message, useNow, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Button } from '../../ui';
import { ErrorLine } from '../../ui/error-line';

export const MENTIONS_POLL_MS = 30_000;
const NONE: readonly SocialMention[] = [];

const when = (iso: string) => new Date(iso).toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });

function Mention({ mention, onDone }: { mention: SocialMention; onDone: (message: string) => void }) {
  const store = useVantrelStore();
  const [replying, setReplying] = useState(false);
  const [text, setText] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const boxId = useId();
  const link = safe_external_url(mention.url);
  const act = async (work: () => Promise<unknown>, message: string) => {
    setBusy(true);
    setError(null);
    try {
      await work();
      onDone(message);
    } catch (err) {
      setError(error_message(err));
    } finally {
      setBusy(false);
    }
  };
  const reply = (e: FormEvent) => {
    e.preventDefault();
    if (text.trim() === '' || busy) return;
    void act(() => store.api.replyToMention(mention.id, { text: text.trim() }), 'Reply waiting for approval above (unless a rule allows it).');
  };
  return (
    <li className="mention">
      <p className="mention__head">
        <span className="mention__author">{mention.authorName}</span>{' '}
        <span className="mention__meta">{`${mention.kind} on ${mention.platform} (${mention.account}) · ${when(mention.createdAt)}`}</span>
      </p>
      <p className="mention__text">{mention.text}</p>
      <div className="mention__actions">
        {link && (
          <a className="v-btn v-btn--ghost v-btn--sm" href={link} target="_blank" rel="noopener noreferrer" referrerPolicy="no-referrer">
            {`Open on ${mention.platform}`}
          </a>
        )}
        <Button size="sm" aria-expanded={replying} onClick={() => setReplying((r) => !r)}>Reply…</Button>
        <Button size="sm" variant="ghost" disabled={busy} onClick={() => void act(() => store.api.dismissMention(mention.id), 'Dismissed.')}>
          Dismiss
        </Button>
      </div>
      {replying && (
        <form className="mention__reply" onSubmit={reply}>
          <textarea
            id={boxId}
            className="mention__box"
            rows={2}
            aria-label={`Reply to ${mention.authorName}`}
            // opened to be typed in: the focus stayed on "Reply…"
            autoFocus
            value={text}
            disabled={busy}
            onChange={(e) => setText(e.target.value)}
          />
          <Button type="submit" size="sm" variant="primary" disabled={busy || text.trim() === ''}>Ask to send</Button>
        </form>
      )}
      <ErrorLine error={error} className="mention__error" />
    </li>
  );
}

/** Open mentions and comments from the social accounts, read now and every 30 s; a failed read shows none. */
export function MentionsSection({ pollMs = MENTIONS_POLL_MS }: { pollMs?: number }) {
  const now = useNow(pollMs);
  const bucket = Math.floor(now / pollMs);
  const [message, setMessage] = useState<string | null>(null);
  const list = useKeyedQuery(`mentions:${bucket}`, (store) => store.api.listSocialMentions({ status: 'open', limit: 50 }));
  const mentions = list.error ? NONE : (list.data?.mentions ?? NONE);
  if (mentions.length === 0 && message === null) return null;
  return (
    <section className="mentions" aria-label="Mentions and comments">
      <h2 className="mentions__title">Mentions and comments</h2>
      {message && <p className="mentions__message" role="status">{message}</p>}
      <ul className="mentions__list">
        {mentions.map((m) => (
          <Mention
            key={m.id}
            mention={m}
            onDone={(text) => {
              setMessage(text);
              list.reload();
            }}
          />
        ))}
      </ul>
    </section>
  );
}
