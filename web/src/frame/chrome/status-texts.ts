import type { VersionMismatch } from '../../api/versions';
import type { UpdateStatus } from '../../desktop/update-status';

const OFFERING = new Set(['available', 'waiting', 'installed']);

/** The status line's version: a mismatch warns; else an offered update shows; else it is the about link. */
export function version_item(version: string | null, mismatch: VersionMismatch | undefined, update: UpdateStatus | null) {
  if (!version) return null;
  if (mismatch) return { text: `v${version} ⚠`, title: mismatch.message, warning: true };
  const offered = update?.enabled && OFFERING.has(update.phase) ? update.update?.version : undefined;
  if (offered) return { text: `v${version} · ${offered} available`, title: `Vantrel ${offered} is available`, warning: false };
  return { text: `v${version}`, title: 'About Vantrel', warning: false };
}
