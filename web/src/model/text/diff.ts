// Unified diffs as git prints them for a task's changes. One pass over the lines; a diff of many
// megabytes is read as fast as it is split.

export type DiffStatus = 'modified' | 'added' | 'deleted' | 'renamed' | 'copied';

export interface DiffLine {
  kind: 'add' | 'del' | 'context' | 'note';
  text: string;
  oldNo: number | null;
  newNo: number | null;
}

export interface DiffHunk {
  header: string;
  oldStart: number;
  oldLines: number;
  newStart: number;
  newLines: number;
  section: string;
  lines: DiffLine[];
}

export interface DiffFile {
  oldPath: string | null;
  newPath: string | null;
  path: string;
  status: DiffStatus;
  binary: boolean;
  modeChange: string | null;
  hunks: DiffHunk[];
  additions: number;
  deletions: number;
}

export interface SideBySideRow {
  left: DiffLine | null;
  right: DiffLine | null;
}

const HUNK = /^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@(.*)$/;

const ESCAPES: Record<string, number> = { a: 7, b: 8, f: 12, n: 10, r: 13, t: 9, v: 11 };
const encoder = new TextEncoder();
const decoder = new TextDecoder();

/** git's C-style quoting undone: octal escapes are bytes of UTF-8, so non-ASCII names come back whole. */
export function unquote_git_path(quoted: string): string {
  const body = quoted.slice(1, -1);
  if (!body.includes('\\')) return body;
  const bytes: number[] = [];
  for (let i = 0; i < body.length; i += 1) {
    const ch = body[i]!;
    if (ch !== '\\' || i + 1 >= body.length) {
      const cp = body.codePointAt(i)!;
      if (cp > 0xffff) i += 1;
      for (const b of encoder.encode(String.fromCodePoint(cp))) bytes.push(b);
      continue;
    }
    const next = body[i + 1]!;
    const octal = /^[0-7]{1,3}/.exec(body.slice(i + 1, i + 4));
    if (octal) {
      bytes.push(parseInt(octal[0], 8) & 0xff);
      i += octal[0].length;
    } else if (next in ESCAPES) {
      bytes.push(ESCAPES[next]!);
      i += 1;
    } else {
      for (const b of encoder.encode(next)) bytes.push(b);
      i += 1;
    }
  }
  return decoder.decode(new Uint8Array(bytes));
}

function clean_path(raw: string, side: 'a/' | 'b/'): string | null {
  const tab = raw.indexOf('\t');
  let path = (tab >= 0 ? raw.slice(0, tab) : raw).trim();
  if (path.length >= 2 && path.startsWith('"') && path.endsWith('"')) path = unquote_git_path(path);
  if (path === '/dev/null' || path === '') return null;
  return path.startsWith(side) ? path.slice(2) : path;
}

/** The length of a double-quoted token at the start of `text`, or 0. */
function quoted_length(text: string): number {
  if (!text.startsWith('"')) return 0;
  for (let i = 1; i < text.length; i += 1) {
    if (text[i] === '\\') i += 1;
    else if (text[i] === '"') return i + 1;
  }
  return 0;
}

function git_header_paths(rest: string): [string | null, string | null] {
  const first = quoted_length(rest);
  if (first > 0 && rest[first] === ' ') {
    // git quotes each side on its own, so a quoted name may sit beside a plain one.
    return [clean_path(rest.slice(0, first), 'a/'), clean_path(rest.slice(first + 1), 'b/')];
  }
  const quotedSecond = rest.endsWith('"') ? rest.lastIndexOf(' "b/') : -1;
  if (quotedSecond > 0) {
    return [clean_path(rest.slice(0, quotedSecond), 'a/'), clean_path(rest.slice(quotedSecond + 1), 'b/')];
  }
  if (rest.length % 2 === 1) {
    const mid = (rest.length - 1) / 2;
    const a = rest.slice(0, mid);
    const b = rest.slice(mid + 1);
    if (rest[mid] === ' ' && a.startsWith('a/') && b.startsWith('b/')) return [clean_path(a, 'a/'), clean_path(b, 'b/')];
  }
  const at = rest.indexOf(' b/');
  if (at >= 0) return [clean_path(rest.slice(0, at), 'a/'), clean_path(rest.slice(at + 1), 'b/')];
  return [null, null];
}

function new_file(oldPath: string | null = null, newPath: string | null = null): DiffFile {
  return { oldPath, newPath, path: '', status: 'modified', binary: false, modeChange: null, hunks: [], additions: 0, deletions: 0 };
}

function finish(file: DiffFile): void {
  if (file.status === 'modified') {
    if (file.oldPath === null && file.newPath !== null) file.status = 'added';
    else if (file.newPath === null && file.oldPath !== null) file.status = 'deleted';
    else if (file.oldPath !== null && file.newPath !== null && file.oldPath !== file.newPath) file.status = 'renamed';
  }
  file.path = file.newPath ?? file.oldPath ?? '(unknown)';
  for (const hunk of file.hunks) {
    for (const line of hunk.lines) {
      if (line.kind === 'add') file.additions += 1;
      else if (line.kind === 'del') file.deletions += 1;
    }
  }
}

export function parse_diff(text: string): DiffFile[] {
  const files: DiffFile[] = [];
  let file: DiffFile | null = null;
  let hunk: DiffHunk | null = null;
  let oldLeft = 0;
  let newLeft = 0;
  let oldNo = 0;
  let newNo = 0;
  let skipping = false;

  const start_file = (f: DiffFile) => {
    if (file) finish(file);
    file = f;
    files.push(f);
    hunk = null;
    oldLeft = newLeft = 0;
  };

  for (const line of text.split('\n')) {
    if (hunk !== null && (oldLeft > 0 || newLeft > 0)) {
      const h: DiffHunk = hunk;
      const c = line[0];
      if (c === '+') {
        h.lines.push({ kind: 'add', text: line.slice(1), oldNo: null, newNo: newNo++ });
        newLeft -= 1;
        continue;
      }
      if (c === '-') {
        h.lines.push({ kind: 'del', text: line.slice(1), oldNo: oldNo++, newNo: null });
        oldLeft -= 1;
        continue;
      }
      if (c === ' ' || c === undefined) {
        h.lines.push({ kind: 'context', text: line.slice(1), oldNo: oldNo++, newNo: newNo++ });
        oldLeft -= 1;
        newLeft -= 1;
        continue;
      }
      if (c === '\\') {
        h.lines.push({ kind: 'note', text: line.slice(2), oldNo: null, newNo: null });
        continue;
      }
      // Anything else ends the hunk early and is read as a header.
      oldLeft = newLeft = 0;
    } else if (hunk !== null && line.startsWith('\\')) {
      (hunk as DiffHunk).lines.push({ kind: 'note', text: line.slice(2), oldNo: null, newNo: null });
      continue;
    }

    if (line.startsWith('diff --git ')) {
      skipping = false;
      const [a, b] = git_header_paths(line.slice('diff --git '.length));
      start_file(new_file(a, b));
      continue;
    }
    if (skipping) continue;
    if (line.startsWith('--- ')) {
      const current = file as DiffFile | null;
      if (current === null || current.hunks.length > 0) start_file(new_file());
      file!.oldPath = clean_path(line.slice(4), 'a/');
      hunk = null;
      continue;
    }
    if (file === null) continue;
    const f: DiffFile = file;
    const m = line.startsWith('@@ -') ? HUNK.exec(line) : null;
    if (m) {
      const section = m[5]!.startsWith(' ') ? m[5]!.slice(1) : m[5]!;
      const h: DiffHunk = {
        header: line,
        oldStart: Number(m[1]),
        oldLines: m[2] === undefined ? 1 : Number(m[2]),
        newStart: Number(m[3]),
        newLines: m[4] === undefined ? 1 : Number(m[4]),
        section,
        lines: [],
      };
      f.hunks.push(h);
      hunk = h;
      oldNo = h.oldStart;
      newNo = h.newStart;
      oldLeft = h.oldLines;
      newLeft = h.newLines;
    } else if (line.startsWith('+++ ')) f.newPath = clean_path(line.slice(4), 'b/');
    else if (line.startsWith('new file mode')) {
      f.status = 'added';
      f.oldPath = null;
    } else if (line.startsWith('deleted file mode')) {
      f.status = 'deleted';
      f.newPath = null;
    } else if (line.startsWith('rename from ')) {
      f.status = 'renamed';
      f.oldPath = clean_path(line.slice(12), 'a/');
    } else if (line.startsWith('rename to ')) {
      f.status = 'renamed';
      f.newPath = clean_path(line.slice(10), 'b/');
    } else if (line.startsWith('copy from ')) {
      f.status = 'copied';
      f.oldPath = clean_path(line.slice(10), 'a/');
    } else if (line.startsWith('copy to ')) {
      f.status = 'copied';
      f.newPath = clean_path(line.slice(8), 'b/');
    } else if (line.startsWith('old mode ')) f.modeChange = line.slice(9);
    else if (line.startsWith('new mode ')) f.modeChange = `${f.modeChange ?? '?'} → ${line.slice(9)}`;
    else if (line.startsWith('Binary files ')) f.binary = true;
    else if (line === 'GIT binary patch') {
      f.binary = true;
      skipping = true;
    }
  }
  if (file) finish(file);
  return files;
}

export function side_by_side(hunk: DiffHunk): SideBySideRow[] {
  const rows: SideBySideRow[] = [];
  let dels: DiffLine[] = [];
  let adds: DiffLine[] = [];
  const flush = () => {
    const n = Math.max(dels.length, adds.length);
    for (let k = 0; k < n; k += 1) rows.push({ left: dels[k] ?? null, right: adds[k] ?? null });
    dels = [];
    adds = [];
  };
  for (const line of hunk.lines) {
    if (line.kind === 'del') {
      if (adds.length > 0) flush();
      dels.push(line);
    } else if (line.kind === 'add') adds.push(line);
    else {
      flush();
      rows.push({ left: line, right: line.kind === 'context' ? line : null });
    }
  }
  flush();
  return rows;
}

export function diff_totals(files: readonly DiffFile[]): { additions: number; deletions: number } {
  let additions = 0;
  let deletions = 0;
  for (const f of files) {
    additions += f.additions;
    deletions += f.deletions;
  }
  return { additions, deletions };
}
