// The texts the slash commands answer with, built from the Supervisor's replies.

import type { ClaudeSetup, McpServer } from '../../api/records/projects';
import type { PushRequest } from '../../api/records/task-tools';
import type { ContextReport, SessionGoal, SessionLoop } from '../../api/records/session';
import type { PullRequestState } from '../../api/records/approval';
import { count, money, percent } from '../../model/format';
import type { DiffFile } from '../../model/text/diff';
import { diff_totals } from '../../model/text/diff';
import { format_interval } from './parse-command';

const plural = (n: number, one: string, many = `${one}s`) => `${n} ${n === 1 ? one : many}`;
const BYPASS = 'Bypass permissions';

export const NEED_SESSION = 'Open a session first: this command works on its conversation';

export function saved_note_text(repo: string | null): string {
  return repo ? `Saved to ${repo}'s knowledge (.vantrel/knowledge)` : 'Saved to your knowledge';
}

// ---- goals and loops ----

const GOAL_STATES: Record<SessionGoal['state'], string> = {
  active: 'working on it',
  met: 'met',
  stopped: 'stopped',
  exhausted: 'gave up',
};

export function goal_prompt(condition: string | null, check: string | null): string {
  const what = condition ?? `\`${check ?? ''}\` exits 0`;
  const head = `Work toward this goal, turn after turn, until it holds: ${what}`;
  return check ? `${head}\n\nVantrel runs \`${check}\` in the sandbox when you finish; it must exit 0.` : head;
}

export function goal_line(goal: SessionGoal | null): string {
  if (!goal) {
    return 'No goal. /goal <condition> keeps the session working until it holds; /goal --check "<command>" until the command exits 0.';
  }
  let line = `Goal (${GOAL_STATES[goal.state]}, ${goal.turnsUsed}/${goal.maxTurns} turns): ${goal.condition}`;
  if (goal.check && !goal.checkOnly) line += ` [check: ${goal.check}]`;
  if (goal.lastVerdict) line += ` · ${goal.lastVerdict}`;
  return line;
}

const local_date_time = (iso: string) =>
  new Date(iso).toLocaleString(undefined, { dateStyle: 'short', timeStyle: 'short' });

export function loop_line(loop: SessionLoop): string {
  const status =
    loop.state === 'active' ? `next ${local_date_time(loop.nextAt)}, ${plural(loop.runs, 'run')}` : (loop.endReason ?? loop.state);
  return `Every ${format_interval(loop.everySeconds)}: ${loop.prompt} (${status})`;
}

export function loop_list(loops: readonly SessionLoop[]): string[] {
  const active = loops.filter((l) => l.state === 'active');
  if (active.length === 0) {
    return ['No loop. /loop 5m <prompt> runs the prompt as this session\'s next turn every 5 minutes; /loop stop stops it.'];
  }
  return [...active.map(loop_line), 'Stop with /loop stop.'];
}

// ---- changes and pushes ----

export function changes_lines(files: readonly DiffFile[], live: boolean, error: string | null): string[] {
  const head = live ? 'Changes so far (live: the agent is working on them):' : 'Changes (as the last round left them):';
  if (error) return [head, `  Could not read the sandbox: ${error}`];
  if (files.length === 0) return [head, '  No changes yet.'];
  const t = diff_totals(files);
  return [
    head,
    ...files.map((f) => `  ${f.status.padEnd(8)} ${f.path}  +${f.additions} -${f.deletions}`),
    `  ${plural(files.length, 'file')}, +${t.additions} -${t.deletions}`,
  ];
}

export function push_lines(p: PushRequest): string[] {
  const short = (sha: string) => sha.slice(0, 7);
  const commits = p.remoteCommit
    ? `${short(p.remoteCommit)}..${short(p.commit)}, ${p.commits ?? '?'} ${p.commits === 1 ? 'commit' : 'commits'}`
    : `${short(p.commit)} (new on ${p.remote}, or not fetched yet)`;
  return [
    `Push ${p.localBranch} to ${p.remote}/${p.branch}: ${p.url}`,
    `Commits: ${commits}`,
    `Runs: ${p.command}`,
    p.state === 'auto'
      ? "This project's rule pushes without asking; the push is under way."
      : `Waiting for your approval (card ${p.approvalId}): approve it in the app, or run: vantrel approve ${p.approvalId}`,
  ];
}

// ---- context and cost ----

const BAR_CELLS = 20;
function bar(share: number): string {
  const filled = Math.min(BAR_CELLS, Math.max(0, Math.round(share * BAR_CELLS)));
  return '█'.repeat(filled) + '░'.repeat(BAR_CELLS - filled);
}

export function context_title(r: ContextReport): string {
  let title = 'Context';
  if (r.model) title += ` · ${r.model}`;
  if (r.windowTokens) title += ` · ${count(r.windowTokens)} token window`;
  return title;
}

export function context_lines(r: ContextReport): string[] {
  if (r.parts.length === 0) return ['No run of this session measured its context (Claude Code does not report it).'];
  const loaded = r.parts.filter((p) => !p.deferred);
  const deferred = r.parts.filter((p) => p.deferred);
  const total = loaded.reduce((sum, p) => sum + p.tokens, 0);
  const window = r.windowTokens ?? null;
  const of = window ?? total;
  const label = (p: { name: string; count?: number }) => (p.count === undefined ? p.name : `${p.name} (${p.count})`);
  const width = Math.max(4, ...loaded.map((p) => label(p).length));
  const row = (name: string, tokens: number) =>
    `${name.padEnd(width)}  ${bar(of > 0 ? tokens / of : 0)} ${count(tokens)}${window ? ` ${percent(tokens / window)}` : ''}`;
  const lines = loaded.map((p) => row(label(p), p.tokens));
  lines.push(row('Free', window ? Math.max(0, window - total) : 0));
  for (const p of deferred) {
    lines.push(`${p.name} · ${plural(p.count ?? 0, 'tool')}, ${count(p.tokens)} tokens if loaded`);
  }
  lines.push(`The next turn starts with ${count(r.nextTurnConversationTokens)} tokens of conversation.`);
  if (r.peakInputTokens !== null) lines.push(`The largest prompt of the newest turn: ${count(r.peakInputTokens)} tokens.`);
  return lines;
}

interface CostReply {
  models: readonly { model: string; inputTokens: number; outputTokens: number; costUsd: number }[];
  sources?: readonly { kind: 'subagent' | 'skill' | 'mcp'; name: string; calls: number; tokens: number }[] | undefined;
  totals: { inputTokens: number; outputTokens: number; costUsd: number };
  turns: readonly { turn: number; inputTokens: number; outputTokens: number; costUsd: number }[];
}

const SOURCE_KINDS = { subagent: 'subagent', skill: 'skill', mcp: 'MCP server' } as const;

export function cost_lines(c: CostReply): string[] {
  const lines = [`This session: ${money(c.totals.costUsd)} · ${count(c.totals.inputTokens)} in / ${count(c.totals.outputTokens)} out`];
  for (const m of c.models) lines.push(`  ${m.model}: ${money(m.costUsd)} · ${count(m.inputTokens + m.outputTokens)} tokens`);
  for (const t of c.turns) lines.push(`  Turn ${t.turn}: ${money(t.costUsd)} · ${count(t.inputTokens + t.outputTokens)} tokens`);
  if (c.sources && c.sources.length > 0) {
    lines.push('By source (a skill or MCP server: what it put into the context):');
    for (const s of c.sources) {
      lines.push(`  ${SOURCE_KINDS[s.kind]} ${s.name}: ${count(s.tokens)} tokens · ${plural(s.calls, 'use')}`);
    }
  }
  return lines;
}

// ---- the repo's Claude Code setup ----

const SOURCES = {
  user: '~/.claude/settings.json',
  project: '.claude/settings.json',
  local: '.claude/settings.local.json',
  managed: 'managed settings',
} as const;
const SAFE_MODE = 'Safe mode is on: hooks, skills, subagents and custom commands are off.';

function setup_tail(s: ClaudeSetup): string[] {
  return [...(s.safeMode ? [SAFE_MODE] : []), ...s.problems.map((p) => `! ${p}`)];
}

export function permissions_lines(s: ClaudeSetup): string[] {
  const lines = [`Permission rules for ${s.repo} (deny wins over ask, ask over allow):`];
  for (const [name, rules] of [
    ['Deny', s.permissions.deny],
    ['Ask', s.permissions.ask],
    ['Allow', s.permissions.allow],
  ] as const) {
    lines.push(`${name} (${rules.length})`);
    if (rules.length === 0) lines.push('  none');
    for (const r of rules) lines.push(`  ${r.rule}  · ${SOURCES[r.source]}`);
  }
  lines.push(`Default mode: ${s.permissions.defaultMode ?? 'not set'}`);
  return [...lines, ...setup_tail(s)];
}

export function hooks_lines(s: ClaudeSetup): string[] {
  if (s.hooks.length === 0) return [`No hooks for ${s.repo}.`, ...setup_tail(s)];
  return [
    `Hooks for ${s.repo} (${s.hooks.length}):`,
    ...s.hooks.map(
      (h) => `  ${h.event}${h.matcher ? ` [${h.matcher}]` : ''}  ${h.type}  ${h.detail}  · ${SOURCES[h.source]}`,
    ),
    ...setup_tail(s),
  ];
}

export function subagents_lines(s: ClaudeSetup): string[] {
  const lines =
    s.agents.length === 0
      ? [`No subagents for ${s.repo}.`]
      : [
          `Subagents for ${s.repo} (${s.agents.length}):`,
          ...s.agents.map(
            (a) =>
              `  ${a.name}  · ${a.scope}  model: ${a.model ?? 'inherit'}  tools: ${a.tools ? a.tools.join(', ') : 'all'}` +
              (a.description ? `  — ${a.description}` : ''),
          ),
        ];
  lines.push('To add or change one, ask the agent to, or edit .claude/agents/ (this repo) or ~/.claude/agents/ (all your repos).');
  if (s.safeMode) lines.push(SAFE_MODE);
  return lines;
}

const ORIGINS: Record<McpServer['origin'], string> = {
  vantrel: 'attached with Vantrel',
  extension: 'from an extension',
  'mcp.json': ".mcp.json (approved in Claude Code's settings)",
  'claude.json': "Claude Code's own (claude mcp add, in ~/.claude.json)",
};

export function mcp_lines(repo: string, servers: readonly McpServer[]): string[] {
  if (servers.length === 0) return [`No MCP servers for ${repo}. Add one with: vantrel mcp add`];
  return [
    `MCP servers for ${repo} (${servers.length}):`,
    ...servers.map(
      (s) =>
        `  ${s.enabled ? '✓' : '✗'} ${s.name}  ${s.transport}  ${s.target}  · ${ORIGINS[s.origin]}${s.note ? ` (${s.note})` : ''}`,
    ),
  ];
}

// ---- bypass ----

export const BYPASS_ON_HINT = `Choose "${BYPASS}" in the mode menu to turn it on: it asks you to confirm the warning first.`;

export function bypass_state(on: boolean, web: boolean): string {
  if (!on) return `${BYPASS} is off: the agent pauses at each permission ask.`;
  return (
    `${BYPASS} is ON${web ? ', with every public website allowed' : ''}. In-sandbox asks are allowed without pausing; ` +
    'approvals for anything leaving the sandbox still apply. `/permissions bypass off` turns it off.'
  );
}

// ---- rewinds, recaps and pull requests ----

export type RewindRestore = 'both' | 'conversation' | 'code' | 'summarize';

export const REWIND_CHOICES: readonly { restore: RewindRestore; label: string; description: string }[] = [
  { restore: 'both', label: 'Restore code and conversation', description: 'The workspace and the conversation go back to this point' },
  { restore: 'conversation', label: 'Restore conversation', description: 'The agent forgets what came after; the code stays as it is' },
  { restore: 'code', label: 'Restore code', description: 'The workspace goes back; the conversation is kept and the agent is told' },
  { restore: 'summarize', label: 'Summarize from here', description: 'What came after becomes a short summary; the code stays' },
];

const REWOUND: Record<RewindRestore, string> = {
  both: 'code and conversation',
  conversation: 'conversation',
  code: 'code',
  summarize: 'conversation, summarized,',
};

export function rewound_text(restore: RewindRestore, label: string, revert: boolean): string {
  const tail = revert ? '; a revert commit on the branch waits for your approval' : '';
  return `Rewound the ${REWOUND[restore]} to "${label}"${tail}; your next message continues from there`;
}

export const RECAP_AWAY_MS = 180_000;

export interface RecapCheck {
  /** the setting conversation.recap_on_return; absent counts as on */
  enabled: boolean | undefined;
  leftAt: number;
  now: number;
  turns: number;
  newestTurnUpdatedAt: number;
  lastRecapAt: number | null;
}

export function should_recap_on_return(c: RecapCheck): boolean {
  return (
    c.enabled !== false &&
    c.now - c.leftAt >= RECAP_AWAY_MS &&
    c.turns >= 3 &&
    c.newestTurnUpdatedAt > c.leftAt &&
    (c.lastRecapAt === null || c.lastRecapAt < c.leftAt)
  );
}

export const recap_text = (recap: string) => `While you were away: ${recap}`;

export type ChipTone = 'success' | 'neutral' | 'danger' | 'info';

const CHECKS: Record<PullRequestState['ci'], string> = {
  success: 'checks passed',
  failure: 'checks failing',
  pending: 'checks running',
  unknown: 'no checks',
};

export function pull_request_chip(pr: Pick<PullRequestState, 'number' | 'state' | 'draft' | 'ci'>): {
  text: string;
  tone: ChipTone;
} {
  const state = pr.state === 'open' ? (pr.draft ? 'draft' : 'open') : pr.state;
  const tone: ChipTone =
    pr.state === 'merged'
      ? 'success'
      : pr.state === 'closed'
        ? 'neutral'
        : pr.ci === 'failure'
          ? 'danger'
          : pr.ci === 'success'
            ? 'success'
            : 'info';
  return { text: `PR #${pr.number} ${state} · ${CHECKS[pr.ci]}`, tone };
}
