import { z } from 'zod';
import { approvalActionSchema } from '../records/approval';
import { idSchema } from '../records/common';
import { coordinatorSchema, deviceSchema, pairingSchema, relayModeSchema, relaySchema, watchInboxSchema } from '../records/devices';
import { systemCheckSchema } from '../records/system';
import { taskSchema } from '../records/task';
import { idParams, op, queryInt } from './operation';

// Paired phones, the phone path, coordinator tokens and the watch.

const nameParams = z.object({ name: idSchema });

export const devicesOperations = {
  listDevices: op({
    method: 'GET',
    path: '/devices',
    summary: 'Paired phones, revoked ones included',
    response: z.object({ devices: z.array(deviceSchema) }),
  }),
  revokeDevice: op({
    method: 'DELETE',
    path: '/devices/:id',
    summary: 'Revokes a paired phone: its messages are refused from now on',
    params: idParams,
    response: deviceSchema,
  }),
  listCoordinators: op({
    method: 'GET',
    path: '/coordinators',
    summary: 'Coordinator tokens and their scopes, revoked ones included',
    response: z.object({ coordinators: z.array(coordinatorSchema) }),
  }),
  createCoordinator: op({
    method: 'POST',
    path: '/coordinators',
    summary: 'A coordinator token: create, read and steer tasks, and decide only the listed actions.',
    body: z.object({
      name: z
        .string()
        .regex(/^[a-z0-9][a-z0-9._-]{0,39}$/, 'Use 1–40 lowercase letters, digits, ".", "_" or "-"'),
      allow: z.array(approvalActionSchema).max(16).default([]),
      repos: z.array(z.string().min(1)).max(64).default([]),
    }),
    response: z.object({ coordinator: coordinatorSchema, token: z.string() }),
  }),
  revokeCoordinator: op({
    method: 'DELETE',
    path: '/coordinators/:name',
    summary: 'Revokes a coordinator token: refused from now on',
    params: nameParams,
    response: coordinatorSchema,
  }),
  createPairing: op({
    method: 'POST',
    path: '/pairing',
    summary: 'A one-time pairing URI for the QR code: single use, 10 minutes',
    response: pairingSchema,
  }),
  getRelay: op({
    method: 'GET',
    path: '/relay',
    summary: 'The phone path this Supervisor runs: mode, the URL phones use, the listener',
    response: relaySchema,
  }),
  setRelay: op({
    method: 'PUT',
    path: '/relay',
    summary: 'Writes the phone path to [relay] in config.toml; applies after a restart',
    body: z.object({
      mode: relayModeSchema,
      url: z.string().max(512).optional(),
      bind: z.string().max(64).optional(),
    }),
    response: z.object({
      restartRequired: z.boolean(),
      warnings: z.array(z.string()),
      setup: z.array(z.string()),
    }),
  }),
  checkRelay: op({
    method: 'POST',
    path: '/relay/check',
    summary: 'Whether the chosen phone path works, as vantrel doctor shows it',
    response: z.object({ checks: z.array(systemCheckSchema) }),
  }),
  createWatchPairing: op({
    method: 'POST',
    path: '/pairing/watch',
    summary:
      "A one-time pairing URI for the owner's Apple Watch, made on the owner's phone and handed to the watch over WatchConnectivity",
    response: pairingSchema,
  }),
  watchInbox: op({
    method: 'GET',
    path: '/watch/inbox',
    summary: 'The watch glance: approvals and questions with their titles, counts, Stop all and Pause all',
    query: z.object({ limit: queryInt(1, 50).default(20) }),
    response: watchInboxSchema,
  }),
  listWatchPlaybooks: op({
    method: 'GET',
    path: '/watch/playbooks',
    summary: 'Playbook runs saved for the watch in config.toml [[watch.playbooks]]',
    response: z.object({
      playbooks: z.array(
        z.object({
          name: z.string(),
          label: z.string(),
          playbook: z.string(),
          repo: z.string(),
          inputs: z.record(z.string(), z.string()),
        }),
      ),
    }),
  }),
  runWatchPlaybook: op({
    method: 'POST',
    path: '/watch/playbooks/:name/run',
    summary: 'Starts a saved playbook run as a new task',
    params: nameParams,
    response: taskSchema,
  }),
} as const;
