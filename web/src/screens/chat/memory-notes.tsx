import { useState } from 'react';
import type { ChatMemoryLine } from '../../api/records/chat';
import { button_label, proposal_card, type ProposalButton, type ProposalInput } from '../../model/memory-notes';

export interface MemoryNotesProps {
  notes: readonly ChatMemoryLine[];
  /** a button other than view, by note */
  onAction: (noteId: string, button: Exclude<ProposalButton, 'view'>) => void;
  /** the body of a how-to, for view: its own, else read by slug; null when there is none */
  onView: (note: ChatMemoryLine) => Promise<string | null>;
}

export function memory_proposal(note: ChatMemoryLine): ProposalInput {
  return {
    kind: note.kind === 'howto' ? 'howto' : 'note',
    state: note.state,
    action: note.action === 'updated' ? 'updated' : 'new',
    text: note.text,
    previous: note.previous,
    dropped: note.dropped,
    howto: note.howto ? { why: note.howto.why === 'full' ? 'full' : null, replaceName: note.howto.replaceName } : null,
  };
}

type Body = { status: 'loading' } | { status: 'ready'; text: string | null };

function Note({ note, onAction, onView }: { note: ChatMemoryLine } & Omit<MemoryNotesProps, 'notes'>) {
  const [body, setBody] = useState<Body | null>(null);
  const input = memory_proposal(note);
  const card = proposal_card(input);
  const howto = input.kind === 'howto';

  const view = () => {
    if (body) return setBody(null);
    setBody({ status: 'loading' });
    onView(note).then(
      (text) => setBody({ status: 'ready', text }),
      () => setBody({ status: 'ready', text: null }),
    );
  };

  return (
    <li className={`chat-memory__note${card.muted ? ' chat-memory__note--muted' : ''}`}>
      <p>
        <strong>{card.lead}</strong>{' '}
        {howto ? <span>{card.text}</span> : <a href="#/settings/memory">{card.text}</a>}
        {card.note && <span className="chat-memory__dropped">{` (${card.note})`}</span>}
      </p>
      {card.buttons.length > 0 && (
        <div className="chat-memory__buttons">
          {card.buttons.map((b) => {
            const label = button_label(b, input.kind);
            return (
              <button
                key={b}
                type="button"
                className={`v-btn v-btn--sm ${b === 'save' ? 'v-btn--primary' : 'v-btn--ghost'}`}
                aria-label={`${label}: ${card.text}`}
                aria-expanded={b === 'view' ? body !== null : undefined}
                onClick={() => (b === 'view' ? view() : onAction(note.id, b))}
              >
                {label}
              </button>
            );
          })}
        </div>
      )}
      {body && (
        <pre className="chat-memory__body">
          {body.status === 'loading' ? 'Loading…' : body.text === null || body.text === '' ? 'This how-to is gone.' : body.text}
        </pre>
      )}
    </li>
  );
}

/** What a reply saved to memory or asks to keep, each with its buttons. */
export function MemoryNotes({ notes, onAction, onView }: MemoryNotesProps) {
  if (notes.length === 0) return null;
  return (
    <ul className="chat-memory" aria-label="Memory">
      {notes.map((note) => (
        <Note key={note.id} note={note} onAction={onAction} onView={onView} />
      ))}
    </ul>
  );
}
