import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { UsageBucketTotals, UsageSeries } from '../../api/records/usage';
import { fake_client, type FakeClient } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { UsageScreen } from './usage-screen';

const t = (costUsd: number, steps = 1): UsageBucketTotals => ({ costUsd, estimatedUsd: 0, inputTokens: 1000, outputTokens: 100, steps, localMs: 0, limitShare: 0 });

type Query = { range: UsageSeries['range']['period']; date: string; topTasks: number };

/** A day-bucketed month (or one day) with $2 spent on the 3rd. */
function series(q: Query): UsageSeries {
  const days = q.range === 'day' ? 1 : 31;
  const from = q.range === 'day' ? q.date : `${q.date.slice(0, 7)}-01`;
  const start = Date.parse(`${from}T00:00:00Z`);
  const spent = (i: number) => (q.range === 'day' ? (q.date.endsWith('-03') ? 2 : 0) : i === 2 ? 2 : 0);
  const buckets = Array.from({ length: days }, (_, i) => ({
    start: new Date(start + i * 86_400_000).toISOString(), end: new Date(start + (i + 1) * 86_400_000).toISOString(), label: '',
    values: [t(spent(i), spent(i) ? 1 : 0)], total: t(spent(i), spent(i) ? 1 : 0),
  }));
  const total = t(spent(2) + (q.range === 'day' ? spent(0) : 0), spent(2) || spent(0) ? 1 : 0);
  return {
    range: { period: q.range, from, to: from, start: buckets[0]!.start, end: buckets.at(-1)!.end, tz: 'UTC' },
    previous: { from: '', to: '', total: t(1) }, bucket: q.range === 'day' ? 'hour' : 'day', groupBy: 'provider',
    groups: total.steps ? [{ key: 'openai', label: 'OpenAI', billing: 'api', total }] : [], buckets, total, limits: [],
    topTasks: q.topTasks && total.steps ? [{ taskId: 'task-9', title: 'Fix the flaky test', repo: 'api', source: 'task', total }] : [],
    claudeAvoided: { steps: 0, estimatedUsd: 0 }, budgets: { dayUsd: 10, taskUsd: null },
  };
}

function mount(client: FakeClient, opened: string[] = []) {
  const store = new VantrelStore(client);
  store.set({ status: 'online' });
  render(
    <StoreProvider store={store}>
      <UsageScreen initialDate="2026-12-16" timeZone="UTC" onOpenTask={(id) => opened.push(id)} />
    </StoreProvider>,
  );
  return store;
}

describe('UsageScreen', () => {
  // The screen's "today" comes from the clock: pin it to the day the cases name.
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-12-16T12:00:00Z'));
  });
  afterEach(() => vi.useRealTimers());

  it('keeps the last data through a failed reload, and shows a first failure', async () => {
    let fail = false;
    const client = fake_client({ getUsageSeries: (q: Query) => { if (fail) throw new Error('ledger busy'); return series(q); } });
    const store = mount(client);
    await screen.findByRole('img', { name: /^Cost per day, December 2026: \$2\.00 in total/ });
    fail = true;
    await act(async () => store.set({ spendVersion: store.getState().spendVersion + 1 }));
    expect(screen.getByRole('img', { name: /^Cost per day, December 2026/ })).toBeInTheDocument();
    expect(screen.queryByText(/Could not load usage/)).toBeNull();

    const other = fake_client({ getUsageSeries: () => { throw new Error('ledger busy'); } });
    cleanup();
    mount(other);
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not load usage: ledger busy');
  });

  it('opens a day from the calendar with its top tasks, and says when nothing ran', async () => {
    const opened: string[] = [];
    const client = fake_client({ getUsageSeries: (q: Query) => series(q) });
    mount(client, opened);
    const calendar = await screen.findByRole('grid', { name: 'Calendar, December 2026' });
    expect(within(calendar).getByRole('button', { name: 'Thu, Dec 17, not yet' })).toBeInTheDocument();
    await act(async () => fireEvent.click(within(calendar).getByRole('button', { name: 'Thu, Dec 3, $2.00' })));
    const day = await screen.findByRole('region', { name: 'Usage on Thursday, December 3, 2026' });
    await within(day).findByText('Top tasks');
    expect(client.calls.filter(([n]) => n === 'getUsageSeries').at(-1)![1][0]).toMatchObject({ range: 'day', date: '2026-12-03', topTasks: 5 });
    fireEvent.click(within(day).getByRole('button', { name: 'Fix the flaky test' }));
    expect(opened).toEqual(['task-9']);

    await act(async () => fireEvent.click(within(calendar).getByRole('button', { name: 'Fri, Dec 4, nothing' })));
    expect(await screen.findByText('Nothing ran on this day.')).toBeInTheDocument();
  });

  it('moves through the calendar by arrows with one day tabbable', async () => {
    mount(fake_client({ getUsageSeries: (q: Query) => series(q) }));
    const calendar = await screen.findByRole('grid', { name: 'Calendar, December 2026' });
    const tabbable = within(calendar).getAllByRole('button').filter((b) => b.tabIndex === 0);
    expect(tabbable.map((b) => b.getAttribute('aria-label'))).toEqual(['Wed, Dec 16, nothing']);
    tabbable[0]!.focus();
    for (const [key, label] of [
      ['ArrowUp', 'Wed, Dec 9, nothing'],
      ['ArrowLeft', 'Tue, Dec 8, nothing'],
      ['ArrowDown', 'Tue, Dec 15, nothing'],
      ['ArrowRight', 'Wed, Dec 16, nothing'],
    ]) {
      fireEvent.keyDown(document.activeElement!, { key });
      expect(document.activeElement).toHaveAttribute('aria-label', label);
    }
  });

  it('asks for the month of the calendar beside a week, and cannot move past the current period', async () => {
    const client = fake_client({ getUsageSeries: (q: Query) => series(q) });
    mount(client);
    await screen.findByRole('grid', { name: 'Calendar, December 2026' });
    expect(screen.getByRole('button', { name: 'Next period' })).toBeDisabled();
    expect(screen.queryByRole('button', { name: 'Today' })).toBeNull();
    await act(async () => fireEvent.click(within(screen.getByRole('group', { name: 'Range' })).getByRole('button', { name: 'Week' })));
    const asked = client.calls.filter(([n]) => n === 'getUsageSeries').map(([, a]) => a[0] as Query);
    expect(asked.slice(-2)).toEqual([
      expect.objectContaining({ range: 'week', date: '2026-12-16', topTasks: 0 }),
      expect.objectContaining({ range: 'month', date: '2026-12-01', topTasks: 0 }),
    ]);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Previous period' })));
    expect(screen.getByRole('button', { name: 'Next period' })).toBeEnabled();
    expect(screen.getByRole('button', { name: 'Today' })).toBeInTheDocument();
  });
});
