import { describe, expect, it } from 'vitest';

import { action_label, action_reply, check_row, checks_card, type CardCheckResult, type CheckAction } from './check-card';

function result(over: Partial<CardCheckResult>): CardCheckResult {
  return { name: 'test', command: 'npm test', output: '', durationMs: 1200, exitCode: 1, passed: false, timedOut: false, ...over };
}
const ok = (name: string) => result({ name, passed: true, exitCode: 0 });
const ALL: CheckAction[] = ['carry_on', 'install', 'stop'];

describe('check rows', () => {
  it.each([
    ['exit 127 with quiet output', result({ exitCode: 127, output: 'boom' }), 'could_not_run'],
    ['exit 126', result({ exitCode: 126 }), 'could_not_run'],
    ['a shell without the command', result({ output: 'sh: 1: eslint: command not found' }), 'could_not_run'],
    ['a missing program named on its line', result({ command: 'pytest -q', output: 'pytest: No such file or directory' }), 'could_not_run'],
    ['ENOENT naming the program by path', result({ command: './bin/lint src', output: 'spawn lint ENOENT' }), 'could_not_run'],
    ['a type error about a module', result({ command: 'tsc --noEmit', output: "src/a.ts(1,1): error TS2307: Cannot find module './b'" }), 'failed'],
    ['a test that could not find a fixture', result({ command: 'npm test', output: 'Error: could not find fixture x.json' }), 'failed'],
    ['a given outcome wins over the output', result({ outcome: 'failed', exitCode: 127 }), 'failed'],
    ['a pass', ok('lint'), 'passed'],
    ['a time-out', result({ timedOut: true }), 'timed_out'],
  ])('%s', (_, r, outcome) => {
    expect(check_row(r).outcome).toBe(outcome);
  });

  it('keeps the last 12 non-blank lines, or a failed newer check’s excerpt', () => {
    const output = Array.from({ length: 15 }, (_, i) => `line ${i}   `).join('\n\n');
    const older = check_row(result({ output }));
    expect(older.outputTail).toEqual(Array.from({ length: 12 }, (_, i) => `line ${i + 3}`));
    expect(older.fullOutput).toBe(output);
    const newer = check_row(result({ output, outcome: 'failed', excerpt: ['expected 1, got 2'] }));
    expect(newer.outputTail).toEqual(['expected 1, got 2']);
    expect(check_row(ok('lint'))).toMatchObject({ fullOutput: null, outputTail: [], name: 'Lint', next: null });
  });
});

describe('checks card', () => {
  it.each<[string, CardCheckResult[], string, string]>([
    ['nothing', [], 'No checks ran', 'success'],
    ['one pass', [ok('lint')], 'Lint passed', 'success'],
    ['all pass', [ok('lint'), ok('build')], 'All 2 checks passed', 'success'],
    ['a skip', [ok('lint'), ok('build'), result({ name: 'e2e', outcome: 'skipped' })], '2 of 3 checks passed, 1 skipped', 'success'],
    [
      'one could not run, with its missing name',
      [ok('lint'), result({ command: 'eslint .', exitCode: 127, output: 'npm run lint\nsh: 1: eslint: not found' })],
      'Tests could not run: eslint: not found',
      'warning',
    ],
    ['one could not run, with a reason', [result({ outcome: 'could_not_run', reason: 'no Python in the sandbox' })], 'Tests could not run: no Python in the sandbox', 'warning'],
    [
      'failures before the ones that could not run',
      [result({ name: 'lint', exitCode: 127 }), ok('build'), result({ name: 'typecheck' })],
      '2 of 3 checks failed: Type check, Lint',
      'danger',
    ],
    [
      'all bad ones could not run',
      [result({ name: 'lint', exitCode: 127 }), result({ name: 'build', exitCode: 126 })],
      '2 of 2 checks could not run: Lint, Build',
      'warning',
    ],
  ])('%s', (_, results, summary, tone) => {
    expect(checks_card({ passed: false, results }, ALL)).toMatchObject({ summary, tone });
  });

  it('cuts a long could-not-run line to 90 characters', () => {
    const card = checks_card({ passed: false, results: [result({ exitCode: 127, output: `x${'y'.repeat(120)}` })] }, ALL);
    expect(card.summary).toBe(`Tests could not run: x${'y'.repeat(88)}…`);
  });

  it('a passing report offers nothing and explains nothing', () => {
    expect(checks_card({ passed: true, results: [ok('lint')], headline: 'All good' }, ALL)).toMatchObject({
      headline: null,
      advice: null,
      actions: [],
      installTool: null,
    });
  });

  it('offers the install of a missing tool and replies with the install text', () => {
    const card = checks_card(
      { passed: false, results: [result({ name: 'lint', outcome: 'could_not_run', missingTool: 'ruff', reason: 'ruff is missing' })] },
      ALL,
    );
    expect(card.actions).toEqual(ALL);
    expect(card.installTool).toBe('ruff');
    expect(action_label('install', card)).toBe('Install ruff');
    expect(action_reply('install', card)).toBe('Install ruff in the sandbox, then run the checks again.');
    expect(card.advice).toContain('`ruff`');
    expect(card.headline).toBeNull();
  });

  it('drops install when no tool is known; older reports carry no headline or advice', () => {
    const older = checks_card({ passed: false, results: [result({ output: 'AssertionError: 1 != 2' })] }, ALL);
    expect(older).toMatchObject({ actions: ['carry_on', 'stop'], headline: null, advice: null, installTool: null });
    expect(action_label('install', older)).toBe('Install');
    expect(action_reply('carry_on', older)).toBe('Please fix Tests and run the checks again.');
    const newer = checks_card({ passed: false, results: [result({ outcome: 'failed', output: 'AssertionError: 1 != 2' })] }, ALL);
    expect(newer.headline).toMatch(/^Tests \(`npm test`\) failed with exit code 1/);
  });

  it('replies plainly when nothing is left to fix', () => {
    expect(action_reply('carry_on', checks_card({ passed: true, results: [ok('lint')] }, ALL))).toBe('Please run the checks again.');
    expect(action_label('carry_on', { installTool: null })).toBe('Carry on');
    expect(action_label('stop', { installTool: null })).toBe('Stop');
  });
});
