import { useKeyedQuery } from '../../store/keyed-query';
import type { Approval } from '../../model/records';
import { Button } from '../../ui';
import { DiffView } from '../renderers/diff-view';
import { push_parts, read_email } from './card-model';
import { ErrorLine } from '../../ui/error-line';

const STATUS_LABELS: Readonly<Record<string, string>> = {
  new: 'New',
  open: 'Open',
  pending: 'Pending',
  solved: 'Solved',
  closed: 'Closed',
};

function Loading({ text }: { text: string }) {
  return (
    <p className="acard__loading" role="status">
      <span className="v-spinner" aria-hidden>
        <span className="v-spinner__ring" />
      </span>
      {text}
    </p>
  );
}

function EmailBody({ summary }: { summary: string }) {
  const email = read_email(summary);
  if (!email) return <p className="acard__summary">{summary}</p>;
  const rows: [string, string | null][] = [
    ['From', email.from],
    ['To', email.to.join(', ')],
    ['Cc', email.cc.length ? email.cc.join(', ') : null],
    ['Subject', email.subject],
    ['In reply to', email.inReplyTo],
    ['Attached', email.attached],
  ];
  return (
    <div className="acard__email">
      <p className="acard__summary">{email.headline}</p>
      <dl className="acard__facts">
        {rows
          .filter((r): r is [string, string] => r[1] !== null)
          .map(([key, value]) => (
            <div key={key}>
              <dt>{key}</dt>
              <dd>{value}</dd>
            </div>
          ))}
      </dl>
      <div className="acard__text" role="group" aria-label="The email’s text">
        {email.body}
      </div>
    </div>
  );
}

function TicketReplyBody({ approval }: { approval: Approval }) {
  const q = useKeyedQuery(`ticket-reply\n${approval.id}`, (store) => store.api.getTicketReply(approval.id));
  if (q.loading && !q.data) return <Loading text="Loading the reply" />;
  if (!q.data) return <ErrorLine error={q.error ?? 'The reply could not be loaded'} className="acard__error" />;
  const { ticket, message } = q.data;
  const status = message.reply?.suggestedStatus ?? null;
  return (
    <div className="acard__reply">
      <p className="acard__summary">
        {`Reply on ticket #${ticket.number} (${ticket.desk})`}{' '}
        <Button size="sm" variant="ghost" onClick={() => (window.location.hash = `#/tickets/${encodeURIComponent(ticket.id)}`)}>
          Open the ticket
        </Button>
      </p>
      <dl className="acard__facts">
        <div>
          <dt>To</dt>
          <dd>{message.to.join(', ')}</dd>
        </div>
        <div>
          <dt>Subject</dt>
          <dd>{message.subject}</dd>
        </div>
        {status && (
          <div>
            <dt>Then</dt>
            <dd>{STATUS_LABELS[status] ?? status}</dd>
          </div>
        )}
      </dl>
      <div className="acard__text" role="group" aria-label="The reply’s text">
        {message.text}
      </div>
    </div>
  );
}

function PushBody({ summary }: { summary: string }) {
  const { text, command } = push_parts(summary);
  return (
    <>
      <p className="acard__summary">{text}</p>
      {command && (
        <pre className="acard__command" aria-label="The command approving runs">
          <code>{command}</code>
        </pre>
      )}
      <p className="acard__note">
        Vantrel never force-pushes. If the remote has commits you do not, the push is refused and you can pull them and retry.
      </p>
    </>
  );
}

function FolderWriteBody({ approval }: { approval: Approval }) {
  const q = useKeyedQuery(`folder-changes\n${approval.id}`, (store) => store.api.folderChanges(approval.id));
  return (
    <>
      <p className="acard__summary">{approval.summary}</p>
      {q.data ? (
        <>
          <ul className="acard__files" aria-label={`Changes to ${q.data.folder}`}>
            {q.data.changes.map((c) => (
              <li key={c.path}>
                <code>{c.path}</code> <span className="acard__muted">{c.status}</span>
              </li>
            ))}
          </ul>
          {q.data.diff.trim() !== '' && <DiffView text={q.data.diff} />}
          <p className="acard__note">A file changed on your machine since the task read it is skipped, and named.</p>
        </>
      ) : q.error ? (
        <ErrorLine error={q.error} className="acard__error" />
      ) : (
        <Loading text="Loading the changes" />
      )}
    </>
  );
}

export function CardBody({ approval, compact }: { approval: Approval; compact: boolean }) {
  switch (approval.action) {
    case 'send_email':
      return <EmailBody summary={approval.summary} />;
    case 'helpdesk_reply':
      return <TicketReplyBody approval={approval} />;
    case 'push_remote':
      return <PushBody summary={approval.summary} />;
    case 'folder_write':
      return <FolderWriteBody approval={approval} />;
    default:
      return (
        <>
          <p className="acard__summary">{approval.summary}</p>
          {approval.action === 'approve_plan' && !compact && (
            <p className="acard__note">The full plan is above. Approving starts the coding; rejecting sends the plan back.</p>
          )}
        </>
      );
  }
}
