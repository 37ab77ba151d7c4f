import { useEffect, useState } from 'react';

import { relative_time } from '../../model/format';
import { error_message, useNow, useVantrelStore } from '../../store/hooks';
import { Button } from '../../ui';
import { ErrorLine } from '../../ui/error-line';

interface ArchivedSession {
  id: string;
  title: string;
  latestTaskId?: string;
  archivedAt?: string | null;
  updatedAt: string;
}

export function ArchivedSection({ round, onRestored, onOpen, onDelete }: { round: number; onRestored: (key: string) => void; onOpen: (taskId: string) => void; onDelete: (key: string, title: string, then: () => void) => void }) {
  const store = useVantrelStore();
  const [open, setOpen] = useState(false);
  const [list, setList] = useState<ArchivedSession[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [reload, setReload] = useState(0);
  const now = useNow(60_000);
  useEffect(() => {
    if (!open) return;
    let current = true;
    setError(null);
    store.archivedSessions().then(
      (sessions) => current && setList(sessions as ArchivedSession[]),
      (e: unknown) => current && setError(error_message(e)),
    );
    return () => {
      current = false;
    };
  }, [open, reload, round, store]);
  const unarchive = (s: ArchivedSession) => {
    store.unarchiveSession(s.id).then(
      () => {
        onRestored(s.id);
        setReload((r) => r + 1);
      },
      (e: unknown) => setError(error_message(e)),
    );
  };
  return (
    <section className="sb__archived">
      <button type="button" className="sb__fold-toggle" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        <span aria-hidden="true">{open ? '▾' : '▸'}</span> {open ? 'Hide archived' : 'Archived'}
      </button>
      {open && <ErrorLine error={error} className="sb__error" />}
      {open && list && list.length === 0 && !error && <p className="sb__empty">Nothing archived.</p>}
      {open && list && list.length > 0 && (
        <ul className="sb__list sb__archived-list">
          {list.map((s) => (
            <li key={s.id} className="sb-archived">
              <button type="button" className="sb-archived__title" onClick={() => onOpen(s.latestTaskId ?? s.id)}>
                {s.title}
              </button>
              <span className="sb-archived__age">{relative_time(s.archivedAt ?? s.updatedAt, now)}</span>
              <Button size="sm" variant="ghost" aria-label={`Unarchive ${s.title}`} onClick={() => unarchive(s)}>
                Unarchive
              </Button>
              <Button size="sm" variant="ghost" aria-label={`Delete ${s.title}`} onClick={() => onDelete(s.id, s.title, () => setReload((r) => r + 1))}>
                Delete…
              </Button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
