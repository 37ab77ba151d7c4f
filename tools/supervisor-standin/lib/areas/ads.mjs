// Ads: one project on one platform with a spend policy, a ledger of changes
// (undoable ones among them) and, in the demo world, a change waiting for its
// approval. Pause all holds every campaign; an undo is a change of its own.
import { newTask } from '../operations.mjs';
import { fail } from './fail.mjs';

const DAY = 24 * 60 * 60 * 1000;
const ago = (days) => new Date(Date.now() - days * DAY).toISOString();

function projection(extra = {}) {
  return { currency: 'usd', dailyBefore: 20_000_000, dailyAfter: 20_000_000, dailyCap: 40_000_000, monthBefore: 600_000_000,
    monthAfter: 600_000_000, monthlyCap: 1_000_000_000, spendToday: 8_000_000, spendMonth: 210_000_000, unconverted: [], estimated: true, ...extra };
}

function entry(id, change, before, after, extra = {}) {
  return {
    id, at: ago(1), project: 'web', connection: 'google-ads', platform: 'google-ads', platformLabel: 'Google Ads', accountId: '123-456-7890',
    accountName: 'Storefront', currency: 'usd', level: 'campaign', entityId: change.entityId ?? 'cmp-spring', entityName: 'Spring launch',
    change, summary: 'Budget of Spring launch from $15.00 to $20.00 a day', before, after, decision: 'auto', why: 'Cost per sale is under target',
    projection: projection(), approvalId: null, taskId: null, actor: 'optimizer', undoOf: null, undoneBy: null, undoable: true, ...extra,
  };
}

function seed(world, kind) {
  const hold = { engaged: false, at: null, by: null, projects: [] };
  if (kind === 'empty') return { projects: [], ledger: [], pending: [], hold, stopAll: false, policies: {} };
  const policy = { currency: 'usd', dailyCapMicros: 40_000_000, monthlyCapMicros: 1_000_000_000, maxDailyChangePct: 25,
    auto: ['budget_decrease', 'bid_decrease', 'pause'], fx: {}, goal: { targetCpaMicros: 12_000_000, targetRoas: null, minSpendMicros: 0, stepPct: 10 }, optimize: null };
  // In the demo today has used most of web's daily cap, so its meter warns.
  const today = kind === 'demo' ? 34_000_000 : 8_000_000;
  return {
    projects: [{ project: 'web', policySource: 'settings', currency: 'usd', spendToday: today, spendMonth: 210_000_000,
      dailyCommitted: 20_000_000, monthProjected: 600_000_000, unconverted: [],
      platforms: [{ connection: 'google-ads', label: 'Google Ads', spendToday: today, spendMonth: 210_000_000, error: null }], lastRun: null },
    // The demo's second project has no policy: every change asks and no cap is drawn.
    ...(kind === 'demo' ? [{ project: 'api', policySource: 'none', currency: 'eur', spendToday: 3_500_000, spendMonth: 61_250_000,
      dailyCommitted: 4_000_000, monthProjected: 120_000_000, unconverted: [],
      platforms: [{ connection: 'meta', label: 'Meta', spendToday: 3_500_000, spendMonth: 61_250_000, error: null }], lastRun: null }] : [])],
    connections: [{ name: 'google-ads', platform: 'google-ads', label: 'Google Ads', projects: ['web'], state: 'ok', error: null,
      accounts: [{ id: '123-456-7890', name: 'Storefront', currency: 'usd', timeZone: 'UTC', status: 'enabled' }],
      capabilities: { createCampaign: true, targeting: true, bidLevels: ['campaign', 'ad_group'], undo: true } }],
    ledger: [
      entry('ads-1', { kind: 'set_budget', level: 'campaign', entityId: 'cmp-spring', amountMicros: 20_000_000 },
        { budgetMicros: 15_000_000 }, { budgetMicros: 20_000_000 }),
      entry('ads-0', { kind: 'set_status', level: 'campaign', entityId: 'cmp-brand', status: 'enabled' }, { status: 'paused' },
        { status: 'enabled' }, { at: ago(3), entityId: 'cmp-brand', entityName: 'Brand terms', summary: 'Turned Brand terms on', undoable: false, decision: 'approved' }),
    ],
    pending: [],
    hold,
    stopAll: false,
    policies: { web: policy },
  };
}

// The demo world's change that waits for its approval.
export function seedPendingChange(world, d) {
  const task = world.addTask(newTask(world, { prompt: 'Optimise the ads of web', title: 'Ads optimizer: web', repo: 'web' },
    { state: 'awaiting_approval' }));
  const approval = world.putApproval({ id: world.nextId('approval'), taskId: task.id, chatId: null, action: 'ads_change',
    risk: 'medium', summary: 'Raise the Spring launch budget to $30.00 a day', status: 'pending', reason: null, decidedBy: null, decidedAt: null,
    createdAt: world.now() }, 'approval.requested');
  d.pending.push({ id: 'ads-pending-1', taskId: approval.taskId, approvalId: approval.id, project: 'web', connection: 'google-ads',
    accountId: '123-456-7890', change: { kind: 'set_budget', level: 'campaign', entityId: 'cmp-spring', amountMicros: 30_000_000 },
    summary: 'Budget of Spring launch from $20.00 to $30.00 a day', why: 'It sells at half the target cost', reasons: ['Raises the daily spend by 50%'],
    risk: 'medium', projection: projection({ dailyAfter: 30_000_000, monthAfter: 900_000_000 }), state: 'pending', error: null, actor: 'optimizer',
    undoOf: null, createdAt: world.now(), decidedAt: null });
}

function handlers({ world, data, emit, now }) {
  const d = () => data('ads');
  const changed = (project, { entry: e = null, pending = null } = {}) =>
    emit('ads.changed', { project, entry: e, pending, hold: d().hold });
  const overview = () => ({
    projects: d().projects.map((p) => ({ ...p, policy: d().policies[p.project] ?? null,
      pending: d().pending.filter((x) => x.project === p.project && x.state === 'pending'),
      recent: d().ledger.filter((e) => e.project === p.project).slice(0, 20) })),
    connections: d().connections, hold: d().hold, stopAll: d().stopAll,
  });
  const evaluation = (verdict, summary) => ({ verdict, action: null, risk: 'low', reasons: [], checks: [], projection: projection(),
    summary, increasesSpend: false });
  return {
    getAdsOverview: overview,
    getAdsSeries: ({ query }) => {
      // Today is today's spend; the month's other days share the rest of the month's spend, a little uneven; earlier days look alike.
      const monthDays = new Date().getUTCDate();
      const daySpend = (x, date, today) => {
        if (today) return x.spendToday;
        const average = monthDays > 1 ? (x.spendMonth - x.spendToday) / (monthDays - 1) : x.spendToday;
        const day = Number(date.slice(8, 10));
        return Math.max(0, Math.round(average * (0.8 + ((day * 7) % 5) / 10)));
      };
      const days = Array.from({ length: 30 }, (_, i) => new Date(Date.now() - (29 - i) * DAY).toISOString().slice(0, 10));
      // A project without ads has no platforms and so no spend.
      const p = d().projects.find((x) => x.project === query.project) ?? { project: query.project, currency: 'usd', platforms: [] };
      const policy = d().policies[p.project] ?? null;
      const platforms = p.platforms.map((x) => ({ connection: x.connection, label: x.label }));
      return { project: p.project, currency: p.currency, from: days[0], to: days.at(-1), days, platforms,
        points: days.flatMap((date, i) => p.platforms.map((x) => ({ date, connection: x.connection, spendMicros: daySpend(x, date, i === days.length - 1) }))),
        dailyCap: policy?.dailyCapMicros ?? null, monthlyCap: policy?.monthlyCapMicros ?? null };
    },
    listAdsLedger: ({ query }) => d().ledger.filter((e) => !query.project || e.project === query.project).slice(0, query.limit ?? 100),
    evaluateAdsChange: () => evaluation('apply', 'Inside the caps and on the allowlist'),
    proposeAdsChange: ({ body }) => {
      if (d().hold.engaged) return { evaluation: evaluation('refuse', 'Pause all ads is on'), entry: null, pending: null };
      const e = entry(world.nextId('ads'), body.change, null, body.change.kind === 'set_status' ? { status: body.change.status } : { budgetMicros: body.change.amountMicros ?? 0 },
        { project: body.project, connection: body.connection, accountId: body.accountId, at: now(), why: body.why ?? null, actor: 'owner', summary: 'A change by hand' });
      d().ledger.unshift(e);
      world.changed();
      changed(body.project, { entry: e });
      return { evaluation: evaluation('apply', 'Inside the caps and on the allowlist'), entry: e, pending: null };
    },
    undoAdsChange: ({ params }) => {
      const original = d().ledger.find((e) => e.id === params.id);
      if (!original) throw fail.missing('ads change', params.id);
      if (!original.undoable || original.undoneBy) throw fail.conflict('This change cannot be undone (again)');
      const e = { ...original, id: world.nextId('ads'), at: now(), before: original.after, after: original.before ?? original.after,
        decision: 'undo', summary: `Undid: ${original.summary}`, undoOf: original.id, undoneBy: null, undoable: false, actor: 'owner' };
      original.undoneBy = e.id;
      d().ledger.unshift(e);
      world.changed();
      changed(e.project, { entry: e });
      return { evaluation: evaluation('apply', 'Undo inside the caps'), entry: e, pending: null };
    },
    pauseAllAds: ({ body }) => {
      const projects = body.project ? [body.project] : d().projects.map((p) => p.project);
      d().hold = { engaged: true, at: now(), by: 'owner', projects };
      const paused = projects.map((project) => {
        const e = entry(world.nextId('ads'), { kind: 'set_status', level: 'campaign', entityId: 'cmp-spring', status: 'paused' },
          { status: 'enabled' }, { status: 'paused' }, { project, at: now(), decision: 'pause_all', summary: 'Paused by Pause all ads', actor: 'owner', undoable: false });
        d().ledger.unshift(e);
        return e;
      });
      world.changed();
      changed(body.project ?? null, { entry: paused[0] ?? null });
      return { hold: d().hold, paused, failed: [] };
    },
    resumeAds: ({ body }) => {
      const left = body.project ? d().hold.projects.filter((p) => p !== body.project) : [];
      d().hold = left.length ? { ...d().hold, projects: left } : { engaged: false, at: null, by: null, projects: [] };
      world.changed();
      changed(body.project ?? null);
      return { hold: d().hold, results: [] };
    },
    getAdsPolicy: ({ params }) => d().policies[params.project] ?? null,
    saveAdsPolicy: ({ params, body }) => {
      d().policies[params.project] = body;
      world.changed();
      return body;
    },
    optimizeAds: ({ body }) => {
      const run = { project: body.project, taskId: 'ads-optimizer', at: now(), trigger: 'manual', applied: 0, pending: 0, refused: 0,
        report: 'Nothing to change: every campaign is inside its target', error: null, dryRun: body.dryRun ?? false };
      const p = d().projects.find((x) => x.project === body.project);
      if (p) p.lastRun = run;
      world.changed();
      return run;
    },
    onDecided: (approval) => {
      const p = d().pending.find((x) => x.approvalId === approval.id);
      if (!p) return;
      p.state = approval.status === 'approved' ? 'applied' : 'rejected';
      p.decidedAt = now();
      world.changed();
      changed(p.project, { pending: p });
    },
  };
}

export default { name: 'ads', seed, handlers };
