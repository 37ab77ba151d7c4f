import { screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { task } from '../../model/fixtures';
import { fake_client } from '../../store/fake-client';
import { mount_screen } from '../agents/test-mount.fixture';
import { ActivityScreen } from './activity-screen';

describe('activity screen', () => {
  it('without an activity reply says so and queues the store’s own tasks before guests’', async () => {
    const client = fake_client({
      listTasks: () => ({
        tasks: [
          task({ id: 'g', title: 'Guest job', state: 'inbox', guestId: 'sam', priority: 1 }),
          task({ id: 'o', title: 'Own job', state: 'inbox', priority: 2, stateReason: 'Behind the lab' }),
        ],
      }),
      getActivity: () => {
        throw new Error('no activity');
      },
    });
    await mount_screen(<ActivityScreen />, client);
    expect(await screen.findByText('Could not read the model servers.')).toBeTruthy();
    const entries = screen.getAllByRole('listitem').map((li) => li.textContent);
    expect(entries).toEqual(['1Own jobBehind the lab', '2Guest jobguestWaiting to start']);
    expect(screen.getByText('0 running · 2 queued')).toBeTruthy();
    expect(screen.getByText('No agent is working')).toBeTruthy();
  });

  it('draws an endpoint of 12 slots with 8 pips and its count out of 12', async () => {
    const since = new Date(Date.now() - 5000).toISOString();
    const client = fake_client({
      listTasks: () => ({ tasks: [task({ id: 'a', title: 'Busy task', state: 'in_progress' })] }),
      getActivity: () => ({
        at: since,
        slots: [],
        queue: [],
        endpoints: [{ endpoint: 'gpu', size: 12, active: [{ taskId: 'a', since }, { taskId: null, since }, { taskId: 'x', since }], waiting: [] }],
      }),
      getTask: () => Promise.reject(new Error('gone')),
    });
    await mount_screen(<ActivityScreen />, client);
    const card = await screen.findByRole('region', { name: 'gpu: 3 of 12 in use, 0 waiting' });
    expect(card.querySelectorAll('.activity__pip')).toHaveLength(8);
    expect(card.querySelectorAll('.activity__pip.is-busy')).toHaveLength(3);
    expect(card.textContent).toContain('3/12 in use');
    expect(card.textContent).toMatch(/Busy task · \ds.*Vantrel · \ds \(not yours\).*another task · \ds \(not yours\)/);
  });
});
