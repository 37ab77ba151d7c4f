import { describe, expect, it } from 'vitest';

import {
  check_preset_form,
  cloud_wording,
  copy_preset,
  endpoint_kind,
  is_local_address,
  model_label,
  preset_options,
  preset_pipeline,
  preset_summary,
  PRESET_PIPELINES,
  ref_kind,
  role_label,
} from './model-refs';

describe('model labels', () => {
  it.each([
    ['claude', 'Claude'],
    ['claude:opus', 'Claude'],
    ['claude@work', 'Claude'],
    ['codex', 'Codex'],
    ['codex:gpt-5', 'Codex'],
    ['codexish:m', 'm'],
    ['claude-code@box:qwen3:30b', 'qwen3:30b'],
    ['hermes@box:llama', 'llama'],
    ['box:llama', 'llama'],
    [':odd', ':odd'],
    ['plain', 'plain'],
  ])('%s reads %s', (ref, label) => expect(model_label(ref)).toBe(label));

  it.each([
    ['takeover', 'Takeover'],
    ['account', 'Claude account'],
    ['local_reviewer', 'Local reviewer'],
  ])('role %s reads %s', (role, label) => expect(role_label(role)).toBe(label));
});

describe('local addresses', () => {
  it.each([
    ['http://localhost:11434', true],
    ['http://127.3.0.1', true],
    ['http://[::1]:8080/v1', true],
    ['http://0.0.0.0:1', true],
    ['http://10.1.2.3', true],
    ['http://192.168.1.20:8000', true],
    ['http://172.16.0.1', true],
    ['http://172.31.255.255', true],
    ['http://172.32.0.1', false],
    ['http://host.docker.internal:11434', true],
    ['http://host.containers.internal', true],
    ['http://gpu.LAN:8000', true],
    ['http://box.local', true],
    ['http://nas.home.arpa', true],
    ['http://a.b.lan', false],
    ['http://127.0.0.1.example.com', false],
    ['http://10.0.0.300', false],
    ['https://api.example.com', false],
    ['not a url', false],
  ])('%s is local: %s', (url, local) => expect(is_local_address(url)).toBe(local));
});

describe('kinds', () => {
  const endpoints = [
    { name: 'box', baseUrl: 'http://gpu.lan:8000', tags: [] },
    { name: 'anth', baseUrl: 'https://api.anthropic.com/v1', tags: [] },
    { name: 'fake', baseUrl: 'https://api.anthropic.com.evil.net', tags: [] },
    { name: 'proxy', baseUrl: 'https://evil.net/?api.anthropic.com', tags: [] },
    { name: 'tagged', baseUrl: 'https://x.net', tags: ['local'] },
    { name: 'broken', baseUrl: '::nonsense', tags: [] },
    { name: 'claude', baseUrl: 'https://x.net', tags: [] },
  ];
  it.each([
    ['box', 'local'],
    ['anth', 'claude'],
    ['fake', 'other'],
    ['proxy', 'other'],
    ['tagged', 'local'],
    ['broken', 'other'],
    ['claude', 'claude'],
  ])('endpoint %s is %s', (name, kind) => expect(endpoint_kind(endpoints.find((e) => e.name === name)!)).toBe(kind));

  it.each([
    ['claude', undefined, 'claude'],
    ['claude@work:opus', undefined, 'claude'],
    ['codex:gpt-5', undefined, 'codex'],
    ['box:llama', undefined, 'local'],
    ['hosted:claude-3-haiku', undefined, 'claude'],
    ['claude-code@box:qwen3', undefined, 'local'],
    ['pi@nowhere:m', undefined, 'other'],
    ['nowhere:m', undefined, 'other'],
    ['hosted:claude-3-haiku', {}, 'other'],
    ['codex', { kind: null }, 'other'],
    ['box:claude-distill', { kind: 'claude' as const }, 'claude'],
    ['box:llama', {}, 'local'],
  ])('reference %s with option %j is %s', (ref, option, kind) => expect(ref_kind(ref, endpoints, option)).toBe(kind));
});

describe('presets', () => {
  it.each([
    [null, 'The cheapest model good enough for each step, local first; failures escalate to Claude or Codex\'s stronger models. Subagents and parallel parts.'],
    ['codex' as const, "The cheapest model good enough for each step, local first; failures escalate to Codex's stronger models. Subagents and parallel parts."],
    ['claude' as const, 'The cheapest model good enough for each step, local first; failures escalate to Claude Haiku, Sonnet, then Opus. Subagents and parallel parts.'],
  ])('with main cloud %s the cheapest-first text reads', (cloud, text) => {
    expect(preset_options(cloud).find((p) => p.value === 'cheapest_first')!.description).toBe(text);
  });

  it.each([
    ['Claude Haiku before Sonnet before Opus', "Codex's stronger models"],
    ['Claude Haiku then Sonnet then Opus', "Codex's stronger models"],
    ['Claude-led, Claude only', 'Codex-led, Codex only'],
  ])('rewords %j', (text, out) => expect(cloud_wording(text, 'codex')).toBe(out));

  it('lists built-ins reworded, then only the custom presets that are not built in', () => {
    const options = preset_options('codex', [
      { name: 'mine', label: 'Mine', description: 'Claude reviews' },
      { name: 'balanced', label: 'Shadow' },
    ]);
    expect(options.map((o) => o.label)).toEqual([
      'Frugal',
      'Balanced',
      'Advisor',
      'Max quality',
      'Local only',
      'Codex only',
      'Cheapest first',
      'Codex-led',
      'Mine',
    ]);
    expect(options.at(-1)!.description).toBe('Claude reviews');
  });

  it('runs a custom preset on its base under its own name; an unknown one as balanced', () => {
    const mine = preset_pipeline('mine', [{ name: 'mine', label: 'Mine', base: 'advisor' }]);
    expect(mine).toEqual({ ...PRESET_PIPELINES.advisor, name: 'mine', tagline: 'Mine: your preset, on Advisor' });
    expect(preset_pipeline('gone')).toBe(PRESET_PIPELINES.balanced);
    const weights = PRESET_PIPELINES.max_quality.steps.map((s) => [s.label, s.who, s.right ?? null, s.share ?? null, s.weight]);
    expect(weights[1]).toEqual(['Code + helpers', 'claude', 'local', 0.6, 2]);
  });

  it.each([
    [{ name: 'a' }, []],
    [{ name: 'a', tiers: 'cheapest' as const }, ['cheapest model first']],
    [
      { name: 'a', subagents: { enabled: true, frontier: 'hard' as const, split: true, best_of: 3, max_parallel: 4, max_depth: 1 } },
      ['subagents (4 at once, 1 deep)', 'Claude for hard subtasks', 'parts in parallel', 'best of 3'],
    ],
    [{ name: 'a', subagents: { enabled: true, frontier: 'only' as const } }, ['subagents (2 at once, 2 deep)', 'Claude for every subtask']],
  ])('summary of %j', (p, parts) => expect(preset_summary(p)).toEqual(parts));

  it.each([
    [{ name: 'mine' }, {}],
    [{ name: 'balanced' }, { name: 'That is a built-in preset; pick another name' }],
    [{ name: '9lives' }, { name: 'Lowercase letters, digits, "_" and "-", starting with a letter (up to 32)' }],
    [{ name: `a${'b'.repeat(32)}` }, { name: 'Lowercase letters, digits, "_" and "-", starting with a letter (up to 32)' }],
    [{ name: 'mine', subagents: { max_depth: 4 } }, { max_depth: 'A whole number from 1 to 3' }],
    [{ name: 'mine', subagents: { best_of: 2.5, max_parallel: 0, max_per_task: 32 } }, { best_of: 'A whole number from 1 to 5', max_parallel: 'A whole number from 1 to 8' }],
  ])('form %j', (form, errors) => expect(check_preset_form(form)).toEqual(errors));

  it('copies a preset under a new name and label', () => {
    expect(copy_preset({ name: 'mine', label: 'Mine', base: 'frugal' })).toEqual({ name: 'mine-copy', label: 'Mine (copy)', base: 'frugal' });
  });
});
