// Words and small rules of the models screen: tiers, fits, server kinds,
// download progress, self-test lines, image sight and thinking.
import type { ModelPull, Qualification, ThinkingCheck, ImageSight } from '../../api/records/models';
import type { Tone } from '../../ui';
import { self_test_score } from './model-servers';

export type Tier = 'T0' | 'T1' | 'T2' | 'T3';
export const TIER_WORDS: Readonly<Record<Tier, string>> = { T0: 'text only', T1: 'small tasks', T2: 'codes', T3: 'hard tasks' };
export const tier_tone = (tier: Tier): Tone => (tier === 'T3' || tier === 'T2' ? 'success' : tier === 'T1' ? 'warning' : 'neutral');

export type Verdict = 'fits' | 'tight' | 'wont_fit' | 'unknown';
export const FIT: Readonly<Record<Verdict, { label: string; tone: Tone }>> = {
  fits: { label: 'fits', tone: 'success' },
  tight: { label: 'tight', tone: 'warning' },
  wont_fit: { label: 'won’t fit', tone: 'danger' },
  unknown: { label: 'unknown', tone: 'neutral' },
};

export const SERVER_KINDS: Readonly<Record<string, string>> = {
  ollama: 'Ollama',
  lmstudio: 'LM Studio',
  llamacpp: 'llama.cpp',
  vllm: 'vLLM',
  sglang: 'SGLang',
  localai: 'LocalAI',
  jan: 'Jan',
  'openai-compatible': 'OpenAI-compatible',
};

export const CLAUDE_MODE_WORDS: Readonly<Record<string, string>> = {
  subscription: 'subscription',
  api_key: 'API key',
  bedrock: 'Bedrock',
  vertex: 'Vertex',
  off: 'off',
};

const capital = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

/** Sizes of downloads: "{x.x} GB" from 10^9 bytes, else whole megabytes. */
export function pull_size(n: number): string {
  return n >= 1e9 ? `${(n / 1e9).toFixed(1)} GB` : `${Math.round(n / 1e6)} MB`;
}

export function pull_status(p: Pick<ModelPull, 'status' | 'phase' | 'percent' | 'completedBytes' | 'totalBytes' | 'error'>): string {
  if (p.status === 'failed') return `Failed: ${p.error || 'unknown error'}`;
  if (p.status === 'cancelled') return 'Cancelled; what was fetched is kept, so pulling again resumes';
  if (p.status === 'done') return 'Downloaded';
  if (p.percent === null) return `${capital(p.phase)}…`;
  const head = p.phase && p.phase !== 'downloading' ? capital(p.phase) : 'Downloading';
  return `${head} ${p.percent.toFixed(1)}% · ${pull_size(p.completedBytes)} of ${pull_size(p.totalBytes)}`;
}

type Report = NonNullable<Qualification['report']>;
const MEASURES = (r: Report) => [
  r.nativeToolCalls,
  r.recoveredToolCalls,
  r.constrainedToolCalls,
  r.promptedToolCalls,
  r.json,
  r.editFormats.searchReplace,
  r.editFormats.unifiedDiff,
  r.editFormats.wholeFile,
];

/** The self-test score of a report: the mean of the rates tried, as a whole percent. */
export function report_score(r: Report): number | null {
  return self_test_score(MEASURES(r).map((m) => ({ ok: m.rate * m.trials, trials: m.trials })));
}

/** The newest run of a model. */
export function latest_run(runs: readonly Qualification[], ref: string): Qualification | null {
  let best: Qualification | null = null;
  for (const r of runs) if (r.ref === ref && (!best || r.startedAt > best.startedAt)) best = r;
  return best;
}

/** The per-model line: "not tested", "self-test not measured (no answers)" or "self-test 82 · ≥32k ctx". */
export function self_test_line(run: Qualification | null): string {
  if (!run?.report) return 'not tested';
  const score = report_score(run.report);
  if (score === null) return 'self-test not measured (no answers)';
  const k = Math.round(run.report.contextTokens / 1000);
  const ctx = run.report.contextTokens > 0 ? ` · ${run.report.contextUnansweredAt ? '≥' : ''}${k}k ctx` : '';
  return `self-test ${score}${ctx}`;
}

export function sight_text(s: ImageSight | null | undefined): string {
  const word = !s || s.sees === null ? 'not checked yet' : s.sees === 'unknown' ? 'couldn’t tell' : s.sees ? 'yes' : 'no';
  const source = s?.source === 'config' ? ' (set in config.toml)' : s?.source === 'owner' ? ' (said by the code’s owner)' : '';
  return `sees images: ${word}${source}`;
}

export function thinking_text(t: ThinkingCheck | null | undefined): string {
  if (!t || t.thinks === null) return 'Thinking: not checked yet';
  if (t.thinks === 'unknown') return 'Thinking: couldn’t tell';
  if (t.thinks === false) return 'Thinking: doesn’t think';
  return t.offWorks === false ? 'Thinking: always thinks' : 'Thinking: can be switched off';
}

export type Choice = 'off' | 'normal' | 'deep';
/** The "Starts on" choices; none when the model does not think, no Off when Off cannot stop it. */
export function thinking_choices(t: ThinkingCheck | null | undefined): Choice[] {
  if (t?.thinks === false) return [];
  if (t?.thinks === true && t.offWorks === false) return ['normal', 'deep'];
  return ['off', 'normal', 'deep'];
}

/** Score meter tone: accent from 0.8, warning from 0.5, else danger. */
export const score_tone = (rate: number): 'accent' | 'warning' | 'danger' => (rate >= 0.8 ? 'accent' : rate >= 0.5 ? 'warning' : 'danger');

/** Sizes of the hardware lines: one decimal at most. */
export const gb = (n: number) => `${Number(n.toFixed(1))} GB`;
