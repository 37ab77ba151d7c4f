import { describe, expect, it } from 'vitest';

import type { Qualification } from '../../api/records/models';
import { budget_line, host_lines } from './hardware-advice';
import { latest_run, pull_status, report_score, self_test_line } from './model-texts';
import { self_test_refs } from './models-screen';
import { probe_vault_name } from './vault-probe';

const rate = (ok: number, trials: number) => ({ rate: trials ? ok / trials : 0, trials });
const none = rate(0, 0);
function run(over: Partial<Qualification> = {}, report: Partial<NonNullable<Qualification['report']>> | null = {}): Qualification {
  return {
    id: 'q1', ref: 'local:m', state: 'succeeded', error: null, startedAt: '2026-12-16T09:00:00Z', endedAt: '2026-12-16T09:03:00Z',
    report: report && {
      model: 'm', nativeToolCalls: rate(9, 10), recoveredToolCalls: rate(1, 2), json: rate(10, 10), constrainedToolCalls: none, promptedToolCalls: none,
      editFormats: { searchReplace: rate(7, 10), unifiedDiff: none, wholeFile: none }, tokensPerSecond: 40, contextTokens: 32768,
      contextUnansweredAt: null, durationMs: 1000, notes: [], ...report,
    },
    ...over,
  };
}

describe('download status', () => {
  const base = { status: 'running' as const, phase: 'downloading', percent: 42.25, completedBytes: 1_990_000_000, totalBytes: 4_700_000_000, error: null };
  it.each([
    ['running', base, 'Downloading 42.3% · 2.0 GB of 4.7 GB'],
    ['a named phase', { ...base, phase: 'verifying sha256 digest', percent: 100, completedBytes: 4_700_000_000 }, 'Verifying sha256 digest 100.0% · 4.7 GB of 4.7 GB'],
    ['small sizes in MB', { ...base, percent: 50, completedBytes: 250_000_000, totalBytes: 500_000_000 }, 'Downloading 50.0% · 250 MB of 500 MB'],
    ['no percent', { ...base, phase: 'pulling manifest', percent: null }, 'Pulling manifest…'],
    ['failed', { ...base, status: 'failed' as const, error: 'disk full' }, 'Failed: disk full'],
    ['failed without a word', { ...base, status: 'failed' as const, error: null }, 'Failed: unknown error'],
    ['cancelled', { ...base, status: 'cancelled' as const }, 'Cancelled; what was fetched is kept, so pulling again resumes'],
    ['done', { ...base, status: 'done' as const }, 'Downloaded'],
  ])('%s', (_, pull, text) => expect(pull_status(pull)).toBe(text));
});

describe('self-test lines', () => {
  it.each([
    ['never run', null, 'not tested'],
    ['failed without a report', run({ state: 'failed' }, null), 'not tested'],
    ['scored over the measures tried, context in thousands', run(), 'self-test 78 · 33k ctx'],
    ['a server that stopped answering', run({}, { contextUnansweredAt: 65536 }), 'self-test 78 · ≥33k ctx'],
    ['nothing tried', run({}, { nativeToolCalls: none, recoveredToolCalls: none, json: none, editFormats: { searchReplace: none, unifiedDiff: none, wholeFile: none } }),
      'self-test not measured (no answers)'],
  ])('%s', (_, r, text) => expect(self_test_line(r)).toBe(text));

  it('scores the mean rate of the measures with trials', () => {
    // (0.9 + 0.5 + 1 + 0.7) / 4 = 0.775
    expect(report_score(run().report!)).toBe(78);
  });

  it('takes the run with the newest start as the latest', () => {
    const runs = [run({ id: 'a', startedAt: '2026-12-16T09:00:00Z' }), run({ id: 'b', startedAt: '2026-12-16T11:00:00Z' }), run({ id: 'c', ref: 'x:y', startedAt: '2026-12-17T00:00:00Z' })];
    expect(latest_run(runs, 'local:m')?.id).toBe('b');
  });

  it('lists served models, role models on local endpoints and tested models, sorted and once each', () => {
    const endpoints = [
      { name: 'local', health: { models: ['b', 'a'] } },
      { name: 'claude-work', health: { models: ['sonnet'] } },
      { name: 'lab', health: null },
    ];
    expect(self_test_refs(endpoints, ['claude', 'lab:big', 'gone:x', 'local:a'], ['old:one'])).toEqual(['lab:big', 'local:a', 'local:b', 'old:one']);
  });
});

describe('hardware lines', () => {
  const machine = {
    source: 'detected' as const, platform: 'linux', arch: 'x64', wsl: false, container: false,
    cpu: { model: 'Ryzen 9', threads: 16, features: [] }, ramGb: 31.96, ramFreeGb: 20,
    gpus: [{ vendor: 'nvidia' as const, name: 'RTX 4070', vramGb: 12, vramFreeGb: 10.46, driver: null, computeCapability: null },
      { vendor: 'apple' as const, name: 'M3', vramGb: null, vramFreeGb: null, driver: null, computeCapability: null }],
    budget: { kind: 'gpu' as const, gb: 11.96, bandwidthGbs: 504, bandwidthBasis: 'table' as const, spillGb: 0 }, notes: [], detectedAt: '2026-12-16T09:00:00Z',
  };
  it('names each GPU, the CPU and RAM, and the memory budget with one decimal at most', () => {
    expect(host_lines(machine)).toEqual(['RTX 4070 · 12 GB (10.5 GB free)', 'M3 · unified memory', 'Ryzen 9 · 16 threads · 32 GB RAM']);
    expect(budget_line(machine)).toBe('12 GB of GPU memory for models at about 504 GB/s (assumed)');
  });
  it.each([
    [{ kind: 'cpu' as const, gb: 16, bandwidthGbs: 60, bandwidthBasis: 'override' as const }, 'No GPU found', '16 GB of RAM for models at about 60 GB/s (set by you)'],
    [{ kind: 'gpu' as const, gb: null, bandwidthGbs: null, bandwidthBasis: 'unknown' as const }, 'GPU as set in config.toml', 'Memory for models is not known'],
  ])('without a GPU on a %j budget', (budget, first, line) => {
    const m = { ...machine, gpus: [], cpu: { model: null, threads: null, features: [] }, ramGb: null, budget: { ...budget, spillGb: 0 } };
    expect(host_lines(m)).toEqual([first, 'CPU']);
    expect(budget_line(m)).toBe(line);
  });
});

it('probes under throwaway vault names the vault accepts', () => {
  const names = [0, 0.5, 0.999999].map((r) => probe_vault_name(() => r));
  for (const n of names) expect(n).toMatch(/^[a-z0-9][a-z0-9_.-]{0,63}$/);
  expect(new Set(names).size).toBe(3);
});
