/// <reference types="node" />
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';

import { text_diff } from './text-diff';

const dir = mkdtempSync(join(tmpdir(), 'text-diff-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

/** The old text with the diff applied by GNU patch. */
function patched(before: string, diff: string): string {
  const old = join(dir, 'old.txt');
  const out = join(dir, 'out.txt');
  const changes = join(dir, 'changes.diff');
  writeFileSync(old, new TextEncoder().encode(before));
  writeFileSync(changes, new TextEncoder().encode(diff));
  rmSync(out, { force: true });
  execFileSync('patch', ['--quiet', '--force', '-o', out, '-i', changes, old], { encoding: 'utf8' });
  return readFileSync(out, 'utf8');
}

const lines = (...xs: (string | number)[]) => xs.map((x) => `${x}\n`).join('');
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => `line ${from + i}`);

// A small seeded generator, so the mixed cases are the same on every run.
function shuffled(seed: number): [string, string] {
  let s = seed;
  const next = () => (s = (s * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
  const words = ['a', 'b', 'c', 'd', 'e', '', '}'];
  const make = () => Array.from({ length: 5 + Math.floor(next() * 40) }, () => words[Math.floor(next() * words.length)]!);
  return [lines(...make()), lines(...make())];
}

describe('text_diff', () => {
  const cases: [string, string, string][] = [
    ['a changed middle line', lines(...range(1, 20)), lines(...range(1, 9), 'changed', ...range(11, 20))],
    ['lines added at the top', lines(...range(1, 5)), lines('new 1', 'new 2', ...range(1, 5))],
    ['lines removed at the end', lines(...range(1, 10)), lines(...range(1, 6))],
    ['everything from nothing', '', lines('one', 'two')],
    ['everything removed', lines('one', 'two'), ''],
    ['two changes far apart', lines(...range(1, 40)), lines('top', ...range(2, 39), 'bottom')],
    ['repeated lines', lines('x', 'x', 'y', 'x', 'x'), lines('x', 'y', 'x', 'y', 'x')],
    ['CR LF read as LF', 'a\r\nb\r\nc\r\n', 'a\nB\nc\n'],
    ...[1, 2, 3, 4, 5, 6].map((seed): [string, string, string] => [`mixed case ${seed}`, ...shuffled(seed)]),
  ];
  it.each(cases)('%s: patch turns the old text into the new', (_name, before, after) => {
    const diff = text_diff(before, after, 'notes/file.txt');
    expect(diff).not.toBeNull();
    if (diff === '') {
      expect(before.replace(/\r\n/g, '\n')).toBe(after);
      return;
    }
    expect(diff!.startsWith('diff --git a/notes/file.txt b/notes/file.txt\n--- a/notes/file.txt\n+++ b/notes/file.txt\n@@ ')).toBe(true);
    expect(diff!.endsWith('\n')).toBe(true);
    expect(patched(before.replace(/\r\n/g, '\n'), diff!)).toBe(after);
  });

  it('writes the hunk heads, with a start one less for an empty side', () => {
    expect(text_diff('', lines('one', 'two'), 'f')).toBe('diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -0,0 +1,2 @@\n+one\n+two\n');
    expect(text_diff(lines('a', 'b', 'c'), lines('a', 'c'), 'f')).toBe('diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1,3 +1,2 @@\n a\n-b\n c\n');
  });

  it('merges hunks whose context touches and keeps farther ones apart', () => {
    const hunks = (gap: number) => {
      const before = range(1, 30);
      const after = [...before];
      after[5] = 'one';
      after[5 + gap + 1] = 'two';
      return (text_diff(lines(...before), lines(...after), 'f')!.match(/^@@ /gm) ?? []).length;
    };
    expect([hunks(6), hunks(7)]).toEqual([1, 2]);
  });

  it('gives nothing for equal texts and refuses two sides of 3,000 distinct lines', () => {
    expect(text_diff(lines('a', 'b'), 'a\nb', 'f')).toBe('');
    const before = lines(...Array.from({ length: 3000 }, (_, i) => `old ${i}`));
    const after = lines(...Array.from({ length: 3000 }, (_, i) => `new ${i}`));
    expect(text_diff(before, after, 'f')).toBeNull();
    // The shared head and tail do not count toward the limit.
    const shared = range(1, 5000);
    expect(text_diff(lines(...shared, 'x', ...shared), lines(...shared, 'y', ...shared), 'f')).toContain('@@ -4998,7 +4998,7 @@\n line 4998\n line 4999\n line 5000\n+y\n-x\n line 1\n');
  });
});
