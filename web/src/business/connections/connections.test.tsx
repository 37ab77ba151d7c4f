import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BusinessService } from '../../api/records/business-services';
import { fake_client, type FakeClient } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { BusinessConnectionsCard } from './connections-card';
import { account_request, ACCOUNT_FORMS, typed_projects } from './forms';

const STRIPE = ACCOUNT_FORMS.payments![0]!;
const service = (over: Partial<BusinessService>): BusinessService => ({
  service: 'cloudflare', label: 'Cloudflare', auth: 'token', credentialHelp: 'A custom token', pack: 'business', actions: [], forms: [], ...over,
});
const SERVICES = [
  service({}),
  service({ service: 'google', label: 'Google Analytics', auth: 'oauth' }),
  service({ service: 'payments', label: 'Payments', connect: 'form', forms: [STRIPE] }),
];
const conn = (over: Record<string, unknown>) => ({
  id: 'cloudflare', service: 'cloudflare', label: 'Cloudflare', account: 'shop.example', auth: 'token', state: 'connected', scopes: [], options: {},
  projects: [], createdAt: '2026-12-01T00:00:00.000Z', checkedAt: null, lastError: null, origin: 'app', ...over,
});

let client: FakeClient;
function mount(connections: unknown[], extra: Record<string, (...a: never[]) => unknown> = {}) {
  client = fake_client({
    listBusinessServices: () => ({ services: SERVICES }),
    listBusinessConnections: () => ({ connections }),
    listBusinessActions: () => ({ actions: [] }),
    ...extra,
  });
  const store = new VantrelStore(client);
  store.set({ status: 'online' });
  render(
    <StoreProvider store={store}>
      <BusinessConnectionsCard />
    </StoreProvider>,
  );
}
const args = (name: string) => client.calls.filter(([n]) => n === name).map(([, a]) => a);

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('account requests', () => {
  it('send only typed secrets, trimmed, and name the account by its id field', () => {
    expect(account_request('payments', STRIPE, { values: { id: ' shop ', currency: 'usd', repo: '' }, secrets: { token: '   ' } })).toEqual({
      id: 'shop', body: { service: 'payments', provider: 'stripe', values: { currency: 'usd' }, secrets: {} },
    });
    expect(account_request('payments', STRIPE, { values: { id: 'shop' }, secrets: { token: ' rk_live_1 ' } }).body.secrets).toEqual({ token: 'rk_live_1' });
    expect(account_request('campaigns', ACCOUNT_FORMS.campaigns![0]!, { values: { send: 'ask' }, secrets: {} }).id).toBe('campaigns');
  });

  it.each([
    ['', undefined],
    [' , ', undefined],
    ['web, api ,', ['web', 'api']],
  ])('projects typed as %j', (text, projects) => expect(typed_projects(text)).toEqual(projects));
});

describe('the connections card', () => {
  it('shows a config connection with its badge and vault name and no Disconnect', async () => {
    mount([conn({ id: 'bluesky', label: 'Bluesky', service: 'social', origin: 'config' })]);
    const row = await screen.findByRole('listitem', { name: 'Bluesky' });
    expect(within(row).getByText('config.toml')).toBeTruthy();
    expect(within(row).getByText('business.bluesky.token')).toBeTruthy();
    expect(within(row).queryByRole('button', { name: 'Disconnect' })).toBeNull();
  });

  it('disconnects only after the question is confirmed', async () => {
    mount([conn({})], { removeBusinessConnection: () => ({ removed: true }) });
    const row = await screen.findByRole('listitem', { name: 'Cloudflare' });
    fireEvent.click(within(row).getByRole('button', { name: 'Disconnect' }));
    expect(within(row).getByText('Delete its credentials from the vault? Agents and reports lose access at once.')).toBeTruthy();
    expect(args('removeBusinessConnection')).toEqual([]);
    fireEvent.click(within(row).getByRole('button', { name: 'Disconnect cloudflare' }));
    await waitFor(() => expect(args('removeBusinessConnection')).toEqual([['cloudflare']]));
  });

  it('edits an account with a stored secret without sending it again', async () => {
    mount([conn({ id: 'shop', service: 'payments', label: 'Stripe' })], {
      getBusinessAccount: () => ({ id: 'shop', service: 'payments', provider: 'stripe', values: { currency: 'usd' }, secrets: { token: true } }),
      saveBusinessAccount: () => ({ connection: conn({ id: 'shop' }), test: { ok: true, detail: 'fine', account: null, scopes: [] } }),
    });
    fireEvent.click(within(await screen.findByRole('listitem', { name: 'Stripe' })).getByRole('button', { name: 'Edit' }));
    const form = await screen.findByRole('form', { name: 'Edit shop' });
    const key = within(form).getByLabelText(/Restricted key/) as HTMLInputElement;
    expect([key.type, key.value, key.placeholder, key.required, key.autocomplete]).toEqual(['password', '', 'set; leave empty to keep', false, 'new-password']);
    expect((within(form).getByLabelText('Name') as HTMLInputElement).disabled).toBe(true);
    expect(within(form).queryByLabelText('Provider')).toBeNull();
    fireEvent.click(within(form).getByRole('button', { name: 'Save and test' }));
    await waitFor(() => expect(args('saveBusinessAccount')).toEqual([['shop', { service: 'payments', provider: 'stripe', values: { currency: 'usd' }, secrets: {} }]]));
  });

  it('keeps a refused token in its field and out of the refusal, which goes once the token is edited', async () => {
    mount([], { addBusinessConnection: () => { throw new Error('cf_secret_123 was refused'); } });
    const form = await screen.findByRole('form', { name: 'Cloudflare' });
    const token = within(form).getByLabelText('API token') as HTMLInputElement;
    const submit = within(form).getByRole('button', { name: 'Connect and test' }) as HTMLButtonElement;
    expect(submit.disabled).toBe(true);
    fireEvent.change(token, { target: { value: ' cf_secret_123 ' } });
    fireEvent.click(submit);
    expect(await within(form).findByRole('alert')).toHaveProperty('textContent', '[redacted] was refused');
    expect(token.value).toBe(' cf_secret_123 ');
    expect(args('addBusinessConnection')).toEqual([[{ service: 'cloudflare', token: 'cf_secret_123' }]]);
    fireEvent.change(token, { target: { value: 'cf_secret_124' } });
    expect(within(form).queryByRole('alert')).toBeNull();
  });
});

describe('the Google sign-in', () => {
  const started = { id: 's1', connection: 'google', state: 'pending', url: 'https://accounts.example/auth?state=abc', redirectUri: null,
    expiresAt: new Date(Date.now() + 600_000).toISOString(), account: null, error: null };
  beforeEach(() => {
    vi.spyOn(window, 'open').mockReturnValue(null);
  });

  async function start(poll: () => unknown, finish: () => unknown = () => started) {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    mount([conn({ id: 'google', service: 'google', label: 'Google Analytics', auth: 'oauth', state: 'needs_sign_in' })], {
      startBusinessSignIn: () => started,
      getBusinessSignIn: poll,
      finishBusinessSignIn: finish,
    });
    const row = await screen.findByRole('listitem', { name: 'Google Analytics' });
    fireEvent.click(within(row).getByRole('button', { name: 'Sign in with Google' }));
    await within(row).findByText(/Finish in the browser/);
    expect(window.open).toHaveBeenCalledWith(started.url, '_blank', 'noopener,noreferrer');
    return row;
  }

  it('reloads the connections once the sign-in is done', async () => {
    let polls = 0;
    await start(() => (++polls < 2 ? started : { ...started, state: 'done' }));
    const before = client.count('listBusinessConnections');
    await act(() => vi.advanceTimersByTimeAsync(3200));
    await waitFor(() => expect(client.count('listBusinessConnections')).toBeGreaterThan(before));
    expect(screen.queryByText(/Finish in the browser/)).toBeNull();
  });

  it.each([
    ['a failure with its error', { state: 'failed', error: 'access_denied' }, 'access_denied'],
    ['a failure without one', { state: 'failed', error: null }, 'The sign-in failed.'],
  ])('stops on %s', async (_name, reply, text) => {
    const row = await start(() => ({ ...started, ...reply }));
    await act(() => vi.advanceTimersByTimeAsync(1600));
    expect(await within(row).findByRole('alert')).toHaveProperty('textContent', text);
    const polls = client.count('getBusinessSignIn');
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(client.count('getBusinessSignIn')).toBe(polls);
  });

  // The polls go on meanwhile: one that answers cleared the refusal a moment after it showed, one
  // that failed put its own message in its place.
  it.each([
    ['polls that answer', () => started],
    ['polls that fail', () => { throw new Error('The Supervisor failed'); }],
  ])('refuses a pasted address from another sign-in without sending it, and keeps saying so through %s', async (_name, poll) => {
    const row = await start(poll);
    const field = within(row).getByLabelText('Address the browser ended on');
    fireEvent.change(field, { target: { value: 'http://127.0.0.1:5000/cb?code=x&state=zzz' } });
    fireEvent.click(within(row).getByRole('button', { name: 'Finish' }));
    const refusal = 'That address belongs to another sign-in; start again.';
    await within(row).findByText(refusal);
    await act(() => vi.advanceTimersByTimeAsync(3200));
    expect(within(row).getByText(refusal)).toBeTruthy();
    expect(client.count('finishBusinessSignIn')).toBe(0);
    fireEvent.change(field, { target: { value: 'http://127.0.0.1:5000/cb?code=x&state=abc' } });
    expect(within(row).queryByText(refusal)).toBeNull();
  });
});

describe('the account editor focus', () => {
  // Edit stays in its row while the editor opens below the list, but the editor's buttons leave when
  // it closes: the focus goes back to Edit, not to the page.
  it.each([
    ['Cancel', 0],
    ['Save and test', 1],
  ])('gives the focus back to the row’s Edit after %s', async (close, saves) => {
    mount([conn({ id: 'shop', service: 'payments', label: 'Stripe' })], {
      getBusinessAccount: () => ({ id: 'shop', service: 'payments', provider: 'stripe', values: { currency: 'usd' }, secrets: { token: true } }),
      saveBusinessAccount: () => ({ connection: conn({ id: 'shop' }), test: { ok: true, detail: 'fine', account: null, scopes: [] } }),
    });
    fireEvent.click(within(await screen.findByRole('listitem', { name: 'Stripe' })).getByRole('button', { name: 'Edit' }));
    const form = await screen.findByRole('form', { name: 'Edit shop' });
    fireEvent.click(within(form).getByRole('button', { name: close }));
    await waitFor(() => expect(screen.queryByRole('form', { name: 'Edit shop' })).toBeNull());
    await waitFor(() => expect(within(screen.getByRole('listitem', { name: 'Stripe' })).getByRole('button', { name: 'Edit' })).toHaveFocus());
    expect(args('saveBusinessAccount').length).toBe(saves);
  });
});
