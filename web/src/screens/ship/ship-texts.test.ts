import { describe, expect, it } from 'vitest';

import { build_source, environment_line, file_size, health_line, ship_state, short_commit } from './ship-texts';

describe('shipping texts', () => {
  it.each([
    ['awaiting_approval', 'waiting for you', 'warning'],
    ['checking', 'health check', 'info'],
    ['succeeded', 'succeeded', 'success'],
    ['failed', 'failed', 'danger'],
    ['cancelled', 'cancelled', 'neutral'],
  ])('state %s', (state, label, tone) => {
    expect(ship_state(state)).toEqual({ label, tone });
  });

  it.each<[number, string]>([
    [1, '1 KB'],
    [1025, '2 KB'],
    [1_048_575, '1024 KB'],
    [1_048_576, '1.0 MB'],
    [5_347_737, '5.1 MB'],
  ])('size of %d bytes', (n, want) => {
    expect(file_size(n)).toBe(want);
  });

  it('names a build by ref, source task or HEAD and shortens commits', () => {
    expect(build_source({ ref: 'v1.2', fromTask: 't-1' })).toBe('v1.2');
    expect(build_source({ ref: null, fromTask: 't-1' })).toBe('task t-1');
    expect(build_source({ ref: null, fromTask: null })).toBe('HEAD');
    expect(short_commit('0123456789abcdef')).toBe('0123456');
    expect(short_commit(null)).toBe('—');
  });

  it('describes an environment and a health check', () => {
    const env = { repo: 'web', name: 'prod', method: 'github_workflow' as const, highRisk: true, approval: 'auto_pending' as const, health: true, rollback: true, current: 'abcdef0123' };
    expect(environment_line(env)).toBe('GitHub Actions · asks until you approve its auto rule · now abcdef0');
    expect(environment_line({ ...env, method: 'command', approval: 'ask', current: null })).toBe('command in a sandbox · asks every time');
    const d = { health: { passed: false, detail: 'HTTP 502' }, reason: 'x' } as Parameters<typeof health_line>[0];
    expect(health_line(d)).toEqual({ text: 'Health check failed: HTTP 502', tone: 'danger' });
    expect(health_line({ ...d, health: null, reason: 'no health check set' })).toEqual({ text: 'no health check set', tone: 'neutral' });
  });
});
