// What the Claude and ChatGPT cards, the accounts list and the setup guide say
// about the user's cloud accounts.

import { percent } from './format';
import { cloud_wording, preset_options, preset_pipeline, type CustomPreset } from './model-refs';

export type Tone = 'success' | 'neutral' | 'warning' | 'danger' | 'info';

interface Mode {
  value: string;
  label: string;
  description: string;
}

export const CLAUDE_MODES: readonly Mode[] = [
  { value: 'off', label: 'Off', description: 'Local models only. Nothing is sent to Claude.' },
  {
    value: 'subscription',
    label: 'Subscription',
    description: 'Your own Claude plan (Pro, Max or Team). Log in below; usage counts against your plan’s limits.',
  },
  { value: 'api_key', label: 'API key', description: 'An Anthropic API key, billed per use. The key stays in Vantrel’s encrypted vault.' },
];

export const CHATGPT_MODES: readonly Mode[] = [
  { value: 'off', label: 'Off', description: 'No ChatGPT sign-in. Nothing is sent to OpenAI by Codex.' },
  {
    value: 'subscription',
    label: 'ChatGPT sign-in',
    description: 'Your own ChatGPT plan, through OpenAI’s Codex. Sign in below; usage counts against your plan’s Codex limits.',
  },
];

/** Modes that come only from config.toml: shown, never offered. */
const CONFIG_ONLY_LABELS: Readonly<Record<string, string>> = { bedrock: 'Amazon Bedrock' };

export function claude_mode_label(mode: string): string {
  return CLAUDE_MODES.find((m) => m.value === mode)?.label ?? CONFIG_ONLY_LABELS[mode] ?? 'Vertex AI';
}

export const is_selectable_claude_mode = (mode: string) => CLAUDE_MODES.some((m) => m.value === mode);

export const chatgpt_mode_label = (mode: string) => CHATGPT_MODES.find((m) => m.value === mode)?.label ?? mode;

export type LoginState = 'logged_in' | 'logged_out' | 'expired' | 'not_used';

export interface LoginStatus {
  mode: string;
  loggedIn: boolean;
  lastLoginAt?: string | null | undefined;
  email?: string | null | undefined;
  subscriptionType?: string | null | undefined;
  authMethod?: string | null | undefined;
}

export function login_state(s: LoginStatus): LoginState {
  if (s.mode !== 'subscription') return 'not_used';
  if (s.loggedIn) return 'logged_in';
  return s.lastLoginAt ? 'expired' : 'logged_out';
}

const LOGIN_LABELS: Readonly<Record<LoginState, { claude: string; chatgpt: string; tone: Tone }>> = {
  logged_in: { claude: 'Logged in', chatgpt: 'Signed in', tone: 'success' },
  logged_out: { claude: 'Not logged in', chatgpt: 'Not signed in', tone: 'neutral' },
  expired: { claude: 'Login expired', chatgpt: 'Sign-in expired', tone: 'warning' },
  not_used: { claude: 'No login needed', chatgpt: 'No sign-in needed', tone: 'neutral' },
};

export type Cloud = 'claude' | 'chatgpt';

export function login_label(state: LoginState, cloud: Cloud): { label: string; tone: Tone } {
  const row = LOGIN_LABELS[state];
  return { label: row[cloud], tone: row.tone };
}

export function claude_login_sentence(s: LoginStatus): string {
  switch (login_state(s)) {
    case 'logged_in':
      return `Logged in${s.email ? ` as ${s.email}` : ''}${s.subscriptionType ? ` (${s.subscriptionType})` : ''}.`;
    case 'expired':
      return 'The login no longer works: log in again.';
    case 'logged_out':
      return 'Not logged in yet.';
    case 'not_used':
      if (s.mode === 'api_key') return 'API-key mode: the key comes from the vault through the Gateway; no login needed.';
      if (s.mode === 'off') return 'Claude is off: Codex, if connected, or local models do its work.';
      return `${claude_mode_label(s.mode)}: credentials come from config.toml.`;
  }
}

export function chatgpt_login_sentence(s: LoginStatus): string {
  switch (login_state(s)) {
    case 'logged_in':
      return `Signed in with ${s.authMethod || 'ChatGPT'}.`;
    case 'expired':
      return 'The sign-in no longer works: sign in again.';
    case 'logged_out':
      return 'Not signed in yet.';
    case 'not_used':
      return 'ChatGPT sign-in is off.';
  }
}

export const POOL_STRATEGIES = [
  { value: 'failover', label: 'One at a time', description: 'Use the first account until its usage window runs out, then the next.' },
  {
    value: 'api_overflow',
    label: 'API key as overflow',
    description:
      'Use the subscription first; when it is at its limit or most of its window is used, use the API key (within the API budget).',
  },
  { value: 'spread', label: 'Share the work', description: 'Send each Claude step to the least busy account, so several work at once.' },
] as const;

export interface Notice {
  tone: Tone;
  text: string;
}

/** A preset uses Claude when any pipeline step is Claude's, alone or as one side of a shared step. */
export function preset_uses_claude(preset: string, customs: readonly CustomPreset[] = []): boolean {
  return preset_pipeline(preset, customs).steps.some((s) => s.who === 'claude' || s.right === 'claude');
}

function preset_name(preset: string, customs: readonly CustomPreset[]): string {
  return preset_options('claude', customs).find((p) => p.value === preset)?.label ?? preset;
}

export function claude_preset_warning(opts: {
  claudeMode: string;
  preset: string;
  codexConnected: boolean;
  customs?: readonly CustomPreset[];
}): Notice | null {
  const customs = opts.customs ?? [];
  const uses = preset_uses_claude(opts.preset, customs);
  const name = preset_name(opts.preset, customs);
  if (opts.claudeMode === 'off') {
    if (opts.codexConnected) {
      return uses ? { tone: 'info', text: `Claude is off: Codex does the ${cloud_wording(name, 'codex')} preset’s cloud steps.` } : null;
    }
    if (opts.preset === 'max_quality' || opts.preset === 'claude_only') {
      return {
        tone: 'warning',
        text: `The ${name} preset needs Claude or Codex to write the code: its tasks cannot start while neither is connected. Connect one or pick another preset.`,
      };
    }
    return uses ? { tone: 'info', text: `Claude is off, so the ${name} preset’s Claude steps are skipped and local models do the rest.` } : null;
  }
  return uses ? null : { tone: 'info', text: `The ${name} preset does not use Claude: tasks stay on local models until you pick another preset.` };
}

export function chatgpt_preset_warning(opts: { codexMode: string; preset: string; customs?: readonly CustomPreset[] }): Notice | null {
  const customs = opts.customs ?? [];
  if (opts.codexMode === 'off' || preset_uses_claude(opts.preset, customs)) return null;
  return {
    tone: 'info',
    text: `The ${preset_name(opts.preset, customs)} preset gives no step to a frontier model: tasks stay on local models until you pick another preset.`,
  };
}

export interface AccountLike {
  name: string;
  mode: 'subscription' | 'api_key';
  enabled: boolean;
  status: string;
  apiKey?: { stored: boolean } | null | undefined;
  window?:
    | { state: string; reason?: string | null; utilization?: number | null; resetAt?: string | null; usageResetAt?: string | null }
    | null
    | undefined;
  running: number;
  pinnedBy: readonly string[];
  setting?: unknown;
}

export const account_kind = (a: Pick<AccountLike, 'mode'>) => (a.mode === 'api_key' ? 'API key' : 'Subscription');

/** `loginWorks` is false only when the login is known not to work. */
export function account_badge(a: AccountLike, loginWorks?: boolean): { label: string; tone: Tone } {
  if (a.status === 'removed') return { label: 'Removed at next start', tone: 'neutral' };
  if (a.mode === 'subscription' && loginWorks === false) return { label: 'Not logged in', tone: 'warning' };
  if (a.status === 'pending') return { label: 'From next start', tone: 'warning' };
  if (!a.enabled) return { label: 'Off', tone: 'neutral' };
  if (a.mode === 'api_key' && !a.apiKey?.stored) return { label: 'Key missing', tone: 'danger' };
  if (a.window?.state === 'limited') return { label: a.window.reason === 'headroom' ? 'Your share used' : 'Limit reached', tone: 'warning' };
  if (a.running > 0) return { label: `${a.running} working`, tone: 'success' };
  return { label: 'Ready', tone: 'success' };
}

const display_account = (name: string) => (name === 'default' ? 'Default' : name);

export function account_hint(pool: { next: string }, accounts: readonly AccountLike[], name: string): string | null {
  const live = accounts.filter((a) => a.enabled && a.status !== 'removed');
  const account = live.find((a) => a.name === name);
  if (!account) return null;
  if (account.status === 'pending') return 'Vantrel starts using it after the Supervisor restarts.';
  const pinned = account.pinnedBy.length > 0;
  if (pool.next === 'api_overflow' && account.mode === 'api_key' && !pinned) {
    return `With “API key as overflow”, Claude steps run on the subscription and move to this key only when the subscription is at its limit or has used most of its window, within the API budget. To use it now, pick it in a role’s model list (“Claude … (API key)”) or set a role’s model to claude@${name}.`;
  }
  if (pool.next === 'failover' && live[0] !== account && !pinned) {
    return `With “One at a time”, Claude steps run on ${display_account(live[0]!.name)} and move to this account only when the accounts above reach their usage limit. To use it now, choose “Share the work”, or set a role’s model to claude@${name}.`;
  }
  return null;
}

export function window_line(
  w: NonNullable<AccountLike['window']>,
  time: (iso: string) => string,
): string {
  const parts: string[] = [];
  if (w.utilization != null) parts.push(`${percent(w.utilization)} of the window used`);
  const reset = w.state === 'limited' ? w.resetAt : w.usageResetAt;
  if (reset) parts.push(`resets ${time(reset)}`);
  return parts.join(' · ');
}

/** "claude@work:opus" reads "opus (work)"; "local:qwen" reads "qwen". */
export function account_model_label(ref: string): string {
  const colon = ref.indexOf(':');
  if (colon < 0) return ref;
  const head = ref.slice(0, colon);
  const model = ref.slice(colon + 1);
  return head.startsWith('claude@') ? `${model} (${head.slice('claude@'.length)})` : model;
}

export function model_with_effort(model: string, effort: string | null | undefined): string {
  return `${model} · ${effort ? `effort ${effort}` : 'default effort'}`;
}

/** A pasted login code: one line holding "#". */
export function accept_login_code(pasted: string): string | null {
  const code = pasted.trim();
  return code && !/[\r\n]/.test(code) && code.includes('#') ? code : null;
}

/** The one hint for a login code that is not one line with a "#" in it. */
export const LOGIN_CODE_HINT = 'The code usually has a “#” in the middle: copy all of it.';

/** Why a pasted login code is refused, as the user reads it; null when it is accepted or not typed yet. */
export function login_code_refusal(pasted: string): string | null {
  const code = pasted.trim();
  if (!code) return null;
  return /[\r\n]/.test(code) || !code.includes('#') ? LOGIN_CODE_HINT : null;
}

export function normalize_account_name(typed: string): string {
  return typed.trim().toLowerCase().replace(/ +/g, '-');
}

export function check_account_name(typed: string): { name: string; error: string | null } {
  const name = normalize_account_name(typed);
  if (!/^[a-z0-9][a-z0-9_-]{0,23}$/.test(name)) {
    return { name, error: 'Up to 24 letters, digits, "_" and "-", starting with a letter or digit' };
  }
  if (name === 'default') return { name, error: '“default” is the main account’s name' };
  return { name, error: null };
}

/** What the settings save: every account but the main and the removed ones. */
export function accounts_to_save<S>(accounts: readonly (AccountLike & { setting?: S })[]): (S | { name: string; mode: AccountLike['mode']; enabled: boolean })[] {
  return accounts
    .filter((a) => a.name !== 'default' && a.status !== 'removed')
    .map((a) => (a.setting ? { ...a.setting, enabled: a.enabled } : { name: a.name, mode: a.mode, enabled: a.enabled }));
}

export type ConnectedCloud = 'claude' | 'codex';

export function cloud_summary(settings: {
  claudeMode?: string | null | undefined;
  codexMode?: string | null | undefined;
  mainCloud?: string | null | undefined;
}): { connected: ConnectedCloud[]; main: ConnectedCloud | null } {
  const connected: ConnectedCloud[] = [];
  if (settings.claudeMode && settings.claudeMode !== 'off') connected.push('claude');
  if (settings.codexMode && settings.codexMode !== 'off') connected.push('codex');
  const main = connected.find((c) => c === settings.mainCloud) ?? connected[0] ?? null;
  return { connected, main };
}
