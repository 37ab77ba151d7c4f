import { count, money } from './format';
import type { ModelKind } from './model-refs';
import { model_label } from './model-refs';

// Cost displays of a task, a crew and a project. Dollar amounts add up as whole
// micro-dollars so a total never drifts from its parts.

export type BillingBasis = 'billed' | 'subscription' | 'demo' | 'free';
export const BASIS_TEXTS: Readonly<Record<Exclude<BillingBasis, 'billed'>, string>> = {
  subscription: 'on your subscription',
  demo: 'demo code',
  free: 'free',
};

export const to_micros = (usd: number) => Math.round(usd * 1_000_000);
/** Money from micro-dollars; never "-$0.00". */
export const micros_money = (micros: number) => money(Math.max(0, micros) / 1_000_000);

export function billing_basis(ref: string, kind: ModelKind, claudeMode?: string | null): BillingBasis {
  if (ref.startsWith('demo:') || ref.includes('@demo')) return 'demo';
  if (kind === 'local') return 'free';
  if (kind === 'claude' && claudeMode === 'subscription') return 'subscription';
  return 'billed';
}

export function token_rate(outputTokens: number, ms: number): string | null {
  if (!(ms > 0) || !(outputTokens > 0)) return null;
  const rate = outputTokens / (ms / 1000);
  return `${rate < 10 ? rate.toFixed(1) : Math.round(rate)} tok/s`;
}

export interface ModelUsage {
  model: string;
  kind: ModelKind;
  inputTokens: number;
  outputTokens: number;
  costUsd: number;
  ms: number;
}

export interface CostContext {
  claudeMode?: string | null | undefined;
  demo?: { used: number; limit: number | null } | null | undefined;
  meter?: string | null | undefined;
  today?: { spentUsd: number; limitUsd: number | null } | null | undefined;
}

export interface CostSummary {
  models: { label: string; basis: BillingBasis; cost: string; rate: string | null }[];
  basis: BillingBasis;
  headline: string;
  today: string | null;
}

const tokens_text = (n: number) => `${count(n)} tokens`;

export function task_cost_summary(usage: readonly ModelUsage[], ctx: CostContext = {}): CostSummary | null {
  const byModel = new Map<string, ModelUsage & { micros: number }>();
  for (const u of usage) {
    const held = byModel.get(u.model) ?? { ...u, inputTokens: 0, outputTokens: 0, costUsd: 0, ms: 0, micros: 0 };
    held.inputTokens += u.inputTokens;
    held.outputTokens += u.outputTokens;
    held.micros += to_micros(u.costUsd);
    held.ms += u.ms;
    byModel.set(u.model, held);
  }
  const rows = [...byModel.values()];
  const tokens = rows.reduce((n, r) => n + r.inputTokens + r.outputTokens, 0);
  const micros = rows.reduce((n, r) => n + r.micros, 0);
  if (tokens === 0 && micros === 0) return null;
  const models = rows.map((r) => {
    const basis = billing_basis(r.model, r.kind, ctx.claudeMode);
    return {
      label: model_label(r.model),
      basis,
      cost: basis === 'billed' ? micros_money(r.micros) : BASIS_TEXTS[basis],
      rate: basis === 'free' ? token_rate(r.outputTokens, r.ms) : null,
    };
  });
  const has = (b: BillingBasis) => models.some((m) => m.basis === b);
  const basis: BillingBasis = has('billed') ? 'billed' : has('demo') ? 'demo' : has('subscription') ? 'subscription' : 'free';
  let headline: string;
  switch (basis) {
    case 'billed': {
      const billed = rows.filter((r) => billing_basis(r.model, r.kind, ctx.claudeMode) === 'billed').reduce((n, r) => n + r.micros, 0);
      headline = `${micros_money(billed)} · ${tokens_text(tokens)}`;
      break;
    }
    case 'demo':
      headline =
        ctx.demo && ctx.demo.limit !== null
          ? `${tokens_text(tokens)} · ${count(ctx.demo.used)} of ${count(ctx.demo.limit)} today`
          : `${tokens_text(tokens)} · demo code`;
      break;
    case 'subscription':
      headline = ctx.meter ? `${tokens_text(tokens)} · ${ctx.meter}` : tokens_text(tokens);
      break;
    case 'free': {
      const local = rows.filter((r) => r.kind === 'local');
      const rate = token_rate(
        local.reduce((n, r) => n + r.outputTokens, 0),
        local.reduce((n, r) => n + r.ms, 0),
      );
      headline = ['free', tokens_text(tokens), rate].filter(Boolean).join(' · ');
      break;
    }
  }
  const today = ctx.today
    ? `${micros_money(to_micros(ctx.today.spentUsd))}${ctx.today.limitUsd !== null ? ` of ${micros_money(to_micros(ctx.today.limitUsd))}` : ''} billed today`
    : null;
  return { models, basis, headline, today };
}

export function helper_costs(helpers: readonly { name: string; costUsd: number }[]): { label: string; cost: string; tokens: null; rate: null }[] {
  return helpers.map((h) => ({ label: h.name, cost: micros_money(to_micros(h.costUsd)), tokens: null, rate: null }));
}

export function project_cost_line(label: string, usage: { costUsd: number; tokens: number }): string | null {
  const micros = to_micros(usage.costUsd);
  if (micros === 0 && usage.tokens === 0) return null;
  return `${label}, all time: ${micros > 0 ? `${micros_money(micros)} · ` : ''}${tokens_text(usage.tokens)}`;
}

export interface BudgetBar {
  fraction: number | null;
  label: string;
  tone: 'accent' | 'warning' | 'danger';
}

export function budget_bar(spentUsd: number, limitUsd: number | null, extraUsd = 0): BudgetBar {
  const spent = to_micros(spentUsd);
  const spentText = micros_money(spent);
  if (limitUsd === null) return { fraction: null, label: `${spentText} · no budget`, tone: 'accent' };
  const limit = to_micros(limitUsd) + to_micros(extraUsd);
  const fraction = limit === 0 ? 1 : spent / limit;
  const tone = fraction < 0.8 ? 'accent' : fraction < 1 ? 'warning' : 'danger';
  return { fraction, label: `${spentText} of ${micros_money(limit)}`, tone };
}
