import { useEffect, useRef, useState } from 'react';

import type { Automation, Mailbox } from '../../api/records/automations';
import { Badge, Button, Dot } from '../../ui';
import { error_message, useVantrelStore } from '../../store/hooks';
import { automation_status, mailbox_status } from './texts';

/** A copy button that reads "Copied" for 1.5 s. */
export function CopyButton({ text, label }: { text: string; label: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  const copy = () => {
    void navigator.clipboard?.writeText(text).then(
      () => {
        setCopied(true);
        if (timer.current) clearTimeout(timer.current);
        timer.current = setTimeout(() => setCopied(false), 1500);
      },
      () => {},
    );
  };
  return (
    <Button size="sm" aria-label={label} onClick={copy}>
      {copied ? 'Copied' : 'Copy'}
    </Button>
  );
}

export function StatusBadge({ automation }: { automation: Automation }) {
  const s = automation_status(automation);
  return <Badge tone={s.tone}>{s.label}</Badge>;
}

/** "Pause" or "Resume" for an automation whose status allows it; its failure stays beside it. */
export function PauseButton({ automation }: { automation: Automation }) {
  const store = useVantrelStore();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const status = automation_status(automation);
  if (!status.toggle) return null;
  const paused = automation.paused;
  const run = async () => {
    setBusy(true);
    setError(null);
    try {
      await (paused ? store.resumeAutomation(automation.name) : store.pauseAutomation(automation.name));
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <span className="auto-pause">
      <Button
        size="sm"
        variant={paused ? 'primary' : 'secondary'}
        aria-label={`${paused ? 'Resume' : 'Pause'} ${automation.name}`}
        disabled={busy}
        onClick={() => void run()}
      >
        {paused ? 'Resume' : 'Pause'}
      </Button>
      {error && (
        <span className="auto-error" role="alert">
          {error}
        </span>
      )}
    </span>
  );
}

export function MailboxLine({ name, mailboxes }: { name: string; mailboxes: readonly Mailbox[] | null }) {
  if (mailboxes === null) return <span className="auto-mailbox">{`Mailbox “${name}”`}</span>;
  const m = mailboxes.find((x) => x.name === name) ?? null;
  const s = mailbox_status(m);
  return (
    <span className="auto-mailbox" title={s.detail ?? undefined}>
      {s.tone === 'neutral' ? <span className="v-dot" aria-hidden="true" /> : <Dot tone={s.tone} />} {`${m?.address ?? `Mailbox “${name}”`} · ${s.label}`}
      {s.detail && <span className="auto-muted">{` — ${s.detail}`}</span>}
    </span>
  );
}
