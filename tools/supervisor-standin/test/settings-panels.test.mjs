// The stand-in behind the memory, extensions, chat apps and phone panels:
// proposals a Claude Code import offers once, notifiers and chat apps that
// wait for approval, bot tokens noted by name, and a phone that pairs a few
// polls after its code.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { PAIRING_POLLS } from '../lib/areas/channels.mjs';
import { openWorld } from './inprocess.mjs';

const contract = await loadContract();

describe('settings panels in the demo world', () => {
  let w;
  before(() => {
    w = openWorld(contract, 'demo');
  });
  after(() => w.close());

  test('memory: a flagged proposal and a stale how-to are seeded; an import proposes each note once', () => {
    const { pending } = w.call('listMemory').json;
    assert.ok(pending.some((p) => p.flags.length > 0 && p.chatId), 'no flagged proposal from a chat');
    assert.ok(w.call('listHowtos').json.howtos.some((h) => h.stale), 'no stale how-to');
    assert.deepEqual(w.call('importClaudeMemory').json, { proposed: 2, alreadyKnown: 0, skipped: 0 });
    assert.deepEqual(w.call('importClaudeMemory').json, { proposed: 0, alreadyKnown: 2, skipped: 0 });
    assert.equal(w.call('listMemory').json.pending.length, pending.length + 2);
    assert.equal(w.call('moveHowtoToSkills', { params: { slug: 'nope' } }).status, 404);
  });

  test('extensions: a notifier waits with its webhook secret, then is installed and can be switched off', () => {
    const { pending } = w.call('installExtension', { body: { spec: 'npm:@vantrel/notify-slack' } }).json;
    assert.deepEqual([pending.extensionId, pending.requested.secrets, pending.requested.network], ['notify-slack', ['slack_webhook_url'], []]);
    const installed = w.call('approveExtension', { params: { id: pending.id } }).json;
    assert.equal(installed.source.name, '@vantrel/notify-slack');
    const off = w.call('setExtensionEnabled', { params: { id: 'notify-slack' }, body: { scope: 'global', enabled: false } }).json;
    assert.equal(off.enablement.global, false);
    assert.ok(!w.call('listExtensions').json.pending.some((p) => p.id === pending.id));
  });

  test('MCP servers: only one attached with Vantrel is detached here', () => {
    w.world.data.areas.extensions.servers.push({ ...w.world.data.areas.extensions.servers[0], name: 'from-ext', origin: 'extension' });
    assert.equal(w.call('removeMcpServer', { params: { name: 'from-ext' } }).status, 409);
    assert.equal(w.call('removeMcpServer', { params: { name: 'docs-search' } }).status, 200);
    const names = w.call('listMcpServers').json.servers.map((s) => s.name);
    assert.ok(names.includes('from-ext') && !names.includes('docs-search'), names.join(', '));
  });

  test('chat apps: an approved app adds its channel; a stored token and a group switch show in the lists', () => {
    const { pending } = w.call('installExtension', { body: { spec: 'index:discord-chat' } }).json;
    w.call('approveExtension', { params: { id: pending.id } });
    const discord = () => w.call('listChannels').json.channels.find((c) => c.extensionId === 'discord-chat');
    assert.deepEqual([discord().connected, discord().secrets], [false, [{ name: 'discord_bot_token', stored: false }]]);
    w.call('setSecret', { params: { name: 'discord_bot_token' }, body: { value: 'bot-token-marker' } });
    assert.deepEqual([discord().secrets[0].stored, discord().connected], [true, true]);
    assert.ok(!JSON.stringify(w.world.data).includes('bot-token-marker'), 'the token reached the world');
    const chat = w.call('listChannelPeople').json.chats[0];
    assert.equal(w.call('updateChannelChat', { params: { channel: chat.channel, chatId: chat.chatId }, body: { enabled: true } }).json.enabled, true);
    assert.equal(w.call('listChannelPeople').json.chats[0].enabled, true);
  });

  test('phone: a new phone appears a few polls after its code; a bad listen address and pairing without a path are refused', () => {
    const before = w.call('listDevices').json.devices.length;
    const pairing = w.call('createPairing').json;
    assert.match(pairing.uri, /^vantrel:\/\/pair\?/);
    const counts = Array.from({ length: PAIRING_POLLS }, () => w.call('listDevices').json.devices.length);
    assert.deepEqual(counts, [...Array(PAIRING_POLLS - 1).fill(before), before + 1]);
    assert.equal(w.call('listDevices').json.devices.length, before + 1, 'a second phone paired from one code');

    assert.equal(w.call('setRelay', { body: { mode: 'vpn', url: 'http://100.101.102.103:8790', bind: 'not an address' } }).status, 400);
    w.call('setRelay', { body: { mode: 'vpn', url: 'http://100.101.102.103:8790', bind: '100.101.102.103:8790' } });
    const relay = w.call('getRelay').json;
    assert.deepEqual([relay.mode, relay.listener.host, relay.listener.port], ['vpn', '100.101.102.103', 8790]);
    assert.deepEqual(w.call('checkRelay').json.checks.map((c) => c.status), ['ok', 'warn']);
    w.call('setRelay', { body: { mode: 'off' } });
    assert.equal(w.call('createPairing').status, 409);
    assert.equal(w.call('checkRelay').json.checks[0].status, 'fail');
  });
});
