import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { BusinessCrews } from './business-crews';

const at = '2026-03-01T10:00:00Z';
const helper = (id: string, name: string, allocationMicros: number | null = null) => ({
  id, name, kind: 'social', title: `${name}'s part`, brief: 'Posts', allocationMicros,
});
const waitingCrew = (pool: object | null) => ({
  id: 'c1', repo: 'web', goal: 'Announce the sale', status: 'waiting', waitingFor: '', createdBy: 'owner', startedBy: null,
  createdAt: at, updatedAt: at, report: null,
  plan: { goal: 'Announce the sale', outward: ['Posts on Bluesky'], said: [], autoStart: { start: false, why: 'It spends money' },
    pool, helpers: [helper('a', 'Sol'), helper('b', 'Ada'), helper('c', 'Lin')] },
  helpers: [],
});

function setup(crew: object) {
  const actions: unknown[] = [];
  let refuse: string | null = null;
  const client = fake_client({
    listBusinessCrews: () => ({ crews: [crew] }),
    getBusinessApprovalLevel: () => { throw new Error('no level'); },
    businessCrewAction: (_id: string, body: { action: string }) => {
      actions.push(body);
      if (refuse && body.action === 'allocate') throw new Error(refuse);
      return crew;
    },
  });
  const store = new VantrelStore(client);
  store.set({ status: 'online', repos: ['web'] });
  render(<StoreProvider store={store}><BusinessCrews /></StoreProvider>);
  return { actions, refuseAllocate: (m: string) => { refuse = m; } };
}

const share = (name: string) => screen.getByLabelText(`${name}’s share (USD)`);

describe('the plan waiting for the go', () => {
  it('goes with an unsaved split by saving it first', async () => {
    const { actions } = setup(waitingCrew({ amountMicros: 100_000_000, currency: 'usd', split: 'shared' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Split evenly' }));
    expect((share('Lin') as HTMLInputElement).value).toBe('33.34');
    fireEvent.click(screen.getByRole('radio', { name: /A fixed amount for each helper/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Go: start the helpers' }));
    await waitFor(() => expect(actions).toHaveLength(2));
    expect(actions).toEqual([
      { action: 'allocate', split: 'fixed', allocations: { a: 33_330_000, b: 33_330_000, c: 33_340_000 } },
      { action: 'start' },
    ]);
  });

  it('does not start when saving the split is refused', async () => {
    const { actions, refuseAllocate } = setup(waitingCrew({ amountMicros: 100_000_000, currency: 'usd', split: 'fixed' }));
    refuseAllocate('The pool is spent');
    fireEvent.change(await screen.findByLabelText('Sol’s share (USD)'), { target: { value: '10' } });
    fireEvent.click(screen.getByRole('button', { name: 'Go: start the helpers' }));
    expect(await screen.findByText('The pool is spent')).toBeTruthy();
    expect(actions).toEqual([{ action: 'allocate', split: 'fixed', allocations: { a: 10_000_000 } }]);
  });

  it('blocks saving and going while the shares pass the pool', async () => {
    setup(waitingCrew({ amountMicros: 10_000_000, currency: 'usd', split: 'fixed' }));
    fireEvent.change(await screen.findByLabelText('Sol’s share (USD)'), { target: { value: '8' } });
    fireEvent.change(share('Ada'), { target: { value: '2.01' } });
    expect(screen.getByText(/The shares add up to \$10\.01/)).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Save this split' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Go: start the helpers' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('goes straight away without a pool', async () => {
    const { actions } = setup(waitingCrew(null));
    expect(await screen.findByText('This crew spends no money.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Go: start the helpers' }));
    await waitFor(() => expect(actions).toEqual([{ action: 'start' }]));
  });
});
