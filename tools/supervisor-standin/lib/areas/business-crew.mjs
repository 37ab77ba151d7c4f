// Business crews with a scripted lead: a crew started from a goal plans for a
// few beats, waits for the go with three helpers and the lead's split of the
// pool, works with one ask for the owner (the post it wants to publish), and
// once that is answered writes its report. Beats follow the agent's
// (VANTREL_STANDIN_STEP_MS, POST /pace); the control calls hold the script
// and move a crew on by hand (see crewControl). Also the weekly review.
import { summaryOf } from './commerce.mjs';
import { fail } from './fail.mjs';
import { newTask } from '../operations.mjs';
import { sha256 } from '../world.mjs';

const DAY = 24 * 60 * 60 * 1000;
// Beats each scripted stretch takes before it moves on by itself.
const BEATS = { planning: 3, working: 2, reporting: 3 };
const ENDED = ['done', 'stopped', 'failed'];
const LEVEL_NAME = { semi_auto: 'Semi-auto', full_auto: 'Full auto' };
// What an ad click costs in the script, so the numbers follow the spend.
const CLICK_MICROS = 400_000;
const CEILING_MICROS = 500_000_000;  // the funding's monthly ceiling in the business area

// The control calls find the script of the world they act on.
const scripts = new WeakMap();

const ago = (days) => new Date(Date.now() - days * DAY).toISOString();

export function money(micros, currency) {
  return new Intl.NumberFormat('en-US', { style: 'currency', currency: currency.toUpperCase() }).format(micros / 1_000_000);
}

function minorMoney(minor, currency) {
  const format = new Intl.NumberFormat('en-US', { style: 'currency', currency: currency.toUpperCase() });
  return format.format(minor / 10 ** format.resolvedOptions().maximumFractionDigits);
}

// The crew every world but the empty one starts with: at work, spending from its pool, with no script.
function seededCrew() {
  const helper = (id, name, colour, look, kind, title, brief) => ({ id, name, colour, look, kind, title, brief, allocationMicros: null });
  const sol = helper('social', 'Sol', 'coral', 'beanie', 'social', 'Social posts', 'Three posts a week');
  const ada = helper('ads', 'Ada', 'teal', 'glasses', 'ads', 'Search ads', 'A small search ad test');
  return {
    id: 'bcrew-1', repo: 'web', goal: 'Get the spring launch in front of people', status: 'running',
    plan: { goal: 'Get the spring launch in front of people', pool: { amountMicros: 100_000_000, currency: 'usd', split: 'shared' },
      outward: ['Posts on Bluesky', 'Search ads'], autoStart: { start: false, why: 'It spends money' }, said: [], helpers: [sol, ada] },
    helpers: [{ ...sol, state: 'running', taskId: null, spentMicros: 0, asks: [], stub: false, partial: false },
      { ...ada, state: 'running', taskId: null, spentMicros: 12_000_000, asks: [], stub: false, partial: false }],
    report: null, waitingFor: '', startedBy: 'owner', createdBy: 'owner', createdAt: ago(1), updatedAt: ago(0), script: null,
  };
}

function seed(world, kind) {
  return { crews: kind === 'empty' ? [] : [seededCrew()], held: false };
}

// The lead's helpers for a goal: with a pool an ads helper spends it, without one an analytics helper reads.
function helpersFor(goal, pool) {
  const short = goal.length > 80 ? `${goal.slice(0, 79)}…` : goal;
  const social = { id: 'social', name: 'Sol', colour: 'coral', look: 'beanie', kind: 'social', title: 'Announce it',
    brief: `Write a post for “${short}” and publish it on Bluesky once you approve it` };
  const ads = { id: 'ads', name: 'Ada', colour: 'teal', look: 'glasses', kind: 'ads', title: 'Search ads',
    brief: 'Run a small search ad test inside its share of the pool' };
  const analytics = { id: 'analytics', name: 'Ana', colour: 'sky', look: 'headphones', kind: 'analytics', title: 'Traffic check',
    brief: 'Read this week’s visits and searches and say where each number came from' };
  const payments = { id: 'payments', name: 'Pia', colour: 'violet', look: 'glasses', kind: 'payments', title: 'Revenue check',
    brief: 'Read this week’s payments and subscriptions' };
  return pool ? [social, ads, payments] : [social, analytics, payments];
}

// The lead's proposal: most of the pool to the ads, the rest to the posts, nothing to reading.
function proposedShares(helpers, pool) {
  if (!pool) return helpers.map(() => null);
  const cents = Math.floor(pool.amountMicros / 10_000);
  const ads = Math.floor((cents * 7) / 10);
  return helpers.map((h) => (h.kind === 'ads' ? ads * 10_000 : h.kind === 'social' ? (cents - ads) * 10_000 : 0));
}

function handlers({ world, agent, data, emit, now }) {
  const d = () => data('business-crew');
  const beat = () => Math.max(1, agent?.stepMs ?? 400);
  const timers = new Map();
  // A level past its end is Ask first again.
  const levelOf = (repo) => {
    const l = data('business').levels?.find((x) => x.repo === repo);
    return !l || (l.endsAt && Date.parse(l.endsAt) <= Date.now()) ? 'ask_first' : l.level;
  };
  const find = (id) => d().crews.find((c) => c.id === id) ?? (() => { throw fail.missing('business crew', id); })();
  const reply = ({ script: _script, ...crew }) => crew;
  const touch = (crew) => {
    crew.updatedAt = now();
    world.changed();
  };
  const unschedule = (id) => {
    clearTimeout(timers.get(id));
    timers.delete(id);
  };
  // A new stretch replaces the timer of the one before.
  const due = (crew, phase) => {
    crew.script = { ...crew.script, phase, dueAt: phase in BEATS ? Date.now() + BEATS[phase] * beat() : null };
    unschedule(crew.id);
    schedule(crew);
  };

  function schedule(crew) {
    if (!crew.script || crew.script.dueAt === null || d().held || timers.has(crew.id)) return;
    const timer = setTimeout(() => {
      timers.delete(crew.id);
      const current = d().crews.find((c) => c.id === crew.id);
      if (current) settle(current);
    }, Math.max(0, crew.script.dueAt - Date.now()));
    timer.unref?.();
    timers.set(crew.id, timer);
  }

  // Every stretch that is due moves on; a read after a restart or a hold catches up.
  function settle(crew) {
    for (let guard = 0; guard < 8 && !d().held && crew.script?.dueAt != null && crew.script.dueAt <= Date.now(); guard += 1) move(crew);
    schedule(crew);
  }

  function move(crew) {
    const { phase } = crew.script;
    if (phase === 'planning') plan(crew);
    else if (phase === 'working') work(crew);
    else if (phase === 'reporting') report(crew);
  }

  function plan(crew) {
    const { pool, split, change } = crew.script;
    const fresh = helpersFor(crew.goal, pool);
    const shares = proposedShares(fresh, pool);
    const helpers = crew.plan ? [...crew.plan.helpers] : fresh.map((h, i) => ({ ...h, allocationMicros: shares[i] }));
    const auto = levelOf(crew.repo) === 'full_auto';
    const names = helpers.map((h) => h.name).join(', ');
    const said = change
      ? [...(crew.plan?.said ?? []), `You asked: “${change}”. I changed the plan to take it in.`]
      : [`I split the work three ways: ${names}.`, ...(pool ? ['Reading the payments costs nothing, so Pia gets no share of the pool.'] : [])];
    if (change) helpers[0] = { ...helpers[0], brief: `${fresh[0].brief}. Also: ${change}` };
    crew.plan = {
      goal: crew.goal, helpers,
      pool: pool ? { amountMicros: pool.amountMicros, currency: pool.currency, split: crew.plan?.pool?.split ?? split } : null,
      outward: ['A post on Bluesky, after you approve it', ...(pool ? ['Search ads on Google Ads, inside the pool'] : [])],
      autoStart: auto ? { start: true, why: 'Full auto lets it start on its own.' }
        : { start: false, why: pool ? 'It posts and spends from the pool, so it waits for your go.' : 'It posts on your account, so it waits for your go.' },
      said,
    };
    crew.helpers = helpers.map((h) => ({ ...h, state: 'waiting', taskId: null, spentMicros: 0, asks: [], stub: false, partial: false }));
    crew.waitingFor = '';
    crew.script = { ...crew.script, change: null };
    if (auto) return go(crew, 'supervisor');
    crew.status = 'waiting';
    due(crew, 'waiting');
    touch(crew);
  }

  function go(crew, by) {
    crew.status = 'running';
    crew.startedBy = by;
    for (const h of crew.helpers) {
      if (h.state !== 'waiting') continue;
      const task = world.addTask(newTask(world, { prompt: h.brief, title: `${h.name}: ${h.title}`, repo: crew.repo },
        { kind: 'general', state: 'in_progress' }));
      Object.assign(h, { state: 'running', taskId: task.id });
    }
    due(crew, 'working');
    touch(crew);
  }

  const active = (h) => h.state === 'running' || h.state === 'waiting';
  const endHelper = (h, state) => {
    h.state = state;
    if (h.taskId) world.setState(h.taskId, { done: 'done', stopped: 'cancelled', failed: 'failed' }[state]);
  };

  // One stretch of work: the readers read, the ads spend, the poster asks first.
  function work(crew) {
    const pool = crew.plan?.pool ?? null;
    const level = levelOf(crew.repo);
    for (const h of crew.helpers.filter((x) => x.state === 'running')) {
      if (h.kind === 'ads' && pool) {
        const others = crew.helpers.filter((x) => x !== h).reduce((n, x) => n + x.spentMicros, 0);
        const share = h.allocationMicros ?? pool.amountMicros - others;
        h.spentMicros = Math.floor(Math.max(0, Math.min(share, pool.amountMicros - others)) / 20_000) * 10_000;  // half, whole cents
        if (h.spentMicros > 0) emit('business.action', { connection: 'google-ads', service: 'ads', action: 'ads_change', kind: 'write', outcome: 'applied',
          risk: 'low', target: 'Search ads', title: `Search ad test: ${money(h.spentMicros, pool.currency)}`, taskId: h.taskId,
          approvalId: null, allowedBy: level === 'ask_first' ? null : 'rule', rule: LEVEL_NAME[level] ?? null, by: h.name });
        endHelper(h, 'done');
      } else if (h.kind === 'social') {
        const approval = world.putApproval({ id: world.nextId('approval'), taskId: h.taskId, chatId: null, action: 'business_action',
          risk: 'medium', summary: `Post on Bluesky as @storefront.example: “${crew.goal}”`, status: 'pending', reason: null,
          decidedBy: null, decidedAt: null, createdAt: now() }, 'approval.requested');
        h.asks = [{ approvalId: approval.id, summary: 'Publish the post on Bluesky', risk: 'medium' }];
        if (h.taskId) world.setState(h.taskId, 'awaiting_approval');
        crew.waitingFor = `${h.name} waits for your answer`;
      } else {
        endHelper(h, 'done');
      }
    }
    crew.script = { ...crew.script, phase: 'asking', dueAt: null };
    touch(crew);
    maybeReport(crew);
  }

  function maybeReport(crew) {
    if (crew.status !== 'running' || crew.helpers.some(active)) return;
    crew.status = 'reporting';
    crew.waitingFor = '';
    due(crew, 'reporting');
    touch(crew);
  }

  function report(crew) {
    const pool = crew.plan?.pool ?? null;
    const currency = pool?.currency ?? null;
    const level = levelOf(crew.repo);
    const byKind = (kind) => crew.helpers.find((h) => h.kind === kind && h.state === 'done');
    const social = byKind('social');
    const ads = byKind('ads');
    const payments = byKind('payments');
    const analytics = byKind('analytics');
    const posted = crew.script?.posted ?? null;
    const done = [];
    if (social) {
      done.push(posted ? { what: 'Posted the announcement on Bluesky', by: social.name, live: true }
        : { what: 'Wrote the announcement post', by: social.name, live: false });
    }
    if (ads && ads.spentMicros > 0) done.push({ what: `Ran a search ad test for ${money(ads.spentMicros, currency)}`, by: ads.name, live: true });
    const numbers = [];
    if (payments) {
      const pay = summaryOf(data('commerce'));
      numbers.push(`Revenue, last 30 days: ${minorMoney(pay.net30d, pay.currency)} (Stripe)`,
        `Active subscriptions: ${pay.activeSubscriptions} (Stripe)`, `Failed payments, last 7 days: ${pay.failed7d} (Stripe)`);
    }
    if (ads && ads.spentMicros > 0) {
      numbers.push(`Search ad clicks: ${Math.floor(ads.spentMicros / CLICK_MICROS)} at ${money(CLICK_MICROS, currency)} each (Google Ads)`);
    }
    if (analytics) numbers.push('Visits this week: 1,840, up from 1,510 (Cloudflare Web Analytics)');
    const totalMicros = crew.helpers.reduce((n, h) => n + h.spentMicros, 0);
    crew.report = {
      summary: posted ? `The post is live and this week’s numbers are in for “${crew.goal}”.`
        : `The post waits as a draft; this week’s numbers are in for “${crew.goal}”.`,
      spent: { currency, totalMicros, poolMicros: pool?.amountMicros ?? null, perHelper: crew.helpers.map((h) => ({ name: h.name, spentMicros: h.spentMicros })) },
      done, numbers,
      waiting: social && !posted ? ['The Bluesky post, a draft until you publish it'] : [],
      next: ['Send the news to the newsletter list', ...(ads ? ['Look at the ad test again in a week'] : [])],
      withoutAsking: ads && ads.spentMicros > 0 && LEVEL_NAME[level]
        ? [{ title: `Search ad test for ${money(ads.spentMicros, currency)}`, rule: LEVEL_NAME[level] }] : [],
    };
    crew.status = 'done';
    crew.script = { ...crew.script, phase: 'done', dueAt: null };
    touch(crew);
  }

  // The helper's waiting asks go: each approval is withdrawn, decided by the Supervisor.
  function withdraw(h, why) {
    for (const ask of h.asks) {
      const approval = world.approval(ask.approvalId);
      if (approval?.status === 'pending') {
        world.putApproval({ ...approval, status: 'rejected', reason: why, decidedBy: 'supervisor', decidedAt: now() }, 'approval.decided');
      }
    }
    h.asks = [];
  }

  function end(crew, status) {
    for (const h of crew.helpers.filter(active)) {
      withdraw(h, status === 'stopped' ? 'Withdrawn: the crew was stopped' : 'Withdrawn: the crew failed');
      endHelper(h, status === 'stopped' ? 'stopped' : 'failed');
    }
    crew.status = status;
    crew.waitingFor = '';
    if (crew.script) crew.script = { ...crew.script, phase: status, dueAt: null };
    unschedule(crew.id);
    touch(crew);
  }

  // The owner's answer to a helper's ask: approved, the post goes out; either way the helper is done.
  function answered(approval) {
    for (const crew of d().crews) {
      const h = crew.helpers.find((x) => x.asks.some((a) => a.approvalId === approval.id));
      if (!h) continue;
      const yes = approval.status === 'approved';
      h.asks = h.asks.filter((a) => a.approvalId !== approval.id);
      crew.script = { ...crew.script, posted: yes };
      crew.waitingFor = '';
      if (yes) {
        emit('business.action', { connection: 'bluesky', service: 'social', action: 'social_post', kind: 'write', outcome: 'applied',
          risk: 'medium', target: '@storefront.example', title: 'Posted the announcement on Bluesky', taskId: h.taskId,
          approvalId: approval.id, allowedBy: 'approval', by: h.name });
      }
      endHelper(h, 'done');
      touch(crew);
      maybeReport(crew);
    }
  }

  function allocate(crew, body) {
    if (crew.status !== 'waiting') throw fail.conflict('The split can change only while the crew waits for your go');
    const pool = crew.plan?.pool;
    if (!pool) throw fail.conflict('This crew has no spend pool to split');
    const ids = new Set(crew.plan.helpers.map((h) => h.id));
    const unknown = Object.keys(body.allocations).find((id) => !ids.has(id));
    if (unknown) throw fail.invalid(`No helper ${unknown} in this plan`);
    const total = Object.values(body.allocations).reduce((n, m) => n + m, 0);
    if (total > pool.amountMicros) {
      throw fail.conflict(`The shares add up to ${money(total, pool.currency)}, which is more than the ${money(pool.amountMicros, pool.currency)} pool`);
    }
    // A fixed amount caps each helper, so each needs one.
    const without = crew.plan.helpers.find((h) => body.allocations[h.id] === undefined);
    if (body.split === 'fixed' && without) {
      throw fail.conflict(`With a fixed amount for each helper, every helper needs a share: ${without.name} has none`);
    }
    pool.split = body.split;
    for (const list of [crew.plan.helpers, crew.helpers]) {
      for (const h of list) h.allocationMicros = body.allocations[h.id] ?? null;
    }
    touch(crew);
  }

  // The next move of a crew, done now: what the script, the owner or the go would do.
  function step(crew) {
    if (ENDED.includes(crew.status)) throw fail.conflict(`This crew is ${crew.status}`);
    if (!crew.script) throw fail.conflict('This crew follows no script');
    if (crew.status === 'waiting') return go(crew, 'owner');
    const ask = crew.helpers.flatMap((h) => h.asks)[0];
    if (crew.script.phase === 'asking' && ask) {
      const approval = world.putApproval({ ...world.approval(ask.approvalId), status: 'approved', reason: null, decidedBy: 'owner',
        decidedAt: now() }, 'approval.decided');
      return answered(approval);
    }
    return move(crew);
  }

  function control(body) {
    if (body && 'held' in body) {
      if (typeof body.held !== 'boolean') throw fail.invalid('held: true or false');
      d().held = body.held;
      world.changed();
      for (const timer of timers.values()) clearTimeout(timer);
      timers.clear();
      if (!body.held) for (const crew of d().crews) settle(crew);
      return { held: body.held };
    }
    const crew = body?.id === undefined ? d().crews[0] : find(body.id);
    if (!crew) throw fail.missing('business crew', '(none started)');
    const to = body?.to;
    if (to === 'stopped' || to === 'failed') {
      if (ENDED.includes(crew.status)) throw fail.conflict(`This crew is ${crew.status}`);
      end(crew, to);
    } else if (to !== undefined) {
      if (!['planning', 'waiting', 'running', 'reporting', 'done'].includes(to)) throw fail.invalid(`to: not a crew status: ${to}`);
      for (let guard = 0; crew.status !== to; guard += 1) {
        if (guard >= 8) throw fail.conflict(`This crew cannot come to ${to} from ${crew.status}`);
        step(crew);
      }
    } else {
      step(crew);
    }
    unschedule(crew.id);
    schedule(crew);
    return reply(crew);
  }

  scripts.set(world, control);
  for (const crew of d().crews) schedule(crew);

  return {
    listBusinessCrews: ({ query }) => ({
      crews: d().crews.filter((c) => !query.repo || c.repo === query.repo).map((c) => {
        settle(c);
        return reply(c);
      }),
    }),
    getBusinessCrew: ({ params }) => {
      const crew = find(params.id);
      settle(crew);
      return reply(crew);
    },
    startBusinessCrew: ({ body }) => {
      const crew = { id: world.nextId('bcrew'), repo: body.repo, goal: body.goal, status: 'planning', plan: null, helpers: [], report: null,
        waitingFor: '', startedBy: null, createdBy: 'owner', createdAt: now(), updatedAt: now(),
        script: { phase: 'planning', dueAt: null, pool: body.pool ?? null, split: body.split ?? 'shared', change: null, posted: null } };
      d().crews.unshift(crew);
      due(crew, 'planning');
      world.changed();
      return reply(crew);
    },
    businessCrewAction: ({ params, body }) => {
      const crew = find(params.id);
      settle(crew);
      if (ENDED.includes(crew.status)) throw fail.conflict(`This crew is ${crew.status}`);
      if (body.action === 'start') {
        if (crew.status === 'planning') throw fail.conflict('The lead is still planning');
        // A second go changes nothing.
        if (crew.status === 'waiting') go(crew, 'owner');
      } else if (body.action === 'change') {
        if (crew.status !== 'waiting') throw fail.conflict('The plan can change only while the crew waits for your go');
        crew.status = 'planning';
        crew.script = { ...crew.script, change: body.message };
        due(crew, 'planning');
        touch(crew);
      } else if (body.action === 'allocate') {
        allocate(crew, body);
      } else if (body.action === 'stop') {
        end(crew, 'stopped');
      } else if (body.action === 'stop_helper') {
        const h = crew.helpers.find((x) => x.id === body.id);
        if (!h) throw fail.missing('helper', body.id);
        if (active(h)) {
          withdraw(h, `Withdrawn: ${h.name} was stopped`);
          crew.waitingFor = '';
          endHelper(h, 'stopped');
        }
        touch(crew);
        maybeReport(crew);
      }
      return reply(crew);
    },
    // The weekly review, written now as a finished task: each grant's spend against its result, and the ledger.
    runBusinessReview: ({ params }) => {
      const business = data('business');
      const ledger = (business.ledger ?? []).filter((e) => e.repo === params.repo);
      const spentOf = (entries) => entries.filter((e) => e.status === 'spent').reduce((n, e) => n + e.amountMicros, 0);
      const weekAgo = Date.now() - 7 * DAY;
      const monthStart = new Date();
      monthStart.setUTCDate(1);
      monthStart.setUTCHours(0, 0, 0, 0);
      const grants = (business.grants ?? []).filter((g) => g.repo === params.repo && g.state !== 'requested').map((g) => {
        const spent = spentOf(ledger.filter((e) => e.grantId === g.id));
        const used = g.amountMicros > 0 ? spent / g.amountMicros : 0;
        return { grantId: g.id, title: g.title, state: g.state, spentMicros: spent, currency: g.currency, limitMicros: g.amountMicros,
          metric: g.metric ?? '', result: `${Math.floor(spent / CLICK_MICROS)} ad clicks for ${money(spent, g.currency)}`,
          recommendation: used < 0.5 ? 'Keep it' : 'Raise it a little',
          why: used < 0.5 ? `It has used ${Math.round(used * 100)}% of its limit and sells at under the target cost.` : 'It sells well and is close to its limit.' };
      });
      const week = ledger.filter((e) => Date.parse(e.at) >= weekAgo);
      const summary = grants.length === 0 ? `No grants ran for ${params.repo} this week.`
        : `${grants.length} ${grants.length === 1 ? 'grant' : 'grants'} this week; ${money(spentOf(week), 'usd')} spent.`;
      const lines = [`# Weekly review of ${params.repo}`, '', summary, '',
        ...grants.map((g) => `- ${g.title}: ${money(g.spentMicros, g.currency)} of ${money(g.limitMicros, g.currency)}. ${g.recommendation}: ${g.why}`)];
      const task = world.addTask(newTask(world, { prompt: `Write the weekly business review of ${params.repo}`, title: `Weekly review: ${params.repo}`,
        repo: params.repo }, { kind: 'general', state: 'done' }));
      const text = Buffer.from(`${lines.join('\n')}\n`, 'utf8');
      world.addArtifact({ id: world.nextId('artifact'), taskId: task.id, stepId: null, kind: 'deliverable', name: 'weekly-review.md',
        mediaType: 'text/markdown', sha256: sha256(text), size: text.length, createdAt: now(), description: 'The weekly business review' }, text);
      return {
        repo: params.repo, taskId: task.id, from: new Date(weekAgo).toISOString().slice(0, 10), to: now().slice(0, 10), grants,
        ledger: { currency: 'usd', spentMicros: spentOf(week), outsideGrantsMicros: spentOf(week.filter((e) => !e.grantId)),
          unknownMicros: week.filter((e) => e.status === 'unknown').reduce((n, e) => n + e.amountMicros, 0),
          externalMicros: week.filter((e) => e.status === 'external').reduce((n, e) => n + e.amountMicros, 0),
          entries: week.length, monthSpentMicros: spentOf(ledger.filter((e) => Date.parse(e.at) >= monthStart.getTime())),
          ceilingMicros: CEILING_MICROS },
        summary,
      };
    },
    onDecided: answered,
  };
}

// The control API's way in: { held } holds or frees the script; { id?, to? } moves a crew (the newest
// when no id is given) one step on, or on until it reaches the status `to` ("stopped" and "failed" at once).
export function crewControl(world, body) {
  const control = scripts.get(world);
  if (!control) throw fail.conflict('No business crews in this world');
  return control(body);
}

export default { name: 'business-crew', seed, handlers };
