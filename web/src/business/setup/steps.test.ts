import { describe, expect, it } from 'vitest';
import { kind_text, SETUP_STEPS, shown_step, step_state } from './steps';

const cloudflare = SETUP_STEPS[0]!;

describe('setup steps', () => {
  it('run in order of value, last the one that spends', () =>
    expect(SETUP_STEPS.map((s) => s.area)).toEqual(['cloudflare', 'payments', 'analytics', 'social', 'email', 'ads']));

  it.each([
    ['any connected one makes it done', [{ service: 'cloudflare', state: 'error' }, { service: 'cloudflare', state: 'connected' }], 'done'],
    ['one needing sign-in is a problem', [{ service: 'cloudflare', state: 'needs_sign_in' }], 'problem'],
    ['another service does not count', [{ service: 'payments', state: 'connected' }], 'todo'],
    ['none is to do', [], 'todo'],
  ] as const)('%s', (_name, connections, state) => expect(step_state(cloudflare, connections)).toBe(state));

  it.each([
    ['the picked step wins', 4, ['done', 'todo', 'todo', 'todo', 'todo', 'todo'], 4],
    ['else the first not done', null, ['done', 'done', 'problem', 'todo', 'todo', 'todo'], 2],
    ['all done opens the first', null, ['done', 'done', 'done', 'done', 'done', 'done'], 0],
  ] as const)('%s', (_name, picked, states, shown) => expect(shown_step(picked, states)).toBe(shown));

  it('marks optional writes as later', () => {
    expect(cloudflare.providers[0]!.permissions.map(kind_text)).toEqual(['read', 'read', 'read', 'read', 'read', 'write (optional, later)', 'write (optional, later)']);
  });

  it('gives each social and ads provider a guide, and the mail step its three mailbox kinds', () => {
    for (const step of SETUP_STEPS.filter((s) => s.area === 'social' || s.area === 'ads')) {
      for (const p of step.providers) expect([p.label, p.credential !== '' && p.steps.length > 0]).toEqual([p.label, true]);
    }
    expect(SETUP_STEPS[4]!.providers.map((p) => p.label)).toEqual(['Gmail', 'Microsoft 365', 'IMAP (app password)']);
    // Sending is what a mailbox is for, so its write is not put off for later.
    expect(SETUP_STEPS[4]!.providers[0]!.permissions.map(kind_text)).toEqual(['read', 'read', 'write']);
  });
});
