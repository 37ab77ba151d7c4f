import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { StoreProvider } from '../../store/hooks';
import { fake_client } from '../../store/fake-client';
import { VantrelStore } from '../../store/store';
import { safety_model_line, SmartPanel } from './smart-panel';

const AT = '2026-12-16T07:00:00Z';
const proposal = { repo: 'web', rule: 'Bash(npm test)', tool: 'Bash', subject: 'npm test', approvals: 6, byUser: 4, byClassifier: 2, lastAt: AT };
const base = { mode: 'smart', classifier: 'local:guard', qualified: true, proposals: [proposal], rules: [] };

function mount(accept: () => unknown) {
  const client = fake_client({ getSmartApprovals: () => base, acceptSmartRule: accept });
  render(
    <StoreProvider store={new VantrelStore(client)}>
      <SmartPanel />
    </StoreProvider>,
  );
  return client;
}

describe('safety_model_line', () => {
  it.each([
    [{ classifier: 'local:guard', qualified: true }, 'Safety check model: local:guard (passed its self-test)'],
    [{ classifier: 'local:guard', qualified: false }, 'Safety check model: local:guard (has not passed its self-test yet)'],
    [{ classifier: null, qualified: true }, 'Safety check model: none, so a person decides'],
  ])('%o', (s, line) => expect(safety_model_line(s)).toBe(line));
});

describe('Smart approvals panel', () => {
  it('moves an accepted suggestion into your rules', async () => {
    const client = mount(() => ({ ...base, proposals: [], rules: [{ repo: 'web', rule: 'Bash(npm test)', acceptedAt: AT }] }));
    const suggested = await screen.findByRole('region', { name: 'Suggested rules' });
    expect(within(suggested).getByText('Always allow `npm test` in web')).toBeTruthy();
    expect(within(suggested).getByText('Allowed 6 times (4 by you, 2 by the safety check), never refused.')).toBeTruthy();
    fireEvent.click(within(suggested).getByRole('button', { name: 'Accept' }));
    expect(await screen.findByText('Nothing suggested. Actions allowed again and again in a project show up here.')).toBeTruthy();
    expect(within(screen.getByRole('region', { name: 'Your rules' })).getByRole('button', { name: 'Remove Always allow `npm test` in web' })).toBeTruthy();
    expect(client.calls.find(([n]) => n === 'acceptSmartRule')?.[1]).toEqual([{ repo: 'web', rule: 'Bash(npm test)' }]);
  });

  it('keeps the suggestion and shows why when accepting fails', async () => {
    mount(() => {
      throw new Error('The rule is too broad');
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Accept' }));
    expect((await screen.findByRole('alert')).textContent).toBe('The rule is too broad');
    expect(screen.getByText('Always allow `npm test` in web')).toBeTruthy();
    expect(screen.getByText('No rules yet.')).toBeTruthy();
  });
});
