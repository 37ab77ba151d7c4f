import type { Approval, Artifact, ProgressMessage, Step, SubagentOutcome, Task } from './records';

// Record builders for tests: a case names only the fields it cares about.

export function task(over: Partial<Task> & { id: string }): Task {
  return {
    title: over.id,
    prompt: `do ${over.id}`,
    repo: 'app',
    source: 'manual',
    state: 'in_progress',
    stateReason: null,
    priority: 2,
    checks: [],
    branch: `vantrel/${over.id}`,
    ticket: null,
    pullRequest: null,
    mode: 'auto_edit',
    reviewOf: null,
    base: null,
    createdAt: '2025-01-01T10:00:00.000Z',
    updatedAt: '2025-01-01T10:00:00.000Z',
    ...over,
  };
}

export function step(over: Partial<Step> & { id: string }): Step {
  return {
    taskId: 't1',
    kind: 'agent',
    role: null,
    model: null,
    state: 'running',
    inputTokens: 0,
    outputTokens: 0,
    costUsd: 0,
    sessionId: null,
    startedAt: '2025-01-01T10:00:01.000Z',
    endedAt: null,
    error: null,
    parentStepId: null,
    tier: null,
    ...over,
  };
}

export function approval(over: Partial<Approval> & { id: string }): Approval {
  return {
    taskId: 't1',
    action: 'deliver_branch',
    risk: 'low',
    summary: 'ship it',
    status: 'pending',
    reason: null,
    decidedBy: null,
    decidedAt: null,
    createdAt: '2025-01-01T10:00:00.000Z',
    ...over,
  };
}

export function artifact(over: Partial<Artifact> & { id: string }): Artifact {
  return {
    taskId: 't1',
    stepId: null,
    kind: 'log',
    name: `${over.id}.txt`,
    mediaType: 'text/plain',
    sha256: 'a'.repeat(64),
    size: 1,
    createdAt: '2025-01-01T10:00:00.000Z',
    ...over,
  };
}

export function outcome(summary: string, ok = true): SubagentOutcome {
  return {
    summary,
    files_changed: [],
    tests: [],
    ok,
    stepId: 'sub',
    model: 'm',
    tier: null,
    merged: true,
    conflict: null,
    reportMalformed: false,
    error: null,
    costUsd: 0,
  };
}

export function finished(summary: string, status: 'completed' | 'max_turns' = 'completed'): ProgressMessage {
  return { type: 'finished', status, summary, turns: 1, usage: { inputTokens: 0, outputTokens: 0 } };
}

export const delegate = (id: string): ProgressMessage => ({
  type: 'delegate',
  id,
  request: { task: 'sub work', difficulty: 'medium', role: 'coder', files: [], acceptance: [] },
});
