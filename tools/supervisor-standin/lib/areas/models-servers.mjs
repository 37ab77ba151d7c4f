// The models screen's data: roles now, self-tests that report after a few
// beats, image-sight and thinking checks (one model always thinks), the
// hardware advice with candidates (some below the floors), model servers found
// on this machine (one already added, written with a trailing slash), probes
// and added endpoints, and a vault that keeps names only.
import { fail } from './fail.mjs';

const ROLES = ['triage', 'planner', 'coder', 'tester', 'local_reviewer', 'final_reviewer', 'scribe'];
const OPENAI = 'https://api.openai.com/v1';
const BEAT_MS = 700;

const rate = (ok, trials) => ({ rate: trials ? ok / trials : 0, trials });

function report(model, seed) {
  return {
    model, nativeToolCalls: rate(9 - seed, 10), recoveredToolCalls: rate(4, 5), json: rate(10, 10),
    constrainedToolCalls: rate(0, 0), promptedToolCalls: rate(0, 0), toolStrategy: 'native',
    editFormats: { searchReplace: rate(7, 10), unifiedDiff: rate(4 - seed, 10), wholeFile: rate(9, 10) },
    tokensPerSecond: 41.3 - seed * 10, contextTokens: 32768, contextUnansweredAt: seed ? 65536 : null,
    durationMs: 184_000, notes: seed ? ['Stopped answering past 32k tokens of context'] : [],
  };
}

function fit(verdict, totalGb, tokensPerSecond) {
  return { verdict, placement: verdict === 'wont_fit' ? 'none' : 'gpu', contextTokens: 32768, weightsGb: totalGb * 0.8,
    kvCacheGb: totalGb * 0.15, overheadGb: totalGb * 0.05, totalGb, budgetGb: 12, tokensPerSecond, speedBasis: 'estimated', reasons: [] };
}

function candidate(id, name, quantisation, sizeGb, parametersB, activeParametersB, f, tier, recommendedFor, extra = {}) {
  return { id, name, family: id.split('-')[0], parametersB, activeParametersB, quantisation, sizeGb, ollamaTag: null, huggingFace: null,
    fit: f, meetsFloors: true, why: [], expectedTier: tier, recommendedFor, installedAs: null, notes: [], ...extra };
}

function candidates() {
  return [
    candidate('qwen-coder-14b', 'Qwen2.5 Coder 14B', 'Q4_K_M', 9, 14.8, 14.8, fit('fits', 10.2, 38), 'T2', ['coder', 'tester'],
      { ollamaTag: 'qwen2.5-coder:14b', why: ['Strong at edits for its size'] }),
    candidate('qwen3-30b-a3b', 'Qwen3 30B A3B', 'Q4_K_M', 18.6, 30.5, 3.3, fit('tight', 11.6, 44), 'T2', ['local_reviewer'],
      { ollamaTag: 'qwen3:30b-a3b', why: ['Few active parameters, so it is fast'] }),
    candidate('llama-3b', 'Llama 3.2 3B', 'Q8_0', 3.4, 3.2, 3.2, fit('fits', 4.1, 95), 'T1', ['triage', 'scribe'],
      { ollamaTag: 'llama3.2', installedAs: 'local:llama3.2' }),
    candidate('gemma-2b', 'Gemma 2 2B', 'Q2_K', 1.2, 2.6, 2.6, fit('fits', 1.9, 120), 'T0', [],
      { meetsFloors: false, ollamaTag: 'gemma2:2b-q2_K', why: ['2-bit weights are below the 4-bit floor'] }),
    candidate('llama-70b', 'Llama 3.3 70B', 'Q4_K_M', 42.5, 70.6, 70.6, fit('wont_fit', 45.1, null), 'T3', ['planner'],
      { meetsFloors: false, huggingFace: 'bartowski/Llama-3.3-70B-Instruct-GGUF', why: ['Needs 45.1 GB; 12 GB are free for models'] }),
  ];
}

export function seedServers(world) {
  const at = world.now();
  return {
    roles: [
      { role: 'triage', primary: 'local:llama3.2', fallback: [], effort: null, current: { ref: 'local:llama3.2', executor: 'local' }, why: 'fast and good enough to sort tasks' },
      { role: 'planner', primary: 'claude', fallback: ['local:qwen2.5-coder'], effort: 'high', current: { ref: 'claude', executor: 'claude' }, why: null },
      { role: 'coder', primary: 'local:qwen2.5-coder', fallback: ['lab:mistral-small'], effort: null, current: { ref: 'local:qwen2.5-coder', executor: 'local' }, why: 'passed the coder self-test' },
      { role: 'tester', primary: 'local:qwen2.5-coder', fallback: ['lab:mistral-small'], effort: null, current: { ref: 'lab:mistral-small', executor: 'local' }, why: 'the primary is busy' },
      { role: 'local_reviewer', primary: 'local:deepseek-r1', fallback: [], effort: null, current: null, why: null },
      { role: 'final_reviewer', primary: 'claude', fallback: [], effort: null, current: { ref: 'claude', executor: 'claude' }, why: null },
      { role: 'scribe', primary: 'local:llama3.2', fallback: [], effort: null, current: { ref: 'local:llama3.2', executor: 'local' }, why: null },
    ],
    runs: [
      { id: 'qual-seed-1', ref: 'local:qwen2.5-coder', state: 'succeeded', report: report('qwen2.5-coder', 0), error: null, startedAt: at, endedAt: at },
      { id: 'qual-seed-2', ref: 'lab:mistral-small', state: 'failed', report: null, error: 'the server closed the connection', startedAt: at, endedAt: at },
    ],
    sight: [
      { ref: 'local:qwen2.5-coder', sees: false, source: 'check', detail: 'Described a blank picture', checkedAt: at },
      { ref: 'lab:mistral-small', sees: true, source: 'config', detail: null, checkedAt: null },
    ],
    thinking: [
      { ref: 'lab:mistral-small', thinks: true, offWorks: false, detail: 'Thought even with Off', checkedAt: at, source: 'check', starts: 'normal' },
      { ref: 'local:llama3.2', thinks: false, offWorks: null, detail: null, checkedAt: at, source: 'check', starts: 'normal' },
    ],
    candidates: candidates(),
    vault: [],
  };
}

const trimSlash = (url) => url.replace(/\/+$/, '');

export function serverHandlers({ world, d, now, emit }) {
  const endpoints = () => world.data.endpoints;
  const vaultHas = (name) => d().vault.some((v) => v.name === name);
  const qualify = (ref) => {
    const run = { id: world.nextId('qual'), ref, state: 'running', report: null, error: null, startedAt: now(), endedAt: null };
    d().runs.unshift(run);
    world.changed();
    emit('endpoint.qualified', { qualification: run });
    // The report arrives a few beats later, as the real self-test's would.
    setTimeout(() => {
      Object.assign(run, { state: 'succeeded', report: report(ref.split(':').slice(1).join(':'), 1), endedAt: now() });
      world.changed();
      emit('endpoint.qualified', { qualification: run });
    }, 4 * BEAT_MS).unref?.();
    return run;
  };
  const health = (models) => ({ ok: true, latencyMs: 9 + Math.floor(Math.random() * 20), models, checkedAt: now() });
  const probe = (url, auth) => {
    const clean = trimSlash(url);
    if (clean === OPENAI) {
      const entry = auth?.vault && d().vault.find((v) => v.name === auth.vault);
      if (!entry) return { ok: false, error: 'no key given', endpoint: null };
      if (entry.bad) return { ok: false, error: '401 Incorrect API key provided', endpoint: null };
      const models = entry.embeddingsOnly
        ? ['text-embedding-3-small', 'gpt-4o-2024-08-06', 'whisper-1']
        : ['gpt-5', 'gpt-5-mini', 'gpt-5-nano', 'gpt-4.1', 'o4-mini', 'text-embedding-3-large', 'gpt-4o-2024-08-06', 'dall-e-3'];
      return { ok: true, error: null, endpoint: { url: OPENAI, style: 'openai-chat', kind: 'openai-compatible', models } };
    }
    if (/nothing/.test(clean) || /:9(\/|$)/.test(clean)) return { ok: false, error: null, endpoint: null };
    if (auth?.vault && !vaultHas(auth.vault)) return { ok: false, error: `no vault entry ${auth.vault}`, endpoint: null };
    return { ok: true, error: null, endpoint: { url: clean, style: 'openai-chat', kind: 'openai-compatible', models: ['qwen3-coder-30b', 'nomic-embed-text'], messagesApi: true } };
  };
  const recommendations = (target) => {
    const all = d().candidates;
    const list = target ? all.map((c) => ({ ...c, meetsFloors: false, why: [...c.why, 'Slower than 10 tokens/s on that host'] })) : all;
    return {
      endpoint: target ?? null,
      hardware: target ? { ...world.data.areas.models.hardware.machine, source: 'server', gpus: [], budget: { kind: 'cpu', gb: 16, bandwidthGbs: 60, bandwidthBasis: 'default', spillGb: 0 } }
        : world.data.areas.models.hardware.machine,
      floors: { minBitsPerWeight: 4, minTokensPerSecond: 10, minContextTokens: 16384 },
      candidates: list,
      assignment: target ? [] : [
        { role: 'triage', candidate: 'llama-3b', ref: 'local:llama3.2', why: 'installed and fast' },
        { role: 'coder', candidate: 'qwen-coder-14b', ref: all[0].installedAs, why: 'the best coder that fits' },
        { role: 'local_reviewer', candidate: 'qwen3-30b-a3b', ref: 'local:qwen2.5-coder', why: 'served now and good at reviews' },
        { role: 'final_reviewer', candidate: null, ref: 'claude', why: 'Claude reviews best' },
      ],
      upgradeHint: target ? null : 'With 24 GB of GPU memory, 30B coders fit with room for context.',
      catalogueUpdated: '2026-11-30',
    };
  };
  return {
    listRoles: () => ({ preset: world.data.preset, claudeMode: 'subscription', roles: d().roles }),
    applySuggestedRoles: ({ body }) => {
      const applied = [];
      const skipped = [];
      for (const { role, ref } of body.roles) {
        const row = d().roles.find((r) => r.role === role);
        if (!row) skipped.push({ role, reason: 'not a role' });
        else if (row.current) skipped.push({ role, reason: `already uses ${row.current.ref}` });
        else {
          Object.assign(row, { primary: ref, current: { ref, executor: ref.startsWith('claude') ? 'claude' : 'local' }, why: 'suggested for this machine' });
          applied.push({ role, ref });
        }
      }
      world.changed();
      return { applied, skipped, appended: applied.map((a) => `[roles.${a.role}]\nprimary = "${a.ref}"\n`).join('\n'), restartRequired: applied.length > 0 };
    },
    listQualifications: ({ query }) => ({ qualifications: d().runs.filter((r) => !query?.ref || r.ref === query.ref) }),
    qualifyModel: ({ body }) => {
      const running = d().runs.find((r) => r.ref === body.ref && r.state === 'running');
      return running ?? qualify(body.ref);
    },
    listImageSight: () => ({ models: d().sight }),
    checkImageSight: ({ body }) => {
      const answer = { ref: body.ref, sees: body.ref.includes('llama') ? 'unknown' : false, source: 'check',
        detail: 'Sent one test picture', checkedAt: now() };
      d().sight = [...d().sight.filter((s) => s.ref !== body.ref), answer];
      world.changed();
      return answer;
    },
    listThinkingChecks: () => ({ models: d().thinking }),
    checkThinking: ({ body }) => {
      const before = d().thinking.find((t) => t.ref === body.ref);
      const answer = before?.checkedAt ? { ...before, checkedAt: now() }
        : { ref: body.ref, thinks: true, offWorks: true, detail: 'Thought by itself; Off stopped it', checkedAt: now(), source: 'check', starts: before?.starts ?? 'normal' };
      d().thinking = [...d().thinking.filter((t) => t.ref !== body.ref), answer];
      world.changed();
      return answer;
    },
    setChatModelThinking: ({ body }) => {
      const before = d().thinking.find((t) => t.ref === body.ref);
      if (before?.thinks === true && before.offWorks === false && body.choice === 'off') throw fail.invalid(`${body.ref} always thinks; Off does not stop it`);
      const row = before ?? { ref: body.ref, thinks: null, offWorks: null, detail: null, checkedAt: null, source: null, starts: 'normal' };
      row.starts = body.choice;
      d().thinking = [...d().thinking.filter((t) => t.ref !== body.ref), row];
      world.changed();
      return { ref: body.ref, choice: body.choice };
    },
    getRecommendations: ({ query }) => recommendations(query?.endpoint),
    detectEndpoints: () => ({
      endpoints: [
        { url: 'http://127.0.0.1:11434/', style: 'ollama', kind: 'ollama', models: ['qwen2.5-coder', 'llama3.2'], loadedModels: ['qwen2.5-coder'] },
        { url: 'http://127.0.0.1:11435', style: 'ollama', kind: 'ollama', models: ['nomic-embed-text', 'llama3.1', 'devstral'], loadedModels: ['nomic-embed-text'] },
      ],
    }),
    probeEndpoint: ({ body }) => probe(body.url, body.auth),
    addEndpoint: ({ body }) => {
      if (endpoints().some((e) => e.name === body.name)) throw fail.conflict(`An endpoint named ${body.name} exists`);
      if (endpoints().some((e) => trimSlash(e.baseUrl) === trimSlash(body.url))) throw fail.conflict(`${body.url} is already an endpoint`);
      if (body.auth?.vault && !vaultHas(body.auth.vault)) throw fail.invalid(`No vault entry ${body.auth.vault}`);
      const found = probe(body.url, body.auth);
      const models = found.endpoint?.models ?? body.models ?? [];
      const endpoint = { name: body.name, baseUrl: trimSlash(body.url), style: body.style ?? 'openai-chat', tags: trimSlash(body.url) === OPENAI ? ['cloud'] : ['local'],
        maxConcurrent: 2, billing: trimSlash(body.url) === OPENAI ? 'billed' : 'self_hosted', health: health(models) };
      endpoints().push(endpoint);
      const roles = {};
      for (const [role, model] of Object.entries(body.roles ?? {})) {
        const row = d().roles.find((r) => r.role === role);
        if (row && !row.current) Object.assign(row, { primary: `${body.name}:${model}`, current: { ref: `${body.name}:${model}`, executor: 'local' } });
        if (row) roles[role] = `${body.name}:${model}`;
      }
      const qualifications = (body.models ?? []).map((m) => qualify(`${body.name}:${m}`));
      world.changed();
      emit('endpoint.health', { endpoint: body.name, health: endpoint.health });
      const auth = body.auth?.vault ? `\nauth = { vault = "${body.auth.vault}" }` : '';
      return {
        endpoint, appended: `[[endpoints]]\nname = "${body.name}"\nbase_url = "${endpoint.baseUrl}"\nstyle = "${endpoint.style}"${auth}\n`,
        coder: body.coder ? `${body.name}:${body.coder}` : null, roles, qualifications, warnings: [],
        claudeCode: found.endpoint?.messagesApi ? `${body.name}:${body.coder ?? models[0]}` : null, restartRequired: false,
      };
    },
    checkEndpoint: ({ params }) => {
      const e = endpoints().find((x) => x.name === params.name);
      if (!e) throw fail.missing('endpoint', params.name);
      e.health = health(e.health?.models ?? []);
      world.changed();
      return e;
    },
    // The vault: only names and times are kept; a key written "sk-bad…" is
    // remembered as refused, one written "sk-embed…" as an account of embeddings.
    listSecrets: () => ({ secrets: d().vault.map(({ name, updatedAt }) => ({ name, updatedAt })) }),
    setSecret: ({ params, body }) => {
      const entry = { name: params.name, updatedAt: now(), bad: body.value.startsWith('sk-bad'), embeddingsOnly: body.value.startsWith('sk-embed') };
      d().vault = [...d().vault.filter((v) => v.name !== params.name), entry];
      world.changed();
      return { name: entry.name, updatedAt: entry.updatedAt };
    },
    deleteSecret: ({ params }) => {
      d().vault = d().vault.filter((v) => v.name !== params.name);
      world.changed();
      return { ok: true };
    },
  };
}

export { ROLES };
