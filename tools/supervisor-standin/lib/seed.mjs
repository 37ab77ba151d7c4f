// The seeded worlds. "quiet" (the default) has finished work only, so nothing
// waits for the user; "demo" adds a task that waits for an approval.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

import { seedAreas } from './areas/index.mjs';
import { writeDemoRepoFiles } from './areas/code.mjs';
import { seedPendingChange } from './areas/ads.mjs';
import { seedDraft } from './areas/tickets.mjs';
import { newTask } from './operations.mjs';
import { seedThreadWorld } from './areas/thread.mjs';

export const WORLDS = ['quiet', 'demo', 'empty', 'first-run', 'thread', 'agents'];

const REPO_FILES = {
  web: {
    'README.md': '# web\n\nThe storefront.\n', 'src/index.ts': 'export const done = false;\n',
    'src/components/settings/theme/ThemeToggle.tsx': "export type Theme = 'light' | 'dark';\n",
    'src/components/settings/theme/theme-toggle.test.tsx': "import { ThemeToggle } from './ThemeToggle';\n",
    'src/components/checkout/payment/card-form/CardNumberField.tsx': 'export function CardNumberField() {}\n',
    'docs/release/checklist.md': '# Release checklist\n',
  },
  api: { 'README.md': '# api\n\nThe order service.\n', 'src/server.ts': 'export const port = 8080;\n' },
  docs: { 'README.md': '# docs\n\nThe handbook.\n', 'guide/start.md': '# Getting started\n' },
};

function endpoint(name, style, baseUrl, models) {
  return {
    name, baseUrl, style, tags: ['local'], maxConcurrent: 2, billing: 'self_hosted', selfHosted: true,
    health: { ok: true, latencyMs: 12, models, checkedAt: new Date().toISOString() },
  };
}

function preset(name, label, base, description) {
  return {
    name, label, description, base, tiers: 'off', builtin: true,
    subagents: { enabled: false, frontier: 'never', split: false, best_of: 1, max_depth: 2, max_parallel: 2, max_per_task: 8 },
  };
}

export function writeRepos(reposDir) {
  for (const [repo, files] of Object.entries(REPO_FILES)) {
    for (const [path, text] of Object.entries(files)) {
      const file = join(reposDir, repo, path);
      mkdirSync(dirname(file), { recursive: true });
      writeFileSync(file, text);
    }
  }
}

export function seedWorld(world, agent, kind, reposDir) {
  world.clear();
  if (kind === 'empty') {
    seedAreas(world, kind);
    return;
  }
  if (kind === 'first-run') {
    // A new installation: the bundled demo project, only the "claude" endpoint and no container runtime yet.
    world.data.repos = ['demo'];
    world.data.endpoints = [{ ...endpoint('claude', 'anthropic-messages', 'https://api.anthropic.com', []), tags: ['cloud'], billing: 'billed', selfHosted: false }];
    world.data.preset = 'balanced';
    seedAreas(world, kind);
    world.changed();
    return;
  }
  const data = world.data;
  writeRepos(reposDir);
  writeDemoRepoFiles(reposDir, kind);
  data.repos = Object.keys(REPO_FILES);
  data.endpoints = [
    endpoint('local', 'ollama', 'http://127.0.0.1:11434', ['qwen2.5-coder', 'llama3.2']),
    endpoint('lab', 'openai-chat', 'http://127.0.0.1:8000/v1', ['mistral-small']),
  ];
  data.presets = [
    preset('balanced', 'Balanced', 'balanced', 'Local models first, the cloud for the hard parts'),
    preset('frugal', 'Frugal', 'frugal', 'The cheapest model that can do it'),
    preset('offline', 'Local only', 'offline', 'Never leaves this machine'),
    preset('advisor', 'Advisor', 'advisor', 'Local models drive; Claude plans, advises and reviews'),
    preset('max_quality', 'Max quality', 'max_quality', 'Claude plans and codes'),
    preset('claude_only', 'Claude only', 'claude_only', 'Every role runs on Claude'),
    preset('cheapest_first', 'Cheapest first', 'frugal', 'The cheapest model good enough, then up'),
    preset('claude_led', 'Claude-led', 'max_quality', 'Claude codes; helpers take the easy parts'),
  ];
  data.preset = 'balanced';

  const finished = world.addTask(newTask(world, { prompt: 'Add a dark mode toggle to the settings page', repo: 'web' }));
  agent.runToEnd(finished);
  const second = world.addTask(newTask(world, { prompt: 'Make the toggle remember its choice', repo: 'web' },
    { sessionId: finished.id, turn: 2, branch: finished.branch }));
  agent.runToEnd(second);
  const failed = world.addTask(newTask(world, { prompt: 'Fix the flaky checkout test', repo: 'api' }));
  world.setState(failed.id, 'failed', 'The tests kept failing after three attempts');
  const cancelled = world.addTask(newTask(world, { prompt: 'Rewrite the getting started guide', repo: 'docs' }));
  world.setState(cancelled.id, 'cancelled', 'Cancelled by the owner');
  world.putApproval({
    id: world.nextId('approval'), taskId: finished.id, chatId: null, action: 'deliver_branch', risk: 'low',
    summary: 'Deliver the branch vantrel/dark-mode', status: 'approved', reason: null, decidedBy: 'owner',
    decidedAt: world.now(), createdAt: world.now(),
  }, 'approval.decided');

  const chatId = world.nextId('chat');
  data.chats.push({
    id: chatId, title: 'What does the order service do?', model: 'local:qwen2.5-coder', modelName: 'qwen2.5-coder',
    replying: false, tools: false, thinking: 'normal', activity: null, messages: 2, source: null, archivedAt: null,
    createdAt: world.now(), updatedAt: world.now(),
  });
  for (const [role, text] of [['user', 'What does the order service do?'], ['assistant', 'It takes orders from the storefront and stores them.']]) {
    data.messages.push({
      id: world.nextId('message'), chatId, role, text, model: role === 'assistant' ? 'local:qwen2.5-coder' : null,
      thinking: null, status: 'done', error: null, offerModel: null, attachments: [], toolCalls: [], files: [], memory: [],
      inputTokens: 0, outputTokens: 0, costUsd: 0, createdAt: world.now(), endedAt: world.now(),
    });
  }

  seedAreas(world, kind);

  if (kind === 'demo') {
    // What waits for the user stays out of the quiet world.
    seedDraft(world, data.areas.tickets);
    seedPendingChange(world, data.areas.ads);
    const waiting = world.addTask(newTask(world, { prompt: 'Upgrade the test runner (ask for approval before running it)', repo: 'api' }));
    agent.start(waiting);
  }
  if (kind === 'thread') seedThreadWorld(world, agent);
  world.changed();
}
