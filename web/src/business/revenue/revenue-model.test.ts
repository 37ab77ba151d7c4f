import { describe, expect, it } from 'vitest';
import { change_text, dispute_status_text, move_period, reaches_today, share_text } from './revenue-model';

describe('change against the previous period', () => {
  it.each([
    [0, 0, 'Same as previous month', 'flat'],
    [5, 0, 'None in the previous month', 'up'],
    [0, 100, '−100% vs previous month', 'down'],
    [150, 100, '+50% vs previous month', 'up'],
    [1000, 999, 'Same as previous month', 'flat'],
    [-50, -100, '+50% vs previous month', 'up'],
    [-150, -100, '−50% vs previous month', 'down'],
  ])('%i after %i', (current, previous, text, trend) => expect(change_text(current, previous, 'month')).toEqual({ text, trend }));
});

describe('periods', () => {
  it.each([
    ['2026-03-31', 'month', -1, '2026-02-01'],
    ['2026-01-31', 'month', 1, '2026-02-01'],
    ['2024-02-29', 'year', 1, '2025-02-01'],
    ['2026-03-01', 'day', -1, '2026-02-28'],
    ['2026-12-29', 'week', 1, '2027-01-05'],
  ] as const)('%s moved by a %s (%i)', (date, range, step, to) => expect(move_period(date, range, step)).toBe(to));

  it.each([
    ['2026-03-02', 'week', '2026-03-08', true],
    ['2026-03-01', 'week', '2026-03-08', false],
    ['2026-03-01', 'month', '2026-03-31', true],
    ['2026-02-28', 'month', '2026-03-01', false],
  ] as const)('%s in a %s reaches %s', (date, range, today, reached) => expect(reaches_today(date, range, today)).toBe(reached));

  it.each([
    [null, '—'],
    [0.0456, '4.6%'],
    [0.1249, '12%'],
  ])('share %j', (fraction, text) => expect(share_text(fraction)).toBe(text));
});

describe('dispute_status_text', () => {
  it.each<[string | null, string]>([
    ['needs_response', 'Needs your response'],
    ['warning_needs_response', 'Inquiry: needs your response'],
    ['won', 'Won'],
    ['in_arbitration', 'In arbitration'],
    [null, '—'],
  ])('%s reads %s', (status, want) => expect(dispute_status_text(status)).toBe(want));
});
