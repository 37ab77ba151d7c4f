// Small valid records, each with only the members a reply must carry.

export const AT = '2025-03-01T10:00:00Z';
export const SHA = 'a'.repeat(40);

export const taskSample = {
  id: 't1',
  title: 'Fix login',
  prompt: 'Fix the login form',
  repo: 'web',
  source: 'manual',
  state: 'in_progress',
  stateReason: null,
  priority: 2,
  checks: [],
  branch: 'vantrel/t1',
  createdAt: AT,
  updatedAt: AT,
};

export const stepSample = {
  id: 's1',
  taskId: 't1',
  kind: 'agent',
  role: 'coder',
  model: 'local:qwen',
  state: 'running',
  inputTokens: 10,
  outputTokens: 5,
  costUsd: 0,
  sessionId: null,
  startedAt: AT,
  endedAt: null,
  error: null,
};

export const artifactSample = {
  id: 'a1',
  taskId: 't1',
  stepId: null,
  kind: 'diff',
  name: 'changes.diff',
  mediaType: 'text/x-diff',
  sha256: 'b'.repeat(64),
  size: 120,
  createdAt: AT,
};

export const approvalSample = {
  id: 'p1',
  taskId: 't1',
  action: 'merge_pr',
  risk: 'medium',
  summary: 'Merge the pull request',
  status: 'pending',
  reason: null,
  decidedBy: null,
  decidedAt: null,
  createdAt: AT,
};

export const sessionSample = {
  id: 't1',
  title: 'Fix login',
  repo: 'web',
  branch: 'vantrel/t1',
  turns: 1,
  latestTaskId: 't1',
  state: 'done',
  createdAt: AT,
  updatedAt: AT,
};

export const chatSample = {
  id: 'c1',
  title: 'Hello',
  model: 'local:qwen',
  modelName: 'Qwen',
  replying: false,
  messages: 2,
  archivedAt: null,
  createdAt: AT,
  updatedAt: AT,
};

export const chatMessageSample = {
  id: 'm1',
  chatId: 'c1',
  role: 'assistant',
  text: 'Hi',
  model: 'local:qwen',
  thinking: null,
  status: 'done',
  error: null,
  offerModel: null,
  attachments: [],
  inputTokens: 3,
  outputTokens: 1,
  costUsd: 0,
  createdAt: AT,
  endedAt: AT,
};

export const chatModelSample = {
  ref: 'local:qwen',
  name: 'Qwen',
  kind: 'local',
  line: 'A local model',
  seesImages: false,
  streams: true,
  contextTokens: 32768,
};

export const endpointSample = {
  name: 'local',
  baseUrl: 'http://127.0.0.1:11434',
  style: 'ollama',
  tags: [],
  health: { ok: true, latencyMs: 3, models: ['qwen'], checkedAt: AT },
};

export const usageWindowSample = {
  endpoint: 'claude',
  state: 'open',
  resetAt: null,
  probeAt: null,
  probeFailures: 0,
  limitedSince: null,
  reason: null,
  usageWindow: null,
  utilization: null,
  usageResetAt: null,
  vantrelShare: 0,
  updatedAt: AT,
};

export const killSwitchSample = { engaged: false, engagedAt: null, by: null };

export const attachmentSample = { name: 'shot.png', mediaType: 'image/png', data: 'iVBORw0K' };
