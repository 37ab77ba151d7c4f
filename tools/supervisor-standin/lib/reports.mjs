// What an agent run leaves behind as artifacts, written as the page reads
// them: the plan, the checks report of the gates, the review and the browser
// check, and for a crew run the crew's plan. Where the page has a schema of
// that name the text is shaped by it, so it parses there.
import { deflateSync, crc32 } from 'node:zlib';

import { fitValue } from './minimal.mjs';

export const MODEL = 'local:qwen2.5-coder';
const SCHEMA_NAMES = {
  plan: /^(taskPlan|plan)(Report)?Schema$/,
  gates: /^(checks|gates)ReportSchema$/,
  review: /^review(Report)?Schema$/,
  browser: /^(browser(Check)?|uiReview)ReportSchema$/,
  crewPlan: /^crewPlan(Record)?Schema$/,
};

// The page's schema for a report, when it has one by a recognisable name.
export function reportSchema(schemas, which) {
  const name = Object.keys(schemas ?? {}).find((n) => SCHEMA_NAMES[which].test(n));
  return name ? schemas[name] : null;
}

export function shaped(schemas, which, value) {
  const schema = reportSchema(schemas, which);
  return schema ? fitValue(schema, value) : value;
}

export function asksToFail(prompt) {
  return /\bfail/i.test(prompt ?? '');
}

export function asksForCrew(prompt) {
  return /\bcrew\b/i.test(prompt ?? '');
}

export function planOf(task) {
  const file = task.repo ? 'src/index.ts' : 'notes.md';
  return {
    goal: task.title, approach: 'Read the code around the change, make it, then run the checks.',
    files: [file], acceptance: ['npm test'], outOfScope: ['Styling beyond the change'], risks: ['Other pages read the same setting'],
  };
}

export function checksOf(task) {
  const failing = asksToFail(task.prompt);
  const lint = { name: 'lint', label: 'Lint', command: 'npm run lint', output: 'No problems found\n', durationMs: 900, exitCode: 0,
    passed: true, timedOut: false, outcome: 'passed', reason: null, firstError: null, missingTool: null, excerpt: [] };
  const tests = failing
    ? { name: 'test', label: 'Tests', command: 'npm test', output: 'FAIL src/index.test.ts\n  expected true, got false\n1 failed, 11 passed\n',
      durationMs: 4200, exitCode: 1, passed: false, timedOut: false, outcome: 'failed', reason: 'A test failed',
      firstError: 'expected true, got false', missingTool: null, excerpt: ['FAIL src/index.test.ts', '  expected true, got false'] }
    : { name: 'test', label: 'Tests', command: 'npm test', output: '12 passed\n', durationMs: 4100, exitCode: 0, passed: true,
      timedOut: false, outcome: 'passed', reason: null, firstError: null, missingTool: null, excerpt: [] };
  return { passed: !failing, headline: failing ? '1 of 2 checks failed' : '2 checks passed', results: [lint, tests] };
}

export function reviewOf(task) {
  const file = task.repo ? 'src/index.ts' : 'notes.md';
  return { verdict: 'approve', summary: `The change does what was asked: ${task.title}.`,
    comments: [{ file, line: 2, comment: 'A short comment on why the flag flips would help the next reader.' }] };
}

export function browserOf(shots) {
  return {
    url: 'http://127.0.0.1:5173/', summary: 'One finding below its threshold',
    findings: [
      { page: '/', message: 'The toggle label has a contrast of 4.4:1', overThreshold: false, severity: 'minor' },
      { page: null, message: 'A console warning on load: "Each child in a list should have a key"', overThreshold: false, severity: 'minor' },
    ],
    pages: [{ path: '/', before: shots.before, after: shots.after, diff: shots.diff }],
  };
}

// Three helpers: a coder, a tester and a scribe, two at a time.
export function crewPlanOf(task) {
  const helper = (id, name, colour, look, role, title, files, difficulty) => ({
    id, name, colour, look, role, title, task: `${title} for: ${task.title}`, files, acceptance: ['npm test'], difficulty,
    model: MODEL, modelLabel: 'qwen2.5-coder', local: true, pinned: false, costUsd: 0,
  });
  return {
    goal: task.title, lead: { name: 'Juno', colour: 'violet', look: 'crown' },
    helpers: [
      helper('h1', 'Mika', 'mint', 'cap', 'coder', 'Make the change', ['src/index.ts', 'src/theme.ts'], 'medium'),
      helper('h2', 'Tove', 'sky', 'glasses', 'tester', 'Write the tests', ['src/index.test.ts'], 'easy'),
      helper('h3', 'Ravi', 'sun', 'scarf', 'scribe', 'Update the docs', ['README.md', 'src/theme.ts'], 'easy'),
    ],
    atOnce: 2, source: 'planner', oneAgentWhy: null, reviewer: null, steps: ['plan', 'helpers', 'merge', 'checks', 'review'],
    estMinutes: 12, estCostUsd: 0, reviewCostUsd: 0, budgetUsd: null, outward: [], risk: 'low',
    autoStart: { start: true, why: 'Local models only, nothing leaves this computer' }, changes: [], said: [],
  };
}

// A small solid-colour PNG, for the screenshots a browser check keeps.
export function png(width, height, [r, g, b]) {
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; x += 1) row.set([r, g, b], 1 + x * 3);
  const raw = Buffer.concat(Array.from({ length: height }, () => row));
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type, 'latin1'), body])), 0);
    return Buffer.concat([head, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}
