import { useId, useState } from 'react';
import type { SocialAccount } from '../../api/records/commerce';
import { error_message, useNow, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Button, Card, EmptyState, FieldRefusal, Spinner } from '../../ui';
import { day_in_zone, system_time_zone } from '../../model/calendar-day';
import '../crews/crews.css';
import './content.css';
import { CommerceActionList } from './commerce-action-list';
import { bytes_to_base64, campaign_refusals, grapheme_count, IMAGE_TYPES, local_to_instant, month_grid, month_title, move_month, post_refusals } from './content-model';

const open_task_hash = (id: string) => {
  window.location.hash = `#/tasks/${encodeURIComponent(id)}`;
};
const TZ = system_time_zone();
const hm = (iso: string) => new Date(iso).toLocaleTimeString('en-GB', { hour: '2-digit', minute: '2-digit' });
const WEEKDAYS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];

export function ContentScreen({ onOpenTask = open_task_hash }: { taskId?: string | null; onOpenTask?: (id: string) => void }) {
  const now = useNow(60_000);
  const today = day_in_zone(now, TZ);
  const [date, setDate] = useState(today);
  const [counter, setCounter] = useState(0);
  const bump = () => setCounter((c) => c + 1);
  const frame = month_grid(date, today, []);
  const first = frame[0]![0]!.date;
  const last = frame.at(-1)!.at(-1)!.date;
  const calendar = useKeyedQuery(`calendar:${first}:${last}:${counter}`, async (s) => {
    const reply = await s.api.commerceCalendar({ from: first, to: last, tz: TZ });
    return reply.entries;
  });
  const accounts = useKeyedQuery(`social-accounts:${counter}`, async (s) => {
    const reply = await s.api.listSocialAccounts();
    return reply.accounts;
  });
  const lists = useKeyedQuery(`email-lists:${counter}`, async (s) => {
    const reply = await s.api.listEmailLists();
    return reply.lists;
  });
  const weeks = month_grid(date, today, calendar.data ?? []);

  return (
    <div className="bz-screen">
      <header className="bz-head" data-vantrel-perch="header">
        <h1>Content</h1>
      </header>
      <Card
        title={month_title(date)}
        actions={
          <div className="bz-row">
            {calendar.loading && (
              <span className="bz-row bz-muted">
                <Spinner /> Updating the calendar
              </span>
            )}
            <Button size="sm" aria-label="Previous month" onClick={() => setDate(move_month(date, -1))}>
              ‹
            </Button>
            <Button size="sm" onClick={() => setDate(today)}>
              Today
            </Button>
            <Button size="sm" aria-label="Next month" onClick={() => setDate(move_month(date, 1))}>
              ›
            </Button>
          </div>
        }
      >
        {calendar.error && <p className="bz-error">{calendar.error}</p>}
        <table className="ct-month" aria-label={`Calendar, ${month_title(date)}`}>
          <thead>
            <tr>
              {WEEKDAYS.map((d) => (
                <th key={d} scope="col">
                  {d}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {weeks.map((week) => (
              <tr key={week[0]!.date}>
                {week.map((cell) => (
                  <td
                    key={cell.date}
                    className={`ct-day${cell.inMonth ? '' : ' ct-day--out'}${cell.today ? ' ct-day--today' : ''}`}
                    aria-current={cell.today ? 'date' : undefined}
                  >
                    <span className="ct-day__n">{cell.day}</span>
                    {cell.entries.map((e) => (
                      <div key={e.actionId} className={`ct-entry ct-entry--${e.status}`} title={`${e.channel} · ${e.account} · ${e.status}`}>
                        {e.channel} {hm(e.at)} {e.title}
                      </div>
                    ))}
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      </Card>
      <PostForm accounts={accounts.data} error={accounts.error} onSent={bump} />
      <CampaignForm lists={lists.data} onSent={bump} />
      <CommerceActionList
        title="Posts, replies and campaigns"
        kinds={['social.post', 'social.reply', 'email.campaign']}
        version={counter}
        onOpenTask={onOpenTask}
        onChanged={bump}
      />
    </div>
  );
}

interface Picked {
  name: string;
  mediaType: string;
  dataBase64: string;
  alt: string;
}

function PostForm({ accounts, error, onSent }: { accounts: SocialAccount[] | null; error: string | null; onSent: () => void }) {
  const store = useVantrelStore();
  const [ticked, setTicked] = useState<string[]>([]);
  const [text, setText] = useState('');
  const [images, setImages] = useState<Picked[]>([]);
  const [when, setWhen] = useState('');
  const [busy, setBusy] = useState(false);
  const [line, setLine] = useState<{ text: string; bad: boolean } | null>(null);
  const now = useNow(60_000);
  const uid = useId();
  if (error) return <Card title="New post"><p className="bz-error">{error}</p></Card>;
  if (!accounts) return null;
  if (accounts.length === 0) {
    return (
      <Card title="New post">
        <EmptyState
          title="No social account connected"
          body="Add a [[socials]] entry (Bluesky is the simplest: a handle and an app password in the vault)."
        />
      </Card>
    );
  }
  const length = grapheme_count(text);
  const refused = post_refusals(text, accounts.filter((a) => ticked.includes(a.name)), when, now);
  const pick = async (files: FileList | null) => {
    setLine(null);
    const read: Picked[] = [];
    for (const file of Array.from(files ?? [])) {
      if (!IMAGE_TYPES.includes(file.type)) {
        setLine({ text: `${file.name} is not a PNG, JPEG, GIF or WebP image.`, bad: true });
        continue;
      }
      try {
        read.push({ name: file.name, mediaType: file.type, dataBase64: bytes_to_base64(new Uint8Array(await file.arrayBuffer())), alt: '' });
      } catch (e) {
        setLine({ text: `Could not read ${file.name}: ${error_message(e)}`, bad: true });
      }
    }
    setImages((x) => [...x, ...read]);
  };
  const send = async () => {
    if (refused.text || refused.when) return;
    setBusy(true);
    setLine(null);
    try {
      const at = local_to_instant(when);
      const reply = await store.api.createSocialPost({ accounts: ticked, text, images, ...(at ? { scheduledAt: at } : {}) });
      const waiting = reply.actions.filter((a) => a.status === 'awaiting_approval').length;
      setLine({
        text: waiting > 0 ? `${waiting} ${waiting === 1 ? 'post' : 'posts'} waiting for your approval in the Inbox.` : 'Allowed by the project rule.',
        bad: false,
      });
      setText('');
      setImages([]);
      setWhen('');
      setTicked([]);
      onSent();
    } catch (e) {
      setLine({ text: error_message(e), bad: true });
    } finally {
      setBusy(false);
    }
  };
  return (
    <Card title="New post">
      <form
        className="bz-screen"
        style={{ padding: 0 }}
        onSubmit={(e) => {
          e.preventDefault();
          void send();
        }}
      >
        <fieldset style={{ border: 0, padding: 0, margin: 0 }}>
          <legend>Post to</legend>
          {accounts.map((a) => (
            <label key={a.name} className="bz-row">
              <input
                type="checkbox"
                checked={ticked.includes(a.name)}
                onChange={(e) => setTicked(e.target.checked ? [...ticked, a.name] : ticked.filter((x) => x !== a.name))}
              />
              {a.name} <span className="bz-muted">{a.platform} {a.handle ?? ''}</span>
              <span className={length > a.limits.maxText ? 'bz-error' : 'bz-muted'}>
                {length}/{a.limits.maxText}
              </span>
              {a.post === 'auto' && <span className="bz-muted"> · posts without asking</span>}
            </label>
          ))}
        </fieldset>
        <label className="bz-field">
          Text
          <textarea
            rows={5}
            value={text}
            aria-invalid={refused.text !== null}
            aria-describedby={refused.text ? `${uid}-text` : undefined}
            onChange={(e) => setText(e.target.value)}
          />
          <FieldRefusal id={`${uid}-text`} text={refused.text} />
        </label>
        <label className="bz-field">
          Images
          <input type="file" multiple accept={IMAGE_TYPES.join(',')} onChange={(e) => void pick(e.target.files)} />
        </label>
        {images.map((img, i) => (
          <label key={`${img.name}-${i}`} className="bz-field">
            Alt text for {img.name}
            <input value={img.alt} onChange={(e) => setImages((x) => x.map((y, j) => (j === i ? { ...y, alt: e.target.value } : y)))} />
          </label>
        ))}
        <label className="bz-field bz-field--short">
          When (empty = once approved)
          <input
            type="datetime-local"
            value={when}
            aria-invalid={refused.when !== null}
            aria-describedby={refused.when ? `${uid}-when` : undefined}
            onChange={(e) => setWhen(e.target.value)}
            style={{ width: '16em' }}
          />
          <FieldRefusal id={`${uid}-when`} text={refused.when} />
        </label>
        <div className="bz-row">
          <Button
            variant="primary"
            type="submit"
            disabled={busy || ticked.length === 0 || (!text.trim() && images.length === 0) || refused.text !== null || refused.when !== null}
          >
            {when ? 'Schedule' : 'Post'}
          </Button>
          {line && <span role={line.bad ? 'alert' : 'status'} className={line.bad ? 'bz-error' : 'bz-muted'}>{line.text}</span>}
        </div>
      </form>
    </Card>
  );
}

function CampaignForm({ lists, onSent }: { lists: { id: string; name: string; subscribers: number }[] | null; onSent: () => void }) {
  const store = useVantrelStore();
  const [f, setF] = useState({ name: '', listId: '', mailbox: '', subject: '', body: '', when: '' });
  const [busy, setBusy] = useState(false);
  const [line, setLine] = useState<{ text: string; bad: boolean } | null>(null);
  const now = useNow(60_000);
  const uid = useId();
  if (!lists) return null;
  if (lists.length === 0) {
    return (
      <Card title="New campaign">
        <p>
          No mailing lists yet: <code>vantrel campaigns list-new</code> and <code>vantrel campaigns import</code> make one.
        </p>
      </Card>
    );
  }
  const refused = campaign_refusals(f, now);
  const ready = !!(f.name.trim() && f.listId && f.mailbox.trim() && f.subject.trim() && f.body.trim()) && Object.keys(refused).length === 0;
  const described = (key: keyof typeof refused) => ({
    'aria-invalid': refused[key] !== undefined,
    'aria-describedby': refused[key] ? `${uid}-${key}` : undefined,
  });
  const set = (key: keyof typeof f) => (e: { target: { value: string } }) => setF({ ...f, [key]: e.target.value });
  const send = async () => {
    if (!ready) return;
    setBusy(true);
    setLine(null);
    try {
      const at = local_to_instant(f.when);
      await store.api.createEmailCampaign({
        name: f.name.trim(), listId: f.listId, mailbox: f.mailbox.trim(), subject: f.subject.trim(), body: f.body, ...(at ? { scheduledAt: at } : {}),
      });
      const list = lists.find((l) => l.id === f.listId);
      setLine({ text: `"${f.name.trim()}" to ${list?.subscribers ?? 0} subscribers waits for your approval in the Inbox.`, bad: false });
      setF({ name: '', listId: '', mailbox: '', subject: '', body: '', when: '' });
      onSent();
    } catch (e) {
      setLine({ text: error_message(e), bad: true });
    } finally {
      setBusy(false);
    }
  };
  return (
    <Card title="New campaign">
      <form
        className="bz-screen"
        style={{ padding: 0 }}
        onSubmit={(e) => {
          e.preventDefault();
          void send();
        }}
      >
        <div className="bz-shares">
          <label className="bz-field">
            Name
            <input value={f.name} onChange={set('name')} {...described('name')} />
            <FieldRefusal id={`${uid}-name`} text={refused.name ?? null} />
          </label>
          <label className="bz-field">
            List
            <select value={f.listId} onChange={set('listId')}>
              <option value="">Choose…</option>
              {lists.map((l) => (
                <option key={l.id} value={l.id}>
                  {l.name} ({l.subscribers})
                </option>
              ))}
            </select>
          </label>
          <label className="bz-field">
            From mailbox
            <input value={f.mailbox} placeholder="a [[mailboxes]] name" onChange={set('mailbox')} {...described('mailbox')} />
            <FieldRefusal id={`${uid}-mailbox`} text={refused.mailbox ?? null} />
          </label>
          <label className="bz-field">
            Subject
            <input value={f.subject} onChange={set('subject')} {...described('subject')} />
            <FieldRefusal id={`${uid}-subject`} text={refused.subject ?? null} />
          </label>
        </div>
        <label className="bz-field">
          Text (an unsubscribe line is added)
          <textarea rows={6} value={f.body} onChange={set('body')} />
        </label>
        <label className="bz-field bz-field--short">
          When (empty = once approved)
          <input type="datetime-local" value={f.when} onChange={set('when')} style={{ width: '16em' }} {...described('when')} />
          <FieldRefusal id={`${uid}-when`} text={refused.when ?? null} />
        </label>
        <div className="bz-row">
          <Button variant="primary" type="submit" disabled={busy || !ready}>
            Ask to send
          </Button>
          {line && <span role={line.bad ? 'alert' : 'status'} className={line.bad ? 'bz-error' : 'bz-muted'}>{line.text}</span>}
        </div>
      </form>
    </Card>
  );
}
