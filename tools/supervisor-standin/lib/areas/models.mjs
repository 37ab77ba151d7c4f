// Models and accounts: Claude accounts, this machine's hardware, profiles of
// the local models, downloads that progress with each read, and sign-ins that
// succeed on their second poll. Keys and codes are never kept, only "set".
// Also the roles, self-tests, image and thinking checks, server detection,
// the vault (names only) and a seeded usage ledger for the usage screen.

import { fail } from './fail.mjs';
import { ledgerHandlers } from './models-ledger.mjs';
import { seedServers, serverHandlers } from './models-servers.mjs';

// A catalogue model downloads in many reads, so its progress can be watched and cancelled.
const PULL_STEP = 0.34;
const CATALOGUE_STEP = 0.06;
const GPU = { vendor: 'nvidia', name: 'RTX 4070', vramGb: 12, vramFreeGb: 10, driver: '550', computeCapability: '8.9' };

function machine(at) {
  return { source: 'detected', platform: 'linux', arch: 'x64', wsl: false, container: false,
    cpu: { model: 'Stand-in CPU', threads: 16, features: ['avx2'] }, ramGb: 32, ramFreeGb: 20, gpus: [GPU],
    budget: { kind: 'gpu', gb: 12, bandwidthGbs: 504, bandwidthBasis: 'table', spillGb: 4 }, notes: [], detectedAt: at };
}

function seed(world, kind) {
  const at = world.now();
  return {
    apiKey: { stored: false },
    accounts: [{ name: 'work', endpoint: 'claude-work', mode: 'subscription', model: 'claude-sonnet', enabled: true, headroomPercent: 10,
      status: 'active', window: null, running: 0, pinnedBy: [], apiKey: null, loginInProgress: false }],
    pool: 'failover',
    hardware: { machine: machine(at), endpoints: [] },
    profiles: [{ ref: 'local:qwen2.5-coder', tier: 'T2', tierReasons: ['Passed the coder self-test'], speed: 'ok',
      strengths: [{ role: 'coder', score: 0.7, verdict: 'good', needsTier: 'T2' }], bestRoles: ['coder'], fit: null, basis: 'measured', measuredAt: at },
    { ref: 'local:llama3.2', tier: 'T1', tierReasons: ['Fast, small'], speed: 'fast',
      strengths: [{ role: 'triage', score: 0.6, verdict: 'ok', needsTier: 'T1' }], bestRoles: ['triage'], fit: null, basis: 'catalogue', measuredAt: null }],
    pulls: [],
    logins: [],
    ...seedServers(world),
    // The 30-day ledger is the demo world's; the quiet one only spends what its tasks run.
    ledgerSeeded: kind === 'demo',
  };
}

function handlers({ world, data, now, later, emit }) {
  const d = () => data('models');
  const status = () => ({ mode: 'subscription', loggedIn: true, authMethod: 'claude.ai', subscriptionType: 'pro', email: 'owner@example.invalid' });
  const accounts = () => ({ pool: { current: d().pool, next: d().pool }, accounts: d().accounts, restartRequired: false, canRestart: true, effort: null });
  const account = (name) => d().accounts.find((a) => a.name === name) ?? (() => { throw fail.missing('Claude account', name); })();
  const findPull = (id) => {
    const pull = d().pulls.find((p) => p.id === id);
    if (!pull) throw fail.missing('model pull', id);
    return pull;
  };
  // Each read of a running download moves it on; a tag with "broken" in it fails.
  const advance = (pull) => {
    if (pull.status !== 'running') return pull;
    if (pull.tag.includes('broken') && pull.completedBytes > 0) {
      Object.assign(pull, { status: 'failed', phase: 'failed', error: 'the registry closed the connection', finishedAt: now() });
      world.changed();
      return pull;
    }
    const done = Math.min(pull.totalBytes, pull.completedBytes + Math.ceil(pull.totalBytes * (pull.step ?? PULL_STEP)));
    Object.assign(pull, { completedBytes: done, percent: Math.round((100 * done) / pull.totalBytes), phase: 'downloading' });
    if (done >= pull.totalBytes) {
      Object.assign(pull, { status: 'done', phase: 'success', finishedAt: now() });
      const candidate = d().candidates?.find((c) => c.ollamaTag === pull.tag);
      if (candidate) candidate.installedAs = `local:${pull.tag}`;
    }
    world.changed();
    return pull;
  };
  return {
    getClaudeAccounts: accounts,
    claudeAccountStatus: ({ params }) => {
      account(params.name);
      return status();
    },
    setClaudeAccountApiKey: ({ params }) => {
      account(params.name).apiKey = { source: 'vault', name: `claude-${params.name}`, stored: true, editable: true };
      world.changed();
      return accounts();
    },
    deleteClaudeAccountApiKey: ({ params }) => {
      account(params.name).apiKey = null;
      world.changed();
      return accounts();
    },
    getHardware: () => d().hardware,
    listModelProfiles: () => ({ profiles: d().profiles }),
    startModelPull: ({ body }) => {
      if (d().pulls.some((p) => p.tag === body.tag && p.status === 'running')) throw fail.conflict(`${body.tag} is already downloading`);
      const pull = { id: world.nextId('pull'), tag: body.tag, endpoint: body.endpoint ?? 'local', server: 'ollama', status: 'running',
        phase: 'pulling manifest', completedBytes: 0, totalBytes: 4_700_000_000, percent: 0, error: null, startedAt: now(), finishedAt: null,
        step: d().candidates?.some((c) => c.ollamaTag === body.tag) ? CATALOGUE_STEP : PULL_STEP };
      d().pulls.unshift(pull);
      world.changed();
      return pull;
    },
    listModelPulls: () => ({ pulls: d().pulls.map(advance) }),
    ...serverHandlers({ world, d, now, emit }),
    ...ledgerHandlers({ world, d }),
    getModelPull: ({ params }) => advance(findPull(params.id)),
    cancelModelPull: ({ params }) => {
      const pull = findPull(params.id);
      if (pull.status === 'running') Object.assign(pull, { status: 'cancelled', phase: 'cancelled', finishedAt: now() });
      world.changed();
      return pull;
    },
  };
}

export default { name: 'models', seed, handlers };
