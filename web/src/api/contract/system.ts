import { z } from 'zod';
import { auditEntrySchema, aboutSchema, egressEntrySchema, healthSchema, imageStatusSchema,
  killSwitchSchema, networkCheckSchema, scheduleSchema, systemCheckSchema } from '../records/system';
import { countSchema, dateTimeSchema, okReplySchema, secretNameSchema } from '../records/common';
import { settingsReplySchema, settingsValuesSchema } from '../records/settings';
import { op, pageQuery, queryBool, queryInt } from './operation';

const secretParams = z.object({ name: secretNameSchema });
const sourceText = z.string().min(1).max(4096);
const ms = z.number().min(0);

export const systemOperations = {
  health: op({
    method: 'GET',
    path: '/health',
    summary: 'Liveness and version',
    response: healthSchema,
  }),
  about: op({
    method: 'GET',
    path: '/about',
    summary:
      'The Supervisor version, its build (commit, date), Node, platform and the loaded image release',
    response: aboutSchema,
  }),
  networkCheck: op({
    method: 'POST',
    path: '/network/check',
    summary:
      'Checks the way to Vantrel\'s downloads site step by step (DNS, TCP, TLS, the image release, the app feed) and reports the proxy, Node and certificate mode',
    response: networkCheckSchema,
  }),
  speed: op({
    method: 'GET',
    path: '/speed',
    summary:
      'How fast the Supervisor answers: its event-loop delay, the slowest routes lately, and each project\'s last index build and a timed git status',
    response: z.object({
      start: z
        .object({
          engineLoadMs: ms,
          toListeningMs: ms,
          toReadyMs: ms,
          slowest: z.unknown(),
          background: z.unknown(),
        })
        .optional(),
      eventLoop: z.object({ p50Ms: ms, p99Ms: ms, maxMs: ms, seconds: ms }),
      routes: z.array(
        z.object({ route: z.string(), count: countSchema, p50Ms: ms, p95Ms: ms, maxMs: ms }),
      ),
      projects: z.array(z.object({ repo: z.string(), index: z.unknown(), gitStatus: z.unknown() })),
    }),
  }),
  listEgress: op({
    method: 'GET',
    path: '/egress',
    summary: 'Egress proxy decisions, oldest first',
    query: z.object({
      taskId: z.string().optional(),
      denied: queryBool.optional(),
      limit: queryInt(1, 1000).optional(),
    }),
    response: z.object({ entries: z.array(egressEntrySchema) }),
  }),
  listSecrets: op({
    method: 'GET',
    path: '/secrets',
    summary: 'Secret names in the vault (values are never returned)',
    response: z.object({ secrets: z.array(z.object({ name: z.string(), updatedAt: dateTimeSchema })) }),
  }),
  setSecret: op({
    method: 'PUT',
    path: '/secrets/:name',
    summary: 'Create or replace a secret',
    params: secretParams,
    body: z.object({ value: z.string().min(1).max(65_536) }),
    response: z.object({ name: z.string(), updatedAt: dateTimeSchema }),
  }),
  deleteSecret: op({
    method: 'DELETE',
    path: '/secrets/:name',
    summary: 'Delete a secret',
    params: secretParams,
    response: okReplySchema,
  }),
  restartSupervisor: op({
    method: 'POST',
    path: '/system/restart',
    summary: 'Restarts the Supervisor to apply saved settings (when it runs under vantrel serve)',
    response: z.object({ restarting: z.literal(true) }),
  }),
  checkImageRelease: op({
    method: 'GET',
    path: '/images/release',
    summary:
      'Reads an image release and checks its signature against [updates] image_key; loads nothing',
    query: z.object({ source: sourceText.optional() }),
    response: z.object({
      version: z.string(),
      images: z.array(z.object({ ref: z.string(), platform: z.string(), size: countSchema })),
    }),
  }),
  updateImages: op({
    method: 'POST',
    path: '/images/update',
    summary:
      'Starts loading a signed image release for this machine (or joins the download under way) and answers at once with the image status; follow it with GET /images/status.',
    body: z.strictObject({ source: sourceText.optional() }),
    response: imageStatusSchema,
  }),
  imageStatus: op({
    method: 'GET',
    path: '/images/status',
    summary:
      'Whether the sandbox and Gateway images are present and how their automatic download is going',
    response: imageStatusSchema,
  }),
  setAutoImages: op({
    method: 'POST',
    path: '/images/auto',
    summary:
      'Turns the automatic download of missing or outdated images on or off; turning it on starts it at once',
    body: z.strictObject({ enabled: z.boolean() }),
    response: imageStatusSchema,
  }),
  listSchedules: op({
    method: 'GET',
    path: '/schedules',
    summary: 'Configured schedules, their next and last runs',
    response: z.object({ schedules: z.array(scheduleSchema) }),
  }),
  getKillSwitch: op({
    method: 'GET',
    path: '/killswitch',
    summary: 'Whether the kill switch is engaged',
    response: killSwitchSchema,
  }),
  engageKillSwitch: op({
    method: 'POST',
    path: '/killswitch',
    summary:
      'Stops every task and cuts sandbox networking within seconds, and answers once that is done; removing what stopped goes on after (removing).',
    response: killSwitchSchema,
  }),
  releaseKillSwitch: op({
    method: 'DELETE',
    path: '/killswitch',
    summary:
      'Releases the kill switch; tasks may run again. Waits for removal to finish, and answers 409 if it does not soon',
    response: killSwitchSchema,
  }),
  getAudit: op({
    method: 'GET',
    path: '/audit',
    summary: 'The hash-chained audit log after since, oldest first',
    query: pageQuery,
    response: z.object({ entries: z.array(auditEntrySchema) }),
  }),
  getSettings: op({
    method: 'GET',
    path: '/settings',
    summary: 'The settings the app edits, as running and as saved',
    response: settingsReplySchema,
  }),
  saveSettings: op({
    method: 'PUT',
    path: '/settings',
    summary: 'Saves settings (merged into what was saved); they apply when the Supervisor restarts',
    body: settingsValuesSchema,
    response: settingsReplySchema,
  }),
  systemChecks: op({
    method: 'GET',
    path: '/system/checks',
    summary: 'Sandbox, images, Gateway, endpoints, Claude, integrations and disk',
    response: z.object({ checks: z.array(systemCheckSchema), checkedAt: dateTimeSchema }),
  }),
  enableWsl2: op({
    method: 'POST',
    path: '/system/wsl/enable',
    summary:
      'Windows: starts wsl --install --no-distribution behind one administrator prompt; local token only',
    response: z.object({ started: z.boolean(), detail: z.string() }),
  }),
} as const;
