// Rules of the models screen's forms: names and vault entries of new model
// servers, the model proposed for coding, self-test scores, and which OpenAI
// models to offer and preselect.

/** The vault entry an endpoint's key is kept under. */
export function endpoint_vault_name(name: string): string {
  const body = name
    .toLowerCase()
    .replace(/[^a-z0-9_.-]+/g, '-')
    .replace(/^[^a-z0-9]+/, '');
  return `endpoint-${body || 'key'}`.slice(0, 64);
}

/**
 * Names sharing one vault entry would overwrite each other's key and send it
 * to the wrong server, so such a name is refused.
 */
export function vault_collision(name: string, existing: readonly string[]): string | null {
  const vault = endpoint_vault_name(name);
  const other = existing.find((e) => e !== name && endpoint_vault_name(e) === vault);
  return other === undefined ? null : `Another endpoint keeps its key under ${vault}; pick another name.`;
}

/** The server's kind ("local" for a plain OpenAI-compatible one), then "-2", "-3"… until unused. */
export function propose_endpoint_name(kind: string, existing: readonly string[]): string {
  const base = kind === 'openai-compatible' ? 'local' : kind;
  const taken = (n: string) => existing.includes(n) || vault_collision(n, existing) !== null;
  if (!taken(base)) return base;
  for (let i = 2; ; i += 1) if (!taken(`${base}-${i}`)) return `${base}-${i}`;
}

const is_embedding = (model: string) => /embed/i.test(model);
const CODING_HINTS = ['coder', 'devstral', 'code', 'qwen', 'deepseek'];

/** The model proposed for coding: the same choice among loaded models first, then all. */
export function propose_coding_model(models: readonly string[], loaded: readonly string[] = []): string | null {
  const live = loaded.filter((m) => !is_embedding(m));
  if (live.length > 0) return propose_coding_model(live);
  for (const hint of CODING_HINTS) {
    const match = models.find((m) => !is_embedding(m) && m.toLowerCase().includes(hint));
    if (match) return match;
  }
  return models.find((m) => !is_embedding(m)) ?? models[0] ?? null;
}

/** A server already added: the same URL, a trailing slash aside. */
export const same_server = (a: string, b: string) => a.replace(/\/+$/, '') === b.replace(/\/+$/, '');

/** Mean of the rates of every measure tried, as a whole percent; null when nothing was tried. */
export function self_test_score(measures: readonly { ok: number; trials: number }[]): number | null {
  const tried = measures.filter((m) => m.trials > 0);
  if (tried.length === 0) return null;
  // Kept to 12 digits first, so a mean of 0.775 scores 78 and not 77.
  return Math.round(Number(((tried.reduce((n, m) => n + m.ok / m.trials, 0) / tried.length) * 100).toPrecision(12)));
}

// ---- OpenAI

const NOT_CHAT = /embedding|whisper|tts|dall-e|image|audio|realtime|transcribe|diarize|moderation|search|computer-use|davinci|babbage|instruct|sora|codex|chat-latest|-preview/;
const STRONG_TIERS = ['astra', 'sol', 'terra', ''];
const CHEAP_TIERS = ['luna', 'nano', 'mini'];

export function is_openai_chat_model(name: string): boolean {
  if (!/^(gpt-|o\d)/.test(name)) return false;
  if (NOT_CHAT.test(name) || /(^|-)pro(-|$)/.test(name) || name.endsWith('-latest') || name.startsWith('chatgpt-')) return false;
  return !/-\d{4}-\d{2}-\d{2}$/.test(name);
}

const GPT = /^gpt-(\d+(?:\.\d+)?)(?:-([a-z]+))?$/;

export function openai_rank(name: string): number {
  const m = GPT.exec(name);
  if (m) {
    const version = Number(m[1]) * 100;
    const tier = m[2] ?? '';
    const strong = STRONG_TIERS.indexOf(tier);
    if (strong >= 0) return version + 10 - strong;
    const cheap = CHEAP_TIERS.indexOf(tier);
    return version + (cheap >= 0 ? 3 - cheap : 4);
  }
  const lead = /^gpt-(\d+(?:\.\d+)?)/.exec(name);
  return lead ? Number(lead[1]) * 100 : 0;
}

/** The chat models of a key's account, best first. */
export function openai_chat_models(names: readonly string[]): string[] {
  return names.filter(is_openai_chat_model).sort((a, b) => openai_rank(b) - openai_rank(a) || a.localeCompare(b));
}

function pick_tiered(models: readonly string[], tiers: readonly string[]): string | undefined {
  let best: { name: string; tier: number; version: number } | undefined;
  for (const name of models) {
    const m = GPT.exec(name);
    if (!m) continue;
    const tier = tiers.indexOf(m[2] ?? '');
    if (tier < 0) continue;
    const version = Number(m[1]);
    if (!best || tier < best.tier || (tier === best.tier && version > best.version)) best = { name, tier, version };
  }
  return best?.name;
}

/** The models preselected to plan and review (strong) and to draft (cheap), from the kept models in order. */
export function openai_defaults(models: readonly string[]): { strong: string; cheap: string } | null {
  if (models.length === 0) return null;
  const strong =
    pick_tiered(models, ['sol', 'astra', 'terra', '']) ?? models.find((m) => /^o\d/.test(m) && !m.includes('mini')) ?? models[0]!;
  const cheap = pick_tiered(models, CHEAP_TIERS) ?? models.find((m) => /^o\d.*mini/.test(m)) ?? strong;
  return { strong, cheap };
}
