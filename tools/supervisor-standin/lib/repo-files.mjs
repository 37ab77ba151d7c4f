// Repo files on disk (the seeded projects live under <home>/standin/repos).
// A path from a request is refused when it is absolute, names "..", or leads
// through a link to a place outside its root.
import { closeSync, lstatSync, openSync, readdirSync, readSync, realpathSync } from 'node:fs';
import { join, relative, sep } from 'node:path';

const MAX_FILE_BYTES = 256 * 1024;
const MAX_LISTED = 5000;

export function safeRelativePath(path) {
  if (typeof path !== 'string' || path === '' || path.includes('\0')) return false;
  if (path.startsWith('/') || path.startsWith('\\') || /^[A-Za-z]:/.test(path)) return false;
  return !path.split(/[/\\]/).includes('..');
}

function inside(root, target) {
  const rel = relative(root, target);
  return rel === '' || (!rel.startsWith(`..${sep}`) && rel !== '..' && !rel.startsWith(sep));
}

export function listFiles(root) {
  const files = [];
  let truncated = false;
  const walk = (dir, prefix) => {
    let names;
    try {
      names = readdirSync(dir).sort();
    } catch {
      return;
    }
    for (const name of names) {
      if (name === '.git') continue;
      if (files.length >= MAX_LISTED) {
        truncated = true;
        return;
      }
      const path = join(dir, name);
      const stat = lstatSync(path);  // links are listed, never followed
      if (stat.isDirectory()) walk(path, `${prefix}${name}/`);
      else files.push(`${prefix}${name}`);
    }
  };
  walk(root, '');
  return { files, truncated };
}

// The file, or null for a refused path, or undefined when there is none.
export function readRepoFile(root, path) {
  if (!safeRelativePath(path)) return null;
  let real;
  try {
    real = realpathSync(join(root, path));
  } catch {
    return undefined;
  }
  if (!inside(realpathSync(root), real)) return null;
  let fd;
  try {
    if (!lstatSync(real).isFile()) return undefined;
    fd = openSync(real, 'r');
    const size = lstatSync(real).size;
    const buffer = Buffer.alloc(Math.min(size, MAX_FILE_BYTES));
    const n = readSync(fd, buffer, 0, buffer.length, 0);
    const bytes = buffer.subarray(0, n);
    const binary = bytes.includes(0);
    return { path, size, binary, content: binary ? '' : bytes.toString('utf8'), truncated: size > n };
  } catch {
    return undefined;
  } finally {
    if (fd !== undefined) closeSync(fd);
  }
}
