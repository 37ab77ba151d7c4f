import { useState, type ReactNode } from 'react';

import { empty_text, finished_fold_open, group_sessions, is_finished, FINISHED_KEY, type SessionEntry } from '../../model/sidebar';
import { visible_text } from '../../model/text/visible-text';
import { useShellPrefs } from '../../desktop/shell-prefs';
import { error_message, useVantrelStore } from '../../store/hooks';
import { read_local, write_local } from '../../store/local-storage';
import { Badge, Button } from '../../ui';
import { ErrorLine } from '../../ui/error-line';
import { WindowedList } from '../../ui/windowed-list';
import type { Tab } from '../app/global-keys';
import { RowMenu } from './session-row';
import { SessionRow, type RowActions } from './task-row';

// The Crew and Solo tabs' sessions: flat with a fold for the finished ones in the chat layout,
// else grouped by what needs you and by project.

const entry_key = (e: SessionEntry) => e.key;
const entry_text = (e: SessionEntry) => visible_text(e.task.title);

/** A list of session rows; a long one draws only the rows near the view. */
function SessionList({ entries, actions }: { entries: readonly SessionEntry[]; actions: RowActions }) {
  return (
    <WindowedList
      className="sb__list"
      items={entries}
      keyOf={entry_key}
      heldText={entry_text}
      pinned={actions.pinned}
      render={(e) => <SessionRow key={e.key} entry={e} actions={actions} />}
    />
  );
}

export function FlatList({ entries, tab, actions }: { entries: SessionEntry[]; tab: Tab; actions: RowActions }) {
  const flat = group_sessions(entries).flatMap((g) => g.sessions);
  const open = flat.filter((e) => !is_finished(e.status));
  const finished = flat.filter((e) => is_finished(e.status));
  const [stored, setStored] = useState(() => read_local(FINISHED_KEY));
  const foldOpen = finished_fold_open(stored, finished.length);
  const toggle = () => {
    const next = foldOpen ? 'closed' : 'open';
    write_local(FINISHED_KEY, next);
    setStored(next);
  };
  if (flat.length === 0) return <p className="sb__empty">{empty_text(tab)}</p>;
  return (
    <>
      <SessionList entries={open} actions={actions} />
      {finished.length > 0 && (
        <section className="sb__fold">
          <button type="button" className="sb__fold-toggle" aria-expanded={foldOpen} aria-label={finished_label_of(finished.length)} onClick={toggle}>
            <span aria-hidden="true">{foldOpen ? '▾' : '▸'}</span> {`Finished · ${finished.length}`}
          </button>
          {foldOpen && (
            <SessionList entries={finished} actions={actions} />
          )}
        </section>
      )}
    </>
  );
}

const finished_label_of = (n: number) => `Finished, ${n} ${n === 1 ? 'chat' : 'chats'}`;

export function GroupedList({ entries, tab, actions }: { entries: SessionEntry[]; tab: Tab; actions: RowActions }) {
  const [prefs, setPrefs] = useShellPrefs();
  const store = useVantrelStore();
  const canRemove = store.offers('removeRepo');
  const groups = group_sessions(entries);
  if (groups.length === 0) return <p className="sb__empty">{empty_text(tab)}</p>;
  return (
    <>
      {groups.map((g) => {
        if (g.id === 'needs-you') {
          return (
            <section key={g.id} className="sb__group" aria-label={g.label}>
              <h3 className="sb__group-head">
                {g.label} <Badge tone="warning">{g.sessions.length}</Badge>
              </h3>
              <SessionList entries={g.sessions} actions={actions} />
            </section>
          );
        }
        const folded = prefs.collapsed.includes(g.label);
        const fold = () => setPrefs({ collapsed: folded ? prefs.collapsed.filter((n) => n !== g.label) : [...prefs.collapsed, g.label] });
        return (
          <ProjectGroup key={g.id} label={g.label} count={g.sessions.length} folded={folded} onFold={fold} canRemove={canRemove && g.id !== 'repo:'}>
            <SessionList entries={g.sessions} actions={actions} />
          </ProjectGroup>
        );
      })}
    </>
  );
}

function ProjectGroup(props: { label: string; count: number; folded: boolean; onFold: () => void; canRemove: boolean; children: ReactNode }) {
  const { label } = props;
  const store = useVantrelStore();
  const [confirming, setConfirming] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const remove = () => {
    setBusy(true);
    setError(null);
    store.api.removeRepo(label).then(
      () => {
        setBusy(false);
        setConfirming(false);
      },
      (e: unknown) => {
        setBusy(false);
        setError(error_message(e));
      },
    );
  };
  return (
    <section className="sb__group" aria-label={label}>
      <div className="sb__project-head">
        <button type="button" className="sb__fold-toggle" title={props.folded ? `Show ${label}` : `Hide ${label}`} aria-expanded={!props.folded} onClick={props.onFold}>
          <span aria-hidden="true">{props.folded ? '▸' : '▾'}</span> {label}
          {props.folded && <span className="sb__count">{props.count}</span>}
        </button>
        {props.canRemove && (
          <RowMenu label={`${label} menu`} items={[{ label: 'Remove project…', onSelect: () => setConfirming(true) }]} />
        )}
      </div>
      {confirming && (
        <div className="sb__confirm" role="group" aria-label={`Remove ${label}`}>
          <p>{`Remove ${label} from Vantrel? Your files on disk are not deleted; the project is only unregistered (applies after a restart).`}</p>
          <ErrorLine error={error} className="sb__error" />
          <div className="sb__confirm-actions">
            <Button size="sm" variant="ghost" onClick={() => setConfirming(false)} disabled={busy}>
              Cancel
            </Button>
            <Button size="sm" variant="danger" onClick={remove} disabled={busy}>
              {busy ? 'Working...' : 'Remove project'}
            </Button>
          </div>
        </div>
      )}
      {!props.folded && props.children}
    </section>
  );
}
