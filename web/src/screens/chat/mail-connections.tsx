import { useCallback, useEffect, useId, useRef, useState } from 'react';
import type { ChatConnections } from '../../api/records/chat';
import type { Mailbox } from '../../api/records/automations';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { trap_tab } from '../../ui';
import { ErrorLine } from '../../ui/error-line';

export interface MailConnectionsProps {
  /** null for a new chat, whose accounts go with its first message */
  chatId: string | null;
  pending: readonly string[];
  onPending: (accounts: string[]) => void;
}

const NEW_CHAT_INTRO = 'Search and read this mailbox, and write drafts. Sending always asks you.';

/** A new chat's connections: one per mailbox, on when it is among the pending accounts. */
export function new_chat_connections(mailboxes: readonly Mailbox[], pending: readonly string[]): ChatConnections {
  return {
    available: true,
    reason: null,
    noAccounts: mailboxes.length === 0,
    intro: NEW_CHAT_INTRO,
    accounts: mailboxes.map((m) => {
      const on = pending.includes(m.name);
      return { account: m.name, address: m.address, provider: m.auth === 'oauth' ? 'google' : 'imap', on, state: on ? 'on' : 'off', note: null };
    }),
    ask: null,
  };
}

export function mail_chip_text(connections: ChatConnections | null): string {
  if (connections?.noAccounts) return 'Mail: none connected';
  const on = connections?.accounts.filter((a) => a.on).length ?? 0;
  return on > 0 ? `Mail · ${on}` : 'Mail';
}

/** Which mail accounts a chat may use: a chip and its pop-up. */
export function MailConnections({ chatId, pending, onPending }: MailConnectionsProps) {
  const store = useVantrelStore();
  const mailboxes = useStoreSelector((s) => s.mailboxes);
  const [open, setOpen] = useState(false);
  const [round, setRound] = useState(0);
  const [held, setHeld] = useState<ChatConnections | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const chip = useRef<HTMLButtonElement>(null);
  const pop = useRef<HTMLDivElement>(null);
  const popId = useId();

  useEffect(() => {
    if (chatId === null && mailboxes === null) store.loadMailboxes().catch(() => {});
  }, [chatId, mailboxes, store]);
  const read = useKeyedQuery(chatId === null ? null : `chat-connections:${chatId}:${round}`, async (s) => s.api.getChatConnections(chatId ?? ''));
  useEffect(() => setHeld(null), [read.data]);
  const connections = chatId === null ? (mailboxes === null ? null : new_chat_connections(mailboxes, pending)) : (held ?? read.data);

  const toggle = useCallback((next: boolean) => {
    setOpen(next);
    setRound((r) => r + 1);
    if (!next) chip.current?.focus();
  }, []);

  useEffect(() => {
    if (!open) return;
    pop.current?.focus();
    const outside = (e: PointerEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) toggle(false);
    };
    document.addEventListener('pointerdown', outside);
    return () => document.removeEventListener('pointerdown', outside);
  }, [open, toggle]);

  const change = async (body: { account: string; on?: boolean; cloud?: 'allow' | 'deny' }) => {
    if (chatId === null) {
      if (body.on === undefined) return;
      onPending(body.on ? [...pending.filter((a) => a !== body.account), body.account] : pending.filter((a) => a !== body.account));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      setHeld(await store.api.setChatConnection(chatId, body));
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };

  const text = mail_chip_text(connections);
  return (
    <div className="chat-mail" ref={box}>
      <button
        ref={chip}
        type="button"
        className="chat-chip"
        aria-label={`Connections. ${text}`}
        title="Which of your mail accounts this chat may use"
        aria-expanded={open}
        aria-controls={open ? popId : undefined}
        onClick={() => toggle(!open)}
      >
        {text}
      </button>
      {open && (
        <div
          ref={pop}
          tabIndex={-1}
          id={popId}
          className="chat-pop chat-mail__pop"
          role="dialog"
          aria-label="Connections"
          onKeyDown={(e) => {
            if (e.key === 'Escape') {
              e.preventDefault();
              e.stopPropagation();
              toggle(false);
            } else trap_tab(e, e.currentTarget);
          }}
        >
          <h4 className="chat-pop__title">Connections for this chat</h4>
          {!connections ? (
            <p>{read.error ?? 'Reading your accounts…'}</p>
          ) : connections.noAccounts ? (
            <p>
              No mail account is connected yet. <a href="#/automations">Add one under Automations › Mailboxes</a>
            </p>
          ) : (
            <>
              {!connections.available && connections.reason && <p className="chat-mail__reason">{connections.reason}</p>}
              <ul className="chat-mail__accounts">
                {connections.accounts.map((a) => (
                  <li key={a.account}>
                    <label className="chat-mail__account">
                      <input
                        type="checkbox"
                        role="switch"
                        aria-label={`Mail account ${a.account}`}
                        checked={a.on}
                        disabled={busy || a.state === 'blocked'}
                        onChange={(e) => void change({ account: a.account, on: e.target.checked })}
                      />
                      <span className="chat-mail__name">{a.account}</span>
                      <span className="chat-mail__address">{a.address}</span>
                    </label>
                    {a.note && <p className="chat-mail__note">{a.note}</p>}
                  </li>
                ))}
              </ul>
              {connections.available && connections.accounts.length > 0 && connections.intro && <p className="chat-mail__intro">{connections.intro}</p>}
              {connections.ask && (
                <div className="chat-mail__ask" role="group" aria-label={connections.ask.question}>
                  <p>{connections.ask.question}</p>
                  <button type="button" className="v-btn v-btn--primary v-btn--sm" disabled={busy} onClick={() => void change({ account: connections.ask!.account, cloud: 'allow' })}>
                    Allow for this chat
                  </button>
                  <button type="button" className="v-btn v-btn--ghost v-btn--sm" disabled={busy} onClick={() => void change({ account: connections.ask!.account, cloud: 'deny' })}>
                    Don’t allow
                  </button>
                </div>
              )}
            </>
          )}
          <ErrorLine error={error} className="chat-mail__error" />
        </div>
      )}
    </div>
  );
}
