// What the composer asks for around a prompt: the role table and its choices,
// how a project's chats start, playbooks, knowledge notes, sandbox commands,
// queued follow-ups, and the attachments sent with new work (kept on disk).
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { fail } from './fail.mjs';


const option = (ref, label, kind, over = {}) => ({
  ref, label, kind, endpoint: kind === 'local' ? ref.split(':')[0] : null, tier: null, tierBasis: null, claudeTier: null,
  tools: null, json: null, edits: null, tokensPerSecond: null, contextTokens: null, speed: 'unknown', bestRoles: [],
  fit: null, billing: 'free', outputUsdPerMtok: null, healthy: true, loaded: false, singleModelServer: false, listed: true,
  ...over,
});

const role = (name, label, primary, fallback = [], over = {}) => ({
  role: name, label, primary, fallback, source: primary ? 'app' : 'none', pinned: false, configured: null,
  app: primary ? { primary, fallback } : null, why: null, single: false, ...over,
});

function roleTable(kind) {
  const options = kind === 'empty' ? [] : [
    option('ollama:qwen2.5-coder:14b', 'Qwen 2.5 Coder 14B', 'local', {
      tier: 'T2', tierBasis: 'measured', tools: 0.92, tokensPerSecond: 38, contextTokens: 32768, loaded: true, bestRoles: ['coder', 'tester'],
    }),
    option('ollama:llama3.2:3b', 'Llama 3.2 3B', 'local', { tier: 'T0', tierBasis: 'measured', speed: 'fast', contextTokens: 8192 }),
    option('claude', 'Claude', 'claude', { claudeTier: 'sonnet', billing: 'subscription', speed: 'fast' }),
    option('hosted:gpt-4.1', 'GPT-4.1 (hosted)', 'hosted', { billing: 'api', outputUsdPerMtok: 8, tier: 'T3', tierBasis: 'catalogue' }),
  ];
  const roles = kind === 'empty' ? [] : [
    role('planner', 'Planner', 'claude'),
    role('coder', 'Coder', 'ollama:qwen2.5-coder:14b', ['claude']),
    role('tester', 'Tester', 'ollama:qwen2.5-coder:14b'),
    role('final_reviewer', 'Final reviewer', 'claude', [], { single: true }),
  ];
  return { preset: 'default', auto: { active: false, enabled: false, presets: {}, evaluatedAt: null, notes: [], coderHarness: 'auto' },
    roles, options, notices: [] };
}

function startModes(kind) {
  if (kind !== 'demo') return {};
  return {
    api: { mode: 'auto_edit', bypass: true, setting: 'projects.api.start_mode', source: 'project', note: 'api starts chats without permission asks',
      suggestion: null, bypassDisabled: null },
    web: { mode: 'auto_edit', bypass: false, setting: null, source: null, note: null,
      suggestion: { kind: 'bypass', setting: 'projects.web.start_mode', source: 'project',
        text: 'web’s tasks often pause for sandbox asks: Bypass permissions can start them without pausing.' }, bypassDisabled: null },
    docs: { mode: 'auto_edit', bypass: false, setting: null, source: null, note: null, suggestion: null,
      bypassDisabled: { source: 'project', reason: 'Bypass permissions is off for docs in its project settings' } },
  };
}

const PLAYBOOKS = [
  { name: 'release-notes', description: 'Write the release notes since the last tag', inputs: [{ name: 'since', required: false }] },
  { name: 'triage-bug', description: 'Reproduce a bug report and propose a fix', inputs: [{ name: 'ticket', required: true }] },
];

function seed(world, kind) {
  return { table: roleTable(kind), startModes: startModes(kind), knowledge: [], playbooks: kind === 'demo' ? PLAYBOOKS : [] };
}

/** Writes a new task's attachments under <home>/standin/attachments/<task>/. */
export function keepAttachments(world, taskId, attachments) {
  if (!attachments?.length || !world.dir) return;
  const dir = join(world.dir, 'attachments', taskId);
  mkdirSync(dir, { recursive: true });
  for (const a of attachments) writeFileSync(join(dir, a.name.replace(/[/\\]/g, '_')), Buffer.from(a.data, 'base64'));
}

function handlers({ world, data }) {
  const d = () => data('composer');
  return {
    setSessionRouting: ({ params, body }) => {
      world.session(params.id);
      return world.sessionMeta(params.id, { routing: body.routing, ...(body.routing ? { model: null } : {}) });
    },
    startMode: ({ params }) => {
      if (!world.data.repos.includes(params.name)) throw fail.missing('repo', params.name);
      const own = d().startModes[params.name];
      return { repo: params.name, mode: 'auto_edit', bypass: false, setting: null, source: null, note: null, suggestion: null, bypassDisabled: null,
        ...own };
    },
    listPlaybooks: () => ({ playbooks: d().playbooks }),
    addKnowledge: ({ body }) => {
      const id = world.nextId('note');
      const note = { id, title: body.text.split('\n')[0].slice(0, 80), text: body.text, source: body.repo ? 'repo' : 'user', repo: body.repo ?? null,
        file: body.repo ? `.vantrel/knowledge/${id}.md` : `knowledge/${id}.md`, triggers: { paths: [], keywords: [], labels: [] } };
      d().knowledge.push(note);
      world.changed();
      return note;
    },
    cancelFollowUp: ({ params }) => {
      const task = world.task(params.id);
      // Cancelling twice, or after the agent took it, leaves the list as it is.
      const queued = (world.data.followUps ??= {})[task.id] ?? [];
      world.data.followUps[task.id] = queued.filter((f) => f.id !== params.followUpId);
      world.changed();
      world.emit('task.follow_ups', { taskId: task.id, followUps: world.data.followUps[task.id] });
      return { followUps: world.data.followUps[task.id] };
    },
  };
}

export default { name: 'composer', seed, handlers };
