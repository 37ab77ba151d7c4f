import { LEAD_COLOURS, type Colour } from './crew/identities';
import type { BlockOf } from './thread-block';

// The model chat's texts and small rules.

export const CHAT_TEXTS = {
  empty: 'Ask anything',
  hint: 'Just you and the model you pick. No project, no agents.',
  makeTask: 'Make this a task',
  noModel: 'Pick a model to start',
} as const;
export const CHAT_MODEL_KEY = 'vantrel.chat.model';
export const CHAT_TOOLS_KEY = 'vantrel.chat.tools';

export const chat_placeholder = (modelName: string | null | undefined) => (modelName ? `Message ${modelName}` : CHAT_TEXTS.noModel);

export type ThinkingLevel = 'off' | 'normal' | 'deep';
export const THINKING_LABELS: Readonly<Record<ThinkingLevel, string>> = { off: 'Off', normal: 'Normal', deep: 'Deep' };
export const CHANNEL_LABELS: Readonly<Record<string, string>> = { telegram: 'Telegram', discord: 'Discord', slack: 'Slack' };

export interface ChatModelLike {
  ref: string;
  name?: string | undefined;
  kind: 'local' | 'demo' | 'claude' | 'codex';
  seesImages?: boolean | undefined;
  tools?: boolean | undefined;
  toolsNote?: string | null | undefined;
  thinkingModes?: readonly ThinkingLevel[] | undefined;
  thinkingStart?: ThinkingLevel | undefined;
  deepNote?: string | null | undefined;
}

export function tools_switch(model: Pick<ChatModelLike, 'tools' | 'toolsNote'>, on: boolean): { label: string; disabled: boolean; note: string | null } {
  if (model.tools === false) return { label: 'Tools off', disabled: true, note: model.toolsNote || "This model can't use tools" };
  return { label: on ? 'Tools on' : 'Tools off', disabled: false, note: null };
}

export interface ThinkingChoice {
  level: ThinkingLevel;
  label: string;
  hidden: boolean;
  fixed: boolean;
  note: string | null;
}

export function thinking_choice(
  model: Pick<ChatModelLike, 'ref' | 'thinkingModes' | 'thinkingStart' | 'deepNote'>,
  pick: ThinkingLevel | null | undefined,
  chat?: { model: string; thinking: ThinkingLevel } | null,
): ThinkingChoice {
  const modes = model.thinkingModes ?? ['off', 'normal', 'deep'];
  const wanted = pick ?? (chat && chat.model === model.ref ? chat.thinking : undefined) ?? model.thinkingStart ?? 'normal';
  const level = modes.includes(wanted) ? wanted : 'normal';
  return {
    level,
    label: `Thinking: ${THINKING_LABELS[level]}`,
    hidden: modes.length === 0,
    fixed: modes.length === 1,
    note: level === 'deep' ? (model.deepNote ?? null) : null,
  };
}

const CLAUDE_FAMILIES = ['haiku', 'sonnet', 'opus'] as const;

export function chat_model_name(ref: string, name?: string | null): string {
  if (name) return name;
  if (ref === 'codex') return 'Codex';
  if (/^claude(?:$|[:@])/.test(ref)) {
    const family = CLAUDE_FAMILIES.find((f) => ref.toLowerCase().includes(f));
    if (family) return `Claude ${family.charAt(0).toUpperCase()}${family.slice(1)}`;
  }
  const colon = ref.indexOf(':');
  return colon >= 0 ? ref.slice(colon + 1) : ref;
}

export function chat_model_groups<M extends Pick<ChatModelLike, 'kind'>>(models: readonly M[]): { label: string; models: M[] }[] {
  const cloud = models.filter((m) => m.kind === 'claude' || m.kind === 'codex');
  const own = models.filter((m) => m.kind === 'local' || m.kind === 'demo');
  return [
    { label: 'Cloud', models: cloud },
    { label: 'Your models', models: own },
  ].filter((g) => g.models.length > 0);
}

export function failed_reply_text(error: string | null | undefined, offer?: string | null): string {
  const text = error || 'The model gave no answer.';
  return offer ? `${text} Try ${offer} instead.` : text;
}

export const stopped_reply_text = (text: string, error?: string | null) => `${text} (${error || 'stopped'})`;
export const streaming_text = (text: string, live?: string | null) => (live ? live : text);

/** The 31-based hash of a chat id, unsigned so the index is never negative. */
export function hash31(text: string): number {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) | 0;
  return h >>> 0;
}

export function chat_avatar(chatId: string, modelName: string): { letter: string; colour: Colour } {
  const letter = /[\p{L}\p{N}]/u.exec(modelName)?.[0]?.toUpperCase() ?? '?';
  return { letter, colour: LEAD_COLOURS[hash31(chatId) % LEAD_COLOURS.length]! };
}

const TEXT_TYPES = /^(text\/|application\/(json|xml|yaml|x-yaml)$|application\/[\w.+-]+\+(json|xml)$)/;

export function attachment_problem(
  file: { name: string; type: string },
  ctx: { modelName: string; seesImages: boolean; anotherSees: boolean; tools: boolean },
): string | null {
  const image = file.type.startsWith('image/');
  if (image && file.type !== 'image/svg+xml' && !ctx.seesImages && !ctx.anotherSees) {
    return `${ctx.modelName} can't see images, and no connected model can. Add one that can, or switch to Claude.`;
  }
  if (!ctx.tools && !image && !TEXT_TYPES.test(file.type) && !/\.(ya?ml|json|xml|txt|md)$/i.test(file.name)) {
    return `${file.name} is not a text file: a chat reads text files only. Turn on Tools to have it read, or make this a task.`;
  }
  return null;
}

/** Whether some connected model other than Codex can see images. */
export const another_sees_images = (models: readonly Pick<ChatModelLike, 'kind' | 'seesImages'>[]) =>
  models.some((m) => m.kind !== 'codex' && m.seesImages);

export const channel_label = (modelName: string, channel: string) => `${modelName} · ${CHANNEL_LABELS[channel] ?? channel}`;

export function chat_tool_block(
  message: { id: string; createdAt: string },
  call: { id: string; name: string; args: string; ok: boolean | null; preview: string },
): BlockOf<'tool'> {
  return {
    kind: 'tool',
    key: `${message.id}:${call.id}`,
    at: message.createdAt,
    call: { type: 'tool_call', turn: 0, id: call.id, name: call.name, args: call.args },
    result: call.ok === null ? null : { type: 'tool_result', turn: 0, id: call.id, name: call.name, ok: call.ok, preview: call.preview },
  };
}

export interface ChatUsageRow {
  model: string;
  steps: number;
  inputTokens: number;
  outputTokens: number;
  costUsd: number;
  ms: number;
}

export function chat_usage(
  messages: readonly { role: string; model: string | null; inputTokens: number; outputTokens: number; costUsd: number; createdAt: string; endedAt: string | null }[],
): { rows: ChatUsageRow[]; total: Omit<ChatUsageRow, 'model'> } {
  const rows = new Map<string, ChatUsageRow & { micros: number }>();
  for (const m of messages) {
    if (m.role !== 'assistant' || !m.model) continue;
    const r = rows.get(m.model) ?? { model: m.model, steps: 0, inputTokens: 0, outputTokens: 0, costUsd: 0, ms: 0, micros: 0 };
    r.steps++;
    r.inputTokens += m.inputTokens;
    r.outputTokens += m.outputTokens;
    r.micros += Math.round(m.costUsd * 1e6);
    r.ms += m.endedAt ? Math.max(0, Date.parse(m.endedAt) - Date.parse(m.createdAt)) : 0;
    rows.set(m.model, r);
  }
  const out = [...rows.values()].map(({ micros, ...r }) => ({ ...r, costUsd: micros / 1e6 }));
  const micros = [...rows.values()].reduce((n, r) => n + r.micros, 0);
  const total = out.reduce((t, r) => ({ steps: t.steps + r.steps, inputTokens: t.inputTokens + r.inputTokens, outputTokens: t.outputTokens + r.outputTokens, costUsd: 0, ms: t.ms + r.ms }), {
    steps: 0,
    inputTokens: 0,
    outputTokens: 0,
    costUsd: 0,
    ms: 0,
  });
  return { rows: out, total: { ...total, costUsd: micros / 1e6 } };
}
