import { type FormEvent, useEffect, useRef, useState } from 'react';

import type { Ticket, TicketMessage, TicketThread } from '../../api/records/helpdesk';
import { Badge, Button, EmptyState, FieldRefusal, GlyphText, Spinner, UserText } from '../../ui';
import { WindowedList } from '../../ui/windowed-list';
import type { Query } from '../../api';
import { relative_time } from '../../model/format';
import { error_message, useNow, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import {
  approve_reply,
  type Assignee,
  assignee_name,
  author_name,
  kb,
  list_summary,
  PRIORITIES,
  REPLY_STATUSES,
  requester_name,
  STATUS_FILTERS,
  STATUSES,
  tags_to_send,
  ticket_ref,
  waiting_reply,
} from './ticket-texts';
import { composer_refusal, new_ticket_ready, new_ticket_refusals, reply_text_refusal, tags_refusal } from './ticket-refusals';
import '../automations/screen-common.css';
import './tickets.css';
import { ErrorLine } from '../../ui/error-line';

const ticket_key = (t: Ticket) => t.id;
const ticket_text = (t: Ticket) => `${ticket_ref(t)} ${t.subject}`;

const open_ticket = (id: string | null) => {
  window.location.hash = id === null ? '#/tickets' : `#/tickets/${encodeURIComponent(id)}`;
};
const open_task = (id: string) => {
  window.location.hash = `#/tasks/${encodeURIComponent(id)}`;
};
type Desk = { name: string; mailbox: string | null };

export function TicketsScreen({ ticket }: { ticket: string | null }) {
  return ticket ? <TicketView id={ticket} /> : <TicketList />;
}

/** The list's status filter: the options of its select. */
type TicketFilter = NonNullable<Query<'listTickets'>['status']>;

function TicketList() {
  const now = useNow(30_000);
  const version = useStoreSelector((s) => s.ticketsVersion);
  const [status, setStatus] = useState<TicketFilter>('active');
  const [desk, setDesk] = useState('');
  const [assignee, setAssignee] = useState('');
  const [search, setSearch] = useState('');
  const [creating, setCreating] = useState(false);
  // Cancel leaves the page with the form: New ticket, which opened it, takes the focus back.
  const head = useRef<HTMLElement>(null);
  const cancel = () => {
    head.current?.querySelector<HTMLElement>('[data-opener]')?.focus();
    setCreating(false);
  };
  const q = search.trim();
  const key = ['tickets', status, desk, assignee, q, version].join('\n');
  const list = useKeyedQuery(key, (store) =>
    store.api.listTickets({ status, ...(desk ? { desk } : {}), ...(assignee ? { assignee } : {}), ...(q ? { q } : {}) }),
  );
  const data = list.data as { tickets: Ticket[]; desks: Desk[]; assignees: Assignee[] } | null;
  const desks = data?.desks ?? [];
  return (
    <div className="screen-page">
      <header ref={head} className="screen-row" data-vantrel-perch="header">
        <h1>Tickets</h1>
        {desks.length > 0 && data && <span className="tk-muted">{list_summary(data.tickets)}</span>}
        <span className="screen-spacer" />
        <Button variant="primary" aria-expanded={creating} data-opener onClick={() => setCreating((c) => !c)}>New ticket</Button>
      </header>
      {creating && desks.length > 0 && <NewTicket desks={desks} onCancel={cancel} />}
      {desks.length > 0 && (
        <div className="screen-row tk-filters">
          <label>
            Status{' '}
            <select value={status} onChange={(e) => setStatus(e.target.value as TicketFilter)}>
              {STATUS_FILTERS.map(([v, l]) => <option key={v} value={v}>{l}</option>)}
            </select>
          </label>
          {desks.length > 1 && (
            <label>
              Desk{' '}
              <select value={desk} onChange={(e) => setDesk(e.target.value)}>
                <option value="">All desks</option>
                {desks.map((d) => <option key={d.name} value={d.name}>{d.name}</option>)}
              </select>
            </label>
          )}
          <label>
            Assigned to{' '}
            <select value={assignee} onChange={(e) => setAssignee(e.target.value)}>
              <option value="">Anyone</option>
              <option value="me">Me</option>
              <option value="none">No one</option>
              {(data?.assignees ?? []).filter((a) => a.id !== 'owner').map((a) => <option key={a.id} value={a.id}>{a.name}</option>)}
            </select>
          </label>
          <input type="search" aria-label="Search subject, requester, tag or #12" placeholder="Search subject, requester, tag or #12" value={search} onChange={(e) => setSearch(e.target.value)} />
        </div>
      )}
      {data === null && !list.error && (
        <p role="status">
          <Spinner /> Loading tickets
        </p>
      )}
      {list.error && (
        <div className="screen-alert" role="alert">
          {`Could not load the tickets: ${list.error}`} <Button size="sm" onClick={list.reload}>Try again</Button>
        </div>
      )}
      {data && desks.length === 0 && (
        <EmptyState
          title="No ticket desks yet"
          body={
            <>
              <p>A desk turns a support mailbox into tickets. Vantrel drafts replies on a local model, and nothing reaches a customer until you approve it. Add a desk to config.toml:</p>
              <pre className="tk-pre">{DESK_EXAMPLE}</pre>
            </>
          }
        />
      )}
      {data && desks.length > 0 && data.tickets.length === 0 && <EmptyState title="Nothing here" body="No tickets match these filters." />}
      {data && data.tickets.length > 0 && (
        <WindowedList
          className="tk-list"
          items={data.tickets}
          keyOf={ticket_key}
          heldText={ticket_text}
          render={(t) => {
            const [sl, st] = STATUSES[t.status];
            const [pl, pt] = PRIORITIES[t.priority];
            return (
              <li key={t.id} className={t.pendingReply ? 'screen-box tk-item tk-item--waiting' : 'screen-box tk-item'}>
                <button type="button" className="screen-link tk-link" onClick={() => open_ticket(t.id)}>
                  {ticket_ref(t)} <UserText text={t.subject} />
                </button>
                <div className="screen-row tk-muted">
                  <Badge tone={st}>{sl}</Badge>
                  {t.priority !== 'normal' && <Badge tone={pt}>{pl}</Badge>}
                  {t.pendingReply && <Badge tone="warning">Reply to approve</Badge>}
                  <span>
                    <UserText text={requester_name(t)} />
                  </span>
                  <span>{assignee_name(t.assignee, data.assignees)}</span>
                  {desks.length > 1 && <span>{t.desk}</span>}
                  {t.tags.length > 0 && <span>{t.tags.join(', ')}</span>}
                  <span>{relative_time(t.lastMessageAt, now)}</span>
                </div>
              </li>
            );
          }}
        />
      )}
    </div>
  );
}

const DESK_EXAMPLE = `[[desks]]
name = "support"
mailbox = "support"      # replies go out through this mailbox
repo = "my-app"          # escalated tickets become tasks here
signature = "— The My App team"
auto_send = "off"        # "shadow" records what it would send; "on" sends after the shadow period

[[automations]]
name = "support-intake"
[automations.trigger]
type = "email"
mailbox = "support"
any_sender = true
[[automations.actions]]
type = "ticket"
desk = "support"
`;

function NewTicket({ desks, onCancel }: { desks: Desk[]; onCancel: () => void }) {
  const store = useVantrelStore();
  const [f, setF] = useState({ desk: desks[0]?.name ?? '', email: '', name: '', subject: '', priority: 'normal', text: '' });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const set = (k: keyof typeof f) => (e: { target: { value: string } }) => setF({ ...f, [k]: e.target.value });
  const refused = new_ticket_refusals(f);
  const ready = new_ticket_ready(f);
  const described = (k: keyof typeof refused) => ({
    'aria-invalid': refused[k] !== undefined,
    'aria-describedby': refused[k] ? `tk-new-${k}` : undefined,
  });
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready) return;
    setBusy(true);
    setError(null);
    try {
      const body = { desk: f.desk, email: f.email.trim(), subject: f.subject, text: f.text, priority: f.priority as Ticket['priority'], ...(f.name.trim() ? { name: f.name.trim() } : {}) };
      const thread = await store.api.createTicket(body);
      open_ticket(thread.ticket.id);
    } catch (err) {
      setError(error_message(err));
    } finally {
      setBusy(false);
    }
  };
  return (
    <form className="screen-box tk-form" onSubmit={(e) => void submit(e)} aria-label="New ticket">
      <label>Desk <select value={f.desk} onChange={set('desk')}>{desks.map((d) => <option key={d.name}>{d.name}</option>)}</select></label>
      <label>
        Requester’s email <input type="email" required value={f.email} onChange={set('email')} {...described('email')} />
        <FieldRefusal id="tk-new-email" text={refused.email ?? null} />
      </label>
      <label>
        Their name <input value={f.name} onChange={set('name')} {...described('name')} />
        <FieldRefusal id="tk-new-name" text={refused.name ?? null} />
      </label>
      <label>
        Subject <input required value={f.subject} onChange={set('subject')} {...described('subject')} />
        <FieldRefusal id="tk-new-subject" text={refused.subject ?? null} />
      </label>
      <label>
        Priority{' '}
        <select value={f.priority} onChange={set('priority')}>
          {Object.entries(PRIORITIES).map(([v, [l]]) => <option key={v} value={v}>{l}</option>)}
        </select>
      </label>
      <label className="tk-wide">
        What they asked <textarea rows={4} required value={f.text} onChange={set('text')} {...described('text')} />
        <FieldRefusal id="tk-new-text" text={refused.text ?? null} />
      </label>
      <ErrorLine error={error} className="tk-error" />
      <div className="screen-row tk-wide">
        <Button onClick={onCancel}>Cancel</Button>
        <Button type="submit" variant="primary" disabled={busy || !ready}>Open ticket</Button>
      </div>
    </form>
  );
}

function TicketView({ id }: { id: string }) {
  const store = useVantrelStore();
  const version = useStoreSelector((s) => s.ticketsVersion);
  const q = useKeyedQuery(['ticket', id, version].join('\n'), (s) => s.api.getTicket(id));
  const meta = useKeyedQuery(['tickets-meta', version].join('\n'), (s) => s.api.listTickets({ status: 'all', limit: 1 }));
  const assignees = ((meta.data as { assignees?: Assignee[] } | null)?.assignees ?? []) as Assignee[];
  const [error, setError] = useState<string | null>(null);
  const [escalating, setEscalating] = useState(false);
  const thread = q.data as TicketThread | null;
  if (!thread) {
    return (
      <div className="screen-page">
        <Button variant="ghost" size="sm" onClick={() => open_ticket(null)}>← Tickets</Button>
        {q.error ? <ErrorLine error={`Could not load the ticket: ${q.error}`} className="screen-alert" /> : <p role="status"><Spinner /> Loading the ticket</p>}
      </div>
    );
  }
  const t = thread.ticket;
  const desks = ((meta.data as { desks?: Desk[] } | null)?.desks ?? []) as Desk[];
  const hasMailbox = t.mailbox !== null && (desks.length === 0 || desks.find((d) => d.name === t.desk)?.mailbox !== null);
  const update = async (body: Record<string, unknown>) => {
    setError(null);
    try {
      await store.api.updateTicket(t.id, body);
      q.reload();
    } catch (e) {
      setError(error_message(e));
    }
  };
  const escalate = async () => {
    setEscalating(true);
    setError(null);
    try {
      const r = await store.api.escalateTicket(t.id, {});
      open_task(r.taskId);
    } catch (e) {
      setError(error_message(e));
      setEscalating(false);
    }
  };
  const waiting = waiting_reply(thread.messages);
  const req = t.requester;
  return (
    <div className="screen-page">
      <header className="screen-row" data-vantrel-perch="header">
        <Button variant="ghost" size="sm" onClick={() => open_ticket(null)}>← Tickets</Button>
        <h1 className="tk-title">
          {ticket_ref(t)} <UserText text={t.subject} />
        </h1>
        {t.erased && <Badge tone="danger">Erased</Badge>}
      </header>
      <p className="tk-muted">
        <UserText text={requester_name(t)} />
        {!t.erased && req?.name && req.email ? (
          <>
            {' <'}
            <UserText text={req.email} />
            {'>'}
          </>
        ) : (
          ''
        )}
        {` · desk ${t.desk}`}
      </p>
      <div className="screen-row tk-filters">
        <label>
          Status{' '}
          <select value={t.status} disabled={t.erased} onChange={(e) => void update({ status: e.target.value })}>
            {Object.entries(STATUSES).map(([v, [l]]) => <option key={v} value={v}>{l}</option>)}
          </select>
        </label>
        <label>
          Priority{' '}
          <select value={t.priority} disabled={t.erased} onChange={(e) => void update({ priority: e.target.value })}>
            {Object.entries(PRIORITIES).map(([v, [l]]) => <option key={v} value={v}>{l}</option>)}
          </select>
        </label>
        <label>
          Assignee{' '}
          <select value={t.assignee ?? ''} disabled={t.erased} onChange={(e) => void update({ assignee: e.target.value || null })}>
            <option value="">Unassigned</option>
            {assignees.map((a) => <option key={a.id} value={a.id}>{a.name}</option>)}
          </select>
        </label>
        <TagsField key={t.tags.join(',')} tags={t.tags} disabled={t.erased} onSend={(tags) => void update({ tags })} />
        {t.escalationTaskId ? (
          <Button size="sm" onClick={() => open_task(t.escalationTaskId!)}>Open the fix task</Button>
        ) : (
          !t.erased && <Button size="sm" disabled={escalating} onClick={() => void escalate()}>Make a coding task</Button>
        )}
      </div>
      <p className="tk-muted">Status, assignee and tags stay here: nothing is sent to the customer.</p>
      <ErrorLine error={error} className="tk-error" />
      <ol className="tk-thread" aria-label="Messages">
        {thread.messages.filter((m) => m !== waiting).map((m) => <Message key={m.id} m={m} assignees={assignees} />)}
      </ol>
      {waiting && (
        <WaitingReply
          key={`${waiting.id}\n${waiting.reply?.status}\n${waiting.text}`}
          ticket={t}
          reply={waiting}
          assignees={assignees}
          onDone={q.reload}
        />
      )}
      {!waiting && !t.erased && <Composer ticket={t} hasMailbox={hasMailbox} onDone={q.reload} />}
    </div>
  );
}

function TagsField({ tags, disabled, onSend }: { tags: string[]; disabled: boolean; onSend: (tags: string[]) => void }) {
  const [typed, setTyped] = useState(tags.join(', '));
  const refusal = tags_refusal(typed);
  return (
    <label>
      Tags{' '}
      <input
        value={typed}
        placeholder="billing, shipping"
        disabled={disabled}
        aria-invalid={refusal !== null}
        aria-describedby={refusal ? 'tk-tags-refusal' : undefined}
        onChange={(e) => setTyped(e.target.value)}
        onBlur={() => {
          if (refusal) return;
          const next = tags_to_send(typed, tags);
          if (next) onSend(next);
        }}
      />
      <FieldRefusal id="tk-tags-refusal" text={refusal} />
    </label>
  );
}

function Message({ m, assignees }: { m: TicketMessage; assignees: Assignee[] }) {
  const kind = m.kind === 'note' ? 'Internal note' : m.kind === 'outbound' ? 'Reply' : 'From the customer';
  const reply = m.reply ? REPLY_STATUSES[m.reply.status] : null;
  return (
    <li className={`screen-box tk-msg tk-msg--${m.kind}`}>
      <div className="screen-row tk-muted">
        <strong>{author_name(m, assignees)}</strong>
        <span>{` · ${kind}`}{m.automatic ? ' · automatic mail' : ''}</span>
        {reply && <Badge tone={reply[1]}>{reply[0]}</Badge>}
        {m.reply?.auto && m.reply.status === 'sent' && <span> · by the auto-send rule</span>}
        <span>{new Date(m.createdAt).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' })}</span>
      </div>
      {m.kind === 'outbound' && m.to.length > 0 && <p className="tk-muted">{`To ${m.to.join(', ')}`}</p>}
      <p className="tk-text">{m.text || '(empty)'}</p>
      {m.reply?.error && <p className="tk-error">{m.reply.error}</p>}
      {m.attachments.map((a) => <p key={a.id} className="tk-muted"><GlyphText text={`📎 ${a.name} (${kb(a.size)})`} /></p>)}
    </li>
  );
}

function WaitingReply({ ticket, reply, assignees, onDone }: { ticket: Ticket; reply: TicketMessage; assignees: Assignee[]; onDone: () => void }) {
  const store = useVantrelStore();
  const approvals = useStoreSelector((s) => s.approvals);
  const [text, setText] = useState(reply.text);
  const [refusing, setRefusing] = useState(false);
  // Back puts the focus on "Don’t send…" again: the button it pressed is gone with the reason box.
  const backFromRefusing = useRef(false);
  const [reason, setReason] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => setText(reply.text), [reply.text]);
  if (reply.reply?.status === 'drafting') {
    return (
      <section className="screen-box tk-reply" aria-label="A local model is drafting the reply" aria-busy="true">
        <p><Spinner /> A local model is drafting the reply. It will wait for you here.</p>
      </section>
    );
  }
  const r = reply.reply!;
  const changed = text.trim() !== reply.text.trim();
  const textRefusal = changed ? reply_text_refusal(text) : null;
  const approval = (id: string, taskId: string) => approvals.find((a) => a.id === id) ?? { id, taskId };
  const run = async (work: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
      onDone();
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };
  const rows = Math.min(16, Math.max(5, text.split('\n').length + 1));
  const suggested = r.suggestedStatus ? STATUSES[r.suggestedStatus][0] : null;
  return (
    <section className="screen-box tk-reply" aria-labelledby="tk-reply-title">
      <p>
        <strong id="tk-reply-title">Reply to approve</strong>
        <span className="tk-muted">{` · by ${author_name(reply, assignees)} · to ${reply.to.join(', ')} · “${reply.subject}”`}</span>
      </p>
      {r.shadow && <p className="tk-warning">Shadow mode: the desk’s auto-send rule would have sent this on its own. It still waits for you.</p>}
      {suggested && (
        <p className="tk-muted">{`Once sent, the ticket becomes “${suggested}”${r.suggestedTags.length ? `, tagged ${r.suggestedTags.join(', ')}` : ''}.`}</p>
      )}
      <label className="tk-field">
        <span>The email’s text (edit it before sending)</span>
        <textarea
          rows={rows}
          value={text}
          aria-invalid={textRefusal !== null}
          aria-describedby={textRefusal ? 'tk-reply-refusal' : undefined}
          onChange={(e) => setText(e.target.value)}
        />
        <FieldRefusal id="tk-reply-refusal" text={textRefusal} />
      </label>
      {refusing ? (
        <div className="tk-field">
          <p>Why not send it? Nothing goes out.</p>
          <textarea rows={2} aria-label="Why not send it?" autoFocus value={reason} onChange={(e) => setReason(e.target.value)} />
          <div className="screen-row">
            <Button
              onClick={() => {
                backFromRefusing.current = true;
                setRefusing(false);
              }}
            >
              Back
            </Button>
            <Button
              variant="danger"
              disabled={busy || reason.trim() === '' || !r.approvalId}
              onClick={() => void run(() => store.decide(approval(r.approvalId!, r.taskId ?? ''), { decision: 'reject', reason: reason.trim() } as never))}
            >
              Don’t send
            </Button>
          </div>
        </div>
      ) : (
        <div className="screen-row">
          <Button
            ref={(button) => {
              if (button && backFromRefusing.current) {
                backFromRefusing.current = false;
                button.focus();
              }
            }}
            disabled={busy}
            onClick={() => setRefusing(true)}
          >
            Don’t send…
          </Button>
          <Button disabled={busy || !changed || textRefusal !== null} onClick={() => void run(() => store.api.editTicketReply(ticket.id, reply.id, text))}>Save changes</Button>
          <Button
            variant="primary"
            disabled={busy || text.trim() === '' || textRefusal !== null}
            onClick={() =>
              void run(() =>
                approve_reply({
                  reply,
                  text,
                  edit: (messageId, body) => store.api.editTicketReply(ticket.id, messageId, body),
                  decide: (a) => store.decide(approval(a.id, a.taskId), { decision: 'approve' } as never),
                }),
              )
            }
          >
            {changed ? 'Save and send' : 'Approve and send'}
          </Button>
        </div>
      )}
      <ErrorLine error={error} className="tk-error" />
    </section>
  );
}

function Composer({ ticket, hasMailbox, onDone }: { ticket: Ticket; hasMailbox: boolean; onDone: () => void }) {
  const store = useVantrelStore();
  const [mode, setMode] = useState<'reply' | 'note'>(hasMailbox ? 'reply' : 'note');
  const [text, setText] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (work: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
      setText('');
      onDone();
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };
  const t = text.trim();
  const noteRefusal = composer_refusal(text, 'note');
  const textRefusal = composer_refusal(text, 'text');
  const instructionsRefusal = composer_refusal(text, 'instructions');
  const refusal = mode === 'note' ? noteRefusal : (textRefusal ?? instructionsRefusal);
  const field = { 'aria-invalid': refusal !== null, 'aria-describedby': refusal ? 'tk-composer-refusal' : undefined };
  return (
    <section className="screen-box tk-composer" aria-label="Answer">
      <div className="screen-row" role="group" aria-label="Write">
        <Button size="sm" aria-pressed={mode === 'reply'} disabled={!hasMailbox} onClick={() => setMode('reply')}>Reply</Button>
        <Button size="sm" aria-pressed={mode === 'note'} onClick={() => setMode('note')}>Internal note</Button>
      </div>
      {mode === 'note' ? (
        <>
          <label className="tk-field">
            <span>A note for the team; the customer never sees it</span>
            <textarea rows={3} placeholder="What the team should know" value={text} onChange={(e) => setText(e.target.value)} {...field} />
            <FieldRefusal id="tk-composer-refusal" text={refusal} />
          </label>
          <Button variant="primary" disabled={busy || t === '' || noteRefusal !== null} onClick={() => void run(() => store.api.addTicketNote(ticket.id, { text: t }))}>Add note</Button>
        </>
      ) : (
        <>
          <label className="tk-field">
            <span>Instructions for the draft, or your own reply</span>
            <textarea rows={3} placeholder="e.g. apologise and offer a refund" value={text} onChange={(e) => setText(e.target.value)} {...field} />
            <FieldRefusal id="tk-composer-refusal" text={refusal} />
          </label>
          <div className="screen-row">
            <Button disabled={busy || t === '' || textRefusal !== null} onClick={() => void run(() => store.api.draftTicketReply(ticket.id, { text: t }))}>Use my text</Button>
            <Button variant="primary" disabled={busy || instructionsRefusal !== null} onClick={() => void run(() => store.api.draftTicketReply(ticket.id, t ? { instructions: t } : {}))}>Draft a reply</Button>
          </div>
          <p className="tk-muted">Either way the reply waits for your approval before it goes to the customer.</p>
        </>
      )}
      {!hasMailbox && <p className="tk-muted">This ticket’s desk has no mailbox, so replies cannot be sent.</p>}
      <ErrorLine error={error} className="tk-error" />
    </section>
  );
}
