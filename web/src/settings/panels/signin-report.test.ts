import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ClaudeAccounts, LoginDiagnostics } from '../../api/records/accounts';
import { NOT_AVAILABLE, read_signin, signin_report, with_time_limit, type SigninApi } from './signin-report';

const accounts = {
  pool: { current: 'failover', next: 'spread' },
  accounts: [
    { name: 'work', endpoint: 'claude@work', mode: 'subscription', model: 'claude-opus-5', enabled: true, headroomPercent: 100,
      status: 'active', window: null, running: 1, pinnedBy: ['coder', 'planner'], apiKey: null, loginInProgress: false },
  ],
  restartRequired: false, canRestart: true, effort: null,
} as unknown as ClaudeAccounts;

const diagnostics: LoginDiagnostics = {
  account: 'work', inRunningConfig: true, inNextConfig: false, mode: 'subscription', platform: 'linux', arch: 'x64',
  backend: 'bwrap', volume: null, loginInProgress: true, lastError: { at: '2026-12-16T09:00:00Z', message: 'code refused' },
  log: [
    { at: '2026-12-16T09:00:00Z', loginId: 'l1', step: 'opened', detail: 'https://claude.ai/oauth?code=AbCdEfGh12#IjKlMnOp34' },
    { at: '2026-12-16T09:01:00Z', loginId: 'l1', step: 'code pasted' },
  ],
};

const api: SigninApi = {
  health: async () => ({ version: '0.9.1' }),
  getClaudeAccounts: async () => accounts,
  claudeAccountStatus: async () => ({ mode: 'subscription', loggedIn: true, authMethod: 'oauth', subscriptionType: 'max', email: 'jane@example.com', lastLoginAt: null }),
  claudeAccountLoginDiagnostics: async () => diagnostics,
  systemChecks: async () => ({
    checks: [
      { id: 'claude.login', title: 'Claude login', status: 'warn', detail: 'token=abc expired', fix: 'Log in again' },
      { id: 'sandbox.backend', title: 'Sandbox', status: 'ok', detail: 'bwrap', fix: null },
      { id: 'disk', title: 'Disk', status: 'ok', detail: 'plenty', fix: null },
    ],
  }),
};

const now = new Date('2026-12-16T10:00:00Z');

describe('signin_report', () => {
  it('reads every section and redacts the whole', async () => {
    const reads = await read_signin(api, 'work');
    expect(signin_report({ account: 'work', reads, client: 'desktop 1.2.0', now, appSteps: [{ at: '10:00:00', step: 'opened the browser' }] }))
      .toBe([
        'Vantrel Claude sign-in report — account "work"',
        'Generated: 2026-12-16T10:00:00.000Z',
        'Client: desktop 1.2.0',
        'Supervisor: 0.9.1',
        'Supervisor OS: linux x64; sandbox backend: bwrap',
        '',
        '## Account',
        'mode subscription · model claude-opus-5 · enabled · status active · running 1 · pinned by coder, planner',
        'pool: failover (next start: spread)',
        'in running config: yes · in next config: no · login volume: none · sign-in waiting: yes',
        '',
        '## Login as a task sandbox reads it',
        'logged in: yes · auth method: oauth · plan: max · email: j…@example.com · last seen working: never',
        'last failed sign-in (2026-12-16T09:00:00Z): code refused',
        '',
        '## Supervisor sign-in steps',
        '2026-12-16T09:00:00Z [l1] opened — https://claude.ai/oauth?…',
        '2026-12-16T09:01:00Z [l1] code pasted',
        '',
        '## App steps',
        '10:00:00 opened the browser',
        '',
        '## vantrel doctor (Claude and sandbox rows)',
        'WARN Claude login: token=[redacted] expired (fix: Log in again)',
        'OK Sandbox: bwrap',
      ].join('\n'));
  });

  it('turns a missing operation and failed reads into lines', async () => {
    const reads = await read_signin({
      ...api,
      claudeAccountLoginDiagnostics: undefined,
      health: async () => { throw new Error('Supervisor is not running'); },
      systemChecks: async () => { throw new Error('timed out'); },
    }, 'work');
    const report = signin_report({ account: 'work', reads, client: null, now, appSteps: [] });
    expect(report).toContain('Client: unknown\nSupervisor: Supervisor is not running\n\n## Account');
    expect(report).toContain(`Supervisor diagnostics unavailable: ${NOT_AVAILABLE}`);
    expect(report).toContain('## Supervisor sign-in steps\n(unavailable)');
    expect(report).toContain('## App steps\n(none)');
    expect(report).toContain('could not run: timed out');
  });
});

describe('with_time_limit', () => {
  afterEach(() => vi.useRealTimers());

  it('fails with the message once the time is up, and passes an earlier answer through', async () => {
    vi.useFakeTimers();
    const late = with_time_limit(new Promise(() => {}), 1000, 'The sign-in took too long.');
    const caught = late.catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(1000);
    expect(await caught).toBe('The sign-in took too long.');
    await expect(with_time_limit(Promise.resolve(7), 1000, 'x')).resolves.toBe(7);
  });
});
