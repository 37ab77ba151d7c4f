import { describe, expect, it } from 'vitest';
import { check_name, check_sentence, checks_advice, checks_headline, first_error, type CheckResult } from './checks';

function result(over: Partial<CheckResult>): CheckResult {
  return {
    name: 'test',
    command: 'npm test\n--silent',
    output: '',
    durationMs: 1500,
    exitCode: 1,
    passed: false,
    timedOut: false,
    ...over,
  };
}

describe('check names', () => {
  it.each([
    ['TSC', 'Type check'],
    ['secret-scan', 'Secret scan'],
    ['acceptance-12', 'Acceptance check 12'],
    ['custom', 'custom'],
  ])('%s reads %s', (name, label) => expect(check_name(name)).toBe(label));
});

describe('first error', () => {
  it('names the line with the error, not the stack or the noise after it', () => {
    const output = [
      '\x1b[32m> app@1.0.0 test\x1b[0m',
      'npm WARN config production',
      '=====',
      'running 3 suites',
      'TypeError: cannot read x   ',
      '    at run (/w/src/a.ts:3:9)',
      '    at Object.<anonymous> (/w/src/b.ts:10:2)',
      'Done in 1.5s',
    ].join('\n');
    expect(first_error(output)).toBe('TypeError: cannot read x');
  });

  it('takes the last line when no line names an error, clipped to 240', () => {
    expect(first_error('one\ntwo\n')).toBe('two');
    expect(first_error('x'.repeat(300))).toHaveLength(240);
  });
});

describe('check sentences', () => {
  it.each([
    [{}, 'Tests (`npm test`) failed with exit code 1 after 2s'],
    [{ output: 'boom error\n    at f (/a.js:1:2)' }, 'Tests (`npm test`) failed with exit code 1 after 2s: boom error'],
    [{ passed: true, durationMs: 250 }, 'Tests (`npm test`) passed in 250 ms'],
    [{ timedOut: true, durationMs: 180_000 }, 'Tests (`npm test`) timed out after 3 min'],
    [{ outcome: 'skipped' as const, label: 'Unit' }, 'Unit (`npm test`) was skipped: an earlier check failed'],
    [{ outcome: 'could_not_run' as const }, 'Tests (`npm test`) could not run: the command did not start'],
  ])('%o', (over, sentence) => {
    expect(check_sentence(result(over))).toBe(sentence);
  });
});

describe('checks report', () => {
  const lint = result({ name: 'lint', command: 'eslint .', exitCode: 2, durationMs: 800 });
  const e2e = result({ name: 'e2e', command: 'playwright', outcome: 'could_not_run', missingTool: 'chromium' });
  const tsc = result({ name: 'tsc', command: 'tsc', outcome: 'could_not_run', missingTool: 'node' });

  it('leads with the first failure and names the others', () => {
    expect(checks_headline({ passed: false, results: [result({ passed: true }), lint, e2e] })).toBe(
      'Lint (`eslint .`) failed with exit code 2 after 800 ms (also End-to-end tests could not run)',
    );
    expect(checks_headline({ passed: true, results: [result({ passed: true })] })).toBeNull();
    expect(checks_headline({ passed: false, results: [lint], headline: 'Own' })).toBe('Own');
  });

  it('advises adding the missing tools, or changing the check', () => {
    expect(checks_advice({ passed: false, results: [lint] })).toBeNull();
    expect(checks_advice({ passed: false, results: [e2e, tsc, e2e] })).toBe(
      "Add `chromium` and `node` to the project's packages (Allow for this project when the agent asks, or " +
        '`packages = [...]` under its [[repos]] in config.toml), or change the check in .vantrel/gates.toml, ' +
        'then send a message to carry on.',
    );
    expect(checks_advice({ passed: false, results: [{ ...e2e, missingTool: null }] })).toMatch(/^Change the check/);
  });
});
