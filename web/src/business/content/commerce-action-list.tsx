import { useState } from 'react';
import { error_message, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Badge, Button, Card, type Tone } from '../../ui';
import '../crews/crews.css';
import { ErrorLine } from '../../ui/error-line';


export const ACTION_KINDS: Record<string, string> = {
  'payments.refund': 'Refund',
  'payments.cancel_subscription': 'Cancel subscription',
  'payments.retry': 'Retry payment',
  'social.post': 'Post',
  'social.reply': 'Reply',
  'email.campaign': 'Campaign',
};
export const ACTION_STATUS: Record<string, { label: string; tone: Tone }> = {
  awaiting_approval: { label: 'Waiting for approval', tone: 'warning' },
  scheduled: { label: 'Scheduled', tone: 'info' },
  running: { label: 'Running', tone: 'info' },
  done: { label: 'Done', tone: 'success' },
  failed: { label: 'Failed', tone: 'danger' },
  rejected: { label: 'Rejected', tone: 'neutral' },
  cancelled: { label: 'Cancelled', tone: 'neutral' },
};
const cancellable = (status: string) => status === 'awaiting_approval' || status === 'scheduled';
const http_url = (url: string | null | undefined) => (url && /^https?:\/\//i.test(url) ? url : null);

/** The last 50 commerce actions of some kinds, each cancellable while it waits. */
export function CommerceActionList({
  title,
  kinds,
  version,
  onOpenTask,
  onChanged,
}: {
  title: string;
  kinds: readonly string[];
  version: number;
  onOpenTask: (id: string) => void;
  onChanged?: () => void;
}) {
  const store = useVantrelStore();
  const [own, setOwn] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const list = useKeyedQuery(`commerce-actions:${kinds.join(',')}:${version}:${own}`, async (s) => {
    const reply = await s.api.listCommerceActions({ limit: 50 });
    const all = Array.isArray(reply) ? reply : reply.actions;
    return all.filter((a) => kinds.includes(a.kind));
  });
  const cancel = async (id: string) => {
    setError(null);
    try {
      await store.api.cancelCommerceAction(id);
      setOwn((n) => n + 1);
      onChanged?.();
    } catch (e) {
      setError(error_message(e));
    }
  };
  return (
    <Card title={title}>
      {list.error && <p className="bz-error">{list.error}</p>}
      <ErrorLine error={error} className="bz-alert" />
      {list.data && list.data.length === 0 && <p className="bz-muted">Nothing yet.</p>}
      <ul className="bz-list">
        {(list.data ?? []).map((a) => {
          const status = ACTION_STATUS[a.status] ?? { label: a.status, tone: 'neutral' as Tone };
          const url = http_url(a.result?.url);
          return (
            <li key={a.id}>
              <div className="bz-row">
                <Badge tone={status.tone}>{status.label}</Badge>
                <strong>{ACTION_KINDS[a.kind] ?? a.kind}</strong>
                <span className="bz-muted">{a.account}</span>
                <span>{a.summary}</span>
                <span className="bz-spacer" />
                {a.taskId && (
                  <Button size="sm" variant="ghost" onClick={() => onOpenTask(a.taskId)}>
                    Task
                  </Button>
                )}
                {cancellable(a.status) && (
                  <Button size="sm" aria-label={`Cancel ${a.summary}`} onClick={() => void cancel(a.id)}>
                    Cancel
                  </Button>
                )}
              </div>
              <div className="bz-muted">
                {/* The parts present, one separator between each. */}
                {[
                  a.status === 'scheduled' && a.scheduledAt ? `Runs ${new Date(a.scheduledAt).toLocaleString()}` : '',
                  a.approvedBy === 'policy' ? 'Allowed by a project rule' : '',
                  url ? (
                    <a key="open" href={url} target="_blank" rel="noreferrer noopener">
                      Open
                    </a>
                  ) : (
                    (a.result?.detail ?? a.error ?? '')
                  ),
                ]
                  .filter((part) => part !== '')
                  .flatMap((part, i) => (i === 0 ? [part] : [' · ', part]))}
              </div>
            </li>
          );
        })}
      </ul>
    </Card>
  );
}
