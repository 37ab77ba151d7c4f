// The eight tiles of the business home, built from the home reply and the site
// traffic. Each source carries its own error so one failing service leaves the
// other tiles readable.

import type { BusinessHome, SiteTraffic } from '../../api/records/funds';
import { change_percent, count_phrase, format_micros, format_minor } from '../money/money';

export type TileTone = 'neutral' | 'success' | 'warning' | 'danger';
export type Area = 'cloudflare' | 'payments' | 'analytics' | 'social' | 'ads';

export interface Tile {
  id: string;
  title: string;
  headline: string;
  detail: string;
  tone: TileTone;
  empty: { text: string; area: Area | null; action: string } | null;
  /** A hash route. */
  link: string;
  spark?: number[];
  meter?: { value: number; label: string; tone: 'accent' | 'warning' | 'danger' };
  items: string[];
  /** The palette slot that tints it. */
  slot: number;
}

export interface Traffic {
  connected: boolean;
  sites: Pick<SiteTraffic, 'site' | 'visits' | 'previousVisits' | 'daily'>[];
  errors: string[];
}

export const LINKS = {
  revenue: '#/revenue',
  ads: '#/ads',
  content: '#/content',
  inbox: '#/inbox',
  autonomy: '#/autonomy',
  crews: '#/business-crews',
  setup: '#/business-setup',
  settings: '#/settings/business',
} as const;

export const AREA_LABELS: Record<Area, string> = {
  cloudflare: 'Cloudflare',
  payments: 'Stripe or Paddle',
  analytics: 'Google Analytics',
  social: 'Social accounts',
  ads: 'Ad accounts',
};

const numbers = (values: readonly unknown[]) => values.map(Number).filter(Number.isFinite);
const with_change = (text: string, change: string | null, joiner: string) => (change ? `${text}${joiner}${change}` : text);

function meter_tone(share: number): 'accent' | 'warning' | 'danger' {
  if (share >= 1) return 'danger';
  return share >= 0.8 ? 'warning' : 'accent';
}

export function revenue_tile(r: BusinessHome['revenue']): Tile {
  const base = { id: 'revenue', title: 'Revenue', link: LINKS.revenue, slot: 3 };
  if (!r.connected) {
    return {
      ...base,
      headline: 'Not connected',
      detail: 'Revenue and MRR come from Stripe or Paddle.',
      tone: 'neutral',
      empty: { text: 'Connect Stripe or Paddle with a restricted, read-only key to see revenue and MRR here.', area: 'payments', action: 'Connect payments' },
      items: [],
    };
  }
  const money = (n: number) => format_minor(n, r.currency);
  const change = r.mrr === r.mrrMonthStart ? null : change_percent(r.mrr, r.mrrMonthStart);
  const detail = r.error
    ? `Could not be read: ${r.error}`
    : with_change(`${money(r.net30d)} net in 30 days`, change && `MRR ${change} this month`, ' · ');
  const items = [`This month ${money(r.monthNet)}, last month ${money(r.previousMonthNet)}`];
  if (r.failed7d > 0) items.push(count_phrase(r.failed7d, 'failed payment'));
  if (r.openDisputes > 0) items.push(count_phrase(r.openDisputes, 'open dispute'));
  return {
    ...base,
    headline: `${money(r.mrr)} MRR`,
    detail,
    tone: r.error || r.openDisputes > 0 ? 'danger' : r.failed7d > 0 ? 'warning' : 'neutral',
    empty: null,
    spark: numbers(r.daily),
    items,
  };
}

export function traffic_tile(traffic: Traffic | null, connections: BusinessHome['connections']): Tile {
  const base = { id: 'traffic', title: 'Site traffic', link: LINKS.settings, slot: 1, empty: null, items: [] as string[] };
  const linked = connections.some((c) => c.service === 'cloudflare' || c.service === 'google');
  if (!linked || (traffic && !traffic.connected)) {
    return {
      ...base,
      headline: 'Not connected',
      detail: 'Visits come from Cloudflare Web Analytics or Google Analytics.',
      tone: 'neutral',
      empty: { text: 'Connect Cloudflare (Account › Account Analytics › Read) or Google Analytics to see visits here.', area: 'cloudflare', action: 'Connect Cloudflare' },
    };
  }
  if (!traffic) return { ...base, headline: '…', detail: 'Reading your analytics', tone: 'neutral' };
  const visits = traffic.sites.reduce((n, s) => n + s.visits, 0);
  const before = traffic.sites.reduce((n, s) => n + s.previousVisits, 0);
  let detail: string;
  if (traffic.sites.length === 0) {
    detail = traffic.errors.length > 0 ? `Not read: ${traffic.errors[0]}` : 'No site with Web Analytics yet';
  } else {
    detail = with_change('Last 7 days', change_percent(visits, before) && `${change_percent(visits, before)} on the week before`, ' · ');
  }
  const spark = Array.from({ length: 14 }, (_, i) => traffic.sites.reduce((n, s) => n + (Number(s.daily[i]) || 0), 0));
  const items = traffic.sites.slice(0, 3).map((s) => {
    const change = change_percent(s.visits, s.previousVisits);
    return `${s.site}: ${s.visits.toLocaleString('en-US')} visits${change ? ` (${change})` : ''}`;
  });
  if (traffic.errors.length > 0 && traffic.sites.length > 0) items.push(`${count_phrase(traffic.errors.length, 'read')} failed`);
  return {
    ...base,
    headline: `${visits.toLocaleString('en-US')} visits`,
    detail,
    tone: traffic.errors.length > 0 && traffic.sites.length === 0 ? 'warning' : 'neutral',
    spark,
    items,
  };
}

export function ads_tile(ads: BusinessHome['ads']): Tile {
  const base = { id: 'ads', title: 'Ad spend', link: LINKS.ads, slot: 2, empty: null };
  if (!ads.connected) {
    return {
      ...base,
      headline: 'Not connected',
      detail: 'Google, Meta and TikTok ads, within caps you set.',
      tone: 'neutral',
      empty: { text: 'Connect an ad account and set daily and monthly caps; changes over them always ask.', area: 'ads', action: 'Connect ads' },
      items: [],
    };
  }
  const first = ads.projects[0];
  if (!first) {
    return { ...base, headline: 'No project', detail: ads.error ?? 'Give an ad account a project to see its spend.', tone: ads.error ? 'danger' : 'neutral', items: [] };
  }
  // Only like currencies add up: the others are listed on their own.
  const code = first.currency.toLowerCase();
  const same = ads.projects.filter((p) => p.currency.toLowerCase() === code);
  const others = ads.projects.filter((p) => p.currency.toLowerCase() !== code);
  const sum = (pick: (p: (typeof same)[number]) => number | null) => {
    const values = same.map(pick);
    return values.some((v) => v === null) ? null : values.reduce<number>((n, v) => n + (v ?? 0), 0);
  };
  const month = sum((p) => p.spendMonthMicros)!;
  const today = sum((p) => p.spendTodayMicros)!;
  const cap = sum((p) => p.monthlyCapMicros);
  const daily = sum((p) => p.dailyCapMicros);
  const money = (n: number) => format_micros(n, code);
  let detail: string;
  if (ads.error) detail = `Could not be read: ${ads.error}`;
  else if (cap !== null) detail = `of ${money(cap)} cap · ${money(today)} today${daily !== null ? ` of ${money(daily)}` : ''}`;
  else detail = 'No caps set: every change asks';
  const share = cap !== null && cap > 0 ? month / cap : cap === 0 ? 1 : 0;
  const tone: TileTone = ads.error ? 'danger' : ads.held ? 'warning' : cap !== null && share >= 1 ? 'danger' : 'neutral';
  const items = others.map((p) => `${p.project}: ${format_micros(p.spendMonthMicros, p.currency.toLowerCase())} this month`);
  if (ads.held) items.push('Paused: Pause all ads or Stop all is on');
  const waiting = ads.projects.reduce((n, p) => n + p.pending, 0);
  if (waiting > 0) items.push(`${count_phrase(waiting, 'change')} waiting for you`);
  return {
    ...base,
    headline: `${money(month)} this month`,
    detail,
    tone,
    ...(cap !== null ? { meter: { value: share, label: 'Ad spend this month against the cap', tone: meter_tone(share) } } : {}),
    items,
  };
}

const month_day = (at: string) => {
  const d = new Date(at);
  return `${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

export function content_tile(content: BusinessHome['content'], connections: BusinessHome['connections']): Tile {
  const base = { id: 'content', title: 'Posts & campaigns', link: LINKS.content, slot: 5, empty: null };
  const social = connections.some((c) => c.area === 'social' || c.service === 'social');
  if (!social && content.upcoming.length === 0) {
    return {
      ...base,
      headline: 'Not connected',
      detail: 'Scheduled posts and email campaigns.',
      tone: 'neutral',
      empty: { text: 'Connect Bluesky, X, LinkedIn, Facebook or Instagram (or a mailbox for campaigns) to schedule posts.', area: 'social', action: 'Connect socials' },
      items: [],
    };
  }
  const waiting = content.upcoming.filter((u) => u.status === 'pending' || u.status === 'waiting').length;
  let detail: string;
  if (content.error) detail = content.error;
  else if (content.upcoming.length === 0) detail = 'Nothing in the next 14 days';
  else detail = `Next 14 days${waiting > 0 ? ` · ${waiting} waiting for approval` : ''}`;
  return {
    ...base,
    headline: `${content.scheduled} scheduled`,
    detail,
    tone: content.error ? 'danger' : waiting > 0 ? 'warning' : 'neutral',
    items: content.upcoming.slice(0, 3).map((u) => `${month_day(u.at)} ${u.channel}: ${u.title}`.slice(0, 90)),
  };
}

export function approvals_tile(a: BusinessHome['autonomy']): Tile {
  const n = a.pendingApprovals.length;
  const high = a.pendingApprovals.filter((p) => p.risk === 'high').length;
  const requests = `${a.pendingRequests} ${a.pendingRequests === 1 ? 'request' : 'requests'} for funds or access`;
  return {
    id: 'approvals',
    title: 'Waiting for you',
    link: LINKS.inbox,
    slot: 4,
    empty: null,
    headline: n === 0 ? 'Nothing' : count_phrase(n, 'approval'),
    detail: n === 0 && a.pendingRequests === 0 ? 'Business approvals and requests show here.' : `${requests}${high > 0 ? ` · ${high} high risk` : ''}`,
    tone: n > 0 || a.pendingRequests > 0 ? 'warning' : 'success',
    items: a.pendingApprovals.slice(0, 3).map((p) => p.title),
  };
}

export function grants_tile(a: BusinessHome['autonomy']): Tile {
  const spent = a.ledgerMonth.spentMicros;
  const money = (n: number, c: string = a.ledgerMonth.currency) => format_micros(n, c);
  const live = count_phrase(a.activeGrants.length, 'live grant');
  const ceiling = a.ceiling;
  const share = ceiling && ceiling.monthlyMicros > 0 ? spent / ceiling.monthlyMicros : ceiling ? 1 : 0;
  const items = a.activeGrants.slice(0, 2).map((g) => {
    const mark = g.state === 'paused' ? ' (paused)' : g.style === 'propose' ? ' (propose only)' : '';
    return `${g.title}: ${money(g.remainingMicros, g.currency)} of ${money(g.amountMicros, g.currency)} left${mark}`;
  });
  if (a.ledgerMonth.externalMicros > 0) items.push(`${money(a.ledgerMonth.externalMicros)} paid by you outside Vantrel`);
  if (a.enabled.length > 0) items.push(`Autonomous mode on: ${a.enabled.join(', ')}`);
  return {
    id: 'grants',
    title: 'Grants & ledger',
    link: LINKS.autonomy,
    slot: 7,
    empty: null,
    headline: `${money(spent)} this month`,
    detail: ceiling ? `of the ${money(ceiling.monthlyMicros, ceiling.currency)} ceiling · ${live}` : `No monthly ceiling set, so nothing spends alone · ${live}`,
    tone: ceiling && share >= 1 ? 'danger' : ceiling && share >= 0.8 ? 'warning' : 'neutral',
    ...(ceiling ? { meter: { value: share, label: 'Spend this month against the ceiling', tone: meter_tone(share) } } : {}),
    items,
  };
}

function needs_text(needs: unknown): string | null {
  const kind = typeof needs === 'string' ? needs : needs && typeof needs === 'object' && 'kind' in needs ? String((needs as { kind: unknown }).kind) : null;
  return kind && kind !== 'none' && kind !== 'nothing' ? kind : null;
}

export function opportunities_tile(o: BusinessHome['opportunities']): Tile {
  const base = { id: 'opportunities', title: 'Opportunities', slot: 8 };
  if (!o.taskId) {
    return {
      ...base,
      link: LINKS.autonomy,
      headline: 'No research yet',
      detail: 'Research reads your connected data and the web, then ranks ideas.',
      tone: 'neutral',
      empty: { text: 'Run research from the Autonomous mode page; it changes nothing and files requests for you to decide.', area: null, action: 'Open autonomous mode' },
      items: [],
    };
  }
  const date = o.at ? new Date(o.at).toLocaleDateString('en') : null;
  return {
    ...base,
    link: `${LINKS.autonomy}?task=${encodeURIComponent(o.taskId)}`,
    headline: o.at ? count_phrase(o.total, 'idea') : 'Researching…',
    detail: [o.repo, date].filter(Boolean).join(' · '),
    tone: 'neutral',
    empty: null,
    items: o.top.map((t) => {
      const need = needs_text(t.needs);
      return need ? `${t.title} (needs ${need})` : t.title;
    }),
  };
}

export function connections_tile(connections: BusinessHome['connections'], missing: readonly Area[]): Tile {
  const base = { id: 'connections', title: 'Connections', slot: 0 };
  const healthy = connections.filter((c) => c.state === 'connected').length;
  const unhealthy = connections.filter((c) => c.state !== 'connected');
  const none = connections.length === 0;
  return {
    ...base,
    headline: none ? 'Nothing connected' : `${healthy} of ${connections.length} healthy`,
    detail: missing.length === 0 ? 'Every area is connected' : `Not connected: ${missing.map((a) => AREA_LABELS[a]).join(', ')}`,
    tone: unhealthy.length > 0 ? 'danger' : none ? 'neutral' : 'success',
    empty: none ? { text: 'Set up business walks you through each service in order of value, with the exact token to make.', area: null, action: 'Set up business' } : null,
    link: none ? LINKS.setup : LINKS.settings,
    items: unhealthy.slice(0, 3).map((c) => `${c.label}: ${c.state === 'needs_sign_in' ? 'sign in again' : c.lastError || 'error'}`),
  };
}

/** The tiles in their order on the home. */
export function home_tiles(home: BusinessHome, traffic: Traffic | null): Tile[] {
  return [
    revenue_tile(home.revenue),
    traffic_tile(traffic, home.connections),
    ads_tile(home.ads),
    content_tile(home.content, home.connections),
    approvals_tile(home.autonomy),
    grants_tile(home.autonomy),
    opportunities_tile(home.opportunities),
    connections_tile(home.connections, home.missing),
  ];
}

/** Where an empty tile's action leads: the setup when it names an area or links there, else its link. */
export const empty_action_link = (tile: Tile) => (tile.empty?.area || tile.link === LINKS.setup ? LINKS.setup : tile.link);

/** The sparkline's points in a 120 × 28 box. */
export function spark_points(values: readonly number[]): string {
  if (values.length < 2) return '';
  const high = Math.max(...values);
  const low = Math.min(...values);
  const span = high - low || 1;
  return values
    .map((v, i) => `${((i / (values.length - 1)) * 120).toFixed(1)},${(28 - ((v - low) / span) * 26 - 1).toFixed(1)}`)
    .join(' ');
}
