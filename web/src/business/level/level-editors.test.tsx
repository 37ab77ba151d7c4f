import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { fake_client, type FakeClient } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { ApprovalLevelEditor, LimitsEditor } from './level-editors';
import { DEFAULT_LIMITS } from './level';

const VIEW = { repo: 'web', level: 'ask_first', important: [], spendOverMicros: null, endsAt: null, poolMicros: null, poolSpentMicros: 0,
  currency: null, limits: { ...DEFAULT_LIMITS }, refundsLast24h: 0, emailRecipientsLast24h: 12, endedAt: null, startedAt: null, setBy: null, floor: [] };
let client: FakeClient;
function mount(ui: React.ReactElement, set: () => unknown = () => VIEW) {
  client = fake_client({ getBusinessApprovalLevel: () => VIEW, setBusinessApprovalLevel: set, setBusinessLimits: set });
  const store = new VantrelStore(client);
  store.set({ status: 'online' });
  render(<StoreProvider store={store}>{ui}</StoreProvider>);
}
const sent = (name: string) => client.calls.filter(([n]) => n === name).map(([, a]) => a);
const type = (label: RegExp | string, value: string, root: HTMLElement = document.body) =>
  fireEvent.change(within(root).getByLabelText(label), { target: { value } });
afterEach(cleanup);

describe('the approval level editor', () => {
  const now = () => new Date('2026-12-16T10:00:00');

  it('switches on Full auto only once the project name is typed', async () => {
    mount(<ApprovalLevelEditor repo="web" now={now} />);
    await screen.findByLabelText(/Full auto/);
    fireEvent.click(screen.getByLabelText(/Full auto/));
    type('Spend pool', '12.50');
    fireEvent.click(screen.getByRole('button', { name: 'Review and switch on' }));
    const dialog = await screen.findByRole('alertdialog');
    const confirm = within(dialog).getByRole('button', { name: 'Switch on Full auto' }) as HTMLButtonElement;
    expect(confirm.disabled).toBe(true);
    type('Type “web” to switch it on', 'we', dialog);
    expect(confirm.disabled).toBe(true);
    type('Type “web” to switch it on', ' web ', dialog);
    expect(confirm.disabled).toBe(false);
    fireEvent.click(confirm);
    await waitFor(() => expect(sent('setBusinessApprovalLevel')).toHaveLength(1));
    const [repo, body] = sent('setBusinessApprovalLevel')[0] as [string, Record<string, unknown>];
    expect([repo, body.level, body.poolMicros, body.currency, (body.confirm as Record<string, unknown>).poolMicros]).toEqual(['web', 'full_auto', 12_500_000, 'usd', 12_500_000]);
  });

  it('lists every problem and sends nothing', async () => {
    mount(<ApprovalLevelEditor repo="web" now={now} />);
    await screen.findByLabelText(/Full auto/);
    fireEvent.click(screen.getByLabelText(/Full auto/));
    type('Spend pool', '12.505');
    type('Currency', 'dollars');
    fireEvent.click(screen.getByRole('button', { name: 'Review and switch on' }));
    expect((await screen.findByRole('alert')).textContent).toBe(
      'Enter the spend pool as an amount, like 50 or 12.50.Enter the currency as three letters, like usd.',
    );
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('keeps the dialog open with the refusal', async () => {
    mount(<ApprovalLevelEditor repo="web" now={now} />, () => {
      throw new Error('Switching web to full_auto needs its confirmation');
    });
    await screen.findByLabelText(/Full auto/);
    fireEvent.click(screen.getByLabelText(/Full auto/));
    type('Spend pool', '0');
    fireEvent.click(screen.getByRole('button', { name: 'Review and switch on' }));
    const dialog = await screen.findByRole('alertdialog');
    type(/Type/, 'web', dialog);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Switch on Full auto' }));
    expect(await within(dialog).findByText('Switching web to full_auto needs its confirmation')).toBeTruthy();
    expect(screen.getByRole('alertdialog')).toBeTruthy();
  });
});

describe('the limits editor', () => {
  it('sends a lowered email limit at once, without confirm', async () => {
    mount(<LimitsEditor repo="web" />);
    await screen.findByText('12 of 50 people emailed in the last 24 hours');
    // The form takes the level's limits once they arrive; typing before that would be overwritten.
    await waitFor(() => expect((screen.getByLabelText('People emailed a day') as HTMLInputElement).value).toBe('50'));
    type('People emailed a day', '20');
    fireEvent.click(screen.getByRole('button', { name: 'Save limits' }));
    await waitFor(() => expect(sent('setBusinessLimits')).toHaveLength(1));
    const [, body] = sent('setBusinessLimits')[0] as [string, Record<string, unknown>];
    expect([body.emailDailyRecipients, 'confirm' in body, 'typedRepo' in body]).toEqual([20, false, false]);
  });

  it('asks for the name before raising, and sends it typed', async () => {
    mount(<LimitsEditor repo="web" />);
    await screen.findByText('12 of 50 people emailed in the last 24 hours');
    // The form takes the level's limits once they arrive; typing before that would be overwritten.
    await waitFor(() => expect((screen.getByLabelText('People emailed a day') as HTMLInputElement).value).toBe('50'));
    type('People emailed a day', '80');
    fireEvent.click(screen.getByRole('button', { name: 'Save limits' }));
    const dialog = await screen.findByRole('alertdialog');
    expect(within(dialog).getByText('Emails to customers without asking: up to 80 people a day (was 50).')).toBeTruthy();
    expect(sent('setBusinessLimits')).toHaveLength(0);
    type(/Type/, 'web', dialog);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Raise the limits' }));
    await waitFor(() => expect(sent('setBusinessLimits')).toHaveLength(1));
    expect((sent('setBusinessLimits')[0] as [string, Record<string, unknown>])[1]).toMatchObject({ emailDailyRecipients: 80, typedRepo: 'web', confirm: { emailDailyRecipients: 80 } });
  });
});
