// What the stand-in does for the operations it knows by name. Each handler
// gets the validated path parameters, query and body and gives the reply
// value (checked against the contract afterwards) or throws an ApiFailure.
// Operations without a handler answer from fixtures.mjs or with a minimal
// value made from their reply schema.
import { TERMINAL, sha256 } from './world.mjs';
import { listFiles, readRepoFile, safeRelativePath } from './repo-files.mjs';
import { seededFileVersions, seededTaskFiles } from './areas/files.mjs';
import { zipArchive } from './zip.mjs';
import { keepAttachments } from './areas/composer.mjs';
import { seededActivity } from './areas/agents.mjs';

export class ApiFailure extends Error {
  constructor(status, code, message, details) {
    super(message);
    this.status = status;
    this.code = code;
    this.details = details;
  }
}

const conflict = (message) => new ApiFailure(409, 'conflict', message);
const missing = (what, id) => new ApiFailure(404, 'not_found', `No ${what} ${id}`);

function titleOf(prompt) {
  const line = (prompt ?? '').split('\n')[0].trim();
  if (line === '') return 'Untitled task';
  return line.length > 80 ? `${line.slice(0, 77)}...` : line;
}

// Ids in a path must name something: unknown ones answer 404 before any handler.
export function knownOwner(world, path, params) {
  const id = params?.id;
  if (id === undefined) return;
  if (path.startsWith('/tasks/:id') && !world.task(id)) throw missing('task', id);
  if (path.startsWith('/approvals/:id') && !world.approval(id)) throw missing('approval', id);
  if (path.startsWith('/sessions/:id') && !world.session(id)) throw missing('session', id);
  if (path.startsWith('/chats/:id') && !world.data.chats.some((c) => c.id === id)) throw missing('chat', id);
  if (path.startsWith('/artifacts/:id') && !world.artifact(id)) throw missing('artifact', id);
}

export function newTask(world, body, extra = {}) {
  const id = world.nextId('task');
  const now = world.now();
  return {
    id,
    title: body.title ?? titleOf(body.prompt || body.playbook),
    prompt: body.prompt ?? '',
    repo: body.repo ?? '',
    kind: body.kind ?? (body.repo ? 'code' : 'general'),
    source: 'manual',
    state: 'inbox',
    stateReason: null,
    priority: body.priority ?? 2,
    checks: body.checks ?? [],
    branch: `vantrel/${id}`,
    ticket: body.ticket ?? null,
    pullRequest: null,
    mode: body.mode ?? 'auto_edit',
    reviewOf: null,
    base: null,
    labels: body.labels ?? [],
    pausedAt: null,
    workerId: null,
    createdAt: now,
    updatedAt: now,
    ...extra,
  };
}

function chatThread(world, chatId) {
  const chat = world.data.chats.find((c) => c.id === chatId);
  return { chat, messages: world.data.messages.filter((m) => m.chatId === chatId) };
}

function taskFiles(world, taskId) {
  const seeded = seededTaskFiles(world, taskId);
  if (seeded) return seeded;
  return world.data.artifacts.filter((a) => a.taskId === taskId).map((a) => ({
    path: a.name, origin: 'changed', status: 'added', renamedFrom: null, artifactId: a.id, mediaType: a.mediaType,
    size: a.size, description: a.description ?? null, version: 1, versions: 1, updatedAt: a.createdAt, note: null,
  }));
}

// A careful engine serves stored content inert: no sniffing, sandboxed, and
// anything but an image only as a download.
export function rawReply(mediaType, bytes, { download = false, name = null } = {}) {
  const headers = {
    'content-type': mediaType,
    'content-security-policy': 'sandbox',
    'x-content-type-options': 'nosniff',
  };
  if (download || !mediaType.startsWith('image/')) {
    const safe = (name ?? 'download').replace(/[^A-Za-z0-9._-]/g, '_');
    headers['content-disposition'] = `attachment; filename="${safe}"`;
  }
  return { raw: true, status: 200, headers, body: bytes };
}

export function createHandlers({ world, agent, version, repoRoot }) {
  const tasksFor = (query) => world.data.tasks.filter((t) =>
    (query.archived === 'include' || !world.archived(t)) && (!query.state || t.state === query.state));

  const pauseLike = (how) => ({ params }) => {
    const task = world.task(params.id);
    if (TERMINAL.has(task.state)) throw conflict('This task has already ended');
    if (task.pausedAt) return task;
    return agent.pause(task.id, how, 'owner');
  };

  // The session's next turn, on the branch and in the project of its newest.
  const nextTurn = (session, body) => {
    const latest = world.task(session.latestTaskId);
    const task = world.addTask(newTask(world, { ...body, repo: session.repo, kind: latest.kind, title: latest.title }, {
      sessionId: session.id, turn: session.turns + 1, branch: latest.branch,
    }));
    keepAttachments(world, task.id, body.attachments);
    agent.start(task);
    return task;
  };

  const workersReply = (by = 'owner') => {
    const state = agent.workers();
    world.emit('workers.changed', { state, by });
    agent.kickQueued();
    return state;
  };

  const killSwitch = (engaged) => {
    world.data.killSwitch = engaged
      ? { engaged: true, engagedAt: world.now(), by: 'owner', removing: false }
      : { engaged: false, engagedAt: null, by: null, removing: false };
    world.changed();
    if (engaged) agent.engaged();
    world.emit('killswitch.changed', { state: world.data.killSwitch });
    if (!engaged) agent.kickQueued();
    return world.data.killSwitch;
  };

  return {
    health: () => ({ ok: true, version }),
    about: () => ({
      version, apiVersion: 'v1', build: { commit: null, builtAt: null }, engine: 'checkout',
      node: process.version, platform: `${process.platform}-${process.arch}`, imageRelease: null,
    }),
    getKillSwitch: () => world.data.killSwitch,
    engageKillSwitch: () => killSwitch(true),
    releaseKillSwitch: () => killSwitch(false),

    createTask: ({ body }) => {
      if (world.data.killSwitch.engaged) throw conflict('Stop all is on: release it first');
      // A crew from the crew tab plans first and waits for the user's go.
      const crew = body.crew ? { crew: { status: 'planning', startedBy: null, changes: [] } } : {};
      const task = world.addTask(newTask(world, body, crew));
      keepAttachments(world, task.id, body.attachments);
      agent.start(task);
      return task;
    },
    listTasks: ({ query }) => ({ tasks: tasksFor(query) }),
    getTask: ({ params }) => world.detail(params.id),
    listTaskEvents: ({ params, query }) => ({ events: world.eventsAfter(query.since, params.id, query.limit) }),
    pauseTask: pauseLike('pause'),
    stopTask: pauseLike('stop'),
    resumeTask: ({ params }) => {
      const task = world.task(params.id);
      if (!task.pausedAt) throw conflict('This task is not paused');
      if (world.data.killSwitch.engaged) throw conflict('Stop all is on: release it first');
      return agent.resume(task.id, 'owner');
    },
    cancelTask: ({ params }) => {
      const task = world.task(params.id);
      if (TERMINAL.has(task.state)) throw conflict('This task has already ended');
      return agent.cancel(task.id);
    },
    answerTask: ({ params, body }) => {
      const task = world.task(params.id);
      if (task.state !== 'blocked_on_user') throw conflict('This task is not waiting for an answer');
      const moved = world.setState(task.id, 'in_progress', null);
      // The question it waited on is answered, the answer kept on it; its run (if any) goes on from there.
      for (const a of world.data.approvals.filter((x) => x.taskId === task.id && x.status === 'pending' && x.action === 'answer_question')) {
        agent.decided(world.putApproval({ ...a, status: 'approved', reason: body.answer.trim(), decidedBy: 'owner', decidedAt: world.now() }, 'approval.decided'));
      }
      return moved;
    },
    steerTask: ({ params, body }) => {
      const task = world.task(params.id);
      if (TERMINAL.has(task.state)) {
        // A message to a turn that has ended starts the session's next turn with it, unless that
        // session's newest turn works on something else.
        const session = world.session(task.sessionId ?? task.id);
        if (!TERMINAL.has(world.task(session.latestTaskId).state)) throw conflict('The newest turn of this session is still working: steer it instead');
        return { delivery: 'new_round', taskId: nextTurn(session, { prompt: body.message }).id };
      }
      const followUp = { id: world.nextId('follow-up'), text: body.message, by: 'owner', at: world.now() };
      if (body.when === 'after') {
        const queued = [...((world.data.followUps ??= {})[task.id] ?? []), followUp];
        world.data.followUps[task.id] = queued;
        world.changed();
        world.emit('task.follow_ups', { taskId: task.id, followUps: queued });
        return { delivery: 'queued', followUpId: followUp.id };
      }
      return { delivery: 'now' };
    },
    setTaskKind: ({ params, body }) => world.updateTask(params.id, { kind: body.kind, ...(body.repo ? { repo: body.repo } : {}) }),
    raiseTaskBudget: ({ params, body }) => {
      const task = world.task(params.id);
      const budget = world.data.areas?.approvals?.budgets?.[task.id];
      if (budget) budget.extraUsd += body.addUsd;
      if (task.state !== 'blocked_on_user' || !/^Budget reached/.test(task.stateReason ?? '')) return task;
      // A task paused at its budget goes on with the money added.
      const moved = world.setState(task.id, 'in_progress', null);
      if (world.data.runs[task.id]) agent.kick(task.id, 1);
      return moved;
    },
    getArtifactContent: ({ params, query }) => {
      const artifact = world.artifact(params.id);
      return rawReply(artifact.mediaType, world.content(artifact.id) ?? Buffer.alloc(0),
        { download: query.download === '1', name: artifact.name });
    },
    listTaskFiles: ({ params }) => ({ files: taskFiles(world, params.id) }),
    listFileVersions: ({ params, query }) => {
      if (!safeRelativePath(query.path)) throw new ApiFailure(400, 'bad_path', 'A file path inside the task, without ".."');
      const file = taskFiles(world, params.id).find((f) => f.path === query.path);
      if (!file) throw missing('file', query.path);
      const seededVersions = seededFileVersions(world, params.id, query.origin, query.path);
      if (seededVersions) return { versions: seededVersions };
      const artifact = world.artifact(file.artifactId);
      return { versions: [{ version: 1, artifactId: artifact.id, size: artifact.size, sha256: artifact.sha256,
        description: artifact.description ?? null, createdAt: artifact.createdAt }] };
    },
    getFilesZip: ({ params, query }) => {
      if (query.dir !== undefined && !safeRelativePath(query.dir)) {
        throw new ApiFailure(400, 'bad_path', 'A folder inside the task, without ".."');
      }
      const prefix = query.dir ? `${query.dir.replace(/\/+$/, '')}/` : '';
      const files = taskFiles(world, params.id)
        .filter((f) => (query.origin === 'all' || f.origin === query.origin) && f.path.startsWith(prefix))
        .map((f) => ({ name: f.path, data: world.content(f.artifactId) ?? Buffer.alloc(0) }));
      return rawReply('application/zip', zipArchive(files), { download: true, name: `${params.id}-files.zip` });
    },

    listApprovals: ({ query }) => ({
      approvals: world.data.approvals.filter((a) => !query.status || a.status === query.status),
    }),
    decideApproval: ({ params, body }) => {
      const approval = world.approval(params.id);
      if (approval.status !== 'pending') throw conflict('This approval was already decided');
      const decided = world.putApproval({
        ...approval,
        status: body.decision === 'approve' ? 'approved' : 'rejected',
        reason: body.decision === 'reject' ? body.reason : null,
        decidedBy: 'owner',
        decidedAt: world.now(),
      }, 'approval.decided');
      agent.decided(decided);
      return decided;
    },
    listInboxDismissals: () => ({ dismissals: world.data.dismissals }),
    dismissInbox: ({ body }) => {
      for (const item of body.items) {
        const approval = item.approvalId ? world.approval(item.approvalId) : null;
        const taskId = approval?.taskId ?? item.taskId;
        const task = taskId ? world.task(taskId) : null;
        if (!task) continue;
        const key = item.approvalId ? `approval:${item.approvalId}` : `task:${taskId}`;
        if (world.data.dismissals.some((d) => d.key === key)) continue;
        world.data.dismissals.push({ key, approvalId: item.approvalId ?? null, taskId, state: task.state,
          dismissedAt: world.now(), by: 'owner' });
      }
      world.changed();
      world.emit('inbox.changed', { scope: 'owner', by: 'owner' });
      return { dismissals: world.data.dismissals };
    },
    restoreInbox: ({ body }) => {
      if (body.all) world.data.dismissals = [];
      else {
        const keys = new Set(body.items.map((i) => (i.approvalId ? `approval:${i.approvalId}` : `task:${i.taskId}`)));
        world.data.dismissals = world.data.dismissals.filter((d) => !keys.has(d.key));
      }
      world.changed();
      world.emit('inbox.changed', { scope: 'owner', by: 'owner' });
      return { dismissals: world.data.dismissals };
    },

    listSessions: ({ query }) => ({
      sessions: world.sessions().filter((s) =>
        query.archived === 'include' || (query.archived === 'only') === Boolean(s.archivedAt)),
    }),
    getSession: ({ params }) => ({ session: world.session(params.id), turns: world.turns(params.id) }),
    continueSession: ({ params, body }) => {
      const session = world.session(params.id);
      if (!TERMINAL.has(world.task(session.latestTaskId).state)) throw conflict('The newest turn is still working: steer it instead');
      return nextTurn(session, body);
    },
    archiveSession: ({ params }) => {
      const session = world.session(params.id);
      if (!TERMINAL.has(session.state)) throw conflict('A turn of this session is still working');
      const archived = world.sessionMeta(params.id, { archivedAt: world.now() });
      world.emit('session.archived', { sessionId: params.id, archived: true, repo: archived.repo, guestId: null, by: 'owner' });
      return archived;
    },
    unarchiveSession: ({ params }) => {
      const session = world.sessionMeta(params.id, { archivedAt: null });
      world.emit('session.archived', { sessionId: params.id, archived: false, repo: session.repo, guestId: null, by: 'owner' });
      return session;
    },
    deleteSession: ({ params }) => {
      const session = world.session(params.id);
      if (!TERMINAL.has(session.state)) throw conflict('A turn of this session is still working: stop it first');
      const taskIds = world.turns(params.id).map((t) => t.id);
      const gone = new Set(taskIds);
      const withdrawn = world.data.approvals.filter((a) => gone.has(a.taskId) && a.status === 'pending').length;
      const artifacts = world.data.artifacts.filter((a) => gone.has(a.taskId));
      world.data.tasks = world.data.tasks.filter((t) => !gone.has(t.id));
      world.data.steps = world.data.steps.filter((s) => !gone.has(s.taskId));
      world.data.approvals = world.data.approvals.filter((a) => !gone.has(a.taskId));
      world.data.artifacts = world.data.artifacts.filter((a) => !gone.has(a.taskId));
      for (const a of artifacts) delete world.data.contents[a.id];
      delete world.data.sessions[params.id];
      world.changed();
      world.emit('session.deleted', { sessionId: params.id, taskIds, title: session.title, repo: session.repo, guestId: null, by: 'owner' });
      return { sessionId: params.id, taskIds, withdrawnApprovals: withdrawn, artifacts: artifacts.length, checkpoints: 0, memoryProposals: 0 };
    },

    listChats: ({ query }) => ({
      chats: world.data.chats.filter((c) =>
        (query.archived === 'include' || (query.archived === 'only') === Boolean(c.archivedAt)) &&
        (!query.q || c.title.toLowerCase().includes(query.q.toLowerCase()))),
    }),
    getChat: ({ params }) => chatThread(world, params.id),
    // Creating, sending and stopping stream their replies: see areas/chat.mjs.
    updateChat: ({ params, body }) => {
      const { chat } = chatThread(world, params.id);
      if (body.title) chat.title = body.title;
      if (body.archived !== undefined) chat.archivedAt = body.archived ? world.now() : null;
      if (body.model) chat.model = chat.modelName = body.model;
      if (body.tools !== undefined) chat.tools = body.tools;
      if (body.thinking) chat.thinking = body.thinking;
      chat.updatedAt = world.now();
      world.changed();
      world.emit('chat.changed', { chatId: chat.id, change: 'updated', guestId: null });
      return chatThread(world, chat.id);
    },
    deleteChat: ({ params }) => {
      world.data.chats = world.data.chats.filter((c) => c.id !== params.id);
      world.data.messages = world.data.messages.filter((m) => m.chatId !== params.id);
      world.changed();
      world.emit('chat.changed', { chatId: params.id, change: 'deleted', guestId: null });
      return { deleted: true };
    },

    listEndpoints: () => ({ endpoints: world.data.endpoints }),
    getPreset: () => ({ preset: world.data.preset }),
    setPreset: ({ body }) => {
      if (!world.data.presets.some((p) => p.name === body.preset)) throw missing('preset', body.preset);
      world.data.preset = body.preset;
      world.changed();
      world.emit('preset.changed', { preset: body.preset, by: 'owner' });
      return { preset: body.preset };
    },
    listPresets: () => ({ active: world.data.preset, presets: world.data.presets }),

    listWorkers: () => agent.workers(),
    pauseAllWorkers: () => {
      world.data.workersPaused = true;
      return workersReply();
    },
    resumeAllWorkers: () => {
      world.data.workersPaused = false;
      world.data.pausedSlots = [];
      return workersReply();
    },
    pauseWorker: ({ params }) => {
      if (params.slot > world.data.slots) throw missing('worker slot', params.slot);
      if (!world.data.pausedSlots.includes(params.slot)) world.data.pausedSlots.push(params.slot);
      return workersReply();
    },
    resumeWorker: ({ params }) => {
      if (params.slot > world.data.slots) throw missing('worker slot', params.slot);
      world.data.workersPaused = false;
      world.data.pausedSlots = world.data.pausedSlots.filter((s) => s !== params.slot);
      return workersReply();
    },
    getActivity: () => {
      const seeded = seededActivity(world, agent.workers());
      if (seeded) return seeded;
      const { workers } = agent.workers();
      // The queue is the world's queued tasks (a run waiting for approval is not queued), so Activity and Agents agree.
      const queued = world.data.tasks
        .filter((t) => (t.state === 'inbox' || t.state === 'waiting_for_window') && !t.pausedAt && !agent.runs[t.id]?.slot)
        .sort((x, y) => x.priority - y.priority || (x.createdAt < y.createdAt ? -1 : x.createdAt > y.createdAt ? 1 : 0))
        .map((t) => t.id);
      return {
        at: world.now(),
        slots: workers.map((w) => ({ ...w, guestId: null })),
        queue: queued.map((taskId, i) => ({ taskId, position: i + 1, guestId: null, priority: world.task(taskId)?.priority ?? 2,
          reason: 'slot', detail: 'Waiting for a free worker' })),
        endpoints: [],
      };
    },

    listRepos: () => ({ repos: world.data.repos.map((name) => ({ name })) }),
    listRepoFiles: ({ params }) => {
      if (!world.data.repos.includes(params.name)) throw missing('repo', params.name);
      return listFiles(repoRoot(params.name));
    },
    readRepoFile: ({ params, query }) => {
      if (!world.data.repos.includes(params.name)) throw missing('repo', params.name);
      const file = readRepoFile(repoRoot(params.name), query.path);
      if (file === null) throw new ApiFailure(400, 'bad_path', 'A file inside the repo, without ".." or a link out of it');
      if (file === undefined) throw missing('file', query.path);
      return file;
    },
  };
}

export { sha256 };
