import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { StoreProvider } from '../../store/hooks';
import { fake_client } from '../../store/fake-client';
import { VantrelStore } from '../../store/store';
import { ExtensionsPanel, source_text } from './extensions-panel';

const AT = '2026-12-16T07:00:00Z';
const NONE = { network: [], files: { read: [], write: [] }, secrets: [], supervisorApis: [] };
const ADDS = { points: ['tool'], mcpServers: [], nativeTools: [], skills: 2, commands: 0, agents: 0, hooks: 0, code: [] };
const pkg = (id: string, source: object) => ({
  extensionId: id, version: '1.0.0', displayName: null, description: null, format: 'vantrel', source, resolved: id, integrity: 'sha', contributes: ADDS, report: [],
});
const pendingOf = (id: string, extensionId: string, source: object, extra: object = {}) => ({
  ...pkg(extensionId, source), id, requested: { ...NONE, network: ['rates.example.com'] }, added: NONE, replaces: null, repo: null, createdAt: AT, ...extra,
});

function world() {
  const installed: object[] = [];
  const pending = [pendingOf('p-1', 'shipping-rates', { kind: 'git', url: 'https://git.example.com/rates.git', ref: 'v1' }, { report: ['agents/*.md'] })];
  const impls: Record<string, (...args: never[]) => unknown> = {
    listExtensions: () => ({ extensions: installed, pending }),
    listMcpServers: () => ({ servers: [] }),
    approveExtension: (id: string) => {
      const p = pending.splice(pending.findIndex((x) => x.id === id), 1)[0]!;
      const e = { ...pkg(p.extensionId, p.source), tools: [], permissions: p.requested, enablement: { global: true, repos: {}, guests: {} }, installedAt: AT, updatedAt: AT };
      installed.push(e);
      return e;
    },
    installExtension: (body: { spec: string }) => {
      const p = pendingOf(`p-${pending.length + 2}`, 'notify-slack', { kind: 'npm', name: body.spec.slice(4), version: '' }, { requested: { ...NONE, secrets: ['slack_webhook_url'] } });
      pending.push(p);
      return { pending: p, extension: null };
    },
  };
  return impls;
}

function mount(impls: Record<string, (...args: never[]) => unknown>) {
  const client = fake_client(impls);
  render(
    <StoreProvider store={new VantrelStore(client)}>
      <ExtensionsPanel />
    </StoreProvider>,
  );
  return client;
}

describe('source_text', () => {
  it.each([
    [{ kind: 'git', url: 'https://g.example/x.git', ref: 'v2' }, 'git:https://g.example/x.git#v2'],
    [{ kind: 'npm', name: '@vantrel/notify-slack', version: '1.0.0' }, 'npm:@vantrel/notify-slack@1.0.0'],
    [{ kind: 'marketplace', location: '/srv/market', plugin: 'lint' }, 'marketplace:/srv/market#lint'],
    [{ kind: 'path', path: '/home/me/ext' }, '/home/me/ext'],
  ] as const)('%o', (source, text) => expect(source_text(source)).toBe(text));
});

describe('Extensions panel', () => {
  it('approves a pending install, then a notifier from the Add tab waits in the same region', async () => {
    const client = mount(world());
    const region = await screen.findByRole('region', { name: 'Waiting for your approval' });
    const card = within(region).getByRole('listitem', { name: 'Install shipping-rates 1.0.0' });
    within(card).getByText('From git:https://git.example.com/rates.git#v1 · adds 2 skill folders');
    within(card).getByText('It may:');
    within(card).getByText('Reach rates.example.com');
    within(card).getByText('Not mapped: agents/*.md');
    fireEvent.click(within(card).getByRole('button', { name: 'Approve and install' }));
    await waitFor(() => expect(screen.queryByRole('region', { name: 'Waiting for your approval' })).toBeNull());
    expect(screen.getByRole('tab', { name: 'Installed (1)' }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByRole('listitem', { name: 'shipping-rates' })).toBeTruthy();

    fireEvent.click(screen.getByRole('tab', { name: 'Add' }));
    fireEvent.click(screen.getByRole('button', { name: 'Add Slack' }));
    expect((await screen.findByText('Then store slack_webhook_url')).getAttribute('role')).toBe('status');
    expect(client.calls.find(([n]) => n === 'installExtension')?.[1]).toEqual([{ spec: 'npm:@vantrel/notify-slack' }]);
    const notifier = within(await screen.findByRole('region', { name: 'Waiting for your approval' })).getByRole('listitem', { name: 'Install notify-slack 1.0.0' });
    within(notifier).getByText('Read the vault secret slack_webhook_url');
    fireEvent.click(within(notifier).getByRole('button', { name: 'Approve and install' }));
    expect(await screen.findByRole('button', { name: 'Slack ✓' })).toHaveProperty('disabled', true);
  });

  it('moves between tabs with the arrow keys, wrapping at the ends', async () => {
    mount(world());
    const installed = await screen.findByRole('tab', { name: 'Installed (0)' });
    installed.focus();
    fireEvent.keyDown(installed, { key: 'ArrowLeft' });
    const mcp = screen.getByRole('tab', { name: 'MCP servers' });
    expect(document.activeElement).toBe(mcp);
    expect(mcp.getAttribute('aria-selected')).toBe('true');
    expect(screen.getByRole('tabpanel').textContent).toContain('No MCP servers yet.');
    fireEvent.keyDown(mcp, { key: 'ArrowRight' });
    expect(document.activeElement).toBe(installed);
    expect(screen.getByRole('tabpanel').textContent).toBe('Nothing installed yet. Add one from the Add tab.');
    expect(screen.getAllByRole('tab').map((t) => t.tabIndex)).toEqual([0, -1, -1]);
  });

  it.each([
    ['the read', { listMcpServers: () => { throw new Error('mcp.json is not valid JSON'); } }, 'Could not read the extensions: mcp.json is not valid JSON'],
    ['an approval', { approveExtension: () => { throw new Error('The package changed since it was fetched'); } }, 'The package changed since it was fetched'],
  ])('shows a failure of %s in place', async (what, failing, text) => {
    mount({ ...world(), ...failing });
    if (what === 'an approval') fireEvent.click(await screen.findByRole('button', { name: 'Approve and install' }));
    expect((await screen.findByRole('alert')).textContent).toBe(text);
    if (what === 'an approval') expect(screen.getByRole('listitem', { name: 'Install shipping-rates 1.0.0' })).toBeTruthy();
  });
});
