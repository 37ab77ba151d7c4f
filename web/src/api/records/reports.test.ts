import { describe, expect, it } from 'vitest';
import { read_browser_report, read_checks_report, read_plan, read_review_report } from './reports';

const plan = {
  goal: 'Dark mode',
  approach: 'Add a toggle',
  files: ['src/theme.ts'],
  acceptance: ['npm test'],
  outOfScope: [],
  risks: ['Other pages'],
};
const result = {
  name: 'test',
  command: 'npm test',
  output: 'FAIL\n',
  durationMs: 4200,
  exitCode: 1,
  passed: false,
  timedOut: false,
  outcome: 'failed',
};
const checks = { passed: false, results: [{ ...result, excerpt: ['FAIL src/a.test.ts'] }], headline: '1 failed' };
const review = { verdict: 'request_changes', summary: 'Close', comments: [{ file: 'a.ts', line: 2, comment: 'Name it' }] };
const browser = {
  findings: [{ page: '/', message: 'Low contrast', overThreshold: true }],
  pages: [{ path: '/', before: 'a1', after: 'a2', diff: null }],
};

const readers = [
  ['plan', read_plan, plan, { ...plan, goal: 7 }],
  ['checks report', read_checks_report, checks, { passed: true, results: [{ name: 'x' }] }],
  ['review report', read_review_report, review, { verdict: 'maybe', summary: 'x', comments: [] }],
  ['browser report', read_browser_report, browser, { findings: [{ page: '/' }] }],
] as const;

describe('report readers', () => {
  it.each(readers)('read a valid %s', (_name, read, valid) => {
    expect(read(JSON.stringify(valid))).toMatchObject(valid);
  });

  it.each(readers)('give null for a %s that is not JSON', (_name, read) => {
    expect(read('{"goal": ')).toBeNull();
    expect(read('')).toBeNull();
    expect(read(null)).toBeNull();
  });

  it.each(readers)('give null for a %s of the wrong shape', (_name, read, _valid, wrong) => {
    expect(read(JSON.stringify(wrong))).toBeNull();
    expect(read('[]')).toBeNull();
  });

  it('reads an older checks result without an excerpt as an empty one', () => {
    const { excerpt: _excerpt, ...older } = checks.results[0]!;
    expect(read_checks_report(JSON.stringify({ passed: false, results: [older] }))?.results[0]?.excerpt).toEqual([]);
  });

  it('fills a browser finding without a page or threshold as the app, below it', () => {
    const report = read_browser_report(JSON.stringify({ findings: [{ message: 'Console error' }] }));
    expect(report).toEqual({ findings: [{ page: null, message: 'Console error', overThreshold: false }], pages: [] });
  });

  it('reads a plan with more than four parts as no plan', () => {
    const part = { title: 'p', task: 't', files: [], acceptance: [], difficulty: 'easy' };
    expect(read_plan(JSON.stringify({ ...plan, parts: [part, part, part, part] }))?.parts).toHaveLength(4);
    expect(read_plan(JSON.stringify({ ...plan, parts: [part, part, part, part, part] }))).toBeNull();
  });
});
