// Chat apps' group chats and the phone path: a pairing code whose phone shows
// up among the paired devices a few polls later, and a phone path saved with
// its listener and checked line by line. Devices and the relay live in the
// sharing area's records; this module only adds to them.
import { randomBytes } from 'node:crypto';

import { fail } from './fail.mjs';

// Polls of the device list after a code is made until its phone is paired.
export const PAIRING_POLLS = 3;

function seed() {
  return { pairing: null };
}

// "host:port" of a listen address, or null when it is not one.
function listenAddress(bind) {
  const m = /^(\[[0-9a-f:]+\]|[\w.-]+):(\d{1,5})$/i.exec(bind ?? '');
  const port = m ? Number(m[2]) : NaN;
  return m && port >= 1 && port <= 65535 ? { host: m[1], port } : null;
}

function relayChecks(relay) {
  if (relay.mode === 'off') {
    return [{ id: 'relay.mode', title: 'Phone path', status: 'fail', detail: 'No phone path is set up', fix: 'Choose how your phone reaches this machine, then save.' }];
  }
  const url = relay.phoneUrl ?? '';
  const checks = [
    relay.listener?.listening
      ? { id: 'relay.listener', title: 'Listener', status: 'ok', detail: `Listening on ${relay.listener.host}:${relay.listener.port}`, fix: null }
      : { id: 'relay.listener', title: 'Listener', status: 'fail', detail: relay.listener?.error ?? 'Not listening', fix: 'Restart the Supervisor after saving.' },
  ];
  if (!url) checks.push({ id: 'relay.url', title: 'Phone address', status: 'fail', detail: 'No address for phones', fix: 'Enter the address phones use.' });
  else if (url.startsWith('https://')) checks.push({ id: 'relay.url', title: 'Phone address', status: 'ok', detail: `Phones use ${url}`, fix: null });
  else checks.push({ id: 'relay.url', title: 'Phone address', status: 'warn', detail: `${url} is not https`, fix: 'Phones only trust an https address outside your LAN.' });
  return checks;
}

function handlers({ world, data, now, later }) {
  const d = () => data('channels');
  const sharing = () => data('sharing');
  const extensions = () => data('extensions');
  return {
    updateChannelChat: ({ params, body }) => {
      const chat = extensions().chats.find((c) => c.channel === params.channel && c.chatId === params.chatId);
      if (!chat) throw fail.missing('chat', params.chatId);
      chat.enabled = body.enabled;
      chat.updatedAt = now();
      world.changed();
      return chat;
    },
    createPairing: () => {
      const relay = sharing().relay;
      if (relay.mode === 'off') throw fail.conflict('No phone path is set up: choose one under Phone first');
      const uri = `vantrel://pair?relay=${encodeURIComponent(relay.phoneUrl ?? '')}&once=${randomBytes(12).toString('hex')}`;
      d().pairing = { uri, polls: 0 };
      world.changed();
      return { uri, supervisorId: 'standin', relay: relay.phoneUrl ?? '', expiresAt: later(10 * 60_000), mode: relay.mode, warnings: [] };
    },
    // The phone that scanned the newest code turns up after a few polls.
    listDevices: () => {
      const p = d().pairing;
      if (p && (p.polls += 1) >= PAIRING_POLLS) {
        sharing().devices.push({ id: world.nextId('device'), name: 'iPhone 16', pairedAt: now(), lastSeenAt: now(), revokedAt: null, push: true,
          highRiskApprovals: false, kind: 'phone' });
        d().pairing = null;
      }
      if (p) world.changed();
      return { devices: sharing().devices };
    },
    setRelay: ({ body }) => {
      const listen = body.bind ? listenAddress(body.bind) : null;
      if (body.bind && !listen) throw fail.invalid(`Listen on: "${body.bind}" should look like host:port`);
      const old = sharing().relay;
      sharing().relay = {
        ...old,
        mode: body.mode,
        phoneUrl: body.mode === 'off' ? null : (body.url ?? old.phoneUrl),
        listener: body.mode === 'off' ? null : listen ? { ...listen, listening: true, error: null } : old.listener,
      };
      world.changed();
      return { restartRequired: true, warnings: [], setup: [] };
    },
    checkRelay: () => ({ checks: relayChecks(sharing().relay) }),
  };
}

export default { name: 'channels', seed, handlers };
