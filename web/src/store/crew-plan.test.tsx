import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it } from 'vitest';
import type { CrewPlanRecord } from '../api/records/crew';
import { artifactSample, taskSample } from '../api/records/samples.fixture';
import type { Artifact, Task } from '../model/records';
import { fake_client } from './fake-client';
import { StoreProvider } from './hooks';
import { newest_crew_plan, useCrewPlan } from './screen-hooks';
import type { StoreOptions } from './state';
import { VantrelStore } from './store';

const helper = (id: string) => ({
  id,
  name: `Helper ${id}`,
  role: 'coder',
  title: 'Make the change',
  task: 'Change the flag',
  files: ['src/a.ts'],
  acceptance: ['npm test'],
  difficulty: 'easy',
  model: null,
  modelLabel: null,
  local: true,
  costUsd: 0,
});
const plan = (goal: string) => ({
  goal,
  helpers: [helper('h1')],
  atOnce: 1,
  source: 'planner',
  oneAgentWhy: null,
  steps: [],
  estMinutes: 3,
  estCostUsd: 0,
  reviewCostUsd: 0,
  budgetUsd: null,
  outward: [],
  risk: 'low',
  autoStart: { start: true, why: 'Local only' },
});
const artifact = (id: string, createdAt: string, name = 'crew-plan.json'): Artifact =>
  ({ ...artifactSample, id, name, kind: 'crew_plan', mediaType: 'application/json', createdAt }) as Artifact;
const crewTask = (state: string, status = 'started'): Task =>
  ({ ...taskSample, state, crew: { status, startedBy: 'user', changes: [] } }) as unknown as Task;

function setup(artifacts: Artifact[], contents: Record<string, string>, options: StoreOptions = {}) {
  const client = fake_client({
    getTask: (id: string) => ({ task: { ...taskSample, id }, steps: [], artifacts, approvals: [] }),
    artifactContent: (id: string) => contents[id] ?? '',
  });
  const store = new VantrelStore(client, options);
  const wrapper = ({ children }: { children?: ReactNode }) => <StoreProvider store={store}>{children}</StoreProvider>;
  return { client, store, wrapper };
}

describe('newest_crew_plan', () => {
  it.each([
    ['none among other artifacts', [artifact('x', '2025-03-01T10:00:00Z', 'plan.json')], null],
    ['the later createdAt', [artifact('b', '2025-03-01T10:05:00Z'), artifact('a', '2025-03-01T10:00:00Z')], 'b'],
    ['the later in the list on a tie', [artifact('a', '2025-03-01T10:00:00Z'), artifact('b', '2025-03-01T10:00:00Z')], 'b'],
    ['by time, not by text', [artifact('b', '2025-03-01T10:00:00.5Z'), artifact('a', '2025-03-01T10:00:00Z')], 'b'],
  ])('picks %s', (_case, artifacts, id) => {
    expect(newest_crew_plan(artifacts)?.id ?? null).toBe(id);
  });
});

describe('useCrewPlan', () => {
  it('gives nothing for a solo task and loads nothing', async () => {
    const { client, wrapper } = setup([artifact('a', '2025-03-01T10:00:00Z')], { a: JSON.stringify(plan('x')) });
    const { result } = renderHook(() => useCrewPlan(crewTask('in_progress', 'solo')), { wrapper });
    await act(async () => {});
    expect(result.current).toBeNull();
    expect(client.count('getTask')).toBe(0);
  });

  it('loads the detail of an ended task and reads its newest plan', async () => {
    const artifacts = [artifact('old', '2025-03-01T10:00:00Z'), artifact('new', '2025-03-01T11:00:00Z')];
    const { client, wrapper } = setup(artifacts, { old: JSON.stringify(plan('old')), new: JSON.stringify(plan('new')) });
    const { result } = renderHook(() => useCrewPlan(crewTask('done')), { wrapper });
    await waitFor(() => expect(result.current?.goal).toBe('new'));
    expect(client.count('getTask')).toBe(1);
    expect(client.count('artifactContent')).toBe(1);
  });

  it('parses each plan once for every view and completes it through the option', async () => {
    let completions = 0;
    const crewIdentities = (p: CrewPlanRecord): CrewPlanRecord => {
      completions += 1;
      return { ...p, helpers: p.helpers.map((h) => ({ ...h, colour: 'mint' as const, look: 'cap' as const })) };
    };
    const { client, store, wrapper } = setup([artifact('a', '2025-03-01T10:00:00Z')], { a: JSON.stringify(plan('g')) }, { crewIdentities });
    const first = renderHook(() => useCrewPlan(crewTask('in_progress')), { wrapper });
    await waitFor(() => expect(first.result.current).not.toBeNull());
    const second = renderHook(() => useCrewPlan(crewTask('in_progress')), { wrapper });
    await waitFor(() => expect(second.result.current).not.toBeNull());
    expect(second.result.current).toBe(first.result.current);
    expect(first.result.current?.helpers[0]).toMatchObject({ colour: 'mint', look: 'cap' });
    expect(completions).toBe(1);
    expect(client.count('artifactContent')).toBe(1);
    await expect(store.crewPlan('a')).resolves.toBe(first.result.current);
  });

  it('gives nothing for a plan that does not read', async () => {
    const { wrapper } = setup([artifact('a', '2025-03-01T10:00:00Z')], { a: '{"goal": 3}' });
    const { result } = renderHook(() => useCrewPlan(crewTask('done')), { wrapper });
    await act(async () => {});
    await act(async () => {});
    expect(result.current).toBeNull();
  });
});
