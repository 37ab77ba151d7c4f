// Extensions, chat channels and mailboxes: one installed extension and one
// waiting for its permissions to be approved, a chat channel with a paired
// person, and two mailboxes (one signs in with OAuth: pending until its second
// poll, and a finish whose state does not match is refused).
import { randomBytes } from 'node:crypto';

import { fail } from './fail.mjs';

const PERMISSIONS = { network: ['api.example.invalid'], files: { read: [], write: [] }, secrets: ['EXAMPLE_TOKEN'], supervisorApis: [] };
const NO_PERMISSIONS = { network: [], files: { read: [], write: [] }, secrets: [], supervisorApis: [] };
const NOTIFIER_SECRETS = { slack: 'slack_webhook_url', discord: 'discord_webhook_url', teams: 'teams_webhook_url', ntfy: 'ntfy_url' };
// Chat apps by their extension: approving one adds its channel, not connected until its secrets are stored.
const CHAT_APPS = {
  telegram: { id: 'telegram', label: 'Telegram', secrets: ['telegram_bot_token'] },
  'discord-chat': { id: 'discord', label: 'Discord', secrets: ['discord_bot_token'] },
  'slack-chat': { id: 'slack', label: 'Slack', secrets: ['slack_bot_token', 'slack_app_token'] },
};
const CONTRIBUTES = { points: ['tool'], mcpServers: [], nativeTools: [], skills: 0, commands: 0, agents: 0, hooks: 0, code: [] };

function seed(world) {
  const at = world.now();
  const base = { version: '1.2.0', description: 'Looks up orders in the shop', format: 'vantrel', resolved: 'index:order-lookup@1.2.0',
    integrity: 'sha256-standin', contributes: CONTRIBUTES, report: [] };
  return {
    installed: [{ ...base, extensionId: 'order-lookup', displayName: 'Order lookup', source: { kind: 'index', name: 'order-lookup', version: '1.2.0' },
      tools: [{ name: 'find_order', summary: 'Find an order by number', risk: 'low', needsNetwork: true, runsIn: 'sandbox', enabled: true }],
      permissions: PERMISSIONS, enablement: { global: true, repos: {}, guests: {} }, installedAt: at, updatedAt: at }],
    pending: [{ ...base, id: 'pending-1', extensionId: 'shipping-rates', version: '0.3.0', displayName: 'Shipping rates',
      description: 'Quotes shipping for a parcel', source: { kind: 'git', url: 'https://git.example.invalid/shipping-rates.git', ref: 'v0.3.0' },
      requested: { ...PERMISSIONS, network: ['rates.example.invalid'] }, added: { ...PERMISSIONS, network: ['rates.example.invalid'] },
      replaces: null, repo: null, createdAt: at }],
    channels: [{ id: 'chat-bot', extensionId: 'telegram', label: 'Telegram', bot: '@storefront_bot', connected: true, error: null, files: true,
      buttons: true, secrets: [{ name: 'telegram_bot_token', stored: true }], senders: 1, lastMessageAt: at }],
    senders: [{ channel: 'chat-bot', senderId: '1001', name: 'Owner phone', approver: true, pairedAt: at, revokedAt: null }],
    chats: [{ channel: 'chat-bot', chatId: '-42', kind: 'group', title: 'Team', enabled: false, sessionId: null, updatedAt: at }],
    mailboxes: [
      { name: 'support', address: 'support@example.invalid', imapHost: 'imap.example.invalid', smtpHost: 'smtp.example.invalid',
        connected: true, folders: [{ folder: 'INBOX', connected: true, idle: true, lastCheckAt: at, error: null }], automations: [],
        auth: 'password', oauth: null },
      { name: 'owner', address: 'owner@example.invalid', imapHost: 'imap.gmail.example.invalid', smtpHost: 'smtp.gmail.example.invalid',
        connected: false, folders: [], automations: [], auth: 'oauth',
        oauth: { provider: 'google', clientId: 'standin-client', signedIn: false, account: null, scopes: [], accessTokenExpiresAt: null,
          refreshable: false, signedInAt: null, lastRefreshAt: null, lastError: null } },
    ],
    signIns: [],
    // Which mailboxes have a password in the vault; never the password.
    passwords: { support: 'set' },
    servers: [{ name: 'docs-search', repo: null, origin: 'vantrel', extensionId: null, transport: 'http',
      target: 'https://mcp.example.invalid/docs', hosts: ['mcp.example.invalid'], secrets: [], enabled: true, note: null, auth: 'needs_login' }],
    mcpLogins: [],
  };
}

// A state that names one sign-in, and whether an address the browser ended on carries it.
function stateMatches(redirectUrl, state) {
  try {
    return new URL(redirectUrl).searchParams.get('state') === state;
  } catch {
    return false;
  }
}

function handlers({ world, data, emit, now, later, keep }) {
  const d = () => {
    const area = data('extensions');
    area.passwords ??= {};
    area.servers ??= [];
    area.mcpLogins ??= [];
    return area;
  };
  const server = (name) => d().servers.find((x) => x.name === name) ?? (() => { throw fail.missing('MCP server', name); })();
  const mcpLogin = (params) => {
    server(params.name);
    const l = d().mcpLogins.find((x) => x.id === params.login && x.server === params.name);
    if (!l) throw fail.missing('login', params.login);
    return l;
  };
  const loggedIn = (l) => {
    l.state = 'logged_in';
    server(l.server).auth = 'logged_in';
  };
  const extEvent = (extensionId, version, change, pendingId = null) => emit('extension.changed', { extensionId, version, change, pendingId, by: 'owner' });
  const pendingOf = (id) => d().pending.find((p) => p.id === id) ?? (() => { throw fail.missing('pending extension', id); })();
  const mailbox = (name) => d().mailboxes.find((m) => m.name === name) ?? (() => { throw fail.missing('mailbox', name); })();
  const signInReply = ({ polls: _p, secretState: _s, ...s }) => s;
  const signedIn = (s) => {
    const m = mailbox(s.mailbox);
    s.state = 'signed_in';
    s.account = m.address;
    m.connected = true;
    if (m.oauth) Object.assign(m.oauth, { signedIn: true, account: m.address, refreshable: true, signedInAt: now() });
  };
  const sender = (params) => d().senders.find((s) => s.channel === params.channel && s.senderId === params.senderId)
    ?? (() => { throw fail.missing('paired person', params.senderId); })();
  return {
    listExtensions: () => ({ extensions: d().installed, pending: d().pending }),
    installExtension: ({ body }) => {
      const name = body.spec.split(/[/@:]/).filter(Boolean).pop() ?? 'extension';
      // A built-in notifier asks for its webhook from the vault and nothing else.
      const notifier = /^npm:@vantrel\/notify-([a-z]+)$/.exec(body.spec)?.[1];
      const asks = notifier ? { ...NO_PERMISSIONS, secrets: [NOTIFIER_SECRETS[notifier] ?? `${notifier}_url`] } : { ...PERMISSIONS, network: [] };
      const p = { version: '0.1.0', description: null, format: 'vantrel', resolved: body.spec, integrity: 'sha256-standin', report: [],
        contributes: notifier ? { ...CONTRIBUTES, points: ['notifier'] } : CONTRIBUTES,
        id: world.nextId('pending'), extensionId: name, displayName: name, requested: asks, added: asks, replaces: null,
        source: notifier ? { kind: 'npm', name: `@vantrel/notify-${notifier}`, version: '0.1.0' } : { kind: 'path', path: body.spec },
        repo: body.repo ?? null, createdAt: now() };
      d().pending.push(p);
      world.changed();
      extEvent(p.extensionId, p.version, 'pending', p.id);
      return { pending: p, extension: null };
    },
    approveExtension: ({ params }) => {
      const p = pendingOf(params.id);
      const { id: _id, requested, added: _added, replaces: _r, repo: _repo, createdAt, ...rest } = p;
      const installed = { ...rest, tools: [], permissions: requested, enablement: { global: true, repos: {}, guests: {} }, installedAt: now(), updatedAt: now() };
      d().pending = d().pending.filter((x) => x.id !== p.id);
      d().installed = [...d().installed.filter((x) => x.extensionId !== installed.extensionId), installed];
      const app = CHAT_APPS[installed.extensionId];
      if (app && !d().channels.some((c) => c.extensionId === installed.extensionId)) {
        d().channels.push({ id: app.id, extensionId: installed.extensionId, label: app.label, bot: null, connected: false, error: null, files: true,
          buttons: true, secrets: app.secrets.map((name) => ({ name, stored: false })), senders: 0, lastMessageAt: null });
      }
      world.changed();
      extEvent(installed.extensionId, installed.version, 'installed');
      return installed;
    },
    rejectExtension: ({ params }) => {
      const p = pendingOf(params.id);
      d().pending = d().pending.filter((x) => x.id !== p.id);
      world.changed();
      extEvent(p.extensionId, p.version, 'rejected', p.id);
      return { ok: true };
    },
    removeExtension: ({ params }) => {
      const e = d().installed.find((x) => x.extensionId === params.id);
      if (!e) throw fail.missing('extension', params.id);
      d().installed = d().installed.filter((x) => x !== e);
      world.changed();
      extEvent(e.extensionId, e.version, 'removed');
      return { ok: true };
    },
    setExtensionEnabled: ({ params, body }) => {
      const e = d().installed.find((x) => x.extensionId === params.id) ?? (() => { throw fail.missing('extension', params.id); })();
      if (body.scope === 'global') e.enablement.global = body.enabled;
      else if (body.scope === 'repo') e.enablement.repos[body.name] = body.enabled;
      else e.enablement.guests[body.name] = body.enabled;
      e.updatedAt = now();
      world.changed();
      return e;
    },
    // The stand-in's packages never change upstream: a check finds nothing new.
    updateExtension: ({ params }) => {
      const e = d().installed.find((x) => x.extensionId === params.id) ?? (() => { throw fail.missing('extension', params.id); })();
      return { pending: null, extension: e };
    },
    removeMcpServer: ({ params }) => {
      const x = server(params.name);
      if (x.origin !== 'vantrel') throw fail.conflict(`${x.name} comes from ${x.origin === 'extension' ? 'an extension' : x.origin}; remove it there`);
      d().servers = d().servers.filter((y) => y !== x);
      world.changed();
      return { ok: true };
    },
    startMcpLogin: ({ params }) => {
      const x = server(params.name);
      if (x.transport === 'stdio') throw fail.invalid('Only an HTTP MCP server signs in');
      const l = { id: world.nextId('login'), server: x.name, state: 'pending', polls: 0, secretState: world.nextId('state'), url: '',
        redirectUri: 'http://127.0.0.1:0/mcp/callback', authorizationServer: 'https://auth.example.invalid', expiresAt: later(10 * 60_000), error: null };
      l.url = `https://auth.example.invalid/authorize?state=${l.secretState}`;
      d().mcpLogins.push(l);
      world.changed();
      return signInReply(l);
    },
    // Pending at first; the second poll finds it signed in.
    getMcpLogin: ({ params }) => {
      const l = mcpLogin(params);
      if (l.state === 'pending' && (l.polls += 1) >= 2) loggedIn(l);
      world.changed();
      return signInReply(l);
    },
    finishMcpLogin: ({ params, body }) => {
      const l = mcpLogin(params);
      if (l.state !== 'pending') throw fail.conflict(`This login is ${l.state}`);
      if (!stateMatches(body.redirectUrl, l.secretState)) throw fail.invalid('The address is from another login: its state does not match');
      loggedIn(l);
      world.changed();
      return signInReply(l);
    },
    cancelMcpLogin: ({ params }) => {
      const l = mcpLogin(params);
      if (l.state === 'pending') l.state = 'cancelled';
      world.changed();
      return signInReply(l);
    },
    logoutMcpServer: ({ params }) => {
      server(params.name).auth = 'needs_login';
      world.changed();
      return { ok: true };
    },
    // A secret counts as stored once the vault has it (setSecret keeps names there); with all of them the bot connects.
    listChannels: () => {
      const vault = new Set((data('models').vault ?? []).map((v) => v.name));
      return {
        channels: d().channels.map((c) => {
          const secrets = c.secrets.map((x) => ({ ...x, stored: x.stored || vault.has(x.name) }));
          return { ...c, secrets, connected: c.connected || secrets.every((x) => x.stored) };
        }),
      };
    },
    listChannelPeople: () => ({ senders: d().senders, chats: d().chats }),
    createChannelPairing: ({ params }) => {
      if (!d().channels.some((c) => c.id === params.channel)) throw fail.missing('channel', params.channel);
      return { channel: params.channel, code: randomBytes(3).toString('hex').toUpperCase(), expiresAt: later(10 * 60_000),
        instructions: 'Send this code to the bot in a direct chat' };
    },
    updateChannelSender: ({ params, body }) => {
      const s = sender(params);
      s.approver = body.approver;
      world.changed();
      return s;
    },
    revokeChannelSender: ({ params }) => {
      const s = sender(params);
      s.revokedAt ??= now();
      world.changed();
      return s;
    },
    listMailboxes: () => ({ mailboxes: d().mailboxes }),
    // The password goes to the vault; the world only notes that one was given.
    addMailbox: ({ body }) => {
      if (d().mailboxes.some((m) => m.name === body.name)) throw fail.conflict(`A mailbox named ${body.name} exists`);
      d().mailboxes.push({ name: body.name, address: body.address, imapHost: body.imapHost ?? '', smtpHost: body.smtpHost ?? '',
        connected: false, folders: [], automations: [], auth: body.oauth ? 'oauth' : 'password', oauth: null });
      if (body.password !== undefined) d().passwords[body.name] = 'set';
      world.changed();
      return { appended: `[[mailboxes]]\nname = "${body.name}"\naddress = "${body.address}"\n`, secret: `mailbox-${body.name}`, restartRequired: true };
    },
  };
}

export default { name: 'extensions', seed, handlers };
