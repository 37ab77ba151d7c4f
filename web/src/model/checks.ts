import type { CheckResultRecord, ChecksReportRecord } from '../api/records/reports';
import { clip } from './format';
import { join_and } from './inbox';

// The report's own schema decides the shape; `excerpt` is optional here so
// results built by hand (older reports, tests) need not carry it.
export type CheckResult = Omit<CheckResultRecord, 'excerpt'> & { excerpt?: readonly string[] | null | undefined };

export type ChecksReport = Omit<ChecksReportRecord, 'results'> & { results: CheckResult[] };

export type CheckOutcome = 'passed' | 'failed' | 'timed_out' | 'skipped' | 'could_not_run';

const CHECK_NAMES: Readonly<Record<string, string>> = {
  test: 'Tests',
  tests: 'Tests',
  unit: 'Unit tests',
  e2e: 'End-to-end tests',
  lint: 'Lint',
  eslint: 'Lint',
  format: 'Formatting',
  prettier: 'Formatting',
  typecheck: 'Type check',
  types: 'Type check',
  tsc: 'Type check',
  build: 'Build',
  compile: 'Build',
  setup: 'Setup',
  'secret-scan': 'Secret scan',
  browser: 'Browser check',
  'browser-check': 'Browser check',
};

export function check_name(name: string): string {
  const known = CHECK_NAMES[name.toLowerCase()];
  if (known) return known;
  const acceptance = /^acceptance-(\d+)$/i.exec(name);
  return acceptance ? `Acceptance check ${acceptance[1]}` : name;
}

const label_of = (r: CheckResult) => r.label || check_name(r.name);

export function check_outcome(r: CheckResult): CheckOutcome {
  if (r.outcome) return r.outcome;
  if (r.passed) return 'passed';
  return r.timedOut ? 'timed_out' : 'failed';
}

const not_run = (o: CheckOutcome) => o === 'skipped' || o === 'could_not_run';

// Lines that never carry the reason a check failed: rules, quoted commands,
// npm chatter, stack frames, timing footers.
const NOISE: readonly RegExp[] = [/^> /, /^npm (WARN|notice)/, /^\s*at .*:\d+:\d+\)?$/, /^Done in /];
const ERRORISH =
  /\w*(error|exception)\b|errors|failed|failing|fail|failure|fatal|panicked|traceback|assert|assertion|undefined reference|cannot find|not found|no such file/i;
const MARKS = ['✗', '×', '✕', 'FAIL', 'ERR!'];

function is_noise(line: string): boolean {
  if (/^[-=~_*#.\s]+$/.test(line) && line.replace(/\s/g, '').length >= 3) return true;
  return NOISE.some((re) => re.test(line));
}

export function first_error(output: string): string {
  const lines = output
    .split(/\r?\n/)
    .map((l) => l.replace(/\x1b\[[0-9;]*[A-Za-z]/g, '').trimEnd())
    .filter((l) => l !== '' && !is_noise(l));
  const hit = lines.find((l) => ERRORISH.test(l) || MARKS.some((m) => l.includes(m))) ?? lines[lines.length - 1];
  return clip((hit ?? '').trim(), 240);
}

export function check_duration(ms: number): string {
  if (ms < 1000) return `${ms} ms`;
  if (ms < 120_000) return `${Math.round(ms / 1000)}s`;
  return `${Math.round(ms / 60_000)} min`;
}

export function check_sentence(r: CheckResult): string {
  const command = clip(r.command.split('\n')[0] ?? '', 80);
  const head = `${label_of(r)} (\`${command}\`)`;
  const error = r.firstError || first_error(r.output);
  const took = check_duration(r.durationMs);
  switch (check_outcome(r)) {
    case 'passed':
      return `${head} passed in ${took}`;
    case 'timed_out':
      return `${head} timed out after ${took}${error ? `: ${error}` : ''}`;
    case 'skipped':
      return `${head} was skipped: ${r.reason || 'an earlier check failed'}`;
    case 'could_not_run':
      return `${head} could not run: ${r.reason || error || 'the command did not start'}`;
    case 'failed':
      return `${head} failed with exit code ${r.exitCode} after ${took}${error ? `: ${error}` : ''}`;
  }
}

export function checks_headline(report: ChecksReport): string | null {
  if (report.headline) return report.headline;
  const failed = report.results.filter((r) => check_outcome(r) !== 'passed' && !not_run(check_outcome(r)));
  const cannot = report.results.filter((r) => check_outcome(r) === 'could_not_run');
  const lead = failed[0] ?? cannot[0];
  if (!lead) return null;
  const others = [...failed, ...cannot]
    .filter((r) => r !== lead)
    .map((r) => `${label_of(r)}${check_outcome(r) === 'could_not_run' ? ' could not run' : ' failed'}`);
  return others.length ? `${check_sentence(lead)} (also ${join_and(others)})` : check_sentence(lead);
}

export function checks_advice(report: ChecksReport): string | null {
  const cannot = report.results.filter((r) => check_outcome(r) === 'could_not_run');
  if (cannot.length === 0) return null;
  const tools = [...new Set(cannot.map((r) => r.missingTool).filter((t): t is string => Boolean(t)))];
  if (tools.length === 0) {
    return 'Change the check in .vantrel/gates.toml so it can run in the sandbox (a Linux container), then send a message to carry on.';
  }
  return (
    `Add ${join_and(tools.map((t) => `\`${t}\``))} to the project's packages (Allow for this project when the ` +
    'agent asks, or `packages = [...]` under its [[repos]] in config.toml), or change the check in ' +
    '.vantrel/gates.toml, then send a message to carry on.'
  );
}
