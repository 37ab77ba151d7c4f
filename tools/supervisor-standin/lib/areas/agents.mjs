// Mission control's world ("agents"): tasks in every display status with steps
// of each stage, routing decisions with a move, subagents, Claude windows, the
// model servers' slots (users change every beat) and a role table with every
// option kind. The role table is the composer's, so both areas change one table.
const ago = (minutes) => new Date(Date.now() - minutes * 60_000).toISOString();
const later = (minutes) => new Date(Date.now() + minutes * 60_000).toISOString();

function task(world, over) {
  const id = world.nextId('task');
  return {
    id, title: 'Task', prompt: over.title ?? '', repo: 'api', kind: 'code', source: 'manual', state: 'in_progress', stateReason: null,
    priority: 2, checks: [], branch: `vantrel/${id}`, ticket: null, pullRequest: null, mode: 'auto_edit', reviewOf: null, base: null,
    labels: [], pausedAt: null, workerId: null, createdAt: ago(80), updatedAt: ago(1), ...over,
  };
}

function step(world, taskId, over) {
  return {
    id: world.nextId('step'), taskId, kind: 'agent', role: 'coder', model: 'local:qwen2.5-coder', state: 'succeeded', inputTokens: 1200,
    outputTokens: 300, costUsd: 0, sessionId: null, startedAt: ago(60), endedAt: ago(55), error: null, parentStepId: null, tier: 'T2', ...over,
  };
}

const QUEUED = new Set(['inbox', 'waiting_for_window']);

const progress = (world, taskId, stepId, message) => world.emit('step.progress', { taskId, stepId, message });

function seedTasks(world) {
  const add = (over) => {
    const t = task(world, over);
    world.data.tasks.unshift(t);
    return t;
  };
  // A task through triage, planning on Claude, two failed rounds on qwen and a third on mistral with subagents.
  const search = add({ title: 'Add search to the order list', repo: 'api', createdAt: ago(78), turn: 1 });
  const put = (over) => world.putStep(step(world, search.id, over));
  put({ kind: 'triage', role: 'triage', model: 'local:llama3.2', startedAt: ago(77), endedAt: ago(76), tier: 'T0' });
  put({ kind: 'agent', role: 'planner', model: 'claude', startedAt: ago(76), endedAt: ago(72), costUsd: 0.18, tier: null });
  put({ role: 'coder', state: 'failed', startedAt: ago(72), endedAt: ago(64), error: 'two tests still fail' });
  put({ kind: 'gates', role: null, model: null, startedAt: ago(64), endedAt: ago(63), state: 'failed', tier: null });
  put({ role: 'coder', state: 'failed', startedAt: ago(63), endedAt: ago(52), error: 'the sort test still fails' });
  const third = put({ role: 'coder', model: 'lab:mistral-small', state: 'running', startedAt: ago(50), endedAt: null, tier: 'T3' });
  const sub1 = put({ role: 'coder', model: 'local:llama3.2', parentStepId: third.id, startedAt: ago(30), endedAt: ago(20), tier: 'T1' });
  put({ role: 'coder', model: 'local:llama3.2', parentStepId: third.id, state: 'running', startedAt: ago(12), endedAt: null, tier: 'T1' });
  void sub1;
  world.emit('routing.decision', { taskId: search.id, role: 'planner', ref: 'claude', label: 'Claude', kind: 'start', reason: 'the preset plans on Claude',
    order: ['claude'], from: null, text: 'Planner on Claude' });
  world.emit('routing.decision', { taskId: search.id, role: 'coder', ref: 'local:qwen2.5-coder', label: 'qwen2.5-coder', kind: 'start',
    reason: 'strongest free coder', order: ['local:qwen2.5-coder', 'lab:mistral-small', 'claude'], from: null, text: 'Coder on qwen2.5-coder' });
  world.emit('routing.decision', { taskId: search.id, role: 'coder', ref: 'lab:mistral-small', label: 'mistral-small', kind: 'fallback',
    reason: 'failed twice', order: ['local:qwen2.5-coder', 'lab:mistral-small', 'claude'], from: 'local:qwen2.5-coder', text: 'Moved to mistral-small' });
  progress(world, search.id, third.id, { type: 'started', model: 'lab:mistral-small', maxTurns: 40 });
  progress(world, search.id, third.id, { type: 'assistant', turn: 3, text: 'The sort key was compared as text; switching it to the numeric total.' });
  progress(world, search.id, third.id, { type: 'tool_call', turn: 4, id: 'call-1', name: 'read_file', args: '{"path":"src/orders/search.ts"}' });
  progress(world, search.id, third.id, { type: 'tool_result', turn: 4, id: 'call-1', name: 'read_file', ok: true, preview: '120 lines' });
  progress(world, search.id, third.id, { type: 'tool_call', turn: 5, id: 'call-2', name: 'edit_file', args: '{"path":"src/orders/search.ts"}' });
  progress(world, search.id, third.id, { type: 'tool_result', turn: 5, id: 'call-2', name: 'edit_file', ok: true, preview: 'edited' });
  progress(world, search.id, third.id, { type: 'tool_call', turn: 6, id: 'call-3', name: 'bash', args: '{"command":"npm test"}' });
  progress(world, search.id, third.id, { type: 'usage', turn: 6, inputTokens: 14000, outputTokens: 900 });
  progress(world, search.id, third.id, { type: 'subagent_status', id: 'run-9', state: 'waiting', stepId: '', model: 'local:llama3.2', tier: 'T1',
    label: 'Check the pagination edge cases', summary: '', tokens: 0, durationMs: 0 });

  // Begun 70 minutes ago and still going: it spans the whole hour.
  const migrate = add({ title: 'Migrate the settings store', repo: 'web', createdAt: ago(72) });
  world.putStep(step(world, migrate.id, { role: 'coder', model: 'local:llama3.2', state: 'running', startedAt: ago(70), endedAt: null, tier: 'T1' }));

  const checkout = add({ title: 'Refactor the checkout form', repo: 'web', createdAt: ago(40), pausedAt: ago(5) });
  world.putStep(step(world, checkout.id, { role: 'planner', model: 'claude', startedAt: ago(39), endedAt: ago(37), costUsd: 0.06, tier: null }));
  world.putStep(step(world, checkout.id, { startedAt: ago(37), endedAt: ago(30) }));

  const refund = add({ title: 'Refund orders paid twice', repo: 'api', state: 'blocked_on_user', stateReason: 'Which payment provider should the refund use?',
    createdAt: ago(35) });
  world.putStep(step(world, refund.id, { startedAt: ago(34), endedAt: ago(25) }));
  world.data.approvals.unshift({
    id: world.nextId('approval'), taskId: refund.id, chatId: null, action: 'run_command', risk: 'medium', summary: 'Run the refund migration on the test database',
    status: 'pending', reason: null, decidedBy: null, decidedAt: null, createdAt: ago(24),
  });

  const docs = add({ title: 'Document the search endpoint', repo: 'docs', state: 'inbox', priority: 1, createdAt: ago(8) });
  const guest = add({ title: 'Translate the help pages', repo: 'docs', state: 'inbox', priority: 2, createdAt: ago(6), guestId: 'sam' });
  // Parked: it runs on the Claude account whose window is limited (the world's one parked task).
  const parked = add({ title: 'Review the billing change on Claude', repo: 'api', state: 'waiting_for_window', priority: 2, createdAt: ago(18),
    stateReason: 'Waiting for the claude-work window to reopen' });
  return { running: [search.id, migrate.id], queue: [docs.id, parked.id, guest.id] };
}

const option = (ref, label, kind, over = {}) => ({
  ref, label, kind, endpoint: kind === 'local' ? ref.split(':')[0] : (ref.match(/@([^:]+):/)?.[1] ?? null), tier: null, tierBasis: null, claudeTier: null,
  tools: null, json: null, edits: null, tokensPerSecond: null, contextTokens: null, speed: 'unknown', bestRoles: [], fit: null, billing: 'free',
  outputUsdPerMtok: null, healthy: true, loaded: false, singleModelServer: false, listed: true, ...over,
});

const row = (role, label, primary, fallback = [], over = {}) => ({
  role, label, primary, fallback, source: primary ? 'auto' : 'none', pinned: false, configured: null, app: null, why: null, single: false, ...over,
});

function roleTable() {
  return {
    preset: 'balanced',
    auto: { active: true, enabled: true, presets: { balanced: true }, evaluatedAt: ago(3), notes: ['Picked again when lab stopped answering.'],
      globalObjective: { goal: 'standard' }, objectives: {}, coderHarness: 'auto' },
    cloud: { connected: ['claude'], main: 'claude' },
    notices: [{ id: 'notice-lab', kind: 'endpoint_down', text: 'lab stopped answering: its roles moved to other models.', endpoint: 'lab' }],
    options: [
      option('local:qwen2.5-coder', 'qwen2.5-coder', 'local', { tier: 'T2', tierBasis: 'measured', tools: 0.92, json: 0.95, edits: 0.81, tokensPerSecond: 38,
        contextTokens: 32768, loaded: true, bestRoles: ['coder', 'tester'], slots: 2 }),
      option('local:llama3.2', 'llama3.2', 'local', { tier: 'T0', tierBasis: 'measured', tools: 0.7, speed: 'fast', contextTokens: 8192, singleModelServer: true }),
      option('lab:mistral-small', 'mistral-small', 'local', { tier: 'T3', tierBasis: 'catalogue', healthy: false, fit: 'tight', slots: 12 }),
      option('claude', 'Claude', 'claude', { claudeTier: 'sonnet', billing: 'subscription', speed: 'fast', contextTokens: 200000 }),
      option('claude:api', 'Claude (API key)', 'claude', { claudeTier: 'opus', billing: 'api', outputUsdPerMtok: 75 }),
      option('claude-code@local:qwen2.5-coder', 'Claude Code · qwen2.5-coder', 'claude-code', { tier: 'T2', tierBasis: 'measured' }),
      option('hermes@local:qwen2.5-coder', 'Hermes · qwen2.5-coder', 'hermes', { tier: 'T2', tierBasis: 'measured' }),
      option('pi@local:qwen2.5-coder', 'pi · qwen2.5-coder', 'pi', { tier: 'T1', tierBasis: 'measured' }),
      option('codex', 'Codex', 'codex', { billing: 'subscription', healthy: false }),
      option('hosted:gpt-4.1', 'GPT-4.1 (hosted)', 'hosted', { billing: 'api', outputUsdPerMtok: 8, tier: 'T3', tierBasis: 'catalogue', listed: false }),
    ],
    roles: [
      row('triage', 'Triage', 'local:llama3.2', [], { why: 'The fastest model that sorts work well.' }),
      row('planner', 'Planner', 'claude', ['local:qwen2.5-coder'], { source: 'app', pinned: true, app: { primary: 'claude', fallback: ['local:qwen2.5-coder'] } }),
      row('coder', 'Coder', 'local:qwen2.5-coder', ['claude'], { subagents: 4, limitsWhy: '4 from the preset', why: 'Best measured free coder.',
        moved: { from: 'lab:mistral-small', reason: 'it stopped answering' } }),
      row('tester', 'Tester', 'local:qwen2.5-coder', [], { source: 'config', configured: { primary: 'local:qwen2.5-coder', fallback: [] } }),
      row('local_reviewer', 'Reviewer', 'local:llama3.2', ['local:qwen2.5-coder'], { untested: true }),
      row('final_reviewer', 'Final reviewer', 'claude', [], { source: 'default', single: true }),
      row('scribe', 'Scribe', null),
      row('subagent', 'Subagent', 'local:llama3.2', [], { parallel: 2 }),
      row('classifier', 'Safety classifier', 'local:llama3.2', [], { single: true }),
    ],
  };
}

// What each model server's slots hold: who changes with every beat, so the screen shows it refreshing.
// The worker slots are the agent's own (`listWorkers`), so both replies name the same holders.
export function seededActivity(world, workers) {
  const own = world.data.areas?.agents;
  if (!own?.running) return null;
  const beat = Math.floor(Date.now() / 400);
  const [a, b] = own.running;
  const user = (taskId, seconds) => ({ taskId, since: new Date(Date.now() - seconds * 1000).toISOString() });
  return {
    at: world.now(),
    slots: workers.workers.map((w) => ({ ...w, guestId: null })),
    queue: own.queue.filter((id) => QUEUED.has(world.task(id)?.state)).map((taskId, i) => {
      const t = world.task(taskId);
      const guestId = t?.guestId ?? null;
      const [reason, detail] = t?.state === 'waiting_for_window' ? ['held', 'parked until the claude-work window reopens']
        : guestId ? ['owner_first', 'sam’s task waits for your queue'] : ['slot', 'both workers are busy'];
      return { taskId, position: i + 1, guestId, priority: t?.priority ?? 2, reason, detail };
    }),
    endpoints: [
      { endpoint: 'local', size: 2, active: [user(beat % 2 ? a : b, 40 + (beat % 60))], waiting: beat % 3 === 0 ? [user(null, 2)] : [] },
      { endpoint: 'lab', size: 12, active: Array.from({ length: 3 + (beat % 4) }, (_, i) => user(i === 0 ? a : i === 1 ? 'task-elsewhere' : null, 5 + i * 7)),
        waiting: [] },
    ],
  };
}

function seed(world, kind) {
  if (kind !== 'agents') return {};
  const own = seedTasks(world);
  const composer = world.data.areas.composer;
  if (composer) composer.table = roleTable();
  return {
    ...own,
    windows: [
      { endpoint: 'claude', state: 'open', resetAt: null, probeAt: null, probeFailures: 0, limitedSince: null, reason: null, usageWindow: '5h',
        utilization: 0.42, usageResetAt: later(65), vantrelShare: 0.12, updatedAt: ago(1) },
      { endpoint: 'claude-work', state: 'limited', resetAt: later(40), probeAt: later(5), probeFailures: 1, limitedSince: ago(20), reason: 'limit',
        usageWindow: '7d', utilization: 1, usageResetAt: later(40), vantrelShare: 0.3, updatedAt: ago(2) },
    ],
  };
}

function handlers({ world, data }) {
  const own = () => data('agents');
  const table = () => data('composer').table;
  // A role the table does not list yet gets a row, as the engine lists every role it knows.
  const rowOf = (role) => {
    let r = table().roles.find((x) => x.role === role);
    if (!r) table().roles.push((r = row(role, role, null)));
    return r;
  };
  const changed = () => {
    world.changed();
    return table();
  };
  return {
    // Parked means waiting for a window: counted from the tasks, so the count and the queue agree.
    listWindows: () => ({ windows: own().windows ?? [], parkedTasks: world.data.tasks.filter((t) => t.state === 'waiting_for_window').length }),
    getRoleTable: () => table(),
    setRoleModel: ({ params, body }) => {
      const r = rowOf(params.role);
      const fallback = r.single ? [] : (body.fallback ?? []);
      Object.assign(r, { primary: body.primary, fallback, source: 'app', pinned: body.pinned ?? true, app: { primary: body.primary, fallback }, moved: null });
      return changed();
    },
    pinRoleModel: ({ params, body }) => {
      Object.assign(rowOf(params.role), { pinned: body.pinned });
      return changed();
    },
    setRoleLimits: ({ params, body }) => {
      const r = rowOf(params.role);
      if (body.parallel !== undefined) r.parallel = body.parallel;
      if (body.subagents !== undefined) r.subagents = body.subagents;
      r.limitsWhy = 'set by you';
      return changed();
    },
    clearRoleModel: ({ params }) => {
      Object.assign(rowOf(params.role), { source: table().auto.active ? 'auto' : 'default', pinned: false, app: null });
      return changed();
    },
    setAutoModels: ({ body }) => {
      const auto = table().auto;
      if (body.enabled !== undefined) Object.assign(auto, { enabled: body.enabled, active: body.enabled });
      if (body.preset && body.presetEnabled !== undefined) {
        if (body.presetEnabled === null) delete auto.presets[body.preset];
        else auto.presets[body.preset] = body.presetEnabled;
      }
      if (body.objective) auto.globalObjective = body.objective;
      if (body.preset && body.presetObjective !== undefined) {
        auto.objectives ??= {};
        if (body.presetObjective === null) delete auto.objectives[body.preset];
        else auto.objectives[body.preset] = body.presetObjective;
      }
      if (body.coderHarness) auto.coderHarness = body.coderHarness;
      return changed();
    },
    dismissRoleNotice: ({ params }) => {
      table().notices = (table().notices ?? []).filter((n) => n.id !== params.id);
      return changed();
    },
  };
}

export default { name: 'agents', seed, handlers };
