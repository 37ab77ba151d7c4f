import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { task } from '../../model/fixtures';
import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { CostChip, demo_context } from './cost-chip';

let store: VantrelStore | null = null;
afterEach(() => {
  store?.stop();
  store = null;
});

const totals = { inputTokens: 0, outputTokens: 0, costUsd: 0, wallMs: 0 };
const model = (m: string, kind: 'local' | 'claude' | 'codex', costUsd: number, inputTokens = 1000, outputTokens = 500) => ({ model: m, kind, steps: 1, inputTokens, outputTokens, costUsd, wallMs: 10_000 });

async function mount(ui: React.ReactNode, impls: Record<string, (...a: never[]) => unknown> = {}) {
  store = new VantrelStore(
    fake_client({
      listRoles: () => ({ preset: 'balanced', claudeMode: 'api_key', roles: [] }),
      getUsage: () => ({ since: '2025-01-01', days: [], total: {}, today: { spentUsd: 1.5, limitUsd: 10 } }),
      getProjectCost: () => ({ repo: 'app', models: [], totals: { ...totals, inputTokens: 9000, outputTokens: 1000, costUsd: 4 } }),
      ...impls,
    }),
    { retryMs: 150, maxRetryMs: 5000 },
  );
  render(<StoreProvider store={store}>{ui}</StoreProvider>);
  await act(async () => store?.start());
  await vi.waitFor(() => expect(store?.getState().status).toBe('online'));
}

describe('CostChip', () => {
  it('sums a session by model, and its panel lists models, helpers, the project and today until Escape', async () => {
    const sessionCost = vi.fn(() => ({
      sessionId: 's1',
      models: [model('claude:sonnet', 'claude', 0.25), model('ollama:qwen3', 'local', 0, 2000, 1000)],
      totals,
      claudeAvoided: { steps: 0, inputTokens: 0, outputTokens: 0, estimatedUsd: 0 },
      turns: [],
    }));
    await mount(<CostChip task={task({ id: 't1', sessionId: 's1' })} helpers={[{ name: 'Patch', costUsd: 0.1 }, { name: 'Idle', costUsd: 0 }]} />, { sessionCost });
    const chip = await screen.findByRole('button', { name: 'This conversation: $0.25 · 4.5k tokens' });
    expect(sessionCost).toHaveBeenCalledWith('s1');
    fireEvent.click(chip);
    const panel = screen.getByRole('dialog', { name: 'Usage breakdown' });
    const byModel = screen.getByRole('table', { name: 'By model' });
    expect([...byModel.querySelectorAll('tr')].map((r) => r.textContent)).toEqual(['Claude1.0k in · 500 out · $0.25', 'qwen32.0k in · 1.0k out · free · 100 tok/s']);
    expect(screen.getByRole('table', { name: 'By helper' }).textContent).toBe('By helperPatch$0.10');
    expect(await screen.findByText('app, all time: $4.00 · 10k tokens')).toBeTruthy();
    expect(await screen.findByText('$1.50 of $10.00 billed today')).toBeTruthy();
    expect(panel).toBeTruthy();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('reads usage given by the caller, and says so when there is none', async () => {
    await mount(
      <>
        <CostChip usage={[{ model: 'ollama:llama3', inputTokens: 100, outputTokens: 50, costUsd: 0, ms: 1000 }]} />
        <CostChip usage={[]} />
      </>,
      { listEndpoints: () => ({ endpoints: [{ name: 'ollama', baseUrl: 'http://127.0.0.1:11434', style: 'openai', tags: [], maxConcurrent: 1, billing: 'self_hosted', selfHosted: true }] }) },
    );
    expect(await screen.findByRole('button', { name: 'This conversation: free · 150 tokens · 50 tok/s' })).toBeTruthy();
    const none = screen.getByRole('button', { name: 'This conversation: no usage yet' });
    fireEvent.click(none);
    expect(screen.getByText('No usage yet')).toBeTruthy();
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('the demo allowance in the headline', () => {
  const allowance = (over: object) => ({ joined: true, url: null, state: 'ok', message: null, relay: null, allowance: { name: 'd', expiresAt: '', models: [], limits: {}, claudeUnlimited: false, claudeUsdPerDay: 5, remaining: { claudeUsd: 3, tokens: 0, paidUsd: 0 }, resetsAt: '', ...over } });
  it.each([
    ['not joined', { ...allowance({}), joined: false }, null],
    ['limited', allowance({}), { used: 2, limit: 5 }],
    ['unlimited', allowance({ claudeUnlimited: true }), { used: 0, limit: null }],
  ])('%s', (_, status, expected) => {
    expect(demo_context(status as never)).toEqual(expected);
  });
});
