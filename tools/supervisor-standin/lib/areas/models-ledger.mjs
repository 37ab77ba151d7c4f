// A seeded ledger of the last 30 days of model work (8 models: billed,
// subscription estimates and local), summed into usage series for any range,
// bucket, grouping and time zone, and into the daily usage report.
import { fail } from './fail.mjs';

const DAY_MS = 86_400_000;
const MODELS = [
  { model: 'claude-sonnet', provider: 'anthropic', billing: 'subscription', kind: 'claude', usdPerStep: 0.42 },
  { model: 'claude-opus', provider: 'anthropic', billing: 'subscription', kind: 'claude', usdPerStep: 1.1 },
  { model: 'claude-haiku', provider: 'anthropic', billing: 'api', kind: 'claude', usdPerStep: 0.05 },
  { model: 'gpt-5', provider: 'openai', billing: 'api', kind: 'codex', usdPerStep: 0.31 },
  { model: 'gpt-5-mini', provider: 'openai', billing: 'api', kind: 'codex', usdPerStep: 0.04 },
  { model: 'qwen2.5-coder', provider: 'local', billing: 'local', kind: 'local', usdPerStep: 0 },
  { model: 'llama3.2', provider: 'local', billing: 'local', kind: 'local', usdPerStep: 0 },
  { model: 'mistral-small', provider: 'lab', billing: 'local', kind: 'local', usdPerStep: 0 },
];
const PROVIDERS = { anthropic: 'Anthropic', openai: 'OpenAI', local: 'This machine', lab: 'Lab server' };
const PROJECTS = ['web', 'api', 'docs'];
const SOURCES = ['task', 'chat', 'automation'];

// A small fixed generator, so every run of the stand-in has the same ledger.
function random(seed) {
  let s = seed >>> 0;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 2 ** 32);
}

function ledger(anchorMs) {
  const next = random(25);
  const out = [];
  for (let back = 0; back < 30; back += 1) {
    for (let m = 0; m < MODELS.length; m += 1) {
      const steps = Math.floor(next() * (m < 2 ? 6 : 4));
      for (let i = 0; i < steps; i += 1) {
        const model = MODELS[m];
        const usd = model.usdPerStep * (0.5 + next());
        const inputTokens = Math.round(2000 + next() * 30000);
        out.push({
          at: anchorMs - back * DAY_MS - Math.floor(next() * DAY_MS), m, project: PROJECTS[Math.floor(next() * 3)],
          source: SOURCES[Math.floor(next() * 3)], task: Math.floor(next() * 6),
          costUsd: model.billing === 'api' ? usd : 0, estimatedUsd: model.billing === 'subscription' ? usd : 0,
          inputTokens, outputTokens: Math.round(inputTokens / 6), steps: 1,
          localMs: model.billing === 'local' ? Math.round(20_000 + next() * 90_000) : 0,
          limitShare: model.billing === 'subscription' ? 0.002 + next() * 0.01 : 0,
        });
      }
    }
  }
  return out;
}

const zero = () => ({ costUsd: 0, estimatedUsd: 0, inputTokens: 0, outputTokens: 0, steps: 0, localMs: 0, limitShare: 0 });
function add(t, e) {
  for (const k of Object.keys(t)) t[k] += e[k];
  return t;
}
const round = (t) => ({ ...t, costUsd: Math.round(t.costUsd * 1e4) / 1e4, estimatedUsd: Math.round(t.estimatedUsd * 1e4) / 1e4 });

// Wall-clock arithmetic in a zone, through Intl only.
function offsetMs(ms, tz) {
  const parts = new Intl.DateTimeFormat('en-US', { timeZone: tz, hourCycle: 'h23', year: 'numeric', month: '2-digit', day: '2-digit',
    hour: '2-digit', minute: '2-digit', second: '2-digit' }).formatToParts(new Date(ms));
  const get = (t) => Number(parts.find((p) => p.type === t).value);
  return Date.UTC(get('year'), get('month') - 1, get('day'), get('hour'), get('minute'), get('second')) - Math.floor(ms / 1000) * 1000;
}
function midnight(day, tz) {
  const wall = Date.parse(`${day}T00:00:00Z`);
  const first = wall - offsetMs(wall, tz);
  return wall - offsetMs(first, tz);
}
const localDay = (ms, tz) => new Intl.DateTimeFormat('en-CA', { timeZone: tz, year: 'numeric', month: '2-digit', day: '2-digit' }).format(new Date(ms));
const dayOf = (ms) => new Date(ms).toISOString().slice(0, 10);
const addDays = (day, n) => dayOf(Date.parse(`${day}T00:00:00Z`) + n * DAY_MS);
function addMonths(day, n) {
  const d = new Date(`${day}T00:00:00Z`);
  return dayOf(Date.UTC(d.getUTCFullYear(), d.getUTCMonth() + n, 1));
}

function bounds(range, day) {
  if (range === 'day') return { from: day, to: day };
  if (range === 'week') {
    const from = addDays(day, -((new Date(`${day}T00:00:00Z`).getUTCDay() + 6) % 7));
    return { from, to: addDays(from, 6) };
  }
  if (range === 'month') {
    const from = `${day.slice(0, 7)}-01`;
    return { from, to: addDays(addMonths(from, 1), -1) };
  }
  return { from: `${day.slice(0, 4)}-01-01`, to: `${day.slice(0, 4)}-12-31` };
}
const previousDay = (range, day) =>
  range === 'day' ? addDays(day, -1) : range === 'week' ? addDays(day, -7) : range === 'month' ? addMonths(day, -1) : addMonths(day, -12);

function buckets(range, bucket, from, to, tz) {
  const out = [];
  const end = midnight(addDays(to, 1), tz);
  if (bucket === 'hour') {
    for (let t = midnight(from, tz); t < end; t += 3_600_000) out.push([t, t + 3_600_000]);
  } else if (bucket === 'day') {
    for (let d = from; d <= to; d = addDays(d, 1)) out.push([midnight(d, tz), midnight(addDays(d, 1), tz)]);
  } else if (bucket === 'week') {
    for (let d = from; d <= to; d = addDays(d, 7)) out.push([midnight(d, tz), Math.min(end, midnight(addDays(d, 7), tz))]);
  } else {
    for (let d = from; d <= to; d = addMonths(d, 1)) out.push([midnight(d, tz), midnight(addMonths(d, 1), tz)]);
  }
  return out;
}

const groupOf = (e, groupBy) => {
  const model = MODELS[e.m];
  if (groupBy === 'provider') return { key: model.provider, label: PROVIDERS[model.provider], billing: model.billing };
  if (groupBy === 'model') return { key: `${model.provider}:${model.model}`, label: model.model, billing: model.billing };
  if (groupBy === 'project') return { key: e.project, label: e.project, billing: model.billing };
  return { key: e.source, label: e.source, billing: model.billing };
};

export function ledgerHandlers({ world, d }) {
  // Finished steps of running tasks are spent now: their tokens join the
  // ledger, so the usage screen refreshes on the same events the store counts.
  world.onEvent(({ kind, frame }) => {
    if (kind !== 'event' || frame.type !== 'step.finished') return;
    const step = frame.data.step;
    const tokens = (step.inputTokens ?? 0) + (step.outputTokens ?? 0);
    if (tokens === 0) return;
    const claude = /claude/i.test(step.model ?? '');
    const at = Date.parse(step.endedAt ?? world.now());
    const usd = ((step.inputTokens ?? 0) * 3 + (step.outputTokens ?? 0) * 15) / 1e6;
    (d().spent ??= []).push({
      at, m: claude ? 0 : 5, project: world.task(step.taskId)?.repo ?? 'web', source: 'task', taskId: step.taskId,
      costUsd: 0, estimatedUsd: claude ? usd : 0, inputTokens: step.inputTokens ?? 0, outputTokens: step.outputTokens ?? 0, steps: 1,
      localMs: claude ? 0 : Math.max(0, at - Date.parse(step.startedAt ?? step.endedAt ?? world.now())), limitShare: claude ? 0.001 : 0,
    });
    if (d().spent.length > 500) d().spent.splice(0, d().spent.length - 500);
  });
  const entries = () => {
    d().ledgerAnchor ??= world.now();
    return [...(d().ledgerSeeded ? ledger(Date.parse(d().ledgerAnchor)) : []), ...(d().spent ?? [])];
  };
  const tasks = () => world.data.tasks ?? [];
  const taskOf = (e) => (e.taskId ? world.task(e.taskId) : tasks()[e.task]) ?? null;
  const series = ({ query = {} }) => {
    const tz = query.tz ?? Intl.DateTimeFormat().resolvedOptions().timeZone;
    try {
      new Intl.DateTimeFormat('en-US', { timeZone: tz });
    } catch {
      throw fail.invalid(`Unknown time zone ${tz}`);
    }
    const range = query.range ?? 'month';
    const day = query.date ?? localDay(Date.now(), tz);
    const bucket = query.bucket ?? { day: 'hour', week: 'day', month: 'day', year: 'month' }[range];
    const groupBy = query.groupBy ?? 'model';
    const { from, to } = bounds(range, day);
    const spans = buckets(range, bucket, from, to, tz);
    const start = spans[0][0];
    const end = spans[spans.length - 1][1];
    const all = entries();
    const inside = all.filter((e) => e.at >= start && e.at < end);
    const groups = [];
    const keyIndex = new Map();
    for (const e of inside) {
      const g = groupOf(e, groupBy);
      if (!keyIndex.has(g.key)) {
        keyIndex.set(g.key, groups.length);
        groups.push({ ...g, total: zero() });
      }
      const group = groups[keyIndex.get(g.key)];
      if (group.billing !== g.billing) group.billing = 'mixed';
      add(group.total, e);
    }
    const total = inside.reduce((t, e) => add(t, e), zero());
    const prev = bounds(range, previousDay(range, from));
    const prevStart = midnight(prev.from, tz);
    const prevTotal = all.filter((e) => e.at >= prevStart && e.at < start).reduce((t, e) => add(t, e), zero());
    const byTask = new Map();
    for (const e of inside) {
      const task = taskOf(e);
      if (task) byTask.set(task, add(byTask.get(task) ?? zero(), e));
    }
    const topTasks = [...byTask.entries()]
      .sort((a, b) => b[1].costUsd + b[1].estimatedUsd - (a[1].costUsd + a[1].estimatedUsd))
      .slice(0, Number(query.topTasks ?? 5))
      .map(([task, t]) => ({ taskId: task.id, title: task.title ?? task.prompt ?? task.id, repo: task.repo ?? '', source: 'task', total: round(t) }));
    const bucketRecords = spans.map(([s, e]) => {
      const mine = inside.filter((x) => x.at >= s && x.at < e);
      const values = groups.map((g) => round(mine.filter((x) => groupOf(x, groupBy).key === g.key).reduce((t, x) => add(t, x), zero())));
      return { start: new Date(s).toISOString(), end: new Date(e).toISOString(), label: localDay(s, tz), values, total: round(mine.reduce((t, x) => add(t, x), zero())) };
    });
    const limitValues = spans.map(([s, e]) => inside.filter((x) => x.at >= s && x.at < e).reduce((n, x) => n + x.limitShare, 0));
    return {
      range: { period: range, from, to, start: new Date(start).toISOString(), end: new Date(end).toISOString(), tz },
      previous: { from: prev.from, to: prev.to, total: round(prevTotal) },
      bucket, groupBy, groups: groups.map((g) => ({ ...g, total: round(g.total) })), buckets: bucketRecords, total: round(total),
      limits: total.limitShare > 0 ? [{ key: 'claude-work', endpoint: 'claude-work', window: 'five_hour', values: limitValues, total: total.limitShare }] : [],
      topTasks,
      claudeAvoided: { steps: Math.round(total.localMs / 60_000), estimatedUsd: Math.round(total.localMs / 60_000) * 0.08 },
      budgets: { dayUsd: 10, taskUsd: 5 },
    };
  };
  const report = ({ query = {} }) => {
    const days = Number(query.days ?? 7);
    const all = entries();
    const since = Date.now() - days * DAY_MS;
    const totals = (list) => {
      const models = MODELS.map((m, i) => {
        const mine = list.filter((e) => e.m === i);
        return { model: m.model, kind: m.kind, steps: mine.length, inputTokens: mine.reduce((n, e) => n + e.inputTokens, 0),
          outputTokens: mine.reduce((n, e) => n + e.outputTokens, 0), costUsd: mine.reduce((n, e) => n + e.costUsd, 0), wallMs: mine.reduce((n, e) => n + e.localMs, 0) };
      }).filter((m) => m.steps > 0);
      const sum = (k) => models.reduce((n, m) => n + m[k], 0);
      return { models, totals: { inputTokens: sum('inputTokens'), outputTokens: sum('outputTokens'), costUsd: sum('costUsd'), wallMs: sum('wallMs') },
        claudeAvoided: { steps: 0, inputTokens: 0, outputTokens: 0, estimatedUsd: 0 } };
    };
    const list = all.filter((e) => e.at >= since);
    const byDay = new Map();
    for (const e of list) byDay.set(dayOf(e.at), [...(byDay.get(dayOf(e.at)) ?? []), e]);
    const today = byDay.get(dayOf(Date.now())) ?? [];
    return { since: new Date(since).toISOString(), days: [...byDay.entries()].sort().map(([date, l]) => ({ date, ...totals(l) })), total: totals(list),
      today: { spentUsd: today.reduce((n, e) => n + e.costUsd, 0), limitUsd: 10 } };
  };
  return { getUsageSeries: series, getUsage: report };
}
