// The page built twice for a bench: as it was at a git ref, and as this tree is now.
import { execFileSync } from 'node:child_process';
import { mkdir, symlink } from 'node:fs/promises';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { build } from 'vite';

export const WEB = fileURLToPath(new URL('../../', import.meta.url));

export async function build_at(root, outDir, configFile = join(root, 'vite.config.ts')) {
  await build({ root, configFile, logLevel: 'error', base: '/', build: { outDir, emptyOutDir: true } });
  return outDir;
}

/** The web folder as it was at `ref`, unpacked into `scratch`, with this tree's packages. */
export async function source_tree(ref, scratch) {
  const tree = join(scratch, 'then');
  await mkdir(tree, { recursive: true });
  const top = execFileSync('git', ['rev-parse', '--show-toplevel'], { cwd: WEB, encoding: 'utf8' }).trim();
  const archive = execFileSync('git', ['archive', ref, 'web'], { cwd: top, maxBuffer: 512 * 1024 * 1024 });
  execFileSync('tar', ['-x', '-C', tree], { input: archive });
  await symlink(join(WEB, 'node_modules'), join(tree, 'web', 'node_modules'));
  return join(tree, 'web');
}

/** The page at `ref`, built into `scratch`; a ref that names a folder with a built page is used as it is. */
export async function build_then(ref, scratch) {
  if (ref.startsWith('/')) return ref;
  return build_at(await source_tree(ref, scratch), join(scratch, 'dist-then'));
}

/** Both builds: `then` from the ref (or a built folder), `now` from this tree. */
export async function both_builds(ref, scratch) {
  return { then: await build_then(ref, scratch), now: await build_at(WEB, join(scratch, 'dist-now')) };
}

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
