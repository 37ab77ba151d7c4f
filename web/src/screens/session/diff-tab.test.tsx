import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { artifact, task } from '../../model/fixtures';
import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { DiffTab } from './diff-tab';

const DIFF = 'diff --git a/src/a.ts b/src/a.ts\n--- a/src/a.ts\n+++ b/src/a.ts\n@@ -1 +1 @@\n-old\n+new\n';

describe('DiffTab', () => {
  // The tab says what the rest of the page says: a diff kept of the work is not "No changes yet."
  it.each([
    ['a kept diff while the sandbox shows none', [artifact({ id: 'd1', kind: 'diff', name: 'changes.diff' })], 'As the last round left them'],
    ['nothing kept and nothing in the sandbox', [], 'No changes yet.'],
  ])('a running task with %s reads %j', async (_, artifacts, text) => {
    const running = task({ id: 't1', state: 'in_progress' });
    const client = fake_client({
      taskLiveDiff: () => ({ live: true, diff: '', at: '2026-01-01T00:00:00Z', error: null }),
      artifactContent: () => DIFF,
    });
    const store = new VantrelStore(client);
    store.set({ status: 'online' });
    render(
      <StoreProvider store={store}>
        <DiffTab task={running} detail={{ task: running, steps: [], artifacts, approvals: [] }} blocks={[]} />
      </StoreProvider>,
    );
    expect(await screen.findByText(text)).toBeTruthy();
    if (artifacts.length > 0) {
      expect(screen.queryByText('No changes yet.')).toBeNull();
      expect(await screen.findByText('new')).toBeTruthy();
    }
  });
});
