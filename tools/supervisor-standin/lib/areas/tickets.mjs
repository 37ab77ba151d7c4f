// The help desk: tickets in every status with customer mail, replies and
// internal notes, their contacts and desks. A drafted reply waits on a
// helpdesk_reply approval and goes out when it is approved; an escalation
// starts an agent task linked both ways.
import { newTask, rawReply } from '../operations.mjs';
import { fail } from './fail.mjs';

const AT = '2026-01-05T09:00:00Z';
const ACTIVE = new Set(['new', 'open', 'pending']);
const ATTACHMENT = Buffer.from('order,total\n1042,19.00\n');

function contact(id, name, email, tickets) {
  return { id, name, emails: [email], organisation: null, tags: [], ticketCount: tickets, createdAt: AT, updatedAt: AT, erasedAt: null };
}

function ticket(id, number, subject, status, requester, extra = {}) {
  return {
    id, number, desk: 'support', subject, status, priority: 'normal',
    requester: { contactId: requester.id, name: requester.name, email: requester.emails[0] },
    assignee: null, tags: [], mailbox: 'support', messageCount: 0, pendingReply: false, escalationTaskId: null,
    lastMessageAt: AT, createdAt: AT, updatedAt: AT, erased: false, ...extra,
  };
}

function message(id, ticketId, kind, text, extra = {}) {
  return {
    id, ticketId, kind, author: kind === 'inbound' ? null : 'owner', authorName: kind === 'inbound' ? null : 'You',
    from: kind === 'inbound' ? 'customer@example.invalid' : kind === 'outbound' ? 'support@example.invalid' : null,
    to: [], cc: [], subject: 'Re: your order', text, messageId: kind === 'note' ? null : `<${id}@example.invalid>`,
    automatic: false, attachments: [], reply: null, createdAt: AT, ...extra,
  };
}

function seed(world, kind) {
  if (kind === 'empty') return { tickets: [], messages: [], contacts: [], desks: [] };
  const ana = contact('contact-ana', 'Ana Silva', 'ana@example.invalid', 3);
  const ben = contact('contact-ben', 'Ben Okafor', 'ben@example.invalid', 2);
  const tickets = [
    ticket('ticket-1001', 1001, 'The checkout page times out', 'new', ana),
    ticket('ticket-1002', 1002, 'Refund for a double charge', 'open', ben, { priority: 'high' }),
    ticket('ticket-1003', 1003, 'How do I change my plan?', 'pending', ana),
    ticket('ticket-1004', 1004, 'Invoice address is wrong', 'solved', ben),
    ticket('ticket-1005', 1005, 'Thanks for the quick fix', 'closed', ana),
  ];
  const messages = [];
  for (const t of tickets) {
    messages.push(message(`${t.id}-m1`, t.id, 'inbound', `Hello, ${t.subject.toLowerCase()}.`, {
      from: t.requester.email, to: ['support@example.invalid'], subject: t.subject,
      attachments: t.number === 1002 ? [{ id: 'attachment-1', name: 'orders.csv', mediaType: 'text/csv', size: ATTACHMENT.length }] : [],
    }));
    if (t.status !== 'new') {
      messages.push(message(`${t.id}-m2`, t.id, 'note', 'Checked the logs: the customer is right.'));
      messages.push(message(`${t.id}-m3`, t.id, 'outbound', 'Thanks for writing. We are on it.', {
        to: [t.requester.email],
        reply: { status: 'sent', approvalId: null, taskId: null, shadow: false, auto: false, suggestedStatus: null,
          suggestedTags: [], instructions: null, error: null, sentAt: AT },
      }));
    }
  }
  const data = {
    tickets, messages, contacts: [ana, ben],
    desks: [{ name: 'support', mailbox: 'support', address: 'support@example.invalid', repo: 'web', autoSend: 'off', shadowMatches: 0, autoSendLive: false }],
  };
  for (const t of tickets) t.messageCount = messages.filter((m) => m.ticketId === t.id).length;
  if (kind === 'demo') {
    data.ship = shipSeed();
    // A desk without a mailbox takes notes only, and without a repo makes no coding tasks; an erased
    // requester leaves a ticket with no contact.
    data.desks.push({ name: 'sales', mailbox: null, address: null, repo: null, autoSend: 'off', shadowMatches: 0, autoSendLive: false });
    const sales = ticket('ticket-1006', 1006, 'Volume pricing for 40 seats', 'open', ana, { desk: 'sales', mailbox: null, tags: ['pricing'] });
    const erased = ticket('ticket-1007', 1007, 'Delete my data', 'closed', ben, { erased: true, requester: null });
    data.tickets.push(sales, erased);
    data.messages.push(message('ticket-1006-m1', sales.id, 'inbound', 'Do you offer a discount for 40 seats?', { from: ana.emails[0], authorName: ana.name }),
      message('ticket-1007-m1', erased.id, 'inbound', '', { from: null }));
    sales.messageCount = 1;
    erased.messageCount = 1;
  }
  return data;
}

// Shipping in the demo world: two environments, a deploy that advances one
// step each time the lists are read, a rollback, and builds with files.
const COMMIT = (c) => c.repeat(40).slice(0, 40);
const DEPLOY_STEPS = ['queued', 'running', 'checking', 'succeeded'];
function shipSeed() {
  const at = (min) => new Date(Date.now() - min * 60_000).toISOString();
  const deploy = (id, extra) => ({
    id, taskId: `task-${id}`, repo: 'web', environment: 'prod', kind: 'deploy', method: 'github_workflow', ref: 'main',
    commit: COMMIT('a1b2c3d4'), previousCommit: COMMIT('9f8e7d6c'), rollbackOf: null, highRisk: true, allowedBy: 'approval',
    state: 'succeeded', health: null, url: null, logArtifactId: null, requestedBy: 'owner', reason: null,
    createdAt: at(3), updatedAt: at(3), finishedAt: null, ...extra,
  });
  return {
    environments: [
      { repo: 'web', name: 'prod', method: 'github_workflow', highRisk: true, approval: 'ask', health: true, rollback: true, current: COMMIT('9f8e7d6c') },
      { repo: 'web', name: 'staging', method: 'command', highRisk: false, approval: 'auto', health: false, rollback: false, current: COMMIT('5e5e5e5e') },
    ],
    deployments: [
      deploy('deploy-3', { state: 'queued' }),
      deploy('deploy-2', { environment: 'staging', method: 'command', highRisk: false, allowedBy: 'rule', commit: COMMIT('5e5e5e5e'),
        previousCommit: COMMIT('4d4d4d4d'), reason: 'No health check is set for staging', createdAt: at(60) }),
      deploy('deploy-1', { kind: 'rollback', state: 'failed', commit: COMMIT('9f8e7d6c'), previousCommit: COMMIT('77777777'),
        health: { passed: false, detail: 'GET / answered 502' }, createdAt: at(600) }),
    ],
    builds: [
      { id: 'build-2', taskId: 'task-build-2', repo: 'web', ref: null, commit: COMMIT('c0ffee00'), fromTask: null, executor: 'farm',
        state: 'awaiting_approval', trust: { setting: 'approved', basis: null, detail: '' }, targets: [], requestedBy: 'owner', reason: null,
        createdAt: at(10), updatedAt: at(10), finishedAt: null },
      { id: 'build-1', taskId: 'task-build-1', repo: 'web', ref: 'v1.4.0', commit: COMMIT('a1b2c3d4'), fromTask: null, executor: 'farm',
        state: 'succeeded', trust: { setting: 'approved', basis: 'branch', detail: 'main is a protected branch' },
        targets: [
          { target: 'linux-x64', job: null, state: 'succeeded', host: 'builder-1', logArtifactId: null, error: null,
            files: [{ name: 'web-1.4.0.AppImage', size: 88_342_528, sha256: 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855', artifactId: 'build-1-f1' }] },
          { target: 'macos-arm64', job: null, state: 'failed', host: 'builder-2', logArtifactId: null, error: 'codesign: no identity found', files: [] },
        ],
        requestedBy: 'owner', reason: null, createdAt: at(120), updatedAt: at(100), finishedAt: at(100) },
    ],
  };
}

function handlers({ world, agent, data, emit, now }) {
  const d = () => data('tickets');
  const find = (id) => d().tickets.find((t) => t.id === id) ?? (() => { throw fail.missing('ticket', id); })();
  const contactOf = (t) => d().contacts.find((c) => c.id === t.requester?.contactId) ?? null;
  const thread = (t) => ({ ticket: t, messages: d().messages.filter((m) => m.ticketId === t.id), contact: contactOf(t) });
  const changed = (t, change) => {
    t.updatedAt = now();
    t.messageCount = d().messages.filter((m) => m.ticketId === t.id).length;
    t.pendingReply = d().messages.some((m) => m.ticketId === t.id && ['drafting', 'pending'].includes(m.reply?.status));
    world.changed();
    emit('ticket.changed', { ticketId: t.id, number: t.number, desk: t.desk, assignee: t.assignee, status: t.status, change, by: 'owner' });
  };
  const add = (t, kind, text, extra = {}) => {
    const m = { ...message(world.nextId('message'), t.id, kind, text, extra), createdAt: now() };
    d().messages.push(m);
    t.lastMessageAt = m.createdAt;
    return m;
  };
  // A draft waits on its own approval, tied to a short drafting task.
  const draftFor = (t, text) => {
    const task = world.addTask(newTask(world, { prompt: `Draft a reply to ticket #${t.number}`, title: `Reply to #${t.number}` },
      { state: 'awaiting_approval', ticket: null }));
    const approval = world.putApproval({
      id: world.nextId('approval'), taskId: task.id, chatId: null, action: 'helpdesk_reply', risk: 'medium',
      summary: `Send the reply to ticket #${t.number}`, status: 'pending', reason: null, decidedBy: null, decidedAt: null,
      createdAt: now(),
    }, 'approval.requested');
    return add(t, 'outbound', text, {
      to: t.requester?.email ? [t.requester.email] : [],
      reply: { status: 'pending', approvalId: approval.id, taskId: task.id, shadow: false, auto: false, suggestedStatus: 'pending',
        suggestedTags: [], instructions: null, error: null, sentAt: null },
    });
  };

  const ship = () => d().ship ?? { environments: [], deployments: [], builds: [] };
  const advance = () => {
    const next = ship().deployments.find((x) => DEPLOY_STEPS.indexOf(x.state) >= 0 && x.state !== 'succeeded');
    if (!next) return;
    next.state = DEPLOY_STEPS[DEPLOY_STEPS.indexOf(next.state) + 1];
    next.updatedAt = now();
    if (next.state === 'succeeded') next.health = { passed: true, detail: 'GET / answered 200 in 84 ms' };
    world.changed();
  };
  return {
    listEnvironments: () => ({ environments: ship().environments }),
    listDeployments: ({ query }) => {
      advance();
      return { deployments: ship().deployments.slice(0, Number(query?.limit) || 30) };
    },
    listBuilds: ({ query }) => ({ builds: ship().builds.slice(0, Number(query?.limit) || 30) }),
    listTickets: ({ query }) => {
      const status = query.status ?? 'active';
      const q = query.q?.toLowerCase();
      const tickets = d().tickets
        .filter((t) => status === 'all' || (status === 'active' ? ACTIVE.has(t.status) : t.status === status))
        .filter((t) => (!query.desk || t.desk === query.desk) && (!query.assignee || t.assignee === query.assignee))
        .filter((t) => !q || t.subject.toLowerCase().includes(q))
        .sort((a, b) => (a.lastMessageAt < b.lastMessageAt ? 1 : -1))
        .slice(0, query.limit ?? 200);
      const assignees = [{ id: 'owner', name: 'You' }, ...(d().desks.length > 1 ? [{ id: 'approver:guest-rio', name: 'Rio' }] : [])];
      return { tickets, desks: d().desks, assignees };
    },
    createTicket: ({ body }) => {
      let c = d().contacts.find((x) => x.emails.includes(body.email));
      if (!c) {
        c = { ...d().contacts[0], id: world.nextId('contact'), name: body.name ?? null, emails: [body.email], ticketCount: 0, createdAt: now(), updatedAt: now() };
        d().contacts.push(c);
      }
      c.ticketCount += 1;
      const number = Math.max(1000, ...d().tickets.map((t) => t.number)) + 1;
      const t = ticket(world.nextId('ticket'), number, body.subject, 'new', c, {
        desk: body.desk, priority: body.priority ?? 'normal', tags: body.tags ?? [], createdAt: now(),
      });
      d().tickets.unshift(t);
      add(t, 'inbound', body.text, { from: body.email, subject: body.subject });
      changed(t, 'created');
      return thread(t);
    },
    getTicket: ({ params }) => thread(find(params.id)),
    updateTicket: ({ params, body }) => {
      const t = find(params.id);
      for (const key of ['status', 'priority', 'assignee', 'tags']) if (body[key] !== undefined) t[key] = body[key];
      changed(t, 'updated');
      return t;
    },
    addTicketNote: ({ params, body }) => {
      const t = find(params.id);
      add(t, 'note', body.text);
      changed(t, 'note');
      return thread(t);
    },
    draftTicketReply: ({ params, body }) => {
      const t = find(params.id);
      if (t.pendingReply) throw fail.conflict('A reply to this ticket is already waiting for approval');
      const text = body.text ?? `Hello ${t.requester?.name ?? 'there'}, thanks for writing about "${t.subject}". ${body.instructions ?? ''}`.trim();
      if (body.text !== undefined) {
        draftFor(t, text);
        changed(t, 'reply_drafted');
        return thread(t);
      }
      // The local model drafts for a beat; then the draft waits on its approval like the user's own text.
      const drafting = add(t, 'outbound', '', {
        to: t.requester?.email ? [t.requester.email] : [],
        reply: { status: 'drafting', approvalId: null, taskId: null, shadow: false, auto: false, suggestedStatus: null,
          suggestedTags: [], instructions: body.instructions ?? null, error: null, sentAt: null },
      });
      t.pendingReply = true;
      changed(t, 'reply_drafted');
      const timer = setTimeout(() => {
        const at = d().messages.indexOf(drafting);
        if (at < 0 || drafting.reply.status !== 'drafting') return;
        d().messages.splice(at, 1);
        draftFor(t, text);
        changed(t, 'reply_drafted');
      }, 1500);
      timer.unref?.();
      return thread(t);
    },
    editTicketReply: ({ params, body }) => {
      const t = find(params.id);
      const m = d().messages.find((x) => x.id === params.messageId && x.ticketId === t.id);
      if (!m) throw fail.missing('message', params.messageId);
      if (m.reply?.status !== 'pending') throw fail.conflict('Only a reply waiting for approval can be edited');
      // The old approval is withdrawn; the new text gets one of its own.
      const old = world.approval(m.reply.approvalId);
      if (old?.status === 'pending') {
        world.putApproval({ ...old, status: 'rejected', reason: 'Replaced by an edited draft', decidedBy: 'owner', decidedAt: now() }, 'approval.decided');
      }
      const approval = world.putApproval({ ...old, id: world.nextId('approval'), status: 'pending', reason: null, decidedBy: null,
        decidedAt: null, createdAt: now() }, 'approval.requested');
      m.text = body.text;
      m.reply = { ...m.reply, approvalId: approval.id };
      changed(t, 'reply_drafted');
      return thread(t);
    },
    escalateTicket: ({ params, body }) => {
      const t = find(params.id);
      if (t.escalationTaskId) throw fail.conflict(`Ticket #${t.number} is already escalated`);
      const repo = body.repo ?? d().desks.find((x) => x.name === t.desk)?.repo;
      if (!repo) throw fail.conflict(`Desk “${t.desk}” has no repo for coding tasks: add repo to its [[desks]] entry in config.toml`);
      const task = world.addTask(newTask(world, {
        prompt: body.prompt || `Fix what ticket #${t.number} reports: ${t.subject}`,
        repo,
        ticket: { ref: `#${t.number}`, url: `https://support.example.invalid/tickets/${t.number}` },
      }));
      agent.start(task);
      t.escalationTaskId = task.id;
      if (t.status === 'new') t.status = 'open';
      changed(t, 'escalated');
      return { ticket: t, taskId: task.id };
    },
    getTicketAttachment: ({ params }) => {
      const t = find(params.id);
      const attachment = d().messages.filter((m) => m.ticketId === t.id).flatMap((m) => m.attachments)
        .find((a) => a.id === params.attachmentId);
      if (!attachment) throw fail.missing('attachment', params.attachmentId);
      return rawReply(attachment.mediaType, ATTACHMENT, { download: true, name: attachment.name });
    },
    listContacts: ({ query }) => {
      const q = query.q?.toLowerCase();
      return { contacts: d().contacts.filter((c) => !q || `${c.name ?? ''} ${c.emails.join(' ')}`.toLowerCase().includes(q))
        .filter((c) => !query.tag || c.tags.includes(query.tag)).slice(0, query.limit ?? 200) };
    },
    updateContact: ({ params, body }) => {
      const c = d().contacts.find((x) => x.id === params.id);
      if (!c) throw fail.missing('contact', params.id);
      if (body.name !== undefined) c.name = body.name;
      if (body.organisation !== undefined) c.organisation = body.organisation;
      if (body.tags) c.tags = body.tags;
      c.tags = [...new Set([...c.tags, ...(body.addTags ?? [])])].filter((tag) => !(body.removeTags ?? []).includes(tag));
      c.updatedAt = now();
      world.changed();
      return c;
    },
    exportContact: ({ params }) => {
      const c = d().contacts.find((x) => x.id === params.id);
      if (!c) throw fail.missing('contact', params.id);
      const tickets = d().tickets.filter((t) => t.requester?.contactId === c.id).map((t) => ({
        ticket: t,
        messages: d().messages.filter((m) => m.ticketId === t.id).map((m) => ({
          ...m, attachments: m.attachments.map((a) => ({ ...a, base64: ATTACHMENT.toString('base64') })),
        })),
      }));
      return { format: 'vantrel.contact-export.v1', exportedAt: now(), contact: c, tickets };
    },
    eraseContact: ({ params }) => {
      const c = d().contacts.find((x) => x.id === params.id);
      if (!c) throw fail.missing('contact', params.id);
      const mine = d().tickets.filter((t) => t.requester?.contactId === c.id);
      const ids = new Set(mine.map((t) => t.id));
      const gone = d().messages.filter((m) => ids.has(m.ticketId));
      d().messages = d().messages.filter((m) => !ids.has(m.ticketId));
      for (const t of mine) {
        Object.assign(t, { subject: '(erased)', requester: null, erased: true, messageCount: 0 });
        changed(t, 'erased');
      }
      Object.assign(c, { name: null, emails: [], organisation: null, erasedAt: now() });
      world.changed();
      return { contact: c, tickets: mine.length, messages: gone.length, attachments: gone.reduce((n, m) => n + m.attachments.length, 0) };
    },
    // An approved draft is sent; a rejected one stays as rejected.
    onDecided: (approval) => {
      if (approval.action !== 'helpdesk_reply') return;
      const m = d().messages.find((x) => x.reply?.approvalId === approval.id);
      if (!m) return;
      const t = find(m.ticketId);
      const sent = approval.status === 'approved';
      m.reply = { ...m.reply, status: sent ? 'sent' : 'rejected', sentAt: sent ? now() : null };
      if (sent && m.reply.suggestedStatus) t.status = m.reply.suggestedStatus;
      world.setState(m.reply.taskId, sent ? 'done' : 'failed', sent ? null : 'The reply was rejected');
      changed(t, sent ? 'reply_sent' : 'reply_rejected');
    },
  };
}

// The demo world adds a drafted reply waiting for its approval.
export function seedDraft(world, areaData) {
  const t = areaData.tickets.find((x) => x.number === 1002);
  if (!t) return;
  const task = world.addTask(newTask(world, { prompt: `Draft a reply to ticket #${t.number}`, title: `Reply to #${t.number}` },
    { state: 'awaiting_approval' }));
  const approval = world.putApproval({
    id: world.nextId('approval'), taskId: task.id, chatId: null, action: 'helpdesk_reply', risk: 'medium',
    summary: `Send the reply to ticket #${t.number}`, status: 'pending', reason: null, decidedBy: null, decidedAt: null,
    createdAt: world.now(),
  }, 'approval.requested');
  areaData.messages.push(message('ticket-1002-draft', t.id, 'outbound', 'We refunded the second charge; it shows in 3-5 days.', {
    to: [t.requester.email],
    reply: { status: 'pending', approvalId: approval.id, taskId: task.id, shadow: false, auto: false, suggestedStatus: 'solved',
      suggestedTags: ['refund'], instructions: null, error: null, sentAt: null },
  }));
  t.pendingReply = true;
  t.messageCount += 1;
}

export default { name: 'tickets', seed, handlers };
