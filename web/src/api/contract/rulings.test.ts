import { describe, expect, it } from 'vitest';
import type { z } from 'zod';
import { taskSample } from '../records/samples.fixture';
import { ApiContract } from './index';

const taskDetail = { task: taskSample, steps: [], artifacts: [], approvals: [] };

// Request and reply rules the Supervisor's own description leaves loose or gets
// wrong, as this contract settles them, plus the rules it states with a message.

const { body, query, response } = {
  body: (name: keyof typeof ApiContract) => (ApiContract[name] as { body: z.ZodType }).body,
  query: (name: keyof typeof ApiContract) => (ApiContract[name] as { query: z.ZodType }).query,
  response: (name: keyof typeof ApiContract) => ApiContract[name].response as z.ZodType,
};

const level = { endsAt: null, poolMicros: 50_000_000, currency: 'USD' };
const limits = { refundLimitMicros: 0, refundCurrency: null, refundDailyMax: 3, emailDailyRecipients: 50 };
const size = (width: number, height = 600) => ({ brief: 'A landing page', sizes: [{ name: 'desktop', width, height }] });
const social = { accounts: ['shop'], text: 'Out now' };

type Case = readonly [string, z.ZodType, unknown];

const accepted: Case[] = [
  ['a how-to of 100,000 characters', body('updateHowto'), { text: 'x'.repeat(100_000) }],
  ['2,000 email recipients a day', body('setBusinessLimits'), { ...limits, emailDailyRecipients: 2000 }],
  ['the largest safe refund limit', body('setBusinessLimits'), { ...limits, refundLimitMicros: Number.MAX_SAFE_INTEGER, refundCurrency: 'usd' }],
  ['a ticket subject of 50,000 characters', body('createTicket'), { desk: 'support', subject: 'x'.repeat(50_000), email: 'a@b.co', text: 'Hi' }],
  ['a note of one character', body('addTicketNote'), { text: ' a ' }],
  ['a goal of 200 characters', body('updateBusinessProfile'), { goals: ['g'.repeat(200)] }],
  ['an http endpoint to probe', body('probeEndpoint'), { url: 'http://127.0.0.1:11434' }],
  ['a design 10,000 pixels wide', body('createDesign'), size(10_000)],
  ['an ask-first level alone', body('setBusinessApprovalLevel'), { level: 'ask_first' }],
  ['a semi-auto level with what still asks', body('setBusinessApprovalLevel'), {
    level: 'semi_auto', important: ['spend'], spendOverMicros: null, ...level, confirm: { level: 'semi_auto', ...level },
  }],
  ['a full-auto level with its confirmation', body('setBusinessApprovalLevel'), { level: 'full_auto', ...level, confirm: { level: 'full_auto', ...level } }],
  ['a funds request with members of its own', body('createBusinessRequest'), {
    kind: 'funds', repo: 'shop', title: 'Ads', plan: 'Run ads', budget: { amountMicros: 1, currency: 'usd', period: 'month', endsAt: '2025-04-01T00:00:00Z' },
    scope: { connections: [], actions: [] }, style: 'auto', note: 'kept by the Supervisor',
  }],
  ['a social post of ten images', body('createSocialPost'), { ...social, images: Array.from({ length: 10 }, () => ({ name: 'a.png', mediaType: 'image/png', dataBase64: 'aGk=' })) }],
  ['a guest quota change of one member', body('updateGuest'), { quotas: { usdPerDay: 2.5 } }],
  ['grants of every period', query('listGrants'), { all: 'true' }],
  ['a task linked to a ticket on the web', body('createTask'), { prompt: 'Fix it', ticket: { ref: 'T-1', url: 'https://desk.example.com/t/1' } }],
  ['a fresh traffic read', query('getBusinessTraffic'), { fresh: '1' }],
];

const refused: Case[] = [
  ['a how-to above 100,000 characters', body('updateHowto'), { text: 'x'.repeat(100_001) }],
  ['2,001 email recipients a day', body('setBusinessLimits'), { ...limits, emailDailyRecipients: 2001 }],
  ['a negative refund limit', body('setBusinessLimits'), { ...limits, refundLimitMicros: -1 }],
  ['a fractional refund limit', body('setBusinessLimits'), { ...limits, refundLimitMicros: 1.5, refundCurrency: 'usd' }],
  ['a refund limit beyond safe integers', body('setBusinessLimits'), { ...limits, refundLimitMicros: 2 ** 53, refundCurrency: 'usd' }],
  ['a ticket subject above 50,000 characters', body('createTicket'), { desk: 'support', subject: 'x'.repeat(50_001), email: 'a@b.co', text: 'Hi' }],
  ['a blank note', body('addTicketNote'), { text: '   ' }],
  ['a goal above 200 characters', body('updateBusinessProfile'), { goals: ['g'.repeat(201)] }],
  ['a blank goal', body('updateBusinessProfile'), { goals: ['  '] }],
  ['a card of eleven digits', body('addCard'), { label: 'Ads', number: '4242 4242 424', expMonth: 1, expYear: 2030, cvc: '123' }],
  ['a card of twenty digits', body('addCard'), { label: 'Ads', number: '4'.repeat(20), expMonth: 1, expYear: 2030, cvc: '123' }],
  ['a card number with letters', body('addCard'), { label: 'Ads', number: '4242-4242-4242-424x', expMonth: 1, expYear: 2030, cvc: '123' }],
  ['a file address to probe', body('probeEndpoint'), { url: 'file:///etc/passwd' }],
  ['a file address as an endpoint', body('addEndpoint'), { name: 'local', url: 'file:///models' }],
  ['a git host API on a file address', body('connectGitHost'), {
    host: 'github', tokenSecret: 'gh', apiUrl: 'file:///x', repo: { name: 'app', path: '/src/app', remote: 'me/app' },
  }],
  ['a guest repo cloned from a file', body('addGuestRepo'), { name: 'app', url: 'file:///home/owner/secret' }],
  ['a profile link to a script', body('updateBusinessProfile'), { links: ['javascript:alert(1)'] }],
  ['a project cloned over plain http', body('startProject'), { source: 'url', url: 'http://example.com/a.git' }],
  ['negative ad spend caps', body('saveAdsPolicy'), {
    currency: 'usd', dailyCapMicros: -1, monthlyCapMicros: 0, maxDailyChangePct: 10, auto: [],
    goal: { targetCpaMicros: null, targetRoas: null, minSpendMicros: 0, stepPct: 5 }, optimize: null,
  }],
  ['a negative percentage', body('saveAdsPolicy'), {
    currency: 'usd', dailyCapMicros: 0, monthlyCapMicros: 0, maxDailyChangePct: -5, auto: [],
    goal: { targetCpaMicros: null, targetRoas: null, minSpendMicros: 0, stepPct: 5 }, optimize: null,
  }],
  ['a fractional crew pool', body('startBusinessCrew'), { repo: 'shop', goal: 'Grow', pool: { amountMicros: 0.5, currency: 'usd' } }],
  ['a negative demo price', body('createDemoCode'), { name: 'tester', prices: { m: { inputUsdPerMtok: -1, outputUsdPerMtok: 0 } } }],
  ['a guest quota of negative hours', body('updateGuest'), { quotas: { gpuHoursPerDay: -1 } }],
  ['a guest quota of fractional tasks', body('updateGuest'), { quotas: { tasksPerDay: 2.5 } }],
  ['a design of no width', body('createDesign'), size(0)],
  ['a design above 10,000 pixels', body('createDesign'), size(800, 10_001)],
  ['a design of fractional size', body('createDesign'), size(800.5)],
  ['a full-auto level without its confirmation', body('setBusinessApprovalLevel'), { level: 'full_auto', ...level }],
  ['a level it does not know', body('setBusinessApprovalLevel'), { level: 'autopilot' }],
  ['a semi-auto level ticking a kind it does not know', body('setBusinessApprovalLevel'), {
    level: 'semi_auto', important: ['everything'], ...level, confirm: { level: 'semi_auto', ...level },
  }],
  ['a request of a kind it does not know', body('createBusinessRequest'), { kind: 'loan', repo: 'shop', title: 'x', plan: 'y' }],
  ['a boolean query written as 1', query('listGrants'), { all: '1' }],
  ['a mailbox sign-in finished at a script address', body('finishMailboxSignIn'), { redirectUrl: 'javascript:alert(1)//?state=abc' }],
  ['a task linked to a ticket at a script address', body('createTask'), { prompt: 'Fix it', ticket: { ref: 'T-1', url: 'javascript:alert(1)' } }],
  ['a social post of eleven images', body('createSocialPost'), { ...social, images: Array.from({ length: 11 }, () => ({ name: 'a.png', mediaType: 'image/png', dataBase64: 'aGk=' })) }],
];

describe('requests the contract takes', () => {
  it.each(accepted.map((c) => [c[0], c] as const))('%s', (_name, [, schema, value]) => {
    expect(schema.safeParse(value).error?.issues ?? []).toEqual([]);
  });
});

describe('requests the contract refuses', () => {
  it.each(refused.map((c) => [c[0], c] as const))('%s', (_name, [, schema, value]) => {
    expect(schema.safeParse(value).success).toBe(false);
  });
});

describe('requests it converts', () => {
  it('drops blanks and dashes from a card number', () => {
    const card = body('addCard').parse({ label: ' Ads ', number: '4242 4242-4242 4242', expMonth: 1, expYear: 2030, cvc: '123' });
    expect(card).toMatchObject({ label: 'Ads', number: '4242424242424242' });
  });

  it('stores a typed currency in lower case', () => {
    const parsed = body('setBusinessLimits').parse({ ...limits, refundLimitMicros: 5_000_000, refundCurrency: 'EUR' });
    expect(parsed).toMatchObject({ refundCurrency: 'eur', dnsEditsWithoutAsking: false, fileOverwritesWithoutAsking: false });
  });

  it('lower-cases ticket tags', () => {
    expect(body('updateTicket').parse({ tags: [' Billing '] })).toEqual({ tags: ['billing'] });
  });
});

describe('rules with their messages', () => {
  const message = (schema: z.ZodType, value: unknown) => schema.safeParse(value).error?.issues.map((i) => i.message);

  it.each([
    ['a/b', 'no / \\ : * ? " < > | characters'],
    ['..', 'not "." or ".."'],
    ['notes.', 'cannot end with a dot or a space (Windows)'],
    ['CON', 'a name Windows keeps for devices'],
    ['lpt1.txt', 'a name Windows keeps for devices'],
  ])('a new project folder %j: %s', (folder, text) => {
    expect(message(body('createProject'), { parent: '/home/me/code', folder })).toEqual([text]);
  });

  it('takes an ordinary project folder', () => {
    expect(body('createProject').parse({ parent: '/home/me/code', folder: 'my-app' })).toMatchObject({ readme: true, gitignore: true });
  });

  it.each([
    ['a refund limit without its currency', body('setBusinessLimits'), { ...limits, refundLimitMicros: 1 }, 'A refund limit needs its currency'],
    ['a currency of two letters', body('setBusinessLimits'), { ...limits, refundCurrency: 'US' }, 'a three-letter ISO currency code'],
    ['a ticket change of nothing', body('updateTicket'), {}, 'nothing to change'],
    ['memory settings of nothing', body('updateMemorySettings'), {}, 'Nothing to change'],
    ['a build of a ref and a task', body('createBuild'), { repo: 'app', ref: 'main', task: 't1' }, 'give a ref or a task, not both'],
    ['a repo with a host and no remote', body('addRepo'), { name: 'app', path: '/src/app', host: 'github' }, 'give both host and remote, or neither'],
    ['a contact with tags and added tags', body('updateContact'), { tags: ['a'], addTags: ['b'] }, 'give tags, or addTags/removeTags'],
    ['a repo-wide switch without its repo', body('setExtensionEnabled'), { scope: 'repo', enabled: true }, 'repo and guest scopes need a name'],
    ['an MCP server called vantrel', body('addMcpServer'), { name: 'vantrel', fromProject: true, repo: 'app' }, '"vantrel" is the name of Vantrel\'s own MCP server'],
    ['an approver without a scope', body('createGuest'), { name: 'Ada', role: 'approver' }, 'an approver needs approverScope (repos and actions)'],
    ['a guest with an approver scope', body('createGuest'), { name: 'Ada', approverScope: { repos: ['app'], actions: ['merge_pr'] } }, 'approverScope is for approvers only'],
    ['a tunnel without its names', body('setupDemoTunnel'), { proxyHost: 'demo.example.com' }, 'Give a domain, or both hostnames.'],
    ['a calendar in a made-up zone', query('commerceCalendar'), { from: '2025-03-01', to: '2025-03-31', tz: 'Mars/Base' }, 'Unknown time zone'],
  ])('%s', (_case, schema, value, text) => {
    expect(message(schema, value)).toContain(text);
  });
});

describe('replies as the page reads them', () => {
  const signIn = { id: 's1', connection: 'ga', url: null, redirectUri: null, expiresAt: '2025-03-01T10:00:00Z', account: null, error: null };

  it.each(['pending', 'done', 'failed', 'expired', 'cancelled'])('a business sign-in may be %s', (state) => {
    expect(response('getBusinessSignIn').safeParse({ ...signIn, state }).success).toBe(true);
  });

  it('refuses a business sign-in in a state of another flow', () => {
    expect(response('getBusinessSignIn').safeParse({ ...signIn, state: 'signed_in' }).success).toBe(false);
  });

  it('reads an account form whose secrets are only set or not', () => {
    const account = { id: 'stripe', service: 'payments', provider: 'stripe', values: { mode: 'test' } };
    expect(response('getBusinessAccount').safeParse({ ...account, secrets: { token: true } }).success).toBe(true);
    expect(response('getBusinessAccount').safeParse({ ...account, secrets: { token: 'sk_live_1' } }).success).toBe(false);
  });

  it('drops the token a guest repo reply carries', () => {
    const reply = response('addGuestRepo').parse({
      name: 'app', url: 'https://git.example.com/app.git', github: null, token: 'ghp_x', tokenStored: true, addedAt: '2025-03-01T10:00:00Z',
    });
    expect(reply).toEqual({ name: 'app', url: 'https://git.example.com/app.git', github: null, tokenStored: true, addedAt: '2025-03-01T10:00:00Z' });
  });

  it('reads a task whose pull request address is odd, keeping it as text', () => {
    const reply = response('getTask').safeParse({ ...taskDetail, task: { ...taskSample, pullRequest: { repo: 'web', number: 3, url: 'git@host:web/pull/3', headSha: 'a'.repeat(40) } } });
    expect(reply.error?.issues ?? []).toEqual([]);
  });

  it('reads the ads ledger as a bare list', () => {
    expect(response('listAdsLedger').safeParse([]).success).toBe(true);
    expect(response('listAdsLedger').safeParse({ entries: [] }).success).toBe(false);
  });

  it('reads a project without a spend policy as null', () => {
    expect(response('getAdsPolicy').parse(null)).toBeNull();
  });

  it('reads a business action by its kind', () => {
    const read = response('runBusinessAction');
    expect(read.safeParse({ kind: 'read', output: 'ok', data: { zones: [] } }).success).toBe(true);
    expect(read.safeParse({ kind: 'write', status: 'waiting', approvalId: 'p1', taskId: null, plan: {}, detail: '' }).success).toBe(true);
    expect(read.safeParse({ kind: 'write', output: 'ok', data: {} }).success).toBe(false);
  });
});
