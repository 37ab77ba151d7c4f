import { useEffect, useId, useRef, useState, type ReactNode } from 'react';

import type { MemoryBook, MemoryEntry } from '../../api/records/projects';
import type { HowtoList, MemorySettings } from '../../api/records/access';
import { book_title, howto_mark, howto_usage, import_summary, search_notes, split_howtos } from '../../model/memory-notes';
import { Badge, Button } from '../../ui';
import { FieldRefusal } from '../../ui/field-refusal';
import { holds_secret } from '../../model/redact';
import { PanelError, ReadState, useBusy, useConfirm, usePanelRead, type Ask } from './panel-frame';
import './reach-panels.css';
import type { ApiMethods } from '../../store/client';
import { useApi, useOffers } from '../../store/hooks';

type Book = MemoryBook['books'][number];
type Howto = HowtoList['howtos'][number];

export const NOTE_MAX = 300;

export const NOTE_SECRET = 'This reads like a key or token, and memory notes may be sent to cloud models: keep it in the vault, not in a note.';

/**
 * Why a note's text cannot be saved: a longer one is told, not cut (a pasted text lost its end
 * unseen), and one holding a key is refused, since notes may be sent to cloud models.
 */
export function note_refusal(text: string): string | null {
  const n = text.trim().length;
  if (n > NOTE_MAX) return `A memory holds at most ${NOTE_MAX} characters; this one has ${n}.`;
  return holds_secret(text) ? NOTE_SECRET : null;
}

/** "it does this; it does that" from a proposal's flags. */
export function flag_warning(flags: readonly string[]): string {
  return `Check this before you accept it: ${flags.map((f) => `it ${f}`).join('; ')}. It is never accepted automatically.`;
}

export function book_full(book: Pick<Book, 'project' | 'usedChars' | 'capChars'>): string {
  const pct = book.capChars > 0 ? Math.min(100, Math.round((book.usedChars / book.capChars) * 100)) : 0;
  return `${book_title(book)} is ${pct}% full`;
}

const chat_href = (chatId: string, messageId?: string | null) =>
  `#/chats/${encodeURIComponent(chatId)}${messageId ? `?message=${encodeURIComponent(messageId)}` : ''}`;

interface MemoryData {
  memory: MemoryBook;
  settings: MemorySettings | null;
  howtos: HowtoList | null;
  repos: string[];
}

const SWITCHES: readonly { key: keyof MemorySettings; label: string; help: string }[] = [
  { key: 'learn', label: 'Learn from my chats', help: 'Vantrel proposes notes from what you tell it; agents propose notes about a project.' },
  {
    key: 'shareWithCloud',
    label: 'Share what Vantrel remembers with cloud models',
    help: 'Off: your notes reach only local models; Claude and Codex work without them.',
  },
  { key: 'shareWithDemo', label: 'Use my notes with a demo code’s model', help: 'The models someone lends you with a demo code run on their machine.' },
];

export function MemoryPanel() {
  const api = useApi();
  const has = useOffers();
  const read = usePanelRead<MemoryData>(async () => {
    const [memory, settings, howtos, repos] = await Promise.all([
      api.listMemory(),
      has('getMemorySettings') ? (api.getMemorySettings()) : Promise.resolve(null),
      has('listHowtos') ? (api.listHowtos()) : Promise.resolve(null),
      has('listRepos') ? (api.listRepos()).then((r) => r.repos.map((x) => x.name)).catch(() => []) : Promise.resolve([]),
    ]);
    return { memory, settings, howtos, repos };
  });
  const busy = useBusy();
  const { confirm, dialog } = useConfirm();
  const [query, setQuery] = useState('');
  const [imported, setImported] = useState<string | null>(null);
  const data = read.data;
  const disabled = busy.busy !== null;
  const act = (name: string, action: () => Promise<unknown>) =>
    busy.run(name, async () => {
      await action();
      await read.reload();
    });

  const books = data ? with_project_books(data.memory.books, data.repos) : [];
  const searchId = useId();
  return (
    <div className="settings-stack">
      <h4 className="settings-panel__heading">Memory</h4>
      <div className="settings-panel__field">
        <label htmlFor={searchId}>Search notes</label>
        <input id={searchId} type="search" value={query} onChange={(e) => setQuery(e.target.value)} />
      </div>
      <ReadState read={read} things="memory" />
      {data && (
        <>
          {data.settings && (
            <fieldset className="settings-stack" disabled={disabled}>
              <legend className="settings-panel__heading">What Vantrel remembers by itself</legend>
              {SWITCHES.map((s) => (
                <label key={s.key} className="settings-check">
                  <input
                    type="checkbox"
                    checked={data.settings?.[s.key] ?? false}
                    onChange={(e) => void act('settings', () => api.updateMemorySettings({ [s.key]: e.target.checked }))}
                  />
                  <span>
                    <span className="settings-check__label">{s.label}</span>
                    <span className="settings-check__help">{s.help}</span>
                  </span>
                </label>
              ))}
            </fieldset>
          )}
          {has('importClaudeMemory') && (
            <div className="settings-stack">
              <span className="settings-panel__row">
                <Button
                  size="sm"
                  disabled={disabled}
                  onClick={() =>
                    void busy.run('import', async () => {
                      const r = await api.importClaudeMemory();
                      setImported(import_summary(r));
                      await read.reload();
                    })
                  }
                >
                  {busy.busy === 'import' ? 'Reading Claude Code’s memory…' : 'Import from Claude Code'}
                </Button>
              </span>
              <p className="settings-panel__muted">Offers the notes Claude Code saved for your projects as proposals below; nothing is kept until you accept it.</p>
              {imported && <p role="status">{imported}</p>}
            </div>
          )}
          <ReviewQueue pending={data.memory.pending} disabled={disabled} act={act} api={api} />
          {books.map((b) => (
            <BookView key={b.project ?? ''} book={b} query={query} disabled={disabled} act={act} api={api} confirm={confirm} />
          ))}
          {data.howtos && <Howtos list={data.howtos.howtos} disabled={disabled} act={act} api={api} confirm={confirm} busy={busy} />}
        </>
      )}
      <PanelError error={busy.error} />
      {dialog}
    </div>
  );
}

/** Every project gets a book, so a note can be added to one that has none yet. */
function with_project_books(books: readonly Book[], repos: readonly string[]): Book[] {
  const out = [...books];
  if (!out.some((b) => b.project === null)) out.unshift({ about: 'user', project: null, entries: [], usedChars: 0, capChars: 0, autoAccept: false });
  for (const name of repos) {
    if (!out.some((b) => b.project === name)) out.push({ about: 'project', project: name, entries: [], usedChars: 0, capChars: 0, autoAccept: false });
  }
  return out;
}

type Act = (name: string, action: () => Promise<unknown>) => Promise<unknown>;

function ReviewQueue({ pending, disabled, act, api }: { pending: readonly MemoryEntry[]; disabled: boolean; act: Act; api: ApiMethods }) {
  // A decided proposal leaves the list with the button that decided it: the focus goes to the proposal
  // now in its place, else to the section's heading.
  const [decided, setDecided] = useState<{ id: string; at: number } | null>(null);
  const section = useRef<HTMLElement>(null);
  useEffect(() => {
    if (!decided || pending.some((p) => p.id === decided.id)) return;
    setDecided(null);
    const items = section.current?.querySelectorAll<HTMLElement>('li');
    const next = items?.[Math.min(decided.at, items.length - 1)]?.querySelector<HTMLElement>('button:not(:disabled)');
    if (next) return next.focus();
    const heading = section.current?.querySelector<HTMLElement>('h4');
    if (heading) {
      heading.tabIndex = -1;
      heading.focus();
    }
  }, [decided, pending]);
  return (
    <section ref={section} className="settings-stack" aria-label="Waiting for your review">
      <h4 className="settings-panel__heading">Waiting for your review</h4>
      {pending.length === 0 ? (
        <p className="settings-panel__muted">Nothing is waiting.</p>
      ) : (
        <ul className="settings-panel__list">
          {pending.map((p, at) => {
            const decide: Act = (name, action) => {
              setDecided({ id: p.id, at });
              return act(name, action);
            };
            return <Proposal key={p.id} entry={p} disabled={disabled} act={decide} api={api} />;
          })}
        </ul>
      )}
    </section>
  );
}

function Proposal({ entry, disabled, act, api }: { entry: MemoryEntry; disabled: boolean; act: Act; api: ApiMethods }) {
  const [editing, setEditing] = useState<string | null>(null);
  const flagged = entry.flags.length > 0;
  const editId = useId();
  const owner = entry.about === 'user' ? 'About you' : (entry.project ?? 'a project');
  return (
    <li className="settings-panel__item" aria-label={`Proposal: ${entry.text}`}>
      <span className="settings-panel__row">
        <Badge tone="neutral">{owner}</Badge>
        {flagged && <Badge tone="warning">reads like an instruction</Badge>}
      </span>
      {editing === null ? (
        <>
          <p>{entry.text}</p>
          <FieldRefusal id={`${editId}-held`} text={holds_secret(entry.text) ? NOTE_SECRET : null} />
        </>
      ) : (
        <span className="settings-panel__field">
          <label htmlFor={editId}>Edit the proposal</label>
          <textarea
            id={editId}
            rows={2}
            value={editing}
            aria-invalid={note_refusal(editing) !== null}
            aria-describedby={`${editId}-refusal`}
            onChange={(e) => setEditing(e.target.value)}
          />
          <FieldRefusal id={`${editId}-refusal`} text={note_refusal(editing)} />
        </span>
      )}
      {flagged && <p className="reach-panel__warning">{flag_warning(entry.flags)}</p>}
      {entry.source === 'agent' && (entry.chatId || entry.taskId) && (
        <p className="settings-panel__muted">
          Proposed by an agent in{' '}
          <a href={entry.chatId ? chat_href(entry.chatId, entry.messageId) : `#/tasks/${encodeURIComponent(entry.taskId ?? '')}`}>this turn</a>
        </p>
      )}
      <span className="settings-panel__row">
        <Button
          size="sm"
          variant="primary"
          disabled={disabled || (editing === null ? holds_secret(entry.text) : editing.trim() === '' || note_refusal(editing) !== null)}
          onClick={() =>
            void act(`accept:${entry.id}`, () => api.updateMemory(entry.id, editing === null ? { state: 'active' } : { state: 'active', text: editing.trim() }))
          }
        >
          {editing === null ? 'Accept' : 'Save and accept'}
        </Button>
        {editing === null ? (
          <Button size="sm" disabled={disabled} onClick={() => setEditing(entry.text)}>
            Edit
          </Button>
        ) : (
          <Button size="sm" disabled={disabled} onClick={() => setEditing(null)}>
            Cancel edit
          </Button>
        )}
        <Button size="sm" disabled={disabled} onClick={() => void act(`reject:${entry.id}`, () => api.updateMemory(entry.id, { state: 'rejected' }))}>
          Reject
        </Button>
      </span>
    </li>
  );
}

interface BookProps {
  book: Book;
  query: string;
  disabled: boolean;
  act: Act;
  api: ApiMethods;
  confirm: (ask: Ask) => void;
}

function BookView({ book, query, disabled, act, api, confirm }: BookProps) {
  const title = book_title(book);
  const active = book.entries.filter((e) => e.state === 'active');
  const shown = query.trim() ? search_notes(active, query) : active;
  const project = book.project;
  return (
    <section className="settings-panel__item reach-panel__book" aria-label={title}>
      <h4 className="settings-panel__heading">{title}</h4>
      {book.capChars > 0 && <p className="settings-panel__muted">{book_full(book)}</p>}
      {shown.length === 0 ? (
        <p className="settings-panel__muted">{query.trim() ? 'No note matches.' : 'Nothing remembered yet.'}</p>
      ) : (
        <ul className="settings-panel__list">
          {shown.map((e) => (
            <Note key={e.id} entry={e} disabled={disabled} act={act} api={api} confirm={confirm} />
          ))}
        </ul>
      )}
      <AddNote book={book} disabled={disabled} act={act} api={api} />
      {project !== null && (
        <label className="settings-check">
          <input
            type="checkbox"
            disabled={disabled}
            checked={book.autoAccept}
            onChange={(e) => void act(`auto:${project}`, () => api.setMemoryAutoAccept(project, e.target.checked))}
          />
          <span className="settings-check__label">
            Accept this project’s proposals without asking me (never one that reads like an instruction; those still wait for you)
          </span>
        </label>
      )}
    </section>
  );
}

function Note({ entry, disabled, act, api, confirm }: { entry: MemoryEntry; disabled: boolean; act: Act; api: ApiMethods; confirm: (ask: Ask) => void }) {
  const [editing, setEditing] = useState<string | null>(null);
  // Set once the editor has closed: Edit, drawn again, takes the focus back from the editor's buttons.
  const [closed, setClosed] = useState(false);
  const close = () => {
    setEditing(null);
    setClosed(true);
  };
  const editId = useId();
  return (
    <li className="reach-panel__note">
      {editing === null ? (
        <span className="settings-panel__row">
          <span className="reach-panel__grow">{entry.text}</span>
          {entry.flags.includes('unread') && <Badge tone="info">unread</Badge>}
          {entry.chatId && <a href={chat_href(entry.chatId, entry.messageId)}>From a chat</a>}
          <Button size="sm" aria-label={`Edit ${entry.text}`} disabled={disabled} autoFocus={closed} onClick={() => setEditing(entry.text)}>
            Edit
          </Button>
          <Button
            size="sm"
            aria-label={`Delete ${entry.text}`}
            disabled={disabled}
            onClick={() =>
              confirm({ title: 'Delete this note?', message: 'Later turns will not see it.', confirm: 'Delete', run: () => act(`delete:${entry.id}`, () => api.deleteMemory(entry.id)) })
            }
          >
            Delete
          </Button>
        </span>
      ) : (
        <span className="settings-panel__field">
          <label htmlFor={editId}>Edit the note</label>
          {/* Edit left with the opening: the focus starts in the text. */}
          <textarea
            id={editId}
            rows={2}
            value={editing}
            autoFocus
            aria-invalid={note_refusal(editing) !== null}
            aria-describedby={`${editId}-refusal`}
            onChange={(e) => setEditing(e.target.value)}
          />
          <FieldRefusal id={`${editId}-refusal`} text={note_refusal(editing)} />
          <span className="settings-panel__row">
            <Button
              size="sm"
              variant="primary"
              disabled={disabled || editing.trim() === '' || note_refusal(editing) !== null}
              onClick={() =>
                void act(`edit:${entry.id}`, async () => {
                  await api.updateMemory(entry.id, { text: editing.trim() });
                  close();
                })
              }
            >
              Save
            </Button>
            <Button size="sm" onClick={close}>
              Cancel
            </Button>
          </span>
        </span>
      )}
    </li>
  );
}

function AddNote({ book, disabled, act, api }: { book: Book; disabled: boolean; act: Act; api: ApiMethods }) {
  const [kind, setKind] = useState<'fact' | 'preference'>('fact');
  const [text, setText] = useState('');
  const id = useId();
  const title = book_title(book);
  const refusal = note_refusal(text);
  const submit = () =>
    void act(`add:${book.project ?? ''}`, async () => {
      await api.addMemory(book.project === null ? { about: 'user', kind, text: text.trim() } : { about: 'project', project: book.project, kind, text: text.trim() });
      setText('');
    });
  return (
    <form
      className="settings-panel__row reach-panel__add"
      aria-label={`Add a memory to ${title}`}
      onSubmit={(e) => {
        e.preventDefault();
        if (text.trim() && !refusal) submit();
      }}
    >
      <span className="settings-panel__field">
        <label htmlFor={`${id}-kind`}>Kind</label>
        <select id={`${id}-kind`} value={kind} onChange={(e) => setKind(e.target.value as 'fact' | 'preference')}>
          <option value="fact">About you</option>
          <option value="preference">How you like things</option>
        </select>
      </span>
      <span className="settings-panel__field reach-panel__grow">
        <label htmlFor={`${id}-text`}>Add a memory (up to 300 characters)</label>
        <input
          id={`${id}-text`}
          type="text"
          value={text}
          aria-invalid={refusal !== null}
          aria-describedby={`${id}-refusal`}
          onChange={(e) => setText(e.target.value)}
        />
        <FieldRefusal id={`${id}-refusal`} text={refusal} />
      </span>
      <Button size="sm" type="submit" disabled={disabled || text.trim() === '' || refusal !== null}>
        Add
      </Button>
    </form>
  );
}

interface HowtoProps {
  list: readonly Howto[];
  disabled: boolean;
  act: Act;
  api: ApiMethods;
  confirm: (ask: Ask) => void;
  busy: ReturnType<typeof useBusy>;
}

function Howtos({ list, disabled, act, api, confirm, busy }: HowtoProps) {
  const { active, stale } = split_howtos(list);
  const [moved, setMoved] = useState<string | null>(null);
  const row = (h: Howto, isStale: boolean) => (
    <HowtoRow key={h.slug} howto={h} stale={isStale} disabled={disabled} act={act} api={api} confirm={confirm} busy={busy} onMoved={setMoved} />
  );
  return (
    <section className="settings-stack" aria-label="How-tos">
      <h4 className="settings-panel__heading">How-tos</h4>
      <p className="settings-panel__muted">
        Procedures Vantrel wrote for itself after a job that worked. Each is a skill file in its own folder; nothing is used until you say so the first time.
      </p>
      {list.length === 0 && <p className="settings-panel__muted">No how-tos yet.</p>}
      {active.length > 0 && <ul className="settings-panel__list">{active.map((h) => row(h, false))}</ul>}
      {moved && <p role="status">Copied to {moved}.</p>}
      {stale.length > 0 && (
        <section className="settings-stack" aria-label="Not used lately">
          <h4 className="settings-panel__heading">Not used lately</h4>
          <p className="settings-panel__muted">Not used for 60 days. Nothing is removed by itself.</p>
          <ul className="settings-panel__list">{stale.map((h) => row(h, true))}</ul>
        </section>
      )}
    </section>
  );
}

function HowtoRow({ howto, stale, disabled, act, api, confirm, busy, onMoved }: Omit<HowtoProps, 'list'> & { howto: Howto; stale: boolean; onMoved: (path: string) => void }) {
  const [text, setText] = useState<string | null>(null);
  const [editing, setEditing] = useState<string | null>(null);
  // Edit is switched off while the editor is open, which drops the focus, and stays mounted, so its
  // return after a close (a fresh object each time) is done here rather than by autoFocus.
  const [closed, setClosed] = useState<object | null>(null);
  const item = useRef<HTMLLIElement>(null);
  useEffect(() => {
    if (closed) item.current?.querySelector<HTMLElement>('[data-opener="edit"]')?.focus();
  }, [closed]);
  const close = () => {
    setEditing(null);
    setClosed({});
  };
  const editId = useId();
  const load = () => busy.run(`view:${howto.slug}`, async () => (await api.getHowto(howto.slug)).text);
  const remove = (message: string) =>
    confirm({ title: `Remove “${howto.title}”?`, message, confirm: 'Remove', run: () => act(`delete:${howto.slug}`, () => api.deleteHowto(howto.slug)) });
  let body: ReactNode = null;
  if (editing !== null) {
    body = (
      <span className="settings-panel__field">
        <label htmlFor={editId}>Text of {howto.title}</label>
        <textarea id={editId} rows={8} value={editing} autoFocus onChange={(e) => setEditing(e.target.value)} />
        <span className="settings-panel__row">
          <Button
            size="sm"
            variant="primary"
            disabled={disabled || editing.trim() === ''}
            onClick={() =>
              void act(`save:${howto.slug}`, async () => {
                const saved = await api.updateHowto(howto.slug, { text: editing });
                setText(saved.text);
                close();
              })
            }
          >
            Save
          </Button>
          <Button size="sm" onClick={close}>
            Cancel
          </Button>
        </span>
      </span>
    );
  } else if (text !== null) {
    body = (
      <pre className="settings-panel__pre" aria-label={`Text of ${howto.title}`}>
        {text}
      </pre>
    );
  }
  return (
    <li ref={item} className="settings-panel__item" aria-label={howto.title}>
      <strong>{howto.title}</strong>
      {howto.description && <span className="settings-panel__muted">{howto.description}</span>}
      <span className="settings-panel__muted">
        {howto_usage(howto)} · {howto_mark(howto)}
        {howto.sourceChat && (
          <>
            {' · '}
            <a href={chat_href(howto.sourceChat)}>From a chat</a>
          </>
        )}
      </span>
      {body}
      <span className="settings-panel__row">
        {stale ? (
          <Button size="sm" aria-label={`Remove ${howto.title}`} disabled={disabled} onClick={() => remove('Not used for 60 days. It will not be used anymore.')}>
            Remove
          </Button>
        ) : (
          <>
            <Button
              size="sm"
              aria-label={`View ${howto.title}`}
              disabled={disabled}
              onClick={() => void (text === null ? load().then((t) => t !== null && setText(t)) : setText(null))}
            >
              View
            </Button>
            <Button
              size="sm"
              data-opener="edit"
              aria-label={`Edit ${howto.title}`}
              disabled={disabled || editing !== null}
              onClick={() => void load().then((t) => t !== null && setEditing(t))}
            >
              Edit
            </Button>
            <Button size="sm" aria-label={`Delete ${howto.title}`} disabled={disabled} onClick={() => remove('Vantrel will not use it anymore.')}>
              Delete
            </Button>
            <Button
              size="sm"
              aria-label={`Move ${howto.title} to my skills`}
              disabled={disabled}
              onClick={() =>
                confirm({
                  title: 'Move to my skills?',
                  message: 'This copies it into ~/.claude/skills, so Claude Code can use it too. Move it?',
                  confirm: 'Move',
                  run: () => act(`move:${howto.slug}`, async () => onMoved((await api.moveHowtoToSkills(howto.slug)).path)),
                })
              }
            >
              Move to my skills
            </Button>
          </>
        )}
      </span>
    </li>
  );
}

