import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { AutonomyScreen } from './autonomy-screen';

const at = '2026-03-01T10:00:00Z';
const request = (id: string, repo: string, status = 'pending') => ({
  id, repo, kind: 'signup', status, title: `Sign up ${id}`, plan: 'A plan', budget: null, accounts: [], scope: { connections: [], actions: [] },
  metric: 'Signups', reviewAt: at, style: 'propose', funding: { kind: 'account' }, details: {}, risk: 'low', opportunityId: null,
  approvalId: `ap-${id}`, taskId: null, grantId: null, requestedBy: 'loop', createdAt: at, decidedAt: null, decidedBy: null, reason: null, outcome: null,
});
const profile = (repo: string) => ({ repo, name: repo, description: '', audience: '', goals: [], kpis: [], brand: '', legal: '', noGo: [], links: [], updatedAt: at, updatedBy: null });

function setup(decide: (id: string, body: unknown) => unknown) {
  const decided: unknown[] = [];
  const client = fake_client({
    listBusinessProfiles: () => ({ profiles: [profile('web'), profile('api')] }),
    listAutonomy: () => ({ projects: [] }),
    getFunding: () => ({ ceiling: null, issuer: null, cards: [], notSupported: [] }),
    listBusinessRequests: () => ({ requests: [request('a', 'web'), request('b', 'web'), request('c', 'web'), request('d', 'api'), request('e', 'web', 'done')] }),
    listGrants: () => ({ grants: [] }),
    listOpportunities: () => ({ opportunities: [] }),
    listLedger: () => ({ entries: [] }),
    decideApproval: (id: string, body: unknown) => {
      decided.push([id, body]);
      return decide(id, body);
    },
  });
  const store = new VantrelStore(client);
  store.set({ status: 'online', repos: ['web', 'api'] });
  render(<StoreProvider store={store}><AutonomyScreen /></StoreProvider>);
  return { decided, client };
}

describe('the autonomous mode screen', () => {
  it("counts the shown project's pending requests and rejects with the trimmed reason", async () => {
    const { decided } = setup(() => ({}));
    expect(await screen.findByRole('button', { name: 'Requests (3)' })).toBeTruthy();
    const reject = screen.getAllByRole('button', { name: 'Reject' })[0] as HTMLButtonElement;
    expect(reject.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Why reject Sign up a'), { target: { value: '  Too soon ' } });
    fireEvent.click(reject);
    await waitFor(() => expect(decided).toEqual([['ap-a', { decision: 'reject', reason: 'Too soon' }]]));
  });

  it('shows a refused decision as an alert', async () => {
    setup(() => {
      throw new Error('The approval was already decided');
    });
    fireEvent.click((await screen.findAllByRole('button', { name: 'Approve' }))[0]!);
    expect((await screen.findByRole('alert')).textContent).toBe('The approval was already decided');
  });
});
