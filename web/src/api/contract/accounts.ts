import { z } from 'zod';
import {
  browserLoginSchema,
  claudeAccountsSchema,
  codexConfigSchema,
  codexLoginProgressSchema,
  codexLoginSchema,
  codexStatusSchema,
  detectedEndpointSchema,
  loginDiagnosticsSchema,
  loginSandboxSchema,
} from '../records/accounts';
import { idSchema, okReplySchema, secretNameSchema, taskRoleSchema, webUrlSchema } from '../records/common';
import {
  claudeConfigSchema,
  claudeStatusSchema,
  endpointSchema,
  endpointStyleSchema,
  modelPullSchema,
  qualificationSchema,
} from '../records/models';
import {
  claudeAccountSchema,
  claudeEffortSchema,
  claudeModelIdSchema,
  claudePoolSchema,
  codexEffortSchema,
  codexModelIdSchema,
} from '../records/settings';
import { idParams, ids, op } from './operation';

// The Claude and Codex accounts, their sign-ins, and adding or checking endpoints.

const accountParams = z.object({ name: idSchema });
const codeBody = z.object({
  code: z.string().trim().min(1).max(4000).regex(/^[^\r\n]+$/, 'The code is one line'),
});
const keyBody = z.object({
  key: z
    .string()
    .trim()
    .min(8)
    .max(1000)
    .regex(/^\S+$/, 'An API key has no spaces or line breaks'),
});
const endpointAuth = z.union([
  z.literal('none'),
  z.strictObject({ vault: secretNameSchema }),
  z.strictObject({ env: z.string().regex(/^[A-Za-z_][A-Za-z0-9_]*$/, 'an environment variable name') }),
]);
const modelName = z.string().min(1).max(256);
const endpointParams = z.object({ name: idSchema });
const limitMs = z.number().int().min(1000).max(86_400_000);

export const accountsOperations = {
  startClaudeLogin: op({
    method: 'POST',
    path: '/claude/login',
    summary: 'Open a sandbox for logging in to Claude',
    response: loginSandboxSchema,
  }),
  finishClaudeLogin: op({
    method: 'DELETE',
    path: '/claude/login/:id',
    summary: 'Remove a login sandbox, or stop a browser login; the login stays in its volume',
    params: idParams,
    response: okReplySchema,
  }),
  claudeLogout: op({
    method: 'POST',
    path: '/claude/logout',
    summary: 'Log out of Claude (removes the login from its volume)',
    response: claudeStatusSchema,
  }),
  saveClaude: op({
    method: 'PUT',
    path: '/claude',
    summary: 'Saves the Claude mode, model or effort to settings.json; restart applies them at once',
    body: z
      .strictObject({
        mode: z.enum(['off', 'subscription', 'api_key']),
        model: claudeModelIdSchema,
        effort: claudeEffortSchema.nullable(),
        restart: z.boolean(),
      })
      .partial(),
    response: claudeConfigSchema,
  }),
  startClaudeBrowserLogin: op({
    method: 'POST',
    path: '/claude/login/browser',
    summary: 'Starts Claude Code’s own login on the login volume and returns the sign-in URL it prints',
    response: browserLoginSchema,
  }),
  submitClaudeCode: op({
    method: 'POST',
    path: '/claude/login/:id/code',
    summary: 'Passes the code from the sign-in page to the waiting login; never stored or logged',
    params: idParams,
    body: codeBody,
    response: claudeStatusSchema,
  }),
  setClaudeApiKey: op({
    method: 'PUT',
    path: '/claude/api-key',
    summary: 'Stores or replaces the Anthropic API key in the vault; it never comes back out',
    body: keyBody,
    response: claudeConfigSchema,
  }),
  deleteClaudeApiKey: op({
    method: 'DELETE',
    path: '/claude/api-key',
    summary: 'Removes the Anthropic API key from the vault (refused while API-key mode needs it)',
    response: claudeConfigSchema,
  }),
  getCodex: op({
    method: 'GET',
    path: '/codex',
    summary: 'Codex mode, model and effort, now and at the next start',
    response: codexConfigSchema,
  }),
  saveCodex: op({
    method: 'PUT',
    path: '/codex',
    summary: 'Saves the Codex mode, model or effort to settings.json; restart applies them at once',
    body: z
      .strictObject({
        mode: z.enum(['off', 'subscription']),
        model: codexModelIdSchema.nullable(),
        effort: codexEffortSchema.nullable(),
        restart: z.boolean(),
      })
      .partial(),
    response: codexConfigSchema,
  }),
  codexStatus: op({
    method: 'GET',
    path: '/codex/status',
    summary: 'Codex mode and ChatGPT sign-in, as a task sandbox sees it',
    response: codexStatusSchema,
  }),
  startCodexLogin: op({
    method: 'POST',
    path: '/codex/login',
    summary: 'Starts Codex’s own device-code sign-in on the login volume; returns the page and one-time code it prints',
    response: codexLoginSchema,
  }),
  codexLoginProgress: op({
    method: 'GET',
    path: '/codex/login/:id',
    summary: 'Whether a Codex sign-in is still waiting, has succeeded or has failed',
    params: idParams,
    response: codexLoginProgressSchema,
  }),
  cancelCodexLogin: op({
    method: 'DELETE',
    path: '/codex/login/:id',
    summary: 'Stops a Codex sign-in in progress; a finished login stays in its volume',
    params: idParams,
    response: okReplySchema,
  }),
  codexLogout: op({
    method: 'POST',
    path: '/codex/logout',
    summary: 'Signs Codex out (removes the login from its volume)',
    response: codexStatusSchema,
  }),
  getClaudeAccounts: op({
    method: 'GET',
    path: '/claude/accounts',
    summary: 'Every Claude account, its usage window and running steps, and the pool strategy',
    response: claudeAccountsSchema,
  }),
  saveClaudeAccounts: op({
    method: 'PUT',
    path: '/claude/accounts',
    summary: 'Saves the further Claude accounts and the pool strategy to settings.json; restart applies them',
    body: z
      .strictObject({
        pool: claudePoolSchema,
        accounts: z.array(claudeAccountSchema).max(32),
        restart: z.boolean(),
      })
      .partial(),
    response: claudeAccountsSchema,
  }),
  claudeAccountStatus: op({
    method: 'GET',
    path: '/claude/accounts/:name/status',
    summary: 'An account’s login, as a task sandbox sees it',
    params: accountParams,
    response: claudeStatusSchema,
  }),
  startClaudeAccountLogin: op({
    method: 'POST',
    path: '/claude/accounts/:name/login/browser',
    summary: 'Starts Claude Code’s own login on the account’s login volume',
    params: accountParams,
    response: browserLoginSchema,
  }),
  submitClaudeAccountCode: op({
    method: 'POST',
    path: '/claude/accounts/:name/login/:id/code',
    summary: 'Passes the sign-in code to the account’s waiting login; never stored or logged',
    params: ids('name', 'id'),
    body: codeBody,
    response: claudeStatusSchema,
  }),
  claudeAccountLoginDiagnostics: op({
    method: 'GET',
    path: '/claude/accounts/:name/login/diagnostics',
    summary:
      'Where an account’s login lives and its recent sign-in steps, redacted, for a support report (no sandbox runs)',
    params: accountParams,
    response: loginDiagnosticsSchema,
  }),
  claudeAccountLogout: op({
    method: 'POST',
    path: '/claude/accounts/:name/logout',
    summary: 'Logs the account out (removes the login from its volume)',
    params: accountParams,
    response: claudeStatusSchema,
  }),
  setClaudeAccountApiKey: op({
    method: 'PUT',
    path: '/claude/accounts/:name/api-key',
    summary: 'Stores or replaces an account’s Anthropic API key in the vault; it never comes back out',
    params: accountParams,
    body: keyBody,
    response: claudeAccountsSchema,
  }),
  deleteClaudeAccountApiKey: op({
    method: 'DELETE',
    path: '/claude/accounts/:name/api-key',
    summary: 'Removes an account’s API key from the vault (refused while the account uses it)',
    params: accountParams,
    response: claudeAccountsSchema,
  }),
  listModelPulls: op({
    method: 'GET',
    path: '/model-pulls',
    summary: 'Model downloads in progress and recent ones',
    response: z.object({ pulls: z.array(modelPullSchema) }),
  }),
  testClaude: op({
    method: 'POST',
    path: '/claude/test',
    summary: 'One cheap Claude call with the current access, so setup can confirm it works',
    response: z.object({ ok: z.boolean(), detail: z.string() }),
  }),
  detectEndpoints: op({
    method: 'GET',
    path: '/endpoints/detect',
    summary: "Model servers answering on this machine's loopback, with their models",
    response: z.object({ endpoints: z.array(detectedEndpointSchema) }),
  }),
  probeEndpoint: op({
    method: 'POST',
    path: '/endpoints/probe',
    summary: 'What a pasted URL serves: server type and models, before adding it',
    body: z.object({ url: webUrlSchema, auth: endpointAuth.optional() }),
    response: z.object({
      ok: z.boolean(),
      error: z.string().nullable(),
      endpoint: detectedEndpointSchema.nullable(),
    }),
  }),
  addEndpoint: op({
    method: 'POST',
    path: '/endpoints',
    summary:
      'Appends an [[endpoints]] block to config.toml (comments kept), uses it now and self-tests its models',
    body: z.object({
      name: z.string().max(64).regex(/^[A-Za-z0-9._-]+$/, 'letters, digits, ".", "_" and "-" only'),
      url: webUrlSchema,
      style: endpointStyleSchema.default('openai-chat'),
      auth: endpointAuth.optional(),
      models: z.array(modelName).max(20).optional(),
      coder: modelName.optional(),
      coderFallback: z.array(modelName).max(8).optional(),
      messagesApi: z.boolean().optional(),
      roles: z.partialRecord(taskRoleSchema, modelName).optional(),
      maxConcurrency: z.number().int().min(1).max(256).optional(),
      timeoutMs: z.number().int().positive().max(3_600_000).optional(),
    }),
    response: z.object({
      endpoint: endpointSchema,
      appended: z.string(),
      coder: z.string().nullable(),
      roles: z.record(z.string(), z.string()).optional(),
      qualifications: z.array(qualificationSchema),
      warnings: z.array(z.string()),
      claudeCode: z.string().nullable().optional(),
      restartRequired: z.boolean(),
    }),
  }),
  removeEndpoint: op({
    method: 'DELETE',
    path: '/endpoints/:name',
    summary:
      'Comments its [[endpoints]] block out of config.toml (refused if a role or setting still uses it); applies on restart',
    params: endpointParams,
    response: z.object({ removed: z.string(), restartRequired: z.boolean() }),
  }),
  updateEndpointLimits: op({
    method: 'PUT',
    path: '/endpoints/:name/limits',
    summary:
      "Sets an endpoint's request limits in its [[endpoints]] block of config.toml and applies them to new requests now",
    params: endpointParams,
    body: z.object({
      idleTimeoutMs: limitMs.optional(),
      firstByteTimeoutMs: limitMs.optional(),
      timeoutMs: z.number().int().min(0).max(86_400_000).optional(),
      contextTokens: z.number().int().min(2000).max(10_000_000).nullable().optional(),
      selfHosted: z.boolean().nullable().optional(),
    }),
    response: endpointSchema,
  }),
  checkEndpoint: op({
    method: 'POST',
    path: '/endpoints/:name/check',
    summary: 'Health-checks one endpoint now and returns it with the result',
    params: endpointParams,
    response: endpointSchema,
  }),
} as const;
