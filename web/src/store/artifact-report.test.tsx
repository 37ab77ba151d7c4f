import { renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it } from 'vitest';
import { read_plan } from '../api/records/reports';
import { fake_client } from './fake-client';
import { StoreProvider } from './hooks';
import { useArtifactReport } from './screen-hooks';
import { VantrelStore } from './store';

const plan = { goal: 'g', approach: 'a', files: [], acceptance: [], outOfScope: [], risks: [] };

function setup(contents: Record<string, string | Error>) {
  const client = fake_client({
    artifactContent: (id: string) => {
      const content = contents[id];
      if (content instanceof Error) throw content;
      return content ?? '';
    },
  });
  const store = new VantrelStore(client);
  const wrapper = ({ children }: { children?: ReactNode }) => <StoreProvider store={store}>{children}</StoreProvider>;
  return { client, wrapper };
}

describe('useArtifactReport', () => {
  it.each([
    ['a plan', JSON.stringify(plan), plan],
    ['text that is not JSON', 'Plan: do it', null],
    ['JSON of another shape', '{"goal": 1}', null],
  ])('gives %s as its report', async (_case, text, report) => {
    const { wrapper } = setup({ p: text });
    const { result } = renderHook(() => useArtifactReport('p', read_plan), { wrapper });
    expect(result.current).toEqual({ status: 'loading' });
    await waitFor(() => expect(result.current).toEqual({ status: 'ready', report }));
  });

  it('reads one artifact once for every view of it', async () => {
    const { client, wrapper } = setup({ p: JSON.stringify(plan) });
    const a = renderHook(() => useArtifactReport('p', read_plan), { wrapper });
    const b = renderHook(() => useArtifactReport('p', read_plan), { wrapper });
    await waitFor(() => expect(a.result.current.status).toBe('ready'));
    await waitFor(() => expect(b.result.current.status).toBe('ready'));
    expect(client.count('artifactContent')).toBe(1);
  });

  it('passes a failed fetch on as an error', async () => {
    const { wrapper } = setup({ p: new Error('Not found') });
    const { result } = renderHook(() => useArtifactReport('p', read_plan), { wrapper });
    await waitFor(() => expect(result.current).toEqual({ status: 'error', error: 'Not found' }));
  });
});
