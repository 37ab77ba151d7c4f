// Account forms of the services connected from the app, with the guides that
// say which credential to make on each outside service. The live service list
// from the Supervisor wins; these fill the setup's help when it has none.

import type { BusinessService } from '../../api/records/business-services';
import type { BusinessConnection } from '../../api/records/funds';
import { check_api_key, check_currency, check_length } from '../../model/validators';
import { parse_ads_amount } from '../money/money';
import type { PermissionSpec } from '../../mail/permissions';

export type AccountForm = BusinessService['forms'][number];
export type FormField = AccountForm['fields'][number];

type Spec = [id: string, feature: string, permission: string, kind?: 'read' | 'write', perResource?: boolean];
const perms = (...specs: Spec[]) =>
  specs.map(([id, feature, permission, kind = 'read', perResource = false]) => ({ id, feature, permission, kind, perResource, actions: [] }));

const text = (key: string, label: string, help?: string, required = false): FormField => ({ key, label, kind: 'text', required, ...(help ? { help } : {}) });
const secret = (key: string, label: string, help?: string, required = true): FormField => ({ key, label, kind: 'secret', required, ...(help ? { help } : {}) });
const choice = (key: string, label: string, choices: string[], help?: string): FormField => ({ key, label, kind: 'choice', required: false, choices, ...(help ? { help } : {}) });

const NAME = { key: 'id', label: 'Name', kind: 'text', required: true, help: 'lowercase letters, digits, "-" and "_"; agents and rules name the account by it' } satisfies FormField;
const REPO = text('repo', 'Project', 'the project (repo) it belongs to; default its name');
const CURRENCY = text('currency', 'Currency', 'ISO code such as USD');
const WRITES: FormField = { key: 'writes', label: 'Allow refunds, cancellations and retries (always with approval)', kind: 'boolean', required: false };
const ASK_AUTO = 'ask = every one waits for your approval; auto = this project allows it without asking';
const SOCIAL = [choice('post', 'Posts', ['ask', 'auto'], ASK_AUTO), choice('reply', 'Replies', ['ask', 'auto'], ASK_AUTO)];
const ADS_COMMON: FormField[] = [
  NAME,
  { key: 'projects', label: 'Projects', kind: 'list', required: true, help: 'comma-separated; their spend policy governs it' },
  text('currency', 'Currency', 'the spend policy’s currency, such as USD (default USD)'),
  { key: 'daily_cap', label: 'Daily cap', kind: 'number', required: false, help: 'in the currency; with a monthly cap, sets the project’s spend policy' },
  { key: 'monthly_cap', label: 'Monthly cap', kind: 'number', required: false },
  text('time_zone', 'Time zone', 'IANA name such as America/New_York, for days and months when an account reports none'),
];

const guide = (credential: string, url: string, steps: string[]) => ({ credential, url, steps });

export const ACCOUNT_FORMS: Readonly<Record<string, AccountForm[]>> = {
  payments: [
    {
      provider: 'stripe',
      label: 'Stripe',
      fields: [NAME, REPO, CURRENCY, WRITES, secret('token', 'Restricted key', 'a restricted key with the Read permissions listed; Write only for refunds, cancellations and retries')],
      permissions: perms(
        ['balance_read', 'Balance', 'Balance: Read'],
        ['customer_read', 'Customer counts', 'Customers: Read'],
        ['charge_read', 'Revenue and failed payments', 'Charges: Read'],
        ['subscription_read', 'MRR and churn', 'Subscriptions: Read'],
        ['dispute_read', 'Disputes', 'Disputes: Read'],
        ['payout_read', 'Payouts', 'Payouts: Read'],
        ['charge_write', 'Refunds, each approved by you', 'Charges: Write', 'write'],
        ['subscription_write', 'Cancellations, each approved by you', 'Subscriptions: Write', 'write'],
        ['invoice_write', 'Payment retries, each approved by you', 'Invoices: Write', 'write'],
      ),
      permissionsHelp: 'On Stripe’s API keys page, open the restricted key, change its permissions there, save, then press Test here again.',
      guide: guide('A restricted key (never the secret key)', 'Stripe Dashboard › Developers › API keys', [
        'Create restricted key, named "Vantrel"',
        'Set each resource listed below to Read and everything else to None',
        'Create the key and copy it once into the field',
      ]),
    },
    {
      provider: 'paddle',
      label: 'Paddle',
      fields: [NAME, REPO, CURRENCY, choice('environment', 'Environment', ['live', 'sandbox']), WRITES, secret('token', 'API key')],
      permissions: perms(
        ['customer_read', 'Customer counts', 'Customers: Read'],
        ['subscription_read', 'MRR and churn', 'Subscriptions: Read'],
        ['transaction_read', 'Revenue and failed payments', 'Transactions: Read'],
        ['adjustment_read', 'Refunds and chargebacks', 'Adjustments: Read'],
        ['adjustment_write', 'Refunds, each approved by you', 'Adjustments: Write', 'write'],
      ),
      permissionsHelp: 'In Paddle › Developer tools › Authentication, edit the key’s permissions, save, then press Test here again.',
      guide: guide('An API key with read-only permissions', 'Paddle › Developer tools › Authentication', [
        'New API key, named "Vantrel"',
        'Tick the Read permissions below only',
        'Save and copy the key once into the field',
      ]),
    },
  ],
  social: [
    {
      provider: 'bluesky',
      label: 'Bluesky',
      fields: [NAME, REPO, text('handle', 'Handle', undefined, true), secret('token', 'App password'), ...SOCIAL],
      permissions: perms(
        ['session', 'Sign in', 'App password session'],
        ['app_password', 'Post without your main password', 'App password (not your account password)'],
        ['notifications_read', 'Read replies and mentions', 'Notifications'],
        ['post_write', 'Posts, each approved by you', 'Create posts', 'write'],
      ),
      permissionsHelp: 'Make a new app password under Settings › Privacy and security › App passwords, then paste it here.',
      guide: guide('An app password', 'Bluesky › Settings › Privacy and security › App passwords', ['Add app password, named "Vantrel"', 'Copy it once into the field']),
    },
    {
      provider: 'x',
      label: 'X',
      fields: [NAME, REPO, text('client_id', 'OAuth client id', undefined, true), secret('token', 'Refresh token', 'rotated on every refresh; Vantrel keeps the new one in the vault'), ...SOCIAL],
      permissions: perms(
        ['users_read', 'Your profile', 'users.read'],
        ['offline_access', 'Stay signed in', 'offline.access'],
        ['mentions_read', 'Read mentions', 'tweet.read'],
        ['tweet_write', 'Posts, each approved by you', 'tweet.write', 'write'],
        ['media_write', 'Images in posts', 'media.write', 'write'],
      ),
      permissionsHelp: 'Add the missing scopes to the app’s OAuth 2.0 settings in the X developer portal and authorise again for a new refresh token.',
      guide: guide('An OAuth 2.0 refresh token from your own app', 'X developer portal › Projects & Apps', [
        'Create an app named "Vantrel" with OAuth 2.0 (native app)',
        'Authorise it with the scopes below and keep the refresh token',
        'Paste the client id and the refresh token',
      ]),
    },
    {
      provider: 'linkedin',
      label: 'LinkedIn',
      fields: [NAME, REPO, text('author', 'Author URN', 'urn:li:person:… or urn:li:organization:…', true), secret('token', 'Access token'), ...SOCIAL],
      permissions: perms(
        ['profile_read', 'Your profile', 'openid profile'],
        ['member_comments_read', 'Read comments', 'r_member_social'],
        ['organization_read', 'Your page', 'r_organization_social'],
        ['member_write', 'Posts as you, each approved by you', 'w_member_social', 'write'],
        ['organization_write', 'Posts as your page, each approved by you', 'w_organization_social', 'write'],
      ),
      permissionsHelp: 'Request the missing product on the app’s Products tab in the LinkedIn developer portal, then make a new token.',
      guide: guide('An access token from your own app', 'LinkedIn developer portal › My apps', ['Create an app named "Vantrel"', 'Add the products that grant the scopes below', 'Generate a token with them']),
    },
    {
      provider: 'facebook',
      label: 'Facebook Page',
      fields: [NAME, REPO, text('page_id', 'Page id', undefined, true), secret('token', 'Page access token'), ...SOCIAL],
      permissions: perms(
        ['page_read', 'Your page', 'pages_show_list'],
        ['posts_read', 'Read posts', 'pages_read_engagement'],
        ['comments_read', 'Read comments', 'pages_read_user_content'],
        ['post_write', 'Posts, each approved by you', 'pages_manage_posts', 'write'],
        ['reply_write', 'Replies, each approved by you', 'pages_manage_engagement', 'write'],
      ),
      permissionsHelp: 'Add the missing permission to the system user’s token in Business settings and generate it again.',
      guide: guide('A page access token', 'Meta Business settings › System users', ['Add a system user named "Vantrel"', 'Assign it the page', 'Generate a token with the permissions below']),
    },
    {
      provider: 'instagram',
      label: 'Instagram',
      fields: [NAME, REPO, text('page_id', 'Facebook Page id', undefined, true), text('instagram_id', 'Instagram account id', undefined, true), secret('token', 'Access token'), ...SOCIAL],
      permissions: perms(
        ['account_read', 'Your account', 'instagram_basic'],
        ['media_read', 'Read posts', 'instagram_basic'],
        ['comments_read', 'Read comments', 'instagram_manage_comments'],
        ['publish_write', 'Posts, each approved by you', 'instagram_content_publish', 'write'],
        ['reply_write', 'Replies, each approved by you', 'instagram_manage_comments', 'write'],
      ),
      permissionsHelp: 'Add the missing permission to the system user’s token in Business settings and generate it again.',
      guide: guide('An access token for the linked Instagram account', 'Meta Business settings › System users', ['Link the Instagram account to the page', 'Generate a system user token named "Vantrel" with the permissions below']),
    },
  ],
  campaigns: [
    {
      provider: 'mailboxes',
      label: 'Email campaigns (sent from your mailboxes)',
      fields: [
        text('repo', 'Project', 'the project campaign actions belong to'),
        choice('send', 'Campaigns', ['ask', 'auto'], 'auto sends up to 100 recipients without asking; more always asks'),
        { key: 'per_minute', label: 'Messages per minute', kind: 'number', required: false },
        { key: 'max_recipients', label: 'Most recipients', kind: 'number', required: false },
      ],
    },
  ],
  ads: [
    {
      provider: 'google-ads',
      label: 'Google Ads',
      fields: [
        ...ADS_COMMON,
        text('customer_ids', 'Customer ids'),
        text('login_customer_id', 'Manager (login) customer id'),
        text('client_id', 'OAuth client id', undefined, true),
        secret('token', 'Refresh token'),
        secret('developer_token', 'Developer token'),
        secret('client_secret', 'OAuth client secret', undefined, false),
      ],
      permissions: perms(
        ['developer_token', 'Use the API', 'Developer token with Basic access'],
        ['oauth_scope', 'Sign in', 'https://www.googleapis.com/auth/adwords'],
        ['account_read', 'Campaigns and status', 'Read only access', 'read', true],
        ['reporting_read', 'Spend and results', 'Read only access', 'read', true],
        ['account_write', 'Budgets, bids and pauses', 'Standard access', 'write', true],
      ),
      permissionsHelp: 'In Google Ads › Admin › Access and security, change the user’s access level, then test again.',
      guide: guide('A developer token, your own OAuth client and a refresh token', 'Google Ads › Admin › API Center', [
        'Apply for a developer token with Basic access',
        'Make an OAuth client (Desktop app) on the Google Cloud console',
        'Get a refresh token for a user with Read only access (Standard only for changes)',
      ]),
    },
    {
      provider: 'meta',
      label: 'Meta',
      fields: [...ADS_COMMON, text('account_ids', 'Ad account ids'), secret('token', 'Access token')],
      permissions: perms(
        ['ads_read', 'Spend and results', 'ads_read'],
        ['account_access', 'Reach the ad account', 'Ad account assigned to the system user', 'read', true],
        ['reporting_read', 'Reports', 'ads_read'],
        ['ads_management', 'Budgets, bids and pauses', 'ads_management', 'write'],
      ),
      permissionsHelp: 'In Business settings › System users, assign the ad account and generate the token again with the permission.',
      guide: guide('A system user token from your own Business app', 'Meta Business settings › Users › System users', [
        'Add a system user named "Vantrel", an Employee, not Admin',
        'Assign it the ad accounts',
        'Generate a token with ads_read (ads_management only for changes)',
      ]),
    },
    {
      provider: 'tiktok',
      label: 'TikTok',
      fields: [...ADS_COMMON, { ...text('advertiser_ids', 'Advertiser ids'), required: true }, secret('token', 'Access token')],
      permissions: perms(
        ['advertiser_read', 'Reach the advertiser', 'Ad account management: read', 'read', true],
        ['campaign_read', 'Campaigns and status', 'Ads management: read'],
        ['reporting_read', 'Spend and results', 'Reporting'],
        ['ads_write', 'Budgets, bids and pauses', 'Ads management: write', 'write'],
      ),
      permissionsHelp: 'Edit the app’s scopes in TikTok for Business developers and ask the advertiser to authorise it again.',
      guide: guide('A long-lived access token from your own developer app', 'TikTok for Business › Developers › My apps', [
        'Create an app named "Vantrel" with the scopes below',
        'Have the advertiser authorise it',
        'Copy the long-lived access token',
      ]),
    },
  ],
};

export const ADS_NOTE =
  'Reads first: a read-only account is enough to see spend and run a dry run (vantrel ads optimize <project> --dry-run). Writes are optional. With them Vantrel changes budgets and bids and pauses ads only within the project’s daily and monthly caps and its largest change per day (±20% by default), and only the actions you let run alone; anything over a cap, every new campaign and every targeting change waits for your approval. Cuts and pauses are never blocked by the caps; Pause all ads stops everything at once.';

export function as_specs(permissions: AccountForm['permissions'] | BusinessService['permissions']): PermissionSpec[] {
  return (permissions ?? []).map((p) => ({ id: p.id, feature: p.feature, permission: p.permission, kind: p.kind, perResource: p.perResource }));
}

/** How a service is connected from the app. */
export function connect_kind(service: BusinessService): 'form' | 'config' | 'token' | 'oauth' {
  if (service.connect === 'form' && service.forms.length > 0) return 'form';
  if (service.connect === 'config') return 'config';
  return service.auth;
}

export const STATE_LABELS: Record<BusinessConnection['state'], { text: string; tone: 'success' | 'warning' | 'danger' }> = {
  connected: { text: 'connected', tone: 'success' },
  needs_sign_in: { text: 'sign in needed', tone: 'warning' },
  error: { text: 'error', tone: 'danger' },
};

/** What holds the grants, as the permission lines name it. */
export function grant_noun(service: BusinessService | undefined): string {
  if (service?.service === 'ads') return 'account';
  if (service?.service === 'payments' && service.forms.some((f) => (f.permissions ?? []).length > 0)) return 'key';
  return 'token';
}

export interface AccountValues {
  values: Record<string, string>;
  secrets: Record<string, string>;
}

/**
 * The save request of an account form: the id from its "id" field (trimmed) or
 * "campaigns", the plain values, and only the secrets typed non-blank.
 */
export function account_request(service: string, form: AccountForm, typed: AccountValues) {
  const id = form.fields.some((f) => f.key === 'id') ? (typed.values.id ?? '').trim() : 'campaigns';
  const values: Record<string, string> = {};
  const secrets: Record<string, string> = {};
  for (const field of form.fields) {
    if (field.key === 'id') continue;
    if (field.kind === 'secret') {
      const value = typed.secrets[field.key] ?? '';
      if (value.trim() !== '') secrets[field.key] = value.trim();
    } else if ((typed.values[field.key] ?? '') !== '') {
      values[field.key] = (typed.values[field.key] ?? '').trim();
    }
  }
  return { id, body: { service, provider: form.provider, values, secrets } };
}

/** A secret field's placeholder: kept when one is stored, none when required, else optional. */
export function secret_placeholder(field: FormField, stored: boolean): string | undefined {
  if (stored) return 'set; leave empty to keep';
  return field.required ? undefined : 'optional';
}

/** Projects typed for a token connection: split at commas, trimmed, empties dropped; none when nothing was typed. */
export function typed_projects(text: string): string[] | undefined {
  const projects = text.split(',').map((p) => p.trim()).filter(Boolean);
  return projects.length > 0 ? projects : undefined;
}

/** Why a typed list of projects cannot be sent: a name a project could not have ("../../etc"). */
export function projects_refusal(text: string): string | null {
  const bad = text.split(',').map((p) => p.trim()).find((p) => p !== '' && !PROJECT_NAME.test(p));
  return bad === undefined ? null : `“${bad}” is not a project name: use letters, digits, ".", "_" and "-".`;
}

// As the engine names a repo; a leading dot would let ".." through.
const PROJECT_NAME = /^[A-Za-z0-9_-][A-Za-z0-9._-]{0,63}$/;

/**
 * Why a typed secret cannot be saved, by field key: blanks inside a key, and a Stripe secret key
 * where the form asks for a restricted one (a secret key can move money).
 */
export function secret_refusals(form: AccountForm, secrets: Readonly<Record<string, string>>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const f of form.fields) {
    if (f.kind !== 'secret') continue;
    const v = (secrets[f.key] ?? '').trim();
    const refusal =
      form.provider === 'stripe' && /^sk_(live|test)_/.test(v)
        ? 'This is a secret key, which can do anything on the account: make a restricted key (it starts rk_) and paste that.'
        : check_api_key(v);
    if (refusal) out[f.key] = refusal;
  }
  return out;
}

/** An account name as agents and rules write it. */
const ACCOUNT_NAME = /^[a-z0-9][a-z0-9_-]{0,39}$/;

function known_time_zone(name: string): boolean {
  try {
    new Intl.DateTimeFormat('en-US', { timeZone: name });
    return true;
  } catch {
    return false;
  }
}

/**
 * Why a typed account field cannot be saved, by field key: the name's
 * characters, a currency that is not three letters, a number that is not one,
 * a time zone nobody knows. Blank optional fields are fine.
 */
export function account_refusals(form: AccountForm, values: Readonly<Record<string, string>>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const f of form.fields) {
    const v = (values[f.key] ?? '').trim();
    if (f.kind === 'secret' || f.kind === 'choice' || f.kind === 'boolean' || v === '') continue;
    let refusal: string | null = null;
    if (f.key === 'id') {
      if (!ACCOUNT_NAME.test(v))
        refusal = v.length > 40 ? 'The name is at most 40 characters.' : 'Use lowercase letters, digits, "-" and "_", starting with a letter or digit.';
    } else if (f.key === 'currency') {
      refusal = check_currency(v);
    } else if (f.kind === 'number') {
      if (parse_ads_amount(v) === null) refusal = `Enter the ${f.label.toLowerCase()} as an amount, like 1,500.25.`;
    } else if (f.kind === 'list' && f.key === 'projects') {
      refusal = projects_refusal(v);
    } else if (f.key === 'time_zone') {
      if (!known_time_zone(v)) refusal = 'Use a time zone name such as America/New_York.';
    } else {
      refusal = check_length(v, 2000, f.label.toLowerCase());
    }
    if (refusal) out[f.key] = refusal;
  }
  return out;
}
