// What the prompt box's commands read and change: a repo's Claude Code setup
// and MCP servers, a session's context, cost, goal, loops, recap, side answers,
// compactions and settings, a task's live diff and push requests, and the
// user's input settings (set by tests through the control API). The demo world
// carries the rich records; the others answer from their tasks alone.
import { newTask } from '../operations.mjs';
import { TERMINAL, sha256 } from '../world.mjs';
import { fail } from './fail.mjs';

const DAY_MS = 86_400_000;
const LOOP_DAYS = 7;
const GOAL_TURNS = 10;
const ENDED_LOOPS_LISTED = 10;
const RECAP_MAX = 400;
const CLAUDE = 'claude:sonnet';

export const DEFAULT_INPUT = { keybindings: null, editorMode: 'normal', vimInsertModeRemaps: {} };

const emptySetup = (repo) => ({
  repo, safeMode: false, permissions: { allow: [], ask: [], deny: [], defaultMode: null },
  hooks: [], agents: [], skills: [], commands: [], problems: [],
});

// Rules from every settings file, hooks, subagents and one file that does not read.
function webSetup() {
  return {
    ...emptySetup('web'),
    permissions: {
      deny: [{ rule: 'Bash(rm -rf:*)', source: 'managed' }, { rule: 'Read(./.env)', source: 'project' }],
      ask: [{ rule: 'Bash(git push:*)', source: 'user' }],
      allow: [
        { rule: 'Bash(npm test:*)', source: 'project' },
        { rule: 'Edit(src/**)', source: 'local' },
        { rule: 'WebFetch(domain:registry.npmjs.org)', source: 'user' },
      ],
      defaultMode: 'acceptEdits',
    },
    hooks: [
      { event: 'PostToolUse', matcher: 'Edit|Write', type: 'command', detail: 'npx prettier --write "$CLAUDE_FILE_PATHS"', source: 'project' },
      { event: 'Stop', matcher: null, type: 'command', detail: 'npm test --silent', source: 'local' },
      { event: 'UserPromptSubmit', matcher: null, type: 'command', detail: '~/.claude/hooks/redact.sh', source: 'user' },
    ],
    agents: [
      { name: 'test-runner', description: 'Runs the tests and explains what failed', scope: 'project', model: 'haiku', tools: ['Bash', 'Read'] },
      { name: 'reviewer', description: '', scope: 'user', model: null, tools: null },
    ],
    skills: [{ name: 'changelog', description: 'Writes the changelog entry of a change', scope: 'project' }],
    commands: [{ name: 'release', description: 'Tag and publish the storefront', scope: 'project' }],
    problems: ['.claude/settings.local.json: permissions.allow[2] "Bash(" is not a rule'],
  };
}

function apiSetup() {
  return {
    ...emptySetup('api'),
    safeMode: true,
    permissions: { allow: [{ rule: 'Bash(go test:*)', source: 'project' }], ask: [], deny: [], defaultMode: null },
  };
}

// Servers from the repo's .mcp.json and Claude Code's own list; the extensions
// area keeps the ones attached with Vantrel.
function claudeServers() {
  const base = { extensionId: null, hosts: [], secrets: [], note: null, auth: null };
  return [
    { ...base, name: 'storybook', repo: 'web', origin: 'mcp.json', transport: 'stdio', target: 'npx storybook-mcp --port 6006', enabled: true },
    { ...base, name: 'sentry', repo: null, origin: 'claude.json', transport: 'sse', target: 'https://mcp.sentry.example.invalid/sse',
      hosts: ['mcp.sentry.example.invalid'], secrets: ['SENTRY_TOKEN'], enabled: false, note: 'not approved for Vantrel coders' },
  ];
}

const CONTEXT_PARTS = [
  { name: 'System prompt', tokens: 2900 },
  { name: 'System tools', tokens: 14_300, count: 18 },
  { name: 'MCP tools', tokens: 3100, count: 4 },
  { name: 'Memory files', tokens: 1250, count: 2 },
  { name: 'Skills', tokens: 640, count: 1 },
  { name: 'docs-search', tokens: 5200, count: 6, deferred: true },
  { name: 'order-lookup', tokens: 900, count: 1, deferred: true },
];
const MESSAGE_TOKENS_PER_TURN = 9400;
const COMPACTED_TOKENS = 1800;

// A round's changes as git writes them: a deep edit, a rename of a name with a
// blank (git ends such a name with a tab), a quoted non-ASCII name and a binary file.
export const SEEDED_DIFF = [
  'diff --git a/src/components/settings/theme/ThemeToggle.tsx b/src/components/settings/theme/ThemeToggle.tsx',
  'index 3b18e51..a9c2f47 100644',
  '--- a/src/components/settings/theme/ThemeToggle.tsx',
  '+++ b/src/components/settings/theme/ThemeToggle.tsx',
  '@@ -1,4 +1,6 @@',
  " export type Theme = 'light' | 'dark';",
  "-export const initial: Theme = 'light';",
  "+const saved = localStorage.getItem('theme');",
  "+export const initial: Theme = saved === 'dark' ? 'dark' : 'light';",
  "+export const remember = (t: Theme) => localStorage.setItem('theme', t);",
  " export const themes: Theme[] = ['light', 'dark'];",
  'diff --git a/docs/old notes.md b/docs/settings notes.md',
  'similarity index 88%',
  'rename from docs/old notes.md',
  'rename to docs/settings notes.md',
  'index 1111111..2222222 100644',
  '--- a/docs/old notes.md\t',
  '+++ b/docs/settings notes.md\t',
  '@@ -1,3 +1,3 @@',
  '-# Old notes',
  '+# Settings notes',
  ' The toggle lives on the settings page.',
  ' It remembers its choice.',
  'diff --git "a/src/i18n/fran\\303\\247ais.json" "b/src/i18n/fran\\303\\247ais.json"',
  'new file mode 100644',
  'index 0000000..5d1e8c3',
  '--- /dev/null',
  '+++ "b/src/i18n/fran\\303\\247ais.json"',
  '@@ -0,0 +1,3 @@',
  '+{',
  '+  "dark_mode": "Mode sombre"',
  '+}',
  'diff --git a/public/icons/moon.png b/public/icons/moon.png',
  'new file mode 100644',
  'index 0000000..e69de29',
  'Binary files /dev/null and b/public/icons/moon.png differ',
  '',
].join('\n');

// The session the core seed opens with the dark mode toggle.
function darkModeSession(world) {
  const first = world.data.tasks.find((t) => !t.sessionId && t.prompt === 'Add a dark mode toggle to the settings page');
  return first ? world.session(first.id) : null;
}

function seed(world, kind) {
  const d = {
    input: { ...DEFAULT_INPUT }, setups: {}, servers: [], usage: {}, sources: {}, context: {}, diffs: {},
    goals: [], loops: [], edits: [], pushed: {},
  };
  if (kind !== 'demo') return d;
  d.setups = { web: webSetup(), api: apiSetup() };
  d.servers = claudeServers();
  const at = world.now();
  const dark = darkModeSession(world);
  if (dark) {
    const turns = world.turns(dark.id);
    d.usage[dark.id] = [
      { taskId: turns[0].id, model: CLAUDE, kind: 'claude', inputTokens: 38_200, outputTokens: 4100, costUsd: 0.1761, wallMs: 41_000 },
      { taskId: turns.at(-1).id, model: CLAUDE, kind: 'claude', inputTokens: 21_650, outputTokens: 2380, costUsd: 0.1007, wallMs: 23_000 },
      { taskId: turns.at(-1).id, model: 'claude:haiku', kind: 'claude', inputTokens: 6400, outputTokens: 610, costUsd: 0.0088, wallMs: 4000 },
    ];
    d.sources[dark.id] = [
      { kind: 'subagent', name: 'test-runner', calls: 2, tokens: 6400 },
      { kind: 'skill', name: 'changelog', calls: 1, tokens: 820 },
      { kind: 'mcp', name: 'docs-search', calls: 3, tokens: 5200 },
    ];
    d.context[dark.id] = { model: CLAUDE, windowTokens: 200_000, peakInputTokens: 41_820 };
    d.diffs[dark.latestTaskId] = SEEDED_DIFF;
    // Pushed once after the first turn, so a push now has a known remote commit.
    d.pushed[`web:${dark.branch}`] = { commit: commitOf(turns[0].id, dark.branch), turns: 1 };
    d.loops.push(loopRecord(world, dark.id, 'Check the lighthouse score of the settings page', 86_400, at, LOOP_DAYS));
  }
  const failed = world.data.tasks.find((t) => t.state === 'failed' && t.repo === 'api');
  if (failed) {
    d.goals.push({
      ...goalRecord(world, world.sessionOf(failed), { condition: 'the checkout test passes ten runs in a row', check: 'go test ./checkout -count=10' }, at, 1),
      state: 'exhausted', turnsUsed: GOAL_TURNS, lastVerdict: 'failed 3 of 10 runs', endedAt: at,
    });
  }
  return d;
}

// A path as git quotes it ("a\303\251" is UTF-8 in octal), or as it stands.
function unquoted(path) {
  if (!path.startsWith('"')) return path;
  const bytes = [];
  const body = path.slice(1, -1);
  const named = { n: 10, t: 9, '"': 34, '\\': 92 };
  for (let i = 0; i < body.length; i += 1) {
    if (body[i] !== '\\') bytes.push(...Buffer.from(body[i]));
    else if (/[0-7]{3}/.test(body.slice(i + 1, i + 4))) {
      bytes.push(parseInt(body.slice(i + 1, i + 4), 8));
      i += 3;
    } else {
      bytes.push(named[body[i + 1]] ?? body.charCodeAt(i + 1));
      i += 1;
    }
  }
  return Buffer.from(bytes).toString('utf8');
}

const commitOf = (taskId, branch) => sha256(`${taskId}:${branch}`).slice(0, 40);

function loopRecord(world, sessionId, prompt, everySeconds, at, days) {
  const start = Date.parse(at);
  return {
    id: world.nextId('loop'), sessionId, prompt, everySeconds, state: 'active', runs: 0, lastTaskId: null, lastFireAt: null,
    nextAt: new Date(start + everySeconds * 1000).toISOString(), expiresAt: new Date(start + days * DAY_MS).toISOString(),
    endReason: null, by: 'owner', createdAt: at, endedAt: null,
  };
}

function goalRecord(world, sessionId, { condition, check, maxTurns, budgetUsd }, at, startTurn) {
  return {
    id: world.nextId('goal'), sessionId, condition: condition ?? `\`${check}\` exits 0`, check: check ?? null,
    checkOnly: condition === undefined, state: 'active', maxTurns: maxTurns ?? GOAL_TURNS, budgetUsd: budgetUsd ?? null,
    startTurn, turnsUsed: 0, lastVerdict: null, costUsd: 0, by: 'owner', createdAt: at, updatedAt: at, endedAt: null,
  };
}

function handlers({ world, agent, data, now }) {
  const d = () => data('session-tools');
  const session = (id) => world.session(id);
  const latest = (id) => world.task(session(id).latestTaskId);
  const knownRepo = (name) => {
    if (!world.data.repos.includes(name)) throw fail.missing('repo', name);
    return name;
  };
  // A repo named, or a path whose last folder is a configured repo.
  const repoOf = (text) => {
    const name = text.replace(/[/\\]+$/, '').split(/[/\\]/).pop();
    if (!world.data.repos.includes(name)) throw fail.missing('configured repo', text);
    return name;
  };
  const idle = (id) => TERMINAL.has(latest(id).state);
  const mustBeIdle = (id) => {
    if (!idle(id)) throw fail.conflict('The newest turn is still working: wait for it, or stop it');
  };
  // The session's next turn, as continueSession makes it; none while a turn works or Stop all is on.
  const nextTurn = (id, prompt) => {
    if (!idle(id) || world.data.killSwitch.engaged) return null;
    const s = session(id);
    const last = latest(id);
    const task = world.addTask(newTask(world, { prompt, repo: s.repo, kind: last.kind, title: last.title },
      { sessionId: id, turn: s.turns + 1, branch: last.branch }));
    agent.start(task);
    return task;
  };
  const meta = (id, patch) => world.sessionMeta(id, patch);

  // Usage rows of a session: the seeded Claude rounds and every step the agent ran.
  const usageRows = (id) => {
    const turns = world.turns(id);
    const rows = [...(d().usage[id] ?? [])];
    for (const t of turns) {
      for (const step of world.steps(t.id)) {
        if (step.inputTokens || step.outputTokens) {
          rows.push({ taskId: t.id, model: step.model, kind: 'local', inputTokens: step.inputTokens, outputTokens: step.outputTokens,
            costUsd: step.costUsd ?? 0, wallMs: 0 });
        }
      }
    }
    return { turns, rows };
  };
  const sum = (rows, key) => rows.reduce((n, r) => n + (r[key] ?? 0), 0);
  const cents = (n) => Math.round(n * 10_000) / 10_000;

  // The newest goal, judged on read: a turn after its start that ended done meets it.
  const goalOf = (id) => {
    const goal = d().goals.filter((g) => g.sessionId === id).at(-1) ?? null;
    if (!goal || goal.state !== 'active') return goal;
    const after = world.turns(id).slice(goal.startTurn);
    goal.turnsUsed = Math.min(goal.maxTurns, after.length);
    const done = after.find((t) => t.state === 'done');
    if (done) {
      Object.assign(goal, { state: 'met', lastVerdict: `holds after turn ${world.turns(id).indexOf(done) + 1}`, endedAt: now(), updatedAt: now() });
      world.changed();
    } else if (goal.turnsUsed >= goal.maxTurns && after.every((t) => TERMINAL.has(t.state))) {
      Object.assign(goal, { state: 'exhausted', lastVerdict: 'still not met', endedAt: now(), updatedAt: now() });
      world.changed();
    }
    return goal;
  };
  const loopsOf = (id) => {
    const mine = d().loops.filter((l) => l.sessionId === id);
    for (const l of mine) {
      if (l.state === 'active' && Date.parse(l.expiresAt) <= Date.now()) {
        Object.assign(l, { state: 'expired', endReason: 'expired', endedAt: now() });
        world.changed();
      }
    }
    const ended = mine.filter((l) => l.state !== 'active').sort((a, b) => (a.endedAt < b.endedAt ? 1 : -1));
    return [...mine.filter((l) => l.state === 'active'), ...ended.slice(0, ENDED_LOOPS_LISTED)];
  };

  const pushRule = (repo) => data('projects').access?.[repo]?.push?.rule ?? 'ask';
  const recordPush = (approval) => {
    const p = d().pending?.[approval.id];
    if (!p) return;
    delete d().pending[approval.id];
    if (approval.status === 'approved') d().pushed[p.key] = { commit: p.commit, turns: p.turns };
    world.changed();
  };

  return {
    inputSettings: () => d().input,

    claudeSetup: ({ params }) => d().setups[knownRepo(params.name)] ?? emptySetup(params.name),
    listMcpServers: ({ query }) => {
      const fits = (x) => !query.repo || x.repo === null || x.repo === query.repo;
      const attached = (data('extensions').servers ?? []).filter(fits);
      return { servers: [...attached, ...d().servers.filter(fits)] };
    },

    sessionContext: ({ params }) => {
      const id = params.id;
      const seeded = d().context[id];
      const turns = world.turns(id);
      if (!seeded) {
        return { sessionId: id, model: null, windowTokens: null, parts: [], measuredTaskId: null, nextTurnConversationTokens: 0, peakInputTokens: null };
      }
      const compacted = d().edits.filter((e) => e.sessionId === id).at(-1);
      const messages = compacted
        ? COMPACTED_TOKENS + MESSAGE_TOKENS_PER_TURN * (turns.length - compacted.throughTurn)
        : MESSAGE_TOKENS_PER_TURN * turns.length;
      const parts = [...CONTEXT_PARTS.filter((p) => !p.deferred), { name: 'Messages', tokens: messages }, ...CONTEXT_PARTS.filter((p) => p.deferred)];
      return { sessionId: id, model: seeded.model, windowTokens: seeded.windowTokens, parts, measuredTaskId: turns.at(-1).id,
        nextTurnConversationTokens: messages, peakInputTokens: seeded.peakInputTokens };
    },

    sessionCost: ({ params }) => {
      const { turns, rows } = usageRows(params.id);
      const models = [...new Set(rows.map((r) => r.model))].map((model) => {
        const of = rows.filter((r) => r.model === model);
        return { model, kind: of[0].kind, steps: of.length, inputTokens: sum(of, 'inputTokens'), outputTokens: sum(of, 'outputTokens'),
          costUsd: cents(sum(of, 'costUsd')), wallMs: sum(of, 'wallMs') };
      });
      const local = rows.filter((r) => r.kind === 'local');
      return {
        sessionId: params.id,
        models,
        ...(d().sources[params.id] ? { sources: d().sources[params.id] } : {}),
        totals: { inputTokens: sum(rows, 'inputTokens'), outputTokens: sum(rows, 'outputTokens'), costUsd: cents(sum(rows, 'costUsd')), wallMs: sum(rows, 'wallMs') },
        claudeAvoided: { steps: local.length, inputTokens: sum(local, 'inputTokens'), outputTokens: sum(local, 'outputTokens'), estimatedUsd: 0 },
        turns: turns.map((t, i) => {
          const of = rows.filter((r) => r.taskId === t.id);
          return { turn: i + 1, taskId: t.id, costUsd: cents(sum(of, 'costUsd')), inputTokens: sum(of, 'inputTokens'), outputTokens: sum(of, 'outputTokens') };
        }),
      };
    },

    getSessionGoal: ({ params }) => ({ goal: goalOf(params.id) }),
    setSessionGoal: ({ params, body }) => {
      const id = params.id;
      for (const g of d().goals) {
        if (g.sessionId === id && g.state === 'active') Object.assign(g, { state: 'stopped', endedAt: now(), updatedAt: now() });
      }
      const goal = goalRecord(world, id, body, now(), session(id).turns);
      d().goals.push(goal);
      world.changed();
      const task = body.start === false ? null : nextTurn(id, `Keep working until this holds: ${goal.condition}`);
      return { goal: goalOf(id), taskId: task?.id ?? null };
    },
    stopSessionGoal: ({ params }) => {
      const goal = goalOf(params.id);
      if (goal?.state === 'active') {
        Object.assign(goal, { state: 'stopped', endedAt: now(), updatedAt: now() });
        world.changed();
      }
      return { goal };
    },

    listSessionLoops: ({ params }) => ({ loops: loopsOf(params.id) }),
    addSessionLoop: ({ params, body }) => {
      const loop = loopRecord(world, params.id, body.prompt, body.everySeconds, now(), body.expiresInDays ?? LOOP_DAYS);
      d().loops.push(loop);
      const task = body.now === false ? null : nextTurn(params.id, body.prompt);
      if (task) Object.assign(loop, { runs: 1, lastTaskId: task.id, lastFireAt: now() });
      world.changed();
      return { loop, taskId: task?.id ?? null };
    },
    stopSessionLoops: ({ params }) => {
      const stopped = loopsOf(params.id).filter((l) => l.state === 'active');
      for (const l of stopped) Object.assign(l, { state: 'stopped', endReason: 'stopped by you', endedAt: now() });
      world.changed();
      return { loops: stopped };
    },

    recapSession: ({ params, body }) => {
      const id = params.id;
      const since = body?.since ?? null;
      const turns = world.turns(id);
      const recent = turns.filter((t) => since === null || t.updatedAt > since);
      const last = turns.at(-1);
      if (recent.length === 0) return { recap: null, taskId: last.id, since };
      const state = last.state.replaceAll('_', ' ');
      const text = `${recent.length === 1 ? 'One turn' : `${recent.length} turns`} on ${last.branch}: turn ${turns.length} ` +
        `("${last.prompt.split('\n')[0]}") is ${state}${last.stateReason ? ` (${last.stateReason})` : ''}.`;
      return { recap: text.length > RECAP_MAX ? `${text.slice(0, RECAP_MAX - 1)}…` : text, taskId: last.id, since };
    },
    askSideQuestion: ({ params, body }) => {
      const s = session(params.id);
      const last = latest(params.id);
      const diffs = world.turns(params.id).flatMap((t) => [d().diffs[t.id] ?? '', ...world.data.artifacts
        .filter((a) => a.taskId === t.id && a.kind === 'diff').map((a) => (world.content(a.id) ?? '').toString('utf8'))]);
      const changed = [...new Set(diffs.flatMap((text) => [...text.matchAll(/^\+\+\+ (.+?)\t?$/gm)]
        .map((m) => unquoted(m[1])).filter((p) => p.startsWith('b/')).map((p) => p.slice(2))))];
      const answer = [
        `You asked: ${body.question}`,
        `"${s.title}" has ${s.turns} turn${s.turns === 1 ? '' : 's'} on ${s.branch}; the newest is ${last.state.replaceAll('_', ' ')}.`,
        changed.length > 0 ? `Changed so far: ${changed.join(', ')}.` : 'Nothing is changed yet.',
      ].join('\n');
      return { answer, taskId: last.id, working: !TERMINAL.has(last.state) };
    },
    compactSession: ({ params, body }) => {
      const id = params.id;
      mustBeIdle(id);
      const turns = world.turns(id);
      const summary = turns.map((t, i) => `Turn ${i + 1}: ${t.prompt.split('\n')[0]} (${t.state.replaceAll('_', ' ')})`).join('\n');
      const edit = {
        id: world.nextId('edit'), sessionId: id, kind: 'compact', afterTurn: 0, throughTurn: turns.length, code: false,
        conversation: 'summary', summary: body?.focus ? `Focus: ${body.focus}\n${summary}` : summary, focus: body?.focus ?? null,
        checkpointId: null, fromSessionId: null, by: 'owner', createdAt: now(),
      };
      d().edits.push(edit);
      world.changed();
      return edit;
    },

    setSessionModel: ({ params, body }) => meta(params.id, { model: body.model }),
    setSessionPreset: ({ params, body }) => {
      const known = new Set(['offline', 'claude_only', ...world.data.presets.map((p) => p.name)]);
      if (body.preset !== null && !known.has(body.preset)) throw fail.missing('preset', body.preset);
      return meta(params.id, { preset: body.preset });
    },
    setSessionFast: ({ params, body }) => meta(params.id, { fast: body.fast }),
    setSessionBypass: ({ params, body }) => meta(params.id, { bypass: body.on, bypassWeb: body.on && Boolean(body.web) }),
    setSessionRepo: ({ params, body }) => meta(params.id, { repo: repoOf(body.repo) }),
    addSessionDir: ({ params, body }) => {
      const repo = repoOf(body.dir);
      const dirs = session(params.id).dirs ?? [];
      return meta(params.id, { dirs: [...dirs.filter((x) => x !== repo), repo] });
    },


    requestPush: ({ params, body }) => {
      const task = world.task(params.id);
      if (!task.repo) throw fail.conflict('This task has no repo to push');
      const rule = pushRule(task.repo);
      if (rule === 'off') throw fail.conflict(`Pushing is off for ${task.repo}: its push rule is "off"`);
      const localBranch = task.branch;
      const branch = body?.branch ?? localBranch;
      const key = `${task.repo}:${branch}`;
      const turns = world.turns(world.sessionOf(task));
      const upTo = turns.findIndex((t) => t.id === task.id) + 1 || turns.length;
      const commit = commitOf(task.id, localBranch);
      const before = d().pushed[key] ?? null;
      if (before?.commit === commit) throw fail.conflict(`Nothing to push: origin/${branch} already has ${commit.slice(0, 7)}`);
      const auto = rule === 'auto';
      const approval = world.putApproval({
        id: world.nextId('approval'), taskId: task.id, chatId: null, action: 'push_remote', risk: 'medium',
        summary: `Push ${localBranch} to origin/${branch}`, status: auto ? 'approved' : 'pending', reason: null,
        decidedBy: auto ? 'rule' : null, decidedAt: auto ? now() : null, createdAt: now(),
      }, auto ? 'approval.decided' : 'approval.requested');
      d().pending ??= {};
      d().pending[approval.id] = { key, commit, turns: upTo };
      if (auto) recordPush(approval);
      world.changed();
      const commits = before ? Math.max(1, upTo - before.turns) : null;
      return {
        approvalId: approval.id, state: auto ? 'auto' : 'asked', remote: 'origin', url: `https://git.example.invalid/owner/${task.repo}.git`,
        localBranch, branch, commit, remoteCommit: before?.commit ?? null, commits,
        command: `git push origin ${localBranch}:${branch}`,
        summary: `${commits === null ? 'A new branch' : `${commits} commit${commits === 1 ? '' : 's'}`} for origin/${branch}`,
      };
    },

    onDecided: (approval) => {
      if (approval.action === 'push_remote') recordPush(approval);
    },
  };
}

// The user's input settings, set whole or in part by tests; the page's schema checks the result.
export function setInputSettings(world, schema, patch) {
  world.data.areas ??= {};
  const area = (world.data.areas['session-tools'] ??= seed(world, 'quiet'));
  const next = { ...DEFAULT_INPUT, ...area.input, ...patch };
  const parsed = schema ? schema.safeParse(next) : { success: true };
  if (!parsed.success) {
    const issue = parsed.error.issues[0];
    return `input settings: ${issue?.path?.join('.') ?? ''} ${issue?.message ?? 'invalid'}`.trim();
  }
  area.input = next;
  world.changed();
  return null;
}

export default { name: 'session-tools', seed, handlers };
