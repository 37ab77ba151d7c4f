import { type FormEvent, useCallback, useEffect, useState } from 'react';

import type { Guest, Sharing } from '../../api/records/sharing';
import { Badge, Button, ConfirmDialog, EmptyState, FieldRefusal, Meter, Spinner, type Tone, UserText } from '../../ui';
import { QrImage } from '../../ui/qr/qr-image';
import { money } from '../../model/format';
import { visible_text } from '../../model/text/visible-text';
import type { ApiMethods } from '../../store/client';
import { error_message, useVantrelStore } from '../../store/hooks';
import {
  claude_name_ok,
  claude_text,
  devices_text,
  disk_text,
  gpu_text,
  invite_name_refusal,
  meter_value,
  queue_summary,
  queue_text,
} from './guest-texts';
import '../automations/screen-common.css';
import './guests.css';
import { ErrorLine } from '../../ui/error-line';

interface Invite {
  guest: Guest;
  uri: string;
  expiresAt: string | null;
  terms: string;
}
interface ListReply {
  guests: Guest[];
  sharing?: Sharing | null;
}

type DialogState =
  | { kind: 'invite' }
  | { kind: 'invited'; invite: Invite }
  | { kind: 'new-invite'; invite: Invite }
  | { kind: 'claude'; guest: Guest }
  | { kind: 'revoke'; guest: Guest }
  | { kind: 'wipe'; guest: Guest };

const STATE_TONES: Record<Guest['state'], Tone> = { invited: 'neutral', active: 'success', paused: 'warning', revoked: 'danger' };
const GUEST_OPS = ['listGuests', 'createGuest', 'inviteGuest', 'pauseGuest', 'resumeGuest', 'setGuestClaude', 'revokeGuest', 'wipeGuest', 'setBusy'] as const;

export function GuestsScreen(_props: { taskId?: string | null }) {
  const store = useVantrelStore();
  // The guest calls go through the application's client; a client without them cannot manage guests.
  if (!GUEST_OPS.every((n) => store.offers(n))) return <EmptyState title="Guests are not available" body="This client cannot manage guests." />;
  return <Guests api={store.api} />;
}

function Guests({ api }: { api: ApiMethods }) {
  const [reply, setReply] = useState<ListReply | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [dialog, setDialog] = useState<DialogState | null>(null);
  const [busy, setBusy] = useState(false);
  const [dialogError, setDialogError] = useState<string | null>(null);

  const load = useCallback(async () => {
    try {
      setReply((await api.listGuests()) as ListReply);
      setError(null);
    } catch (e) {
      setError(error_message(e));
    }
  }, [api]);
  useEffect(() => {
    void load();
    const timer = setInterval(() => void load(), 10_000);
    return () => clearInterval(timer);
  }, [load]);

  const act = async (run: () => Promise<unknown>) => {
    setError(null);
    try {
      await run();
      await load();
    } catch (e) {
      setError(error_message(e));
    }
  };
  const open = (d: DialogState) => {
    setDialogError(null);
    setDialog(d);
  };
  const close = () => {
    setDialog(null);
    void load();
  };
  const inDialog = async (run: () => Promise<void>) => {
    setBusy(true);
    setDialogError(null);
    try {
      await run();
    } catch (e) {
      setDialogError(error_message(e));
    } finally {
      setBusy(false);
    }
  };
  const sharing = reply?.sharing ?? null;

  return (
    <div className="screen-page">
      <header className="screen-row" data-vantrel-perch="header">
        <h1>Guests</h1>
        <span className="screen-spacer" />
        {sharing && (
          <Button aria-pressed={sharing.busy} onClick={() => void act(() => api.setBusy({ busy: !sharing.busy }))}>
            {sharing.busy ? 'Busy: no guest work' : 'I’m busy'}
          </Button>
        )}
        <Button variant="primary" onClick={() => open({ kind: 'invite' })}>Invite a friend</Button>
      </header>
      <ErrorLine error={error} className="screen-alert" />
      {sharing && <p className="guests-muted">{queue_summary(sharing)}</p>}
      {reply === null && !error && (
        <p role="status">
          <Spinner /> Loading guests
        </p>
      )}
      {reply && reply.guests.length === 0 && (
        <EmptyState title="No guests yet" body="Invite a friend: their tasks wait behind yours and run off-hours or when you are idle." />
      )}
      {reply?.guests.map((g) => (
        <GuestCard
          key={g.id}
          guest={g}
          onPause={() => void act(() => (g.state === 'paused' ? api.resumeGuest(g.id) : api.pauseGuest(g.id)))}
          onNewInvite={() =>
            void act(async () => {
              const invite = (await api.inviteGuest(g.id)) as Invite;
              open({ kind: 'new-invite', invite });
            })
          }
          onClaude={() => open({ kind: 'claude', guest: g })}
          onRevoke={() => open({ kind: 'revoke', guest: g })}
          onWipe={() => open({ kind: 'wipe', guest: g })}
        />
      ))}
      {dialog?.kind === 'invite' && (
        <InviteDialog
          busy={busy}
          error={dialogError}
          onCancel={close}
          onInvite={(name) =>
            void inDialog(async () => {
              const invite = (await api.createGuest({ name })) as Invite;
              setDialog({ kind: 'invited', invite });
            })
          }
        />
      )}
      {(dialog?.kind === 'invited' || dialog?.kind === 'new-invite') && (
        <InviteShown invite={dialog.invite} first={dialog.kind === 'invited'} onClose={close} />
      )}
      {dialog?.kind === 'claude' && (
        <ClaudeDialog
          guest={dialog.guest}
          busy={busy}
          error={dialogError}
          setError={setDialogError}
          onCancel={() => setDialog(null)}
          onSend={(body) =>
            void inDialog(async () => {
              await api.setGuestClaude(dialog.guest.id, body);
              close();
            })
          }
        />
      )}
      {dialog?.kind === 'revoke' && (
        <ConfirmDialog
          title={`Revoke ${visible_text(dialog.guest.name)}?`}
          message="Their devices are cut off and their tasks cancelled. Their projects stay until you wipe."
          confirmLabel="Revoke now"
          danger
          busy={busy}
          error={dialogError}
          onCancel={() => setDialog(null)}
          onConfirm={() =>
            void inDialog(async () => {
              await api.revokeGuest(dialog.guest.id);
              close();
            })
          }
        />
      )}
      {dialog?.kind === 'wipe' && (
        <ConfirmDialog
          title={`Wipe ${visible_text(dialog.guest.name)}?`}
          message="Revokes them and deletes their projects, secrets and task content for good. The audit log keeps its record."
          confirmLabel="Wipe everything of theirs"
          danger
          busy={busy}
          error={dialogError}
          onCancel={() => setDialog(null)}
          onConfirm={() =>
            void inDialog(async () => {
              await api.wipeGuest(dialog.guest.id);
              close();
            })
          }
        />
      )}
    </div>
  );
}

function GuestCard(props: {
  guest: Guest;
  onPause: () => void;
  onNewInvite: () => void;
  onClaude: () => void;
  onRevoke: () => void;
  onWipe: () => void;
}) {
  const g = props.guest;
  const approver = g.role === 'approver';
  const disk = disk_text(g.quotas);
  return (
    <article className="screen-box guests-card" aria-label={g.name}>
      <div className="screen-row">
        <strong>
          <UserText text={g.name} />
        </strong>
        <Badge tone={STATE_TONES[g.state]}>{g.state}</Badge>
        {approver && <Badge tone="info">approver</Badge>}
        {g.wipedAt && <Badge tone="danger">wiped</Badge>}
        <span className="guests-muted">{devices_text(g.devices)}</span>
      </div>
      {approver ? (
        <p>{`Decides ${(g.approverScope?.actions ?? []).join(', ')} on ${(g.approverScope?.repos ?? []).join(', ')}`}</p>
      ) : (
        <dl className="guests-usage">
          <dt>Tasks today</dt>
          <dd>
            {`${g.usage.tasksStarted} / ${g.quotas.tasksPerDay}`}
            <Meter label={`Tasks today for ${g.name}`} value={meter_value(g.usage.tasksStarted, g.quotas.tasksPerDay)} />
          </dd>
          <dt>GPU time today</dt>
          <dd>
            {gpu_text(g)}
            <Meter label={`GPU time today for ${g.name}`} value={meter_value(g.usage.gpuMs, g.quotas.gpuHoursPerDay * 3_600_000)} />
          </dd>
          <dt>Spend today</dt>
          <dd>{`${money(g.usage.spendUsd)} / ${money(g.quotas.usdPerDay)}`}</dd>
          <dt>Queue</dt>
          <dd>
            {queue_text(g)}
            {g.queue.reason && <div className="guests-muted">{g.queue.reason}</div>}
          </dd>
        </dl>
      )}
      {!approver && disk && <p className="guests-muted">{disk}</p>}
      {!approver && <p className="guests-muted">{claude_text(g.claude.mode)}</p>}
      <div className="screen-row">
        {g.state !== 'revoked' && (
          <>
            <Button size="sm" aria-label={`${g.state === 'paused' ? 'Resume' : 'Pause'} ${g.name}`} onClick={props.onPause}>
              {g.state === 'paused' ? 'Resume' : 'Pause'}
            </Button>
            <Button size="sm" aria-label={`New invite for ${g.name}`} onClick={props.onNewInvite}>New invite</Button>
            {!approver && (
              <Button size="sm" aria-label={g.claude.useOwnerSubscription ? `Stop sharing Claude with ${g.name}` : `Share my Claude with ${g.name}`} onClick={props.onClaude}>
                {g.claude.useOwnerSubscription ? 'Stop sharing Claude' : 'Share my Claude…'}
              </Button>
            )}
            <Button size="sm" variant="danger" aria-label={`Revoke ${g.name}`} onClick={props.onRevoke}>Revoke</Button>
          </>
        )}
        {!g.wipedAt && (
          <Button size="sm" variant="danger" aria-label={`Wipe ${g.name}`} onClick={props.onWipe}>Wipe</Button>
        )}
      </div>
    </article>
  );
}

function InviteDialog({ busy, error, onCancel, onInvite }: { busy: boolean; error: string | null; onCancel: () => void; onInvite: (name: string) => void }) {
  const [name, setName] = useState('');
  const refusal = invite_name_refusal(name);
  const submit = (e?: FormEvent) => {
    e?.preventDefault();
    if (name.trim() && !refusal) onInvite(name.trim());
  };
  return (
    <ConfirmDialog
      title="Invite a friend"
      message="Their tasks run on this machine after yours: in guest hours, or when you have been idle. They get their own projects, secrets and quotas, and never see yours."
      confirmLabel="Make the invite"
      tone="primary"
      busy={busy}
      confirmDisabled={name.trim() === '' || refusal !== null}
      error={error}
      onCancel={onCancel}
      onConfirm={() => submit()}
    >
      <form className="guests-field" onSubmit={submit}>
        <label>
          <span>Their name</span>
          <input
            value={name}
            aria-invalid={refusal !== null}
            aria-describedby={refusal ? 'guests-name-refusal' : undefined}
            onChange={(e) => setName(e.target.value)}
            autoFocus
          />
          <FieldRefusal id="guests-name-refusal" text={refusal} />
        </label>
      </form>
    </ConfirmDialog>
  );
}

function InviteShown({ invite, first, onClose }: { invite: Invite; first: boolean; onClose: () => void }) {
  const name = invite.guest.name;
  const [copied, setCopied] = useState<string | null>(null);
  const copy = () =>
    void navigator.clipboard?.writeText(invite.uri).then(
      () => setCopied('Copied'),
      (e: unknown) => setCopied(`Could not copy: ${error_message(e)}`),
    );
  const until = invite.expiresAt ? new Date(invite.expiresAt).toLocaleString() : '—';
  return (
    <ConfirmDialog
      title={first ? `Invite for ${name}` : `New invite for ${name}`}
      confirmLabel="Done"
      cancelLabel="Close"
      tone="primary"
      onCancel={onClose}
      onConfirm={onClose}
    >
      <div className="guests-invite">
        <QrImage value={invite.uri} label={`Invite QR code for ${name}`} />
        {first && (
          <p>{`They scan this with the Vantrel app, or open the link below on their phone. It works once, until ${until}.`}</p>
        )}
        <div className="screen-row">
          <code className="guests-code">{invite.uri}</code>
          <Button size="sm" onClick={copy}>Copy link</Button>
          {copied && <span role="status" className="guests-muted">{copied}</span>}
        </div>
        {first && (
          <>
            <p>They will be shown, and must accept before joining:</p>
            <blockquote className="guests-terms">{invite.terms}</blockquote>
          </>
        )}
      </div>
    </ConfirmDialog>
  );
}

function ClaudeDialog(props: {
  guest: Guest;
  busy: boolean;
  error: string | null;
  setError: (e: string | null) => void;
  onCancel: () => void;
  onSend: (body: { useOwnerSubscription: boolean; confirmName?: string }) => void;
}) {
  const { guest: g } = props;
  const [typed, setTyped] = useState('');
  if (g.claude.useOwnerSubscription) {
    return (
      <ConfirmDialog
        title={`Stop sharing your Claude with ${g.name}?`}
        message="Their Claude steps go back to their own subscription login, if they have one, or to local models only."
        confirmLabel="Stop sharing"
        tone="primary"
        busy={props.busy}
        error={props.error}
        onCancel={props.onCancel}
        onConfirm={() => props.onSend({ useOwnerSubscription: false })}
      />
    );
  }
  const submit = (e?: FormEvent) => {
    e?.preventDefault();
    if (!claude_name_ok(typed, g.name)) return props.setError(`Type “${g.name}” exactly to confirm`);
    props.onSend({ useOwnerSubscription: true, confirmName: typed });
  };
  return (
    <ConfirmDialog
      title={`Let ${g.name} use my Claude subscription`}
      message="Anthropic's terms limit personal Claude plans (Pro, Max) to the subscriber's own use. Letting a guest use your Claude subscription may break those terms, and your account carries the risk: usage limits, suspension or termination fall on you, not on the guest. Their Claude use counts inside your headroom reserve and every guest Claude call is marked in the audit log. Type the guest's name to confirm."
      confirmLabel="Share my Claude"
      busy={props.busy}
      error={props.error}
      onCancel={props.onCancel}
      onConfirm={() => submit()}
    >
      <form className="guests-field" onSubmit={submit}>
        <label>
          <span>{`Type “${g.name}” to confirm`}</span>
          <input value={typed} onChange={(e) => setTyped(e.target.value)} autoComplete="off" autoFocus />
        </label>
      </form>
    </ConfirmDialog>
  );
}
