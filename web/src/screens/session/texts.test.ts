import { describe, expect, it } from 'vitest';
import { preview_addresses } from '../../model/run/artifacts';
import type { ThreadBlock } from '../../model/thread-block';
import { axe_text, screenshot_name } from './browser';
import { changes_summary } from './overview-tab';
import { terminal_output } from './terminal-tab';
import { screen_lines, so_far } from './run-panel';
import { confetti_pieces, cron_in_words, crew_sub_line, live_sentence, run_limits_text } from './texts';

describe('cron schedules in words', () => {
  it.each([
    ['0 * * * *', 'Every hour'],
    ['15 * * * *', 'Hourly at :15'],
    ['30 9 * * 1-5', 'Weekdays at 9:30 AM'],
    ['0 0 * * 7', 'Sundays at 12:00 AM'],
    ['0 9 1 * *', '0 9 1 * *'],
    ['5 12 * * *', 'Every day at 12:05 PM'],
    ['0 18 * * 0,6', 'Weekends at 6:00 PM'],
    ['0 18 * * 6,0', 'Weekends at 6:00 PM'],
    ['45 23 * * 6', 'Saturdays at 11:45 PM'],
    ['0 8 * * 8', '0 8 * * 8'],
    ['60 * * * *', '60 * * * *'],
    ['0 24 * * *', '0 24 * * *'],
    ['*/5 * * * *', '*/5 * * * *'],
    ['0 9 * 1 *', '0 9 * 1 *'],
    ['0 9 * *', '0 9 * *'],
  ])('%s', (cron, words) => expect(cron_in_words(cron)).toBe(words));
});

describe('the run limits line', () => {
  const NOW = Date.parse('2026-01-01T12:00:00Z');
  const limits = (over: object) => ({ startedAt: '2026-01-01T11:00:00Z', endsAt: null, maxTimeMin: 120, timeFrom: 'settings' as const, maxTurns: 150, turnsFrom: 'settings' as const, ...over });
  it.each([
    ['no limits at all', null, null],
    ['no end time', limits({}), 'No time limit: works until you stop it · 150 turns a run (Settings › Limits)'],
    ['no turn limit', limits({ maxTurns: 0 }), 'No time limit: works until you stop it · no turn limit'],
    ['an hour left', limits({ endsAt: '2026-01-01T13:05:00Z', timeFrom: 'task', turnsFrom: 'role' }), 'Time limit 2 h (this task) · 1 h 5 min left · 150 turns a run (its role)'],
    ['under a minute left', limits({ endsAt: '2026-01-01T12:00:30Z', maxTimeMin: 90, timeFrom: 'preset', turnsFrom: 'guest' }), 'Time limit 1 h 30 min (its preset) · under a minute left · 150 turns a run (the guest’s quota)'],
    ['a short limit from elsewhere', limits({ endsAt: '2026-01-01T12:10:00Z', maxTimeMin: 0.25, timeFrom: 'policy', maxTurns: 0 }), 'Time limit 15 s (policy) · 10 min left · no turn limit'],
    ['a limit of a fraction of a second', limits({ endsAt: '2026-01-01T12:10:00Z', maxTimeMin: 0.001 }), 'Time limit 1 s (Settings › Limits) · 10 min left · 150 turns a run (Settings › Limits)'],
  ])('%s', (_, l, text) => expect(run_limits_text(l as never, NOW)).toBe(text));
});

const bash = (key: string, preview: string, name = 'Bash'): ThreadBlock =>
  ({ kind: 'tool', key, at: '2026-01-01T00:00:00Z', call: { type: 'tool_call', turn: 1, id: key, name, args: '{"command":"npm run dev"}' }, result: { type: 'tool_result', turn: 1, id: key, name, ok: true, preview } }) as ThreadBlock;

describe('local addresses for a preview', () => {
  it.each([
    ['a trailing full stop and comma go', ['Ready at http://localhost:5173/app.', 'also http://127.0.0.1:8080/x,'], ['localhost:8080/x', 'localhost:5173/app']],
    ['no path reads as /', ['listening on http://0.0.0.0:3000'], ['localhost:3000/']],
    ['IPv6 loopback', ['http://[::1]:4000/docs;'], ['localhost:4000/docs']],
    ['ports 00 and 65536 are not ports', ['http://localhost:00/ and http://localhost:65536/'], []],
    ['one per port, the newest wins', ['http://localhost:5173/old', 'http://localhost:5173/new'], ['localhost:5173/new']],
    ['not a local host', ['http://example.com:8080/'], []],
    ['at most six', ['http://localhost:3001 http://localhost:3002 http://localhost:3003 http://localhost:3004 http://localhost:3005 http://localhost:3006 http://localhost:3007'], ['localhost:3007/', 'localhost:3006/', 'localhost:3005/', 'localhost:3004/', 'localhost:3003/', 'localhost:3002/']],
  ])('%s', (_, outputs, labels) => {
    const blocks = outputs.map((o, i) => bash(`c${i}`, o));
    expect(preview_addresses(blocks).map((a) => a.label)).toEqual(labels);
  });

  it('leaves out the browser tool’s own calls and adds the ports the browser reports', () => {
    const blocks = [bash('a', 'http://localhost:9000/', 'browser_navigate'), bash('b', 'http://localhost:5173/')];
    expect(preview_addresses(blocks, [5173, 4321]).map((a) => a.label)).toEqual(['localhost:5173/', 'localhost:4321/']);
  });
});

describe('confetti', () => {
  it('spreads eighteen pieces by the formulas, in the member colours in turn', () => {
    const pieces = confetti_pieces();
    expect(pieces).toHaveLength(18);
    expect(pieces.slice(0, 4).map(({ dx, rise, delayMs }) => [dx, rise, delayMs])).toEqual([
      [-300, 80, 0],
      [-78, 186, 40],
      [144, 172, 80],
      [-234, 158, 120],
    ]);
    expect(pieces[6]!.delayMs).toBe(0);
    expect(pieces[0]!.colour).toBe('#5FD49A');
    expect(pieces[10]!.colour).toBe(pieces[0]!.colour);
    expect(new Set(pieces.slice(0, 10).map((p) => p.colour)).size).toBe(10);
  });
});

describe('the live agent’s sentence', () => {
  it.each([
    ['approval', 'Waiting for you to allow npm install', 'Cogs is waiting for you to allow npm install'],
    ['approval', 'Waiting on a card', 'Cogs is waiting for you'],
    ['paused', 'anything', 'Cogs is paused'],
    ['pausing', 'anything', 'Cogs will pause after this step'],
    ['thinking', 'thinking about the tests', 'Cogs is thinking'],
    ['thinking', 'planning the change', 'Cogs is planning the change'],
    ['queued', 'queued: 2 ahead', 'Cogs is queued, 2 ahead'],
    ['working', 'The model is writing the code…', 'Cogs is writing the code'],
    ['checks', 'the model has run the tests', 'Cogs is run the tests'],
    ['working', 'Working it out', 'Cogs is working it out'],
    ['working', 'README.md open', 'Cogs is README.md open'],
    ['thinking', 'Planning the change', 'Cogs is planning the change'],
  ] as const)('%s: %s', (state, doing, sentence) => expect(live_sentence({ name: 'Cogs', state, doing })).toBe(sentence));
});

describe('small texts of the panels', () => {
  it('names the crew in the chat header only with two or more helpers', () => {
    expect(crew_sub_line('Cogs', ['Patch', 'Dot'], 'Coder', 'web')).toBe('Cogs leads · Patch, Dot · web');
    expect(crew_sub_line('Cogs', ['Patch', ''], 'Coder', 'web')).toBe('Cogs leads · 2 helpers · web');
    expect(crew_sub_line('Cogs', ['Patch'], 'Coder', 'web')).toBe('Coder · web');
  });

  it('marks a terminal command’s output that timed out or was cut', () => {
    const r = { note: 'In a terminal sandbox', output: 'hello', timedOut: false, truncated: false };
    expect(terminal_output(r)).toBe('In a terminal sandbox\nhello');
    expect(terminal_output({ ...r, note: null, timedOut: true })).toBe('hello\n(timed out)');
    expect(terminal_output({ ...r, note: null, truncated: true })).toBe('hello\n(output cut)');
  });

  it('sums the changes so far and names the first three files', () => {
    const f = (path: string, additions: number, deletions: number) => ({ path, additions, deletions });
    expect(changes_summary([f('src/a.ts', 2, 1), f('src/b/c.ts', 3, 0), f('d.md', 1, 1), f('e.ts', 0, 4)])).toEqual({ count: '4 files', add: '+6', del: '−6', names: 'a.ts, c.ts, d.md +1' });
    expect(changes_summary([f('x.ts', 1, 0)]).count).toBe('1 file');
  });

  it('keeps the last twelve screen lines and marks a failed command', () => {
    const failed = { ...bash('f', 'boom'), result: { type: 'tool_result', turn: 1, id: 'f', name: 'Bash', ok: false, preview: 'boom' } } as ThreadBlock;
    const many = bash('m', Array.from({ length: 14 }, (_, i) => `line ${i}`).join('\n'));
    const { lines, running } = screen_lines([failed, many]);
    expect(lines).toHaveLength(12);
    expect(lines.at(-1)!.text).toBe('line 13');
    expect(running).toBe(false);
    expect(screen_lines([failed]).lines).toEqual([{ text: '$ npm run dev', failed: true }, { text: 'boom', failed: true }]);
  });

  it('counts local spending and Claude turns so far', () => {
    expect(so_far([], [{ model: 'claude:sonnet', costUsd: 1 }, { model: 'ollama:qwen', costUsd: 0.125 }, { model: null }])).toEqual(['Local $0.13', 'Claude 1 turn']);
  });

  it('names screenshots without the tool’s prefix and counts accessibility problems', () => {
    expect(screenshot_name('browser-tool-call_7-2-home.png')).toBe('home.png');
    expect([axe_text(null), axe_text([]), axe_text([{}]), axe_text({ violations: [{}, {}] })]).toEqual([null, 'no problems', '1 problem', '2 problems']);
  });
});
