import { act, fireEvent, render, screen, within } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { fake_client, type FakeClient } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { AddModelForm } from './add-model-form';
import { EndpointCards } from './endpoint-cards';
import { HardwareAdvice } from './hardware-advice';
import { OpenAIKeyForm } from './openai-key-form';
import { ModelDownload, PULL_POLL_MS } from './model-download';
import { ModelsScreen } from './models-screen';
import { PresetChooser } from './preset-chooser';

const KEY = 'sk-typed-4f3e2d1c';
const NOW = Date.parse('2026-12-16T10:00:00Z');

function mount(client: FakeClient, ui: ReactNode, state: Partial<Parameters<VantrelStore['set']>[0]> = {}) {
  const store = new VantrelStore(client);
  store.set({ status: 'online', ...state });
  render(<StoreProvider store={store}>{ui}</StoreProvider>);
  return store;
}

const pull = (over: Record<string, unknown> = {}) => ({
  id: 'pull-1', tag: 'qwen2.5-coder:14b', endpoint: null, server: 'ollama', status: 'running', phase: 'downloading',
  completedBytes: 0, totalBytes: 4_700_000_000, percent: 0, error: null, startedAt: '2026-12-16T10:00:00Z', finishedAt: null, ...over,
});

const endpoint = (name: string, baseUrl: string, models: string[]) => ({
  name, baseUrl, style: 'openai-chat' as const, tags: [], health: { ok: true, latencyMs: 10, models, checkedAt: '2026-12-16T10:00:00Z' },
});

/** The names a test's calls put into or took out of the vault. */
const vault_calls = (client: FakeClient) =>
  client.calls.filter(([n]) => n === 'setSecret' || n === 'deleteSecret').map(([n, args]) => `${n} ${String(args[0])}`);

afterEach(() => vi.useRealTimers());

describe('ModelDownload', () => {
  it('polls a running download, keeps its progress through a failed poll, and stops once cancelled', async () => {
    vi.useFakeTimers();
    const polls = [pull({ percent: 40, completedBytes: 1_880_000_000 }), new Error('connection reset')];
    const client = fake_client({
      startModelPull: () => pull(),
      getModelPull: () => {
        const next = polls.shift();
        if (next instanceof Error) throw next;
        return next ?? pull({ percent: 60, completedBytes: 2_820_000_000 });
      },
      cancelModelPull: () => pull({ status: 'cancelled', phase: 'cancelled', percent: 60 }),
    });
    mount(client, <ModelDownload tag="qwen2.5-coder:14b" name="Qwen2.5 Coder 14B" />);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Download Qwen2.5 Coder 14B' })));
    expect(screen.getByRole('progressbar', { name: 'Downloading Qwen2.5 Coder 14B' })).toBeInTheDocument();

    await act(async () => vi.advanceTimersByTimeAsync(PULL_POLL_MS));
    expect(screen.getByRole('status')).toHaveTextContent('Downloading 40.0% · 1.9 GB of 4.7 GB');
    await act(async () => vi.advanceTimersByTimeAsync(PULL_POLL_MS));
    expect(screen.getByRole('alert')).toHaveTextContent('connection reset');
    expect(screen.getByRole('status')).toHaveTextContent('Downloading 40.0% · 1.9 GB of 4.7 GB');

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Cancel the download of Qwen2.5 Coder 14B' })));
    expect(screen.getByRole('status')).toHaveTextContent('Cancelled; what was fetched is kept, so pulling again resumes');
    const polled = client.count('getModelPull');
    await act(async () => vi.advanceTimersByTimeAsync(5 * PULL_POLL_MS));
    expect(client.count('getModelPull')).toBe(polled);
    expect(screen.getByRole('button', { name: 'Download again Qwen2.5 Coder 14B' })).toBeInTheDocument();
  });

  it('says an unknown percent by its phase, without a bar value', async () => {
    mount(fake_client({ startModelPull: () => pull({ percent: null, phase: 'pulling manifest' }) }), <ModelDownload tag="t" name="T" />);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Download T' })));
    expect(screen.getByRole('status')).toHaveTextContent('Pulling manifest…');
    expect(screen.getByRole('progressbar')).not.toHaveAttribute('value');
  });
});

describe('adding a pasted server with a key', () => {
  async function look_up(client: FakeClient, endpoints = [endpoint('Box', 'http://10.0.0.5:8000/v1', ['m'])]) {
    mount(client, <AddModelForm advice={false} />, { endpoints });
    await act(async () => {});
    fireEvent.change(screen.getByLabelText('Server URL'), { target: { value: 'http://192.168.1.20:8000/v1' } });
    fireEvent.change(screen.getByLabelText('API key, if it needs one (stored in the encrypted vault)'), { target: { value: KEY } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Look up' })));
  }
  const found = { url: 'http://192.168.1.20:8000/v1', style: 'openai-chat', kind: 'openai-compatible', models: ['nomic-embed-text', 'qwen3-coder'] };

  it.each([
    ['nothing answered', { ok: false, error: null, endpoint: null }, 'Nothing answered at that URL'],
    ['the probe failed, echoing the key', { ok: false, error: `401 for key ${KEY}`, endpoint: null }, '401 for key [redacted]'],
  ])('a failed look-up (%s) leaves no key behind', async (_, reply, text) => {
    const client = fake_client({ detectEndpoints: () => ({ endpoints: [] }), probeEndpoint: () => reply, setSecret: () => ({}), deleteSecret: () => ({ ok: true }) });
    await look_up(client);
    expect(screen.getByRole('alert')).toHaveTextContent(text);
    const [set, removed] = vault_calls(client);
    expect(set).toMatch(/^setSecret probe-[a-z0-9]+$/);
    expect(removed).toBe(set!.replace('setSecret', 'deleteSecret'));
    expect(vault_calls(client)).toHaveLength(2);
    const probe = client.calls.find(([n]) => n === 'probeEndpoint')!;
    expect(probe[1]).toEqual(['http://192.168.1.20:8000/v1', { vault: set!.slice('setSecret '.length) }]);
  });

  it('refuses a name whose vault entry another endpoint keeps, and stores the key under the name it adds', async () => {
    const client = fake_client({
      detectEndpoints: () => ({ endpoints: [] }),
      probeEndpoint: () => ({ ok: true, error: null, endpoint: found }),
      setSecret: () => ({}),
      deleteSecret: () => ({ ok: true }),
      addEndpoint: (body: { name: string; url: string }) => ({
        endpoint: endpoint(body.name, body.url, []), appended: '[[endpoints]]', coder: `${body.name}:qwen3-coder`, qualifications: [], warnings: [], restartRequired: false,
      }),
    });
    await look_up(client);
    const form = screen.getByRole('heading', { name: /OpenAI-compatible at/ }).closest('form')!;
    const name = within(form).getByLabelText('Name');
    expect(name).toHaveValue('local');
    expect(within(form).getByLabelText('Model for coding')).toHaveValue('qwen3-coder');
    const before = vault_calls(client).length;

    fireEvent.change(name, { target: { value: 'box' } });
    await act(async () => fireEvent.click(within(form).getByRole('button', { name: 'Add endpoint' })));
    expect(within(form).getByRole('alert')).toHaveTextContent('Another endpoint keeps its key under endpoint-box; pick another name.');
    expect(vault_calls(client)).toHaveLength(before);
    expect(client.count('addEndpoint')).toBe(0);

    fireEvent.change(name, { target: { value: 'box2' } });
    within(form).getByRole('button', { name: 'Add endpoint' }).focus();
    await act(async () => fireEvent.click(within(form).getByRole('button', { name: 'Add endpoint' })));
    expect(vault_calls(client).slice(before)).toEqual(['setSecret endpoint-box2']);
    expect(client.calls.find(([n]) => n === 'addEndpoint')![1][0]).toEqual({
      name: 'box2', url: 'http://192.168.1.20:8000/v1', style: 'openai-chat', auth: { vault: 'endpoint-box2' }, models: ['qwen3-coder'], coder: 'qwen3-coder',
    });
    expect(screen.getByText('box2 at http://192.168.1.20:8000/v1 — coder role: box2:qwen3-coder')).toBeInTheDocument();
    // the button that had the keyboard left with its form; what came of it has it now
    expect(document.activeElement).toBe(screen.getByText('Added').closest('[role="status"]'));
  });

  it('says why a name is refused, and a later success clears an earlier failed look-up', async () => {
    const detected = { url: 'http://127.0.0.1:11434', style: 'ollama', kind: 'ollama', models: ['qwen3-coder'] };
    const client = fake_client({
      detectEndpoints: () => ({ endpoints: [detected] }),
      probeEndpoint: () => ({ ok: false, error: null, endpoint: null }),
      setSecret: () => ({}),
      deleteSecret: () => ({ ok: true }),
      addEndpoint: (body: { name: string; url: string }) => ({
        endpoint: endpoint(body.name, body.url, []), appended: '[[endpoints]]', coder: null, qualifications: [], warnings: [], restartRequired: false,
      }),
    });
    await look_up(client, []);
    expect(screen.getByRole('alert')).toHaveTextContent('Nothing answered at that URL');
    fireEvent.click(screen.getByRole('radio', { name: /Ollama/ }));
    expect(screen.queryByText('Nothing answered at that URL')).toBeNull();

    const form = screen.getByRole('heading', { name: /at http:\/\/127.0.0.1:11434/ }).closest('form')!;
    const name = within(form).getByLabelText('Name');
    fireEvent.change(name, { target: { value: 'my server' } });
    expect(within(form).getByText('Use only letters, digits, ".", "_" and "-": no spaces.')).toBeInTheDocument();
    expect(within(form).getByRole('button', { name: 'Add endpoint' })).toBeDisabled();
    expect(name).toHaveValue('my server');
    fireEvent.change(name, { target: { value: 'my-server' } });
    await act(async () => fireEvent.click(within(form).getByRole('button', { name: 'Add endpoint' })));
    expect(screen.getByText('Added')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('lists a detected server already added, trailing slash aside, as not choosable', async () => {
    const client = fake_client({
      detectEndpoints: () => ({ endpoints: [
        { url: 'http://127.0.0.1:11434/', style: 'ollama', kind: 'ollama', models: ['a', 'b'] },
        { url: 'http://127.0.0.1:11435', style: 'ollama', kind: 'ollama', models: ['nomic-embed-text', 'devstral'], loadedModels: ['nomic-embed-text'] },
      ] }),
    });
    mount(client, <AddModelForm advice={false} />, { endpoints: [endpoint('ollama', 'http://127.0.0.1:11434', ['a', 'b'])] });
    await screen.findByText('Already added as ollama');
    const radios = screen.getAllByRole('radio', { name: /Ollama/ });
    expect(radios[0]).toBeDisabled();
    fireEvent.click(radios[1]!);
    expect(screen.getByLabelText('Name')).toHaveValue('ollama-2');
    expect(screen.getByLabelText('Model for coding')).toHaveValue('devstral');
  });
});

describe('the OpenAI key check', () => {
  async function check(client: FakeClient) {
    mount(client, <AddModelForm advice={false} />);
    fireEvent.click(screen.getByRole('radio', { name: /ChatGPT \/ OpenAI/ }));
    fireEvent.change(screen.getByLabelText('OpenAI API key'), { target: { value: KEY } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Check key' })));
  }
  const base = { detectEndpoints: () => ({ endpoints: [] }), setSecret: () => ({}), deleteSecret: () => ({ ok: true }) };

  it.each([
    ['a refused key', { ok: false, error: '401 Incorrect API key', endpoint: null }, '401 Incorrect API key'],
    ['no answer', { ok: false, error: null, endpoint: null }, 'OpenAI did not answer'],
    ['an account of embeddings and snapshots',
      { ok: true, error: null, endpoint: { url: 'https://api.openai.com/v1', style: 'openai-chat', kind: 'openai-compatible', models: ['text-embedding-3-small', 'gpt-4o-2024-08-06'] } },
      'That key works, but its account lists no chat model Vantrel can use.'],
  ])('after %s keeps whatever "openai-api-key" held', async (_, reply, text) => {
    const client = fake_client({ ...base, probeEndpoint: () => reply });
    await check(client);
    expect(screen.getByRole('alert')).toHaveTextContent(text);
    expect(vault_calls(client).filter((c) => c.endsWith('openai-api-key'))).toEqual([]);
    expect(vault_calls(client)).toHaveLength(2);
  });

  it('stores the key only once it answered, then connects the preselected models', async () => {
    const models = ['gpt-5', 'gpt-5-mini', 'gpt-5-nano', 'o4-mini', 'text-embedding-3-large'];
    const client = fake_client({
      ...base,
      probeEndpoint: () => ({ ok: true, error: null, endpoint: { url: 'https://api.openai.com/v1', style: 'openai-chat', kind: 'openai-compatible', models } }),
      addEndpoint: () => ({ endpoint: endpoint('openai', 'https://api.openai.com/v1', models), appended: '', coder: 'openai:gpt-5-nano', roles: {}, qualifications: [], warnings: [], restartRequired: true }),
    });
    await check(client);
    const [probeSet, probeDelete, stored] = vault_calls(client);
    expect(probeDelete).toBe(probeSet!.replace('setSecret', 'deleteSecret'));
    expect(stored).toBe('setSecret openai-api-key');
    expect(client.calls.find(([n, a]) => n === 'setSecret' && a[0] === 'openai-api-key')![1][1]).toBe(KEY);
    expect(screen.getByLabelText('Plans and gives the final review')).toHaveValue('gpt-5');
    expect(screen.getByLabelText('Drafts the code and reviews locally')).toHaveValue('gpt-5-nano');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Connect OpenAI' })));
    expect(client.calls.find(([n]) => n === 'addEndpoint')![1][0]).toEqual({
      name: 'openai', url: 'https://api.openai.com/v1', style: 'openai-chat', auth: { vault: 'openai-api-key' }, coder: 'gpt-5-nano',
      roles: { planner: 'gpt-5', final_reviewer: 'gpt-5', local_reviewer: 'gpt-5-nano' },
    });
    expect(screen.getByText('Restart the Supervisor to start using it.')).toBeInTheDocument();
  });
});

describe('EndpointCards thinking', () => {
  it.each([
    ['always thinks', { thinks: true, offWorks: false }, 'Thinking: always thinks', ['Normal', 'Deep']],
    ['can be switched off', { thinks: true, offWorks: true }, 'Thinking: can be switched off', ['Off', 'Normal', 'Deep']],
    ['not checked', null, 'Thinking: not checked yet', ['Off', 'Normal', 'Deep']],
    ['does not think', { thinks: false, offWorks: null }, 'Thinking: doesn’t think', []],
  ])('a model that %s', async (_, check, text, options) => {
    const models = check === null ? [] : [{ ref: 'lab:m', detail: null, checkedAt: null, source: 'check', starts: 'normal', ...check }];
    const client = fake_client({ listImageSight: () => ({ models: [] }), listThinkingChecks: () => ({ models }), setChatModelThinking: (b: unknown) => b });
    mount(client, <EndpointCards endpoints={[endpoint('lab', 'http://h:1/v1', ['m'])]} profiles={[]} runs={[]} now={NOW} />);
    await screen.findByText(text);
    const select = screen.queryByRole('combobox', { name: 'm starts on' });
    expect(select ? within(select).getAllByRole('option').map((o) => o.textContent) : []).toEqual(options);
    if (select) {
      await act(async () => fireEvent.change(select, { target: { value: 'deep' } }));
      expect(client.calls.find(([n]) => n === 'setChatModelThinking')![1][0]).toEqual({ ref: 'lab:m', choice: 'deep' });
    }
  });
});

describe('PresetChooser', () => {
  it('cycles with the arrows, choosing as it goes, and keeps one card tabbable', async () => {
    const client = fake_client({ setPreset: (preset: string) => ({ preset }) });
    const store = mount(client, <PresetChooser current="frugal" />, { preset: 'frugal' });
    const radios = screen.getAllByRole('radio');
    expect(radios.filter((r) => r.tabIndex === 0).map((r) => r.getAttribute('aria-label'))).toEqual(['Frugal']);
    expect(screen.getByText('Balanced · default')).toBeInTheDocument();
    radios[0]!.focus();
    await act(async () => fireEvent.keyDown(radios[0]!, { key: 'ArrowLeft' }));
    expect(document.activeElement).toBe(radios.at(-1));
    await act(async () => fireEvent.keyDown(radios.at(-1)!, { key: 'ArrowDown' }));
    expect(document.activeElement).toBe(radios[0]);
    expect(client.calls.filter(([n]) => n === 'setPreset').map(([, a]) => a[0])).toEqual(['claude_led', 'frugal']);
    expect(store.getState().preset).toBe('frugal');
  });

  it('shows a refused choice as an alert', async () => {
    mount(fake_client({ setPreset: () => { throw new Error('preset locked by config.toml'); } }), <PresetChooser current="balanced" />);
    await act(async () => fireEvent.click(screen.getByRole('radio', { name: 'Advisor' })));
    expect(screen.getByRole('alert')).toHaveTextContent('preset locked by config.toml');
  });
});

describe('HardwareAdvice', () => {
  const fitOf = (verdict: string) => ({ verdict, placement: 'gpu', contextTokens: 32768, weightsGb: 4, kvCacheGb: 1, overheadGb: 0.5, totalGb: 5.5,
    budgetGb: 12, tokensPerSecond: 30, speedBasis: 'estimated', reasons: [] });
  const candidate = (id: string, meetsFloors: boolean, over: Record<string, unknown> = {}) => ({
    id, name: `Model ${id}`, family: 'f', parametersB: 7, activeParametersB: 7, quantisation: 'Q4_K_M', sizeGb: 4.4, ollamaTag: `${id}:7b`,
    huggingFace: null, fit: fitOf('fits'), meetsFloors, why: meetsFloors ? [] : ['Slower than 10 tokens/s'], expectedTier: 'T2', recommendedFor: ['coder'],
    installedAs: null, notes: [], ...over,
  });
  const advice = (candidates: unknown[], assignment: unknown[] = []) => ({
    endpoint: null,
    hardware: { source: 'detected', platform: 'linux', arch: 'x64', wsl: false, container: false, cpu: { model: 'CPU X', threads: 8, features: [] },
      ramGb: 32, ramFreeGb: 16, gpus: [], budget: { kind: 'cpu', gb: 16, bandwidthGbs: 60, bandwidthBasis: 'default', spillGb: 0 }, notes: [], detectedAt: '2026-12-16T09:00:00Z' },
    floors: { minBitsPerWeight: 4, minTokensPerSecond: 10, minContextTokens: 16384 }, candidates, assignment, upgradeHint: null, catalogueUpdated: '2026-11-30',
  });

  it('shows no good fit when every candidate is below the floors, until asked why', async () => {
    mount(fake_client({ getRecommendations: () => advice([candidate('a', false), candidate('b', false)]) }), <HardwareAdvice compact />);
    const why = await screen.findByRole('button', { name: 'Show what does not fit, and why' });
    expect(screen.queryByRole('table')).toBeNull();
    expect(screen.getByText('· at least 4-bit, 10 tokens/s, 16K context')).toBeInTheDocument();
    fireEvent.click(why);
    expect(screen.getAllByText('below the floors')).toHaveLength(2);
  });

  it('shows the first three good fits compactly, then all on request', async () => {
    const list = ['a', 'b', 'c', 'd'].map((id) => candidate(id, true)).concat(candidate('e', false));
    mount(fake_client({ getRecommendations: () => advice(list) }), <HardwareAdvice compact />);
    await screen.findByText('Model a');
    expect(screen.getAllByRole('row')).toHaveLength(1 + 3);
    fireEvent.click(screen.getByRole('button', { name: 'Show all 5 models' }));
    expect(screen.getAllByRole('row')).toHaveLength(1 + 5);
  });

  it('applies the checked suggestions and says what changed and what was left alone', async () => {
    const onApplied = vi.fn();
    const client = fake_client({
      getRecommendations: () => advice([candidate('a', true)], [
        { role: 'triage', candidate: 'a', ref: 'local:a', why: 'fast' },
        { role: 'coder', candidate: 'a', ref: 'local:a', why: 'good' },
        { role: 'planner', candidate: null, ref: 'claude', why: 'best' },
        { role: 'tester', candidate: 'a', ref: null, why: 'not pulled' },
      ]),
      applySuggestedRoles: () => ({ applied: [{ role: 'triage', ref: 'local:a' }], skipped: [{ role: 'planner', reason: 'already set' }], appended: '', restartRequired: true }),
    });
    mount(client, <HardwareAdvice onApplied={onApplied} />);
    await screen.findByText('Suggested role assignment');
    expect(screen.getAllByRole('checkbox')).toHaveLength(3);
    expect(screen.getByText('Claude')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('checkbox', { name: 'Coder' }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Use these for roles that have no model' })));
    expect(client.calls.find(([n]) => n === 'applySuggestedRoles')![1][0]).toEqual([{ role: 'triage', ref: 'local:a' }, { role: 'planner', ref: 'claude' }]);
    expect(screen.getByRole('status')).toHaveTextContent('Set Triage. Left alone: Planner already set. Restart the Supervisor to use them.');
    expect(onApplied).toHaveBeenCalledTimes(1);
  });
});

describe('OpenAIKeyForm with a connected key', () => {
  const openai = endpoint('openai', 'https://api.openai.com/v1', ['gpt-5', 'gpt-5-mini']);

  it('tests the endpoint and replaces the key under its vault name, clearing the field', async () => {
    const client = fake_client({
      checkEndpoint: () => ({ ...openai, health: { ...openai.health, ok: false, latencyMs: 0, error: 'quota exceeded' } }),
      setSecret: () => ({ name: 'openai-api-key', updatedAt: '2026-12-16T10:00:00Z' }),
    });
    mount(client, <OpenAIKeyForm />, { endpoints: [openai] });
    expect(screen.getByText('OpenAI API key as openai, 2 models. The key is in the encrypted vault and never shown.')).toBeInTheDocument();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Test' })));
    expect(screen.getByRole('status')).toHaveTextContent('OpenAI did not accept the request: quota exceeded');

    fireEvent.click(screen.getByRole('button', { name: 'Replace key' }));
    fireEvent.change(screen.getByLabelText('New OpenAI API key'), { target: { value: KEY } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save key' })));
    expect(client.calls.filter(([n]) => n === 'setSecret').map(([, a]) => a)).toEqual([['openai-api-key', KEY]]);
    expect(screen.queryByLabelText('New OpenAI API key')).toBeNull();
  });

  it('offers no replacement for a key another endpoint on the OpenAI host keeps', () => {
    mount(fake_client(), <OpenAIKeyForm />, { endpoints: [{ ...openai, name: 'work-openai', health: null }] });
    expect(screen.getByText('Not answering')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Replace key' })).toBeNull();
  });
});

describe('ModelsScreen', () => {
  it('shows each failed read at its place and keeps the rest of the screen', async () => {
    mount(fake_client({}), <ModelsScreen />, { endpoints: [], preset: 'balanced' });
    expect(await screen.findByText('Could not load roles: This client cannot call listRoles')).toBeInTheDocument();
    expect(await screen.findByText('Could not read the hardware: This client cannot call getRecommendations')).toBeInTheDocument();
    expect(screen.getByRole('radio', { name: 'Balanced' })).toHaveAttribute('aria-checked', 'true');
    expect(screen.getByText('No local models found on the configured endpoints.')).toBeInTheDocument();
    expect(screen.getByText(/^No endpoints configured/)).toBeInTheDocument();
  });
});
