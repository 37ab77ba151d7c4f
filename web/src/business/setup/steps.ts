// The six setup steps in order of value, each with the services that belong
// to it and, per provider, the credential to make and the permissions to give.

import type { BusinessConnection } from '../../api/records/funds';
import { MAIL_GUIDES } from '../../mail/guides';
import { ACCOUNT_FORMS } from '../connections/forms';
import type { PermissionSpec } from '../../mail/permissions';

export interface StepPermission {
  permission: string;
  why: string;
  kind: 'read' | 'write';
  optional?: boolean;
}

export interface Provider {
  service: string;
  provider: string;
  label: string;
  credential: string;
  url: string;
  steps: string[];
  permissions: StepPermission[];
  mail?: keyof typeof MAIL_GUIDES;
}

export interface SetupStep {
  area: 'cloudflare' | 'payments' | 'analytics' | 'social' | 'email' | 'ads';
  title: string;
  value: string;
  test: string;
  /** Services whose connections count for this step. */
  services: string[];
  providers: Provider[];
}

const read = (permission: string, why: string): StepPermission => ({ permission, why, kind: 'read' });
const write = (permission: string, why: string): StepPermission => ({ permission, why, kind: 'write', optional: true });
// Writes are optional where read-only is enough to start; a mailbox sends by design.
const from_specs = (specs: readonly PermissionSpec[] | undefined, optionalWrites = true): StepPermission[] =>
  (specs ?? []).map((p) => ({ permission: p.permission, why: p.feature, kind: p.kind, ...(p.kind === 'write' && optionalWrites ? { optional: true } : {}) }));

function form_providers(service: string): Provider[] {
  return (ACCOUNT_FORMS[service] ?? []).map((f) => ({
    service,
    provider: f.provider,
    label: f.label,
    credential: f.guide?.credential ?? '',
    url: f.guide?.url ?? '',
    steps: f.guide?.steps ?? [],
    permissions: from_specs(f.permissions),
  }));
}

const stripe = form_providers('payments').find((p) => p.provider === 'stripe')!;
const ads = form_providers('ads');
const ADS_LABELS: Record<string, string> = { 'google-ads': 'Google Ads', meta: 'Meta ads', tiktok: 'TikTok ads' };

export const SETUP_STEPS: readonly SetupStep[] = [
  {
    area: 'cloudflare',
    title: 'Cloudflare',
    value: 'Your domains, DNS, Pages sites and Web Analytics: traffic for the home and the facts research builds on. Read-only to start.',
    test: 'Lists your zones and checks each read permission (✓ has it, ◐ on some zones, ✗ missing).',
    services: ['cloudflare'],
    providers: [
      {
        service: 'cloudflare',
        provider: 'cloudflare',
        label: 'Cloudflare',
        credential: 'A custom API token (not the Global API Key)',
        url: 'Cloudflare dashboard › My Profile › API Tokens',
        steps: [
          'Create Token › Create Custom Token, named "Vantrel"',
          'Add one permission line per permission below',
          'Zone Resources: include all zones (or only those it may see)',
          'Continue to summary › Create Token, and copy it once into the field',
        ],
        permissions: [
          read('Zone › Zone › Read', 'see your domains'),
          read('Zone › DNS › Read', 'read DNS records'),
          read('Zone › Analytics › Read', 'zone traffic and reports'),
          read('Account › Account Analytics › Read', 'Web Analytics visits and page views'),
          read('Account › Cloudflare Pages › Read', 'Pages sites'),
          write('Zone › DNS › Edit', 'DNS changes, each approved by you'),
          write('Account › Cloudflare Pages › Edit', 'deploy sites, each approved by you'),
        ],
      },
    ],
  },
  {
    area: 'payments',
    title: 'Stripe or Paddle',
    value: 'Revenue, MRR, failed payments and disputes: the numbers every other step is judged by.',
    test: 'Reads the account and syncs revenue; refunds stay off until you turn writes on.',
    services: ['payments'],
    providers: [
      { ...stripe, credential: 'A restricted key (never the secret key)' },
      {
        service: 'payments',
        provider: 'paddle',
        label: 'Paddle',
        credential: 'An API key with read-only permissions',
        url: 'Paddle › Developer tools › Authentication',
        steps: ['New API key, named "Vantrel"', 'Tick the read permissions below only', 'Save and copy the key once into the field'],
        permissions: [
          read('Customers: Read', 'customer counts'),
          read('Subscriptions: Read', 'MRR and churn'),
          read('Transactions: Read', 'revenue and failed payments'),
          read('Adjustments: Read', 'refunds and chargebacks'),
          write('Adjustments: Write', 'refunds, each approved by you'),
        ],
      },
    ],
  },
  {
    area: 'analytics',
    title: 'Google Analytics and Search Console',
    value: 'Users, sessions and search queries, if you use GA4. Skip it when Cloudflare Web Analytics is enough.',
    test: 'Signs in with your own Google client and lists your GA4 properties.',
    services: ['google'],
    providers: [
      {
        service: 'google',
        provider: 'google',
        label: 'Google',
        credential: 'Your own OAuth client (Desktop app)',
        url: 'Google Cloud console › APIs & Services',
        steps: [
          'Enable the Analytics Data, Analytics Admin and Search Console APIs',
          'Create an OAuth client of type Desktop app',
          'Put its client id in config.toml under [oauth.google] as client_id',
          'Connect below, then Sign in with Google',
        ],
        permissions: [read('analytics.readonly', 'GA4 reports'), read('webmasters.readonly', 'Search Console queries')],
      },
    ],
  },
  {
    area: 'social',
    title: 'Social accounts',
    value: 'Scheduled posts and replies, each approved by you, on the content calendar.',
    test: 'Checks the account and each read permission (✓ has it, ✗ missing); nothing is posted.',
    services: ['social'],
    providers: form_providers('social'),
  },
  {
    area: 'email',
    title: 'Email',
    value: 'The mailboxes automations watch and campaigns and replies go out from; each message still waits for your approval unless a rule allows it.',
    test: 'Signs in, logs in to IMAP and opens the inbox read-only, then logs in to SMTP; nothing is sent.',
    services: ['campaigns'],
    providers: (
      [
        ['google', 'Gmail'],
        ['microsoft', 'Microsoft 365'],
        ['password', 'IMAP (app password)'],
      ] as const
    ).map(([mail, label]) => ({
      service: 'campaigns',
      provider: mail,
      label,
      credential: MAIL_GUIDES[mail].credential,
      url: MAIL_GUIDES[mail].where,
      steps: MAIL_GUIDES[mail].steps,
      permissions: from_specs(MAIL_GUIDES[mail].permissions, false),
      mail,
    })),
  },
  {
    area: 'ads',
    title: 'Ad accounts',
    value:
      'Spend against daily and monthly caps you set; anything over them asks. Last, because it spends. Start read-only: that is enough to see spend and run a dry run of the optimizer.',
    test: 'Reads each ad account (campaigns, yesterday’s results, status, currency, time zone) and says what this account can and can’t do; nothing changes.',
    services: ['ads'],
    providers: ads.map((p) => ({ ...p, label: ADS_LABELS[p.provider] ?? p.label })),
  },
];

export type StepState = 'done' | 'problem' | 'todo';

export const STEP_BADGES: Record<StepState, { text: string; tone: 'success' | 'danger' | 'neutral' }> = {
  done: { text: 'connected', tone: 'success' },
  problem: { text: 'needs attention', tone: 'danger' },
  todo: { text: 'not connected', tone: 'neutral' },
};

export function step_state(step: SetupStep, connections: readonly Pick<BusinessConnection, 'service' | 'state'>[]): StepState {
  const mine = connections.filter((c) => step.services.includes(c.service));
  if (mine.some((c) => c.state === 'connected')) return 'done';
  return mine.length > 0 ? 'problem' : 'todo';
}

/** The step shown: the picked one, else the first not done, else the first. */
export function shown_step(picked: number | null, states: readonly StepState[]): number {
  if (picked !== null) return picked;
  const open = states.findIndex((s) => s !== 'done');
  return open === -1 ? 0 : open;
}

export const kind_text = (p: StepPermission) => (p.kind === 'read' ? 'read' : p.optional ? 'write (optional, later)' : 'write');

export const WRITES_NOTE =
  'Writes are never needed to start. Every change Vantrel plans still waits for your approval; the credential goes to the encrypted vault and is never shown again.';
