import { describe, expect, it } from 'vitest';

import { billing_basis, budget_bar, helper_costs, project_cost_line, task_cost_summary, token_rate, type ModelUsage } from './costs';

const use = (over: Partial<ModelUsage>): ModelUsage => ({ model: 'box:llama', kind: 'local', inputTokens: 0, outputTokens: 0, costUsd: 0, ms: 0, ...over });

describe('billing', () => {
  it.each([
    ['demo:qwen', 'other', null, 'demo'],
    ['box@demo:qwen', 'local', null, 'demo'],
    ['box:llama', 'local', null, 'free'],
    ['claude:opus', 'claude', 'subscription', 'subscription'],
    ['claude:opus', 'claude', 'api', 'billed'],
    ['openrouter:x', 'other', 'subscription', 'billed'],
  ] as const)('%s (%s, %s) is %s', (ref, kind, mode, basis) => expect(billing_basis(ref, kind, mode)).toBe(basis));

  it.each([
    [50, 10_000, '5.0 tok/s'],
    [999, 10_000, '100 tok/s'],
    [95, 10_000, '9.5 tok/s'],
    [0, 1000, null],
    [10, 0, null],
  ])('%i tokens in %i ms read %s', (tokens, ms, text) => expect(token_rate(tokens, ms)).toBe(text));
});

describe('task cost summary', () => {
  it('is nothing without tokens or cost', () => {
    expect(task_cost_summary([use({})])).toBeNull();
  });

  it('adds billed models in micro-dollars, so ten cents of thirds read exactly', () => {
    const thirds = Array.from({ length: 3 }, () => use({ model: 'hosted:gpt', kind: 'other', costUsd: 0.1 / 3, inputTokens: 100 }));
    const s = task_cost_summary([...thirds, use({ outputTokens: 900, ms: 10_000 })])!;
    expect(s.basis).toBe('billed');
    expect(s.headline).toBe('$0.10 · 1.2k tokens');
    expect(s.models).toEqual([
      { label: 'gpt', basis: 'billed', cost: '$0.10', rate: null },
      { label: 'llama', basis: 'free', cost: 'free', rate: '90 tok/s' },
    ]);
  });

  it.each<[ModelUsage[], Parameters<typeof task_cost_summary>[1], string]>([
    [[use({ model: 'demo:q', kind: 'other', outputTokens: 500 })], { demo: { used: 1200, limit: 5000 } }, '500 tokens · 1.2k of 5.0k today'],
    [[use({ model: 'demo:q', kind: 'other', outputTokens: 500 })], { demo: { used: 1, limit: null } }, '500 tokens · demo code'],
    [[use({ model: 'claude', kind: 'claude', outputTokens: 500 })], { claudeMode: 'subscription', meter: '40% of the 5-hour window' }, '500 tokens · 40% of the 5-hour window'],
    [[use({ model: 'claude', kind: 'claude', outputTokens: 500 })], { claudeMode: 'subscription' }, '500 tokens'],
    [[use({ outputTokens: 500, ms: 20_000 })], {}, 'free · 500 tokens · 25 tok/s'],
  ])('headline %#', (usage, ctx, headline) => expect(task_cost_summary(usage, ctx)!.headline).toBe(headline));

  it("states today's billed spending", () => {
    const ctx = { today: { spentUsd: 1.5, limitUsd: 5 } };
    expect(task_cost_summary([use({ outputTokens: 1 })], ctx)!.today).toBe('$1.50 of $5.00 billed today');
    expect(task_cost_summary([use({ outputTokens: 1 })], { today: { spentUsd: 1.5, limitUsd: null } })!.today).toBe('$1.50 billed today');
  });
});

describe('helper, project and budget', () => {
  it('lists helpers by name with money only', () => {
    expect(helper_costs([{ name: 'Patch', costUsd: 0.256 }])).toEqual([{ label: 'Patch', cost: '$0.26', tokens: null, rate: null }]);
  });

  it.each([
    [{ costUsd: 2.5, tokens: 12_000 }, 'shop, all time: $2.50 · 12k tokens'],
    [{ costUsd: 0, tokens: 800 }, 'shop, all time: 800 tokens'],
    [{ costUsd: 0, tokens: 0 }, null],
  ])('project line %j', (usage, line) => expect(project_cost_line('shop', usage)).toBe(line));

  it.each([
    [1, null, 0, { fraction: null, label: '$1.00 · no budget', tone: 'accent' }],
    [1, 0, 0, { fraction: 1, label: '$1.00 of $0', tone: 'danger' }],
    [3, 4, 0, { fraction: 0.75, label: '$3.00 of $4.00', tone: 'accent' }],
    [3.5, 4, 0, { fraction: 0.875, label: '$3.50 of $4.00', tone: 'warning' }],
    [4, 4, 0, { fraction: 1, tone: 'danger' }],
    [4, 4, 1, { fraction: 0.8, label: '$4.00 of $5.00', tone: 'warning' }],
  ])('budget %d of %s (+%d)', (spent, limit, extra, bar) => expect(budget_bar(spent, limit, extra)).toMatchObject(bar));
});
