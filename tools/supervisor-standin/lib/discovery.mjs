// The discovery files the shell reads: `token`, then `supervisor.json`, each
// written to a temporary file and renamed into place so no reader ever sees
// half a file.
import { mkdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

function writeAtomic(path, text) {
  const temp = `${path}.${process.pid}.tmp`;
  writeFileSync(temp, text, { mode: 0o600 });
  renameSync(temp, path);
}

export function writeDiscovery(home, { url, token, version }) {
  mkdirSync(home, { recursive: true, mode: 0o700 });
  writeAtomic(join(home, 'token'), `${token}\n`);
  writeAtomic(join(home, 'supervisor.json'), JSON.stringify({ url, pid: process.pid, version }));
}

// Removes the files only while they are still ours: a newer Supervisor may
// have taken the home directory over.
export function removeDiscovery(home) {
  const discovery = join(home, 'supervisor.json');
  try {
    const record = JSON.parse(readFileSync(discovery, 'utf8'));
    if (record.pid !== process.pid) return;
  } catch {
    return;
  }
  rmSync(discovery, { force: true });
  rmSync(join(home, 'token'), { force: true });
}
