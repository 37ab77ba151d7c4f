import { act, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { CrewPlanRecord } from '../../api/records/crew';
import { approval, artifact, task } from '../../model/fixtures';
import type { Task } from '../../model/records';
import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { SessionView } from '../session/session-view';

// The crew's plan as the session view draws it: while it waits for the go, its own buttons stand in for the plan approval.

const helper = (id: string, name: string) => ({
  id, name, role: 'coder' as const, title: `${name}'s part`, task: `Do ${name}'s part`, files: ['src/a.ts'], acceptance: [],
  difficulty: 'easy' as const, model: null, modelLabel: null, local: true, pinned: false, costUsd: 0,
});
const PLAN: CrewPlanRecord = {
  goal: 'Add a settings page', lead: { name: 'Juno', colour: 'violet', look: 'crown' }, helpers: [helper('h1', 'Mika'), helper('h2', 'Tove')],
  atOnce: 2, source: 'planner', oneAgentWhy: null, reviewer: null, steps: [], estMinutes: 4, estCostUsd: 0, reviewCostUsd: 0,
  budgetUsd: null, outward: [], risk: 'low', autoStart: { start: false, why: 'it edits two packages' }, changes: [], said: [],
};

let store: VantrelStore | null = null;
beforeEach(() => localStorage.clear());
afterEach(() => {
  store?.stop();
  store = null;
});

async function mount(crewTask: Task) {
  const plan = artifact({ id: 'plan-1', taskId: crewTask.id, name: 'crew-plan.json', kind: 'crew_plan', mediaType: 'application/json' });
  const planApproval = approval({ id: 'ap-plan', taskId: crewTask.id, action: 'approve_plan', summary: 'Start the crew: Add a settings page' });
  const client = fake_client({
    listTasks: () => ({ tasks: [crewTask] }),
    listApprovals: () => ({ approvals: [planApproval] }),
    getTask: () => ({ task: crewTask, steps: [], artifacts: [plan], approvals: [planApproval] }),
    artifactContent: () => JSON.stringify(PLAN),
    sessionCost: () => ({ sessionId: crewTask.id, models: [], totals: { inputTokens: 0, outputTokens: 0, costUsd: 0, wallMs: 0 }, claudeAvoided: { steps: 0, inputTokens: 0, outputTokens: 0, estimatedUsd: 0 }, turns: [] }),
    listRoles: () => ({ preset: 'balanced', claudeMode: 'api_key', roles: [] }),
    listSchedules: () => ({ schedules: [] }),
    inputSettings: () => ({ keybindings: null, editorMode: 'normal', vimInsertModeRemaps: {} }),
    listRepoFiles: () => ({ files: [], truncated: false }),
    listPlaybooks: () => ({ playbooks: [], errors: [] }),
    startMode: (repo: string) => ({ repo, mode: 'auto_edit', bypass: false, setting: null, source: null, note: null, suggestion: null, bypassDisabled: null }),
    getSession: () => ({ session: { id: crewTask.id, bypass: false }, turns: [] }),
    taskLiveDiff: () => ({ live: true, diff: '', at: '2026-01-01T00:00:00Z', error: null }),
  });
  store = new VantrelStore(client, { retryMs: 150, maxRetryMs: 5000 });
  render(
    <StoreProvider store={store}>
      <SessionView taskId={crewTask.id} tab="crew" home={<p>home</p>} />
    </StoreProvider>,
  );
  await act(async () => store?.start());
  await vi.waitFor(() => expect(store?.getState().status).toBe('online'));
}

describe('the crew plan in the session view', () => {
  it('while waiting for the go, shows the plan with "Start the crew" and no plan approval card', async () => {
    await mount(task({ id: 'c1', state: 'plan_approval', crew: { status: 'waiting', startedBy: null, changes: [] } }));
    const plan = await screen.findByRole('region', { name: "Juno's plan" }, { timeout: 5000 });
    expect(within(plan).getByRole('button', { name: 'Start the crew' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Approve the plan' })).toBeNull();
    expect(screen.queryByText('Start the crew: Add a settings page')).toBeNull();
  });
});
