// What the session view's panels read beyond the thread: a session's
// checkpoints, rewinds and forks, a task's terminal, its sandbox browser and
// previews, the project's cost, the schedules, and the fix
// of a review finding. The demo world carries the richer records; the quiet
// world answers from its tasks alone.
import { newTask } from '../operations.mjs';
import { TERMINAL, sha256 } from '../world.mjs';
import { fail } from './fail.mjs';

// A tiny grey JPEG, enough for a picture to be drawn.
const FRAME =
  '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAAQABABAREA/8QAFQABAQAAAAAAAAAAAAAAAAAAAAf/xAAUEAEAAAAAAAAAAAAAAAAAAAAA/9oACAEBAAA/AKp//9k=';
const COMMAND_TIMEOUT = 'sleep';
const CUT_AFTER = 'yes';

const MINUTE = 60_000;
// A working run's diff gains a hunk per beat; past this many it stops growing.
const LIVE_HUNKS_MAX = 12;

// The diff of a run under way: one hunk for every beat since its work began.
export function growingDiff(task, hunks) {
  const file = task.repo ? 'src/index.ts' : 'notes.md';
  const parts = [`--- a/${file}`, `+++ b/${file}`];
  for (let i = 0; i < hunks; i += 1) {
    const at = i * 10 + 1;
    parts.push(`@@ -${at},1 +${at},2 @@`, ` // part ${i + 1}`, `+// step ${i + 1} of ${task.title}`);
  }
  return `${parts.join('\n')}\n`;
}

function seedTask(world, id, fields) {
  const at = new Date(Date.parse(world.now()) - 20 * MINUTE).toISOString();
  const task = {
    id, title: fields.prompt, prompt: fields.prompt, repo: 'web', kind: 'code', source: 'manual', state: 'done', stateReason: null,
    priority: 2, checks: [], branch: `vantrel/${id}`, ticket: null, pullRequest: null, mode: 'auto_edit', reviewOf: null,
    base: null, labels: [], pausedAt: null, workerId: null, createdAt: at, updatedAt: at, ...fields,
  };
  world.data.tasks.push(task);
  return task;
}

function seedArtifact(world, taskId, kind, name, mediaType, text) {
  const bytes = Buffer.from(text);
  const id = `${taskId}-${name.replace(/[^a-z0-9]+/gi, '-')}`;
  world.data.artifacts.push({ id, taskId, stepId: null, kind, name, mediaType, sha256: sha256(bytes), size: bytes.length, createdAt: world.now(), description: name });
  world.data.contents[id] = bytes.toString('base64');
}

// The panels' own demo tasks: a review of a pull request with findings, an
// answer with files, a task that needs a project folder, one paused at its budget.
function seedPanels(world) {
  const review = seedTask(world, 'demo-pr-review', {
    prompt: 'Review pull request #42: the new checkout form',
    reviewOf: { repo: 'web', number: 42, url: 'https://github.com/example/web/pull/42', headSha: 'c'.repeat(40) },
  });
  seedArtifact(world, review.id, 'review', 'review.json', 'application/json', JSON.stringify({
    verdict: 'request_changes',
    summary: 'Two likely bugs in the form’s validation.',
    comments: [
      { file: 'src/checkout/form.ts', line: 41, comment: 'The postcode check accepts an empty string.' },
      { file: 'src/checkout/submit.ts', line: 12, comment: 'A failed request leaves the button disabled.' },
    ],
  }));
  const answer = seedTask(world, 'demo-answer', { prompt: 'What does the refund policy say about gift cards?', repo: '', kind: 'general', mode: 'ask' });
  seedArtifact(world, answer.id, 'walkthrough', 'walkthrough.md', 'text/markdown', '# Gift cards\n\nGift cards are **not refundable**; the policy lets a card be moved to another account once.\n');
  seedArtifact(world, answer.id, 'deliverable', 'refund-summary.md', 'text/markdown', '# Refund summary\n');
  seedTask(world, 'demo-needs-folder', { prompt: 'Set up a landing page for the new shop', repo: '', state: 'blocked_on_user', stateReason: 'Pick a project folder' });
  seedTask(world, 'demo-budget', { prompt: 'Rewrite the search ranking', state: 'blocked_on_user', stateReason: 'Budget reached: $2.00 of $2.00' });
}

function seed(world, kind) {
  // livePanels: the agent's live runs add context, a sub-agent and a browser call (the other worlds keep the short script)
  const d = { previews: {}, browserSeq: {}, terminals: {}, schedules: [], livePanels: kind === 'demo' };
  if (kind !== 'demo') return d;
  seedPanels(world);
  d.schedules = [
    { name: 'Nightly dependency check', cron: '0 2 * * *', repo: 'web', prompt: 'Check for outdated dependencies', playbook: null, areas: [], nextAt: world.now(), lastFireAt: null, lastTaskId: null },
    { name: 'Weekly report', cron: '30 9 * * 1-5', repo: 'api', prompt: 'Summarise the week', playbook: null, areas: [], nextAt: null, lastFireAt: null, lastTaskId: null },
  ];
  return d;
}

function handlers({ world, agent, data, now }) {
  const d = () => data('session-panels');
  const checkpoints = (sessionId) => {
    const turns = world.turns(sessionId);
    const points = [];
    for (const t of turns) {
      const turn = t.turn ?? 1;
      points.push({ id: `cp-${t.id}-start`, sessionId, turn, taskId: t.id, kind: 'turn_start', label: `Before turn ${turn}: ${t.title}`, snapshot: turn === 1 ? `snap-${t.id}` : '', deliveredAfter: turn < turns.length && turns.slice(turn).some((x) => x.pullRequest), createdAt: t.createdAt });
      points.push({ id: `cp-${t.id}-msg`, sessionId, turn, taskId: t.id, kind: 'message', label: `Your message: ${t.prompt.slice(0, 40)}`, snapshot: `snap-${t.id}-m`, createdAt: t.updatedAt });
    }
    return points;
  };
  const edit = (sessionId, point, restore) => ({
    id: world.nextId('edit'), sessionId, kind: 'rewind', afterTurn: point.turn - 1, throughTurn: world.turns(sessionId).length,
    code: restore === 'code' || restore === 'both', conversation: restore === 'code' ? 'keep' : restore === 'summarize' ? 'summary' : 'drop',
    summary: null, focus: null, checkpointId: point.id, fromSessionId: null, by: 'owner', createdAt: now(),
  });
  // an unknown point stands for the session's start
  const point = (sessionId, id) => {
    const all = checkpoints(sessionId);
    return all.find((c) => c.id === id) ?? all[0];
  };
  const view = (source, task, seq, over = {}) => ({
    source, seq, active: true, url: 'http://localhost:5173/', title: 'Storefront', actions: [{ at: now(), text: 'Opened http://localhost:5173/' }],
    frame: { mediaType: 'image/jpeg', data: FRAME, width: 16, height: 16 }, axe: [], error: null, waiting: null, updatedAt: now(), ...over,
  });

  return {
    sessionHistory: ({ params }) => {
      world.session(params.id);
      return { checkpoints: checkpoints(params.id), edits: [] };
    },
    rewindSession: ({ params, body }) => {
      world.session(params.id);
      const p = point(params.id, body.checkpointId);
      if (p.kind === 'message') throw fail.conflict('A message point can only be forked');
      return { edit: edit(params.id, p, body.restore), prompt: world.task(p.taskId).prompt, revertTaskId: null };
    },
    forkSession: ({ params, body }) => {
      const p = point(params.id, body.checkpointId);
      const from = world.task(p?.taskId ?? params.id);
      const task = world.addTask(newTask(world, { prompt: body.prompt, repo: from.repo, kind: from.kind, mode: body.mode }));
      agent.start(task);
      return task;
    },
    // Answers over the prompt tools' own live diff: the same seeded and finished
    // diffs, and a diff that grows while a run works.
    taskLiveDiff: ({ params }) => {
      const task = world.task(params.id);
      const run = world.data.runs[task.id];
      const live = !TERMINAL.has(task.state) && Boolean(run?.slot) && !run.paused;
      const seeded = data('session-tools').diffs?.[task.id];
      const artifact = world.data.artifacts.filter((a) => a.taskId === task.id && a.kind === 'diff').at(-1);
      const started = run && !run.instant ? run.stage - agent.beatsOf(task, run).indexOf('work') : 0;
      if (seeded === undefined && !artifact && started > 0 && !TERMINAL.has(task.state)) {
        return { live, diff: growingDiff(task, Math.min(started, LIVE_HUNKS_MAX)), at: now(), error: null };
      }
      const diff = seeded ?? (artifact ? (world.content(artifact.id) ?? Buffer.alloc(0)).toString('utf8') : '');
      return { live, diff, at: now(), error: null };
    },
    taskTerminal: ({ params }) => {
      const task = world.task(params.id);
      const working = !TERMINAL.has(task.state) && task.state !== 'awaiting_approval' && task.state !== 'blocked_on_user';
      if (working) return { mode: 'read_only', reason: 'The agent is working in this sandbox', sandbox: 'round', warning: '' };
      return {
        mode: 'writable',
        reason: TERMINAL.has(task.state) ? 'A terminal sandbox seeded with the task’s work.' : 'The round’s sandbox, while the task waits.',
        sandbox: TERMINAL.has(task.state) ? 'terminal' : 'round',
        warning: 'Commands you run here change the sandbox the agent works in.',
      };
    },
    runTerminalCommand: ({ params, body }) => {
      world.task(params.id);
      const command = body.command;
      if (command.startsWith(COMMAND_TIMEOUT)) return { command, exitCode: 124, output: '', truncated: false, timedOut: true, sandbox: 'terminal', note: null };
      if (command.startsWith(CUT_AFTER)) return { command, exitCode: 0, output: 'y\n'.repeat(20), truncated: true, timedOut: false, sandbox: 'terminal', note: null };
      // the same answers the composer's terminal gives, plus a timeout and a cut
      const output = command.startsWith('ls') ? 'README.md\npackage.json\nsrc\n' : command.startsWith('fail') ? '' : `ran: ${command}\n`;
      return { command, exitCode: command.startsWith('fail') ? 1 : 0, output, truncated: false, timedOut: false, sandbox: 'terminal', note: null };
    },
    taskBrowser: ({ params }) => {
      const task = world.task(params.id);
      const live = !TERMINAL.has(task.state);
      const seq = (d().browserSeq[task.id] = (d().browserSeq[task.id] ?? 0) + 1);
      const preview = d().previews[task.id];
      return {
        live,
        agent: live && task.repo ? view('agent', task, seq, { frame: seq % 2 === 0 ? null : view('agent', task, seq).frame }) : null,
        preview: preview ? view('preview', task, seq, { url: `http://localhost:${preview.port}${preview.path}`, title: 'Preview' }) : null,
        ports: live && task.repo ? [5173] : [],
        error: null,
      };
    },
    openTaskPreview: ({ params, body }) => {
      const task = world.task(params.id);
      d().previews[task.id] = { port: body.port, path: body.path ?? '/' };
      world.changed();
      return { live: true, agent: null, preview: view('preview', task, 1, { url: `http://localhost:${body.port}${body.path ?? '/'}` }), ports: [body.port], error: null };
    },
    closeTaskPreview: ({ params }) => {
      const closed = Boolean(d().previews[params.id]);
      delete d().previews[params.id];
      world.changed();
      return { closed };
    },
    listSchedules: () => ({ schedules: d().schedules }),
    getProjectCost: ({ query }) => {
      const mine = world.data.tasks.filter((t) => t.repo === query.repo).map((t) => t.id);
      const steps = world.data.steps.filter((s) => mine.includes(s.taskId));
      const totals = steps.reduce(
        (n, s) => ({ inputTokens: n.inputTokens + (s.inputTokens ?? 0), outputTokens: n.outputTokens + (s.outputTokens ?? 0), costUsd: n.costUsd + (s.costUsd ?? 0), wallMs: n.wallMs }),
        { inputTokens: 0, outputTokens: 0, costUsd: 0, wallMs: 0 },
      );
      return { repo: query.repo, models: [], totals };
    },
    fixFinding: ({ params }) => {
      const review = world.task(params.id);
      const of = review.reviewOf ? ` of the review of PR #${review.reviewOf.number}` : '';
      const task = world.addTask(newTask(world, { prompt: `Fix finding ${Number(params.index) + 1}${of}`, repo: review.repo }));
      agent.start(task);
      return task;
    },
  };
}

export default { name: 'session-panels', seed, handlers };
