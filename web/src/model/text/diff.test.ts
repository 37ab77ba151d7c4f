import { describe, expect, it } from 'vitest';
import { diff_totals, parse_diff, side_by_side, unquote_git_path, type DiffHunk } from './diff';

const lines = (...l: string[]) => l.join('\n');

describe('parse_diff', () => {
  it('reads a new file from /dev/null as added with no old path', () => {
    const [f] = parse_diff(lines('--- /dev/null', '+++ b/x', '@@ -0,0 +1 @@', '+hello'));
    expect(f).toMatchObject({ status: 'added', oldPath: null, newPath: 'x', path: 'x', additions: 1, deletions: 0 });
  });

  it.each([
    ['blank in a renamed path, split in the middle', 'a/my file.ts b/my file.ts', 'my file.ts', 'my file.ts'],
    ['rename with a blank, not split in the middle', 'a/old name.ts b/new.ts', 'old name.ts', 'new.ts'],
    ['both quoted', '"a/\\303\\274ber.txt" "b/\\303\\274ber.txt"', 'über.txt', 'über.txt'],
    ['one side quoted', '"a/tab\\there" b/plain', 'tab\there', 'plain'],
    ['no paths', 'garbage', null, null],
  ])('takes the paths of a diff --git header: %s', (_n, rest, oldPath, newPath) => {
    const [f] = parse_diff(`diff --git ${rest}`);
    expect([f!.oldPath, f!.newPath]).toEqual([oldPath, newPath]);
  });

  it.each([
    ['octal bytes as UTF-8', '"\\346\\227\\245\\346\\234\\254.md"', '日本.md'],
    ['every C escape', '"\\a\\b\\f\\n\\r\\t\\v"', '\x07\b\f\n\r\t\v'],
    ['quote and backslash', '"say \\"hi\\" \\\\ there"', 'say "hi" \\ there'],
    ['no escapes', '"plain"', 'plain'],
  ])('unquotes git paths: %s', (_n, quoted, want) => {
    expect(unquote_git_path(quoted)).toBe(want);
  });

  it('expects one old line when the old count is missing, and numbers both sides', () => {
    const [f] = parse_diff(
      lines('--- a/f', '+++ b/f', '@@ -5 +5,2 @@ fn main()', '-old', '+new', '+more', 'trailing garbage'),
    );
    const h = f!.hunks[0]!;
    expect([h.oldStart, h.oldLines, h.newStart, h.newLines, h.section]).toEqual([5, 1, 5, 2, 'fn main()']);
    expect(h.lines.map((l) => [l.kind, l.text, l.oldNo, l.newNo])).toEqual([
      ['del', 'old', 5, null],
      ['add', 'new', null, 5],
      ['add', 'more', null, 6],
    ]);
  });

  it('keeps the no-newline note after the last counted line as a note of that hunk', () => {
    const [f] = parse_diff(lines('--- a/f', '+++ b/f', '@@ -1 +1 @@', '-a', '+b', '\\ No newline at end of file'));
    expect(f!.hunks[0]!.lines.at(-1)).toEqual({ kind: 'note', text: 'No newline at end of file', oldNo: null, newNo: null });
    expect([f!.additions, f!.deletions]).toEqual([1, 1]);
  });

  it('skips a binary patch so its data is not read as hunk lines', () => {
    const files = parse_diff(
      lines(
        'diff --git a/img.png b/img.png',
        'GIT binary patch',
        'literal 5',
        '--- looks like a header',
        '@@ -1 +1 @@',
        '+not a line',
        '',
        'diff --git a/t.txt b/t.txt',
        '--- a/t.txt',
        '+++ b/t.txt',
        '@@ -1 +1 @@',
        '-x',
        '+y',
      ),
    );
    expect(files.map((f) => [f.path, f.binary, f.hunks.length, f.additions])).toEqual([
      ['img.png', true, 0, 0],
      ['t.txt', false, 1, 1],
    ]);
  });

  it('reads statuses, modes and binary markers from the extended headers', () => {
    const files = parse_diff(
      lines(
        'diff --git a/gone b/gone',
        'deleted file mode 100644',
        'diff --git a/old b/new',
        'similarity index 90%',
        'rename from old',
        'rename to new',
        'diff --git a/src b/dst',
        'copy from src',
        'copy to dst',
        'diff --git a/run.sh b/run.sh',
        'old mode 100644',
        'new mode 100755',
        'diff --git a/bin b/bin',
        'Binary files a/bin and b/bin differ',
        'diff --git a/m b/m',
        'new mode 100755',
      ),
    );
    expect(files.map((f) => [f.path, f.status, f.modeChange, f.binary])).toEqual([
      ['gone', 'deleted', null, false],
      ['new', 'renamed', null, false],
      ['dst', 'copied', null, false],
      ['run.sh', 'modified', '100644 → 100755', false],
      ['bin', 'modified', null, true],
      ['m', 'modified', '? → 100755', false],
    ]);
  });

  it('starts a new file at a --- line after hunks, and drops what follows a tab', () => {
    const files = parse_diff(
      lines('--- a/one\t2024-01-01', '+++ b/one', '@@ -1 +1 @@', ' same', '--- a/two', '+++ b/three', '@@ -1 +1 @@', '-q', '+r'),
    );
    expect(files.map((f) => [f.oldPath, f.path, f.status])).toEqual([
      ['one', 'one', 'modified'],
      ['two', 'three', 'renamed'],
    ]);
    expect(diff_totals(files)).toEqual({ additions: 1, deletions: 1 });
  });

  it('counts every line of a large diff', () => {
    const body = Array.from({ length: 200_000 }, (_, i) => `+line ${i}`);
    const [f] = parse_diff(['--- /dev/null', '+++ b/big', '@@ -0,0 +1,200000 @@'].concat(body).join('\n'));
    expect(f!.additions).toBe(200_000);
  });
});

describe('side_by_side', () => {
  const hunk = (...spec: [string, string][]): DiffHunk => ({
    header: '', oldStart: 1, oldLines: 0, newStart: 1, newLines: 0, section: '',
    lines: spec.map(([kind, text]) => ({ kind: kind as 'add', text, oldNo: null, newNo: null })),
  });
  const show = (h: DiffHunk) => side_by_side(h).map((r) => [r.left?.text ?? null, r.right?.text ?? null]);

  it.each([
    ['deletions then an addition pair by position', [['del', 'a'], ['del', 'b'], ['add', 'c']], [['a', 'c'], ['b', null]]],
    ['a deletion after waiting additions flushes them', [['add', 'x'], ['del', 'y'], ['add', 'z']], [[null, 'x'], ['y', 'z']]],
    ['context on both sides, a note on the left', [['del', 'a'], ['context', 'k'], ['note', 'n']], [['a', null], ['k', 'k'], ['n', null]]],
  ] as const)('%s', (_n, spec, want) => {
    expect(show(hunk(...(spec as unknown as [string, string][])))).toEqual(want);
  });
});
