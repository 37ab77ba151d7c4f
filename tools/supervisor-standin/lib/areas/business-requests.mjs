// Business requests filed from now on wait on a business_request approval of
// their own, tied to a short task: deciding it approves or rejects the
// request, and an approved request for funds or access becomes its grant.
// The seeded requests stay as they were, so the demo's Inbox does not grow.
import { newTask } from '../operations.mjs';
import { fail } from './fail.mjs';

const DAY = 24 * 60 * 60 * 1000;
const KIND_LABEL = { funds: 'Funds', access: 'Account access', signup: 'New service sign-up', hire: 'Hire someone' };
const WINDOW_DAYS = { day: 1, week: 7, month: 30 };

function seed() {
  return {};
}

const money = (micros, currency) => `${(micros / 1_000_000).toFixed(2)} ${String(currency).toUpperCase()}`;

function summaryOf(r) {
  const budget = r.budget ? `, ${money(r.budget.amountMicros, r.budget.currency)} a ${r.budget.period}` : '';
  return `${KIND_LABEL[r.kind] ?? r.kind} for ${r.repo}${budget}: ${r.title}`;
}

function handlers(ctx) {
  const { world, data, emit, now, later, keep } = ctx;
  const biz = () => data('business');
  const find = (list, id, what) => biz()[list].find((x) => x.id === id) ?? (() => { throw fail.missing(what, id); })();
  const grantEvent = (r, outcome, extra = {}) => emit('business.grant', { repo: r.repo, grantId: r.grantId ?? null, requestId: r.id,
    outcome, amountMicros: r.budget?.amountMicros ?? null, currency: r.budget?.currency ?? null, title: r.title, taskId: r.taskId,
    approvalId: r.approvalId, by: 'owner', ...extra });

  // The request waits on its own approval, as the engine files it.
  const file = (r, announce = true) => {
    const task = world.addTask(newTask(world, { prompt: r.plan || r.title, title: `Business request: ${r.title}`, repo: r.repo },
      { kind: 'general', state: 'awaiting_approval' }));
    const approval = world.putApproval({ id: world.nextId('approval'), taskId: task.id, chatId: null, action: 'business_request',
      risk: r.risk ?? 'low', summary: summaryOf(r), status: 'pending', reason: null, decidedBy: null, decidedAt: null,
      createdAt: now() }, 'approval.requested');
    r.approvalId = approval.id;
    r.taskId = task.id;
    world.changed();
    if (announce) grantEvent(r, 'requested');
    return r;
  };

  const grantOf = (r) => {
    const start = Date.now();
    const funds = r.kind === 'funds' && r.budget;
    const endsAt = funds ? r.budget.endsAt : (r.endsAt ?? r.reviewAt ?? new Date(start + 30 * DAY).toISOString());
    const period = funds ? r.budget.period : 'total';
    const windowEnd = WINDOW_DAYS[period] ? new Date(start + WINDOW_DAYS[period] * DAY).toISOString() : endsAt;
    const amountMicros = funds ? r.budget.amountMicros : 0;
    return {
      id: world.nextId('grant'), repo: r.repo, requestId: r.id, title: r.title, kind: r.kind, style: r.style ?? 'propose', state: 'active',
      amountMicros, currency: funds ? r.budget.currency : (r.budget?.currency ?? 'usd'), period, startsAt: now(), endsAt,
      scope: r.scope ?? { connections: r.accounts ?? [], actions: [] }, funding: r.funding ?? { kind: 'account' }, card: null, owner: 'owner',
      metric: r.metric ?? '', reviewAt: r.reviewAt ?? null, createdAt: now(), changedAt: now(), changedBy: 'owner', reason: null,
      windowStart: now(), windowEnd, spentInWindowMicros: 0, spentTotalMicros: 0, remainingMicros: amountMicros,
    };
  };

  const decide = (approval) => {
    const r = biz().requests.find((x) => x.approvalId === approval.id);
    if (!r || r.status !== 'pending') return;
    r.decidedAt = now();
    r.decidedBy = approval.decidedBy ?? 'owner';
    if (approval.status === 'approved') {
      r.status = 'approved';
      if (r.kind === 'funds' || r.kind === 'access') {
        const g = grantOf(r);
        biz().grants.unshift(g);
        r.grantId = g.id;
      }
    } else {
      r.status = 'rejected';
      r.reason = approval.reason ?? null;
    }
    world.setState(r.taskId, 'done', null);
    world.changed();
    grantEvent(r, r.status);
  };

  return {
    createBusinessRequest: ({ body }) => {
      const r = { ...keep(body), id: world.nextId('request'), status: 'pending', approvalId: null, grantId: null, requestedBy: 'owner',
        createdAt: now(), decidedAt: null, decidedBy: null, reason: null };
      biz().requests.unshift(r);
      return file(r);
    },
    requestOpportunity: ({ params, body }) => {
      const o = find('opportunities', params.id, 'opportunity');
      if (o.status !== 'new') throw fail.conflict('This opportunity was already requested or dismissed');
      const kind = ['funds', 'access', 'signup', 'hire'].includes(o.needs.kind) ? o.needs.kind : 'funds';
      const r = { id: world.nextId('request'), repo: o.repo, kind, title: o.title, status: 'pending', plan: o.summary,
        budget: o.cost ? { ...o.cost, endsAt: later(30 * DAY) } : null, accounts: [], scope: { connections: [], actions: [] },
        metric: o.metric, reviewAt: later(o.reviewInDays * DAY), style: body.style ?? 'propose', funding: { kind: 'account' }, details: {},
        risk: o.risk, opportunityId: o.id, approvalId: null, grantId: null, taskId: null, requestedBy: 'owner', createdAt: now(),
        decidedAt: null, decidedBy: null, reason: null };
      o.status = 'requested';
      o.requestId = r.id;
      biz().requests.unshift(r);
      world.changed();
      // Said here, with the opportunity's cost: filing it below stays quiet.
      emit('business.grant', { repo: r.repo, grantId: null, requestId: r.id, outcome: 'requested', amountMicros: o.cost?.amountMicros ?? null,
        currency: o.cost?.currency ?? null, title: r.title, taskId: null, approvalId: null, by: 'owner' });
      return file(r, false);
    },
    // A withdrawn request's approval is rejected with it.
    withdrawBusinessRequest: (request) => {
      const r = find('requests', request.params.id, 'request');
      if (r.status !== 'pending') throw fail.conflict('Only a pending request can be withdrawn');
      r.status = 'withdrawn';
      world.changed();
      const approval = r.approvalId ? world.approval(r.approvalId) : null;
      if (approval?.status === 'pending') {
        world.putApproval({ ...approval, status: 'rejected', reason: 'The request was withdrawn', decidedBy: 'owner', decidedAt: now() },
          'approval.decided');
        world.setState(r.taskId, 'cancelled', 'The request was withdrawn');
      }
      grantEvent(r, 'withdrawn');
      return r;
    },
    onDecided: decide,
  };
}

export default { name: 'business-requests', seed, handlers };
