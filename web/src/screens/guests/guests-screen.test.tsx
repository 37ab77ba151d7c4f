import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { fake_client } from '../../store/fake-client';
import { mount_screen } from '../agents/test-mount.fixture';
import { GuestsScreen } from './guests-screen';

const QUOTAS = { gpuHoursPerDay: 2, tasksPerDay: 0, concurrentTasks: 1, maxTaskMinutes: 30, usdPerDay: 1, repoMaxMb: null, diskMaxMb: null };
const USAGE = { day: '2026-01-05', tasksStarted: 1, gpuMs: 0, spendUsd: 0, running: 0, queued: 0, totalTasks: 1 };
const SAM = {
  id: 'g-sam', name: 'Sam', role: 'guest', state: 'active', createdAt: '2026-01-01T00:00:00Z', acceptedAt: null, termsVersion: null,
  quotas: QUOTAS, claude: { useOwnerSubscription: false, ownLoginAt: null, mode: 'none' }, approverScope: null, devices: 1, usage: USAGE,
  queue: { position: null, estimatedStartAt: null, parkedUntil: null, reason: null }, revokedAt: null, wipedAt: null,
};
const OPS = ['listGuests', 'createGuest', 'inviteGuest', 'pauseGuest', 'resumeGuest', 'setGuestClaude', 'revokeGuest', 'wipeGuest', 'setBusy'];
const impls = Object.fromEntries(OPS.map((n) => [n, () => ({})]));

describe('guests screen', () => {
  it('says guests are not available when the client cannot manage them', async () => {
    await mount_screen(<GuestsScreen />, fake_client({}, OPS));
    expect(await screen.findByText('Guests are not available')).toBeTruthy();
    expect(screen.getByText('This client cannot manage guests.')).toBeTruthy();
  });

  it('shows a zero quota with a started task as full, and shares Claude only for the exact name', async () => {
    const client = fake_client({ ...impls, listGuests: () => ({ guests: [SAM] }) });
    await mount_screen(<GuestsScreen />, client);
    const meter = await screen.findByRole('meter', { name: 'Tasks today for Sam' });
    expect(meter.getAttribute('aria-valuenow')).toBe('100');

    fireEvent.click(screen.getByRole('button', { name: 'Share my Claude with Sam' }));
    const dialog = screen.getByRole('alertdialog');
    fireEvent.change(within(dialog).getByLabelText('Type “Sam” to confirm'), { target: { value: 'sam' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Share my Claude' }));
    expect(within(dialog).getByText('Type “Sam” exactly to confirm')).toBeTruthy();
    expect(client.count('setGuestClaude')).toBe(0);

    fireEvent.change(within(dialog).getByLabelText('Type “Sam” to confirm'), { target: { value: 'Sam' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Share my Claude' }));
    await vi.waitFor(() => expect(client.count('setGuestClaude')).toBe(1));
    expect(client.calls.filter(([n]) => n === 'setGuestClaude').map(([, a]) => a)).toEqual([['g-sam', { useOwnerSubscription: true, confirmName: 'Sam' }]]);
  });
});
