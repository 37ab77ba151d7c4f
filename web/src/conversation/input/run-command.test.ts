import { describe, expect, it, vi } from 'vitest';
import type { Task } from '../../api/records/task';
import { bypass_state, goal_prompt, pull_request_chip, rewound_text, saved_note_text, should_recap_on_return } from './command-texts';
import { parse_slash_command } from './parse-command';
import { run_slash_command, type CommandContext, type CommandStore, type ExportTarget } from './run-command';

const task = (over: Partial<Task> = {}) =>
  ({ id: 't2', sessionId: 's1', repo: 'web', state: 'in_progress', pullRequest: null, ...over }) as Task;

const session = { id: 's1', title: 'Tidy the tests', repo: 'web', model: null, preset: null, fast: false, bypass: false, bypassWeb: false, dirs: [] };
const goal = {
  condition: 'all green', check: 'npm test', checkOnly: false, state: 'active', turnsUsed: 2, maxTurns: 10, lastVerdict: 'two failing',
};
const loop = { prompt: 'sync', everySeconds: 7200, state: 'active', runs: 1, nextAt: '2026-01-01T10:00:00Z', endReason: null };
const setup = {
  repo: 'web',
  safeMode: true,
  permissions: {
    deny: [{ rule: 'Bash(rm:*)', source: 'managed' }],
    ask: [],
    allow: [{ rule: 'Read', source: 'user' }, { rule: 'Bash(npm test)', source: 'local' }],
    defaultMode: null,
  },
  hooks: [{ event: 'PreToolUse', matcher: 'Bash', type: 'command', detail: 'lint.sh', source: 'project' }],
  agents: [{ name: 'tester', description: 'Runs tests', scope: 'project', model: null, tools: ['Bash', 'Read'] }],
  skills: [],
  commands: [],
  problems: ['.claude/settings.json: bad JSON'],
};
const DIFF = [
  'diff --git a/old name.ts b/new name.ts',
  'rename from old name.ts',
  'rename to new name.ts',
  'diff --git a/a.ts b/a.ts',
  '--- a/a.ts',
  '+++ b/a.ts',
  '@@ -1,2 +1,2 @@',
  '-x',
  '+y',
  '+z',
].join('\n');

function fake(over: Record<string, (...a: never[]) => unknown> = {}) {
  const impl: Record<string, (...a: never[]) => unknown> = {
    getState: () => ({ tasks: [task(), task({ id: 't9' })] }),
    getSession: () => ({ session, turns: [] }),
    setSessionModel: () => ({ ...session, model: 'claude:opus' }),
    setSessionPreset: () => ({ ...session, preset: 'offline' }),
    setSessionFast: (_id: never, fast: never) => ({ ...session, fast }),
    setSessionRepo: (_id: never, repo: never) => ({ ...session, repo }),
    addSessionDir: () => ({ ...session, dirs: ['api', 'docs'] }),
    setSessionBypass: () => undefined,
    recapSession: () => ({ recap: null }),
    compactSession: () => ({ throughTurn: 3, summary: 'one\ntwo' }),
    askSideQuestion: () => ({ answer: 'It is\nfine' }),
    sessionGoal: () => ({ goal }),
    stopSessionGoal: () => ({ goal: { ...goal, state: 'stopped', check: null, lastVerdict: null } }),
    setSessionGoal: () => ({ goal, taskId: null }),
    createTask: () => task({ id: 'n1', sessionId: null as never }),
    sessionLoops: () => ({ loops: [loop, { ...loop, state: 'stopped' }] }),
    stopSessionLoops: () => ({ loops: [] }),
    addSessionLoop: () => ({ loop, taskId: 't9' }),
    taskLiveDiff: () => ({ live: true, diff: DIFF, error: null }),
    requestPush: () => ({
      approvalId: 'ap1', state: 'asked', remote: 'origin', url: 'git@x:y.git', localBranch: 'vantrel/t1', branch: 'feat',
      commit: 'abcdef123456', remoteCommit: '0123456789', commits: 1, command: 'git push origin vantrel/t1:feat', summary: '',
    }),
    claudeSetup: () => setup,
    listMcpServers: () => ({
      servers: [
        { name: 'files', origin: 'vantrel', transport: 'stdio', target: 'mcp-files', enabled: true, note: null },
        { name: 'web', origin: 'mcp.json', transport: 'http', target: 'http://x', enabled: false, note: 'needs login' },
      ],
    }),
    listSessions: () => ({ sessions: Array.from({ length: 15 }, (_, i) => ({ id: `s${i}` })) }),
    sessionContext: () => ({
      model: 'claude:opus', windowTokens: 200000, nextTurnConversationTokens: 1200, peakInputTokens: null,
      parts: [
        { name: 'System', tokens: 20000 },
        { name: 'Tools', tokens: 10000, count: 12 },
        { name: 'MCP web', tokens: 3000, count: 4, deferred: true },
      ],
    }),
    sessionCost: () => ({
      totals: { inputTokens: 1500, outputTokens: 300, costUsd: 0.42 },
      models: [{ model: 'claude:opus', inputTokens: 1500, outputTokens: 300, costUsd: 0.42 }],
      turns: [{ turn: 1, inputTokens: 1500, outputTokens: 300, costUsd: 0.42 }],
      sources: [{ kind: 'mcp', name: 'web', calls: 1, tokens: 800 }],
    }),
    ...over,
  };
  const calls: [string, unknown[]][] = [];
  const recorded = Object.fromEntries(
    Object.entries(impl).map(([name, fn]) => [
      name,
      vi.fn(async (...args: never[]) => {
        calls.push([name, args]);
        return fn(...args);
      }),
    ]),
  );
  // The store's own actions beside the client's operations, as the store has them.
  const { getState: _, createTask, setSessionGoal, addSessionLoop, setSessionBypass, ...api } = recorded;
  const store = { getState: impl.getState, createTask, setSessionGoal, addSessionLoop, setSessionBypass, api };
  return { store: store as unknown as CommandStore, calls };
}

async function run(text: string, opts: Partial<CommandContext> & { over?: Record<string, (...a: never[]) => unknown> } = {}) {
  const [, name = '', args = ''] = /^\/(\S+)\s*([\s\S]*)$/.exec(text)!;
  const { store, calls } = fake(opts.over);
  const ctx: CommandContext = { store, session: task(), repo: 'web', mode: 'auto_edit', ...opts };
  const result = await run_slash_command(parse_slash_command(name, args)!, ctx);
  return { result, calls: calls.map(([n, a]) => [n, ...a]) };
}

const note = (text: string) => ({ kind: 'note', text });

describe('run_slash_command', () => {
  it.each([
    ['/model', [['getSession', 's1']], note("Model: routing's choice. /model <ref> switches it (claude:haiku, endpoint:model…); /model default goes back")],
    ['/model opus', [['setSessionModel', 's1', 'opus']], note('The next turns code with claude:opus')],
    ['/model Default', [['setSessionModel', 's1', null]], note('The next turns code with claude:opus')],
    ['/preset Local Only', [['setSessionPreset', 's1', 'offline']], note('Preset for the next turns: offline')],
    ['/preset', [['getSession', 's1']], note('Preset: the one in use (no override)')],
    ['/recap', [['recapSession', 's1', {}]], note('Nothing happened in this session meanwhile.')],
    ['/fast', [['getSession', 's1'], ['setSessionFast', 's1', true]], note("Fast mode ON: a Claude coder runs in fast mode; a local coder uses its role's `fast` model")],
    ['/fast off', [['getSession', 's1'], ['setSessionFast', 's1', false]], note('Fast mode OFF')],
    ['/cd api', [['setSessionRepo', 's1', 'api']], note("This session now works in api; the conversation goes on, and the next turn starts from that repo's own work.")],
    ['/cd', [['getSession', 's1']], note('This session works in web. /cd <repo or path> moves it to another configured repo.')],
    ['/add-dir docs', [['addSessionDir', 's1', 'docs']], note('Coders in this session can now work in docs too; its changes get their own checks, review and approval. Added: api, docs.')],
    ['/add-dir', [['getSession', 's1']], note("Repos this session's coders also work in: none. /add-dir <repo or path> adds one.")],
    ['/permissions bypass yes', [], note('Choose "Bypass permissions" in the mode menu to turn it on: it asks you to confirm the warning first.')],
    ['/permissions bypass', [['getSession', 's1']], note('Bypass permissions is off: the agent pauses at each permission ask.')],
    ['/permissions bypass off', [['setSessionBypass', 's1', false]], note('Bypass permissions is off: the agent pauses at each permission ask.')],
    ['/btw', [], note("/btw <question> asks about the session's work without steering the agent; the answer stays out of the conversation.")],
    ['/btw why?', [['askSideQuestion', 's1', { question: 'why?' }]], { kind: 'panel', title: 'Side question: why?', lines: ['It is', 'fine'] }],
    ['/compact tests', [['compactSession', 's1', { focus: 'tests' }]], { kind: 'panel', title: 'Compacted through turn 3; the next turn starts from this summary', lines: ['one', 'two'] }],
    ['/goal', [['sessionGoal', 's1']], note('Goal (working on it, 2/10 turns): all green [check: npm test] · two failing')],
    ['/goal stop', [['stopSessionGoal', 's1']], note('Goal (stopped, 2/10 turns): all green')],
    ['/goal --check "npm test" all green', [['setSessionGoal', 's1', { condition: 'all green', check: 'npm test' }]], note('Goal (working on it, 2/10 turns): all green [check: npm test] · two failing')],
    ['/loop stop', [['stopSessionLoops', 's1']], note('No loop to stop')],
    ['/loop every 2h sync', [['addSessionLoop', 's1', { prompt: 'sync', everySeconds: 7200 }]], { kind: 'open', taskId: 't9' }],
    ['/loop 30s ping', [], note('The shortest /loop interval is one minute')],
    ['/loop 8d ping', [], note('The longest /loop interval is one week')],
    ['/loop 5m', [], note('Name what to run: /loop 5m <prompt>')],
    ['/clear', [], { kind: 'clear' }],
  ])('%s', async (text, calls, result) => {
    const got = await run(text);
    expect(got.calls).toEqual(calls);
    expect(got.result).toEqual(result);
  });

  it('answers every session command without a session with the same note', async () => {
    for (const text of ['/cost', '/context', '/diff', '/model', '/loop 5m x', '/export', '/rewind']) {
      const got = await run(text, { session: null });
      expect(got.result).toEqual(note('Open a session first: this command works on its conversation'));
      expect(got.calls).toEqual([]);
    }
  });

  it('shows the goal line of no goal without a session, and starts a goal as a new task', async () => {
    expect((await run('/goal', { session: null })).result.kind).toBe('note');
    const got = await run('/goal --check make', { session: null, mode: 'plan' });
    expect(got.calls).toEqual([
      ['createTask', { prompt: goal_prompt(null, 'make'), checks: ['make'], repo: 'web', mode: 'plan' }],
      ['setSessionGoal', 'n1', { check: 'make', start: false }],
    ]);
    expect(got.result).toEqual({ kind: 'open', taskId: 'n1' });
    expect(goal_prompt(null, 'make')).toBe(
      'Work toward this goal, turn after turn, until it holds: `make` exits 0\n\nVantrel runs `make` in the sandbox when you finish; it must exit 0.',
    );
  });

  it('offers the first 12 sessions to resume', async () => {
    const got = await run('/resume', { session: null });
    expect(got.result.kind === 'sessions' && got.result.sessions.length).toBe(12);
  });

  it.each([
    ['in_progress', null, false],
    ['done', null, true],
    ['awaiting_approval', null, true],
    ['shipping', null, false],
    ['shipping', { number: 4 }, true],
  ])('rewind on a %s task with pull request %j opens the chooser: %s', async (state, pr, opens) => {
    const got = await run('/rewind', { session: task({ state: state as Task['state'], pullRequest: pr as never }) });
    expect(got.result).toEqual(opens ? { kind: 'rewind' } : note('Stop the agent first: a session rewinds between turns'));
  });

  it('lists the changes of the live diff', async () => {
    const got = await run('/diff');
    expect(got.calls).toEqual([['taskLiveDiff', 't2']]);
    expect(got.result).toEqual({
      kind: 'panel',
      title: 'Changes',
      lines: [
        'Changes so far (live: the agent is working on them):',
        '  renamed  new name.ts  +0 -0',
        '  modified a.ts  +2 -1',
        '  2 files, +2 -1',
      ],
    });
    const failed = await run('/diff', { over: { taskLiveDiff: () => ({ live: false, diff: '', error: 'gone' }) } });
    expect(failed.result).toMatchObject({ lines: ['Changes (as the last round left them):', '  Could not read the sandbox: gone'] });
  });

  it('says what a push waits for', async () => {
    const got = await run('/push feat');
    expect(got.calls).toEqual([['requestPush', 't2', { branch: 'feat' }]]);
    expect(got.result).toEqual(
      note(
        [
          'Push vantrel/t1 to origin/feat: git@x:y.git',
          'Commits: 0123456..abcdef1, 1 commit',
          'Runs: git push origin vantrel/t1:feat',
          'Waiting for your approval (card ap1): approve it in the app, or run: vantrel approve ap1',
        ].join('\n'),
      ),
    );
  });

  it('lists the loops that are active', async () => {
    const got = await run('/loop');
    expect(got.result).toMatchObject({ kind: 'panel', title: 'Loops' });
    const lines = (got.result as { lines: string[] }).lines;
    expect(lines).toHaveLength(2);
    expect(lines[0]).toMatch(/^Every 2h: sync \(next .+, 1 run\)$/);
    expect(lines[1]).toBe('Stop with /loop stop.');
  });

  it('draws the context window as bars', async () => {
    const got = await run('/context');
    expect(got.result).toEqual({
      kind: 'panel',
      title: 'Context · claude:opus · 200k token window',
      lines: [
        `System      ${'██'}${'░'.repeat(18)} 20k 10%`,
        `Tools (12)  ${'█'}${'░'.repeat(19)} 10k 5%`,
        `Free        ${'█'.repeat(17)}${'░'.repeat(3)} 170k 85%`,
        'MCP web · 4 tools, 3.0k tokens if loaded',
        'The next turn starts with 1.2k tokens of conversation.',
      ],
    });
  });

  it('reads the cost by model, turn and source', async () => {
    const got = await run('/cost');
    expect(got.result).toEqual({
      kind: 'panel',
      title: 'Cost',
      lines: [
        'This session: $0.42 · 1.5k in / 300 out',
        '  claude:opus: $0.42 · 1.8k tokens',
        '  Turn 1: $0.42 · 1.8k tokens',
        'By source (a skill or MCP server: what it put into the context):',
        '  MCP server web: 800 tokens · 1 use',
      ],
    });
  });

  it('names the repo asked for when the setup reply leaves it empty', async () => {
    const got = await run('/hooks', { over: { claudeSetup: () => ({ ...setup, repo: '', hooks: [], safeMode: false, problems: [] }) } });
    expect(got.result).toEqual({ kind: 'panel', title: 'Hooks', lines: ['No hooks for web.'] });
  });

  it('shows the repo setup panels', async () => {
    expect((await run('/permissions')).result).toEqual({
      kind: 'panel',
      title: 'Permissions',
      lines: [
        'Permission rules for web (deny wins over ask, ask over allow):',
        'Deny (1)',
        '  Bash(rm:*)  · managed settings',
        'Ask (0)',
        '  none',
        'Allow (2)',
        '  Read  · ~/.claude/settings.json',
        '  Bash(npm test)  · .claude/settings.local.json',
        'Default mode: not set',
        'Safe mode is on: hooks, skills, subagents and custom commands are off.',
        '! .claude/settings.json: bad JSON',
      ],
    });
    expect((await run('/hooks')).result).toMatchObject({
      lines: ['Hooks for web (1):', '  PreToolUse [Bash]  command  lint.sh  · .claude/settings.json', expect.any(String), expect.any(String)],
    });
    expect((await run('/agents')).result).toMatchObject({
      title: 'Subagents',
      lines: [
        'Subagents for web (1):',
        '  tester  · project  model: inherit  tools: Bash, Read  — Runs tests',
        'To add or change one, ask the agent to, or edit .claude/agents/ (this repo) or ~/.claude/agents/ (all your repos).',
        'Safe mode is on: hooks, skills, subagents and custom commands are off.',
      ],
    });
    expect((await run('/mcp')).result).toEqual({
      kind: 'panel',
      title: 'MCP servers',
      lines: [
        'MCP servers for web (2):',
        '  ✓ files  stdio  mcp-files  · attached with Vantrel',
        "  ✗ web  http  http://x  · .mcp.json (approved in Claude Code's settings) (needs login)",
      ],
    });
  });

  describe('export', () => {
    const target = (copy: ExportTarget['copy']) => {
      const downloads: [string, string][] = [];
      return { downloads, exporter: { copy, download: (name: string, text: string) => void downloads.push([name, text]) } };
    };

    it.each([
      ['/export notes.txt', true, [['notes.txt', '# Tidy the tests (web, session s1)\n']], 'Exported the conversation as notes.txt'],
      ['/export', false, [['vantrel-s1.txt', '# Tidy the tests (web, session s1)\n']], 'Exported the conversation as vantrel-s1.txt'],
      ['/export', true, [], 'Copied the conversation to the clipboard'],
      ['/export ../up.txt', true, [], 'Name a plain file to export to, like notes.txt: no folders'],
      ['/export dir/a.txt', true, [], 'Name a plain file to export to, like notes.txt: no folders'],
    ])('%s (clipboard %s)', async (text, clipboard, downloads, said) => {
      const t = target(clipboard ? async () => {} : null);
      const got = await run(text, { exporter: t.exporter });
      expect(t.downloads).toEqual(downloads);
      expect(got.result).toEqual(note(said));
    });

    it('downloads when the clipboard refuses', async () => {
      const t = target(async () => Promise.reject(new Error('denied')));
      expect((await run('/export', { exporter: t.exporter })).result).toEqual(note('Exported the conversation as vantrel-s1.txt'));
    });
  });
});

describe('result texts', () => {
  it.each([
    [{ number: 3, state: 'open', draft: true, ci: 'pending' }, 'PR #3 draft · checks running', 'info'],
    [{ number: 3, state: 'open', draft: false, ci: 'failure' }, 'PR #3 open · checks failing', 'danger'],
    [{ number: 3, state: 'open', draft: false, ci: 'success' }, 'PR #3 open · checks passed', 'success'],
    [{ number: 3, state: 'merged', draft: false, ci: 'failure' }, 'PR #3 merged · checks failing', 'success'],
    [{ number: 3, state: 'closed', draft: false, ci: 'unknown' }, 'PR #3 closed · no checks', 'neutral'],
  ] as const)('pull request chip %j', (pr, text, tone) => expect(pull_request_chip(pr)).toEqual({ text, tone }));

  const base = { enabled: undefined, leftAt: 0, now: 180_000, turns: 3, newestTurnUpdatedAt: 1, lastRecapAt: null };
  it.each([
    ['away long enough with news', {}, true],
    ['recaps turned off', { enabled: false }, false],
    ['away too briefly', { now: 179_999 }, false],
    ['too few turns', { turns: 2 }, false],
    ['nothing new since leaving', { newestTurnUpdatedAt: 0 }, false],
    ['already recapped since', { lastRecapAt: 5 }, false],
    ['recapped before leaving', { leftAt: 10, now: 180_010, newestTurnUpdatedAt: 11, lastRecapAt: 5 }, true],
  ])('recap on return: %s', (_n, over, want) => expect(should_recap_on_return({ ...base, ...over })).toBe(want));

  it('says where notes, rewinds and bypass went', () => {
    expect(saved_note_text('web')).toBe("Saved to web's knowledge (.vantrel/knowledge)");
    expect(saved_note_text(null)).toBe('Saved to your knowledge');
    expect(rewound_text('summarize', 'Turn 2', true)).toBe(
      'Rewound the conversation, summarized, to "Turn 2"; a revert commit on the branch waits for your approval; your next message continues from there',
    );
    expect(bypass_state(true, true)).toBe(
      'Bypass permissions is ON, with every public website allowed. In-sandbox asks are allowed without pausing; approvals for anything leaving the sandbox still apply. `/permissions bypass off` turns it off.',
    );
  });
});
