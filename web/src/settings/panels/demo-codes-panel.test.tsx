import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { StoreProvider } from '../../store/hooks';
import { fake_client } from '../../store/fake-client';
import { VantrelStore } from '../../store/store';
import { ask_for_new_code, code_usage_line, demo_status_line, new_code_request, NEW_CODE } from './demo-codes-model';
import { DemoCodesPanel, DemoJoinForm } from './demo-codes-panel';

const AT = '2026-12-16T07:00:00Z';
const LATER = '2099-01-01T00:00:00Z';
const today = { day: '2026-12-16', requests: 12, refused: 2, inputTokens: 3000, outputTokens: 1000, claudeUsd: 0.1, paidUsd: 0 };
const code = (name: string, over: Record<string, unknown> = {}) => ({
  name, models: [{ id: 'local:qwen', kind: 'local' }, { id: 'claude:haiku', kind: 'claude' }], phone: null, createdAt: AT, expiresAt: LATER, lastUsedAt: null, revokedAt: null as string | null, today,
  limits: { claudeUsdPerDay: 0.5, tokensPerDay: 100_000, maxConcurrent: 1, paidUsdPerDay: 0, phone: false }, ...over,
});
const allowance = {
  name: 'tester', expiresAt: LATER, models: [], limits: { claudeUsdPerDay: null, tokensPerDay: 100_000, maxConcurrent: 1, paidUsdPerDay: 0, phone: true },
  claudeUnlimited: true, remaining: { claudeUsd: 0, tokens: 80_000, paidUsd: 0 }, resetsAt: LATER, workerUrl: null,
};
const MARKER = 'demo-SECRET-marker-123';

function mount(ui: React.ReactNode, impls: Record<string, (...args: never[]) => unknown>) {
  const client = fake_client(impls);
  render(<StoreProvider store={new VantrelStore(client)}>{ui}</StoreProvider>);
  return client;
}
const sent = (client: ReturnType<typeof fake_client>, name: string) => client.calls.filter(([n]) => n === name).map(([, a]) => a);

describe('joining a demo code', () => {
  it('checks the pasted code, says what it allows and asks for a restart', async () => {
    const client = mount(<DemoJoinForm />, {
      joinDemo: () => ({ allowance, endpoint: 'demo', roles: {}, claudeAccount: null, phoneUrl: null, warnings: [], restartRequired: true }),
      demoStatus: () => ({ joined: true, url: null, state: 'ok', message: null, allowance, relay: null }),
    });
    fireEvent.click(screen.getByRole('button', { name: 'Have a demo code?' }));
    const form = screen.getByRole('form', { name: 'Use a demo code' });
    const field = within(form).getByLabelText('Demo code') as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    expect([field.type, field.autocomplete]).toEqual(['password', 'new-password']);
    fireEvent.change(field, { target: { value: ` ${MARKER} ` } });
    fireEvent.click(within(form).getByRole('button', { name: 'Check and use' }));
    expect(await screen.findByText('Restart Vantrel to use everything the code allows.')).toBeTruthy();
    expect(screen.getByText(/^Joined as tester, until/)).toBeTruthy();
    expect(screen.getByText('Your phone tunnel is set up. The models wait for the code owner’s machine.')).toBeTruthy();
    expect(await screen.findByText('demo code: active · 80,000 of 100,000 tokens left today, Claude has no daily limit')).toBeTruthy();
    expect(sent(client, 'joinDemo')).toEqual([[{ combined: MARKER }]]);
    expect(field.value).toBe('');
  });

  it('a refused code is never echoed, and the URL form sends the URL beside it', async () => {
    const client = mount(<DemoJoinForm />, {
      joinDemo: (body: { code?: string; combined?: string }) => {
        throw new Error(`The code ${body.code ?? body.combined} was not accepted`);
      },
    });
    fireEvent.click(screen.getByRole('button', { name: 'Have a demo code?' }));
    fireEvent.click(screen.getByRole('button', { name: 'I have a URL and a code' }));
    fireEvent.change(screen.getByLabelText('Demo proxy URL'), { target: { value: 'https://demo.example.invalid' } });
    fireEvent.change(screen.getByLabelText('Code'), { target: { value: MARKER } });
    fireEvent.click(screen.getByRole('button', { name: 'Check and use' }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toBe('The code [redacted] was not accepted');
    expect(document.body.textContent).not.toContain(MARKER);
    expect(JSON.stringify({ ...localStorage }) + location.href).not.toContain(MARKER);
    expect(sent(client, 'joinDemo')).toEqual([[{ url: 'https://demo.example.invalid', code: MARKER }]]);
  });

  it.each([
    ['expired', 'demo code: expired', true],
    ['used_up', 'demo code: used up for today', false],
    ['invalid', 'demo code: not accepted', false],
  ] as const)('status %s reads "%s"', (state, line, askNew) => {
    const s = { joined: true, url: null, state, message: null, allowance: null, relay: null };
    expect(demo_status_line(s)).toBe(line);
    expect(ask_for_new_code(s)).toBe(askNew);
  });
});

describe('the demo codes lent', () => {
  const impls = (codes: ReturnType<typeof code>[]) => ({
    getDemoProxy: () => ({ available: true, reason: null, listen: '127.0.0.1:8787', url: 'http://127.0.0.1:8787' }),
    listDemoCodes: () => ({ codes }),
    revokeDemoCode: (name: string) => {
      const c = codes.find((x) => x.name === name)!;
      c.revokedAt = AT;
      return c;
    },
    createDemoCode: (body: { name: string }) => {
      const made = code(body.name);
      codes.unshift(made);
      return { code: made, secret: 'demo-0123456789abcdef', combined: null };
    },
  });

  it('makes a code shown once with what it includes, then lists it', async () => {
    const client = mount(<DemoCodesPanel />, impls([]));
    expect(await screen.findByText('No demo code yet.')).toBeTruthy();
    const form = screen.getByRole('form', { name: 'New code' });
    fireEvent.change(within(form).getByLabelText('Who it is for'), { target: { value: 'alex' } });
    fireEvent.change(within(form).getByLabelText('Works for'), { target: { value: '24' } });
    fireEvent.change(within(form).getByLabelText('Claude'), { target: { value: 'sonnet' } });
    fireEvent.click(within(form).getByRole('checkbox', { name: 'Limit Claude per day' }));
    expect(within(form).getByRole('alert').textContent).toMatch(/^No daily limit: a leaked code can spend without limit/);
    fireEvent.click(within(form).getByRole('button', { name: 'Make code' }));
    expect(await screen.findByText('Code for alex — shown once; Vantrel keeps only its hash. Send it privately.')).toBeTruthy();
    expect(screen.getByLabelText('The new code').textContent).toBe('demo-0123456789abcdef');
    // the focus moves in an effect after the code is drawn
    await vi.waitFor(() => expect(document.activeElement).toBe(screen.getByRole('region', { name: 'Code for alex' })));
    expect(sent(client, 'createDemoCode')).toEqual([
      [{ name: 'alex', expiresInHours: 24, models: ['local', 'claude:sonnet'], claudeUsdPerDay: null, paidUsdPerDay: 0.5, phone: false, tokensPerDay: 100_000 }],
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    expect(screen.queryByLabelText('The new code')).toBeNull();
    expect(await within(screen.getByRole('list', { name: 'Demo codes' })).findByText('alex')).toBeTruthy();
  });

  it('revokes a code after asking, and refuses a bad name before sending', async () => {
    const client = mount(<DemoCodesPanel />, impls([code('sam')]));
    const item = await screen.findByRole('listitem', { name: 'sam' });
    expect(within(item).getByText('live')).toBeTruthy();
    fireEvent.click(within(item).getByRole('button', { name: 'Revoke sam' }));
    const dialog = screen.getByRole('alertdialog');
    expect(within(dialog).getByText('It stops working at once, mid-request too.')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Revoke' }));
    expect(await within(item).findByText('revoked')).toBeTruthy();
    expect(within(item).queryByRole('button', { name: 'Revoke sam' })).toBeNull();

    const form = screen.getByRole('form', { name: 'New code' });
    fireEvent.change(within(form).getByLabelText('Who it is for'), { target: { value: 'Alex Smith' } });
    fireEvent.click(within(form).getByRole('button', { name: 'Make code' }));
    expect(within(form).getByRole('alert').textContent).toMatch(/^Who it is for: use 1–40 lowercase letters/);
    expect(sent(client, 'createDemoCode')).toEqual([]);
  });

  it('shows why the codes could not be read', async () => {
    mount(<DemoCodesPanel />, { ...impls([]), listDemoCodes: () => { throw new Error('proxy stopped'); } });
    expect((await screen.findByRole('alert')).textContent).toBe('Could not read the demo codes: proxy stopped');
  });

  it.each([
    [{}, 'Today: 12 requests (2 refused), 4,000 of 100,000 tokens, $0.10 of $0.50 Claude. Expires soon'],
    [{ limits: { claudeUsdPerDay: null, tokensPerDay: 100_000, maxConcurrent: 1, paidUsdPerDay: 2, phone: false }, today: { ...today, refused: 0, paidUsd: 1.25 } },
      'Today: 12 requests, 4,000 of 100,000 tokens (Claude not counted), $0.10 Claude, no daily limit, $1.25 of $2.00 paid models. Expires soon'],
    [{ models: [{ id: 'local:qwen', kind: 'local' }], today: { ...today, claudeUsd: 0 }, limits: { claudeUsdPerDay: null, tokensPerDay: 100_000, maxConcurrent: 1, paidUsdPerDay: 0, phone: false } },
      'Today: 12 requests (2 refused), 4,000 of 100,000 tokens. Expires soon'],
  ])('usage of %o', (over, line) => {
    expect(code_usage_line(code('x', over) as never, 'soon')).toBe(line);
  });

  it('lends every shared model as of now, or the local coder only', () => {
    const every = new_code_request({ ...NEW_CODE, name: 'a' }, ['local:qwen', 'lab:mistral']);
    const coder = new_code_request({ ...NEW_CODE, name: 'a', models: 'coder' }, ['local:qwen']);
    expect(['request' in every && every.request.models, 'request' in coder && coder.request.models]).toEqual([['local:qwen', 'lab:mistral'], ['local']]);
    expect(new_code_request({ ...NEW_CODE, name: 'a', tokens: '999' }, [])).toEqual({ error: 'Tokens a day: a whole number from 1000 up' });
  });
});
