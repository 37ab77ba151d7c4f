export interface VersionMismatch {
  app: string;
  supervisor: string;
  message: string;
}

function split_version(version: string): { pieces: number[]; pre: string | null } {
  const bare = version.trim().replace(/^v/, '');
  const dash = bare.indexOf('-');
  const release = dash === -1 ? bare : bare.slice(0, dash);
  const pieces = release.split('.').map((piece) => {
    const digits = /^\d+/.exec(piece);
    return digits ? Number.parseInt(digits[0], 10) : 0;
  });
  return { pieces, pre: dash === -1 ? null : bare.slice(dash + 1) };
}

/** Orders release versions; a pre-release sorts before its release. */
export function compare_versions(a: string, b: string): -1 | 0 | 1 {
  const left = split_version(a);
  const right = split_version(b);
  const length = Math.max(left.pieces.length, right.pieces.length);
  for (let i = 0; i < length; i += 1) {
    const x = left.pieces[i] ?? 0;
    const y = right.pieces[i] ?? 0;
    if (x !== y) return x < y ? -1 : 1;
  }
  if (left.pre === right.pre) return 0;
  if (left.pre === null) return 1;
  if (right.pre === null) return -1;
  return left.pre < right.pre ? -1 : 1;
}

export function version_mismatch(
  app: string | null | undefined,
  supervisor: string | null | undefined,
): VersionMismatch | undefined {
  if (!app || !supervisor) return undefined;
  const order = compare_versions(app, supervisor);
  if (order === 0) return undefined;
  const message =
    order > 0
      ? `The app is ${app} but the Supervisor is ${supervisor}. Restart the Supervisor (quit Vantrel and open it again, or stop "vantrel serve" and start it again) so both run the same release.`
      : `The app is ${app} but the Supervisor is ${supervisor}, a newer release. Update the app so both run the same release.`;
  return { app, supervisor, message };
}
