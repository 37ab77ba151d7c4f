import { describe, expect, it } from 'vitest';
import type { BusinessHome } from '../../api/records/funds';
import { ads_tile, connections_tile, empty_action_link, grants_tile, home_tiles, LINKS, revenue_tile, spark_points, traffic_tile } from './tiles';

type Revenue = BusinessHome['revenue'];
type Autonomy = BusinessHome['autonomy'];
type AdsProject = BusinessHome['ads']['projects'][number];

const revenue = (over: Partial<Revenue> = {}): Revenue => ({
  connected: true, currency: 'usd', mrr: 120_000, mrrMonthStart: 100_000, net30d: 250_000, monthNet: 90_000, previousMonthNet: 80_000,
  activeSubscriptions: 10, failed7d: 0, openDisputes: 0, daily: [1, 2, 3], accounts: [], error: null, ...over,
});
const autonomy = (over: Partial<Autonomy> = {}): Autonomy => ({
  enabled: [], pendingApprovals: [], pendingRequests: 0, activeGrants: [], ceiling: null,
  ledgerMonth: { currency: 'usd', spentMicros: 0, externalMicros: 0, entries: 0 }, ...over,
});
const project = (over: Partial<AdsProject>): AdsProject => ({
  project: 'web', currency: 'usd', spendTodayMicros: 0, spendMonthMicros: 0, dailyCapMicros: null, monthlyCapMicros: null,
  monthProjectedMicros: 0, pending: 0, ...over,
});
const empty_home: BusinessHome = {
  at: '2026-12-16T07:00:00.000Z',
  revenue: revenue({ connected: false }),
  ads: { connected: false, held: false, projects: [], error: null },
  content: { connected: false, upcoming: [], scheduled: 0, error: null },
  autonomy: autonomy(),
  opportunities: { taskId: null, reportArtifactId: null, at: null, repo: null, top: [], total: 0 },
  connections: [],
  missing: ['cloudflare', 'payments', 'analytics', 'social', 'ads'],
};

describe('the business home with nothing connected', () => {
  const tiles = home_tiles(empty_home, null);

  it('keeps the eight tiles in order, each with its colour slot', () => {
    expect(tiles.map((t) => [t.id, t.slot])).toEqual([
      ['revenue', 3], ['traffic', 1], ['ads', 2], ['content', 5], ['approvals', 4], ['grants', 7], ['opportunities', 8], ['connections', 0],
    ]);
  });

  it('offers the setup from the connections tile and sends area actions to the setup', () => {
    const connections = tiles.find((t) => t.id === 'connections')!;
    expect(connections).toMatchObject({ headline: 'Nothing connected', link: LINKS.setup, empty: { action: 'Set up business' } });
    expect(connections.detail).toBe('Not connected: Cloudflare, Stripe or Paddle, Google Analytics, Social accounts, Ad accounts');
    expect(tiles.filter((t) => t.empty).map((t) => [t.id, empty_action_link(t)])).toEqual([
      ['revenue', LINKS.setup], ['traffic', LINKS.setup], ['ads', LINKS.setup], ['content', LINKS.setup],
      ['opportunities', LINKS.autonomy], ['connections', LINKS.setup],
    ]);
  });
});

describe('the revenue tile', () => {
  it.each([
    ['a rise over the month start', revenue(), '$2,500.00 net in 30 days · MRR +20 % this month'],
    ['an unchanged MRR shows no change', revenue({ mrrMonthStart: 120_000 }), '$2,500.00 net in 30 days'],
    ['an MRR from 0 is new', revenue({ mrrMonthStart: 0 }), '$2,500.00 net in 30 days · MRR new this month'],
    ['a failing read', revenue({ error: 'HTTP 401' }), 'Could not be read: HTTP 401'],
  ])('%s', (_name, r, detail) => expect(revenue_tile(r).detail).toBe(detail));

  it('turns danger on disputes and warning on failed payments, and counts them', () => {
    expect(revenue_tile(revenue({ failed7d: 2 }))).toMatchObject({ tone: 'warning', items: ['This month $900.00, last month $800.00', '2 failed payments'] });
    expect(revenue_tile(revenue({ failed7d: 1, openDisputes: 1 }))).toMatchObject({ tone: 'danger', items: [expect.any(String), '1 failed payment', '1 open dispute'] });
  });

  it('keeps a zero-decimal currency whole', () => expect(revenue_tile(revenue({ currency: 'jpy', mrr: 5000 })).headline).toBe('¥5,000 MRR'));
});

describe('the ad spend tile', () => {
  it('adds only the first currency and lists the others apart', () => {
    const tile = ads_tile({
      connected: true, held: false, error: null,
      projects: [
        project({ spendMonthMicros: 40_000_000, spendTodayMicros: 2_000_000, monthlyCapMicros: 100_000_000, dailyCapMicros: 5_000_000 }),
        project({ project: 'shop', currency: 'eur', spendMonthMicros: 30_000_000, monthlyCapMicros: 50_000_000, pending: 1 }),
        project({ project: 'api', spendMonthMicros: 45_000_000, spendTodayMicros: 1_000_000, monthlyCapMicros: 20_000_000, dailyCapMicros: 5_000_000, pending: 1 }),
      ],
    });
    expect(tile.headline).toBe('$85.00 this month');
    expect(tile.detail).toBe('of $120.00 cap · $3.00 today of $10.00');
    expect(tile.items).toEqual(['shop: €30.00 this month', '2 changes waiting for you']);
    expect(tile.meter).toMatchObject({ label: 'Ad spend this month against the cap', tone: 'accent' });
  });

  it.each([
    ['held', { held: true }, 'warning'],
    ['at the cap', { projects: [project({ spendMonthMicros: 10_000_000, monthlyCapMicros: 10_000_000 })] }, 'danger'],
    ['failing', { error: 'timeout' }, 'danger'],
  ] as const)('tone when %s', (_name, over, tone) => {
    const base = { connected: true, held: false, error: null, projects: [project({ spendMonthMicros: 1_000_000, monthlyCapMicros: 10_000_000 })] };
    expect(ads_tile({ ...base, ...over } as BusinessHome['ads']).tone).toBe(tone);
  });

  it('says every change asks without caps and shows no meter', () => {
    const tile = ads_tile({ connected: true, held: false, error: null, projects: [project({})] });
    expect(tile.detail).toBe('No caps set: every change asks');
    expect(tile.meter).toBeUndefined();
  });
});

describe('the grants tile', () => {
  const grant = (over: Partial<Autonomy['activeGrants'][number]>): Autonomy['activeGrants'][number] => ({
    id: 'g', repo: 'web', title: 'Ads', style: 'per_spend', state: 'active', amountMicros: 200_000_000, remainingMicros: 150_000_000,
    currency: 'usd', period: 'month', endsAt: '2027-01-01T00:00:00.000Z', ...over,
  });

  it('marks a paused propose-only grant as paused, and the spend against the ceiling', () => {
    const tile = grants_tile(autonomy({
      activeGrants: [grant({ state: 'paused', style: 'propose' }), grant({ title: 'Posts', style: 'propose' })],
      ceiling: { monthlyMicros: 100_000_000, currency: 'usd', spentThisMonthMicros: 0, grantedMonthlyMicros: 0 },
      ledgerMonth: { currency: 'usd', spentMicros: 85_000_000, externalMicros: 5_000_000, entries: 2 },
      enabled: ['web'],
    }));
    expect(tile.items).toEqual([
      'Ads: $150.00 of $200.00 left (paused)', 'Posts: $150.00 of $200.00 left (propose only)', '$5.00 paid by you outside Vantrel', 'Autonomous mode on: web',
    ]);
    expect(tile).toMatchObject({ detail: 'of the $100.00 ceiling · 2 live grants', tone: 'warning', meter: { tone: 'warning' } });
  });

  it('without a ceiling says nothing spends alone', () =>
    expect(grants_tile(autonomy({ activeGrants: [grant({})] })).detail).toBe('No monthly ceiling set, so nothing spends alone · 1 live grant'));
});

describe('the traffic and connections tiles', () => {
  const cloudflare = { id: 'cf', service: 'cloudflare', area: 'cloudflare' as const, label: 'Cloudflare', account: null, state: 'connected' as const, checkedAt: null, lastError: null };

  it('waits for the traffic, then sums sites and reports failed reads', () => {
    expect(traffic_tile(null, [cloudflare]).headline).toBe('…');
    const tile = traffic_tile({ connected: true, errors: ['zone b: 403'], sites: [
      { site: 'a.example', visits: 1200, previousVisits: 1000, daily: [1, 2] },
      { site: 'b.example', visits: 300, previousVisits: 0, daily: [3] },
    ] }, [cloudflare]);
    expect(tile).toMatchObject({ headline: '1,500 visits', detail: 'Last 7 days · +50 % on the week before' });
    expect(tile.items).toEqual(['a.example: 1,200 visits (+20 %)', 'b.example: 300 visits (new)', '1 read failed']);
    expect(tile.spark?.slice(0, 3)).toEqual([4, 2, 0]);
  });

  it('lists unhealthy connections and turns danger', () => {
    const tile = connections_tile([
      cloudflare,
      { ...cloudflare, id: 'g', service: 'google', label: 'Google', state: 'needs_sign_in' },
      { ...cloudflare, id: 's', service: 'payments', label: 'Stripe', state: 'error', lastError: 'key revoked' },
    ], []);
    expect(tile).toMatchObject({ headline: '1 of 3 healthy', detail: 'Every area is connected', tone: 'danger', link: LINKS.settings, empty: null });
    expect(tile.items).toEqual(['Google: sign in again', 'Stripe: key revoked']);
  });
});

describe('the sparkline', () => {
  it('spans the box from the lowest to the highest value', () => {
    expect(spark_points([0, 5, 10])).toBe('0.0,27.0 60.0,14.0 120.0,1.0');
    expect(spark_points([3, 3])).toBe('0.0,27.0 120.0,27.0');
    expect(spark_points([7])).toBe('');
  });
});
