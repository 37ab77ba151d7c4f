import { describe, expect, it } from 'vitest';
import {
  endpoint_vault_name, openai_chat_models, openai_defaults, openai_rank, propose_coding_model, propose_endpoint_name, same_server,
  self_test_score, vault_collision,
} from './model-servers';

describe('endpoint names and vault entries', () => {
  it.each([
    ['Box', 'endpoint-box'],
    ['My Server #2', 'endpoint-my-server-2'],
    ['.x', 'endpoint-x'],
    ['---', 'endpoint-key'],
    ['a'.repeat(80), `endpoint-${'a'.repeat(55)}`],
  ])('%s keeps its key under %s', (name, vault) => expect(endpoint_vault_name(name)).toBe(vault));

  it.each([
    ['box', ['Box'], 'Another endpoint keeps its key under endpoint-box; pick another name.'],
    ['x', ['.x'], 'Another endpoint keeps its key under endpoint-x; pick another name.'],
    [`${'a'.repeat(55)}b`, [`${'a'.repeat(55)}c`], `Another endpoint keeps its key under endpoint-${'a'.repeat(55)}; pick another name.`],
    ['box', ['box'], null],
    ['box2', ['Box'], null],
  ])('%s beside %j', (name, existing, message) => expect(vault_collision(name, existing)).toBe(message));

  it.each([
    ['ollama', [], 'ollama'],
    ['ollama', ['ollama'], 'ollama-2'],
    ['ollama', ['ollama', 'Ollama-2'], 'ollama-3'],
    ['openai-compatible', ['lab'], 'local'],
    ['vllm', ['VLLM'], 'vllm-2'],
  ])('proposes a %s name beside %j', (kind, existing, name) => expect(propose_endpoint_name(kind, existing)).toBe(name));

  it('knows a server by its URL, trailing slash aside', () => {
    expect(same_server('http://127.0.0.1:11434/', 'http://127.0.0.1:11434')).toBe(true);
    expect(same_server('http://127.0.0.1:11434', 'http://127.0.0.1:11435')).toBe(false);
  });
});

describe('propose_coding_model', () => {
  it.each([
    [['llama3.2', 'qwen2.5-coder', 'nomic-embed-text'], [], 'qwen2.5-coder'],
    [['llama3.2', 'codellama', 'devstral'], [], 'devstral'],
    [['nomic-embed-text', 'llama3.2'], [], 'llama3.2'],
    [['nomic-embed-text'], [], 'nomic-embed-text'],
    [['qwen2.5-coder', 'llama3.2'], ['llama3.2', 'nomic-embed-text'], 'llama3.2'],
    [[], [], null],
  ])('%j loaded %j', (models, loaded, pick) => expect(propose_coding_model(models, loaded)).toBe(pick));
});

it('scores a self-test over the measures tried', () => {
  expect(self_test_score([{ ok: 3, trials: 4 }, { ok: 1, trials: 2 }, { ok: 0, trials: 0 }])).toBe(63);
  expect(self_test_score([{ ok: 0, trials: 0 }])).toBeNull();
});

describe('OpenAI models', () => {
  const listed = [
    'text-embedding-3-large', 'gpt-7-2026-03-01', 'gpt-7-luna', 'gpt-7', 'gpt-7-sol', 'gpt-6.5-astra', 'gpt-7-pro', 'o5', 'o5-mini',
    'gpt-7-mini', 'gpt-7-preview', 'chatgpt-7-latest', 'whisper-2', 'gpt-7-codex', 'gpt-7-nano', 'gpt-image-2', 'gpt-7-turbo',
  ];

  it('keeps the chat models, best first', () => {
    expect(openai_chat_models(listed)).toEqual(['gpt-7-sol', 'gpt-7', 'gpt-7-turbo', 'gpt-7-luna', 'gpt-7-nano', 'gpt-7-mini', 'gpt-6.5-astra', 'o5', 'o5-mini']);
    expect(openai_rank('gpt-7-astra')).toBe(710);
    expect(openai_rank('gpt-7-mini')).toBe(701);
  });

  it('preselects the strong and the cheap model', () => {
    expect(openai_defaults(openai_chat_models(listed))).toEqual({ strong: 'gpt-7-sol', cheap: 'gpt-7-luna' });
    expect(openai_defaults(['o5', 'o5-mini'])).toEqual({ strong: 'o5', cheap: 'o5-mini' });
    expect(openai_defaults(['gpt-7-turbo'])).toEqual({ strong: 'gpt-7-turbo', cheap: 'gpt-7-turbo' });
  });

  it('lists no chat model for an account of embeddings and dated snapshots', () => {
    expect(openai_chat_models(['text-embedding-3-small', 'gpt-7-2026-01-15', 'gpt-6-2025-11-01'])).toEqual([]);
    expect(openai_defaults([])).toBeNull();
  });
});
