import { describe, expect, it } from 'vitest';

import type { Automation, AutomationRun, Mailbox } from '../../api/records/automations';
import {
  automation_status,
  if_lines,
  kb_size,
  limits_text,
  list_meta,
  mailbox_status,
  paste_problem,
  paste_sizes,
  run_links,
  runs_newest_first,
  run_status,
  TOO_LARGE,
  trigger_line,
  verdict,
  when_text,
} from './texts';
import { oauth_status } from '../../mail/texts';

function automation(over: Partial<Automation> = {}, trigger: Partial<Automation['trigger']> = {}): Automation {
  return {
    name: 'invoices',
    description: null,
    trigger: { type: 'email', mailbox: 'work', folders: [], senders: [], anySender: false, requireDmarc: false, ...trigger },
    conditions: [],
    actions: [{ type: 'task', summary: 'file it', send: null }],
    limits: { perHour: 10, perSenderPerHour: 3, tasksPerDay: 5, maxEmailKb: 512, maxAttachmentKb: 10240 },
    paused: false,
    pauseReason: null,
    pausedBy: null,
    pausedAt: null,
    lastRunAt: null,
    recentRuns: [],
    ...over,
  };
}

describe('texts of an automation', () => {
  it.each<[string, Partial<Automation['trigger']>, Automation['actions'], string]>([
    ['three senders', { senders: ['a@x.test', 'b@x.test', '@y.test'] }, [{ type: 'task', summary: 's', send: null }], 'Email from a@x.test, b@x.test +1 more → Task'],
    ['any sender overrides the list', { senders: ['a@x.test'], anySender: true }, [{ type: 'reply', summary: 's', send: 'ask' }], 'Email from anyone → Reply (asks you)'],
    ['no senders', {}, [{ type: 'task', summary: 's', send: null }, { type: 'forward', summary: 's', send: 'auto' }], 'Email from anyone → Task + Forward (to the thread)'],
  ])('trigger line: %s', (_n, trigger, actions, want) => {
    expect(trigger_line(automation({ actions }, trigger))).toBe(want);
  });

  it.each<[string, Partial<Automation['trigger']>, string]>([
    ['anyone, no DMARC', {}, 'When an email arrives in mailbox “work” from anyone (DMARC is not required).'],
    [
      'folders, a domain and DMARC',
      { folders: ['INBOX', 'Billing'], senders: ['a@x.test', '@y.test', 'c@z.test'], requireDmarc: true },
      'When an email arrives in INBOX, Billing of mailbox “work” from a@x.test, anyone at y.test or c@z.test, and the sender’s domain passes DMARC.',
    ],
    ['one domain', { senders: ['@y.test'] }, 'When an email arrives in mailbox “work” from anyone at y.test (DMARC is not required).'],
  ])('when: %s', (_n, trigger, want) => {
    expect(when_text(automation({}, trigger).trigger)).toBe(want);
  });

  it('reads conditions with domains and capitals, and says when there are none', () => {
    expect(if_lines(['subject contains "invoice"', 'from is not @spam.test (or @junk.test)', 'mail to a@b.test'])).toEqual([
      'Subject contains "invoice"',
      'From is not anyone at spam.test (or anyone at junk.test)',
      'Mail to a@b.test',
    ]);
    expect(if_lines([])).toEqual(['Every such email (no other conditions).']);
  });

  it.each([
    [1, '1 KB'],
    [1023, '1023 KB'],
    [1024, '1 MB'],
    [1536, '1.5 MB'],
    [10240, '10 MB'],
  ])('size %d KB reads %s', (kb, want) => {
    expect(kb_size(kb)).toBe(want);
  });

  it('writes the limits with tasks in the singular, plural or none', () => {
    const base = automation().limits;
    expect(limits_text(base)).toBe(
      'At most 10 runs an hour and 3 per sender; 5 tasks a day; emails up to 512 KB, attachments up to 10 MB. Hitting a limit pauses it and tells you.',
    );
    expect(limits_text({ ...base, tasksPerDay: 1 })).toContain('; 1 task a day;');
    expect(limits_text({ ...base, tasksPerDay: 0 })).toContain('; no tasks;');
  });
});

describe('status tables', () => {
  it.each<[string, Partial<Automation>, [string, string, string, string | null, boolean]]>([
    ['off in config', { paused: true, pausedBy: 'config', pauseReason: 'enabled = false' }, ['disabled', 'Off in config.toml', 'neutral', 'enabled = false', false]],
    ['paused by a limit', { paused: true, pausedBy: 'policy', pauseReason: '10 runs this hour' }, ['limited', 'Paused by a limit', 'warning', '10 runs this hour', true]],
    ['paused by someone', { paused: true, pausedBy: 'owner' }, ['paused', 'Paused', 'neutral', 'Paused by owner', true]],
    ['paused with a reason', { paused: true, pausedBy: 'owner', pauseReason: 'holiday' }, ['paused', 'Paused', 'neutral', 'holiday', true]],
    ['active', {}, ['active', 'Active', 'success', null, true]],
  ])('automation %s', (_n, over, [kind, label, tone, detail, toggle]) => {
    expect(automation_status(automation(over))).toEqual({ kind, label, tone, detail, toggle });
  });

  const act = (type: AutomationRun['actions'][number]['type'], status: AutomationRun['actions'][number]['status']) => ({
    index: 0, type, status, detail: null, taskId: null, approvalId: null,
  });
  it.each<[AutomationRun['status'], AutomationRun['actions'], string, string]>([
    ['not_matched', [], 'Not matched', 'neutral'],
    ['limited', [], 'Limit hit', 'warning'],
    ['running', [], 'Running', 'info'],
    ['queued', [], 'Queued', 'info'],
    ['waiting', [act('reply', 'waiting')], 'Waiting for approval', 'warning'],
    ['done', [act('task', 'done')], 'Done', 'success'],
    ['done', [act('task', 'done'), act('forward', 'done')], 'Sent', 'success'],
    ['done', [act('reply', 'skipped')], 'Done', 'success'],
    ['failed', [act('reply', 'done')], 'Failed', 'danger'],
    ['interrupted', [], 'Interrupted', 'warning'],
  ])('run %s', (status, actions, label, tone) => {
    expect(run_status({ status, actions })).toEqual({ label, tone });
  });

  it('counts the list by status', () => {
    const list = [
      automation(),
      automation({ paused: true, pausedBy: 'policy' }),
      automation({ paused: true, pausedBy: 'owner' }),
      automation({ paused: true, pausedBy: 'owner' }),
      automation({ paused: true, pausedBy: 'config' }),
    ];
    expect(list_meta(list)).toBe('5 automations · 1 paused by a limit · 2 paused · 1 off');
    expect(list_meta([automation()])).toBe('1 automation');
  });

  const mailbox = (over: Partial<Mailbox> = {}): Mailbox => ({
    name: 'work', address: 'me@x.test', imapHost: 'imap.x.test', smtpHost: 'smtp.x.test', connected: true,
    folders: [{ folder: 'INBOX', connected: true, idle: true, lastCheckAt: null, error: null }], automations: [], auth: 'password', oauth: null, ...over,
  });
  it.each<[string, Mailbox | null, string, string, string | null]>([
    ['unknown', null, 'Mailbox unknown', 'neutral', null],
    ['down', mailbox({ connected: false }), 'Not connected', 'danger', 'Cannot reach imap.x.test; Vantrel keeps retrying.'],
    ['a folder error', mailbox({ folders: [{ folder: 'INBOX', connected: false, idle: false, lastCheckAt: null, error: 'LOGIN failed' }] }), 'Not connected', 'danger', 'LOGIN failed'],
    ['polling', mailbox({ folders: [{ folder: 'INBOX', connected: true, idle: false, lastCheckAt: null, error: null }] }), 'Connected · polling', 'success', 'New mail is checked every so often.'],
    ['idle', mailbox(), 'Connected', 'success', 'New mail arrives at once (IMAP IDLE).'],
  ])('mailbox %s', (_n, m, label, tone, detail) => {
    expect(mailbox_status(m)).toEqual({ label, tone, detail });
  });

  const oauth = (over: Partial<NonNullable<Mailbox['oauth']>>) => ({
    provider: 'microsoft' as const, clientId: 'c', signedIn: true, account: 'me@x.test', scopes: [], accessTokenExpiresAt: null,
    refreshable: true, signedInAt: null, lastRefreshAt: null, lastError: null, ...over,
  });
  it.each<[string, Partial<NonNullable<Mailbox['oauth']>>, string, string, string, boolean]>([
    ['not signed in', { signedIn: false, account: null }, 'Not signed in', 'warning', 'Sign in with Microsoft so Vantrel can read and send its mail.', true],
    ['not signed in, an error', { signedIn: false, lastError: 'consent missing' }, 'Not signed in', 'warning', 'consent missing', true],
    ['stale', { refreshable: false }, 'Sign in again', 'danger', 'Signed in as me@x.test, but the sign-in no longer works.', true],
    ['stale, no account', { refreshable: false, account: null }, 'Sign in again', 'danger', 'Signed in with Microsoft, but the sign-in no longer works.', true],
    ['fine', {}, 'Signed in as me@x.test', 'success', 'Vantrel renews access by itself; nothing to do.', false],
  ])('OAuth %s', (_n, over, label, tone, detail, maySignIn) => {
    expect(oauth_status(oauth(over))).toEqual({ label, tone, detail, maySignIn });
  });
});

describe('verdicts and run links', () => {
  const result = (over: Partial<Parameters<typeof verdict>[0]> = {}) => ({
    gate: { allowed: true, detail: 'a@x.test is listed' },
    conditions: [{ condition: 'subject contains "invoice"', passed: true, detail: null }],
    matched: true,
    limit: null,
    actions: [{ skip: null }, { skip: null }],
    ...over,
  });
  it.each<[string, Parameters<typeof verdict>[0], string, string, string]>([
    ['sender refused', result({ gate: { allowed: false, detail: 'b@y.test is not listed' }, matched: false }), 'Would not run', 'neutral', 'Sender not allowed: b@y.test is not listed'],
    [
      'condition not met',
      result({ matched: false, conditions: [{ condition: 'c1', passed: true, detail: null }, { condition: 'subject contains "invoice"', passed: false, detail: 'subject is “Hello”' }] }),
      'Would not run', 'neutral', 'Condition not met: subject contains "invoice" (subject is “Hello”)',
    ],
    ['a limit', result({ limit: '10 runs this hour' }), 'Would hit a limit', 'warning', '10 runs this hour'],
    ['skips', result({ actions: [{ skip: 'no reply address' }, { skip: null }] }), 'Would run', 'success', '1 of 2 actions would be skipped'],
    ['runs', result(), 'Would run', 'success', ''],
  ])('%s', (_n, r, label, tone, reason) => {
    expect(verdict(r)).toEqual({ label, tone, reason });
  });

  it('links one task once, the first label winning', () => {
    const a = (type: AutomationRun['actions'][number]['type'], taskId: string | null, status: AutomationRun['actions'][number]['status'] = 'done', approvalId: string | null = null) => ({
      index: 0, type, status, detail: null, taskId, approvalId,
    });
    expect(run_links({ taskId: 't-run', actions: [a('playbook', 't-1'), a('task', 't-2'), a('task', 't-1')] })).toEqual([
      { taskId: 't-1', label: 'Open the playbook’s task' },
      { taskId: 't-2', label: 'Open the task it created' },
      { taskId: 't-run', label: 'Open the run’s task' },
    ]);
    expect(run_links({ taskId: 't-run', actions: [a('reply', null, 'waiting', 'ap-1')] })).toEqual([{ taskId: 't-run', label: 'Review the email to send' }]);
    expect(run_links({ taskId: 't-1', actions: [a('task', 't-1')] })).toEqual([{ taskId: 't-1', label: 'Open the task it created' }]);
  });
});

describe('pasted email size', () => {
  it.each<[string, () => string, string | null]>([
    ['exactly 10,485,760 plain bytes', () => 'a'.repeat(10_485_760), null],
    ['one byte more', () => 'a'.repeat(10_485_761), TOO_LARGE],
    ['multi-byte text counted in UTF-8', () => 'é'.repeat(5_242_881), TOO_LARGE],
    ['10 MB with line breaks makes too large a body', () => 'line\n'.repeat(2_000_000), TOO_LARGE],
    ['ordinary mail', () => 'From: a@x.test\r\nSubject: invoice\r\n\r\nHi', null],
    ['quotes that only the body makes too large', () => '"'.repeat(5_280_000), TOO_LARGE],
    ['control characters escaped six bytes each', () => '\u0001'.repeat(1_760_000), TOO_LARGE],
    ['three-byte letters just under', () => '€'.repeat(3_495_253), null],
  ])('%s', (_n, make, want) => {
    expect(paste_problem(make())).toBe(want);
  });

  it.each<[string, string]>([
    ['plain and escaped ASCII', 'a"b\\c\n\r\t\b\f\u0000\u001f\u007f'],
    ['two, three and four bytes', 'é€😀'],
    ['lone surrogates, high and low', '\ud800x\udc00\udbff'],
    ['a pair split by a lone high one', '\ud83d\ud83d\ude00'],
  ])('counts %s as the encoder and JSON do', (_n, text) => {
    expect(paste_sizes(text)).toEqual({
      bytes: new TextEncoder().encode(text).length,
      body: new TextEncoder().encode(JSON.stringify({ raw: text })).length,
    });
  });
});

describe('the run history', () => {
  it('lists the newest email first, whatever order the runs came in', () => {
    const run = (id: string, createdAt: string) => ({ id, createdAt });
    const runs = [run('a', '2026-12-16T07:00:00Z'), run('b', '2026-12-16T09:30:00Z'), run('c', '2026-12-15T23:59:00Z'), run('d', '2026-12-16T09:30:00Z')];
    expect(runs_newest_first(runs).map((r) => r.id)).toEqual(['b', 'd', 'a', 'c']);
    expect(runs.map((r) => r.id)).toEqual(['a', 'b', 'c', 'd']);
  });
});
