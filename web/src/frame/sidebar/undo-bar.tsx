import { useEffect, useRef, useState } from 'react';

import { UNDO_MS, type ArchivedEntry } from '../../model/sidebar';

interface UndoBarProps {
  entry: ArchivedEntry;
  /** The archived row had the focus: it would be lost with the row, so Undo takes it. */
  takeFocus: boolean;
  error: string | null;
  onUndo: () => void;
  onExpire: () => void;
}

/**
 * The bar after an archive. It goes after 6 s, but never while the focus is
 * in it: someone reading it or reaching for Undo by keyboard keeps it, and
 * leaving it gives it the full time again.
 */
export function UndoBar({ entry, takeFocus, error, onUndo, onExpire }: UndoBarProps) {
  const bar = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const expire = useRef(onExpire);
  expire.current = onExpire;
  const [held, setHeld] = useState(false);
  const [since, setSince] = useState(entry.at);

  useEffect(() => {
    if (takeFocus) button.current?.focus();
  }, [takeFocus]);
  useEffect(() => {
    if (held) return;
    const timer = setTimeout(() => expire.current(), Math.max(0, UNDO_MS - (Date.now() - since)));
    return () => clearTimeout(timer);
  }, [held, since]);

  return (
    <div
      ref={bar}
      className="sb__undo"
      role="status"
      onFocus={() => setHeld(true)}
      onBlur={(event) => {
        if (bar.current?.contains(event.relatedTarget as Node | null)) return;
        setHeld(false);
        setSince(Date.now());
      }}
    >
      <span className="sb__undo-text">{`Archived “${entry.title}”`}</span>
      <button ref={button} type="button" className="v-btn v-btn--ghost v-btn--sm" onClick={onUndo}>
        Undo
      </button>
      {error && <span className="sb__error" role="alert">{error}</span>}
    </div>
  );
}
