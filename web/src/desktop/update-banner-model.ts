import type { UpdateStatus } from './update-status';

export type UpdateTone = 'danger' | 'info' | 'progress' | 'warning' | 'success';
export type UpdateBannerAction = 'update' | 'later' | 'details' | 'cancel' | 'restart';

export interface UpdateBannerModel {
  tone: UpdateTone;
  text: string;
  percent: number | null;
  actions: UpdateBannerAction[];
  notes: string | null;
  version: string | null;
}

const MB = 1_048_576;

/** Bytes as megabytes: one decimal below 10 MB, none from 10 MB on. */
export function mb(bytes: number): string {
  const n = bytes / MB;
  return `${n < 10 ? n.toFixed(1) : Math.round(n).toString()} MB`;
}

function waiting_for(busy: number): string {
  if (busy < 0) return 'the Supervisor to answer';
  if (busy === 1) return '1 running task to finish';
  return `${busy} running tasks to finish`;
}

export function update_banner(
  s: UpdateStatus | null,
  snoozed: ReadonlySet<string>,
  failure: string | null = null,
): UpdateBannerModel | null {
  if (!s || !s.enabled) return null;
  const version = s.update?.version ?? null;
  const name = version ? `Vantrel ${version}` : 'The update';
  const make = (tone: UpdateTone, text: string, actions: UpdateBannerAction[], percent: number | null = null, notes: string | null = null) =>
    ({ tone, text: failure ?? text, percent, actions, notes, version });
  switch (s.phase) {
    case 'available': {
      if (!s.update) return null;
      if (s.error && (s.error.kind === 'signature' || s.error.kind === 'install')) return make('danger', s.error.message, ['details']);
      if (snoozed.has(s.update.version)) return null;
      const notes = s.update.notes.trim();
      return make('info', `${name} is available (you have ${s.current}).`, ['update', 'later', 'details'], null, notes || null);
    }
    case 'downloading': {
      const total = s.total ?? 0;
      const text = total > 0 ? `Downloading ${name}… ${mb(s.downloaded)} of ${mb(total)}` : `Downloading ${name}… ${mb(s.downloaded)}`;
      const percent = total > 0 ? Math.min(100, Math.round((s.downloaded / total) * 100)) : null;
      return make('progress', text, [], percent);
    }
    case 'waiting':
      return make('warning', `${name} is downloaded and verified. It installs when Vantrel is idle: waiting for ${waiting_for(s.busyTasks)}.`, ['cancel']);
    case 'installing':
      return make(
        'progress',
        `Installing ${name}… ${s.os === 'windows' ? 'The installer closes Vantrel and opens the new version.' : 'Vantrel restarts into the new version.'}`,
        [],
      );
    case 'installed':
      return make('success', `${name} is installed. Restart Vantrel to finish.`, ['restart']);
    default:
      return null;
  }
}
