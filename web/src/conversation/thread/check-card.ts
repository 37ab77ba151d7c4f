import { check_name, check_outcome, checks_advice, checks_headline, type CheckOutcome, type CheckResult, type ChecksReport } from '../../model/checks';
import { clip } from '../../model/text/grapheme';

export interface CardCheckResult extends CheckResult {
  excerpt?: readonly string[] | null | undefined;
}

export interface CardReport extends Omit<ChecksReport, 'results'> {
  results: readonly CardCheckResult[];
}

export interface CheckRow {
  id: string;
  name: string;
  command: string;
  outcome: CheckOutcome;
  exitCode: number | null;
  durationMs: number;
  outputTail: string[];
  next: null;
  fullOutput: string | null;
  reason: string | null;
  missingTool: string | null;
}

export type CheckAction = 'carry_on' | 'install' | 'stop';
export type CardTone = 'success' | 'danger' | 'warning';

export interface ChecksCard {
  summary: string;
  headline: string | null;
  advice: string | null;
  tone: CardTone;
  rows: CheckRow[];
  actions: CheckAction[];
  installTool: string | null;
}

// Phrases a shell or runtime prints anywhere when a program is missing.
const MISSING_ANYWHERE = /command not found|is not recognized|executable file not found/i;
// Phrases a program's own failure can print too ("Cannot find module"): they
// only count on a line that names the check's program.
const MISSING_ON_OWN_LINE = /cannot find|could not find|no such file or directory|not installed|ENOENT/i;

function program_of(command: string): string[] {
  const first = command.trim().split(/\s+/)[0] ?? '';
  if (first === '') return [];
  const base = first.split('/').pop() ?? first;
  return base && base !== first ? [first, base] : [first];
}

function says_could_not_run(line: string, programs: readonly string[]): boolean {
  if (MISSING_ANYWHERE.test(line)) return true;
  if (!MISSING_ON_OWN_LINE.test(line)) return false;
  const lower = line.toLowerCase();
  return programs.some((p) => lower.includes(p.toLowerCase()));
}

function row_outcome(r: CardCheckResult): CheckOutcome {
  if (r.outcome) return r.outcome;
  if (!r.passed) {
    if (r.exitCode === 127 || r.exitCode === 126) return 'could_not_run';
    const programs = program_of(r.command);
    if (r.output.split(/\r?\n/).some((l) => says_could_not_run(l, programs))) return 'could_not_run';
  }
  return check_outcome(r);
}

function output_tail(r: CardCheckResult): string[] {
  const bad = r.outcome === 'failed' || r.outcome === 'timed_out';
  if (bad && r.excerpt && r.excerpt.length > 0) return [...r.excerpt];
  return r.output
    .split(/\r?\n/)
    .filter((l) => l.trim() !== '')
    .slice(-12)
    .map((l) => l.trimEnd());
}

export function check_row(r: CardCheckResult): CheckRow {
  return {
    id: r.name,
    name: r.label || check_name(r.name),
    command: r.command,
    outcome: row_outcome(r),
    exitCode: r.exitCode,
    durationMs: r.durationMs,
    outputTail: output_tail(r),
    next: null,
    fullOutput: r.output === '' ? null : r.output,
    reason: r.reason ?? null,
    missingTool: r.missingTool ?? null,
  };
}

const is_failure = (o: CheckOutcome) => o === 'failed' || o === 'timed_out';
const is_bad = (o: CheckOutcome) => is_failure(o) || o === 'could_not_run';

// "sh: 1: eslint: not found" reads "eslint: not found".
function missing_phrase(line: string): string {
  const m = /([^\s:'"`]+)['"`]?:?\s+(?:command\s+)?not (?:found|installed)\W*$/i.exec(line);
  return clip(m ? line.slice(m.index) : line, 90);
}

function could_not_run_why(row: CheckRow): string {
  if (row.reason) return row.reason;
  const programs = program_of(row.command);
  const line = [...row.outputTail].reverse().find((l) => says_could_not_run(l, programs)) ?? row.outputTail[row.outputTail.length - 1];
  return line ? missing_phrase(line) : '';
}

function summary_of(rows: readonly CheckRow[]): string {
  if (rows.length === 0) return 'No checks ran';
  const bad = rows.filter((r) => is_bad(r.outcome));
  if (bad.length === 0) {
    const skipped = rows.filter((r) => r.outcome === 'skipped').length;
    if (skipped > 0) return `${rows.length - skipped} of ${rows.length} checks passed, ${skipped} skipped`;
    if (rows.length === 1) return `${rows[0]!.name} passed`;
    return `All ${rows.length} checks passed`;
  }
  const failures = bad.filter((r) => is_failure(r.outcome));
  const cannot = bad.filter((r) => r.outcome === 'could_not_run');
  if (cannot.length === 1 && failures.length === 0) {
    const why = could_not_run_why(cannot[0]!);
    return `${cannot[0]!.name} could not run${why ? `: ${why}` : ''}`;
  }
  const verb = failures.length === 0 ? 'could not run' : 'failed';
  return `${bad.length} of ${rows.length} checks ${verb}: ${[...failures, ...cannot].map((r) => r.name).join(', ')}`;
}

export function checks_card(report: CardReport, offered: readonly CheckAction[]): ChecksCard {
  const rows = report.results.map(check_row);
  const summary = summary_of(rows);
  const base = { summary, rows };
  if (rows.every((r) => r.outcome === 'passed' || r.outcome === 'skipped')) {
    return { ...base, headline: null, advice: null, tone: 'success', actions: [], installTool: null };
  }
  const failed = rows.some((r) => is_failure(r.outcome));
  const installTool = rows.find((r) => r.outcome === 'could_not_run' && r.missingTool)?.missingTool ?? null;
  const newer = Boolean(report.headline) || report.results.some((r) => r.outcome);
  // The older wording helpers read outcomes the way the rows do.
  const asRows: ChecksReport = {
    ...report,
    results: report.results.map((r, i) => ({ ...r, outcome: rows[i]!.outcome })),
  };
  const headline = newer && failed ? checks_headline(asRows) : null;
  return {
    ...base,
    headline: headline && headline !== summary ? headline : null,
    advice: newer ? checks_advice(asRows) : null,
    tone: failed ? 'danger' : 'warning',
    actions: offered.filter((a) => a !== 'install' || installTool !== null),
    installTool,
  };
}

export function action_label(action: CheckAction, card: Pick<ChecksCard, 'installTool'>): string {
  switch (action) {
    case 'carry_on':
      return 'Carry on';
    case 'install':
      return card.installTool ? `Install ${card.installTool}` : 'Install';
    case 'stop':
      return 'Stop';
  }
}

export function action_reply(action: CheckAction, card: Pick<ChecksCard, 'installTool' | 'rows'>): string {
  if (action === 'install' && card.installTool) return `Install ${card.installTool} in the sandbox, then run the checks again.`;
  const bad = card.rows.filter((r) => r.outcome !== 'passed' && r.outcome !== 'skipped');
  if (bad.length > 0) return `Please fix ${bad.map((r) => r.name).join(', ')} and run the checks again.`;
  return 'Please run the checks again.';
}
