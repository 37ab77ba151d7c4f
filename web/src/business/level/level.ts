// A project's approval level for business actions and its limits: the words,
// the checks of what the user typed, the warnings confirmed by typing the
// project's name, and the banner and summary of a level in force.

import { format_micros, parse_currency, parse_micros } from '../money/money';

export type LevelId = 'ask_first' | 'semi_auto' | 'full_auto';
export type CategoryId = 'spend' | 'go_live' | 'message_customers' | 'payments' | 'delete_replace' | 'new_account';

export const LEVELS: readonly { id: LevelId; label: string; description: string }[] = [
  { id: 'ask_first', label: 'Ask first', description: 'Vantrel asks you first before every business action. This is the default.' },
  { id: 'semi_auto', label: 'Semi-auto', description: 'Vantrel asks you first only for the things you tick. Everything else runs on its own.' },
  {
    id: 'full_auto',
    label: 'Full auto',
    description: 'Vantrel carries out business actions on its own, for a time you choose and up to a spend pool. A short list always still asks.',
  },
];
export const level_label = (id: string) => LEVELS.find((l) => l.id === id)?.label ?? id;

export const CATEGORIES: readonly { id: CategoryId; label: string; phrase: string }[] = [
  { id: 'spend', label: 'Spending money (ad spend included)', phrase: 'spend money, up to the pool' },
  { id: 'go_live', label: 'Going live publicly (a site change, a post, an ad switched on)', phrase: 'post, change your site or switch ads on' },
  { id: 'message_customers', label: 'Messaging customers (emails, texts, replies)', phrase: 'message your customers' },
  { id: 'payments', label: 'Payments (refunds within your refund limit, price changes)', phrase: 'change prices or other payment settings' },
  { id: 'delete_replace', label: 'Deleting or replacing things', phrase: 'delete or replace things' },
  { id: 'new_account', label: 'The first action on a newly connected account', phrase: 'make the first change on a newly connected account' },
];

export const ALWAYS_ASKS = [
  'Changing payout, bank or billing details',
  'Payouts and other money movement, and refunds above your refund limit (every refund while the limit is 0)',
  'Deleting a site, domain, DNS zone or DNS record, ad account or customer list',
  'Exporting customer data',
  'Connecting or disconnecting an account (a new ad account included)',
  'Raising the spend pool or extending the period',
  'Deploying code (keeps its own approvals)',
] as const;

export const LIMIT_TEXTS = {
  ads: 'Ad spend: switching a campaign on and raising a budget or bid run without asking, inside the spend pool, every ads cap and the global monthly ceiling; whichever limit is lowest wins.',
  emails:
    'Emails to customers: an email helper’s emails and campaigns go without asking, from the project’s sending account, up to the daily recipient limit; above it, and a campaign to a list not used before, ask.',
  refunds:
    'Refunds: a refund up to your refund limit runs without asking, at most the daily number of automatic refunds, never twice on one payment, and it counts against the spend pool. While the limit is 0 every refund asks.',
  dns: 'Let changes to existing DNS records run without asking (deleting a record always asks)',
  files: 'Let stored files be replaced without asking',
} as const;

export interface Limits {
  refundLimitMicros: number;
  refundCurrency: string | null;
  refundDailyMax: number;
  emailDailyRecipients: number;
  dnsEditsWithoutAsking: boolean;
  fileOverwritesWithoutAsking: boolean;
}

export const DEFAULT_LIMITS: Limits = {
  refundLimitMicros: 0,
  refundCurrency: null,
  refundDailyMax: 3,
  emailDailyRecipients: 50,
  dnsEditsWithoutAsking: false,
  fileOverwritesWithoutAsking: false,
};
const REFUNDS_MAX = 20;
const EMAILS_MAX = 2000;

export interface LevelView {
  repo: string;
  level: LevelId;
  important: readonly string[];
  spendOverMicros: number | null;
  endsAt: string | null;
  poolMicros: number | null;
  poolSpentMicros: number;
  currency: string | null;
  limits?: Limits | undefined;
  refundsLast24h?: number | undefined;
  emailRecipientsLast24h?: number | undefined;
  endedAt: string | null;
}

// ---- Ends

export type Period = '24h' | '7d' | '30d' | 'date' | 'off';
export const PERIODS: readonly { id: Period; label: string }[] = [
  { id: '24h', label: '24 hours' },
  { id: '7d', label: '7 days' },
  { id: '30d', label: '30 days' },
  { id: 'date', label: 'Until a date' },
  { id: 'off', label: 'Until I switch it off' },
];
const HOURS: Partial<Record<Period, number>> = { '24h': 24, '7d': 168, '30d': 720 };
const HOUR_MS = 3_600_000;

/** The end a period asks for: null for none, undefined when it is not valid. */
// A level that runs alone for longer than this is set with no end, where the page says so.
const LONGEST_DATE_DAYS = 366;

/** Why a typed end date cannot be used, or null: not a day of the calendar, gone, or past a year. */
export function end_date_problem(dateText: string, now: Date): string | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(dateText.trim());
  const end = m ? new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 23, 59) : null;
  if (!m || !end || end.getMonth() !== Number(m[2]) - 1 || end.getDate() !== Number(m[3])) return 'Enter a day of the calendar, as YYYY-MM-DD.';
  if (end.getTime() <= now.getTime()) return 'Pick a date that is still ahead.';
  if (end.getTime() - now.getTime() > LONGEST_DATE_DAYS * 24 * HOUR_MS) return 'Pick a date within a year, or choose “Until I switch it off”.';
  return null;
}

export function level_end(period: Period, dateText: string, now: Date): string | null | undefined {
  if (period === 'off') return null;
  const hours = HOURS[period];
  if (hours !== undefined) return new Date(now.getTime() + hours * HOUR_MS).toISOString();
  if (end_date_problem(dateText, now) !== null) return undefined;
  const [y, mo, d] = dateText.trim().split('-').map(Number) as [number, number, number];
  return new Date(y, mo - 1, d, 23, 59).toISOString();
}

const END_FORMAT = new Intl.DateTimeFormat('en', { day: 'numeric', month: 'short', year: 'numeric', hour: '2-digit', minute: '2-digit' });
export const end_text = (endsAt: string | null) => (endsAt ? END_FORMAT.format(new Date(endsAt)) : 'only when you switch it off');

export function time_left(endsAt: string | null, now: Date): string {
  if (!endsAt) return 'until you switch it off';
  const ms = Date.parse(endsAt) - now.getTime();
  if (ms <= 0) return 'ending now';
  if (ms < HOUR_MS) return `${Math.ceil(ms / 60_000)} min left`;
  if (ms < 48 * HOUR_MS) {
    const minutes = Math.floor(ms / 60_000);
    return `${Math.floor(minutes / 60)} h ${String(minutes % 60).padStart(2, '0')} min left`;
  }
  return `${Math.floor(ms / (24 * HOUR_MS))} days left`;
}

// ---- The level form

export interface LevelForm {
  level: LevelId;
  important: readonly CategoryId[];
  spendOverText: string;
  period: Period;
  dateText: string;
  poolText: string;
  currency: string;
}

export const initial_level_form = (level: LevelId = 'full_auto'): LevelForm => ({
  level,
  important: CATEGORIES.map((c) => c.id),
  spendOverText: '',
  period: '24h',
  dateText: '',
  poolText: '',
  currency: 'usd',
});

const micros_text = (m: number | null) => (m === null ? '' : String(Math.round(m / 10_000) / 100));
const local_day = (iso: string) => {
  const d = new Date(iso);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

/** The editor's form as the level in force reads: its categories and threshold, its end and its pool. */
export function level_form_of(view: LevelView): LevelForm {
  const start = initial_level_form(view.level);
  if (view.level === 'ask_first') return start;
  const known = new Set<string>(CATEGORIES.map((c) => c.id));
  return {
    ...start,
    important: view.level === 'semi_auto' ? (view.important.filter((k) => known.has(k)) as CategoryId[]) : start.important,
    spendOverText: micros_text(view.spendOverMicros),
    period: view.endsAt ? 'date' : 'off',
    dateText: view.endsAt ? local_day(view.endsAt) : '',
    poolText: micros_text(view.poolMicros),
    currency: view.currency ?? start.currency,
  };
}

export interface LevelWarning {
  title: string;
  confirmLabel: string;
  typePrompt: string;
  lines: string[];
  /** "Also without asking, inside the limits you set:" and its texts; empty when nothing limited runs alone. */
  limited: string[];
  noEnd: string | null;
  alwaysAsks: readonly string[];
}

export type LevelRequest =
  | { level: 'ask_first' }
  | { level: 'full_auto'; endsAt: string | null; poolMicros: number; currency: string; confirm: LevelConfirm }
  | {
      level: 'semi_auto';
      important: CategoryId[];
      spendOverMicros: number | null;
      endsAt: string | null;
      poolMicros: number;
      currency: string;
      confirm: LevelConfirm;
    };
interface LevelConfirm {
  level: LevelId;
  endsAt: string | null;
  poolMicros: number;
  currency: string;
}

export type LevelCheck = { problems: string[] } | { problems: []; request: LevelRequest; warning: LevelWarning | null };

export function check_level_form(project: string, form: LevelForm, now: Date, limits: Limits = DEFAULT_LIMITS): LevelCheck {
  if (form.level === 'ask_first') return { problems: [], request: { level: 'ask_first' }, warning: null };
  const problems: string[] = [];
  const endsAt = level_end(form.period, form.dateText, now);
  if (endsAt === undefined) problems.push(form.period === 'date' ? (end_date_problem(form.dateText, now) ?? 'Pick a date that is still ahead.') : 'Choose how long it lasts.');
  const pool = parse_micros(form.poolText);
  if (pool === null) problems.push('Enter the spend pool as an amount, like 50 or 12.50.');
  const currency = parse_currency(form.currency);
  if (currency === null) problems.push('Enter the currency as three letters, like usd.');
  const ticked = CATEGORIES.filter((c) => form.important.includes(c.id)).map((c) => c.id);
  let spendOver: number | null = null;
  if (form.level === 'semi_auto' && ticked.includes('spend') && form.spendOverText.trim() !== '') {
    spendOver = parse_micros(form.spendOverText);
    if (spendOver === null) problems.push('Enter the amount for spending as 5 or 5.50.');
  }
  if (problems.length > 0 || endsAt === undefined || pool === null || currency === null) return { problems };
  const confirm = { level: form.level, endsAt, poolMicros: pool, currency };
  const request: LevelRequest =
    form.level === 'full_auto'
      ? { level: 'full_auto', endsAt, poolMicros: pool, currency, confirm }
      : { level: 'semi_auto', important: ticked, spendOverMicros: spendOver, endsAt, poolMicros: pool, currency, confirm };
  return { problems: [], request, warning: level_warning(project, form.level, ticked, endsAt, pool, currency, limits) };
}

function level_warning(
  project: string,
  level: 'semi_auto' | 'full_auto',
  ticked: readonly CategoryId[],
  endsAt: string | null,
  pool: number,
  currency: string,
  limits: Limits,
): LevelWarning {
  const label = level_label(level);
  const lines: string[] = [];
  if (level === 'full_auto') {
    lines.push(`${label}: Vantrel will carry out business actions for "${project}" without asking you.`);
    lines.push('It could post on your social accounts, change your site and spend money, without asking.');
  } else {
    lines.push(`${label}: Vantrel will carry out some business actions for "${project}" without asking you.`);
    const alone = CATEGORIES.filter((c) => !ticked.includes(c.id));
    lines.push(
      alone.length > 0
        ? `It could ${alone.map((c) => c.phrase).join('; ')}, without asking.`
        : 'Everything you ticked still asks. Other actions run without asking.',
    );
    const asks = CATEGORIES.filter((c) => ticked.includes(c.id));
    lines.push(
      asks.length > 0 ? `Still asks you first: ${asks.map((c) => c.label).join('; ')}.` : 'Nothing is ticked, so nothing asks you except the list below.',
    );
  }
  lines.push(`It ends: ${end_text(endsAt)}.`);
  lines.push(`Spend pool: at most ${format_micros(pool, currency)} without asking. When it is used up, spending stops.`);

  const runs_alone = (id: CategoryId) => level === 'full_auto' || !ticked.includes(id);
  const limited: string[] = [];
  if (runs_alone('spend') || runs_alone('go_live')) limited.push(LIMIT_TEXTS.ads);
  if (runs_alone('message_customers')) limited.push(`${LIMIT_TEXTS.emails} Your limit: ${limits.emailDailyRecipients} people a day.`);
  if (runs_alone('payments')) {
    limited.push(
      limits.refundLimitMicros > 0 && limits.refundCurrency
        ? `${LIMIT_TEXTS.refunds} Your limit: up to ${format_micros(limits.refundLimitMicros, limits.refundCurrency)} each, at most ${limits.refundDailyMax} a day.`
        : 'Refunds: every refund asks, because your refund limit is 0.',
    );
  }
  return {
    title: `Switch ${project} to ${label}?`,
    confirmLabel: `Switch on ${label}`,
    typePrompt: `Type “${project}” to switch it on`,
    lines,
    limited,
    noEnd: endsAt === null ? 'There is no end date. It stays on until you switch it off yourself.' : null,
    alwaysAsks: ALWAYS_ASKS,
  };
}

/** The confirm button waits for the project's name, typed exactly (surrounding spaces ignored). */
export const typed_name_matches = (typed: string, project: string) => typed.trim() === project;

// ---- A level in force

export interface LevelBanner {
  headline: string;
  timeLeft: string;
  spent: string;
  /** Spent of the pool, capped at 1; 1 when the pool is 0. */
  used: number;
  nearlyUsed: boolean;
  usedUp: boolean;
  tone: 'danger' | 'warning';
  announcement: string;
  /** The announcement is made again only when this changes. */
  announceKey: string;
}

const in_force = (view: LevelView | null | undefined, now: Date): view is LevelView =>
  !!view && view.level !== 'ask_first' && (view.endsAt === null || Date.parse(view.endsAt) > now.getTime());

export function level_banner(view: LevelView | null | undefined, project: string, now: Date): LevelBanner | null {
  if (!in_force(view, now)) return null;
  const label = level_label(view.level);
  const pool = view.poolMicros ?? 0;
  const used = pool === 0 ? 1 : Math.min(1, view.poolSpentMicros / pool);
  const poolText = format_micros(pool, view.currency);
  return {
    headline: `${label} is on for ${project}`,
    timeLeft: time_left(view.endsAt, now),
    spent: `${format_micros(view.poolSpentMicros, view.currency)} of ${poolText} spent`,
    used,
    nearlyUsed: used >= 0.8,
    usedUp: pool === 0 || view.poolSpentMicros >= pool,
    tone: view.level === 'full_auto' ? 'danger' : 'warning',
    announcement: `${label} is on for ${project}. It ends ${end_text(view.endsAt)}. Spend pool ${poolText}.`,
    announceKey: `${project}|${view.level}|${view.endsAt ?? ''}|${pool}`,
  };
}

export function level_summary(view: LevelView | null | undefined, now: Date): string {
  if (!in_force(view, now)) return 'Approval level: Ask first';
  const spent = `${format_micros(view.poolSpentMicros, view.currency)} of ${format_micros(view.poolMicros ?? 0, view.currency)} spent`;
  return `Approval level: ${level_label(view.level)} · ${time_left(view.endsAt, now)} · ${spent}`;
}

export function limits_usage(view: LevelView): { refunds: string; emails: string } {
  const limits = view.limits ?? DEFAULT_LIMITS;
  return {
    refunds: `${view.refundsLast24h ?? 0} of ${limits.refundDailyMax} automatic refunds used in the last 24 hours`,
    emails: `${view.emailRecipientsLast24h ?? 0} of ${limits.emailDailyRecipients} people emailed in the last 24 hours`,
  };
}

export function near_limit_line(view: LevelView): string | null {
  const limits = view.limits ?? DEFAULT_LIMITS;
  const parts: string[] = [];
  const emailed = view.emailRecipientsLast24h ?? 0;
  if (limits.emailDailyRecipients > 0 && emailed >= 0.8 * limits.emailDailyRecipients) parts.push(`${emailed} of ${limits.emailDailyRecipients} emails today`);
  const refunds = view.refundsLast24h ?? 0;
  if (limits.refundLimitMicros > 0 && limits.refundDailyMax > 0 && refunds >= 0.8 * limits.refundDailyMax) {
    parts.push(`${refunds} of ${limits.refundDailyMax} refunds today`);
  }
  return parts.length > 0 ? parts.join(' · ') : null;
}

export const ASK_FIRST_LIMITS_NOTE =
  'These only matter in Semi-auto and Full auto. In Ask first, Vantrel asks you first about every refund and email.';

// ---- The limits form

export interface LimitsForm {
  refundText: string;
  currency: string;
  refundsText: string;
  emailsText: string;
  dns: boolean;
  files: boolean;
}

export function limits_form(limits: Limits = DEFAULT_LIMITS): LimitsForm {
  return {
    refundText: limits.refundLimitMicros === 0 ? '0' : String(Math.round(limits.refundLimitMicros / 10_000) / 100),
    currency: limits.refundCurrency ?? 'usd',
    refundsText: String(limits.refundDailyMax),
    emailsText: String(limits.emailDailyRecipients),
    dns: limits.dnsEditsWithoutAsking,
    files: limits.fileOverwritesWithoutAsking,
  };
}

function whole_in(text: string, max: number): number | null {
  if (!/^\d+$/.test(text.trim())) return null;
  const n = Number(text.trim());
  return n <= max ? n : null;
}

export interface LimitsWarning {
  title: string;
  confirmLabel: string;
  lines: string[];
}

export type LimitsCheck =
  | { problems: string[] }
  | {
      problems: [];
      next: Limits;
      changed: boolean;
      raising: boolean;
      request: Limits & { confirm?: Limits; typedRepo?: string };
      warning: LimitsWarning | null;
    };

export function check_limits_form(project: string, form: LimitsForm, current: Limits = DEFAULT_LIMITS): LimitsCheck {
  const problems: string[] = [];
  const refund = parse_micros(form.refundText);
  if (refund === null) problems.push('Enter the refund limit as an amount, like 20 or 0.');
  const currency = parse_currency(form.currency);
  if (refund !== null && refund > 0 && currency === null) problems.push('Enter the currency as three letters, like usd.');
  const refunds = whole_in(form.refundsText, REFUNDS_MAX);
  if (refunds === null) problems.push(`Enter refunds a day as a whole number from 0 to ${REFUNDS_MAX}.`);
  const emails = whole_in(form.emailsText, EMAILS_MAX);
  if (emails === null) problems.push(`Enter emails a day as a whole number from 0 to ${EMAILS_MAX}.`);
  if (problems.length > 0 || refund === null || refunds === null || emails === null) return { problems };

  const next: Limits = {
    refundLimitMicros: refund,
    refundCurrency: refund > 0 ? currency : null,
    refundDailyMax: refunds,
    emailDailyRecipients: emails,
    dnsEditsWithoutAsking: form.dns,
    fileOverwritesWithoutAsking: form.files,
  };
  const changed = (Object.keys(next) as (keyof Limits)[]).some((k) => next[k] !== current[k]);
  const raising =
    next.refundLimitMicros > current.refundLimitMicros ||
    (next.refundLimitMicros > 0 && current.refundLimitMicros > 0 && next.refundCurrency !== current.refundCurrency) ||
    next.refundDailyMax > current.refundDailyMax ||
    next.emailDailyRecipients > current.emailDailyRecipients ||
    (next.dnsEditsWithoutAsking && !current.dnsEditsWithoutAsking) ||
    (next.fileOverwritesWithoutAsking && !current.fileOverwritesWithoutAsking);
  const request = raising ? { ...next, confirm: { ...next }, typedRepo: project } : { ...next };
  return { problems: [], next, changed, raising, request, warning: raising ? limits_warning(project, next, current) : null };
}

function limits_warning(project: string, next: Limits, before: Limits): LimitsWarning {
  const was = (changed: boolean, text: string) => (changed ? ` (was ${text})` : '');
  const money = (l: Limits) => (l.refundLimitMicros > 0 ? format_micros(l.refundLimitMicros, l.refundCurrency) : 'none, every refund asked');
  const refundChanged = next.refundLimitMicros !== before.refundLimitMicros || next.refundCurrency !== before.refundCurrency;
  const lines = [
    next.refundLimitMicros > 0
      ? `Refunds Vantrel may make without asking: up to ${format_micros(next.refundLimitMicros, next.refundCurrency)} each${was(refundChanged, money(before))}.`
      : 'Every refund asks you first.',
    `At most ${next.refundDailyMax} automatic refunds a day${was(next.refundDailyMax !== before.refundDailyMax, String(before.refundDailyMax))}.`,
    `Emails to customers without asking: up to ${next.emailDailyRecipients} people a day${was(next.emailDailyRecipients !== before.emailDailyRecipients, String(before.emailDailyRecipients))}.`,
  ];
  if (next.dnsEditsWithoutAsking && !before.dnsEditsWithoutAsking) lines.push(`${LIMIT_TEXTS.dns}.`);
  if (next.fileOverwritesWithoutAsking && !before.fileOverwritesWithoutAsking) lines.push(`${LIMIT_TEXTS.files}.`);
  lines.push(
    'They apply only where the approval level lets Vantrel act without asking (Full auto, or Semi-auto with that thing unticked). In Ask first everything still asks.',
  );
  return { title: `Raise the limits for ${project}?`, confirmLabel: 'Raise the limits', lines };
}
