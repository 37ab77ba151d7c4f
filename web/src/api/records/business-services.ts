import { z } from 'zod';
import { riskSchema } from './common';

// The business services Vantrel can connect and their actions: the vocabulary
// of `BusinessService`, of business actions and of "business.action" events.

export interface ServiceAction {
  readonly name: string;
  readonly kind: 'read' | 'write';
  readonly risk: 'low' | 'medium' | 'high';
  readonly hostOnly: boolean;
  readonly movesMoney: boolean;
}

export interface ServiceEntry {
  readonly service: 'cloudflare' | 'google' | 'payments' | 'social' | 'campaigns';
  readonly label: string;
  readonly signIn: 'token' | 'oauth';
  /** The credential comes from the configuration file, not from the app. */
  readonly fromConfig: boolean;
  readonly actions: readonly ServiceAction[];
}

const read = (...names: string[]): ServiceAction[] =>
  names.map((name) => ({ name, kind: 'read', risk: 'low', hostOnly: false, movesMoney: false }));
const write = (
  name: string,
  risk: ServiceAction['risk'],
  { hostOnly = false, movesMoney = false } = {},
): ServiceAction => ({ name, kind: 'write', risk, hostOnly, movesMoney });

export const BUSINESS_SERVICES: readonly ServiceEntry[] = [
  {
    service: 'cloudflare',
    label: 'Cloudflare',
    signIn: 'token',
    fromConfig: false,
    actions: [
      ...read(
        'cloudflare_zones',
        'cloudflare_dns_records',
        'cloudflare_pages_projects',
        'cloudflare_pages_deployments',
        'cloudflare_r2_buckets',
        'cloudflare_workers',
        'cloudflare_analytics',
        'cloudflare_web_analytics',
      ),
      write('cloudflare_dns_change', 'medium'),
      write('cloudflare_cache_purge', 'low'),
      write('cloudflare_r2_put', 'medium'),
      write('cloudflare_worker_deploy', 'high'),
      write('cloudflare_pages_project_create', 'medium'),
      write('cloudflare_pages_domain_setup', 'medium'),
      write('cloudflare_pages_deploy', 'medium', { hostOnly: true }),
    ],
  },
  {
    service: 'google',
    label: 'Google Analytics & Search Console',
    signIn: 'oauth',
    fromConfig: false,
    actions: read(
      'google_ga4_properties',
      'google_ga4_report',
      'google_search_console_sites',
      'google_search_console_query',
    ),
  },
  {
    service: 'payments',
    label: 'Payments (Stripe, Paddle)',
    signIn: 'token',
    fromConfig: true,
    actions: [
      ...read('payments_summary'),
      write('payments_refund', 'high', { hostOnly: true, movesMoney: true }),
      write('payments_cancel_subscription', 'high', { hostOnly: true, movesMoney: true }),
      write('payments_retry', 'medium', { hostOnly: true, movesMoney: true }),
    ],
  },
  {
    service: 'social',
    label: 'Social accounts (Bluesky, X, LinkedIn, Facebook, Instagram)',
    signIn: 'token',
    fromConfig: true,
    actions: [
      ...read('social_accounts'),
      write('social_post', 'medium'),
      write('social_reply', 'medium', { hostOnly: true }),
    ],
  },
  {
    service: 'campaigns',
    label: 'Email campaigns',
    signIn: 'token',
    fromConfig: true,
    actions: [write('campaign_send', 'medium', { hostOnly: true })],
  },
];

export const BUSINESS_CREW_KINDS = [
  { kind: 'social', label: 'Social media' },
  { kind: 'payments', label: 'Payments' },
  { kind: 'web', label: 'Web' },
  { kind: 'product', label: 'Product' },
  { kind: 'ads', label: 'Ads' },
  { kind: 'email', label: 'Email' },
  { kind: 'analytics', label: 'Analytics' },
] as const;
export type BusinessCrewKind = (typeof BUSINESS_CREW_KINDS)[number]['kind'];
export const businessCrewKindSchema = z.enum(['social', 'payments', 'web', 'product', 'ads', 'email', 'analytics']);

/** A service's action by name, wherever it is listed. */
export function business_action(name: string): (ServiceAction & { service: ServiceEntry['service'] }) | null {
  for (const entry of BUSINESS_SERVICES) {
    const found = entry.actions.find((a) => a.name === name);
    if (found) return { ...found, service: entry.service };
  }
  return null;
}

const permissionSchema = z.object({
  id: z.string(),
  feature: z.string(),
  permission: z.string(),
  kind: z.enum(['read', 'write']),
  actions: z.array(z.string()),
  perResource: z.boolean(),
});

export const businessServiceSchema = z.object({
  service: z.string(),
  label: z.string(),
  auth: z.enum(['token', 'oauth']),
  credentialHelp: z.string(),
  pack: z.string(),
  actions: z.array(
    z.object({
      name: z.string(),
      summary: z.string(),
      kind: z.enum(['read', 'write']),
      risk: riskSchema,
      hostOnly: z.boolean(),
    }),
  ),
  connect: z.enum(['app', 'config', 'form']).optional(),
  forms: z.array(
      z.object({
        provider: z.string(),
        label: z.string(),
        fields: z.array(
          z.object({
            key: z.string(),
            label: z.string(),
            kind: z.enum(['text', 'secret', 'list', 'choice', 'boolean', 'number']),
            required: z.boolean(),
            choices: z.array(z.string()).optional(),
            help: z.string().optional(),
          }),
        ),
        permissions: z.array(permissionSchema).optional(),
        permissionsHelp: z.string().optional(),
        guide: z
          .object({ credential: z.string(), url: z.string(), steps: z.array(z.string()) })
          .optional(),
      }),
    ),
  permissions: z.array(permissionSchema).optional(),
  permissionsHelp: z.string().optional(),
});
export type BusinessService = z.infer<typeof businessServiceSchema>;
