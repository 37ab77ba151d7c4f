import { z } from 'zod';
import { dateTimeSchema, idSchema, nonNegativeNumber, okReplySchema, trimmedText, webUrlSchema } from '../records/common';
import {
  approverScopeSchema,
  demoAllowanceSchema,
  demoCodeSchema,
  demoProxySchema,
  demoStatusSchema,
  demoWorkerSchema,
  guestInviteSchema,
  guestRepoSchema,
  guestSchema,
  meSchema,
  sharingSchema,
} from '../records/sharing';
import { idParams, op } from './operation';

// Guests and approvers, the owner's busy toggle, a guest's own side, and demo codes.

const wholeCount = z.number().int().min(0).max(Number.MAX_SAFE_INTEGER);
const quotaInput = z
  .object({
    gpuHoursPerDay: nonNegativeNumber,
    tasksPerDay: wholeCount,
    concurrentTasks: wholeCount,
    maxTaskMinutes: wholeCount,
    usdPerDay: nonNegativeNumber,
    repoMaxMb: nonNegativeNumber.nullable(),
    diskMaxMb: nonNegativeNumber.nullable(),
  })
  .partial();
const codeBody = z.object({
  code: z.string().trim().min(1).max(4000).regex(/^[^\r\n]+$/, 'The code is one line'),
});
const guestClaudeSchema = z.object({
  loggedIn: z.boolean(),
  ownLoginAt: dateTimeSchema.nullable(),
  loginInProgress: z.boolean(),
  mode: z.string(),
});
const nameParams = z.object({ name: idSchema });
const demoName = z
  .string()
  .regex(/^[a-z0-9][a-z0-9._-]{0,39}$/, 'Use 1–40 lowercase letters, digits, ".", "_" or "-"');
const hostName = z.string().trim().min(3).max(253);
const usdPerDay = z.number().min(0).max(1000);

export const sharingOperations = {
  listGuests: op({
    method: 'GET',
    path: '/guests',
    summary: 'Guests with their usage, queue place, GPU time and spend, and the queue state',
    response: z.object({ guests: z.array(guestSchema), sharing: sharingSchema }),
  }),
  createGuest: op({
    method: 'POST',
    path: '/guests',
    summary: 'Invites a guest (or an approver): a one-time link and QR code',
    body: z
      .object({
        name: trimmedText(64),
        role: z.enum(['guest', 'approver']).default('guest'),
        quotas: quotaInput.optional(),
        approverScope: approverScopeSchema.optional(),
      })
      .refine(
        (b) =>
          b.role !== 'approver' ||
          (b.approverScope !== undefined && b.approverScope.repos.length > 0 && b.approverScope.actions.length > 0),
        { message: 'an approver needs approverScope (repos and actions)', path: ['approverScope'] },
      )
      .refine((b) => b.role === 'approver' || b.approverScope === undefined, {
        message: 'approverScope is for approvers only',
        path: ['approverScope'],
      }),
    response: guestInviteSchema,
  }),
  getGuest: op({ method: 'GET', path: '/guests/:id', summary: 'One guest', params: idParams, response: guestSchema }),
  inviteGuest: op({
    method: 'POST',
    path: '/guests/:id/invite',
    summary: "A new one-time invite for an existing guest's next device",
    params: idParams,
    response: guestInviteSchema,
  }),
  updateGuest: op({
    method: 'PUT',
    path: '/guests/:id',
    summary: "Changes a guest's quotas",
    params: idParams,
    body: z.object({ quotas: quotaInput }),
    response: guestSchema,
  }),
  pauseGuest: op({
    method: 'POST',
    path: '/guests/:id/pause',
    summary: 'Pauses a guest now: their running tasks checkpoint and nothing of theirs starts',
    params: idParams,
    response: guestSchema,
  }),
  resumeGuest: op({
    method: 'POST',
    path: '/guests/:id/resume',
    summary: 'Resumes a paused guest',
    params: idParams,
    response: guestSchema,
  }),
  revokeGuest: op({
    method: 'POST',
    path: '/guests/:id/revoke',
    summary: 'Revokes a guest now: devices cut off, tasks cancelled',
    params: idParams,
    response: guestSchema,
  }),
  wipeGuest: op({
    method: 'POST',
    path: '/guests/:id/wipe',
    summary: 'Revokes a guest and deletes their projects, secrets and task content',
    params: idParams,
    response: guestSchema,
  }),
  setGuestClaude: op({
    method: 'PUT',
    path: '/guests/:id/claude',
    summary: "Lets a guest use your Claude subscription, or stops it; switching on needs the guest's name typed",
    params: idParams,
    body: z.object({ useOwnerSubscription: z.boolean(), confirmName: z.string().max(64).optional() }),
    response: guestSchema,
  }),
  getSharing: op({
    method: 'GET',
    path: '/sharing',
    summary: 'The two-level queue: guest hours, idle threshold, busy toggle',
    response: sharingSchema,
  }),
  setBusy: op({
    method: 'PUT',
    path: '/sharing/busy',
    summary: "The owner's busy toggle: no guest work while on; running guest tasks checkpoint",
    body: z.object({ busy: z.boolean(), minutes: z.number().int().min(1).max(1440).optional() }),
    response: sharingSchema,
  }),
  getMe: op({
    method: 'GET',
    path: '/me',
    summary: 'Who the caller acts for; a guest also sees their quotas, usage and queue place',
    response: meSchema,
  }),
  listGuestRepos: op({
    method: 'GET',
    path: '/guest/repos',
    summary: "A guest's own projects",
    response: z.object({ repos: z.array(guestRepoSchema) }),
  }),
  addGuestRepo: op({
    method: 'POST',
    path: '/guest/repos',
    summary: 'A guest adds a project: cloned over HTTPS from a host the owner allows',
    body: z.object({
      name: z.string().regex(/^[a-z0-9][a-z0-9_-]{0,39}$/, 'lowercase letters, digits, "_" and "-" (40 at most)'),
      url: webUrlSchema.max(500),
      token: z.string().min(1).max(1000).optional(),
    }),
    response: guestRepoSchema,
  }),
  removeGuestRepo: op({
    method: 'DELETE',
    path: '/guest/repos/:name',
    summary: "Removes a guest's project and its clone",
    params: nameParams,
    response: okReplySchema,
  }),
  getGuestClaude: op({
    method: 'GET',
    path: '/guest/claude',
    summary: "A guest's own Claude login and what their Claude steps use",
    response: guestClaudeSchema,
  }),
  startGuestClaudeLogin: op({
    method: 'POST',
    path: '/guest/claude/login',
    summary: 'Starts Claude Code’s own login on the guest’s login volume and returns the sign-in URL it prints',
    response: z.object({ id: z.string(), url: z.string(), expiresAt: dateTimeSchema }),
  }),
  submitGuestClaudeCode: op({
    method: 'POST',
    path: '/guest/claude/login/:id/code',
    summary: 'Passes the code from the sign-in page to the waiting login; never stored or logged',
    params: idParams,
    body: codeBody,
    response: guestClaudeSchema,
  }),
  logoutGuestClaude: op({
    method: 'DELETE',
    path: '/guest/claude',
    summary: "Logs the guest's own Claude out (and stops a login in progress)",
    response: guestClaudeSchema,
  }),
  updateGuestRepo: op({
    method: 'POST',
    path: '/guest/repos/:name/update',
    summary: "Fetches a guest's project from its remote and fast-forwards it, within the size caps",
    params: nameParams,
    response: guestRepoSchema,
  }),
  listGuestSecrets: op({
    method: 'GET',
    path: '/guest/secrets',
    summary: "Names of a guest's own secrets; values never come out",
    response: z.object({ secrets: z.array(z.object({ name: z.string(), updatedAt: dateTimeSchema })) }),
  }),
  setGuestSecret: op({
    method: 'PUT',
    path: '/guest/secrets/:name',
    summary: "Stores a secret in the guest's own vault namespace",
    params: nameParams,
    body: z.object({ value: z.string().min(1).max(10_000) }),
    response: z.object({ name: z.string(), updatedAt: dateTimeSchema }),
  }),
  deleteGuestSecret: op({
    method: 'DELETE',
    path: '/guest/secrets/:name',
    summary: "Deletes a secret from the guest's own vault namespace",
    params: nameParams,
    response: okReplySchema,
  }),
  getDemoProxy: op({
    method: 'GET',
    path: '/demo/proxy',
    summary: 'Whether this Supervisor runs the demo proxy, where, and why not',
    response: z.object({
      available: z.boolean(),
      reason: z.string().nullable(),
      listen: z.string().nullable(),
      url: z.string().nullable(),
      workerUrl: z.string().nullable().optional(),
    }),
  }),
  listDemoCodes: op({
    method: 'GET',
    path: '/demo/codes',
    summary: 'Demo codes with their limits and today’s use, revoked ones included',
    response: z.object({ codes: z.array(demoCodeSchema) }),
  }),
  createDemoCode: op({
    method: 'POST',
    path: '/demo/codes',
    summary: 'A demo code for a tester; shown once, kept only as a hash',
    body: z.object({
      name: demoName,
      expiresInHours: z.number().int().min(1).max(2160).default(168),
      models: z.array(z.string().min(1).max(256)).max(32).default(['local']),
      claudeUsdPerDay: usdPerDay.nullable().optional(),
      paidUsdPerDay: usdPerDay.optional(),
      prices: z
        .record(z.string(), z.object({ inputUsdPerMtok: nonNegativeNumber, outputUsdPerMtok: nonNegativeNumber }))
        .optional(),
      phone: z.boolean().optional(),
      tokensPerDay: z.number().int().min(1000).max(1_000_000_000).default(2_000_000),
      maxConcurrent: z.number().int().min(1).max(8).default(1),
    }),
    response: z.object({
      code: demoCodeSchema,
      secret: z.string(),
      combined: z.string().nullable(),
      skipped: z.array(z.object({ model: z.string(), reason: z.string() })).optional(),
      workerUrl: z.string().nullable().optional(),
      warnings: z.array(z.string()).optional(),
    }),
  }),
  revokeDemoCode: op({
    method: 'DELETE',
    path: '/demo/codes/:name',
    summary: 'Revokes a demo code: refused from the next request on, in-flight ones cut',
    params: nameParams,
    response: demoCodeSchema,
  }),
  demoCodeUsage: op({
    method: 'GET',
    path: '/demo/codes/:name/usage',
    summary: 'A demo code’s use per day, most recent first',
    params: nameParams,
    response: z.object({
      name: z.string(),
      days: z.array(
        z.object({
          day: z.string(),
          requests: z.number().int().min(0),
          refused: z.number().int().min(0),
          inputTokens: z.number().int().min(0),
          outputTokens: z.number().int().min(0),
          claudeUsd: z.number().min(0),
          paidUsd: z.number().min(0).optional(),
        }),
      ),
    }),
  }),
  getDemoWorker: op({
    method: 'GET',
    path: '/demo/worker',
    summary: 'The activation Worker: where it is and whether it has heard the latest',
    response: demoWorkerSchema,
  }),
  deployDemoWorker: op({
    method: 'POST',
    path: '/demo/worker',
    summary: 'Uploads the activation Worker and its secrets; runs again safely',
    body: z.strictObject({
      zone: hostName,
      name: z
        .string()
        .regex(/^[a-z0-9][a-z0-9-]{0,62}$/, 'Use lowercase letters, digits and "-"')
        .default('vantrel-activate'),
      maxTunnels: z.number().int().min(1).max(1000).default(25),
    }),
    response: demoWorkerSchema,
  }),
  teardownDemoWorker: op({
    method: 'DELETE',
    path: '/demo/worker',
    summary: 'Removes every tunnel the Worker made, then the Worker and its storage',
    response: demoWorkerSchema,
  }),
  getDemoTunnel: op({
    method: 'GET',
    path: '/demo/tunnel',
    summary: 'The demo tunnel: its names and whether cloudflared runs',
    response: demoProxySchema,
  }),
  setupDemoTunnel: op({
    method: 'POST',
    path: '/demo/tunnel',
    summary:
      'Creates or reuses the Cloudflare tunnel, its ingress and DNS records, and starts cloudflared',
    body: z
      .strictObject({
        domain: hostName.optional(),
        proxyHost: hostName.optional(),
        relayHost: hostName.optional(),
        token: z.string().trim().min(10).max(512).optional(),
      })
      .refine((b) => b.domain !== undefined || (b.proxyHost !== undefined && b.relayHost !== undefined), {
        message: 'Give a domain, or both hostnames.',
      }),
    response: demoProxySchema,
  }),
  teardownDemoTunnel: op({
    method: 'DELETE',
    path: '/demo/tunnel',
    summary: 'Stops cloudflared and removes the tunnel and its DNS records',
    response: demoProxySchema,
  }),
  joinDemo: op({
    method: 'POST',
    path: '/demo/join',
    summary:
      'Tester side: checks a demo code with a test call, then adds the demo endpoint and picks roles',
    body: z.union([
      z.strictObject({ combined: z.string().trim().min(1).max(4000) }),
      z.strictObject({ url: webUrlSchema.max(2000), code: z.string().trim().min(1).max(1000) }),
    ]),
    response: z.object({
      allowance: demoAllowanceSchema.nullable(),
      endpoint: z.string().nullable(),
      roles: z.unknown(),
      claudeAccount: z.string().nullable(),
      phoneUrl: z.string().nullable().optional(),
      warnings: z.array(z.string()),
      restartRequired: z.boolean(),
    }),
  }),
  demoStatus: op({
    method: 'GET',
    path: '/demo/status',
    summary: 'Tester side: whether this Vantrel uses a demo code, what is left and until when',
    response: demoStatusSchema,
  }),
} as const;

