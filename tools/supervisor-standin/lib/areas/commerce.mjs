// Commerce: a test-mode payments account whose summary and revenue series are
// sums of its own records, social accounts with mentions, an email list and
// the actions (refunds, posts, replies, campaigns) that wait for approval. The
// demo world adds an account that posts alone and actions of every kind and status.
import { fail } from './fail.mjs';

const DAY = 24 * 60 * 60 * 1000;
const CURRENCY = 'usd';

function daysAgo(n, hour = 10) {
  const d = new Date(Date.now() - n * DAY);
  d.setUTCHours(hour, 0, 0, 0);
  return d.toISOString();
}

const later = (hours) => new Date(Date.now() + hours * 60 * 60 * 1000).toISOString();

// Every kind and every status once, split so that each screen's list shows several statuses.
function demoActions() {
  const a = (id, kind, account, status, summary, extra = {}) => ({
    id, kind, account, repo: 'web', status, risk: kind.startsWith('payments') ? 'high' : 'medium', summary, payload: {},
    scheduledAt: null, approvedBy: null, approvalId: null, taskId: '', createdAt: daysAgo(1), doneAt: null, result: null, error: null,
    requestedBy: 'revenue-report', ...extra,
  });
  return [
    a('action-demo-1', 'payments.refund', 'shop', 'awaiting_approval', 'Refund py_5 ($49.00): the order never shipped'),
    a('action-demo-2', 'payments.cancel_subscription', 'shop', 'done', 'Cancel sub_2 at the end of its period',
      { approvedBy: 'owner', doneAt: daysAgo(1, 12), result: { id: 'sub_2', url: null, detail: 'Ends on its renewal date' } }),
    a('action-demo-3', 'payments.retry', 'shop', 'failed', 'Retry the failed payment py_failed',
      { approvedBy: 'owner', doneAt: daysAgo(1, 13), error: 'The card was declined again' }),
    a('action-demo-4', 'payments.refund', 'shop', 'cancelled', 'Refund py_2 ($19.00): asked twice by mistake'),
    a('action-demo-5', 'social.post', 'brand', 'scheduled', 'Notebook of the week: the linen A5',
      { approvedBy: 'owner', scheduledAt: later(26), requestedBy: 'social-helper' }),
    a('action-demo-6', 'social.post', 'studio', 'done', 'Behind the bench: how a notebook is sewn',
      { approvedBy: 'policy', doneAt: daysAgo(2, 9), requestedBy: 'social-helper',
        result: { id: 'post-1', url: 'https://www.linkedin.example.invalid/posts/1', detail: 'Posted' } }),
    a('action-demo-7', 'social.reply', 'brand', 'rejected', 'Reply to @kim.example about phones', { requestedBy: 'social-helper' }),
    a('action-demo-8', 'email.campaign', 'shop-mail', 'running', 'Spring letter to the newsletter',
      { approvedBy: 'owner', requestedBy: 'email-helper', result: { id: null, url: null, detail: '2 of 3 sent' } }),
  ];
}

function seed(world, kind) {
  if (kind === 'empty') return { accounts: [], records: [], social: [], mentions: [], lists: [], campaigns: [], actions: [], reports: [] };
  const account = {
    name: 'shop', provider: 'stripe', repo: 'web', currency: CURRENCY, live: false, writes: true,
    capabilities: { payouts: true, disputes: true, refund: true, cancelSubscription: true, retryPayment: true },
    accountName: 'Storefront (test mode)', lastSyncAt: daysAgo(0, 8), lastError: null, pollMinutes: 15,
  };
  const records = [];
  const rec = (kind, id, status, amount, at, data = {}) => records.push({ account: 'shop', kind, id, status, amount, currency: CURRENCY, createdAt: at, data });
  for (let i = 1; i <= 4; i += 1) rec('customers', `cus_${i}`, null, null, daysAgo(40 - i), { email: `buyer${i}@example.invalid` });
  for (let i = 1; i <= 3; i += 1) rec('subscriptions', `sub_${i}`, 'active', 1_900, daysAgo(35 - i), { customer: `cus_${i}`, interval: 'month' });
  rec('subscriptions', 'sub_4', 'trialing', 1_900, daysAgo(3), { customer: 'cus_4', interval: 'month' });
  // Amounts in cents, as the provider reports them.
  const payments = [[1, 1_900], [2, 1_900], [3, 1_900], [5, 4_900], [9, 1_900], [12, 2_500], [20, 1_900]];
  payments.forEach(([ago, cents], i) => rec('payments', `py_${i + 1}`, 'succeeded', cents, daysAgo(ago)));
  rec('payments', 'py_failed', 'failed', 1_900, daysAgo(2, 12));
  rec('refunds', 're_1', 'succeeded', 1_900, daysAgo(4), { payment: 'py_4' });
  rec('disputes', 'dp_1', 'needs_response', 2_500, daysAgo(6), { payment: 'py_6' });
  rec('payouts', 'po_1', 'paid', 10_000, daysAgo(7));
  return {
    accounts: [account],
    records,
    social: [{
      name: 'brand', platform: 'bluesky', repo: 'web', handle: '@storefront.example', post: 'ask', reply: 'ask',
      limits: { maxText: 300, maxImages: 4, maxImageBytes: 1_000_000, imageRequired: false, replies: true },
      lastPollAt: daysAgo(0, 9), lastError: null,
    },
    ...(kind === 'demo' ? [{
      name: 'studio', platform: 'linkedin', repo: 'web', handle: 'Storefront Studio', post: 'auto', reply: 'ask',
      limits: { maxText: 3000, maxImages: 9, maxImageBytes: 5_000_000, imageRequired: false, replies: true },
      lastPollAt: daysAgo(0, 9), lastError: null,
    }] : [])],
    mentions: [
      { id: 'mention-1', account: 'brand', platform: 'bluesky', kind: 'mention', authorName: '@kim.example', authorId: 'did:kim',
        text: 'Does the dark mode work on phones?', url: 'https://bsky.example.invalid/post/1', createdAt: daysAgo(0, 7),
        receivedAt: daysAgo(0, 7), status: 'open', replyActionId: null },
      { id: 'mention-2', account: 'brand', platform: 'bluesky', kind: 'comment', authorName: '@lee.example', authorId: 'did:lee',
        text: 'Love the new checkout!', url: 'https://bsky.example.invalid/post/2', createdAt: daysAgo(1), receivedAt: daysAgo(1),
        status: 'replied', replyActionId: null },
    ],
    lists: [{ id: 'list-news', name: 'Newsletter', subscribers: 3, unsubscribed: 1, createdAt: daysAgo(30), updatedAt: daysAgo(2) }],
    campaigns: [],
    actions: kind === 'demo' ? demoActions() : [],
    reports: [],
  };
}

// The headline numbers, added up from the synced records (cents in, cents out).
export function summaryOf(d) {
  const since = (days) => Date.now() - days * DAY;
  const sum = (kind, days, status) => d.records.filter((r) => r.kind === kind && Date.parse(r.createdAt) >= since(days)
    && (!status || r.status === status)).reduce((n, r) => n + (r.amount ?? 0), 0);
  const count = (kind, status, days = 3650) => d.records.filter((r) => r.kind === kind && (!status || r.status === status)
    && Date.parse(r.createdAt) >= since(days)).length;
  const revenue30d = sum('payments', 30, 'succeeded');
  const refunds30d = sum('refunds', 30);
  const mrr = d.records.filter((r) => r.kind === 'subscriptions' && r.status === 'active').reduce((n, r) => n + r.amount, 0);
  return {
    accounts: d.accounts, currency: CURRENCY, mrr, activeSubscriptions: count('subscriptions', 'active'),
    trialing: count('subscriptions', 'trialing'), customers: count('customers'), revenue30d, refunds30d,
    net30d: revenue30d - refunds30d, failed24h: count('payments', 'failed', 1), failed7d: count('payments', 'failed', 7),
    openDisputes: count('disputes', 'needs_response'), churn30d: null, otherCurrencies: [],
  };
}

const RANGES = ['day', 'week', 'month', 'year'];
const isoDay = (ms) => new Date(ms).toISOString().slice(0, 10);

// The asked period's bounds (UTC days; weeks start on Monday) and its buckets' starts.
function periodOf(range, date) {
  const [y, m, day] = date.split('-').map(Number);
  if (range === 'day') {
    const from = Date.UTC(y, m - 1, day);
    return { from, to: from + DAY, starts: Array.from({ length: 24 }, (_, i) => from + i * 60 * 60 * 1000), bucket: 'hour' };
  }
  if (range === 'week') {
    const from = Date.UTC(y, m - 1, day - ((new Date(Date.UTC(y, m - 1, day)).getUTCDay() + 6) % 7));
    return { from, to: from + 7 * DAY, starts: Array.from({ length: 7 }, (_, i) => from + i * DAY), bucket: 'day' };
  }
  if (range === 'month') {
    const from = Date.UTC(y, m - 1, 1);
    const to = Date.UTC(y, m, 1);
    return { from, to, starts: Array.from({ length: Math.round((to - from) / DAY) }, (_, i) => from + i * DAY), bucket: 'day' };
  }
  return { from: Date.UTC(y, 0, 1), to: Date.UTC(y + 1, 0, 1), starts: Array.from({ length: 12 }, (_, i) => Date.UTC(y, i, 1)), bucket: 'month' };
}

const previousDate = (range, date) => {
  const [y, m, day] = date.split('-').map(Number);
  const back = { day: Date.UTC(y, m - 1, day - 1), week: Date.UTC(y, m - 1, day - 7), month: Date.UTC(y, m - 2, 1), year: Date.UTC(y - 1, 0, 1) };
  return isoDay(back[range]);
};

// The asked period's buckets summed from the records; the previous period's totals beside them.
function seriesOf(d, query = {}) {
  const range = RANGES.includes(query.range) ? query.range : 'month';
  const date = /^\d{4}-\d{2}-\d{2}$/.test(query.date ?? '') ? query.date : isoDay(Date.now());
  const zero = () => ({ gross: 0, refunds: 0, disputes: 0, net: 0, payments: 0, failed: 0, newCustomers: 0, newSubscriptions: 0, endedSubscriptions: 0 });
  const add = (a, r) => {
    if (r.kind === 'payments' && r.status === 'succeeded') { a.gross += r.amount; a.payments += 1; }
    if (r.kind === 'payments' && r.status === 'failed') a.failed += 1;
    if (r.kind === 'refunds') a.refunds += r.amount;
    if (r.kind === 'disputes') a.disputes += r.amount;
    if (r.kind === 'customers') a.newCustomers += 1;
    if (r.kind === 'subscriptions') a.newSubscriptions += 1;
    // Net as the summary counts it: what came in less what was refunded.
    a.net = a.gross - a.refunds;
  };
  const p = periodOf(range, date);
  const mrr = summaryOf(d).mrr;
  const buckets = p.starts.map((start, i) => {
    const end = p.starts[i + 1] ?? p.to;
    return { label: p.bucket === 'hour' ? new Date(start).toISOString().slice(11, 16) : isoDay(start),
      start: new Date(start).toISOString(), end: new Date(end).toISOString(), amount: zero(), mrr };
  });
  const total = zero();
  for (const r of d.records) {
    const at = Date.parse(r.createdAt);
    if (at < p.from || at >= p.to) continue;
    const i = p.starts.findLastIndex((start) => start <= at);
    add(buckets[i].amount, r);
    add(total, r);
  }
  const before = periodOf(range, previousDate(range, date));
  const previous = zero();
  for (const r of d.records) {
    const at = Date.parse(r.createdAt);
    if (at >= before.from && at < before.to) add(previous, r);
  }
  return {
    currency: CURRENCY,
    range: { period: range, from: isoDay(p.from), to: isoDay(p.to - DAY), start: new Date(p.from).toISOString(), end: new Date(p.to).toISOString(), tz: 'UTC' },
    bucket: p.bucket, buckets, total,
    previous: { from: isoDay(before.from), to: isoDay(before.to - DAY), total: previous },
    mrr: { start: mrr, end: mrr }, churn: { subscriptions: null, revenue: null },
  };
}

function handlers({ world, data, now, keep }) {
  const d = () => data('commerce');
  const action = (kind, account, summary, payload, extra = {}) => {
    const a = {
      id: world.nextId('action'), kind, account, repo: 'web', status: 'awaiting_approval', risk: kind.startsWith('payments') ? 'high' : 'medium',
      summary, payload: keep(payload), scheduledAt: payload.scheduledAt ?? null, approvedBy: null, approvalId: null, taskId: '',
      createdAt: now(), doneAt: null, result: null, error: null, requestedBy: 'owner', ...extra,
    };
    d().actions.unshift(a);
    world.changed();
    return a;
  };
  const findAction = (id) => d().actions.find((a) => a.id === id) ?? (() => { throw fail.missing('action', id); })();
  return {
    listCommerceActions: ({ query }) => ({
      actions: d().actions.filter((a) => (!query.status || a.status === query.status) && (!query.kind || a.kind === query.kind)
        && (!query.account || a.account === query.account)).slice(0, query.limit ?? 100),
    }),
    getCommerceAction: ({ params }) => findAction(params.id),
    cancelCommerceAction: ({ params }) => {
      const a = findAction(params.id);
      if (!['awaiting_approval', 'scheduled'].includes(a.status)) throw fail.conflict('Only an action that has not run yet can be cancelled');
      a.status = 'cancelled';
      world.changed();
      return a;
    },
    paymentsSummary: () => summaryOf(d()),
    revenueSeries: ({ query }) => seriesOf(d(), query),
    listPaymentRecords: ({ params, query }) => ({
      records: d().records.filter((r) => r.kind === params.kind && (!query.account || r.account === query.account)
        && (!query.status || r.status === query.status)).slice(0, query.limit ?? 100),
    }),
    syncPayments: () => {
      for (const a of d().accounts) a.lastSyncAt = now();
      world.changed();
      return { accounts: d().accounts };
    },
    requestRefund: ({ body }) => action('payments.refund', body.account, `Refund ${body.paymentId}`, body),
    requestCancelSubscription: ({ body }) => action('payments.cancel_subscription', body.account, `Cancel ${body.subscriptionId}`, body),
    requestRetryPayment: ({ body }) => action('payments.retry', body.account, `Retry ${body.invoiceId}`, body),
    // Posts and campaigns by the day they run: scheduled ones on their time, the rest on when they were asked for.
    commerceCalendar: ({ query }) => ({
      entries: d().actions.filter((a) => ['social.post', 'social.reply', 'email.campaign'].includes(a.kind)).map((a) => {
        const at = a.scheduledAt ?? a.doneAt ?? a.createdAt;
        const platform = d().social.find((s) => s.name === a.account)?.platform ?? 'bluesky';
        return { actionId: a.id, kind: a.kind, account: a.account, channel: a.kind === 'email.campaign' ? 'email' : platform, at,
          day: at.slice(0, 10), status: a.status, title: a.summary, url: a.result?.url ?? null };
      }).filter((e) => e.day >= query.from && e.day <= query.to),
    }),
    listSocialAccounts: () => ({ accounts: d().social }),
    pollSocial: () => ({ accounts: d().social }),
    // An account that posts alone runs the post (or schedules it) by its project's rule.
    createSocialPost: ({ body }) => ({
      actions: body.accounts.map((account) => {
        const alone = d().social.find((s) => s.name === account)?.post === 'auto';
        return action('social.post', account, body.text.slice(0, 80) || 'A post',
          { text: body.text, images: body.images?.length ?? 0, scheduledAt: body.scheduledAt },
          alone ? { status: body.scheduledAt ? 'scheduled' : 'done', approvedBy: 'policy', doneAt: body.scheduledAt ? null : now() } : {});
      }),
    }),
    listSocialMentions: ({ query }) => ({
      mentions: d().mentions.filter((m) => (query.status ?? 'open') === 'all' || m.status === (query.status ?? 'open'))
        .filter((m) => !query.account || m.account === query.account),
    }),
    replyToMention: ({ params, body }) => {
      const m = d().mentions.find((x) => x.id === params.id);
      if (!m) throw fail.missing('mention', params.id);
      const a = action('social.reply', m.account, `Reply to ${m.authorName}`, { mention: m.id, text: body.text });
      m.replyActionId = a.id;
      return a;
    },
    dismissMention: ({ params }) => {
      const m = d().mentions.find((x) => x.id === params.id);
      if (!m) throw fail.missing('mention', params.id);
      m.status = 'dismissed';
      world.changed();
      return m;
    },
    listEmailLists: () => ({ lists: d().lists }),
    createEmailList: ({ body }) => {
      const list = { id: world.nextId('list'), name: body.name, subscribers: 0, unsubscribed: 0, createdAt: now(), updatedAt: now() };
      d().lists.push(list);
      world.changed();
      return list;
    },
    addEmailSubscribers: ({ params, body }) => {
      const list = d().lists.find((l) => l.id === params.id);
      if (!list) throw fail.missing('list', params.id);
      list.subscribers += body.subscribers.length;
      world.changed();
      return { added: body.subscribers.length, skipped: 0, list };
    },
    unsubscribeEmail: () => ({ lists: d().lists }),
    listEmailCampaigns: () => ({ campaigns: d().campaigns }),
    createEmailCampaign: ({ body }) => {
      const list = d().lists.find((l) => l.id === body.listId);
      if (!list) throw fail.missing('list', body.listId);
      const a = action('email.campaign', body.mailbox, body.subject, { listId: list.id, scheduledAt: body.scheduledAt });
      const campaign = { id: world.nextId('campaign'), name: body.name, listId: list.id, listName: list.name, mailbox: body.mailbox,
        subject: body.subject, body: body.body, status: 'awaiting_approval', scheduledAt: body.scheduledAt ?? null,
        recipients: list.subscribers, sent: 0, failed: 0, actionId: a.id, createdAt: now() };
      d().campaigns.unshift(campaign);
      world.changed();
      return campaign;
    },
    getEmailCampaign: ({ params }) => d().campaigns.find((c) => c.id === params.id) ?? (() => { throw fail.missing('campaign', params.id); })(),
    listPaymentsReports: () => ({ reports: d().reports }),
    createPaymentsReport: ({ body }) => {
      const period = body.period ?? 'daily';
      const to = now();
      const from = new Date(Date.now() - (period === 'daily' ? 1 : 7) * DAY).toISOString();
      const report = { taskId: world.nextId('report'), period, from, to, createdAt: to };
      d().reports.unshift(report);
      world.changed();
      return report;
    },
  };
}

export default { name: 'commerce', seed, handlers };
