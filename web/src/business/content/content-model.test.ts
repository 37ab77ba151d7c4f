import { describe, expect, it } from 'vitest';
import { bytes_to_base64, campaign_refusals, grapheme_count, local_to_instant, month_grid, month_title, move_month, post_refusals } from './content-model';

describe('the month grid', () => {
  it.each([
    // March 2026 starts on a Sunday and ends on a Tuesday: six rows.
    ['2026-03-15', '2026-02-23', '2026-04-05', 6],
    // February 2027 starts on a Monday and fills exactly four weeks.
    ['2027-02-10', '2027-02-01', '2027-02-28', 4],
  ])('%s runs from %s to %s', (date, first, last, weeks) => {
    const grid = month_grid(date, '', []);
    expect(grid).toHaveLength(weeks);
    expect(grid[0]![0]!.date).toBe(first);
    expect(grid.at(-1)!.at(-1)!.date).toBe(last);
  });

  it('marks the month, today and sorts a day by time', () => {
    const entries = [
      { day: '2026-03-03', at: '2026-03-03T15:00:00Z', title: 'b' },
      { day: '2026-03-03', at: '2026-03-03T09:00:00Z', title: 'a' },
    ];
    const cells = month_grid('2026-03-01', '2026-03-03', entries).flat();
    const third = cells.find((c) => c.date === '2026-03-03')!;
    expect(third.today).toBe(true);
    expect(third.entries.map((e) => e.title)).toEqual(['a', 'b']);
    expect(cells[0]!.inMonth).toBe(false);
    expect(month_title('2026-03-15')).toBe('March 2026');
    expect(move_month('2026-01-31', 1)).toBe('2026-02-01');
  });
});

describe('the post form', () => {
  it.each([
    ['plain', 'hello', 5],
    ['a family emoji of several code points', 'hi 👨‍👩‍👧', 4],
    ['a flag', '🇫🇷', 1],
    ['a combining accent', 'e\u0301', 1],
  ])('%s counts as a reader does', (_name, text, n) => expect(grapheme_count(text)).toBe(n));

  it('leaves an unreadable time out', () => {
    expect(local_to_instant('')).toBeUndefined();
    expect(local_to_instant('not a time')).toBeUndefined();
    expect(local_to_instant('2026-03-01T10:00')).toMatch(/^2026-03-0[12]T/);
  });

  it('encodes bytes past one chunk', () => {
    const bytes = new Uint8Array(70_000).map((_, i) => i % 256);
    expect(Uint8Array.from(atob(bytes_to_base64(bytes)), (c) => c.charCodeAt(0))).toEqual(bytes);
  });
});

describe('what the post and campaign forms refuse', () => {
  const NOW = Date.parse('2026-12-16T10:00:00Z');
  const bluesky = { name: 'bsky', limits: { maxText: 300, maxImages: 4 } };
  const x = { name: 'x', limits: { maxText: 280, maxImages: 4 } };
  it.each<[string, string, (typeof bluesky)[], string, { text: string | null; when: string | null }]>([
    ['300 characters to a 300 account', 'a'.repeat(300), [bluesky], '', { text: null, when: null }],
    ['301 characters to a 300 account', 'a'.repeat(301), [bluesky], '', { text: 'Too long for bsky (300): 301 characters.', when: null }],
    ['300 flags count as 300', '🇩🇪'.repeat(300), [bluesky], '', { text: null, when: null }],
    ['only the accounts it is too long for', 'a'.repeat(290), [bluesky, x], '', { text: 'Too long for x (280): 290 characters.', when: null }],
    ['a time in 2020', 'hi', [bluesky], '2020-05-01T09:00', { text: null, when: 'Pick a time that hasn’t passed.' }],
    ['a time next year', 'hi', [bluesky], '2027-05-01T09:00', { text: null, when: null }],
  ])('%s', (_name, text, ticked, when, want) => {
    expect(post_refusals(text, ticked, when, NOW)).toEqual(want);
  });

  it.each<[string, Partial<Parameters<typeof campaign_refusals>[0]>, Record<string, string>]>([
    ['a fine campaign', {}, {}],
    ['a script for a mailbox', { mailbox: 'javascript:alert(1)' }, { mailbox: 'Use a mailbox name from [[mailboxes]]: letters, digits, ".", "_" and "-".' }],
    ['a subject of 301 characters', { subject: 's'.repeat(301) }, { subject: 'The subject is 1 character over the limit of 300.' }],
    ['a time in the past', { when: '2020-01-01T08:00' }, { when: 'Pick a time that hasn’t passed.' }],
  ])('%s', (_name, change, want) => {
    expect(campaign_refusals({ name: 'Winter sale', mailbox: 'shop', subject: 'Sale', when: '', ...change }, NOW)).toEqual(want);
  });
});
