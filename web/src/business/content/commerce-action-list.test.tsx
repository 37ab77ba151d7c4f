import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { CommerceActionList } from './commerce-action-list';

const at = '2026-03-01T10:00:00Z';
const action = (id: string, kind: string, status: string, extra: Record<string, unknown> = {}) => ({
  id, kind, account: 'shop', repo: 'web', status, risk: 'medium', summary: `Action ${id}`, payload: {}, scheduledAt: null, approvedBy: null,
  approvalId: null, taskId: '', createdAt: at, doneAt: null, result: null, error: null, requestedBy: 'owner', ...extra,
});

function setup(actions: ReturnType<typeof action>[], cancel: (id: string) => unknown = () => ({})) {
  const cancelled: string[] = [];
  const client = fake_client({
    listCommerceActions: () => ({ actions }),
    cancelCommerceAction: (id: string) => {
      cancelled.push(id);
      return cancel(id);
    },
  });
  const store = new VantrelStore(client);
  store.set({ status: 'online' });
  render(
    <StoreProvider store={store}>
      <CommerceActionList title="Posts" kinds={['social.post', 'social.reply']} version={0} onOpenTask={() => {}} />
    </StoreProvider>,
  );
  return { cancelled };
}

const row = async (summary: string) => (await screen.findByText(summary)).closest('li') as HTMLElement;

describe('the commerce action list', () => {
  it("keeps its kinds, offers Cancel only while an action has not run, and joins a line's parts", async () => {
    setup([
      action('a', 'social.post', 'scheduled', { scheduledAt: '2026-03-02T09:00:00Z', approvedBy: 'policy', result: { id: null, url: null, detail: 'Queued' } }),
      action('b', 'social.reply', 'done', { approvedBy: 'policy' }),
      action('c', 'social.post', 'failed', { error: 'The token expired' }),
      action('d', 'payments.refund', 'awaiting_approval'),
    ]);
    const scheduled = await row('Action a');
    expect(within(scheduled).getByRole('button', { name: 'Cancel Action a' })).toBeTruthy();
    expect(scheduled.textContent).toMatch(/Runs .+ · Allowed by a project rule · Queued$/);
    expect((await row('Action b')).textContent).toMatch(/Allowed by a project rule$/);
    const failed = await row('Action c');
    expect(failed.textContent).toMatch(/FailedPost.+The token expired$/);
    expect(within(failed).queryByRole('button', { name: /^Cancel/ })).toBeNull();
    expect(screen.queryByText('Action d')).toBeNull();
  });

  it.each([
    ['https://bsky.example/post/1', true],
    ['http://127.0.0.1:4100/x', true],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
  ])('links a result at %s only for http and https', async (url, linked) => {
    setup([action('a', 'social.post', 'done', { result: { id: null, url, detail: 'Posted' } })]);
    const done = await row('Action a');
    const link = within(done).queryByRole('link', { name: 'Open' });
    expect(link?.getAttribute('href') ?? null).toBe(linked ? url : null);
    if (link) expect(link.getAttribute('rel')).toContain('noopener');
    else expect(done.textContent).toMatch(/Posted$/);
  });

  it('shows a refused cancel as an alert and keeps the action', async () => {
    const { cancelled } = setup([action('a', 'social.post', 'awaiting_approval')], () => {
      throw new Error('Only an action that has not run yet can be cancelled');
    });
    fireEvent.click(within(await row('Action a')).getByRole('button', { name: 'Cancel Action a' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Only an action that has not run yet can be cancelled');
    await waitFor(() => expect(cancelled).toEqual(['a']));
    expect(screen.getByText('Action a')).toBeTruthy();
  });
});
