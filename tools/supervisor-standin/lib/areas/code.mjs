// Repo files of the demo world that the code browser must handle apart from
// plain text: a listed file that cannot be read (a link to nothing), a binary,
// one over the read limit and an empty one. Other worlds get none of them.
import { mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

// Short lines, so the part under the read limit is still over the colouring limit.
const LOG_LINES = 40_000;

function logText() {
  const lines = [];
  for (let i = 1; i <= LOG_LINES; i += 1) lines.push(`${String(i).padStart(5, '0')} ok`);
  return `${lines.join('\n')}\n`;
}

const PNG_HEAD = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0x49, 0x48, 0x44, 0x52]);

export const DEMO_REPO_FILES = [
  { repo: 'web', path: 'public/logo.png', write: (file) => writeFileSync(file, Buffer.concat([PNG_HEAD, Buffer.alloc(1200, 7)])) },
  { repo: 'api', path: 'logs/access.log', write: (file) => writeFileSync(file, logText()) },
  { repo: 'web', path: 'src/generated/.keep', write: (file) => writeFileSync(file, '') },
  { repo: 'docs', path: 'guide/moved.md', write: (file) => symlinkSync('gone/moved.md', file) },
];

export function writeDemoRepoFiles(reposDir, kind) {
  for (const { repo, path, write } of DEMO_REPO_FILES) {
    const file = join(reposDir, repo, path);
    rmSync(file, { force: true });
    if (kind !== 'demo') continue;
    mkdirSync(dirname(file), { recursive: true });
    write(file);
  }
}
