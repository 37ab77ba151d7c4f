import { describe, expect, it } from 'vitest';

import {
  book_fill,
  book_title,
  highlight_segments,
  howto_mark,
  howto_usage,
  import_summary,
  memory_chip_text,
  memory_sections,
  note_mark,
  parse_memory_notes,
  proposal_card,
  search_notes,
  split_howtos,
  worker_memory_lines,
  type MemoryNote,
  type ProposalInput,
} from './memory-notes';

const note = (id: string, text: string, over: Partial<MemoryNote> = {}): MemoryNote => ({
  id,
  text,
  state: 'active',
  source: 'agent',
  createdAt: '2026-03-04T10:00:00.000Z',
  ...over,
});

describe('books and sections', () => {
  const books = [
    { project: 'shop', entries: [note('p1', 'uses pnpm'), note('p2', 'idea', { state: 'proposed' })], usedChars: 1234, capChars: 20000 },
    { project: null, entries: [note('u1', 'lives in Oslo'), note('u2', 'short answers', { kind: 'preference' }), note('u3', 'x', { state: 'rejected' })], usedChars: 5, capChars: 900 },
    { project: 'empty', entries: [note('e1', 'maybe', { state: 'proposed' })], usedChars: 0, capChars: 100 },
  ];

  it('splits the user’s book by kind, then lists project books with active notes', () => {
    expect(memory_sections(books).map((s) => [s.id, s.title, s.entries.map((e) => e.id)])).toEqual([
      ['about', 'About you', ['u1']],
      ['likes', 'How you like things', ['u2']],
      ['project', 'shop', ['p1']],
    ]);
  });

  it.each([
    [books[0]!, 'shop', '1,234 of 20,000 characters'],
    [books[1]!, 'About you (every project)', '5 of 900 characters'],
  ])('titles and fill of a book', (book, title, fill) => {
    expect(book_title(book)).toBe(title);
    expect(book_fill(book)).toBe(fill);
  });
});

describe('search', () => {
  const notes = [note('a', 'Prefers dark themes'), note('b', 'Theme is light'), note('c', 'dark roast coffee')];
  it.each([
    ['dark theme', ['a']],
    ['THEME', ['a', 'b']],
    ['  ', ['a', 'b', 'c']],
    ['coffee theme', []],
  ])('%j finds %j', (query, ids) => {
    expect(search_notes(notes, query).map((n) => n.id)).toEqual(ids);
  });

  it.each([
    ['uses [pnpm] not [npm]', [['uses ', false], ['pnpm', true], [' not ', false], ['npm', true]]],
    ['[all]', [['all', true]]],
    ['plain', [['plain', false]]],
  ])('highlights %j', (text, segments) => {
    expect(highlight_segments(text)).toEqual(segments.map(([t, match]) => ({ text: t, match })));
  });
});

describe('marks', () => {
  it('names the writer and links the chat it came from', () => {
    expect(note_mark({ source: 'user', createdAt: '2026-03-04T10:00:00Z', chatId: null })).toMatchObject({ text: 'Written by you', chat: null });
    expect(note_mark({ source: 'chat', createdAt: '2026-03-04T10:00:00Z', chatId: 'c1', messageId: 'm9' })).toMatchObject({
      text: 'Saved by Vantrel',
      chat: { chatId: 'c1', messageId: 'm9' },
    });
  });

  it.each([
    [{ used: 0 }, 'Not used yet'],
    [{ used: 1, lastUsed: '2026-02-01T08:00:00Z' }, 'Used once · last used 2026-02-01'],
    [{ used: 7, lastUsed: null }, 'Used 7 times'],
  ])('how-to usage %j', (h, text) => expect(howto_usage(h)).toBe(text));

  it('marks and splits how-tos', () => {
    expect([howto_mark({ savedBy: 'you' }), howto_mark({ savedBy: 'vantrel' })]).toEqual(['Edited by you', 'Saved by Vantrel']);
    const h = [{ id: 1, stale: false }, { id: 2, stale: true }];
    expect(split_howtos(h)).toEqual({ active: [h[0]], stale: [h[1]] });
  });
});

describe('proposal cards', () => {
  const base: ProposalInput = { kind: 'note', state: 'waiting', action: 'new', text: 'likes tea' };
  it.each<[string, Partial<ProposalInput>, string, string, string[], boolean, string | null]>([
    ['note waiting', {}, 'Remember this?', 'likes tea', ['save', 'dismiss'], false, null],
    ['note declined', { state: 'declined' }, 'Not saved:', 'likes tea', [], true, null],
    ['note undone', { state: 'undone' }, 'Forgotten:', 'likes tea', [], true, null],
    ['update undone', { state: 'undone', action: 'updated', previous: 'likes coffee' }, 'Put back:', 'likes coffee', [], true, null],
    ['update kept', { state: 'kept', action: 'updated', previous: 'likes coffee' }, 'Updated:', 'likes tea', ['undo'], false, null],
    ['kept, dropping one', { state: 'kept', dropped: { text: 'old' } }, 'Remembered:', 'likes tea', ['undo'], false, 'Dropped to make room: old'],
    ['how-to waiting', { kind: 'howto' }, 'Keep this how-to?', 'likes tea', ['view', 'save', 'dismiss'], false, null],
    [
      'how-to waiting, shelf full',
      { kind: 'howto', howto: { why: 'full', replaceName: 'deploy' } },
      'Keep this how-to?',
      'likes tea',
      ['view', 'save', 'dismiss'],
      false,
      'Your shelf is full: Keep replaces "deploy"',
    ],
    ['how-to declined', { kind: 'howto', state: 'declined' }, 'Not kept:', 'likes tea', [], true, null],
    ['how-to undone', { kind: 'howto', state: 'undone' }, 'Removed how-to:', 'likes tea', [], true, null],
    ['how-to update undone', { kind: 'howto', state: 'undone', action: 'updated' }, 'Put back how-to:', 'likes tea', [], true, null],
    ['how-to kept', { kind: 'howto', state: 'kept' }, 'Learned how to:', 'likes tea', ['view', 'undo'], false, null],
    [
      'how-to update kept, shelf full',
      { kind: 'howto', state: 'kept', action: 'updated', howto: { why: 'full', replaceName: 'lint' } },
      'Updated how-to:',
      'likes tea',
      ['view', 'undo'],
      false,
      'Replaced "lint"',
    ],
  ])('%s', (_, over, lead, text, buttons, muted, extra) => {
    expect(proposal_card({ ...base, ...over })).toEqual({ lead, text, buttons, muted, note: extra });
  });
});

describe('parsed notes, chip, worker lines, import', () => {
  it.each([
    ['["a", {"text": "b", "kind": "fact"}]', [{ text: 'a' }, { text: 'b', kind: 'fact' }]],
    ['[1]', []],
    ['{"text": "a"}', []],
    ['not json', []],
  ])('parses %s', (text, notes) => expect(parse_memory_notes(text)).toEqual(notes));

  it.each([
    [0, 'Memory · 0 notes'],
    [1, 'Memory · 1 note'],
    [3, 'Memory · 3 notes'],
  ])('chip of %i notes', (n, text) => expect(memory_chip_text(n)).toBe(text));

  it('groups workers that carry the same note', () => {
    expect(
      worker_memory_lines([
        { name: 'Ana', memory: ['use tabs', 'no emojis'] },
        { name: 'Bo', memory: ['use tabs'] },
      ]),
    ).toEqual(['Ana, Bo: use tabs', 'Ana: no emojis']);
  });

  it.each([
    [{ proposed: 0, alreadyKnown: 0, skipped: 0 }, 'Claude Code has no memory notes for your projects.'],
    [{ proposed: 0, alreadyKnown: 0, skipped: 2 }, '0 proposed for your review, 2 left out (secrets or a full queue).'],
    [{ proposed: 3, alreadyKnown: 1, skipped: 0 }, '3 proposed for your review, 1 already here.'],
  ])('import %j', (r, text) => expect(import_summary(r)).toBe(text));
});
