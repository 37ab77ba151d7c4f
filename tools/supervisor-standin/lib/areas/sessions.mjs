// Sessions and chats for the sidebar and the search palette: in the demo world,
// sessions in every status over the three projects (a three-turn session whose
// first turn still waits for an approval, a crew run, equal times in two
// projects, six finished, two archived) and chats (from a chat app, archived,
// replying). Search answers from the world's tasks and chats, with brackets
// around the matches.
import { fail } from './fail.mjs';

const MINUTE = 60_000;

function seedTask(world, base, id, fields) {
  const at = (min) => new Date(base - min * MINUTE).toISOString();
  const { ago = 0, createdAgo = ago, ...rest } = fields;
  const task = {
    id, title: rest.prompt, prompt: '', repo: 'web', kind: 'code', source: 'manual', state: 'done', stateReason: null,
    priority: 2, checks: [], branch: `vantrel/${id}`, ticket: null, pullRequest: null, mode: 'auto_edit', reviewOf: null,
    base: null, labels: [], pausedAt: null, workerId: null, createdAt: at(createdAgo), updatedAt: at(ago), ...rest,
  };
  world.data.tasks.push(task);
  return task;
}

function seedApproval(world, taskId, action, summary, base) {
  world.data.approvals.push({
    id: `approval-${taskId}-${action}`, taskId, chatId: null, action, risk: 'low', summary, status: 'pending',
    reason: null, decidedBy: null, decidedAt: null, createdAt: new Date(base).toISOString(),
  });
}

function seedChat(world, base, id, fields, lines) {
  const at = new Date(base - (fields.ago ?? 0) * MINUTE).toISOString();
  const { ago: _a, ...rest } = fields;
  world.data.chats.push({
    id, title: 'Chat', model: 'local:llama3.2', modelName: 'llama3.2', replying: false, tools: false, thinking: 'normal',
    activity: null, messages: lines.length, source: null, archivedAt: null, createdAt: at, updatedAt: at, ...rest,
  });
  lines.forEach(([role, text], i) => world.data.messages.push({
    id: `${id}-m${i + 1}`, chatId: id, role, text, model: role === 'assistant' ? rest.model ?? 'local:llama3.2' : null,
    thinking: null, status: 'done', error: null, offerModel: null, attachments: [], toolCalls: [], files: [], memory: [],
    inputTokens: 0, outputTokens: 0, costUsd: 0, createdAt: at, endedAt: at,
  }));
}

function seedDemo(world) {
  const base = Date.now();
  const t = (id, fields) => seedTask(world, base, id, fields);
  const crew = { status: 'started', startedBy: 'user', changes: [] };

  // Three turns: the first still waits for its merge while the newest is done.
  t('demo-merge', { prompt: 'Add search to the product list', state: 'awaiting_approval', createdAgo: 90, ago: 60 });
  t('demo-merge-2', { prompt: 'Add search to the product list', sessionId: 'demo-merge', turn: 2, ago: 40 });
  t('demo-merge-3', { prompt: 'Add search to the product list', sessionId: 'demo-merge', turn: 3, ago: 3 });
  seedApproval(world, 'demo-merge', 'merge_pr', 'Merge the pull request "Add search to the product list"', base);

  t('demo-crew', { prompt: 'Crew: split the order service into modules', repo: 'api', state: 'in_progress', crew, ago: 1 });
  t('demo-running', { prompt: 'Speed up the image thumbnails', state: 'in_progress', ago: 2 });
  t('demo-question', { prompt: 'Pick a colour scheme for the emails', state: 'blocked_on_user', ago: 8 });
  seedApproval(world, 'demo-question', 'answer_question', 'Which colour scheme should the emails use?', base);
  t('demo-paused', { prompt: 'Translate the handbook into German', repo: 'docs', state: 'in_progress', pausedAt: new Date(base - 20 * MINUTE).toISOString(),
    stateReason: 'Stopped by you; resume to continue', ago: 20 });
  t('demo-queued', { prompt: 'Add rate limits to the order endpoints', repo: 'api', state: 'inbox', ago: 5 });
  // Equal times in two projects: the groups go by name.
  t('demo-tie-docs', { prompt: 'Fix the broken links in the guide', repo: 'docs', createdAgo: 45, ago: 30 });
  t('demo-tie-api', { prompt: 'Log the slow queries', repo: 'api', ago: 30 });
  const finished = [
    ['demo-done-1', 'Rename the checkout button', 'web', 'done'],
    ['demo-done-2', 'Write the release notes', 'docs', 'done'],
    ['demo-done-3', 'Remove the unused styles', 'web', 'done'],
    ['demo-done-4', 'Add a health endpoint', 'api', 'done'],
    ['demo-done-5', 'Update the contributor guide', 'docs', 'cancelled'],
    ['demo-done-6', 'Cache the avatar images', 'web', 'done'],
  ];
  finished.forEach(([id, prompt, repo, state], i) => t(id, { prompt, repo, state, ago: 120 + i * 90 }));
  for (const [id, prompt, repo] of [['demo-archived-1', 'Try the new bundler', 'web'], ['demo-archived-2', 'Draft the cache proposal', 'docs']]) {
    t(id, { prompt, repo, ago: 3000 });
    world.data.sessions[id] = { ...(world.data.sessions[id] ?? {}), archivedAt: new Date(base - 2000 * MINUTE).toISOString() };
  }

  seedChat(world, base, 'demo-chat-telegram', { title: 'Shopping list for the team lunch', source: 'telegram', ago: 12 },
    [['user', 'What should we order for eight people?'], ['assistant', 'Four pizzas and two salads should do.']]);
  seedChat(world, base, 'demo-chat-replying', { title: 'Explain the cache headers', replying: true, ago: 0 },
    [['user', 'Which cache headers does the storefront send?']]);
  seedChat(world, base, 'demo-chat-archived', { title: 'Old notes about the bundler', archivedAt: new Date(base - 600 * MINUTE).toISOString(), ago: 900 },
    [['user', 'Is the bundler cache safe to delete?'], ['assistant', 'Yes, it is rebuilt on the next build.']]);
}

function seed(world, kind) {
  if (kind === 'demo') seedDemo(world);
  return {
    // Files each task changed, for the search over files.
    files: kind === 'demo' ? { 'demo-done-6': ['src/cache/avatars.ts'], 'demo-merge-3': ['src/search/product-search.ts'] } : {},
  };
}

const SNIPPET_SIDE = 40;

/** The text around the first match, the match in brackets; null when it does not match. */
export function bracketed(text, q) {
  const at = text.toLowerCase().indexOf(q.toLowerCase());
  if (at < 0) return null;
  const start = Math.max(0, at - SNIPPET_SIDE);
  const end = Math.min(text.length, at + q.length + SNIPPET_SIDE);
  return `${start > 0 ? '…' : ''}${text.slice(start, at)}[${text.slice(at, at + q.length)}]${text.slice(at + q.length, end)}${end < text.length ? '…' : ''}`;
}

function handlers({ world, data }) {
  const d = () => data('sessions');
  const sessionOf = (task) => task.sessionId ?? task.id;
  return {
    searchSessions: ({ query }) => {
      const q = query.q.trim();
      const hits = [];
      for (const task of world.data.tasks) {
        if (query.repo && task.repo !== query.repo) continue;
        const hit = (field, snippet) => hits.push({ sessionId: sessionOf(task), taskId: task.id, turn: task.turn ?? 1, title: task.title,
          repo: task.repo, field, snippet, at: task.updatedAt });
        // one hit for the request of the turn, one for each changed file
        const words = bracketed(task.prompt ?? '', q);
        if (words !== null) hit('prompt', words);
        for (const file of d().files[task.id] ?? []) {
          const snippet = bracketed(file, q);
          if (snippet !== null) hit('files', snippet);
        }
      }
      hits.sort((a, b) => (a.at < b.at ? 1 : -1));
      return { hits: hits.slice(0, query.limit ?? 20) };
    },
    searchChats: ({ query }) => {
      const q = query.q.trim();
      const archived = query.archived ?? 'include';
      const hits = [];
      for (const chat of world.data.chats) {
        if ((archived === 'only' && !chat.archivedAt) || (archived === 'exclude' && chat.archivedAt)) continue;
        let hit = null;
        const title = bracketed(chat.title, q);
        if (title !== null) hit = { field: 'title', snippet: title };
        for (const m of world.data.messages) {
          if (hit) break;
          if (m.chatId !== chat.id) continue;
          const snippet = bracketed(m.text, q);
          if (snippet !== null) hit = { field: m.role, snippet };
        }
        if (hit) hits.push({ chatId: chat.id, title: chat.title, archived: Boolean(chat.archivedAt), ...hit, at: chat.updatedAt });
      }
      return { hits: hits.slice(0, query.limit ?? 20) };
    },
    removeRepo: ({ params }) => {
      if (!world.data.repos.includes(params.name)) throw fail.missing('project', params.name);
      world.data.repos = world.data.repos.filter((r) => r !== params.name);
      world.changed();
      return { removed: params.name, restartRequired: true };
    },
  };
}

export default { name: 'sessions', seed, handlers };
