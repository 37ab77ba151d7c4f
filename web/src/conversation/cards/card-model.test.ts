import { describe, expect, it } from 'vitest';
import { approval } from '../../model/fixtures';
import {
  budget_text,
  card_buttons,
  card_title,
  decide_card,
  decided_line,
  first_raise,
  mark_recommended,
  push_parts,
  question_options,
  question_text,
  raise_amount,
  read_email,
} from './card-model';

const long = 'x'.repeat(121);

describe('question options and text', () => {
  it.each([
    ['two numbered options', 'Which runner?\n\n1. Vitest\n2. Jest', ['Vitest', 'Jest'], 'Which runner?'],
    ['trailing blank lines and punctuation', 'Pick one:\n1) Keep it.\n2) Drop it;\n\n  \n', ['Keep it', 'Drop it'], 'Pick one:'],
    ['letters, with and without a bracket', 'Which?\n(a) One,\nb. Two\nc) Three', ['One', 'Two', 'Three'], 'Which?'],
    ['bullets of every kind', 'Which?\n- One\n* Two\n• Three', ['One', 'Two', 'Three'], 'Which?'],
    ['seven options: none', `Which?\n${[1, 2, 3, 4, 5, 6, 7].map((n) => `${n}. o${n}`).join('\n')}`, [], null],
    ['a 121-character option: none', `Which?\n1. ${long}\n2. short`, [], null],
    ['a 120-character option counts', `Which?\n1. ${'y'.repeat(120)}\n2. short`, ['y'.repeat(120), 'short'], 'Which?'],
    ['one option: none', 'Which?\n1. Only', [], null],
    ['the walk stops at a blank line between options', 'Which?\n1. One\n\n2. Two\n3. Three', ['Two', 'Three'], 'Which?\n1. One'],
    ['a letter past f is not an option', 'Which?\ng) One\nh) Two', [], null],
    ['a marker without a space is not an option', 'Which?\n1.One\n2.Two', [], null],
    ['no list at all', '  Just tell me what to do.  ', [], null],
  ])('%s', (_name, summary, options, text) => {
    expect(question_options(summary)).toEqual(options);
    expect(question_text(summary)).toBe(text ?? summary.trim());
  });
});

describe('recommended option', () => {
  it.each([
    ['round brackets with a note', ['Keep it (recommended, safest)', 'Drop it'], [['Keep it', true, 'safest'], ['Drop it', false, null]]],
    ['square brackets, no note', ['Drop it', 'Keep it [Recommended]'], [['Drop it', false, null], ['Keep it', true, null]]],
    ['an em dash and a note', ['Vitest — recommended: fastest', 'Jest'], [['Vitest', true, 'fastest'], ['Jest', false, null]]],
    ['a colon', ['Vitest: recommended', 'Jest'], [['Vitest', true, null], ['Jest', false, null]]],
    ['only the first is marked', ['A (recommended)', 'B (recommended)'], [['A', true, null], ['B (recommended)', false, null]]],
    ['"not recommended" is no mark', ['A (not recommended)', 'B - not recommended'], [['A (not recommended)', false, null], ['B - not recommended', false, null]]],
    ['the word in the middle is no mark', ['recommended by Ana for now', 'B'], [['recommended by Ana for now', false, null], ['B', false, null]]],
  ])('%s', (_name, options, marked) => {
    expect(mark_recommended(options).map((o) => [o.text, o.recommended, o.note])).toEqual(marked);
  });

  it('keeps the marker in the parsed option of a letter line', () => {
    const options = question_options('Which?\na) Keep it (recommended: safest)\nb) Drop it');
    expect(options[0]).toBe('Keep it (recommended: safest)');
    expect(mark_recommended(options)[0]).toEqual({ text: 'Keep it', recommended: true, note: 'safest' });
  });
});

describe('reading an email', () => {
  const email = (headers: string, body = 'Hello Ana,\n\nThe fix is live.') => `Reply to Ana about the outage\n\n${headers}\n\n${body}`;
  it('reads the headline, every header and the body', () => {
    expect(
      read_email(email('From: me@example.com\nTo: ana@example.com, ben@example.com\nCc: ops@example.com\nSubject: Fixed\nIn reply to: <m1@x>\nAttached: report.pdf')),
    ).toEqual({
      headline: 'Reply to Ana about the outage',
      from: 'me@example.com',
      to: ['ana@example.com', 'ben@example.com'],
      cc: ['ops@example.com'],
      subject: 'Fixed',
      inReplyTo: '<m1@x>',
      attached: 'report.pdf',
      body: 'Hello Ana,\n\nThe fix is live.',
    });
  });
  it.each([
    ['no From', email('To: a@x\nSubject: s')],
    ['no Subject', email('From: a@x\nTo: b@x')],
    ['an empty To list', email('From: a@x\nTo: , \nSubject: s')],
    ['an unknown header', email('From: a@x\nTo: b@x\nSubject: s\nBcc: c@x')],
    ['a header twice', email('From: a@x\nFrom: b@x\nTo: b@x\nSubject: s')],
    ['no blank line after the headline', 'Headline\nFrom: a@x\nTo: b@x\nSubject: s\n\nbody'],
    ['no blank line before the body', 'Headline\n\nFrom: a@x\nTo: b@x\nSubject: s'],
    ['plain text', 'Send the weekly report to the team'],
  ])('%s is not an email', (_name, summary) => {
    expect(read_email(summary)).toBeNull();
  });
});

describe('titles and the decided line', () => {
  it.each([
    ['answer_question', 'Juno', null, 'Juno has a question'],
    ['approve_plan', 'Juno', null, 'Juno has a plan for you to check'],
    ['merge_pr', 'Juno', null, 'Juno is ready to merge'],
    ['push_remote', 'Juno', null, 'Juno needs your OK: Push to your remote?'],
    ['folder_write', 'Juno', null, 'Juno wants to use a folder'],
    ['send_email', 'Juno', null, 'Juno needs your OK: Send this email?'],
    ['web_access', null, null, 'Let this task read a website?'],
    ['web_access', null, 'chat-1', 'Let this chat read a website?'],
    ['run_command', null, 'chat-1', 'Let the chat do this in its sandbox?'],
  ])('%s by %s from %s', (action, name, chatId, title) => {
    expect(card_title(approval({ id: 'a', action: action as never, chatId }), name)).toBe(title);
  });

  it.each([
    [{ action: 'answer_question', status: 'approved', summary: '' }, 'answered', 'success', 'Question'],
    [{ action: 'answer_question', status: 'approved', summary: 'Which database?\n- Postgres\n- SQLite', reason: 'SQLite' }, 'answered', 'success', 'Question “Which database?”: SQLite'],
    [{ action: 'answer_question', status: 'rejected', summary: 'Which database?', reason: 'later' }, 'skipped', 'danger', 'Question “Which database?”: later'],
    [{ action: 'merge_pr', status: 'approved', decidedBy: 'owner', decidedAt: '2025-01-01T10:00:00.000Z' }, 'approved', 'success', 'Merge pull request by owner at 10:00'],
  ])('%o', (over, badge, tone, text) => {
    const line = decided_line(approval({ id: 'a', ...(over as object) }), () => '10:00');
    expect(line).toEqual({ badge, tone, text });
  });
});

describe('buttons by kind group', () => {
  const labels = (action: string, where: { inline: boolean; compact: boolean }, chatId: string | null = null) =>
    card_buttons(approval({ id: 'a', action: action as never, chatId }), where).map((b) => b.label);
  const inline = { inline: true, compact: false };
  const plain = { inline: false, compact: false };
  it.each([
    ['web_access', plain, null, ['Always for this project', 'Allow once', 'Allow all web for this task…', 'Deny']],
    ['web_access', { inline: false, compact: true }, null, ['Always for this project', 'Allow once', 'Deny']],
    ['web_access', plain, 'chat-1', ['Always for this project', 'Allow once', 'Deny']],
    ['run_command', inline, null, ['Allow', "Yes, and don't ask again", 'Don’t allow…']],
    ['run_command', inline, 'chat-1', ['Allow for this chat', 'Deny…']],
    ['use_howto', inline, null, ['Use it', 'Not this time', 'Delete it']],
    ['merge_pr', inline, null, ['Merge', 'Request changes', 'Don’t merge…']],
    ['merge_pr', plain, null, ['Merge', 'Don’t merge…']],
    ['answer_question', inline, null, ['Answer', 'Skip…']],
  ])('%s %o from %s', (action, where, chatId, expected) => {
    expect(labels(action, where, chatId)).toEqual(expected);
  });

  it('titles "Allow once" by where it asks again', () => {
    const once = (chatId: string | null) =>
      card_buttons(approval({ id: 'a', action: 'folder_access', chatId }), { inline: false, compact: false }).find((b) => b.label === 'Allow once')?.title;
    expect(once(null)).toBe('Only this task; later tasks ask again');
    expect(once('c')).toBe('Only this answer; it asks again next time');
  });
});

describe('decide_card', () => {
  const merge = approval({ id: 'a', action: 'merge_pr', taskId: 't1' });
  const question = approval({ id: 'q', action: 'answer_question', taskId: 't2' });
  it.each([
    ['a plain approve sends no remember', 'approve', { approval: merge }, { call: 'decide', body: { decision: 'approve' } }],
    ['"Yes, and don\'t ask again"', 'approve', { approval: merge, remember: true }, { call: 'decide', body: { decision: 'approve', remember: true } }],
    ['"Allow once"', 'approve', { approval: merge, remember: false }, { call: 'decide', body: { decision: 'approve', remember: false } }],
    ['a fixed reason', 'reject', { approval: merge, reason: 'Denied' }, { call: 'decide', body: { decision: 'reject', reason: 'Denied' } }],
    ['a typed reason, trimmed', 'reject', { approval: merge, reason: '  not now \n' }, { call: 'decide', body: { decision: 'reject', reason: 'not now' } }],
    ['a blank reason calls nothing', 'reject', { approval: merge, reason: '   ' }, { call: 'none' }],
    ['a question answers, trimmed', 'approve', { approval: question, answer: ' Vitest ' }, { call: 'answer', taskId: 't2', text: 'Vitest' }],
    ['a blank answer only focuses the box', 'approve', { approval: question, answer: '  ' }, { call: 'focus-answer' }],
    ['skipping a question rejects', 'reject', { approval: question, reason: 'later' }, { call: 'decide', body: { decision: 'reject', reason: 'later' } }],
  ] as const)('%s', (_name, decision, options, call) => {
    expect(decide_card(decision, options)).toEqual(call);
  });
});

describe('push and budget texts', () => {
  it('splits a push summary at ": git "', () => {
    expect(push_parts('Push main to origin: git push origin main')).toEqual({ text: 'Push main to origin', command: 'git push origin main' });
    expect(push_parts('Push the branch')).toEqual({ text: 'Push the branch', command: null });
  });

  it.each([
    ['Budget reached: $5.00 of $5.00', 'Paused at its budget. $5.00 of $5.00. Add money to let it go on.'],
    ['Budget reached', 'Paused at its budget. Add money to let it go on.'],
    [null, 'Paused at its budget. Add money to let it go on.'],
  ])('%s', (reason, text) => {
    expect(budget_text(reason)).toBe(text);
  });

  it.each([
    [5, 5],
    [2.3, 3],
    [0.5, 1],
    [null, 1],
  ])('starts the raise of a %s limit at %s', (limit, first) => {
    expect(first_raise(limit)).toBe(first);
  });

  it.each([
    ['2.5', 2.5],
    ['10000', 10000],
    ['10000.01', null],
    ['0', null],
    ['-1', null],
    ['', null],
    ['abc', null],
  ])('reads "%s" as %s', (text, amount) => {
    expect(raise_amount(text)).toBe(amount);
  });
});
