import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { fake_client, type FakeClient } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { DEFAULT_LIMITS } from './level';
import { ApprovalLevelBanner } from './level-banner';

const NOW = () => new Date('2026-12-16T10:00:00Z');
const ASK_FIRST = { repo: 'web', level: 'ask_first', important: [], spendOverMicros: null, endsAt: null, poolMicros: null, poolSpentMicros: 0,
  currency: null, limits: { ...DEFAULT_LIMITS }, refundsLast24h: 0, emailRecipientsLast24h: 0, endedAt: null, startedAt: null, setBy: null, floor: [] };
const FULL_AUTO = { ...ASK_FIRST, level: 'full_auto', endsAt: '2026-12-17T10:00:00Z', poolMicros: 50_000_000, poolSpentMicros: 50_000_000, currency: 'usd' };

let client: FakeClient;
function mount(view: object, impls: Record<string, (...a: never[]) => unknown> = {}) {
  client = fake_client({ getBusinessApprovalLevel: () => view, setBusinessApprovalLevel: () => ASK_FIRST, ...impls });
  const store = new VantrelStore(client);
  store.set({ status: 'online' });
  return render(<StoreProvider store={store}><ApprovalLevelBanner repo="web" now={NOW} /></StoreProvider>);
}
afterEach(cleanup);

describe('the approval level banner of a task', () => {
  it('shows a level in force with its pool used up, and switches back to Ask first', async () => {
    const { container } = mount(FULL_AUTO);
    await screen.findByText(/The pool is used up, so spending has stopped\./);
    expect(screen.getByText('Full auto is on for web.')).toBeTruthy();
    expect(screen.getByRole('meter', { name: 'Spend pool used for web' })).toBeTruthy();
    expect(container.querySelector('.level-banner--danger')).not.toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Switch back to Ask first' }));
    await waitFor(() => expect(client.calls.filter(([n]) => n === 'setBusinessApprovalLevel').map(([, a]) => a)).toEqual([['web', { level: 'ask_first' }]]));
  });

  it.each([
    ['Ask first', ASK_FIRST, {}],
    ['a level that has ended', { ...FULL_AUTO, endsAt: '2026-12-15T10:00:00Z' }, {}],
    ['a client without approval levels', FULL_AUTO, { getBusinessApprovalLevel: undefined }],
  ])('draws nothing for %s', async (_, view, impls) => {
    const { container } = mount(view, impls as Record<string, (...a: never[]) => unknown>);
    await new Promise((r) => setTimeout(r, 50));
    expect(container.querySelector('.level-banner')).toBeNull();
  });

  it('shows a failed switch as an alert', async () => {
    mount(FULL_AUTO, { setBusinessApprovalLevel: () => { throw new Error('The Supervisor refused the change'); } });
    fireEvent.click(await screen.findByRole('button', { name: 'Switch back to Ask first' }));
    expect((await screen.findByRole('alert')).textContent).toBe('The Supervisor refused the change');
  });
});
