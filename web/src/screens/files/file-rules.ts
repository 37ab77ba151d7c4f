// Pure rules of the file views: which names may be opened, where a Markdown
// image points, how long a text may be, and which file a folder stands for.
import type { TaskFiles } from '../../api/records/task-tools';
import { runs_as_program } from '../../model/runnable-types';
import { safe_decode } from '../../model/text/safe-decode';

export type TaskFileRecord = TaskFiles['files'][number];

/** Whether "Open" is offered for a file of this name: not for one the desktop would run. */
export const may_open = (path: string) => !runs_as_program(path);

/** Texts longer than this are cut in the viewer. */
export const MAX_TEXT_CHARS = 1_000_000;
/** Sources with more lines than this are shown plain. */
export const MAX_COLOURED_SOURCE_LINES = 5_000;

export function cut_text(text: string): { text: string; cut: boolean } {
  return text.length > MAX_TEXT_CHARS ? { text: text.slice(0, MAX_TEXT_CHARS), cut: true } : { text, cut: false };
}

/**
 * The task path a Markdown image in `filePath` points at, or null when it leaves
 * the task's files ("..": above the root) or is no relative path.
 */
export function image_path(filePath: string, href: string): string | null {
  const ref = safe_decode(href.split(/[?#]/)[0]!);
  if (ref === '' || ref.startsWith('/') || /^[a-z][a-z0-9+.-]*:/i.test(ref)) return null;
  const parts = filePath.split('/').slice(0, -1);
  for (const piece of ref.split('/')) {
    if (piece === '' || piece === '.') continue;
    if (piece === '..') {
      if (parts.length === 0) return null;
      parts.pop();
    } else {
      parts.push(piece);
    }
  }
  return parts.length > 0 ? parts.join('/') : null;
}

/** Image references of a Markdown text: `![alt](src)` and `<img src>`. */
export function markdown_images(text: string): string[] {
  const found = new Set<string>();
  for (const m of text.matchAll(/!\[[^\]]*\]\(\s*(?:<([^>]+)>|([^)\s]+))(?:\s+"[^"]*")?\s*\)/g)) found.add((m[1] ?? m[2])!);
  for (const m of text.matchAll(/<img\s[^>]*src=["']([^"']+)["']/gi)) found.add(m[1]!);
  return [...found];
}

const INDEX_NAMES = ['index.html', 'index.htm', 'readme.md'];

/**
 * The file a request names: that file, else for a folder its index.html,
 * index.htm or readme.md (any case, nearest first), else its first file.
 */
export function requested_file(files: readonly TaskFileRecord[], origin: string, path: string): TaskFileRecord | null {
  const same = files.filter((f) => f.origin === origin);
  const exact = same.find((f) => f.path === path);
  if (exact) return exact;
  const prefix = `${path.replace(/\/+$/, '')}/`;
  const under = same.filter((f) => f.path.startsWith(prefix));
  for (const name of INDEX_NAMES) {
    const index = under.find((f) => f.path.slice(prefix.length).toLowerCase() === name);
    if (index) return index;
  }
  return under[0] ?? null;
}

export const version_label = (v: number, latest: number) => `Version ${v}${v === latest ? ' (latest)' : ''}`;
