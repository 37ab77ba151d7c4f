// Business: connected services (one still needing its sign-in), profiles,
// opportunities, requests, grants with the ledger that backs their spend,
// and approval levels (crews are business-crew.mjs'). Sign-ins are pending until
// their second poll; a raise of a level or its limits needs its confirmation.
import { summaryOf } from './commerce.mjs';
import { fail } from './fail.mjs';

const DAY = 24 * 60 * 60 * 1000;
const LEVEL_RANK = { ask_first: 0, semi_auto: 1, full_auto: 2 };
const DEFAULT_LIMITS = { refundLimitMicros: 0, refundCurrency: null, refundDailyMax: 0, emailDailyRecipients: 0,
  dnsEditsWithoutAsking: false, fileOverwritesWithoutAsking: false };
const SERVICES = [
  ['cloudflare', 'Cloudflare', 'token'], ['google', 'Google Analytics & Search Console', 'oauth'],
  ['payments', 'Payments (Stripe, Paddle)', 'config'], ['social', 'Social accounts (Bluesky, X, LinkedIn, Facebook, Instagram)', 'config'],
  ['campaigns', 'Email campaigns', 'config'],
];

const AREA_OF = { cloudflare: 'cloudflare', payments: 'payments', google: 'analytics', social: 'social', ads: 'ads' };
const perm = (id, feature, permission, kind = 'read', perResource = false) => ({ id, feature, permission, kind, actions: [], perResource });
const field = (key, label, kind = 'text', required = false, extra = {}) => ({ key, label, kind, required, ...extra });
const NAME = field('id', 'Name', 'text', true, { help: 'lowercase letters, digits, "-" and "_"; agents and rules name the account by it' });
// The services a demo Supervisor offers: a token service, an OAuth one and account forms.
const DEMO_SERVICES = [
  { service: 'cloudflare', label: 'Cloudflare', auth: 'token', connect: 'app', pack: 'business', actions: [],
    credentialHelp: 'A custom API token (not the Global API Key) from the Cloudflare dashboard, named "Vantrel".',
    permissions: [perm('zone_read', 'See your domains', 'Zone › Zone › Read', 'read', true), perm('dns_read', 'Read DNS records', 'Zone › DNS › Read', 'read', true),
      perm('analytics_read', 'Zone traffic and reports', 'Zone › Analytics › Read', 'read', true),
      perm('web_analytics_read', 'Web Analytics visits', 'Account › Account Analytics › Read'), perm('dns_edit', 'DNS changes', 'Zone › DNS › Edit', 'write', true)],
    permissionsHelp: 'Edit the token on the Cloudflare API token page, add the missing permission line, then test again.', forms: [] },
  { service: 'google', label: 'Google Analytics & Search Console', auth: 'oauth', connect: 'app', pack: 'business', actions: [],
    credentialHelp: 'Your own OAuth client (Desktop app); its client id goes in config.toml under [oauth.google].',
    permissions: [perm('ga_read', 'GA4 reports', 'analytics.readonly'), perm('sc_read', 'Search Console queries', 'webmasters.readonly')], forms: [] },
  { service: 'payments', label: 'Payments', auth: 'token', connect: 'form', pack: 'business', actions: [], credentialHelp: 'A restricted, read-only key.',
    forms: [
      { provider: 'stripe', label: 'Stripe', fields: [NAME, field('repo', 'Project', 'text', false, { help: 'the project (repo) it belongs to; default its name' }),
        field('currency', 'Currency', 'text', false, { help: 'ISO code such as USD' }), field('writes', 'Allow refunds, cancellations and retries (always with approval)', 'boolean'),
        field('token', 'Restricted key', 'secret', true)],
        permissions: [perm('charge_read', 'Revenue and failed payments', 'Charges: Read'), perm('subscription_read', 'MRR and churn', 'Subscriptions: Read'),
          perm('dispute_read', 'Disputes', 'Disputes: Read'), perm('charge_write', 'Refunds, each approved by you', 'Charges: Write', 'write')],
        permissionsHelp: 'Change the restricted key’s permissions on Stripe’s API keys page, then test again.' },
      { provider: 'paddle', label: 'Paddle', fields: [NAME, field('currency', 'Currency'), field('environment', 'Environment', 'choice', false, { choices: ['live', 'sandbox'] }),
        field('token', 'API key', 'secret', true)], permissions: [perm('transaction_read', 'Revenue and failed payments', 'Transactions: Read')] },
    ] },
  { service: 'social', label: 'Social accounts', auth: 'token', connect: 'form', pack: 'business', actions: [], credentialHelp: '',
    forms: [{ provider: 'bluesky', label: 'Bluesky', fields: [NAME, field('handle', 'Handle', 'text', true), field('token', 'App password', 'secret', true),
      field('post', 'Posts', 'choice', false, { choices: ['ask', 'auto'] })],
      permissions: [perm('session', 'Sign in', 'App password session'), perm('post_write', 'Posts, each approved by you', 'Create posts', 'write')] }] },
  { service: 'campaigns', label: 'Email campaigns', auth: 'token', connect: 'config', pack: 'business', actions: [],
    credentialHelp: 'Campaigns go out from the mailboxes in config.toml; add them with vantrel mailbox add.', forms: [] },
];

const ago = (days) => new Date(Date.now() - days * DAY).toISOString();

function level(repo, extra = {}) {
  return {
    repo, level: 'ask_first', important: [], spendOverMicros: null, poolMicros: null, currency: null, poolSpentMicros: 0,
    endsAt: null, startedAt: null, setBy: null, floor: ['billing_details', 'money_movement', 'destroy'], endedAt: null,
    limits: { ...DEFAULT_LIMITS }, refundsLast24h: 0, emailRecipientsLast24h: 0, ...extra,
  };
}

function seed(world, kind) {
  if (kind === 'empty') {
    return { connections: [], signIns: [], profiles: [], opportunities: [], requests: [], grants: [], ledger: [], levels: [],
      autonomy: [], cards: [], accounts: {}, actions: [], credentials: {} };
  }
  const window = { start: ago(15), end: new Date(Date.now() + 15 * DAY).toISOString() };
  const grant = {
    id: 'grant-ads', repo: 'web', requestId: 'request-ads', title: 'Ads for the spring launch', kind: 'funds', style: 'per_spend',
    state: 'active', amountMicros: 200_000_000, currency: 'usd', period: 'month', startsAt: ago(10),
    endsAt: new Date(Date.now() + 20 * DAY).toISOString(), scope: { connections: ['google-ads'], actions: ['ads_change'] },
    funding: { kind: 'account' }, card: null, owner: 'owner', metric: 'Sales from search ads', reviewAt: null, createdAt: ago(10),
    changedAt: ago(1), changedBy: 'owner', reason: null, windowStart: window.start, windowEnd: window.end,
    spentInWindowMicros: 45_000_000, spentTotalMicros: 45_000_000, remainingMicros: 155_000_000,
  };
  const spend = (id, amountMicros, days, description) => ({ id, grantId: 'grant-ads', repo: 'web', connection: 'google-ads', action: 'ads_change',
    amountMicros, currency: 'usd', status: 'spent', description, taskId: null, approvalId: null, by: 'ads-optimizer', at: ago(days), settledAt: ago(days) });
  const opportunity = (id, title, kind, needs, status, costMicros, extra = {}) => ({
    id, repo: 'web', taskId: 'research-web', rank: Number(id.slice(-1)), title, summary: title, kind, evidence: [{ claim: 'Searches a month: 12,000', source: 'Search Console' }],
    cost: costMicros ? { amountMicros: costMicros, currency: 'usd', period: 'month' } : null, expectedReturn: 'About 20 sales a month',
    risk: 'low', riskNotes: '', needs: { kind: needs, account: null, detail: '' }, metric: 'Sales', reviewInDays: 14, status, requestId: null,
    createdAt: ago(12), ...extra,
  });
  // The demo adds requests of the other kinds (one waiting) and grants of every state and style, the extra grants on api
  // so that web's own spend and review stay as they are.
  const apiGrant = (id, title, kind, style, state, amountMicros, extra = {}) => ({
    ...grant, id, repo: 'api', requestId: null, title, kind, style, state, amountMicros, scope: { connections: [], actions: [] }, metric: 'Sign-ups',
    spentInWindowMicros: 0, spentTotalMicros: 0, remainingMicros: amountMicros, ...extra });
  const demoGrants = kind !== 'demo' ? [] : [
    apiGrant('grant-api-docs', 'Docs hosting on autopilot', 'funds', 'auto', 'active', 20_000_000,
      { spentInWindowMicros: 8_000_000, spentTotalMicros: 8_000_000, remainingMicros: 12_000_000 }),
    apiGrant('grant-api-access', 'Search Console for the API site', 'access', 'propose', 'paused', 0,
      { scope: { connections: ['google'], actions: ['search_console_read'] } }),
    apiGrant('grant-api-trial', 'A week of a status page', 'funds', 'per_spend', 'expired', 10_000_000,
      { endsAt: ago(3), windowEnd: ago(3) }),
    apiGrant('grant-api-old', 'Ads for the beta', 'funds', 'auto', 'revoked', 50_000_000, { changedAt: ago(6), reason: 'The beta ended' }),
  ];
  const request = (id, repo, kind, status, title, extra = {}) => ({
    id, repo, kind, status, title, plan: title, budget: null, accounts: [], scope: { connections: [], actions: [] }, metric: 'Sign-ups',
    reviewAt: new Date(Date.now() + 14 * DAY).toISOString(), style: 'propose', funding: { kind: 'account' }, details: {}, risk: 'low', opportunityId: null, approvalId: null,
    grantId: null, taskId: null, requestedBy: 'research-web', createdAt: ago(2), decidedAt: status === 'pending' ? null : ago(1),
    decidedBy: status === 'pending' ? null : 'owner', reason: null, ...extra });
  const demoRequests = kind !== 'demo' ? [] : [
    request('request-access', 'web', 'access', 'pending', 'Read the Search Console queries of storefront.example',
      { accounts: ['google'], scope: { connections: ['google'], actions: ['search_console_read'] }, metric: 'Search clicks' }),
    request('request-signup', 'api', 'signup', 'done', 'Sign up for a status page service', { details: { service: 'status.example' } }),
    request('request-hire', 'api', 'hire', 'rejected', 'Hire a writer for the API guides', { reason: 'Too early for a writer' }),
  ];
  return {
    services: DEMO_SERVICES,
    connections: [
      { id: 'cloudflare', service: 'cloudflare', label: 'Cloudflare', account: 'storefront.example', state: 'connected', auth: 'token', origin: 'app',
        projects: ['web'], checkedAt: ago(0), lastError: null, createdAt: ago(30),
        checks: [{ id: 'zone_read', state: 'yes', detail: '2 zones' }, { id: 'analytics_read', state: 'some', detail: '1 of 2 zones' },
          { id: 'web_analytics_read', state: 'no', detail: '' }, { id: 'dns_edit', state: 'unknown', detail: '' }] },
      { id: 'google', service: 'google', label: 'Google Analytics', account: null, state: 'needs_sign_in', auth: 'oauth', origin: 'app', projects: ['web'],
        checkedAt: null, lastError: null, createdAt: ago(2) },
      ...(kind !== 'demo' ? [] : [{ id: 'stripe-shop', service: 'payments', label: 'Stripe', account: 'acct_demo', state: 'error', auth: 'token', origin: 'app', projects: [],
        options: { provider: 'stripe' }, checkedAt: ago(0), lastError: 'The key was revoked', createdAt: ago(20) },
      { id: 'bluesky', service: 'social', label: 'Bluesky', account: '@storefront.example', state: 'connected', auth: 'token', origin: 'config', projects: ['web'],
        options: { provider: 'bluesky' }, checkedAt: ago(1), lastError: null, createdAt: ago(40) }]),
    ],
    signIns: [],
    profiles: [{ repo: 'web', name: 'Storefront', description: 'A shop for hand-made notebooks', audience: 'People who write by hand',
      goals: ['Reach 100 paying customers'], kpis: [{ name: 'MRR', target: '$2,000' }], brand: 'Warm, plain words', legal: '',
      noGo: ['No discounts over 30%'], links: ['https://storefront.example.invalid/'], updatedAt: ago(3) },
    ...(kind !== 'demo' ? [] : [{ repo: 'api', name: 'Storefront API', description: 'The API behind the shop, for other sellers',
      audience: 'Small shops that sell by hand', goals: ['Ten shops on the API'], kpis: [{ name: 'Shops on the API: 10 by June', target: '10' }],
      brand: 'Plain and exact', legal: '', noGo: [], links: ['https://api.storefront.example.invalid/'], updatedAt: ago(8) }])],
    opportunities: [
      opportunity('opp-1', 'Run a small search ad test', 'ads', 'funds', 'requested', 200_000_000, { requestId: 'request-ads' }),
      opportunity('opp-2', 'List the shop on a craft market', 'service', 'signup', 'new', 0),
    ],
    requests: [{ id: 'request-ads', repo: 'web', kind: 'funds', status: 'approved', title: 'Ads for the spring launch',
      plan: 'Search ads for "hand-made notebook", capped at $200 a month',
      budget: { amountMicros: 200_000_000, currency: 'usd', period: 'month', endsAt: grant.endsAt }, accounts: ['google-ads'],
      scope: { connections: ['google-ads'], actions: ['ads_change'] }, metric: 'Sales from search ads', reviewAt: grant.endsAt,
      style: 'per_spend', funding: { kind: 'account' }, details: {}, risk: 'low', opportunityId: 'opp-1', approvalId: null,
      grantId: 'grant-ads', taskId: null, requestedBy: 'ads-optimizer', createdAt: ago(11), decidedAt: ago(10), decidedBy: 'owner', reason: null },
    ...demoRequests],
    grants: [grant, ...demoGrants],
    // The grant's spend is the sum of its ledger's spent entries.
    ledger: [spend('ledger-2', 15_000_000, 1, 'Search ads, week 2'), spend('ledger-1', 30_000_000, 8, 'Search ads, week 1')],
    levels: [level('web', { level: 'semi_auto', important: ['spend', 'payments'], spendOverMicros: 50_000_000, currency: 'usd',
      poolMicros: 100_000_000, poolSpentMicros: 12_000_000, startedAt: ago(5), setBy: 'owner' }), level('api')],
    autonomy: [{ repo: 'web', enabled: false, cron: '0 9 * * 1', maxRequests: 2, lastRunAt: null, nextRunAt: null, lastResearchTaskId: null }],
    cards: [],
    accounts: { 'stripe-shop': { service: 'payments', provider: 'stripe', values: { repo: 'web', currency: 'usd' }, secrets: { token: 'set' } } },
    actions: [
      { seq: 2, at: ago(0.1), connection: 'cloudflare', service: 'cloudflare', action: 'cloudflare_dns_change', kind: 'write', outcome: 'approved',
        risk: 'medium', target: 'shop.storefront.example', title: 'Point shop at the new Pages site', taskId: null, approvalId: null, by: 'owner' },
      { seq: 1, at: ago(1), connection: 'stripe-shop', service: 'payments', action: 'payments_summary', kind: 'read', outcome: 'failed',
        risk: null, target: null, title: 'Read the month’s payments', taskId: null, approvalId: null, by: 'revenue-report' },
    ],
    // Which connections have a credential in the vault; never the credential.
    credentials: { cloudflare: 'set' },
  };
}

const sameConfirm = (body) => body.confirm && ['level', 'endsAt', 'poolMicros', 'currency']
  .every((key) => (body.confirm[key] ?? null) === (body[key] ?? null));

function raisesLimits(before, next) {
  return next.refundLimitMicros > before.refundLimitMicros || next.refundDailyMax > before.refundDailyMax
    || next.emailDailyRecipients > before.emailDailyRecipients
    || (next.refundLimitMicros > 0 && (next.refundCurrency ?? null) !== (before.refundCurrency ?? null))
    || (next.dnsEditsWithoutAsking && !before.dnsEditsWithoutAsking)
    || (next.fileOverwritesWithoutAsking && !before.fileOverwritesWithoutAsking);
}

function handlers({ world, data, emit, now, later, keep, contract }) {
  const d = () => {
    const area = data('business');
    area.credentials ??= {};
    return area;
  };
  const find = (list, id, what) => d()[list].find((x) => x.id === id) ?? (() => { throw fail.missing(what, id); })();
  const levelOf = (repo) => {
    let found = d().levels.find((l) => l.repo === repo);
    if (!found) {
      found = level(repo);
      d().levels.push(found);
    }
    return found;
  };
  const levelEvent = (l, outcome) => emit('business.approval_level', { repo: l.repo, outcome, level: l.level, endsAt: l.endsAt,
    poolMicros: l.poolMicros, spentMicros: l.poolSpentMicros, currency: l.currency, by: 'owner' });
  const grantEvent = (g, outcome, by = 'owner') => emit('business.grant', { repo: g.repo, grantId: g.id, requestId: g.requestId ?? null,
    outcome, amountMicros: g.amountMicros, currency: g.currency, title: g.title, taskId: null, approvalId: null, by });
  const setGrant = (id, state, outcome) => {
    const g = find('grants', id, 'grant');
    if (g.state === 'revoked') throw fail.conflict('This grant was revoked');
    g.state = state;
    g.changedAt = now();
    g.changedBy = 'owner';
    world.changed();
    grantEvent(g, outcome);
    return g;
  };
  const signIn = (connection) => ({ id: world.nextId('signin'), connection, state: 'pending', polls: 0,
    secretState: world.nextId('state'), url: null, redirectUri: 'http://127.0.0.1:0/callback', expiresAt: later(10 * 60_000),
    account: null, error: null });
  const signInReply = ({ polls: _polls, secretState: _state, ...rest }) => rest;
  const findSignIn = (params) => {
    find('connections', params.id, 'connection');
    const s = d().signIns.find((x) => x.id === params.signIn && x.connection === params.id);
    if (!s) throw fail.missing('sign-in', params.signIn);
    return s;
  };
  const signedIn = (s) => {
    s.state = 'done';
    s.account = 'owner@example.invalid';
    const c = find('connections', s.connection, 'connection');
    Object.assign(c, { state: 'connected', account: s.account, checkedAt: now() });
  };
  const services = Object.values(contract).flatMap((ns) => (ns && typeof ns === 'object' && !ns._zod
    ? Object.entries(ns).filter(([name, v]) => /BUSINESS_SERVICES$/.test(name) && Array.isArray(v)).map(([, v]) => v) : []))[0];

  return {
    listBusinessServices: () => ({ services: d().services ?? services ?? SERVICES.map(([id, label, signIn]) => ({ id, service: id, label, signIn, actions: [] })) }),
    listBusinessConnections: () => ({ connections: d().connections }),
    addBusinessConnection: ({ body }) => {
      const id = body.id ?? body.service;
      if (d().connections.some((c) => c.id === id)) throw fail.conflict(`A connection named ${id} exists`);
      const oauth = body.service === 'google';
      const c = { id, service: body.service, label: body.label ?? body.service, account: null, state: oauth ? 'needs_sign_in' : 'connected',
        auth: oauth ? 'oauth' : 'token', origin: 'app',
        projects: body.projects ?? [], options: keep(body.options ?? {}), checkedAt: now(), lastError: null, createdAt: now() };
      d().connections.push(c);
      if (body.token) d().credentials[id] = 'set';
      world.changed();
      return { connection: c, test: oauth ? null : { ok: true, detail: 'The token works', account: 'owner@example.invalid', scopes: ['read'] } };
    },
    testBusinessConnection: ({ params }) => {
      const c = find('connections', params.id, 'connection');
      if (c.state === 'error') return { ok: false, detail: c.lastError ?? 'The test call failed', account: null, scopes: [] };
      return c.state === 'connected' ? { ok: true, detail: 'The test call worked', account: c.account, scopes: ['read'], checks: c.checks ?? [] }
        : { ok: false, detail: 'Sign in first', account: null, scopes: [] };
    },
    removeBusinessConnection: ({ params }) => {
      find('connections', params.id, 'connection');
      d().connections = d().connections.filter((c) => c.id !== params.id);
      world.changed();
      return { removed: true };
    },
    getBusinessAccount: ({ params }) => {
      const a = d().accounts[params.id];
      if (!a) throw fail.missing('account', params.id);
      return { id: params.id, service: a.service, provider: a.provider, values: a.values, secrets: Object.fromEntries(Object.keys(a.secrets).map((k) => [k, true])) };
    },
    saveBusinessAccount: ({ params, body }) => {
      const before = d().accounts[params.id]?.secrets ?? {};
      d().accounts[params.id] = { service: body.service, provider: body.provider, values: body.values ?? {},
        secrets: { ...before, ...keep(body.secrets ?? {}) } };
      let c = d().connections.find((x) => x.id === params.id);
      if (!c) {
        c = { id: params.id, service: body.service, label: body.provider, account: null, state: 'connected', auth: 'token', origin: 'app', projects: [],
          options: { provider: body.provider }, checkedAt: now(), lastError: null, createdAt: now() };
        d().connections.push(c);
      }
      Object.assign(c, { state: 'connected', lastError: null, checkedAt: now() });
      world.changed();
      return { connection: c, test: { ok: true, detail: 'The test call worked', account: null, scopes: [] } };
    },
    startBusinessSignIn: ({ params }) => {
      const c = find('connections', params.id, 'connection');
      const s = signIn(c.id);
      s.url = `https://accounts.example.invalid/authorize?state=${s.secretState}`;
      d().signIns.push(s);
      world.changed();
      return signInReply(s);
    },
    // Pending at first; the second poll finds it done.
    getBusinessSignIn: ({ params }) => {
      const s = findSignIn(params);
      if (s.state === 'pending') {
        s.polls += 1;
        if (s.polls >= 2) signedIn(s);
        world.changed();
      }
      return signInReply(s);
    },
    finishBusinessSignIn: ({ params, body }) => {
      const s = findSignIn(params);
      if (s.state !== 'pending') throw fail.conflict(`This sign-in is ${s.state}`);
      let state = null;
      try {
        state = new URL(body.redirectUrl).searchParams.get('state');
      } catch {
        throw fail.invalid('The address is not a URL');
      }
      if (state !== s.secretState) throw fail.invalid('The address is from another sign-in: its state does not match');
      signedIn(s);
      world.changed();
      return signInReply(s);
    },
    listBusinessActions: () => ({ actions: d().actions }),
    listBusinessProfiles: () => ({ profiles: d().profiles }),
    getBusinessProfile: ({ params }) => d().profiles.find((p) => p.repo === params.repo) ?? (() => { throw fail.missing('profile', params.repo); })(),
    updateBusinessProfile: ({ params, body }) => {
      let p = d().profiles.find((x) => x.repo === params.repo);
      if (!p) {
        p = { repo: params.repo, name: '', description: '', audience: '', goals: [], kpis: [], brand: '', legal: '', noGo: [], links: [] };
        d().profiles.push(p);
      }
      Object.assign(p, body, { updatedAt: now() });
      world.changed();
      return p;
    },
    listOpportunities: ({ query }) => ({ opportunities: d().opportunities.filter((o) => (!query.repo || o.repo === query.repo)
      && (!query.status || o.status === query.status)).slice(0, query.limit ?? 50) }),
    dismissOpportunity: ({ params }) => {
      const o = find('opportunities', params.id, 'opportunity');
      o.status = 'dismissed';
      world.changed();
      return o;
    },
    runBusinessResearch: ({ params }) => ({ taskId: `research-${params.repo}` }),
    listBusinessRequests: ({ query }) => ({ requests: d().requests.filter((r) => (!query.repo || r.repo === query.repo)
      && (!query.status || r.status === query.status)).slice(0, query.limit ?? 50) }),
    completeBusinessRequest: ({ params, body }) => {
      const r = find('requests', params.id, 'request');
      if (r.status !== 'approved') throw fail.conflict('Only an approved request can be marked done');
      r.status = 'done';
      r.details = { ...r.details, note: body.note ?? '' };
      if (body.cost) {
        d().ledger.unshift({ id: world.nextId('ledger'), grantId: null, repo: r.repo, connection: body.connection ?? null, action: null,
          amountMicros: body.cost.amountMicros, currency: body.cost.currency, status: 'external', description: r.title, taskId: null,
          approvalId: null, by: 'owner', at: now(), settledAt: now() });
      }
      world.changed();
      return r;
    },
    listGrants: ({ query }) => ({ grants: d().grants.filter((g) => (!query.repo || g.repo === query.repo)
      && (query.all === true || query.all === 'true' || g.state !== 'revoked')) }),
    getGrant: ({ params }) => {
      const g = find('grants', params.id, 'grant');
      return { grant: g, ledger: d().ledger.filter((e) => e.grantId === g.id) };
    },
    pauseGrant: ({ params }) => setGrant(params.id, 'paused', 'paused'),
    resumeGrant: ({ params }) => setGrant(params.id, 'active', 'resumed'),
    revokeGrant: ({ params }) => setGrant(params.id, 'revoked', 'revoked'),
    pauseAllGrants: () => {
      const active = d().grants.filter((g) => g.state === 'active');
      for (const g of active) setGrant(g.id, 'paused', 'paused');
      return { paused: active.length };
    },
    listLedger: ({ query }) => ({ entries: d().ledger.filter((e) => (!query.repo || e.repo === query.repo)
      && (!query.grant || e.grantId === query.grant)).slice(0, query.limit ?? 100) }),
    listAutonomy: () => ({ projects: d().autonomy }),
    updateAutonomy: ({ params, body }) => {
      let a = d().autonomy.find((x) => x.repo === params.repo);
      if (!a) {
        a = { repo: params.repo, enabled: false, cron: '0 9 * * 1', maxRequests: 2, lastRunAt: null, nextRunAt: null, lastResearchTaskId: null };
        d().autonomy.push(a);
      }
      Object.assign(a, body);
      world.changed();
      return a;
    },
    // The ceiling against this month's spent ledger and the monthly grants that are live.
    getFunding: () => {
      const month = new Date().toISOString().slice(0, 7);
      const spent = d().ledger.filter((e) => e.status === 'spent' && e.at.slice(0, 7) === month).reduce((n, e) => n + e.amountMicros, 0);
      const granted = d().grants.filter((g) => g.kind === 'funds' && g.period === 'month' && ['active', 'paused'].includes(g.state))
        .reduce((n, g) => n + g.amountMicros, 0);
      return { cards: d().cards, ceiling: { currency: 'usd', monthlyMicros: 500_000_000, spentThisMonthMicros: spent, grantedMonthlyMicros: granted } };
    },
    addCard: ({ body }) => {
      const digits = String(body.number).replace(/[\s-]/g, '');
      // Only what identifies the card to its owner is kept; never the number or the code.
      const card = { id: world.nextId('card'), label: body.label, brand: digits.startsWith('4') ? 'visa' : 'other', last4: digits.slice(-4),
        expMonth: body.expMonth, expYear: body.expYear, createdAt: now() };
      d().cards.push(card);
      world.changed();
      return card;
    },
    removeCard: ({ params }) => {
      find('cards', params.id, 'card');
      d().cards = d().cards.filter((c) => c.id !== params.id);
      world.changed();
      return { removed: true };
    },
    listBusinessApprovalLevels: () => ({ levels: d().levels }),
    // A level past its end reads as Ask first again, with when it ended.
    getBusinessApprovalLevel: ({ params }) => {
      const l = levelOf(params.repo);
      if (l.level !== 'ask_first' && l.endsAt && Date.parse(l.endsAt) <= Date.now()) {
        Object.assign(l, { level: 'ask_first', endedAt: l.endsAt, important: [], spendOverMicros: null, poolMicros: null, poolSpentMicros: 0 });
        world.changed();
        levelEvent(l, 'ended');
      }
      return l;
    },
    // Lowering is free; a level that lets more run alone needs its confirmation echoed back.
    setBusinessApprovalLevel: ({ params, body }) => {
      const l = levelOf(params.repo);
      if (LEVEL_RANK[body.level] > 0 && !sameConfirm(body)) {
        throw fail.conflict(`Switching ${params.repo} to ${body.level} needs its confirmation`, { needs: 'confirm' });
      }
      Object.assign(l, {
        level: body.level, important: body.important ?? [], spendOverMicros: body.spendOverMicros ?? null,
        poolMicros: body.poolMicros ?? null, currency: body.currency ?? null, endsAt: body.endsAt ?? null,
        startedAt: body.level === 'ask_first' ? null : now(), endedAt: body.level === 'ask_first' ? now() : null, setBy: 'owner', poolSpentMicros: 0,
      });
      world.changed();
      levelEvent(l, body.level === 'ask_first' ? 'ended' : 'set');
      return l;
    },
    setBusinessLimits: ({ params, body }) => {
      const l = levelOf(params.repo);
      const { confirm, typedRepo, phoneProof: _proof, ...next } = body;
      const before = l.limits ?? DEFAULT_LIMITS;
      if (raisesLimits(before, next)) {
        const confirmed = confirm && Object.keys(DEFAULT_LIMITS).every((key) => (confirm[key] ?? DEFAULT_LIMITS[key]) === (next[key] ?? DEFAULT_LIMITS[key]));
        if (!confirmed || typedRepo?.trim() !== params.repo) {
          throw fail.conflict(`Raising the limits of ${params.repo} needs them confirmed and the project's name typed`, { needs: 'confirm' });
        }
      }
      l.limits = { ...DEFAULT_LIMITS, ...next };
      world.changed();
      levelEvent(l, 'limits');
      return l;
    },
    // Two sites behind the Cloudflare connection, this week against the last; one zone's read fails in the demo.
    getBusinessTraffic: () => {
      const cf = d().connections.find((c) => c.service === 'cloudflare' && c.state === 'connected');
      const site = (name, visits, previousVisits, base) => ({ kind: 'cloudflare_web', connection: 'cloudflare', site: name, visits, pageViews: visits * 2,
        previousVisits, previousPageViews: previousVisits * 2, daily: Array.from({ length: 14 }, (_, i) => base + ((i * 37) % 23)),
        from: ago(7).slice(0, 10), to: ago(0).slice(0, 10), source: 'Cloudflare Web Analytics' });
      return { at: now(), cached: false, connected: !!cf,
        sites: cf ? [site('storefront.example', 1840, 1510, 230), site('blog.storefront.example', 412, 455, 50)] : [],
        errors: cf && d().connections.some((c) => c.id === 'stripe-shop') ? ['docs.storefront.example: Zone › Analytics › Read is missing'] : [] };
    },
    getBusinessHome: () => {
      const active = d().grants.filter((g) => ['active', 'paused'].includes(g.state));
      const spent = d().ledger.filter((e) => e.status === 'spent').reduce((n, e) => n + e.amountMicros, 0);
      // One read over the other areas: the payments summary and the ads against their caps.
      const pay = summaryOf(data('commerce'));
      const ads = data('ads');
      return {
        at: now(),
        revenue: { connected: pay.accounts.length > 0, currency: pay.currency, mrr: pay.mrr, mrrMonthStart: pay.mrr, net30d: pay.net30d,
          monthNet: pay.net30d, previousMonthNet: 0, activeSubscriptions: pay.activeSubscriptions, failed7d: pay.failed7d,
          openDisputes: pay.openDisputes, daily: Array.from({ length: 14 }, (_, i) => Math.round(pay.net30d / 30) + ((i * 53) % 17) * 100), accounts: pay.accounts.map((a) => a.name), error: null },
        ads: { connected: ads.projects.length > 0, held: ads.hold.engaged, error: null,
          projects: ads.projects.map((p) => ({ project: p.project, currency: p.currency, spendTodayMicros: p.spendToday,
            spendMonthMicros: p.spendMonth, dailyCapMicros: ads.policies[p.project]?.dailyCapMicros ?? null,
            monthlyCapMicros: ads.policies[p.project]?.monthlyCapMicros ?? null, monthProjectedMicros: p.monthProjected,
            pending: ads.pending.filter((x) => x.project === p.project && x.state === 'pending').length })) },
        autonomy: { enabled: d().autonomy.filter((a) => a.enabled).map((a) => a.repo), pendingApprovals: [],
          pendingRequests: d().requests.filter((r) => r.status === 'pending').length,
          activeGrants: active.map((g) => ({ id: g.id, repo: g.repo, title: g.title, style: g.style, state: g.state, amountMicros: g.amountMicros,
            remainingMicros: g.remainingMicros, currency: g.currency, period: g.period, endsAt: g.endsAt })),
          ceiling: null, ledgerMonth: { currency: 'usd', spentMicros: spent, externalMicros: 0, entries: d().ledger.length } },
        opportunities: { taskId: null, reportArtifactId: null, at: null, repo: 'web', total: d().opportunities.length,
          top: d().opportunities.map((o) => ({ id: o.id, title: o.title, kind: o.kind, needs: o.needs.kind, status: o.status })) },
        missing: ['cloudflare', 'payments', 'analytics', 'social', 'ads'].filter((area) => !d().connections.some((c) => AREA_OF[c.service] === area && c.state === 'connected')
          && !(area === 'ads' && ads.projects.length > 0)),
        content: { connected: d().connections.some((c) => c.service === 'social' && c.state === 'connected'), scheduled: 0, upcoming: [], error: null },
        connections: d().connections.map((c) => ({ id: c.id, service: c.service, area: AREA_OF[c.service] ?? null,
          label: c.label, account: c.account, state: c.state, checkedAt: c.checkedAt, lastError: c.lastError })),
      };
    },
  };
}

export default { name: 'business', seed, handlers };
