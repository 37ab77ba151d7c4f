import { z } from 'zod';
import { countSchema, dateTimeSchema, nullableDateTime, nullableText } from './common';
import { apiKeySourceSchema, claudeModeSchema, endpointStyleSchema, usageWindowSchema } from './models';
import { serverKindSchema } from './routing-models';
import { claudeAccountSchema, claudeEffortSchema, claudePoolSchema } from './settings';

// The Claude and Codex accounts and their sign-in flows.

const lastErrorSchema = z.object({ at: dateTimeSchema, message: z.string() });

export const claudeAccountStateSchema = z.object({
  name: z.string(),
  endpoint: z.string(),
  mode: z.enum(['subscription', 'api_key']),
  model: z.string(),
  enabled: z.boolean(),
  headroomPercent: z.number(),
  status: z.enum(['active', 'pending', 'removed']),
  window: usageWindowSchema.nullable(),
  running: countSchema,
  pinnedBy: z.array(z.string()),
  apiKey: apiKeySourceSchema.nullable(),
  loginInProgress: z.boolean(),
  setting: claudeAccountSchema.optional(),
});
export type ClaudeAccountState = z.infer<typeof claudeAccountStateSchema>;

export const claudeAccountsSchema = z.object({
  pool: z.object({ current: claudePoolSchema, next: claudePoolSchema }),
  accounts: z.array(claudeAccountStateSchema),
  restartRequired: z.boolean(),
  canRestart: z.boolean(),
  effort: claudeEffortSchema.nullable(),
});
export type ClaudeAccounts = z.infer<typeof claudeAccountsSchema>;

const codexModeSchema = z.enum(['off', 'subscription']);

export const codexStatusSchema = z.object({
  mode: codexModeSchema,
  loggedIn: z.boolean(),
  authMethod: nullableText,
  lastLoginAt: nullableDateTime,
});
export type CodexStatus = z.infer<typeof codexStatusSchema>;

const codexSideSchema = z.object({ mode: codexModeSchema, model: nullableText, effort: nullableText });
export const codexConfigSchema = z.object({
  current: codexSideSchema,
  next: codexSideSchema,
  restartRequired: z.boolean(),
  canRestart: z.boolean(),
  loginInProgress: z.boolean(),
  preset: z.string(),
});
export type CodexConfig = z.infer<typeof codexConfigSchema>;

export const loginSandboxSchema = z.object({
  id: z.string(),
  attach: z.object({
    command: z.string(),
    args: z.array(z.string()),
    env: z.record(z.string(), z.string()),
  }),
  expiresAt: dateTimeSchema,
});
export type LoginSandbox = z.infer<typeof loginSandboxSchema>;

export const browserLoginSchema = z.object({ id: z.string(), url: z.string(), expiresAt: dateTimeSchema });
export type BrowserLogin = z.infer<typeof browserLoginSchema>;

export const codexLoginSchema = z.object({
  id: z.string(),
  url: z.string(),
  code: z.string(),
  expiresAt: dateTimeSchema,
});
export type CodexLogin = z.infer<typeof codexLoginSchema>;

export const codexLoginProgressSchema = z.object({
  state: z.enum(['waiting', 'succeeded', 'failed']),
  message: nullableText,
  status: codexStatusSchema.nullable(),
});
export type CodexLoginProgress = z.infer<typeof codexLoginProgressSchema>;

export const loginDiagnosticsSchema = z.object({
  account: z.string(),
  inRunningConfig: z.boolean(),
  inNextConfig: z.boolean(),
  mode: claudeModeSchema,
  platform: z.string(),
  arch: z.string(),
  backend: nullableText,
  volume: nullableText,
  loginInProgress: z.boolean(),
  lastError: lastErrorSchema.nullable(),
  log: z.array(
    z.object({ at: dateTimeSchema, loginId: z.string(), step: z.string(), detail: z.string().optional() }),
  ),
});
export type LoginDiagnostics = z.infer<typeof loginDiagnosticsSchema>;

export const detectedEndpointSchema = z.object({
  url: z.string(),
  style: endpointStyleSchema,
  kind: serverKindSchema,
  models: z.array(z.string()),
  loadedModels: z.array(z.string()).optional(),
  messagesApi: z.boolean().optional(),
});
export type DetectedEndpoint = z.infer<typeof detectedEndpointSchema>;
