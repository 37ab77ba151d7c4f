import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { RoleTable } from '../../api/records/routing-models';
import { fake_client } from '../../store/fake-client';
import { mount_screen } from '../agents/test-mount.fixture';
import { ModelsForRoles, ObjectivePicker } from './routing-section';
import { render } from '@testing-library/react';

const option = (ref: string, label: string, tier: 'T1' | 'T2' | 'T3') => ({
  ref, label, kind: 'local' as const, endpoint: 'box', tier, tierBasis: 'measured' as const, claudeTier: null, tools: 0.9, json: 0.9, edits: 0.8,
  tokensPerSecond: 30, contextTokens: 32768, speed: 'ok' as const, bestRoles: [], fit: null, billing: 'free' as const, outputUsdPerMtok: null,
  healthy: true, loaded: false, singleModelServer: false,
});
const row = (role: RoleTable['roles'][number]['role'], label: string, primary: string, fallback: string[] = []) => ({
  role, label, primary, fallback, source: 'app' as const, pinned: false, configured: null, app: null, why: null, single: false,
});

function table(enabled = false): RoleTable {
  return {
    preset: 'balanced',
    auto: { active: enabled, enabled, presets: {}, evaluatedAt: null, notes: [], coderHarness: 'auto' },
    roles: [row('planner', 'Planner', 'box:alpha'), row('coder', 'Coder', 'box:alpha', ['box:beta']), row('tester', 'Tester', 'box:beta')],
    options: [option('box:alpha', 'Alpha', 'T3'), option('box:beta', 'Beta', 'T2'), option('box:gamma', 'Gamma', 'T1')],
    cloud: { connected: ['claude'], main: 'claude' },
    notices: [],
  };
}

async function graph(client = fake_client()) {
  client.on('getRoleTable', () => table());
  const mounted = await mount_screen(<ModelsForRoles view="graph" />, client);
  await screen.findByRole('button', { name: /^Role Planner/ });
  return mounted;
}

describe('routing graph', () => {
  it('moves one tab stop over both columns with the arrows, Home, End, Enter and Escape', async () => {
    await graph();
    const planner = screen.getByRole('button', { name: /^Role Planner/ });
    expect(planner.tabIndex).toBe(0);
    expect(screen.getByRole('button', { name: /^Role Coder/ }).tabIndex).toBe(-1);
    act(() => planner.focus());
    const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });
    press('ArrowDown');
    expect(document.activeElement).toBe(screen.getByRole('button', { name: /^Role Coder/ }));
    expect((document.activeElement as HTMLElement).tabIndex).toBe(0);
    press('End');
    expect(document.activeElement).toBe(screen.getByRole('button', { name: /^Role Tester/ }));
    press('Home');
    expect(document.activeElement).toBe(planner);
    // Alpha (planner 1st, coder 1st) sits nearest the planner's row.
    press('ArrowRight');
    expect(document.activeElement).toBe(screen.getByRole('button', { name: /^Model Alpha, T3, Local server box, healthy, 1st for Planner, 1st for Coder$/ }));
    press('ArrowDown');
    press('ArrowLeft');
    // Beta sits on row 1.5, between the coder and the tester: the upper one is nearest.
    expect(document.activeElement).toBe(screen.getByRole('button', { name: /^Role Coder/ }));
    press('ArrowDown');
    press('Enter');
    expect(screen.getByRole('complementary', { name: 'Role Tester' })).toBeTruthy();
    fireEvent.keyDown(screen.getByRole('button', { name: /^Role Tester/ }), { key: 'Escape' });
    expect(screen.queryByRole('complementary', { name: 'Role Tester' })).toBeNull();
    // Escape from inside a panel closes it and gives the focus back to its node.
    fireEvent.keyDown(screen.getByRole('button', { name: /^Role Tester/ }), { key: 'Enter' });
    const panel = screen.getByRole('complementary', { name: 'Role Tester' });
    fireEvent.keyDown(within(panel).getByRole('combobox', { name: 'Model' }), { key: 'Escape' });
    expect(screen.queryByRole('complementary', { name: 'Role Tester' })).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: /^Role Tester/ }));
  });

  it('drops the 2nd choice on the 1st model to swap them, and saves the order pinned while automatic choice is off', async () => {
    const { client } = await graph();
    fireEvent.pointerDown(screen.getByRole('button', { name: "Coder's choice 2: Beta. Drag onto another model to put it here." }));
    fireEvent.pointerUp(screen.getByRole('button', { name: /^Model Alpha/ }));
    const panel = await screen.findByRole('complementary', { name: 'Role Coder' });
    expect([...panel.querySelectorAll('li span')].map((s) => s.textContent)).toEqual(['1st · Beta', '2nd · Alpha']);
    client.on('setRoleModel', () => table());
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(screen.queryByRole('complementary', { name: 'Role Coder' })).toBeNull());
    expect(client.calls.filter(([n]) => n === 'setRoleModel')).toEqual([['setRoleModel', ['coder', { primary: 'box:beta', fallback: ['box:alpha'], pinned: true }]]]);
  });

  it('keeps a role panel’s working copy while the table is replaced', async () => {
    const { client } = await graph();
    fireEvent.click(screen.getByRole('button', { name: /^Role Coder/ }));
    const panel = await screen.findByRole('complementary', { name: 'Role Coder' });
    expect(screen.getByRole('button', { name: 'Close' })).toBeTruthy();
    fireEvent.change(panel.querySelector('select[aria-label="Model"]')!, { target: { value: 'box:gamma' } });
    client.on('setAutoModels', () => table(true));
    fireEvent.click(screen.getByRole('checkbox', { name: 'Choose models for me' }));
    await screen.findByRole('checkbox', { name: /^Pinned/ });
    expect([...screen.getByRole('complementary', { name: 'Role Coder' }).querySelectorAll('li span')].map((s) => s.textContent)).toEqual([
      '1st · Gamma', '2nd · Alpha', '3rd · Beta',
    ]);
    expect((screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement).disabled).toBe(false);
    expect(screen.getByRole('button', { name: 'Cancel' })).toBeTruthy();
  });

  it('shows a failed change as an alert and keeps the table', async () => {
    const { client } = await graph();
    client.on('setAutoModels', () => {
      throw new Error('The Supervisor refused the change');
    });
    fireEvent.click(screen.getByRole('checkbox', { name: 'Choose models for me' }));
    expect((await screen.findByRole('alert')).textContent).toBe('The Supervisor refused the change');
    expect(screen.getByRole('button', { name: /^Role Planner/ })).toBeTruthy();
  });
});

describe('objective picker', () => {
  it('sends a goal at once, custom weights only from "Use these weights" as fractions, and nothing for the inherit choice', () => {
    const sent: unknown[] = [];
    render(<ObjectivePicker label="Optimise for" value={{ goal: 'standard' }} inherit="as above" disabled={false} onChoose={(o) => sent.push(o)} />);
    const select = screen.getByRole('combobox', { name: /Optimise for/ });
    fireEvent.change(select, { target: { value: 'speed' } });
    fireEvent.change(select, { target: { value: 'custom' } });
    expect(sent).toEqual([{ goal: 'speed' }]);
    const sliders = screen.getAllByRole('slider');
    expect(sliders.map((s) => (s as HTMLInputElement).value)).toEqual(['34', '33', '33']);
    fireEvent.change(screen.getByRole('slider', { name: /Speed/ }), { target: { value: '80' } });
    fireEvent.click(screen.getByRole('button', { name: 'Use these weights' }));
    fireEvent.change(select, { target: { value: '' } });
    expect(sent).toEqual([{ goal: 'speed' }, { goal: 'custom', weights: { efficiency: 0.34, speed: 0.8, precision: 0.33 } }, null]);
  });
});

describe('chat scope', () => {
  it('edits the chat’s own coder order and saves it to the chat, not the role', async () => {
    const client = fake_client({
      getRoleTable: () => table(true),
      getSession: () => ({ session: { id: 's1', title: 'Login fix', routing: { kind: 'order', order: ['box:gamma', 'box:alpha'] } }, turns: [] }),
      setSessionRouting: (_id: string, routing: unknown) => ({ id: 's1', title: 'Login fix', routing }),
    });
    await mount_screen(<ModelsForRoles view="graph" sessionId="s1" focusRole="coder" />, client);
    expect(await screen.findByText('This chat has its own order for the coder (edit it in the graph).')).toBeTruthy();
    const panel = await screen.findByRole('complementary', { name: 'Role Coder' });
    await waitFor(() => expect(panel.textContent).toContain('The coder’s order here is for Login fix only.'));
    expect([...panel.querySelectorAll('li span')].map((s) => s.textContent)).toEqual(['1st · Gamma', '2nd · Alpha']);
    expect(screen.queryByRole('checkbox', { name: /^Pinned/ })).toBeNull();
    fireEvent.click(within(panel).getByRole('button', { name: 'Move Alpha up' }));
    fireEvent.click(within(panel).getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(client.count('setSessionRouting')).toBe(1));
    expect(client.calls.find(([n]) => n === 'setSessionRouting')![1]).toEqual(['s1', { kind: 'order', order: ['box:alpha', 'box:gamma'] }]);
    expect(client.count('setRoleModel')).toBe(0);
  });
});
