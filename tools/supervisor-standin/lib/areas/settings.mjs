// Settings and sign-ins: saved settings that apply when the Supervisor
// restarts, the Claude and Codex modes with their own restarts, a browser
// sign-in whose pasted code logs in when it holds "#", a device-code sign-in
// that waits a few polls, system checks whose container runtime a control
// call can add, a test call, a demo code to join, the user's own presets, and
// a connection check through a proxy with a password, and the named workers
// of the frame's roster with their full records. Codes and keys are never kept.
import { fail } from './fail.mjs';

const DEVICE_POLLS = 3;
export const PROXY_PASSWORD = 'pr0xy-Secret-77';
const PROXY = `http://alice:${PROXY_PASSWORD}@proxy.example.invalid:3128`;

function demoAllowance(later) {
  return { name: 'tester', expiresAt: later(7 * 86_400_000), models: [{ id: 'qwen2.5-coder', kind: 'local' }],
    limits: { claudeUsdPerDay: 0.5, tokensPerDay: 100_000, maxConcurrent: 1, paidUsdPerDay: 0, phone: false },
    claudeUsdPerDay: 0.5, claudeUnlimited: false, remaining: { claudeUsd: 0.5, tokens: 100_000, paidUsd: 0 },
    resetsAt: later(86_400_000), workerUrl: null };
}

function checks(runtime) {
  return [
    { id: 'sandbox.backend', title: 'Container runtime', status: runtime ? 'ok' : 'fail',
      detail: runtime ? 'Docker 27 is running' : 'No container runtime found',
      fix: runtime ? null : 'Install Docker or Podman and start it', links: runtime ? [] : [{ label: 'Get Docker', url: 'https://docs.docker.com/get-docker/' }] },
    { id: 'sandbox.image', title: 'Sandbox image', status: runtime ? 'ok' : 'warn', detail: runtime ? 'standin-1 is loaded' : 'Waits for the runtime', fix: null },
    { id: 'gateway.image', title: 'Gateway image', status: runtime ? 'ok' : 'warn', detail: runtime ? 'standin-1 is loaded' : 'Waits for the runtime', fix: null },
    { id: 'disk', title: 'Disk space', status: 'ok', detail: '120 GB free', fix: null },
  ];
}

function seed(world, kind) {
  const claude = kind === 'first-run' ? 'off' : 'subscription';
  return {
    saved: null,
    current: null,
    claude: { current: { mode: claude, model: 'claude-sonnet', effort: null }, next: { mode: claude, model: 'claude-sonnet', effort: null }, loggedIn: kind !== 'first-run' },
    codex: { current: { mode: 'off', model: null, effort: null }, next: { mode: 'off', model: null, effort: null }, loggedIn: false },
    apiKey: false,
    runtime: kind !== 'first-run',
    git: { hosts: [], repos: [] },
    smart: {
      proposals: kind === 'demo'
        ? [{ repo: 'web', rule: 'Bash(npm test)', tool: 'Bash', subject: 'npm test', approvals: 6, byUser: 4, byClassifier: 2, lastAt: world.now() }]
        : [],
      rules: [],
    },
  };
}

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function merge(base, change) {
  const out = { ...base };
  for (const [key, value] of Object.entries(change)) out[key] = isObject(value) && isObject(base[key]) ? merge(base[key], value) : value;
  return out;
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// What each worker type of the frame's roster is for, as the crew panel's form needs it.
const TYPE_DETAILS = {
  coder: { description: 'Writes and fixes code for a task', takes: ['code'], role: 'coder', initial: 'C' },
  reviewer: { description: 'Reviews a change before it ships', takes: ['review'], role: 'final_reviewer', initial: 'R' },
};

function handlers({ world, agent, data, now, later }) {
  const d = () => data('settings');
  // What a Supervisor with its defaults reports; the preset and slots are the world's own.
  const base = () => ({
    preset: world.data.preset ?? 'balanced', workers: { parallel: world.data.slots ?? 2 },
    budgets: { api_usd_per_task: null, api_usd_per_day: 10 },
    limits: { max_time_min: 720, max_turns: 150, claude_max_turns: 100, claude_plan_max_turns: 30, claude_review_max_turns: 12 },
    watchdog: { stuck_after_min: 20 },
    roles: { coder: { fast: null } },
    routing: { main_cloud: 'claude', max_fix_loops: 3, ci_fix_loops: 2, plan_approval: 'high', endpoint_pool: 'failover', spread_helpers: true },
    approvals: { deliver_branch: 'ask', merge_pr: 'ask', allow_autonomous: false, smart: 'auto', smart_claude: false },
    claude: { headroom_percent: 60, overflow_percent: 80, check_on_resume: 'unshipped', effort: null },
    conversation: { recap_on_return: true },
    compat: { user_claude: true, claude_default_mode: 'ask' },
  });
  const current = () => d().current ?? base();
  const saved = () => d().saved ?? current();
  const view = () => ({ current: current(), saved: saved(), restartRequired: !same(current(), saved()), quietHours: [] });
  const sideView = (side, extra) => ({
    current: side.current, next: side.next, restartRequired: !same(side.current, side.next), canRestart: true, loginInProgress: false,
    preset: saved().preset ?? 'balanced', ...extra,
  });
  const git = () => (d().git ??= { hosts: [], repos: [] });
  const roster = () => data('chrome');
  const fullType = (t) => ({ description: t.name, takes: ['code'], role: 'coder', initial: t.name[0], models: {}, tools: null, instructions: '',
    color: null, source: 'builtin', file: null, repo: null, ...TYPE_DETAILS[t.id], ...t });
  const shownWorker = ({ busy, ...w }) => ({ ...w, running: busy ? agent.running().filter(Boolean) : [] });
  const findWorker = (key) => roster().workers.find((w) => w.id === key || w.name === key) ?? (() => { throw fail.missing('named worker', key); })();
  const smart = () => (d().smart ??= { proposals: [], rules: [] });
  const smartView = () => ({ mode: 'smart', classifier: 'local:qwen-guard', qualified: true, ...smart() });
  const claudeView = () => sideView(d().claude, { apiKey: { source: 'vault', name: 'anthropic', stored: d().apiKey, editable: true } });
  const codexView = () => sideView(d().codex, {});
  const claudeStatus = () => {
    const mode = d().claude.current.mode;
    const loggedIn = mode === 'subscription' ? d().claude.loggedIn : mode === 'api_key' && d().apiKey;
    return { mode, loggedIn, authMethod: loggedIn ? 'claude.ai' : null, subscriptionType: loggedIn ? 'pro' : null,
      email: loggedIn ? 'owner@example.invalid' : null };
  };
  const codexStatus = () => ({ mode: d().codex.current.mode, loggedIn: d().codex.loggedIn, authMethod: d().codex.loggedIn ? 'chatgpt' : null, lastLoginAt: null });
  // A restart applies what was saved at once; the process itself stays up, so callers never see it gone.
  const applyAndRestart = () => {
    d().current = saved();
    for (const side of [d().claude, d().codex]) side.current = { ...side.next };
    world.changed();
  };
  const saveSide = (side, body) => {
    const { restart, ...change } = body;
    side.next = { ...side.next, ...change };
    world.changed();
    if (restart && !same(side.current, side.next)) {
      applyAndRestart();
      return { restarting: true };
    }
    return { restarting: false };
  };
  // Sign-ins share the models area's list, so every login reads the same wherever it was started.
  const logins = () => data('models').logins;
  const login = (kind) => {
    const l = { id: world.nextId('login'), kind, polls: 0, state: 'waiting', code: kind === 'codex' ? 'QX7R-4PLM' : null };
    logins().push(l);
    world.changed();
    return l;
  };
  const findLogin = (id) => logins().find((l) => l.id === id) ?? (() => { throw fail.missing('login', id); })();
  return {
    getSettings: view,
    saveSettings: ({ body }) => {
      d().saved = merge(saved(), body);
      if (body.preset) world.data.preset = body.preset;
      world.changed();
      return view();
    },
    restartSupervisor: () => {
      applyAndRestart();
      return { restarting: true };
    },
    getClaude: claudeView,
    claudeStatus,
    saveClaude: ({ body }) => {
      const { restarting } = saveSide(d().claude, body);
      // The answer shows the state before the restart: the page waits until it no longer says restartRequired.
      return restarting ? { ...claudeView(), restartRequired: true } : claudeView();
    },
    setClaudeApiKey: () => {
      d().apiKey = true;
      world.changed();
      return claudeView();
    },
    deleteClaudeApiKey: () => {
      if (d().claude.current.mode === 'api_key' || d().claude.next.mode === 'api_key') throw fail.conflict('Claude runs on the API key; switch modes first');
      d().apiKey = false;
      world.changed();
      return claudeView();
    },
    startClaudeBrowserLogin: () => {
      const l = login('claude');
      return { id: l.id, url: `https://claude.example.invalid/oauth/authorize?state=${l.id}`, expiresAt: later(10 * 60_000) };
    },
    // The code reaches the waiting login and nowhere else; one with "#" logs in.
    submitClaudeCode: ({ params, body }) => {
      const l = findLogin(params.id);
      if (String(body?.code ?? '').includes('#')) {
        d().claude.loggedIn = true;
        l.state = 'succeeded';
      }
      world.changed();
      return claudeStatus();
    },
    finishClaudeLogin: ({ params }) => {
      const at = logins().findIndex((l) => l.id === params.id);
      if (at >= 0) logins().splice(at, 1);
      world.changed();
      return { ok: true };
    },
    claudeLogout: () => {
      d().claude.loggedIn = false;
      world.changed();
      return claudeStatus();
    },
    testClaude: () => {
      const status = claudeStatus();
      return status.loggedIn ? { ok: true, detail: 'Claude answered in 840 ms' } : { ok: false, detail: 'Claude is not logged in' };
    },
    getCodex: codexView,
    codexStatus,
    saveCodex: ({ body }) => {
      const { restarting } = saveSide(d().codex, body);
      return restarting ? { ...codexView(), restartRequired: true } : codexView();
    },
    startCodexLogin: () => {
      const l = login('codex');
      return { id: l.id, url: 'https://auth.openai.example.invalid/codex/device', code: l.code, expiresAt: later(15 * 60_000) };
    },
    codexLoginProgress: ({ params }) => {
      const l = findLogin(params.id);
      if (l.state === 'waiting' && (l.polls += 1) >= DEVICE_POLLS) {
        l.state = 'succeeded';
        d().codex.loggedIn = true;
      }
      world.changed();
      return { state: l.state, message: null, status: l.state === 'succeeded' ? { ...codexStatus(), lastLoginAt: now() } : null };
    },
    // Cancelling a sign-in that already ended, or never was, changes nothing.
    cancelCodexLogin: ({ params }) => {
      const l = logins().find((x) => x.id === params.id);
      if (l?.state === 'waiting') l.state = 'failed';
      world.changed();
      return { ok: true };
    },
    codexLogout: () => {
      d().codex.loggedIn = false;
      world.changed();
      return codexStatus();
    },
    systemChecks: () => ({ checks: checks(d().runtime), checkedAt: now() }),
    // A git host and its repo land in config.toml and wait for a restart; the token stays a vault name.
    // A repo added here leaves with the project list when it is removed.
    getGitSetup: () => ({ ...git(), repos: git().repos.filter((r) => !r.added || world.data.repos.includes(r.name)).map(({ added: _a, ...r }) => r) }),
    connectGitHost: ({ body }) => {
      if (git().hosts.some((h) => h.host === body.host)) throw fail.conflict(`${body.host} is already connected`);
      git().hosts.push({ host: body.host, apiUrl: body.apiUrl ?? (body.host === 'github' ? 'https://api.github.com' : 'https://gitlab.com/api/v4'),
        token: { vault: body.tokenSecret }, running: false });
      git().repos.push({ name: body.repo.name, path: body.repo.path, host: body.host, remote: body.repo.remote, running: false });
      world.changed();
      const appended = `[integrations.${body.host}]\ntoken = { vault = "${body.tokenSecret}" }\n\n[[repos]]\nname = "${body.repo.name}"\npath = "${body.repo.path}"\n${body.host} = "${body.repo.remote}"\n`;
      return { appended, restartRequired: true };
    },
    addRepo: ({ body }) => {
      // A name already there keeps its first entry, as config.toml's first [[repos]] block wins.
      if (!git().repos.some((r) => r.name === body.name)) {
        git().repos.push({ name: body.name, path: body.path, host: body.host ?? null, remote: body.remote ?? null, running: false, added: true });
      }
      if (!world.data.repos.includes(body.name)) world.data.repos.push(body.name);
      world.changed();
      const hosted = body.host ? `${body.host} = "${body.remote}"\n` : '';
      return { appended: `[[repos]]\nname = "${body.name}"\npath = "${body.path}"\n${hosted}`, restartRequired: true };
    },
    getSmartApprovals: smartView,
    acceptSmartRule: ({ body }) => {
      const s = smart();
      s.proposals = s.proposals.filter((p) => !(p.repo === body.repo && p.rule === body.rule));
      if (!s.rules.some((r) => r.repo === body.repo && r.rule === body.rule)) s.rules.push({ repo: body.repo, rule: body.rule, acceptedAt: now() });
      world.changed();
      return smartView();
    },
    dismissSmartRule: ({ body }) => {
      smart().proposals = smart().proposals.filter((p) => !(p.repo === body.repo && p.rule === body.rule));
      world.changed();
      return smartView();
    },
    removeSmartRule: ({ body }) => {
      smart().rules = smart().rules.filter((r) => !(r.repo === body.repo && r.rule === body.rule));
      world.changed();
      return smartView();
    },
    // A code lent by someone else: one starting "demo-" is accepted and adds the demo endpoint.
    // A refused one is echoed back the way a careless server might, so the page must redact it.
    joinDemo: ({ body }) => {
      const code = String(body.combined ?? body.code ?? '');
      if (!code.startsWith('demo-')) throw fail.invalid(`The code ${code} was not accepted by the demo proxy`);
      const allowance = demoAllowance(later);
      d().demo = { joined: true, allowance };
      if (!world.data.endpoints.some((e) => e.name === 'demo')) {
        world.data.endpoints.push({ name: 'demo', style: 'openai-chat', baseUrl: 'https://demo.example.invalid/v1', tags: ['demo'],
          maxConcurrent: 1, billing: 'self_hosted', selfHosted: true,
          health: { ok: true, checkedAt: now(), latencyMs: 90, models: ['qwen2.5-coder'] } });
      }
      world.changed();
      return { allowance, endpoint: 'demo', roles: {}, claudeAccount: null, phoneUrl: null, warnings: [], restartRequired: true };
    },
    demoStatus: () => {
      const j = d().demo;
      return j?.joined ? { joined: true, url: 'https://demo.example.invalid', state: 'ok', message: null, allowance: j.allowance, relay: null }
        : { joined: false, url: null, state: 'none', message: null, allowance: null, relay: null };
    },
    // The user's own presets sit beside the built-in ones; the one in use cannot go.
    savePreset: ({ params, body }) => {
      if (world.data.presets.some((p) => p.name === params.name && p.builtin)) throw fail.conflict(`${params.name} is a built-in preset`);
      const own = { label: params.name, description: '', tiers: 'off', ...body, name: params.name, builtin: false,
        subagents: { enabled: false, frontier: 'never', split: false, best_of: 1, max_depth: 2, max_parallel: 2, max_per_task: 8, ...body.subagents } };
      const at = world.data.presets.findIndex((p) => p.name === params.name);
      if (at >= 0) world.data.presets[at] = own;
      else world.data.presets.push(own);
      world.changed();
      return { active: world.data.preset, presets: world.data.presets };
    },
    deletePreset: ({ params }) => {
      const p = world.data.presets.find((x) => x.name === params.name);
      if (!p || p.builtin) throw fail.missing('preset', params.name);
      if (world.data.preset === params.name) throw fail.conflict(`${params.name} is in use; pick another preset first`);
      world.data.presets = world.data.presets.filter((x) => x.name !== params.name);
      world.changed();
      return { active: world.data.preset, presets: world.data.presets };
    },
    checkImageRelease: () => ({ version: 'standin-2', images: [{ ref: 'vantrel/sandbox:standin-2', platform: 'linux/amd64', size: 120 * 1_048_576 }] }),
    // The way to the downloads site goes through a proxy whose address carries a password; its TLS step fails.
    networkCheck: () => ({
      host: 'downloads.example.invalid', at: now(), ok: false,
      steps: [
        { id: 'dns', title: 'DNS', status: 'ok', detail: '203.0.113.7', error: null, ms: 4 },
        { id: 'tcp', title: 'TCP', status: 'ok', detail: 'through the proxy', error: null, ms: 12 },
        { id: 'tls', title: 'TLS', status: 'fail', detail: 'handshake', error: `proxy ${PROXY} answered 407`, ms: 30 },
        { id: 'images', title: 'Image release', status: 'skipped', detail: '', error: null, ms: null },
        { id: 'app_feed', title: 'App feed', status: 'skipped', detail: '', error: null, ms: null },
      ],
      node: '22.11.0', platform: 'linux-x64', caMode: 'system', proxy: { source: 'env', https: PROXY, http: null, noProxy: null },
      pac: null, autoSelectFamily: true,
    }),
    // The roster the frame's chrome pauses, with every field of its records, and workers added, changed and removed.
    listRoster: () => ({ workers: roster().workers.map(shownWorker), types: roster().types.map(fullType), problems: [] }),
    createNamedWorker: ({ body }) => {
      if (!roster().types.some((t) => t.id === body.type)) throw fail.invalid(`No worker type ${body.type}`);
      if (roster().workers.some((w) => w.name.toLowerCase() === body.name.toLowerCase())) throw fail.conflict(`A worker named ${body.name} exists`);
      const at = now();
      const w = { id: world.nextId('worker'), name: body.name, type: body.type, avatar: body.avatar ?? { glyph: body.name[0].toUpperCase(), color: null },
        models: body.models ?? {}, projects: body.projects ?? [], instructions: body.instructions ?? '', paused: body.paused ?? false,
        createdAt: at, updatedAt: at, running: [], problem: null };
      roster().workers.push(w);
      world.changed();
      return shownWorker(w);
    },
    updateNamedWorker: ({ params, body }) => {
      const w = findWorker(params.worker);
      Object.assign(w, body, { updatedAt: now() });
      world.changed();
      return shownWorker(w);
    },
    deleteNamedWorker: ({ params }) => {
      const w = findWorker(params.worker);
      roster().workers = roster().workers.filter((x) => x !== w);
      world.changed();
      return { ok: true };
    },
    removeGitHost: ({ params }) => {
      if (git().repos.some((r) => r.host === params.host)) throw fail.conflict(`Remove the repos on ${params.host} first`);
      // A host that is not there is already out of config.toml.
      if (!git().hosts.some((h) => h.host === params.host)) return { removed: '', restartRequired: false };
      git().hosts = git().hosts.filter((h) => h.host !== params.host);
      world.changed();
      return { removed: `[integrations.${params.host}]`, restartRequired: true };
    },
  };
}

/** A control call's way in: the container runtime shows up. */
export function addRuntime(world) {
  world.data.areas ??= {};
  world.data.areas.settings ??= seed(world, 'quiet');
  world.data.areas.settings.runtime = true;
  world.changed();
}

export default { name: 'settings', seed, handlers };
