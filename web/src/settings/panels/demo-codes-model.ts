// Texts of demo codes: the ones this Vantrel joined and the ones it lends.

import type { DemoCode, DemoStatus } from '../../api/records/sharing';

const STATE_LABELS: Readonly<Record<DemoStatus['state'], string>> = {
  none: 'none',
  ok: 'active',
  used_up: 'used up for today',
  unreachable: 'unreachable',
  expired: 'expired',
  revoked: 'revoked',
  invalid: 'not accepted',
};

export const usd = (n: number) => `$${n.toFixed(2)}`;
const count = (n: number) => n.toLocaleString('en-US');

/** "demo code: active · 80,000 of 100,000 tokens left today, $0.20 of $0.50 Claude". */
export function demo_status_line(s: DemoStatus): string {
  const parts = [`demo code: ${STATE_LABELS[s.state]}`];
  const a = s.allowance;
  if (a) {
    const claudeLimit = a.claudeUsdPerDay ?? a.limits.claudeUsdPerDay;
    const claude = a.claudeUnlimited || claudeLimit === null ? ', Claude has no daily limit' : `, ${usd(a.remaining.claudeUsd)} of ${usd(claudeLimit)} Claude`;
    const paid = a.limits.paidUsdPerDay > 0 ? `, ${usd(a.remaining.paidUsd)} of ${usd(a.limits.paidUsdPerDay)} on paid models` : '';
    parts.push(`${count(a.remaining.tokens)} of ${count(a.limits.tokensPerDay)} tokens left today${claude}${paid}`);
  }
  return parts.join(' · ');
}

export const ask_for_new_code = (s: DemoStatus) => s.state === 'expired' || s.state === 'revoked';

export type CodeState = 'live' | 'expired' | 'revoked';

export function code_state(c: DemoCode, now: number): CodeState {
  if (c.revokedAt) return 'revoked';
  return Date.parse(c.expiresAt) <= now ? 'expired' : 'live';
}

/** "Today: 12 requests (2 refused), 4,000 of 100,000 tokens, $0.10 of $0.50 Claude. Expires …". */
export function code_usage_line(c: DemoCode, expires: string): string {
  const t = c.today;
  const refused = t.refused > 0 ? ` (${t.refused} refused)` : '';
  // A code that lends no Claude has no Claude spend to speak of, limited or not.
  const lendsClaude = c.models.some((m) => m.kind === 'claude') || t.claudeUsd > 0;
  const claude = !lendsClaude
    ? ''
    : c.limits.claudeUsdPerDay === null
      ? ` (Claude not counted), ${usd(t.claudeUsd)} Claude, no daily limit`
      : `, ${usd(t.claudeUsd)} of ${usd(c.limits.claudeUsdPerDay)} Claude`;
  const paid = c.limits.paidUsdPerDay > 0 ? `, ${usd(t.paidUsd)} of ${usd(c.limits.paidUsdPerDay)} paid models` : '';
  const tokens = `${count(t.inputTokens + t.outputTokens)} of ${count(c.limits.tokensPerDay)} tokens`;
  return `Today: ${t.requests} requests${refused}, ${tokens}${claude}${paid}. Expires ${expires}`;
}

export const WORKS_FOR = [
  [24, '1 day'],
  [168, '7 days'],
  [720, '30 days'],
] as const;

export const CLAUDE_TIERS = [
  ['none', 'No Claude'],
  ['haiku', 'Up to Haiku (cheapest)'],
  ['sonnet', 'Up to Sonnet'],
  ['opus', 'Up to Opus'],
] as const;
export type ClaudeTier = (typeof CLAUDE_TIERS)[number][0];

export interface NewCodeForm {
  name: string;
  hours: number;
  models: 'all' | 'coder';
  claude: ClaudeTier;
  claudeLimited: boolean;
  claudeUsd: string;
  paidUsd: string;
  phone: boolean;
  tokens: string;
}

export const NEW_CODE: NewCodeForm = {
  name: '', hours: 168, models: 'all', claude: 'none', claudeLimited: true, claudeUsd: '0.5', paidUsd: '0.5', phone: false, tokens: '100000',
};

const DEMO_NAME = /^[a-z0-9][a-z0-9._-]{0,39}$/;

export interface NewCodeRequest {
  name: string;
  expiresInHours: number;
  models: string[];
  claudeUsdPerDay?: number | null;
  paidUsdPerDay: number;
  phone: boolean;
  tokensPerDay: number;
}

const money = (text: string) => {
  const n = Number(text.trim());
  return text.trim() !== '' && Number.isFinite(n) && n >= 0 && n <= 1000 ? Math.round(n * 100) / 100 : null;
};

/**
 * The request for a new code, or the first error. `shared` is every model this
 * machine can lend as of now; the coder choice lends the local coder only.
 */
export function new_code_request(f: NewCodeForm, shared: readonly string[]): { request: NewCodeRequest } | { error: string } {
  const name = f.name.trim();
  if (!DEMO_NAME.test(name)) return { error: 'Who it is for: use 1–40 lowercase letters, digits, “.”, “_” or “-”' };
  const paid = money(f.paidUsd);
  if (paid === null) return { error: 'Dollars a day on paid models: a number from 0 to 1000' };
  const tokens = Number(f.tokens.trim());
  if (!Number.isInteger(tokens) || tokens < 1000 || tokens > 1_000_000_000) return { error: 'Tokens a day: a whole number from 1000 up' };
  const models = f.models === 'all' && shared.length > 0 ? [...shared] : ['local'];
  const request: NewCodeRequest = { name, expiresInHours: f.hours, models, paidUsdPerDay: paid, phone: f.phone, tokensPerDay: tokens };
  if (f.claude !== 'none') {
    models.push(`claude:${f.claude}`);
    if (f.claudeLimited) {
      const claude = money(f.claudeUsd);
      if (claude === null) return { error: 'Claude dollars a day: a number from 0 to 1000' };
      request.claudeUsdPerDay = claude;
    } else request.claudeUsdPerDay = null;
  }
  return { request };
}
