import { act, render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { vi } from 'vitest';

import type { Task } from '../../api/records/task';
import { fake_client, type FakeClient } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { ChromeControls } from './controls';

/** An engine behind a fake client: tasks pause and resume, worker slots pause alone or together. */
export function engine(tasks: Task[], slots = 2) {
  const paused = new Set<number>();
  const now = '2026-01-01T10:00:00.000Z';
  const workers = () => {
    const list = Array.from({ length: slots }, (_, i) => ({ slot: i + 1, paused: paused.has(i + 1), taskId: null }));
    return { workers: list, allPaused: list.every((w) => w.paused) };
  };
  const set = (id: string, pausedAt: string | null) => {
    const i = tasks.findIndex((t) => t.id === id);
    tasks[i] = { ...tasks[i]!, pausedAt };
    return tasks[i];
  };
  const client = fake_client({
    listTasks: () => ({ tasks }),
    listWorkers: workers,
    pauseAllWorkers: () => (Array.from({ length: slots }, (_, i) => paused.add(i + 1)), workers()),
    resumeAllWorkers: () => (paused.clear(), workers()),
    pauseWorker: (slot: number) => (paused.add(slot), workers()),
    resumeWorker: (slot: number) => (paused.delete(slot), workers()),
    pauseTask: (id: string) => set(id, now),
    resumeTask: (id: string) => set(id, null),
  });
  return { client, tasks, paused };
}

export async function mount(ui: ReactNode, client: FakeClient = fake_client()) {
  const store = new VantrelStore(client, { retryMs: 150, maxRetryMs: 5000 });
  const view = render(
    <StoreProvider store={store}>
      <ChromeControls>{ui}</ChromeControls>
    </StoreProvider>,
  );
  await act(async () => store.start());
  await vi.waitFor(() => {
    if (store.getState().status !== 'online') throw new Error('not online yet');
  });
  return { store, view, client };
}
