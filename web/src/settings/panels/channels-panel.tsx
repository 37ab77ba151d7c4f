import { useState } from 'react';

import type { Channel, ChannelChat, ChannelPairing, ChannelSender, PendingExtension } from '../../api/records/extensions';
import { CHAT_CHANNELS } from '../../model/settings-texts';
import { check_api_key } from '../../model/validators';
import { Badge, Button, SecretField, useSecret } from '../../ui';
import { PendingInstalls } from './extensions-panel';
import { useConfirm } from './panel-frame';
import { PanelError, ReadState, useBusy, usePanelRead } from './panel-frame';
import './reach-panels.css';
import type { ApiMethods } from '../../store/client';
import { useApi, useOffers } from '../../store/hooks';

type Act = (name: string, action: () => Promise<unknown>) => Promise<unknown>;
type Known = (typeof CHAT_CHANNELS)[number];

interface ChannelsData {
  channels: Channel[];
  senders: ChannelSender[];
  chats: ChannelChat[];
  pending: PendingExtension[];
}

/** The installed channel of a known chat app, matched by its extension. */
export const channel_of = (known: Pick<Known, 'id' | 'extension'>, channels: readonly Channel[]) =>
  channels.find((c) => c.extensionId === known.extension) ?? channels.find((c) => c.id === known.id) ?? null;

export function pairing_text(p: Pick<ChannelPairing, 'instructions'>): string {
  const how = p.instructions.trim().replace(/\.$/, '');
  return `${how ? `${how}. ` : ''}It works once, for ten minutes, and only in a direct chat.`;
}

export function ChannelsPanel() {
  const api = useApi();
  const has = useOffers();
  const read = usePanelRead<ChannelsData>(async () => {
    const [ch, people, ext] = await Promise.all([
      api.listChannels(),
      api.listChannelPeople(),
      has('listExtensions') ? api.listExtensions() : Promise.resolve({ pending: [] }),
    ]);
    return { channels: ch.channels, senders: people.senders, chats: people.chats, pending: ext.pending };
  });
  const busy = useBusy();
  const { confirm, dialog } = useConfirm();
  const disabled = busy.busy !== null;
  const act: Act = (name, action) =>
    busy.run(name, async () => {
      await action();
      await read.reload();
    });
  const data = read.data;
  const chatExtensions = new Set<string>(CHAT_CHANNELS.map((c) => c.extension));
  return (
    <div className="settings-stack">
      <h4 className="settings-panel__heading">Channels</h4>
      <p className="settings-panel__muted">
        Message your agent from a chat app. Only people you pair with a one-time code are heard; everyone else gets one polite refusal. Approvals stay in the app or on your
        phone unless you allow a person to approve everyday steps from a direct chat, and never high-risk ones.
      </p>
      <ReadState read={read} things="channels" />
      {data && (
        <>
          <PendingInstalls
            pending={data.pending.filter((p) => chatExtensions.has(p.extensionId))}
            disabled={disabled}
            onDecide={(op, id) => void act(`${op}:${id}`, () => api[op](id))}
          />
          {CHAT_CHANNELS.map((known) => (
            <ChannelCard
              key={known.id}
              known={known}
              channel={channel_of(known, data.channels)}
              data={data}
              disabled={disabled}
              canInstall={has('installExtension')}
              act={act}
              api={api}
              confirm={confirm}
            />
          ))}
        </>
      )}
      <PanelError error={busy.error} />
      {dialog}
    </div>
  );
}

interface CardProps {
  known: Known;
  channel: Channel | null;
  data: ChannelsData;
  disabled: boolean;
  canInstall: boolean;
  act: Act;
  api: ApiMethods;
  confirm: ReturnType<typeof useConfirm>['confirm'];
}

function ChannelCard({ known, channel, data, disabled, canInstall, act, api, confirm }: CardProps) {
  const [pairing, setPairing] = useState<ChannelPairing | null>(null);
  if (!channel) {
    return (
      <section className="settings-panel__item" aria-label={known.label}>
        <span className="settings-panel__row">
          <strong className="reach-panel__grow">{known.label}</strong>
          <Badge tone="neutral">not added</Badge>
        </span>
        {canInstall && (
          <span className="settings-panel__row">
            <Button size="sm" disabled={disabled} onClick={() => void act(`add:${known.id}`, () => api.installExtension({ spec: `index:${known.extension}` }))}>
              Add {known.label}
            </Button>
          </span>
        )}
      </section>
    );
  }
  const people = data.senders.filter((s) => s.channel === channel.id && !s.revokedAt);
  const groups = data.chats.filter((c) => c.channel === channel.id && c.kind === 'group');
  return (
    <section className="settings-panel__item" aria-label={known.label}>
      <span className="settings-panel__row">
        <strong className="reach-panel__grow">{known.label}</strong>
        <Badge tone={channel.connected ? 'success' : 'warning'}>{channel.connected ? `connected${channel.bot ? ` as ${channel.bot}` : ''}` : 'not connected'}</Badge>
      </span>
      {channel.error && <p className="settings-panel__error">{channel.error}</p>}
      {channel.secrets.map((s) => (
        <SecretRow key={s.name} name={s.name} stored={s.stored} hint={known.hint} disabled={disabled} act={act} api={api} />
      ))}
      <span className="settings-panel__row">
        <Button
          size="sm"
          disabled={disabled}
          onClick={() => void act(`pair:${channel.id}`, async () => setPairing(await api.createChannelPairing(channel.id)))}
        >
          Make a pairing code
        </Button>
      </span>
      {pairing && (
        <p role="status">
          <span className="settings-panel__code">{pairing.code}</span> — {pairing_text(pairing)}
        </p>
      )}
      <section className="settings-stack" aria-label={`Paired people on ${known.label}`}>
        <h4 className="settings-panel__heading">Paired people</h4>
        {people.length === 0 ? (
          <p className="settings-panel__muted">Nobody is paired yet.</p>
        ) : (
          <ul className="settings-panel__list">
            {people.map((p) => (
              <li key={p.senderId} className="reach-panel__note" aria-label={p.name}>
                <span className="settings-panel__row">
                  <strong className="reach-panel__grow">{p.name}</strong>
                  <span className="settings-panel__muted">Paired {new Date(p.pairedAt).toLocaleDateString()}</span>
                  <Button
                    size="sm"
                    aria-label={`Revoke ${p.name}`}
                    disabled={disabled}
                    onClick={() =>
                      confirm({
                        title: `Revoke ${p.name}?`,
                        message: 'Their messages are ignored from now on.',
                        confirm: 'Revoke',
                        run: () => act(`revoke:${p.senderId}`, () => api.revokeChannelSender(p.channel, p.senderId)),
                      })
                    }
                  >
                    Revoke
                  </Button>
                </span>
                <label className="settings-check">
                  <input
                    type="checkbox"
                    checked={p.approver}
                    disabled={disabled}
                    onChange={(e) => void act(`approver:${p.senderId}`, () => api.updateChannelSender(p.channel, p.senderId, { approver: e.target.checked }))}
                  />
                  <span className="settings-check__label">May approve everyday steps from a direct chat (never high-risk actions, merges or deploys)</span>
                </label>
              </li>
            ))}
          </ul>
        )}
      </section>
      {groups.length > 0 && (
        <section className="settings-stack" aria-label={`Group chats on ${known.label}`}>
          <h4 className="settings-panel__heading">Group chats</h4>
          <ul className="settings-panel__list">
            {groups.map((c) => (
              <li key={c.chatId}>
                <strong>{c.title ?? c.chatId}</strong>
                <label className="settings-check">
                  <input
                    type="checkbox"
                    checked={c.enabled}
                    disabled={disabled}
                    onChange={(e) => void act(`chat:${c.chatId}`, () => api.updateChannelChat(c.channel, c.chatId, { enabled: e.target.checked }))}
                  />
                  <span className="settings-check__label">Answer in this group (paired people only; files are never sent into a group)</span>
                </label>
              </li>
            ))}
          </ul>
        </section>
      )}
    </section>
  );
}

function SecretRow({ name, stored, hint, disabled, act, api }: { name: string; stored: boolean; hint: string; disabled: boolean; act: Act; api: ApiMethods }) {
  const secret = useSecret();
  const [failed, setFailed] = useState<string | null>(null);
  const refusal = check_api_key(secret.value, 'token');
  const save = () =>
    void act(`secret:${name}`, async () => {
      setFailed(null);
      try {
        await secret.submit((value) => api.setSecret(name, value));
      } catch (e) {
        setFailed(e instanceof Error ? e.message : String(e));
      }
    });
  return (
    <form
      className="settings-panel__row reach-panel__add"
      aria-label={`Secret ${name}`}
      onSubmit={(e) => {
        e.preventDefault();
        if (secret.value.trim() && refusal === null) save();
      }}
    >
      <SecretField
        label={name}
        value={secret.value}
        onChange={secret.set}
        placeholder={stored ? 'stored in the vault' : 'paste it here'}
        hint={stored ? undefined : hint}
        error={failed}
        refusal={refusal}
        disabled={disabled}
      />
      <Button size="sm" type="submit" disabled={disabled || secret.value.trim() === '' || refusal !== null}>
        {stored ? 'Replace' : 'Save'}
      </Button>
    </form>
  );
}
