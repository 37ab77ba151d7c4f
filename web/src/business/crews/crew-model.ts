// Business crews: the start form, the pool split and the report's lines.
// Shares are worked out in whole cents and micros so a split adds up exactly.
import { format_micros, parse_currency, parse_micros } from '../money/money';

export const CREW_STATUS: Record<string, string> = {
  planning: 'The lead is planning',
  waiting: 'Waiting for your go',
  running: 'The helpers are working',
  reporting: 'The lead is writing the report',
  done: 'Done',
  stopped: 'Stopped',
  failed: 'Something went wrong',
};

export const HELPER_STATE: Record<string, string> = {
  waiting: 'Waiting to start',
  running: 'Working',
  stopped: 'Stopped',
  done: 'Done',
  failed: 'Failed',
};

export const HELPER_KINDS: Record<string, { label: string; does: string }> = {
  social: { label: 'Social media', does: 'Writes and schedules posts on the connected social accounts.' },
  payments: {
    label: 'Payments',
    does: 'Reads revenue and subscriptions; refunds within your refund limit where the approval level allows it, and asks for the rest; drafts price changes for you to make.',
  },
  web: { label: 'Web', does: 'Changes the site on Cloudflare: DNS, Pages projects and domains, stored files, cache.' },
  product: { label: 'Product', does: 'Plans product and pricing changes and drafts them as text (no product connector yet).' },
  ads: {
    label: 'Ads',
    does: 'Reads the ad accounts and proposes changes; a raise in spend asks you first unless the approval level lets it run, inside every cap and the spend pool.',
  },
  email: {
    label: 'Email',
    does: 'Reads the mailbox and writes emails; they ask you first unless the approval level lets them go, within the daily recipient limit.',
  },
  analytics: { label: 'Analytics', does: 'Reads traffic and search numbers and says where each number came from.' },
};

export const kind_text = (kind: string) => `${HELPER_KINDS[kind]?.label ?? kind} helper`;
export const helper_active = (state: string) => state === 'running' || state === 'waiting';
export const crew_lives = (status: string) => !['done', 'stopped', 'failed'].includes(status);
/** `waitingFor` replaces the status text while it names something. */
export function crew_status_text(crew: { status: string; waitingFor?: string | null }): string {
  const w = crew.waitingFor?.trim();
  return w && w !== 'nothing' ? w : (CREW_STATUS[crew.status] ?? crew.status);
}

export interface StartForm {
  repo: string;
  goal: string;
  pool: string;
  currency: string;
  fixed: boolean;
}

export interface StartBody {
  repo: string;
  goal: string;
  pool?: { amountMicros: number; currency: string };
  split: 'shared' | 'fixed';
}

export function check_start(form: StartForm): { problems: string[]; body: StartBody | null } {
  const problems: string[] = [];
  if (!form.repo.trim()) problems.push('Choose a project.');
  if (!form.goal.trim()) problems.push('Say what you want done.');
  let pool: StartBody['pool'];
  if (form.pool.trim()) {
    const amount = parse_micros(form.pool);
    const currency = parse_currency(form.currency);
    if (amount === null) problems.push('Enter the spend pool as an amount, like 50 or 12.50.');
    else if (currency === null) problems.push('Enter the currency as three letters, like usd.');
    else pool = { amountMicros: amount, currency };
  }
  if (problems.length) return { problems, body: null };
  return { problems, body: { repo: form.repo, goal: form.goal.trim(), ...(pool ? { pool } : {}), split: form.fixed ? 'fixed' : 'shared' } };
}

/** Share texts from the plan: blank for no allocation, else the amount in units. */
export function share_texts(helpers: readonly { allocationMicros: number | null }[]): string[] {
  return helpers.map((h) => (h.allocationMicros === null ? '' : micros_text(h.allocationMicros)));
}

/** Whole micros as digits with the decimals they need ("33.34", "50"). */
function micros_text(micros: number): string {
  const whole = Math.floor(micros / 1_000_000);
  const fraction = String(micros % 1_000_000).padStart(6, '0').replace(/0+$/, '');
  return fraction ? `${whole}.${fraction}` : String(whole);
}

const cents_text = (cents: number) => `${Math.floor(cents / 100)}.${String(cents % 100).padStart(2, '0')}`;

/** The pool in whole cents, shared out evenly; the last share takes the rest. */
export function split_evenly(poolMicros: number, count: number): string[] {
  if (count <= 0) return [];
  const cents = Math.floor(poolMicros / 10_000);
  const each = Math.floor(cents / count);
  return Array.from({ length: count }, (_, i) => cents_text(i === count - 1 ? cents - each * (count - 1) : each));
}

export interface SplitCheck {
  problem: string | null;
  summary: string;
  /** the allocate body when the shares are valid */
  action: { action: 'allocate'; split: 'shared' | 'fixed'; allocations: Record<string, number> } | null;
}

/** Blank shares are no allocation and count 0; the total may not pass the pool. */
export function check_split(
  helpers: readonly { id: string }[],
  texts: readonly string[],
  pool: { amountMicros: number; currency: string },
  split: 'shared' | 'fixed',
): SplitCheck {
  const allocations: Record<string, number> = {};
  let total = 0;
  let unreadable = false;
  helpers.forEach((h, i) => {
    const text = texts[i]?.trim() ?? '';
    if (!text) return;
    const micros = parse_micros(text);
    if (micros === null) unreadable = true;
    else {
      allocations[h.id] = micros;
      total += micros;
    }
  });
  const money = (m: number) => format_micros(m, pool.currency);
  const summary = `${money(total)} of ${money(pool.amountMicros)} shared out`;
  if (unreadable) return { problem: 'Enter each share as an amount, like 10 or 7.50.', summary, action: null };
  if (!Number.isSafeInteger(total) || total > pool.amountMicros) {
    return {
      problem: `The shares add up to ${money(total)}, which is more than the ${money(pool.amountMicros)} pool. Lower a share.`,
      summary,
      action: null,
    };
  }
  return { problem: null, summary, action: { action: 'allocate', split, allocations } };
}

/** Whether the typed split differs from what the plan holds, so Go must save it first. */
export function split_unsaved(
  plan: { helpers: readonly { allocationMicros: number | null }[]; pool: { split: string } | null },
  texts: readonly string[],
  split: 'shared' | 'fixed',
): boolean {
  if (!plan.pool) return false;
  if (plan.pool.split !== split) return true;
  return plan.helpers.some((h, i) => {
    const text = texts[i]?.trim() ?? '';
    const micros = text ? parse_micros(text) : null;
    return micros !== h.allocationMicros;
  });
}

export interface CrewReport {
  spent: { currency: string | null; totalMicros: number; poolMicros: number | null; perHelper: readonly Record<string, unknown>[] };
}

export function report_money_lines(report: CrewReport, poolCurrency: string | null): string[] {
  const currency = report.spent.currency ?? poolCurrency ?? 'usd';
  const money = (m: number) => format_micros(m, currency);
  const head =
    report.spent.poolMicros === null
      ? `${money(report.spent.totalMicros)} spent. There was no spend pool.`
      : `${money(report.spent.totalMicros)} spent of the ${money(report.spent.poolMicros)} pool.`;
  const per = report.spent.perHelper.map((p) => `${String(p.name ?? '')}: ${money(Number(p.spentMicros ?? 0))}`);
  return [head, ...per];
}

/** Report items that may come as texts or as records with a text in them. */
export function item_text(item: unknown): string {
  if (typeof item === 'string') return item;
  if (item && typeof item === 'object') {
    const r = item as Record<string, unknown>;
    for (const key of ['text', 'summary', 'title', 'name', 'what']) if (typeof r[key] === 'string') {
      const value = r.value ?? r.number;
      return value === undefined ? (r[key] as string) : `${r[key] as string}: ${String(value)}`;
    }
  }
  return JSON.stringify(item);
}
