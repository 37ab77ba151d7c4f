// Autonomous mode: the vocabulary, the grant lines and the profile form.
import { format_micros } from '../money/money';
import { check_plain_text } from '../../model/validators';

export const REQUEST_KINDS: Record<string, string> = {
  funds: 'Funds',
  access: 'Account access',
  signup: 'New service sign-up',
  hire: 'Hire someone',
};
export const GRANT_STYLES: Record<string, string> = {
  auto: 'Spends alone within the grant (a)',
  per_spend: 'Unlocks the account; each spend asks (b)',
  propose: 'Propose only (c)',
};
export const GRANT_TONES: Record<string, 'success' | 'warning' | 'neutral'> = {
  active: 'success',
  paused: 'warning',
  revoked: 'neutral',
  expired: 'neutral',
};
export const PERIOD_SUFFIX: Record<string, string> = { day: '/day', week: '/week', month: '/month', total: ' total' };

export const day_of = (iso: string | null | undefined) => (iso ? iso.slice(0, 10) : '');

interface GrantLike {
  title: string;
  kind: 'funds' | 'access';
  amountMicros: number;
  remainingMicros: number;
  spentInWindowMicros: number;
  currency: string;
  period: string;
  windowEnd: string;
  endsAt: string;
  scope: { connections: readonly string[] };
}

/** The meter of a funds grant; access grants spend nothing and have none. */
export function grant_meter(g: GrantLike): { label: string; value: number } | null {
  if (g.kind !== 'funds') return null;
  return { label: `${g.title}: spent this period`, value: g.amountMicros === 0 ? 0 : g.spentInWindowMicros / g.amountMicros };
}

export function grant_line(g: GrantLike): string {
  if (g.kind === 'access') return `Access to ${g.scope.connections.join(', ')} until ${day_of(g.endsAt)}`;
  const money = (m: number) => format_micros(m, g.currency);
  const reset = g.period === 'total' ? '' : `, resets ${day_of(g.windowEnd)}`;
  return `${money(g.remainingMicros)} of ${money(g.amountMicros)}${PERIOD_SUFFIX[g.period] ?? ''} left${reset}; ends ${day_of(g.endsAt)}`;
}

export function funding_text(f: { kind: string; card?: string }): string {
  if (f.kind === 'account') return "The account's own billing, capped by the grant";
  if (f.kind === 'virtual_card') return 'A new virtual card, limited at the issuer';
  return `Stored card ${f.card ?? ''}`;
}

export interface ProfileForm {
  name: string;
  description: string;
  audience: string;
  goals: string;
  kpis: string;
  brand: string;
  legal: string;
  noGo: string;
}

interface ProfileLike {
  name: string;
  description: string;
  audience: string;
  goals: readonly string[];
  kpis: readonly { name: string; target: string }[];
  brand: string;
  legal: string;
  noGo: readonly string[];
}

export function profile_form(p: ProfileLike): ProfileForm {
  return {
    name: p.name,
    description: p.description,
    audience: p.audience,
    goals: p.goals.join('\n'),
    kpis: p.kpis.map((k) => (k.target ? `${k.name}: ${k.target}` : k.name)).join('\n'),
    brand: p.brand,
    legal: p.legal,
    noGo: p.noGo.join('\n'),
  };
}

const lines = (text: string) => text.split('\n').map((l) => l.trim()).filter(Boolean);

/** A KPI line splits at its first ":" only, so a target may hold colons of its own. */
export function parse_kpi(line: string): { name: string; target: string } {
  const at = line.indexOf(':');
  return at < 0 ? { name: line.trim(), target: '' } : { name: line.slice(0, at).trim(), target: line.slice(at + 1).trim() };
}

export function profile_body(f: ProfileForm) {
  return {
    name: f.name,
    description: f.description,
    audience: f.audience,
    goals: lines(f.goals),
    kpis: lines(f.kpis).map(parse_kpi),
    brand: f.brand,
    legal: f.legal,
    noGo: lines(f.noGo),
  };
}

/** What the profile refuses before saving: a character that hides or reorders text, in any field. */
export function profile_refusals(f: ProfileForm): Partial<Record<keyof ProfileForm, string>> {
  const found = Object.entries(f).map(([key, text]) => [key, check_plain_text(text, key === 'name' ? 'name' : 'text', { lines: key !== 'name' })] as const);
  return Object.fromEntries(found.filter(([, r]) => r !== null));
}
