// The Claude sign-in report the user copies for troubleshooting. Every read is
// made together and each may fail alone: a failed read becomes a line of the
// report, never a missing report.

import type { ClaudeAccounts, LoginDiagnostics } from '../../api/records/accounts';
import type { ClaudeStatus } from '../../api/records/models';
import type { SystemCheck } from '../../api/records/system';
import { redact } from '../../model/redact';

export const NOT_AVAILABLE = 'not available from this Supervisor';

/** Fails with `message` unless `promise` settles within `ms`. */
export function with_time_limit<T>(promise: Promise<T>, ms: number, message: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(message)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

type Read<T> = { ok: true; value: T } | { ok: false; error: string };

export interface SigninReads {
  health: Read<{ version: string }>;
  accounts: Read<ClaudeAccounts>;
  status: Read<ClaudeStatus>;
  diagnostics: Read<LoginDiagnostics>;
  checks: Read<{ checks: readonly SystemCheck[] }>;
}

export interface AppStep {
  at: string;
  step: string;
  detail?: string | undefined;
}

/** The five operations the report reads; a client without one reads "not available from this Supervisor". */
export interface SigninApi {
  health?: () => Promise<{ version: string }>;
  getClaudeAccounts?: () => Promise<ClaudeAccounts>;
  claudeAccountStatus?: (name: string) => Promise<ClaudeStatus>;
  claudeAccountLoginDiagnostics?: (name: string) => Promise<LoginDiagnostics>;
  systemChecks?: () => Promise<{ checks: readonly SystemCheck[] }>;
}

const message_of = (e: unknown) => (e instanceof Error ? e.message : String(e));

async function read<T>(call: (() => Promise<T>) | undefined): Promise<Read<T>> {
  if (!call) return { ok: false, error: NOT_AVAILABLE };
  try {
    return { ok: true, value: await call() };
  } catch (e) {
    return { ok: false, error: message_of(e) };
  }
}

export async function read_signin(api: SigninApi, account: string): Promise<SigninReads> {
  const bound = <A, T>(f: ((a: A) => Promise<T>) | undefined, a: A) => (f ? () => f(a) : undefined);
  const [health, accounts, status, diagnostics, checks] = await Promise.all([
    read(api.health),
    read(api.getClaudeAccounts),
    read(bound(api.claudeAccountStatus, account)),
    read(bound(api.claudeAccountLoginDiagnostics, account)),
    read(api.systemChecks),
  ]);
  return { health, accounts, status, diagnostics, checks };
}

const yes_no = (b: boolean) => (b ? 'yes' : 'no');
const with_detail = (head: string, detail: string | undefined) => (detail ? `${head} — ${detail}` : head);
const is_report_check = (id: string) => id === 'claude' || id.startsWith('claude.') || id.startsWith('sandbox') || id.startsWith('image');

export function signin_report(opts: {
  account: string;
  reads: SigninReads;
  client: string | null;
  now: Date;
  appSteps: readonly AppStep[];
}): string {
  const { account, reads } = opts;
  const diag = reads.diagnostics.ok ? reads.diagnostics.value : null;
  const lines = [
    `Vantrel Claude sign-in report — account "${account}"`,
    `Generated: ${opts.now.toISOString()}`,
    `Client: ${opts.client || 'unknown'}`,
    `Supervisor: ${reads.health.ok ? reads.health.value.version : reads.health.error}`,
  ];
  if (diag) lines.push(`Supervisor OS: ${diag.platform} ${diag.arch}; sandbox backend: ${diag.backend || 'none'}`);

  lines.push('', '## Account');
  if (reads.accounts.ok) {
    const { accounts, pool } = reads.accounts.value;
    const a = accounts.find((x) => x.name === account);
    if (a) {
      const pins = a.pinnedBy.length > 0 ? ` · pinned by ${a.pinnedBy.join(', ')}` : '';
      lines.push(`mode ${a.mode} · model ${a.model} · ${a.enabled ? 'enabled' : 'disabled'} · status ${a.status} · running ${a.running}${pins}`);
    } else {
      lines.push('not in the Supervisor’s accounts');
    }
    lines.push(`pool: ${pool.current}${pool.next !== pool.current ? ` (next start: ${pool.next})` : ''}`);
  } else {
    lines.push(`accounts unavailable: ${reads.accounts.error}`);
  }
  lines.push(
    diag
      ? `in running config: ${yes_no(diag.inRunningConfig)} · in next config: ${yes_no(diag.inNextConfig)} · login volume: ${diag.volume || 'none'} · sign-in waiting: ${yes_no(diag.loginInProgress)}`
      : `Supervisor diagnostics unavailable: ${reads.diagnostics.ok ? '' : reads.diagnostics.error}`,
  );

  lines.push('', '## Login as a task sandbox reads it');
  if (reads.status.ok) {
    const s = reads.status.value;
    lines.push(
      `logged in: ${yes_no(s.loggedIn)} · auth method: ${s.authMethod || 'none'} · plan: ${s.subscriptionType || 'unknown'} · email: ${s.email || 'unknown'} · last seen working: ${s.lastLoginAt || 'never'}`,
    );
  } else {
    lines.push(`could not read: ${reads.status.error || 'not asked'}`);
  }
  const failure = (reads.status.ok ? reads.status.value.lastError : null) ?? diag?.lastError ?? null;
  if (failure) lines.push(`last failed sign-in (${failure.at}): ${failure.message}`);

  lines.push('', '## Supervisor sign-in steps');
  if (!diag) lines.push('(unavailable)');
  else if (diag.log.length === 0) lines.push('(none since the Supervisor started)');
  else for (const s of diag.log) lines.push(with_detail(`${s.at} [${s.loginId}] ${s.step}`, s.detail));

  lines.push('', '## App steps');
  if (opts.appSteps.length === 0) lines.push('(none)');
  for (const s of opts.appSteps) lines.push(with_detail(`${s.at} ${s.step}`, s.detail));

  lines.push('', '## vantrel doctor (Claude and sandbox rows)');
  if (!reads.checks.ok) lines.push(`could not run: ${reads.checks.error}`);
  else {
    const rows = reads.checks.value.checks.filter((c) => is_report_check(c.id));
    if (rows.length === 0) lines.push('(none)');
    for (const c of rows) lines.push(`${c.status.toUpperCase()} ${c.title}: ${c.detail}${c.fix ? ` (fix: ${c.fix})` : ''}`);
  }
  return redact(lines.join('\n'));
}
