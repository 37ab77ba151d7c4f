import { z } from 'zod';
import { approvalActionSchema } from './approval';
import { countSchema, dateTimeSchema, nullableDateTime, nullableText, riskSchema } from './common';

// Paired phones and watches, the phone path, coordinator tokens and the watch glance.

export const relayModeSchema = z.enum([
  'off',
  'own_host',
  'vpn',
  'cloudflare_tunnel',
  'demo_tunnel',
  'tester_tunnel',
]);

export const deviceSchema = z.object({
  id: z.string(),
  name: z.string(),
  pairedAt: dateTimeSchema,
  lastSeenAt: nullableDateTime,
  revokedAt: nullableDateTime,
  push: z.boolean(),
  highRiskApprovals: z.boolean().default(true),
  guestId: nullableText.optional(),
  kind: z.enum(['phone', 'watch']).optional(),
});
export type Device = z.infer<typeof deviceSchema>;

export const pairingSchema = z.object({
  uri: z.string(),
  supervisorId: z.string(),
  relay: z.string(),
  expiresAt: dateTimeSchema,
  mode: relayModeSchema.optional(),
  warnings: z.array(z.string()).optional(),
});
export type Pairing = z.infer<typeof pairingSchema>;

export const relaySchema = z.object({
  mode: relayModeSchema,
  phoneUrl: nullableText,
  listener: z
    .object({ host: z.string(), port: z.number().int(), listening: z.boolean(), error: nullableText })
    .nullable(),
  connected: z.boolean(),
  warnings: z.array(z.string()),
  setup: z.array(z.string()),
});
export type Relay = z.infer<typeof relaySchema>;

export const coordinatorSchema = z.object({
  name: z.string(),
  allow: z.array(approvalActionSchema),
  repos: z.array(z.string()),
  createdAt: dateTimeSchema,
  lastUsedAt: nullableDateTime,
  revokedAt: nullableDateTime,
});
export type Coordinator = z.infer<typeof coordinatorSchema>;

export const watchInboxSchema = z.object({
  cards: z.array(
    z.object({
      approvalId: z.string(),
      taskId: z.string(),
      kind: z.enum(['approval', 'question']),
      action: approvalActionSchema,
      risk: riskSchema,
      title: z.string(),
      summary: z.string(),
      createdAt: dateTimeSchema,
    }),
  ),
  more: countSchema,
  counts: z.object({ running: countSchema, waiting: countSchema, failed: countSchema, queued: countSchema }),
  stopped: z.boolean(),
  paused: z.boolean(),
  at: dateTimeSchema,
});
export type WatchInbox = z.infer<typeof watchInboxSchema>;
