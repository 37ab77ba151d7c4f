import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { StoreProvider } from '../../store/hooks';
import { fake_client } from '../../store/fake-client';
import { VantrelStore } from '../../store/store';
import { AGE_REFRESH_MS, device_line, PhonePanel, SAVED_TEXT } from './phone-panel';

const NOW = Date.parse('2026-12-16T10:00:00Z');
const ago = (minutes: number) => new Date(NOW - minutes * 60_000).toISOString();
const phone = { id: 'd-1', name: 'Pixel 9', pairedAt: ago(600), lastSeenAt: ago(5), revokedAt: null, push: true, highRiskApprovals: true, kind: 'phone' as const };

describe('device_line', () => {
  it.each([
    [phone, 'paired, last seen 5m ago, notifications on'],
    [{ ...phone, kind: 'watch' as const, push: false, highRiskApprovals: false }, 'Apple Watch, paired, last seen 5m ago, cannot approve high-risk actions'],
    [{ ...phone, revokedAt: ago(1), lastSeenAt: null }, 'revoked'],
  ])('%#', (d, line) => expect(device_line(d, NOW)).toBe(line));
});

function world(relayMode = 'vpn') {
  const devices = [{ ...phone }];
  let relay = { mode: relayMode, phoneUrl: 'https://phone.example.com' as string | null, listener: { host: '127.0.0.1', port: 8790, listening: true, error: null }, connected: true, warnings: [], setup: [] };
  let polls = 0;
  const impls: Record<string, (...args: never[]) => unknown> = {
    getRelay: () => relay,
    setRelay: (body: { mode: string; url?: string }) => {
      relay = { ...relay, mode: body.mode, phoneUrl: body.url ?? null };
      return { restartRequired: true, warnings: [], setup: [] };
    },
    checkRelay: () => ({ checks: [
      { id: 'l', title: 'Listener', status: 'ok', detail: 'Listening on 100.101.102.103:8790', fix: null },
      { id: 'u', title: 'Phone address', status: 'warn', detail: 'http://x is not https', fix: 'Use an https address.' },
    ] }),
    restartSupervisor: () => ({ restarting: true }),
    // The new phone shows up on the second read after the code.
    listDevices: () => {
      if (devices.length === 1 && (polls += 1) > 2) devices.push({ ...phone, id: 'd-2', name: 'iPhone 16' });
      return { devices };
    },
    createPairing: () => ({ uri: 'vantrel://pair?once=abc123', supervisorId: 's', relay: relay.phoneUrl, expiresAt: new Date(Date.now() + 600_000).toISOString() }),
  };
  return impls;
}

function mount(impls: Record<string, (...args: never[]) => unknown>) {
  const client = fake_client(impls);
  render(
    <StoreProvider store={new VantrelStore(client)}>
      <PhonePanel />
    </StoreProvider>,
  );
  return client;
}

describe('Phone panel', () => {
  afterEach(() => vi.useRealTimers());

  it('refreshes the ages of the paired phones without reading them again', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true, now: NOW });
    const client = mount(world());
    const pixel = await screen.findByRole('listitem', { name: 'Pixel 9' });
    within(pixel).getByText(/last seen 5m ago/);
    const reads = client.count('listDevices');
    await act(async () => {
      vi.setSystemTime(NOW + 165_000);
      await vi.advanceTimersByTimeAsync(AGE_REFRESH_MS);
    });
    within(pixel).getByText(/last seen 8m ago/);
    expect(client.count('listDevices')).toBe(reads);
  });

  it('saves a phone path with the restart note, checks it and restarts on request', async () => {
    const client = mount(world('off'));
    const path = await screen.findByRole('region', { name: 'How your phone reaches this machine' });
    expect(within(path).queryByLabelText('Listen on')).toBeNull();
    within(screen.getByRole('region', { name: 'Pair a phone' })).getByText('Phone pairing is coming soon');
    fireEvent.click(within(path).getByRole('radio', { name: /^This machine, over my LAN or VPN/ }));
    expect(within(path).getByLabelText('Listen on').getAttribute('placeholder')).toBe('100.101.102.103:8790');
    const address = within(path).getByLabelText('Address phones use');
    fireEvent.change(address, { target: { value: 'javascript:alert(1)' } });
    expect(within(path).getByText('Enter an http or https address.')).toBeTruthy();
    expect(address.getAttribute('aria-invalid')).toBe('true');
    expect(within(path).getByRole('button', { name: 'Save' })).toBeDisabled();
    fireEvent.submit(address.closest('form')!);
    expect(client.count('setRelay')).toBe(0);
    fireEvent.change(address, { target: { value: ' https://me.tail.example ' } });
    fireEvent.change(within(path).getByLabelText('Listen on'), { target: { value: '100.101.102.103:8790' } });
    fireEvent.click(within(path).getByRole('button', { name: 'Save' }));
    await within(path).findByText(SAVED_TEXT);
    expect(client.calls.find(([n]) => n === 'setRelay')?.[1]).toEqual([{ mode: 'vpn', url: 'https://me.tail.example', bind: '100.101.102.103:8790' }]);
    fireEvent.click(within(path).getByRole('button', { name: 'Check this path' }));
    const checks = await within(path).findByRole('list', { name: 'Phone path checks' });
    expect(within(checks).getAllByRole('listitem').map((li) => li.textContent)).toEqual([
      '✓ Listener: Listening on 100.101.102.103:8790',
      '! Phone address: http://x is not https Use an https address.',
    ]);
    fireEvent.click(within(path).getByRole('button', { name: 'Restart now' }));
    await within(path).findByText('Restarting; the app reconnects by itself.');
    expect(client.count('restartSupervisor')).toBe(1);
  });

  it('shows the pairing QR code with its address as text, and the new phone once it shows up', async () => {
    mount(world());
    const pair = await screen.findByRole('region', { name: 'Pair a phone' });
    fireEvent.click(await within(pair).findByRole('button', { name: 'Show the pairing code' }));
    await within(pair).findByRole('img', { name: 'Pairing QR code for the Vantrel phone app' });
    within(pair).getByText('vantrel://pair?once=abc123');
    within(pair).getByText(/^Expires at /);
    expect((await within(pair).findByText(/with iPhone 16$/)).textContent).toBe('Paired with iPhone 16');
    within(screen.getByRole('region', { name: 'Paired phones' })).getByRole('listitem', { name: 'iPhone 16' });
    within(pair).getByRole('button', { name: 'New code' });
  });

  it('shows a failing phone path read in place and still lists the phones; a revoke asks first', async () => {
    const client = mount({ ...world(), getRelay: () => { throw new Error('config.toml: [relay] bind is not an address'); } });
    expect((await screen.findByRole('alert')).textContent).toBe('Could not read the phone path: config.toml: [relay] bind is not an address');
    const phones = screen.getByRole('region', { name: 'Paired phones' });
    fireEvent.click(await within(phones).findByRole('button', { name: 'Revoke Pixel 9' }));
    within(screen.getByRole('alertdialog')).getByText('It stops working at once.');
    fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Cancel' }));
    expect(client.count('revokeDevice')).toBe(0);
  });
});
