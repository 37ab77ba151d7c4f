import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { StoreProvider } from '../../store/hooks';
import { fake_client } from '../../store/fake-client';
import { VantrelStore } from '../../store/store';
import { ChannelsPanel, pairing_text } from './channels-panel';

const AT = '2026-12-16T07:00:00Z';
const MARKER = 'tg-secret-7c1d';

function world() {
  const channels = [
    { id: 'tg', extensionId: 'telegram', label: 'Telegram', bot: '@shop_bot', connected: true, error: null, files: true, buttons: true,
      secrets: [{ name: 'telegram_bot_token', stored: true }], senders: 1, lastMessageAt: AT },
    { id: 'dc', extensionId: 'discord-chat', label: 'Discord', bot: null, connected: false, error: null, files: true, buttons: true,
      secrets: [{ name: 'discord_bot_token', stored: false }], senders: 0, lastMessageAt: null },
  ];
  const senders = [{ channel: 'tg', senderId: '77', name: 'Ana', approver: false, pairedAt: AT, revokedAt: null as string | null }];
  const chats = [{ channel: 'tg', chatId: '-5', kind: 'group', title: 'Team', enabled: false, sessionId: null, updatedAt: AT }];
  const impls: Record<string, (...args: never[]) => unknown> = {
    listChannels: () => ({ channels }),
    listChannelPeople: () => ({ senders, chats }),
    listExtensions: () => ({ extensions: [], pending: [] }),
    createChannelPairing: (channel: string) => ({ channel, code: 'K7Q2XM', expiresAt: AT, instructions: 'Send it to @shop_bot.' }),
    updateChannelSender: (_c: string, id: string, body: { approver: boolean }) => Object.assign(senders.find((s) => s.senderId === id)!, body),
    revokeChannelSender: (_c: string, id: string) => Object.assign(senders.find((s) => s.senderId === id)!, { revokedAt: AT }),
    setSecret: (name: string) => {
      channels.find((c) => c.secrets[0]!.name === name)!.secrets[0]!.stored = true;
      return { name, updatedAt: AT };
    },
  };
  return impls;
}

function mount(impls: Record<string, (...args: never[]) => unknown>) {
  const client = fake_client(impls);
  render(
    <StoreProvider store={new VantrelStore(client)}>
      <ChannelsPanel />
    </StoreProvider>,
  );
  return client;
}

describe('pairing_text', () => {
  it.each([
    ['Send it to @shop_bot.', 'Send it to @shop_bot. It works once, for ten minutes, and only in a direct chat.'],
    ['', 'It works once, for ten minutes, and only in a direct chat.'],
  ])('%j', (instructions, text) => expect(pairing_text({ instructions })).toBe(text));
});

describe('Chat apps panel', () => {
  it('shows each chat app, makes a pairing code, lets a person approve and revokes only after asking', async () => {
    const client = mount(world());
    const tg = await screen.findByRole('region', { name: 'Telegram' });
    within(tg).getByText('connected as @shop_bot');
    within(screen.getByRole('region', { name: 'Discord' })).getByText('not connected');
    within(screen.getByRole('region', { name: 'Slack' })).getByText('not added');
    expect(within(tg).getByLabelText('telegram_bot_token').getAttribute('placeholder')).toBe('stored in the vault');
    within(tg).getByRole('button', { name: 'Replace' });

    fireEvent.click(within(tg).getByRole('button', { name: 'Make a pairing code' }));
    expect((await within(tg).findByRole('status')).textContent).toBe('K7Q2XM — Send it to @shop_bot. It works once, for ten minutes, and only in a direct chat.');

    const ana = within(tg).getByRole('listitem', { name: 'Ana' });
    fireEvent.click(within(ana).getByRole('checkbox', { name: /May approve everyday steps/ }));
    await waitFor(() => expect(within(ana).getByRole('checkbox', { name: /May approve everyday steps/ })).toHaveProperty('checked', true));
    expect(client.calls.find(([n]) => n === 'updateChannelSender')?.[1]).toEqual(['tg', '77', { approver: true }]);
    within(tg).getByRole('checkbox', { name: /Answer in this group/ });

    fireEvent.click(within(ana).getByRole('button', { name: 'Revoke Ana' }));
    within(screen.getByRole('alertdialog')).getByText('Their messages are ignored from now on.');
    fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Revoke' }));
    expect(await within(tg).findByText('Nobody is paired yet.')).toBeTruthy();
  });

  it('saves a bot token into the vault and clears the field; a failure never shows the token', async () => {
    const impls = world();
    const client = mount({
      ...impls,
      setSecret: (name: string, value: string) => {
        if (client.count('setSecret') === 1) throw new Error(`Discord refused the token ${value}`);
        return (impls.setSecret as (n: string) => unknown)(name);
      },
    });
    const dc = await screen.findByRole('region', { name: 'Discord' });
    const field = within(dc).getByLabelText('discord_bot_token') as HTMLInputElement;
    expect([field.type, field.getAttribute('autocomplete'), field.placeholder]).toEqual(['password', 'new-password', 'paste it here']);
    fireEvent.change(field, { target: { value: MARKER } });
    fireEvent.click(within(dc).getByRole('button', { name: 'Save' }));
    expect((await within(dc).findByRole('alert')).textContent).toBe('Discord refused the token [redacted]');
    fireEvent.click(within(dc).getByRole('button', { name: 'Save' }));
    await within(dc).findByRole('button', { name: 'Replace' });
    expect((within(dc).getByLabelText('discord_bot_token') as HTMLInputElement).value).toBe('');
    expect(document.body.innerHTML).not.toContain(MARKER);
    expect(client.calls.filter(([n]) => n === 'setSecret').map(([, a]) => a[0])).toEqual(['discord_bot_token', 'discord_bot_token']);
  });

  it('shows a failing read in place', async () => {
    mount({ ...world(), listChannelPeople: () => { throw new Error('channel store is busy'); } });
    expect((await screen.findByRole('alert')).textContent).toBe('Could not read the channels: channel store is busy');
  });
});
