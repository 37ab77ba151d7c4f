// Sharing and devices: a guest and an approver, the owner's busy toggle, demo
// codes, a paired phone and a coordinator token. Secrets made here (invite
// links, demo codes, coordinator tokens) are shown once and kept only as a
// hash; secrets given here (guest secrets, tunnel tokens) are kept as "set".
import { randomBytes } from 'node:crypto';

import { sha256 } from '../world.mjs';
import { fail } from './fail.mjs';

const DAY = 24 * 60 * 60 * 1000;
const QUOTAS = { gpuHoursPerDay: 2, tasksPerDay: 10, concurrentTasks: 1, maxTaskMinutes: 30, usdPerDay: 1, repoMaxMb: 500, diskMaxMb: 2000 };
const ago = (days) => new Date(Date.now() - days * DAY).toISOString();

function guest(id, name, role, extra = {}) {
  return {
    id, name, role, state: 'active', createdAt: ago(9), acceptedAt: ago(8), termsVersion: '1', quotas: { ...QUOTAS },
    claude: { useOwnerSubscription: false, ownLoginAt: null, mode: 'none' },
    approverScope: role === 'approver' ? { repos: ['web'], actions: ['deliver_branch', 'merge_pr'] } : null, devices: 1,
    usage: { day: new Date().toISOString().slice(0, 10), tasksStarted: 1, gpuMs: 120_000, spendUsd: 0.02, running: 0, queued: 0, totalTasks: 6 },
    queue: { position: null, estimatedStartAt: null, parkedUntil: null, reason: null }, revokedAt: null, wipedAt: null, ...extra,
  };
}

// The demo world adds a guest of every other state, one with a queue place and owner Claude.
function demoGuests() {
  const soon = (min) => new Date(Date.now() + min * 60_000).toISOString();
  return [
    guest('guest-ada', 'Ada', 'guest', { state: 'invited', acceptedAt: null, devices: 0,
      usage: { day: new Date().toISOString().slice(0, 10), tasksStarted: 0, gpuMs: 0, spendUsd: 0, running: 0, queued: 0, totalTasks: 0 } }),
    guest('guest-kim', 'Kim', 'guest', { state: 'paused', devices: 2, claude: { useOwnerSubscription: true, ownLoginAt: null, mode: 'owner' },
      quotas: { ...QUOTAS, tasksPerDay: 0, repoMaxMb: null, diskMaxMb: 800 },
      usage: { day: new Date().toISOString().slice(0, 10), tasksStarted: 1, gpuMs: 5_400_000, spendUsd: 0.75, running: 1, queued: 2, totalTasks: 9 },
      queue: { position: 2, estimatedStartAt: soon(40), parkedUntil: soon(90), reason: 'Waits for guest hours' } }),
    guest('guest-lee', 'Lee', 'guest', { state: 'revoked', devices: 0, revokedAt: ago(2), wipedAt: ago(1) }),
  ];
}

function demoCode(name, extra = {}) {
  return {
    name, models: [{ id: 'qwen2.5-coder', kind: 'local', endpoint: 'local', price: null }],
    limits: { claudeUsdPerDay: null, tokensPerDay: 2_000_000, maxConcurrent: 1, paidUsdPerDay: 0, phone: false }, phone: null,
    createdAt: ago(4), expiresAt: new Date(Date.now() + 3 * DAY).toISOString(), lastUsedAt: ago(0), revokedAt: null,
    today: { day: new Date().toISOString().slice(0, 10), requests: 12, refused: 0, inputTokens: 24_000, outputTokens: 6_000, claudeUsd: 0, paidUsd: 0 },
    ...extra,
  };
}

function seed(world, kind) {
  const sharing = { busy: false, busyUntil: null, busyHours: [], guestHours: ['18:00-08:00'], idleMinutes: 10, ownerActiveAt: ago(0),
    guestWindowOpen: false, reason: 'You are using this computer', policyCeiling: { draftPrs: true, merges: false, deploys: false, autonomous: false } };
  const relay = { mode: 'own_host', phoneUrl: 'https://phone.example.invalid/', listener: { host: '127.0.0.1', port: 8443, listening: true, error: null },
    connected: true, warnings: [], setup: [] };
  if (kind === 'empty') return { guests: [], sharing, codes: [], devices: [], coordinators: [], relay, guestRepos: [], guestSecrets: [], tunnel: { tokenStored: false } };
  return {
    guests: [guest('guest-sam', 'Sam', 'guest'), guest('guest-rio', 'Rio', 'approver'), ...(kind === 'demo' ? demoGuests() : [])],
    sharing,
    codes: [demoCode('friends'), demoCode('old-test', { revokedAt: ago(1) })],
    devices: [{ id: 'device-phone', name: 'Pixel 9', pairedAt: ago(20), lastSeenAt: ago(0), revokedAt: null, push: true, highRiskApprovals: true, kind: 'phone' }],
    coordinators: [{ name: 'ci-bot', allow: ['deliver_branch'], repos: ['web'], createdAt: ago(15), lastUsedAt: ago(1), revokedAt: null, tokenHash: sha256('seeded') }],
    relay,
    guestRepos: [],
    guestSecrets: [],
    tunnel: { tokenStored: false },
  };
}

function handlers({ world, data, emit, now, later }) {
  const d = () => data('sharing');
  const findGuest = (id) => d().guests.find((g) => g.id === id) ?? (() => { throw fail.missing('guest', id); })();
  const guestEvent = (g, change) => emit('guest.changed', { guestId: g.id, change, name: g.name, state: g.state, by: 'owner' });
  const invite = (g) => {
    const secret = randomBytes(16).toString('hex');
    g.inviteHash = sha256(secret);
    return { guest: publicGuest(g), uri: `vantrel://join?invite=${secret}`, expiresAt: later(DAY), terms: 'Be kind to the machine.', termsVersion: '1' };
  };
  const publicGuest = ({ inviteHash: _h, ...g }) => g;
  const setState = (id, state, change, extra = {}) => {
    const g = findGuest(id);
    if (g.state === 'revoked' && change !== 'wiped') throw fail.conflict(`${g.name} was revoked`);
    Object.assign(g, { state }, extra);
    world.changed();
    guestEvent(g, change);
    return publicGuest(g);
  };
  const findCode = (name) => d().codes.find((c) => c.name === name) ?? (() => { throw fail.missing('demo code', name); })();
  const publicCode = ({ secretHash: _h, ...c }) => c;
  const coordinatorOut = ({ tokenHash: _h, ...c }) => c;
  const worker = () => ({ available: true, tokenStored: d().tunnel.tokenStored, deployed: false, url: null, name: null, zone: null,
    tunnels: null, maxTunnels: null, sync: { state: 'none', lastOkAt: null, problem: null, attempts: 0 } });
  const proxy = () => ({ available: true, tokenStored: d().tunnel.tokenStored, proxyHost: d().tunnel.proxyHost ?? null, relayHost: d().tunnel.relayHost ?? null,
    proxyUrl: null, relayUrl: null, cloudflared: { state: 'off', restarts: 0, problem: null, install: [] }, warnings: [] });
  return {
    listGuests: () => ({ guests: d().guests.map(publicGuest), sharing: d().sharing }),
    createGuest: ({ body }) => {
      const role = body.role ?? 'guest';
      if (role === 'approver' && !body.approverScope) throw fail.invalid('an approver needs approverScope (repos and actions)');
      const g = guest(world.nextId('guest'), body.name, role, { state: 'invited', createdAt: now(), acceptedAt: null, termsVersion: null,
        devices: 0, quotas: { ...QUOTAS, ...(body.quotas ?? {}) }, approverScope: body.approverScope ?? null });
      d().guests.push(g);
      world.changed();
      guestEvent(g, 'invited');
      return invite(g);
    },
    getGuest: ({ params }) => publicGuest(findGuest(params.id)),
    inviteGuest: ({ params }) => {
      const g = findGuest(params.id);
      if (g.state === 'revoked') throw fail.conflict(`${g.name} was revoked`);
      world.changed();
      return invite(g);
    },
    updateGuest: ({ params, body }) => {
      const g = findGuest(params.id);
      g.quotas = { ...g.quotas, ...body.quotas };
      world.changed();
      guestEvent(g, 'updated');
      return publicGuest(g);
    },
    pauseGuest: ({ params }) => setState(params.id, 'paused', 'paused'),
    resumeGuest: ({ params }) => setState(params.id, 'active', 'resumed'),
    revokeGuest: ({ params }) => setState(params.id, 'revoked', 'revoked', { revokedAt: now(), devices: 0 }),
    wipeGuest: ({ params }) => setState(params.id, 'revoked', 'wiped', { revokedAt: findGuest(params.id).revokedAt ?? now(), wipedAt: now(), devices: 0 }),
    setGuestClaude: ({ params, body }) => {
      const g = findGuest(params.id);
      if (body.useOwnerSubscription && body.confirmName?.trim() !== g.name) throw fail.invalid(`Type ${g.name} to let them use your Claude subscription`);
      g.claude = { ...g.claude, useOwnerSubscription: body.useOwnerSubscription, mode: body.useOwnerSubscription ? 'owner' : 'none' };
      world.changed();
      guestEvent(g, body.useOwnerSubscription ? 'claude_on' : 'claude_off');
      return publicGuest(g);
    },
    getSharing: () => d().sharing,
    setBusy: ({ body }) => {
      d().sharing.busy = body.busy;
      d().sharing.busyUntil = body.busy && body.minutes ? later(body.minutes * 60_000) : null;
      world.changed();
      return d().sharing;
    },
    getMe: () => ({ role: 'owner', guest: null }),
    listGuestRepos: () => ({ repos: d().guestRepos }),
    addGuestRepo: ({ body }) => {
      const repo = { name: body.name, url: body.url, github: null, tokenStored: Boolean(body.token), addedAt: now() };
      d().guestRepos.push(repo);
      world.changed();
      return repo;
    },
    listGuestSecrets: () => ({ secrets: d().guestSecrets }),
    setGuestSecret: ({ params }) => {
      const entry = { name: params.name, updatedAt: now() };
      d().guestSecrets = [...d().guestSecrets.filter((s) => s.name !== params.name), entry];
      world.changed();
      return entry;
    },
    deleteGuestSecret: ({ params }) => {
      d().guestSecrets = d().guestSecrets.filter((s) => s.name !== params.name);
      world.changed();
      return { ok: true };
    },
    getDemoProxy: () => ({ available: true, reason: null, listen: '127.0.0.1:8787', url: 'http://127.0.0.1:8787' }),
    listDemoCodes: () => ({ codes: d().codes.map(publicCode) }),
    createDemoCode: ({ body }) => {
      if (d().codes.some((c) => c.name === body.name && !c.revokedAt)) throw fail.conflict(`A demo code named ${body.name} exists`);
      const secret = `demo-${randomBytes(12).toString('hex')}`;
      const code = demoCode(body.name, {
        models: (body.models ?? ['local']).map((id) => ({ id, kind: 'local', endpoint: 'local', price: null })),
        limits: { claudeUsdPerDay: body.claudeUsdPerDay ?? null, tokensPerDay: body.tokensPerDay ?? 2_000_000, maxConcurrent: body.maxConcurrent ?? 1,
          paidUsdPerDay: body.paidUsdPerDay ?? 0, phone: body.phone ?? false },
        createdAt: now(), expiresAt: later((body.expiresInHours ?? 168) * 3_600_000), lastUsedAt: null,
        today: { day: new Date().toISOString().slice(0, 10), requests: 0, refused: 0, inputTokens: 0, outputTokens: 0, claudeUsd: 0, paidUsd: 0 },
        secretHash: sha256(secret),
      });
      d().codes.unshift(code);
      world.changed();
      emit('demo.code_changed', { name: code.name, change: 'created', models: code.models.map((m) => m.id), expiresAt: code.expiresAt });
      return { code: publicCode(code), secret, combined: null };
    },
    revokeDemoCode: ({ params }) => {
      const code = findCode(params.name);
      if (!code.revokedAt) {
        code.revokedAt = now();
        world.changed();
        emit('demo.code_changed', { name: code.name, change: 'revoked', models: code.models.map((m) => m.id), expiresAt: code.expiresAt });
      }
      return publicCode(code);
    },
    demoCodeUsage: ({ params }) => ({ name: findCode(params.name).name, days: [findCode(params.name).today] }),
    getDemoWorker: worker,
    deployDemoWorker: worker,
    teardownDemoWorker: worker,
    getDemoTunnel: proxy,
    setupDemoTunnel: ({ body }) => {
      Object.assign(d().tunnel, { tokenStored: d().tunnel.tokenStored || Boolean(body.token), proxyHost: body.proxyHost ?? null, relayHost: body.relayHost ?? null });
      world.changed();
      return proxy();
    },
    teardownDemoTunnel: proxy,
    revokeDevice: ({ params }) => {
      const device = d().devices.find((x) => x.id === params.id);
      if (!device) throw fail.missing('device', params.id);
      device.revokedAt ??= now();
      world.changed();
      return device;
    },
    listCoordinators: () => ({ coordinators: d().coordinators.map(coordinatorOut) }),
    createCoordinator: ({ body }) => {
      if (d().coordinators.some((c) => c.name === body.name && !c.revokedAt)) throw fail.conflict(`A coordinator named ${body.name} exists`);
      const token = `coord-${randomBytes(16).toString('hex')}`;
      const c = { name: body.name, allow: body.allow ?? [], repos: body.repos ?? [], createdAt: now(), lastUsedAt: null, revokedAt: null, tokenHash: sha256(token) };
      d().coordinators.unshift(c);
      world.changed();
      emit('coordinator.changed', { name: c.name, change: 'created', allow: c.allow, repos: c.repos });
      return { coordinator: coordinatorOut(c), token };
    },
    revokeCoordinator: ({ params }) => {
      const c = d().coordinators.find((x) => x.name === params.name);
      if (!c) throw fail.missing('coordinator', params.name);
      if (!c.revokedAt) {
        c.revokedAt = now();
        world.changed();
        emit('coordinator.changed', { name: c.name, change: 'revoked', allow: c.allow, repos: c.repos });
      }
      return coordinatorOut(c);
    },
    getRelay: () => d().relay,
  };
}

export default { name: 'sharing', seed, handlers };
