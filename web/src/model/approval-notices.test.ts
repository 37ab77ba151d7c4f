import { describe, expect, it } from 'vitest';

import { approval_notice, bypass_status_line, BYPASS_WARNING, in_quiet_hours, shows_bypass_chip } from './approval-notices';

const at = (hhmm: string) => {
  const [h, m] = hhmm.split(':').map(Number);
  return new Date(2026, 0, 1, h, m);
};

describe('in_quiet_hours', () => {
  it.each([
    [['22:00-07:00'], '23:30', true],
    [['22:00-07:00'], '06:59', true],
    [['22:00-07:00'], '07:00', false],
    [['22:00-07:00'], '21:59', false],
    [['09:00-24:00'], '23:59', true],
    [['09:00-24:00'], '08:59', false],
    [['9:00-12:00'], '10:00', false],
    [['12:00-12:00'], '12:00', false],
    [['24:00-01:00'], '00:30', false],
    [['bad', '12:00-13:00'], '12:30', true],
    [[], '12:30', false],
  ])('%j at %s is quiet: %s', (ranges, time, quiet) => {
    expect(in_quiet_hours(ranges, at(time))).toBe(quiet);
  });
});

describe('approval notices', () => {
  it.each([
    ['run_command', 'high', 'Vantrel needs you (high risk)', 'An agent is waiting for you to allow an action.'],
    ['web_access', 'low', 'Vantrel needs you', 'An agent is waiting for you to allow a website.'],
    ['use_howto', 'low', 'Vantrel needs you', 'A chat asks whether to use a how-to Vantrel learned.'],
    ['answer_question', 'medium', 'Vantrel needs you', 'An agent has a question for you.'],
    ['approve_plan', 'low', 'Vantrel needs you', 'A plan is waiting for your approval.'],
    ['merge_pr', 'medium', 'Vantrel needs you', 'Something is waiting for your approval.'],
  ])('words a %s approval of %s risk', (action, risk, title, body) => {
    expect(approval_notice({ action, risk })).toEqual({ title, body });
  });
});

describe('permission bypass texts', () => {
  it.each([
    [
      true,
      false,
      'Bypass permissions is ON. In-sandbox asks are allowed without pausing; approvals for anything leaving the sandbox still apply. `/permissions bypass off` turns it off.',
    ],
    [
      true,
      true,
      'Bypass permissions is ON, with every public website allowed. In-sandbox asks are allowed without pausing; approvals for anything leaving the sandbox still apply. `/permissions bypass off` turns it off.',
    ],
    [false, true, 'Bypass permissions is off: the agent pauses at each permission ask.'],
  ])('status line when on=%s with public websites=%s', (on, web, line) => {
    expect(bypass_status_line(on, web)).toBe(line);
  });

  it.each([
    [{ bypass: true }, true],
    [{ bypass: true, guestId: 'g1' }, false],
    [{ bypass: false }, false],
  ])('chip shown for %j: %s', (session, shown) => expect(shows_bypass_chip(session)).toBe(shown));

  it('warns in three sentences joined by single blanks', () => {
    expect(BYPASS_WARNING.split(/(?<=\.) /)).toHaveLength(3);
    expect(BYPASS_WARNING).not.toMatch(/\s{2}/);
  });
});
