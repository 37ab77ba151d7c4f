import { describe, expect, it } from 'vitest';
import { approval } from '../../model/fixtures';
import type { SupervisorEvent } from '../../model/records';
import { parse_diff } from '../../model/text/diff';
import {
  approves_on_key,
  diff_file_texts,
  fix_steer_text,
  pending_delivery,
  review_findings,
  review_request_text,
  type KeyPress,
} from './review-model';

describe('review_request_text', () => {
  const two = [
    { file: 'src/a.ts', line: 3, text: 'Name this better' },
    { file: 'src/b.ts', line: 10, text: 'Drop the log' },
  ];
  it.each([
    ['two comments and "Thanks" make four lines', two, 'Thanks', ['Please make these changes before I approve:', '- src/a.ts:3: Name this better', '- src/b.ts:10: Drop the log', 'Thanks']],
    ['the box is trimmed and a blank one adds nothing', two, '  \n ', ['Please make these changes before I approve:', '- src/a.ts:3: Name this better', '- src/b.ts:10: Drop the log']],
    ['the box alone', [], '  Also run the linter \n', ['Please make these changes before I approve:', 'Also run the linter']],
    ['comments keep the order they were added', [...two].reverse(), '', ['Please make these changes before I approve:', '- src/b.ts:10: Drop the log', '- src/a.ts:3: Name this better']],
  ])('%s', (_name, comments, extra, lines) => {
    expect(review_request_text(comments, extra).split('\n')).toEqual(lines);
  });
});

describe('approves_on_key', () => {
  const field = (tag: string) => document.createElement(tag);
  const press = (over: Partial<KeyPress>): KeyPress => ({
    key: 'Enter', ctrlKey: true, metaKey: false, shiftKey: false, defaultPrevented: false, target: document.body, ...over,
  });
  it.each<[string, Partial<KeyPress>, boolean, boolean]>([
    ['the comment box handled the press', { target: field('textarea'), defaultPrevented: true }, true, false],
    ['typed in "Anything else"', { target: field('textarea') }, true, false],
    ['typed in a reply field', { target: field('input') }, true, false],
    ['Ctrl+Enter elsewhere', { target: field('button') }, true, true],
    ['Cmd+Enter on the page', { ctrlKey: false, metaKey: true }, true, true],
    ['another handler took it', { defaultPrevented: true }, true, false],
    ['with Shift', { shiftKey: true }, true, false],
    ['Enter alone', { ctrlKey: false }, true, false],
    ['another key', { key: 'a' }, true, false],
    ['no delivery approval waits', {}, false, false],
  ])('%s', (_name, over, pending, approves) => {
    expect(approves_on_key(press(over), pending)).toBe(approves);
  });

  it('counts an editable element as a text field', () => {
    const div = document.createElement('div');
    div.setAttribute('contenteditable', 'true');
    expect(approves_on_key(press({ target: div }), true)).toBe(false);
  });
});

const review_event = (seq: number, summary: string, verdict: 'approve' | 'request_changes'): SupervisorEvent =>
  ({
    seq,
    at: '2025-01-01T10:00:00.000Z',
    type: 'step.progress',
    data: { taskId: 't1', stepId: 's1', message: { type: 'review', verdict, summary, comments: [{ file: 'a.ts', line: 2, comment: summary }] } },
  }) as SupervisorEvent;

describe('review_findings', () => {
  const report = { verdict: 'approve' as const, summary: 'From the report', comments: [] };
  it.each([
    ['the newest review event wins over older ones and the report', [review_event(1, 'old', 'approve'), review_event(2, 'new', 'request_changes')], report, { summary: 'new', approved: false, n: 1 }],
    ['the report when no event carries a review', [], report, { summary: 'From the report', approved: true, n: 0 }],
    ['a report without a verdict is neither approved nor not', [], { summary: 'Looked', comments: [] }, { summary: 'Looked', approved: null, n: 0 }],
  ])('%s', (_name, events, held, want) => {
    const found = review_findings(events, held);
    expect(found && { summary: found.summary, approved: found.approved, n: found.items.length }).toEqual(want);
  });

  it('gives none without an event or a report', () => {
    expect(review_findings([], null)).toBeNull();
  });
});

describe('fix_steer_text', () => {
  it.each([
    [{ file: 'src/a.ts', line: 4, comment: 'Check the month' }, 'Fix this review finding in src/a.ts:4: Check the month'],
    [{ file: 'README.md', comment: 'Say where it lives' }, 'Fix this review finding in README.md: Say where it lives'],
    [{ comment: 'Tidy up' }, 'Fix this review finding: Tidy up'],
  ])('%j', (finding, text) => {
    expect(fix_steer_text(finding)).toBe(text);
  });
});

describe('pending_delivery', () => {
  const deliver = approval({ id: 'a1', taskId: 't1' });
  it.each([
    ['a pending delivery of the task', [deliver], [], 'a1'],
    ['held in the detail only', [], [deliver], 'a1'],
    ['a decided copy in the list wins over a stale pending one', [{ ...deliver, status: 'approved' as const }], [deliver], null],
    ['not a delivery kind', [approval({ id: 'a2', action: 'run_command' })], [], null],
    ['another task', [approval({ id: 'a3', taskId: 't2' })], [], null],
    ['a merge counts as a delivery', [approval({ id: 'a4', action: 'merge_pr' })], [], 'a4'],
  ])('%s', (_name, listed, held, id) => {
    expect(pending_delivery('t1', listed, held)?.id ?? null).toBe(id);
  });
});

describe('diff_file_texts', () => {
  const file = (name: string, body: string[]) => [`diff --git a/${name} b/${name}`, `--- a/${name}`, `+++ b/${name}`, ...body].join('\n');

  it('cuts a git diff into one text per file that reads as that file', () => {
    const text = `${[file('a.ts', ['@@ -1 +1 @@', '-x', '+y']), file('b.ts', ['@@ -1,2 +1,2 @@', ' k', '-p', '+q'])].join('\n')}\n`;
    const parts = diff_file_texts(text);
    expect(parts.map((p) => parse_diff(p).map((f) => [f.path, f.additions, f.deletions]))).toEqual([[['a.ts', 1, 1]], [['b.ts', 1, 1]]]);
  });

  it('takes no deleted or added line of a plain diff for a file header', () => {
    const text = ['--- a/notes.md', '+++ b/notes.md', '@@ -1,2 +1,2 @@', ' keep', '--- old rule', '+++ new rule', '--- a/two.md', '+++ b/two.md', '@@ -1 +1 @@', '-a', '+b', ''].join('\n');
    const parts = diff_file_texts(text);
    expect(parts).toHaveLength(2);
    expect(parse_diff(parts[0]!)[0]?.path).toBe('notes.md');
    expect(parse_diff(parts[1]!)[0]?.path).toBe('two.md');
  });

  it('gives nothing for an empty diff', () => {
    expect(diff_file_texts('')).toEqual([]);
  });
});
