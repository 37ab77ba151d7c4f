import { describe, expect, it } from 'vitest';

import { option_text, picker_options, role_may_pick, tier_text, type OptionKind, type RoleOptionLike } from './role-options';

const opt = (ref: string, over: Partial<RoleOptionLike> = {}): RoleOptionLike => ({
  ref,
  label: ref,
  kind: 'local',
  tier: null,
  billing: 'free',
  healthy: true,
  listed: true,
  ...over,
});

describe('which options a role may pick', () => {
  const kinds: OptionKind[] = ['local', 'hosted', 'claude', 'claude-code', 'hermes', 'pi', 'codex'];
  it.each([
    ['subagent', ['local', 'hosted']],
    ['classifier', ['local', 'hosted']],
    ['helper', ['local', 'hosted']],
    ['coder', kinds],
    ['planner', ['local', 'hosted', 'claude', 'claude-code', 'codex']],
  ])('%s', (role, allowed) => {
    expect(kinds.filter((k) => role_may_pick(role, k))).toEqual(allowed);
  });

  it('keeps current models and healthy listed ones, local first by tier, then the table order', () => {
    const options = [
      opt('claude:opus', { kind: 'claude', tier: 'T3', billing: 'subscription' }),
      opt('a:weak', { tier: 'T1' }),
      opt('a:down', { healthy: false }),
      opt('a:strong', { tier: 'T3' }),
      opt('cc@a:strong', { kind: 'claude-code', tier: 'T3' }),
      opt('a:gone', { listed: false, tier: 'T2' }),
      opt('a:new'),
    ];
    expect(picker_options('coder', options, ['a:gone', 'x:lost']).map((e) => e.ref)).toEqual([
      'a:strong',
      'a:gone',
      'a:weak',
      'a:new',
      'claude:opus',
      'x:lost',
    ]);
    expect(picker_options('coder', options, [], 'claude-code').map((e) => e.ref)).toContain('cc@a:strong');
    expect(picker_options('coder', options, ['x:lost']).at(-1)?.text).toBe('x:lost (not listed by its endpoint)');
  });
});

describe('option text', () => {
  it.each([
    [opt('a:q', { label: 'Qwen', tier: 'T2', tools: 0.914, tokensPerSecond: 41.6, contextTokens: 32_768, loaded: true, singleModelServer: true, fit: 'tight', bestRoles: ['coder', 'tester', 'planner', 'scribe'] }),
      'Qwen — good at coding · tools 91% · 42 tok/s · 33K context · free · loaded · one model at a time · tight fit · good at coder, tester, planner'],
    [opt('claude:s', { label: 'Sonnet', kind: 'claude', claudeTier: 'sonnet', billing: 'subscription', speed: 'fast' }), 'Sonnet — sonnet · fast · Claude plan'],
    [opt('claude:x', { label: 'Claude', kind: 'claude', billing: 'subscription', healthy: false }), 'Claude — not answering · Claude plan · window closed'],
    [opt('codex:g', { label: 'GPT', kind: 'codex', billing: 'subscription', speed: 'unknown' }), 'GPT — cloud · ChatGPT plan'],
    [opt('h:m', { label: 'Hosted', kind: 'hosted', billing: 'api', outputUsdPerMtok: 2.5, fit: 'wont_fit' }), "Hosted — not tested yet · $2.5/M out · won't fit"],
    [opt('h:n', { label: 'Hosted', kind: 'hosted', billing: 'api', listed: false }), 'Hosted — no longer on its server · priced'],
  ])('%#', (o, text) => {
    expect(option_text(o)).toBe(text);
  });

  it.each([
    [opt('c', { kind: 'claude', claudeTier: 'opus' }), 'opus'],
    [opt('x', { kind: 'codex' }), 'frontier'],
    [{ ...opt('l', { tier: 'T2' }), tierBasis: 'catalogue' }, 'T2 (expected)'],
    [opt('l', { tier: 'T1' }), 'T1'],
    [opt('l'), 'untested'],
  ])('tier %#', (o, text) => {
    expect(tier_text(o)).toBe(text);
  });
});
