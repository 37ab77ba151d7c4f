import { z } from 'zod';
import { countSchema, dateTimeSchema, nullableDateTime, nullableText, riskSchema } from './common';

// Extensions, MCP server logins, chat channels and mailbox sign-ins.

const formatSchema = z.enum(['vantrel', 'claude-plugin', 'agent-skills', 'mcp-config', 'mcp-server']);

export const extensionSourceSchema = z.discriminatedUnion('kind', [
  z.object({ kind: z.literal('path'), path: z.string() }),
  z.object({ kind: z.literal('git'), url: z.string(), ref: z.string() }),
  z.object({ kind: z.literal('npm'), name: z.string(), version: z.string() }),
  z.object({ kind: z.literal('index'), name: z.string(), version: z.string() }),
  z.object({ kind: z.literal('claude-plugin'), id: z.string() }),
  z.object({ kind: z.literal('marketplace'), location: z.string(), plugin: z.string() }),
  z.object({ kind: z.literal('builtin'), name: z.string() }),
  z.object({ kind: z.literal('mcp'), name: z.string() }),
]);
export type ExtensionSource = z.infer<typeof extensionSourceSchema>;

export const EXTENSION_POINTS = [
  'model-provider',
  'tool',
  'file-extractor',
  'git-host',
  'tracker',
  'notifier',
  'channel',
  'playbook',
  'routing-strategy',
  'policy-rule-pack',
  'hook',
  'sandbox-backend',
  'ui-panel',
  'trigger-source',
  'build-executor',
  'deployer',
  'ads-platform',
  'payments',
  'social',
  'business-connector',
  'virtual-card',
] as const;
const pointSchema = z.enum(EXTENSION_POINTS);

export const extensionContributionsSchema = z.object({
  points: z.array(pointSchema),
  mcpServers: z.array(z.string()),
  nativeTools: z.array(z.string()).default([]),
  skills: countSchema,
  commands: countSchema,
  agents: countSchema,
  hooks: countSchema,
  code: z.array(z.object({ point: pointSchema, placement: z.enum(['sandbox', 'supervisor', 'ui']) })),
});
export type ExtensionContributions = z.infer<typeof extensionContributionsSchema>;

export const extensionPermissionsSchema = z.object({
  network: z.array(z.string()).default([]),
  files: z
    .object({ read: z.array(z.string()).default([]), write: z.array(z.string()).default([]) })
    .default({ read: [], write: [] }),
  secrets: z.array(z.string()).default([]),
  supervisorApis: z.array(z.string()).default([]),
});
export type ExtensionPermissions = z.infer<typeof extensionPermissionsSchema>;

const packageFields = {
  extensionId: z.string(),
  version: z.string(),
  displayName: nullableText,
  description: nullableText,
  format: formatSchema,
  source: extensionSourceSchema,
  resolved: z.string(),
  integrity: z.string(),
  contributes: extensionContributionsSchema,
  report: z.array(z.string()),
};

export const extensionSchema = z.object({
  ...packageFields,
  tools: z.array(
    z.object({
      name: z.string(),
      summary: z.string(),
      risk: riskSchema,
      needsNetwork: z.boolean(),
      runsIn: z.enum(['sandbox', 'broker']),
      enabled: z.boolean(),
    }),
  ),
  permissions: extensionPermissionsSchema,
  enablement: z.object({
    global: z.boolean(),
    repos: z.record(z.string(), z.boolean()),
    guests: z.record(z.string(), z.boolean()),
    tools: z.record(z.string(), z.boolean()).optional(),
  }),
  installedAt: dateTimeSchema,
  updatedAt: dateTimeSchema,
});
export type Extension = z.infer<typeof extensionSchema>;

export const pendingExtensionSchema = z.object({
  id: z.string(),
  ...packageFields,
  requested: extensionPermissionsSchema,
  added: extensionPermissionsSchema,
  replaces: nullableText,
  repo: nullableText,
  createdAt: dateTimeSchema,
});
export type PendingExtension = z.infer<typeof pendingExtensionSchema>;

export const mcpLoginSchema = z.object({
  id: z.string(),
  server: z.string(),
  state: z.enum(['pending', 'logged_in', 'failed', 'expired', 'cancelled']),
  url: z.string(),
  redirectUri: z.string(),
  authorizationServer: z.string(),
  expiresAt: dateTimeSchema,
  error: nullableText,
});
export type McpLogin = z.infer<typeof mcpLoginSchema>;

export const channelSchema = z.object({
  id: z.string(),
  extensionId: z.string(),
  label: z.string(),
  bot: nullableText,
  connected: z.boolean(),
  error: nullableText,
  files: z.boolean(),
  buttons: z.boolean(),
  edits: z.boolean().optional(),
  secrets: z.array(z.object({ name: z.string(), stored: z.boolean() })),
  senders: countSchema,
  lastMessageAt: nullableDateTime,
});
export type Channel = z.infer<typeof channelSchema>;

export const channelSenderSchema = z.object({
  channel: z.string(),
  senderId: z.string(),
  name: z.string(),
  approver: z.boolean(),
  pairedAt: dateTimeSchema,
  revokedAt: nullableDateTime,
});
export type ChannelSender = z.infer<typeof channelSenderSchema>;

export const channelChatSchema = z.object({
  channel: z.string(),
  chatId: z.string(),
  kind: z.enum(['direct', 'group']),
  title: nullableText,
  enabled: z.boolean(),
  sessionId: nullableText,
  vantrelChatId: nullableText.optional(),
  updatedAt: dateTimeSchema,
});
export type ChannelChat = z.infer<typeof channelChatSchema>;

export const channelPairingSchema = z.object({
  channel: z.string(),
  code: z.string(),
  expiresAt: dateTimeSchema,
  instructions: z.string(),
});
export type ChannelPairing = z.infer<typeof channelPairingSchema>;

export const mailboxSignInSchema = z.object({
  id: z.string(),
  mailbox: z.string(),
  provider: z.enum(['google', 'microsoft']),
  flow: z.enum(['browser', 'device']),
  state: z.enum(['pending', 'signed_in', 'failed', 'expired', 'cancelled']),
  url: nullableText,
  redirectUri: nullableText,
  userCode: nullableText,
  verificationUri: nullableText,
  verificationUriComplete: nullableText,
  expiresAt: dateTimeSchema,
  account: nullableText,
  error: nullableText,
});
export type MailboxSignIn = z.infer<typeof mailboxSignInSchema>;

const port = z.number().int().min(1).max(65535);

export const addMailboxBodySchema = z.object({
  name: z.string().regex(/^[A-Za-z0-9][\w.-]{0,63}$/, 'letters, digits, ".", "_" and "-" (up to 64)'),
  provider: z.enum(['icloud', 'gmail', 'outlook', 'fastmail', 'custom']).default('custom'),
  address: z.email(),
  username: z.string().min(1).max(320).optional(),
  password: z.string().min(1).max(1000).optional(),
  oauth: z
    .object({
      provider: z.enum(['google', 'microsoft']),
      clientId: z.string().min(1).max(512).optional(),
      tenant: z.string().min(1).max(200).optional(),
      clientSecret: z.string().min(1).max(1000).optional(),
    })
    .optional(),
  imapHost: z.string().min(1).max(253).optional(),
  imapPort: port.optional(),
  smtpHost: z.string().min(1).max(253).optional(),
  smtpPort: port.optional(),
  folders: z.array(z.string().min(1).max(200)).max(50).optional(),
  verify: z.boolean().default(true),
});
export type AddMailboxBody = z.infer<typeof addMailboxBodySchema>;
