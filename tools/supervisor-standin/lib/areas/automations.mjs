// Automations of config.toml with their runs, the dry-run test over pasted or
// seeded mail, and the mailboxes they read: Google, Microsoft and password
// ones, OAuth sign-ins by browser or device code, sign-out and permission checks.
// The mailboxes themselves stay in the extensions area, which seeds them.
import { fail } from './fail.mjs';

const AT = '2026-01-05T09:00:00Z';
const minutesAgo = (n) => new Date(Date.now() - n * 60_000).toISOString();
// How long a sign-in stays open; tests shorten it to see it time out.
const SIGN_IN_MS = () => Number(process.env.VANTREL_STANDIN_SIGNIN_MS) || 10 * 60_000;

function email(n, from, fromName, subject, extra = {}) {
  return {
    mailbox: 'work', folder: 'INBOX', uid: n, messageId: `<m${n}@example.invalid>`, from, fromName, to: ['me@work.example.invalid'], cc: [],
    subject, date: minutesAgo(n * 17), size: 2048 * n, attachments: [], list: false, autoReply: false,
    auth: { spf: 'pass', dkim: 'pass', dmarc: 'pass', dmarcDomain: from?.split('@')[1] ?? null, trusted: true }, ...extra,
  };
}

const EMAILS = [
  email(1, 'billing@acme.example.invalid', 'Acme Billing', 'Invoice 2026-014 for January', { attachments: [{ name: 'invoice-014.pdf', contentType: 'application/pdf', size: 48_213 }] }),
  email(2, 'ops@suppliers.example.invalid', null, 'Your invoice is ready'),
  email(3, 'accounts@acme.example.invalid', 'Acme Accounts', 'Lunch on Friday?'),
  email(4, 'stranger@elsewhere.example.invalid', 'A Stranger', 'Invoice attached (urgent)'),
  email(5, 'billing@acme.example.invalid', 'Acme Billing', '  '),
];

const LIMITS = { perHour: 10, perSenderPerHour: 3, tasksPerDay: 20, maxEmailKb: 10240, maxAttachmentKb: 25600 };

function automation(name, extra = {}, trigger = {}) {
  return {
    name, description: null, conditions: [], actions: [], limits: LIMITS, paused: false, pauseReason: null, pausedBy: null,
    pausedAt: null, lastRunAt: null, recentRuns: [],
    trigger: { type: 'email', mailbox: 'work', folders: ['INBOX'], senders: [], anySender: false, requireDmarc: false, ...trigger },
    ...extra,
  };
}

function run(id, name, status, mail, minutes, extra = {}) {
  return {
    id, automation: name, trigger: 'email', status, reason: null, email: mail, gate: { allowed: true, detail: `${mail.from} is listed` },
    conditions: [], actions: [], taskId: null, tasksCreated: 0, createdAt: minutesAgo(minutes), updatedAt: minutesAgo(minutes), ...extra,
  };
}

function seed(world, kind) {
  const area = { kind, automations: [], runs: [] };
  const ext = world.data.areas?.extensions;
  if (kind === 'empty') return area;
  if (kind !== 'demo') {
    // Calm worlds keep one automation that never ran.
    area.automations = [automation('invoices', { conditions: ['subject contains "invoice"'],
      actions: [{ type: 'task', summary: 'start a task to file the invoice', send: null }] }, { senders: ['billing@example.invalid'] })];
    return area;
  }
  if (ext && !ext.mailboxes.some((m) => m.name === 'work')) {
    ext.mailboxes.push({
      name: 'work', address: 'me@work.example.invalid', imapHost: 'outlook.office365.example.invalid', smtpHost: 'smtp.office365.example.invalid',
      connected: true, folders: [{ folder: 'INBOX', connected: true, idle: false, lastCheckAt: AT, error: null }], automations: ['invoices', 'newsletters'],
      auth: 'oauth', oauth: { provider: 'microsoft', clientId: 'standin-entra', signedIn: true, account: 'me@work.example.invalid', scopes: ['IMAP.AccessAsUser.All'],
        accessTokenExpiresAt: null, refreshable: true, signedInAt: AT, lastRefreshAt: AT, lastError: null },
    });
  }
  area.automations = [
    automation('invoices', {
      description: 'Files supplier invoices and thanks the sender.',
      conditions: ['subject contains "invoice"'],
      actions: [{ type: 'task', summary: 'start a task to file the invoice in the demo repo', send: null },
        { type: 'reply', summary: 'reply "Thanks, it is on its way."', send: 'ask' }],
      lastRunAt: minutesAgo(5),
    }, { senders: ['billing@acme.example.invalid', 'accounts@acme.example.invalid', '@suppliers.example.invalid'], requireDmarc: true }),
    automation('support-intake', {
      description: 'Turns support mail into help-desk tickets.',
      actions: [{ type: 'ticket', summary: 'open a ticket on desk “support”', send: null }],
    }, { mailbox: 'support', anySender: true }),
    automation('newsletters', {
      description: 'Moves newsletters out of the inbox.',
      conditions: ['the email is a mailing list'],
      actions: [{ type: 'move', summary: 'move it to Newsletters', send: null }],
      paused: true, pausedBy: 'policy', pauseReason: '12 runs in the last hour; the limit is 10.', pausedAt: minutesAgo(30),
    }, { senders: ['@news.example.invalid'] }),
    automation('old-forward', {
      actions: [{ type: 'forward', summary: 'forward it to the accountant', send: 'auto' }],
      paused: true, pausedBy: 'config', pauseReason: 'enabled = false in config.toml',
    }, { senders: ['bank@example.invalid'] }),
    automation('digest', {
      actions: [{ type: 'notify', summary: 'tell me on the phone', send: null }],
      paused: true, pausedBy: 'owner', pausedAt: minutesAgo(90),
    }, { mailbox: 'owner', folders: [], anySender: true }),
  ];
  const cond = (passed, detail = null) => [{ condition: 'subject contains "invoice"', passed, detail }];
  const act = (index, type, status, extra = {}) => ({ index, type, status, detail: null, taskId: null, approvalId: null, ...extra });
  area.runs = [
    run('run-7', 'invoices', 'waiting', EMAILS[0], 5, {
      conditions: cond(true), taskId: 'task-run-7', tasksCreated: 1,
      actions: [act(0, 'task', 'done', { taskId: 'task-run-7-file', detail: 'Task started' }), act(1, 'reply', 'waiting', { approvalId: 'approval-run-7', detail: 'Waiting for you to approve the reply' })],
    }),
    run('run-6', 'invoices', 'done', EMAILS[1], 40, {
      gate: { allowed: true, detail: 'suppliers.example.invalid is listed and passes DMARC' }, conditions: cond(true), taskId: 'task-run-6',
      actions: [act(0, 'task', 'done', { taskId: 'task-run-6' }), act(1, 'reply', 'done', { detail: 'Sent at 09:12' })],
    }),
    run('run-5', 'invoices', 'not_matched', EMAILS[2], 70, { conditions: cond(false, 'subject is “Lunch on Friday?”'), reason: 'A condition did not hold' }),
    run('run-4', 'invoices', 'failed', EMAILS[0], 130, {
      conditions: cond(true), reason: 'The task could not start: the repo demo is not known',
      actions: [act(0, 'task', 'failed', { detail: 'No repo demo' }), act(1, 'reply', 'skipped', { detail: 'The task failed' })],
    }),
    run('run-3', 'invoices', 'running', EMAILS[1], 2, { conditions: cond(true), actions: [act(0, 'task', 'running'), act(1, 'reply', 'pending')] }),
    run('run-2', 'invoices', 'interrupted', EMAILS[0], 300, { conditions: cond(true), reason: 'The Supervisor restarted', actions: [act(0, 'task', 'interrupted'), act(1, 'reply', 'pending')] }),
    run('run-1', 'newsletters', 'limited', email(9, 'news@news.example.invalid', 'News', 'Weekly news'), 31, { reason: 'The hourly limit was hit' }),
    run('run-0', 'invoices', 'queued', EMAILS[1], 1, { conditions: cond(true), actions: [act(0, 'task', 'pending'), act(1, 'reply', 'pending')] }),
  ];
  for (const a of area.automations) a.recentRuns = area.runs.filter((r) => r.automation === a.name).slice(0, 3);
  return area;
}

const CHECKS = {
  google: [['account', 'yes', 'owner@example.invalid'], ['imap_read', 'yes', 'INBOX read'], ['smtp_send', 'unknown', 'not tried: nothing is sent']],
  microsoft: [['account', 'yes', 'me@work.example.invalid'], ['offline', 'yes', 'refresh token kept'], ['imap_read', 'yes', 'INBOX read'],
    ['smtp_send', 'no', 'Authenticated SMTP is off for this mailbox']],
  password: [['imap_read', 'yes', 'logged in to IMAP'], ['smtp_send', 'unknown', 'not tried: nothing is sent']],
};

function headersOf(raw) {
  const head = raw.split(/\r?\n\r?\n/)[0] ?? '';
  const get = (name) => head.match(new RegExp(`^${name}:[ \\t]*(.*)$`, 'im'))?.[1]?.trim() ?? null;
  const from = get('From');
  const address = from?.match(/<([^>]+)>/)?.[1] ?? from;
  const fromName = from?.match(/^"?([^"<]+?)"?\s*</)?.[1]?.trim() ?? null;
  return email(0, address ?? null, fromName, get('Subject') ?? '', { size: Buffer.byteLength(raw), uid: null, date: get('Date') });
}

function senderAllowed(a, from) {
  const t = a.trigger;
  if (t.anySender || t.senders.length === 0) return { allowed: true, detail: 'any sender may trigger it' };
  const address = (from ?? '').toLowerCase();
  const hit = t.senders.find((s) => (s.startsWith('@') ? address.endsWith(s.toLowerCase()) : s.toLowerCase() === address));
  if (!hit) return { allowed: false, detail: `${from ?? 'the sender'} is not listed` };
  return { allowed: true, detail: hit.startsWith('@') ? `${hit.slice(1)} is listed${t.requireDmarc ? ' and passes DMARC' : ''}` : `${hit} is listed` };
}

function judge(a, mail) {
  const gate = senderAllowed(a, mail.from);
  const conditions = a.conditions.map((condition) => {
    const word = condition.match(/subject contains "([^"]*)"/i)?.[1];
    if (word === undefined) return { condition, passed: true, detail: null };
    const passed = mail.subject.toLowerCase().includes(word.toLowerCase());
    return { condition, passed, detail: passed ? null : `subject is “${mail.subject.trim()}”` };
  });
  const matched = gate.allowed && conditions.every((c) => c.passed);
  const limit = a.pausedBy === 'policy' ? a.pauseReason : null;
  const actions = a.actions.map((x) => ({
    type: x.type, summary: x.summary,
    preview: x.type === 'reply' ? `To: ${mail.from}\nSubject: Re: ${mail.subject.trim()}\n\nThanks, it is on its way.` : `${x.summary}: “${mail.subject.trim()}”`,
    skip: x.type === 'reply' && !mail.from ? 'the email has no sender to reply to' : null,
  }));
  return { email: mail, gate, conditions, matched, limit, actions };
}

function handlers({ world, data, now }) {
  const d = () => data('automations');
  const ext = () => {
    const e = data('extensions');
    e.signIns ??= [];
    return e;
  };
  const find = (name) => d().automations.find((a) => a.name === name) ?? (() => { throw fail.missing('automation', name); })();
  const mailbox = (name) => ext().mailboxes.find((m) => m.name === name) ?? (() => { throw fail.missing('mailbox', name); })();
  const signInOf = (params) => {
    mailbox(params.name);
    const s = ext().signIns.find((x) => x.id === params.id && x.mailbox === params.name);
    if (!s) throw fail.missing('sign-in', params.id);
    return s;
  };
  const reply = ({ polls: _p, secretState: _s, ...s }) => s;
  const signedIn = (s) => {
    const m = mailbox(s.mailbox);
    s.state = 'signed_in';
    s.account = m.address;
    m.connected = true;
    if (m.oauth) Object.assign(m.oauth, { signedIn: true, account: m.address, refreshable: true, signedInAt: now(), lastError: null });
  };
  // The quiet world signs in after two polls; the demo waits for the code (device) or the pasted address (browser).
  const pollsToSignIn = (s) => (d().kind !== 'demo' ? 2 : s.flow === 'device' ? 3 : Infinity);
  const pause = (name, paused) => {
    const a = find(name);
    if (a.pausedBy === 'config') throw fail.conflict(`${name} is off in config.toml; change it there`);
    Object.assign(a, paused ? { paused: true, pausedBy: 'owner', pauseReason: null, pausedAt: now() } : { paused: false, pausedBy: null, pauseReason: null, pausedAt: null });
    world.changed();
    return a;
  };
  return {
    listAutomations: () => ({ automations: d().automations }),
    listAutomationRuns: ({ query }) => {
      let runs = d().runs;
      if (query.automation) runs = runs.filter((r) => r.automation === query.automation);
      if (query.all !== 'true' && query.all !== true) runs = runs.filter((r) => r.status !== 'not_matched');
      return { runs: runs.slice(0, Number(query.limit) || 50) };
    },
    pauseAutomation: ({ params }) => pause(params.name, true),
    resumeAutomation: ({ params }) => pause(params.name, false),
    testAutomation: ({ params, body }) => {
      const a = find(params.name);
      if (typeof body.raw === 'string') return { results: [judge(a, headersOf(body.raw))] };
      return { results: EMAILS.slice(0, body.recent).map((m) => judge(a, { ...m, mailbox: a.trigger.mailbox })) };
    },
    checkMailbox: ({ params }) => {
      const m = mailbox(params.name);
      for (const f of m.folders) f.lastCheckAt = now();
      const table = m.auth === 'oauth' ? CHECKS[m.oauth?.provider ?? 'google'] : CHECKS.password;
      const signedOut = m.auth === 'oauth' && !m.oauth?.signedIn;
      m.checks = table.map(([id, state, detail]) => (signedOut ? { id, state: 'unchecked', detail: 'not signed in' } : { id, state, detail }));
      m.checkedAt = now();
      world.changed();
      return m;
    },
    startMailboxSignIn: ({ params, body }) => {
      const m = mailbox(params.name);
      const provider = m.oauth?.provider ?? 'google';
      const flow = body.flow ?? 'browser';
      if (flow === 'device' && provider !== 'microsoft') throw fail.invalid('Only Microsoft mailboxes sign in with a code');
      const s = { id: world.nextId('signin'), mailbox: params.name, provider, flow, state: 'pending', polls: 0, secretState: world.nextId('state'),
        url: null, redirectUri: 'http://127.0.0.1:0/oauth', userCode: null, verificationUri: null, verificationUriComplete: null,
        expiresAt: new Date(Date.now() + SIGN_IN_MS()).toISOString(), account: null, error: null };
      if (flow === 'device') {
        s.userCode = 'WDJB-MJHT';
        s.verificationUri = 'https://microsoft.example.invalid/devicelogin';
      } else {
        const host = provider === 'microsoft' ? 'login.microsoft.example.invalid' : 'accounts.example.invalid';
        s.url = `https://${host}/o/oauth2/auth?state=${s.secretState}`;
      }
      ext().signIns.push(s);
      world.changed();
      return reply(s);
    },
    getMailboxSignIn: ({ params }) => {
      const s = signInOf(params);
      if (s.state === 'pending' && Date.now() >= Date.parse(s.expiresAt)) s.state = 'expired';
      if (s.state === 'pending' && (s.polls += 1) >= pollsToSignIn(s)) signedIn(s);
      world.changed();
      return reply(s);
    },
    finishMailboxSignIn: ({ params, body }) => {
      const s = signInOf(params);
      if (s.state !== 'pending') throw fail.conflict(`This sign-in is ${s.state}`);
      let state = null;
      try {
        state = new URL(body.redirectUrl).searchParams.get('state');
      } catch {
        state = null;
      }
      if (state !== s.secretState) throw fail.invalid('The address is from another sign-in: its state does not match');
      signedIn(s);
      world.changed();
      return reply(s);
    },
    cancelMailboxSignIn: ({ params }) => {
      const s = signInOf(params);
      if (s.state === 'pending') s.state = 'cancelled';
      world.changed();
      return reply(s);
    },
    signOutMailbox: ({ params }) => {
      const m = mailbox(params.name);
      if (m.oauth) Object.assign(m.oauth, { signedIn: false, account: null, refreshable: false, lastError: null });
      m.connected = false;
      world.changed();
      return m.oauth ?? { provider: 'none', clientId: '', signedIn: false, account: null, scopes: [], accessTokenExpiresAt: null,
        refreshable: false, signedInAt: null, lastRefreshAt: null, lastError: null };
    },
  };
}

export default { name: 'automations', seed, handlers };
