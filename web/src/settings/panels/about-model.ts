import type { UpdateStatus } from '../../desktop/update-status';
import { update_banner } from '../../desktop/update-banner-model';

// What the About panel says about versions and updates.

/** An all-zero commit is what a build without its commit reports. */
export const known_commit = (commit: string | null | undefined): string | null =>
  commit && !/^0+$/.test(commit.trim()) ? commit.trim() : null;

/** "{YYYY-MM-DD} {HH:MM} UTC" of a build time; null when it does not read. */
export function build_time(at: string | null | undefined): string | null {
  if (!at) return null;
  const t = new Date(at);
  if (Number.isNaN(t.getTime())) return null;
  const iso = t.toISOString();
  return `${iso.slice(0, 10)} ${iso.slice(11, 16)} UTC`;
}

/** The commit's first 10 characters and the build time, or "development build" when neither is known. */
export function build_detail(commit: string | null | undefined, builtAt: string | null | undefined): string {
  const parts = [known_commit(commit)?.slice(0, 10), build_time(builtAt)].filter((p): p is string => !!p);
  return parts.length > 0 ? parts.join(' · ') : 'development build';
}

export const CHECK_HOURS = [1, 3, 6, 12, 24, 72, 168] as const;

export function hours_label(n: number): string {
  if (n < 24) return `${n} ${n === 1 ? 'hour' : 'hours'}`;
  const days = Math.round(n / 24);
  return `${days} ${days === 1 ? 'day' : 'days'}`;
}

const CHECK_OFF_PHASES = new Set(['checking', 'downloading', 'installing', 'waiting', 'installed']);
export const check_now_disabled = (phase: string) => CHECK_OFF_PHASES.has(phase);

/** The phase line of an enabled updater. */
export function phase_line(s: UpdateStatus): string | null {
  switch (s.phase) {
    case 'checking':
      return 'Checking for updates…';
    case 'up_to_date':
      return `Vantrel ${s.current} is the latest version on the ${s.channel} channel.`;
    case 'idle':
      return s.check ? `Vantrel checks for updates every ${s.checkHours} ${s.checkHours === 1 ? 'hour' : 'hours'}.` : 'Automatic checks are off.';
    default: {
      const banner = update_banner(s, new Set(), null);
      return banner?.text ?? null;
    }
  }
}

/** The failure to show under the phase, and whether it is muted (a platform limit with nothing failed here). */
export function update_failure(s: UpdateStatus, failure: string | null): { text: string; muted: boolean } | null {
  if (failure) return { text: failure, muted: false };
  if (s.error) return { text: s.error.message, muted: s.error.kind === 'platform' };
  return null;
}

/** The percentage of a download whose size is known. */
export const download_percent = (s: UpdateStatus): number | null =>
  s.total && s.total > 0 ? Math.min(100, Math.round((s.downloaded / s.total) * 100)) : null;

/** Where the image files can be fetched by hand: set when the app is built (VITE_VANTREL_DOWNLOADS_SITE); none by default. */
export const DOWNLOADS_SITE: string = String(import.meta.env.VITE_VANTREL_DOWNLOADS_SITE ?? '').trim();

/** "desktop {version} ({target})" in the shell, else "browser". */
export function report_client(shell: { version?: string | null; target?: string | null } | null): string {
  if (!shell) return 'browser';
  return `desktop ${shell.version ?? 'unknown'} (${shell.target || 'unknown target'})`;
}

/** The shell's updater as the diagnostics report names it; null outside the shell. */
export function report_app_update(
  shell: { version?: string | null } | null,
  s: UpdateStatus | null,
): { current: string; phase: string; channel: string; lastChecked: number | null; update: { version: string } | null; error: { message: string } | null } | null {
  if (!shell) return null;
  if (!s) return { current: shell.version ?? 'unknown', phase: 'no updater', channel: 'stable', lastChecked: null, update: null, error: null };
  const phase = s.enabled ? s.phase : s.reason ? `off (${s.reason})` : 'no updater';
  return { current: s.current, phase, channel: s.channel, lastChecked: s.lastChecked, update: s.update, error: s.error };
}

/** The release whose files are listed: the published one, else the Supervisor's, else the app's. */
export const files_version = (...candidates: (string | null | undefined)[]): string => candidates.find((v) => !!v) ?? '0.0.0';
