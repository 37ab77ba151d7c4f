// Folders of this computer that a user hands to tasks: a checkout, a trusted folder, a folder lent
// into the sandbox. The engine reads them as absolute paths; the home folder, credential folders and
// Vantrel's own folder are never handed out, and "/" is the whole computer, which has its own level.

import type { Refusal } from './validators';

/** What the folder is for: trusting the whole computer is a trust level of its own. */
export type FolderUse = 'trust' | 'lend' | 'checkout';

const CREDENTIALS = ['.ssh', '.gnupg', '.aws', '.azure', '.kube', '.docker', '.password-store', '.git-credentials', '.netrc', '.npmrc', '.pypirc'];
const CREDENTIAL_PAIRS = ['.config/gcloud', '.config/gh'];
// Where home folders live: these and every folder above them hold someone's home.
const HOME_PARENTS = [['home'], ['Users'], ['var', 'home']];

/** The path's segments with "." and ".." worked out; null when ".." climbs above "/". */
function segments_of(path: string): string[] | null {
  const out: string[] = [];
  for (const s of path.split('/')) {
    if (s === '' || s === '.') continue;
    if (s === '..') {
      if (out.length === 0) return null;
      out.pop();
    } else out.push(s);
  }
  return out;
}

/** The user's home as segments: from Vantrel's own folder when it sits in the home, else none. */
function home_of(own: string | null): string[] | null {
  if (!own) return null;
  const seg = segments_of(own);
  return seg && seg.length > 1 && seg[seg.length - 1] === '.vantrel' ? seg.slice(0, -1) : null;
}

const starts_with = (path: readonly string[], head: readonly string[]) => head.length <= path.length && head.every((s, i) => path[i] === s);

function is_home(seg: readonly string[], home: readonly string[] | null): boolean {
  if (seg.length === 0) return false;
  if (seg.length === 1 && seg[0] === 'root') return true;
  if (home && starts_with(home, seg)) return true;
  return HOME_PARENTS.some((parent) => starts_with(parent, seg) || (seg.length === parent.length + 1 && starts_with(seg, parent)));
}

function is_credential(seg: readonly string[]): boolean {
  return seg.some((s, i) => CREDENTIALS.includes(s) || (i > 0 && CREDENTIAL_PAIRS.includes(`${seg[i - 1]}/${s}`)));
}

/**
 * Why a folder may not be handed to tasks, or null. `own` is Vantrel's own folder as the shell
 * reports it (its parent is taken for the home when it is the usual ".vantrel"); blank is the
 * submit's business.
 */
export function check_host_folder(text: string, use: FolderUse, own: string | null = null): Refusal {
  const t = text.trim();
  if (t === '') return null;
  const tilde = t === '~' || t.startsWith('~/');
  const absolute = tilde ? null : t.startsWith('/') ? segments_of(t) : null;
  const home = home_of(own);
  // "~/.ssh" names a credential folder even though it is not a full path
  const seg = tilde ? [...(home ?? ['home', '~']), ...(segments_of(t.slice(1)) ?? [])] : absolute;
  if (seg !== null && is_credential(seg)) return 'Credential folders such as .ssh are always refused.';
  if (tilde && segments_of(t.slice(1))?.length === 0) return 'Your home folder is always refused; choose a folder inside it.';
  if (absolute === null) return use === 'checkout' ? 'Enter the checkout’s full path, like /home/you/code/app.' : 'Enter the folder’s full path, starting with /.';
  if (use === 'checkout') return null;
  if (absolute.length === 0) {
    return use === 'trust' ? '“/” is the whole computer: choose Whole computer as the trust level instead.' : '“/” is the whole computer, which is always refused.';
  }
  if (is_home(absolute, home)) return 'Your home folder is always refused; choose a folder inside it.';
  const vantrel = own ? segments_of(own) : null;
  if ((vantrel && vantrel.length > 0 && starts_with(absolute, vantrel)) || absolute.includes('.vantrel')) return 'Vantrel’s own folder is always refused.';
  return null;
}
