import { describe, expect, it } from 'vitest';
import {
  choose_first,
  copy_changed,
  model_state,
  ordinal,
  place_models,
  provider_key,
  providers_of,
  put_at,
  routing_graph,
  save_calls,
  short_name,
  status_line,
  summary_sentence,
  working_copy,
  type Option,
  type Row,
} from './routing-model';

const row = (role: string, primary: string | null, fallback: string[] = [], over: Partial<Row> = {}): Row => ({
  role: role as Row['role'],
  label: role,
  primary,
  fallback,
  source: primary ? 'app' : 'none',
  pinned: false,
  configured: null,
  app: null,
  why: null,
  single: false,
  ...over,
});

const option = (ref: string, over: Partial<Option> = {}): Option => ({
  ref,
  label: ref,
  kind: 'local',
  endpoint: ref.split(':')[0]!,
  tier: 'T2',
  tierBasis: 'measured',
  claudeTier: null,
  tools: null,
  json: null,
  edits: null,
  tokensPerSecond: null,
  contextTokens: null,
  speed: 'unknown',
  bestRoles: [],
  fit: null,
  billing: 'free',
  outputUsdPerMtok: null,
  healthy: true,
  loaded: false,
  singleModelServer: false,
  ...over,
});

describe('ordinals', () => {
  it.each([
    [1, '1st'], [2, '2nd'], [3, '3rd'], [4, '4th'], [11, '11th'], [12, '12th'], [13, '13th'], [21, '21st'], [22, '22nd'], [111, '111th'],
  ])('%i reads %s', (n, text) => expect(ordinal(n)).toBe(text));
});

describe('summary sentence', () => {
  const cloud = { connected: ['claude'], main: 'claude' } as never;
  it.each([
    {
      name: 'planner and coder on one local model, nothing else',
      roles: [row('planner', 'ollama:qwen'), row('coder', 'ollama:qwen')],
      cloud,
      text: 'qwen plans and codes. Nothing tests or reviews yet.',
    },
    {
      name: 'groups by model, subagent joins its group with its parallel',
      roles: [row('planner', 'claude'), row('coder', 'ollama:qwen'), row('tester', 'ollama:qwen'), row('final_reviewer', 'claude'), row('subagent', 'ollama:qwen', [], { parallel: 3 })],
      cloud,
      text: 'Claude plans and reviews. qwen codes, tests and helps in parallel, up to 3 at once.',
    },
    {
      name: 'a subagent model without a group has its own sentence',
      roles: [row('planner', 'claude'), row('coder', 'claude'), row('tester', 'claude'), row('final_reviewer', 'claude'), row('subagent', 'lab:mistral')],
      cloud,
      text: 'Claude plans, codes, tests and reviews. mistral helps in parallel.',
    },
    {
      name: 'no cloud connected',
      roles: [row('planner', 'ollama:qwen'), row('coder', 'ollama:qwen'), row('tester', 'ollama:qwen'), row('final_reviewer', 'ollama:qwen')],
      cloud: { connected: [], main: null } as never,
      text: 'qwen plans, codes, tests and reviews. No Claude or Codex is connected, so local models do it all.',
    },
    {
      name: 'a table silent about the clouds adds no sentence about them',
      roles: [row('planner', 'claude'), row('coder', 'ollama:qwen'), row('tester', 'ollama:qwen'), row('final_reviewer', 'claude')],
      cloud: undefined,
      text: 'Claude plans and reviews. qwen codes and tests.',
    },
    {
      name: 'no model at all',
      roles: [row('planner', null), row('coder', null)],
      cloud: { connected: [], main: null } as never,
      text: 'Nothing can run yet: connect a model (sign in to Claude or ChatGPT, add a model server, or join a demo code).',
    },
  ])('$name', ({ roles, cloud, text }) => expect(summary_sentence({ roles, cloud })).toBe(text));
});

describe('short names and providers', () => {
  it.each([
    ['claude', 'Claude'],
    ['claude:opus', 'Claude'],
    ['codex:gpt-5', 'Codex'],
    ['ollama:qwen2.5-coder:14b', 'qwen2.5-coder:14b'],
    ['claude-code@box:qwen3', 'qwen3'],
  ])('%s → %s', (ref, name) => expect(short_name(ref)).toBe(name));

  it.each([
    ['claude', option('claude', { kind: 'claude', billing: 'subscription' }), 'claude-subscription'],
    ['claude', option('claude', { kind: 'claude', billing: 'api' }), 'claude-api'],
    ['codex', option('codex', { kind: 'codex' }), 'codex'],
    ['hosted:x', option('hosted:x', { kind: 'hosted' }), 'hosted'],
    ['ollama:q', option('ollama:q'), 'local:ollama'],
    ['hermes@box:q', null, 'local:box'],
    ['claude-opus', null, 'claude-subscription'],
    ['codex-mini', null, 'codex'],
    ['lab:mistral', null, 'local:lab'],
  ])('%s gives %s', (ref, o, key) => expect(provider_key(ref, o)).toBe(key));

  it('gives local servers slots 1, 5, 6 then 0, and the cloud its own, only when used', () => {
    expect(providers_of(['local:b', 'codex', 'local:a', 'local:d', 'local:c']).map((p) => [p.key, p.slot])).toEqual([
      ['local:a', 1], ['local:b', 5], ['local:c', 6], ['local:d', 0], ['codex', 3],
    ]);
    expect(providers_of(['claude-api']).map((p) => p.label)).toEqual(['Claude (API key)']);
  });

  it.each([
    [null, 'untested'],
    [option('a', { healthy: false }), 'down'],
    [option('a', { tier: null }), 'untested'],
    [option('claude', { kind: 'claude', tier: null }), 'healthy'],
    [option('a', { loaded: true }), 'loaded'],
    [option('a'), 'healthy'],
  ] as const)('state of %o is %s', (o, state) => expect(model_state(o)).toBe(state));
});

describe('model rows', () => {
  it('a model used on rows 0 and 3 sits on 1.5 after one at 0.5, one row below a model at 1', () => {
    expect(place_models([{ ref: 'a', mean: 0.5 }, { ref: 'b', mean: 1.5 }]).get('b')).toBe(1.5);
    expect(place_models([{ ref: 'a', mean: 0.6 }, { ref: 'b', mean: 1.5 }]).get('b')).toBe(1.5);
    expect(place_models([{ ref: 'a', mean: 1 }, { ref: 'b', mean: 1.5 }]).get('b')).toBe(2);
  });

  it('places by mean row and breaks ties by reference; the canvas covers both columns', () => {
    const g = routing_graph({
      roles: [row('planner', 'm:b'), row('coder', 'm:a', ['m:b']), row('tester', 'm:a'), row('final_reviewer', 'm:a')],
      options: [],
    });
    expect(g.models.map((m) => [m.ref, m.y])).toEqual([
      ['m:b', 0.5],
      ['m:a', 2],
    ]);
    expect(g.rows).toBe(4);
    expect(g.models.find((m) => m.ref === 'm:b')!.usedBy).toEqual([
      { role: 'planner', position: 0 },
      { role: 'coder', position: 1 },
    ]);
  });

  it('joins present roles in hand-on order and spawns subagents from the coder', () => {
    const g = routing_graph({ roles: [row('coder', 'm:a'), row('subagent', 'm:a'), row('triage', 'm:a'), row('final_reviewer', 'm:a')], options: [] });
    expect(g.edges.filter((e) => e.kind !== 'order').map((e) => e.id)).toEqual([
      'role:triage->role:coder',
      'role:coder->role:final_reviewer',
      'role:coder->role:subagent',
    ]);
  });
});

describe('dropping a number on a model', () => {
  it.each([
    { name: '2nd dropped on the 1st swaps them', order: ['a', 'b', 'c'], position: 1, ref: 'a', out: ['b', 'a', 'c'] },
    { name: 'a model not in the order takes the place', order: ['a', 'b'], position: 1, ref: 'z', out: ['a', 'z'] },
    { name: 'its own model changes nothing', order: ['a', 'b'], position: 0, ref: 'a', out: ['a', 'b'] },
  ])('$name', ({ order, position, ref, out }) => expect(put_at(order, position, ref)).toEqual(out));
});

describe('saving a working copy', () => {
  const coder = row('coder', 'm:a', ['m:b'], { subagents: 4 });
  it.each([
    {
      name: 'a new order with auto off pins',
      r: coder,
      edit: (c: ReturnType<typeof working_copy>) => choose_first(c, 'm:b', false),
      opts: { autoActive: false },
      calls: [['setRoleModel', ['coder', { primary: 'm:b', fallback: ['m:a'], pinned: true }]]],
    },
    {
      name: 'a new order under auto keeps the pin as it was',
      r: coder,
      edit: (c: ReturnType<typeof working_copy>) => choose_first(c, 'm:b', false),
      opts: { autoActive: true },
      calls: [['setRoleModel', ['coder', { primary: 'm:b', fallback: ['m:a'], pinned: false }]]],
    },
    {
      name: 'a single role sends no fallbacks',
      r: row('final_reviewer', 'm:a', [], { single: true }),
      edit: (c: ReturnType<typeof working_copy>) => choose_first(c, 'm:c', true),
      opts: { autoActive: true },
      calls: [['setRoleModel', ['final_reviewer', { primary: 'm:c', fallback: [], pinned: false }]]],
    },
    {
      name: 'only the pin',
      r: coder,
      edit: (c: ReturnType<typeof working_copy>) => ({ ...c, pinned: true }),
      opts: { autoActive: true },
      calls: [['pinRoleModel', ['coder', true]]],
    },
    {
      name: 'a chat coder order goes to the chat, then the limit',
      r: coder,
      edit: (c: ReturnType<typeof working_copy>) => ({ ...choose_first(c, 'm:c', false), subagents: 0 }),
      opts: { autoActive: true, sessionId: 's1', chatOrder: ['m:b'] },
      calls: [
        ['setSessionRouting', ['s1', { kind: 'order', order: ['m:c', 'm:b'] }]],
        ['setRoleLimits', ['coder', { subagents: 0 }]],
      ],
    },
    {
      name: 'the subagent role sends its parallel',
      r: row('subagent', 'm:a', [], { parallel: 2 }),
      edit: (c: ReturnType<typeof working_copy>) => ({ ...c, parallel: 5 }),
      opts: { autoActive: false },
      calls: [['setRoleLimits', ['subagent', { parallel: 5 }]]],
    },
  ])('$name', ({ r, edit, opts, calls }) => {
    const copy = edit(working_copy(r, opts.chatOrder ?? null));
    expect(copy_changed(r, copy, opts.chatOrder ?? null)).toBe(true);
    expect(save_calls(r, copy, opts).map((c) => [c.op, c.args])).toEqual(calls);
  });

  it('an unchanged copy has nothing to save', () => {
    const copy = working_copy(coder);
    expect(copy_changed(coder, copy)).toBe(false);
    expect(save_calls(coder, copy, { autoActive: true })).toEqual([]);
  });
});

describe('status line', () => {
  it.each([
    [row('coder', 'm:a', [], { moved: { from: 'ollama:qwen', reason: 'it stopped answering' } }), 'Moved off qwen: it stopped answering. It moves back when that works again.'],
    [row('coder', 'claude', [], { source: 'default' }), 'Nobody set this, so Claude does it.'],
    [row('coder', null), 'No model can do this yet: connect one above.'],
    [row('coder', 'm:a', [], { untested: true }), 'Its model is not tested yet; Vantrel uses it until a tested one is ready.'],
    [row('coder', 'm:a'), null],
  ])('%#', (r, text) => expect(status_line(r, { connected: ['claude'], main: 'claude' } as never)).toBe(text));
});
