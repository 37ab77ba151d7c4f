import { z } from 'zod';
import {
  countSchema,
  dateTimeSchema,
  nullableText,
  sha256Schema,
} from './common';
import { approvalSchema } from './approval';
import { taskStateSchema } from './task';

export const taskFileSchema = z.object({
  path: z.string(),
  origin: z.enum(['delivered', 'changed']),
  status: z.enum(['added', 'modified', 'deleted', 'renamed']).nullable(),
  renamedFrom: nullableText,
  artifactId: nullableText,
  mediaType: z.string(),
  size: countSchema,
  description: nullableText,
  version: countSchema,
  versions: countSchema,
  updatedAt: dateTimeSchema,
  note: nullableText,
});
export const taskFilesSchema = z.object({ files: z.array(taskFileSchema) });
export type TaskFiles = z.infer<typeof taskFilesSchema>;

export const fileVersionSchema = z.object({
  version: countSchema,
  artifactId: z.string(),
  size: countSchema,
  sha256: sha256Schema,
  description: nullableText,
  createdAt: dateTimeSchema,
});
export type FileVersion = z.infer<typeof fileVersionSchema>;

export const copyFilesReplySchema = z.object({
  approval: approvalSchema.nullable(),
  overwrites: z.array(z.string()),
  copied: countSchema,
});
export type CopyFilesReply = z.infer<typeof copyFilesReplySchema>;

export const browserViewSchema = z.object({
  source: z.enum(['agent', 'preview']),
  seq: countSchema,
  active: z.boolean(),
  url: nullableText,
  title: nullableText,
  actions: z.array(z.object({ at: dateTimeSchema, text: z.string() })),
  frame: z
    .object({
      mediaType: z.literal('image/jpeg'),
      data: z.string(),
      width: countSchema,
      height: countSchema,
    })
    .nullable(),
  axe: z.unknown().nullable(),
  error: nullableText,
  waiting: nullableText.default(null),
  updatedAt: dateTimeSchema,
});
export type BrowserView = z.infer<typeof browserViewSchema>;

export const taskBrowserSchema = z.object({
  live: z.boolean(),
  agent: browserViewSchema.nullable(),
  preview: browserViewSchema.nullable(),
  ports: z.array(z.number().int()),
  error: nullableText,
});
export type TaskBrowser = z.infer<typeof taskBrowserSchema>;

export const terminalStateSchema = z.object({
  mode: z.enum(['read_only', 'writable']),
  reason: z.string(),
  sandbox: z.enum(['round', 'terminal']).nullable(),
  warning: z.string(),
});
export type TerminalState = z.infer<typeof terminalStateSchema>;

export const commandResultSchema = z.object({
  command: z.string(),
  exitCode: z.number().int(),
  output: z.string(),
  truncated: z.boolean(),
  timedOut: z.boolean(),
  sandbox: z.enum(['round', 'terminal']),
  note: nullableText,
});
export type CommandResult = z.infer<typeof commandResultSchema>;

export const liveDiffSchema = z.object({
  live: z.boolean(),
  diff: z.string(),
  at: dateTimeSchema,
  error: nullableText,
});
export type LiveDiff = z.infer<typeof liveDiffSchema>;

const remoteSchema = z.object({ remote: z.string(), url: z.string(), github: nullableText });

export const pushRequestSchema = z.object({
  approvalId: z.string(),
  state: z.enum(['asked', 'auto']),
  remote: z.string(),
  url: z.string(),
  localBranch: z.string(),
  branch: z.string(),
  commit: z.string(),
  remoteCommit: nullableText,
  commits: countSchema.nullable(),
  command: z.string(),
  summary: z.string(),
});
export type PushRequest = z.infer<typeof pushRequestSchema>;

export const lentFolderSchema = z.object({
  name: z.string(),
  path: z.string(),
  mode: z.enum(['ro', 'rw']),
  addedAt: dateTimeSchema,
  sandboxPath: z.string(),
});

export const projectAccessSchema = z.object({
  repo: z.string(),
  push: z.object({
    rule: z.enum(['ask', 'auto', 'off']),
    projectRule: z.enum(['ask', 'auto', 'off']).nullable(),
    what: z.enum(['merged', 'branch']),
    remote: remoteSchema.nullable(),
    hosted: z.boolean(),
  }),
  sites: z.array(z.string()),
  configuredSites: z.array(z.string()),
  folders: z.array(lentFolderSchema),
});
export type ProjectAccess = z.infer<typeof projectAccessSchema>;

export const inboxDismissalsSchema = z.object({
  dismissals: z.array(
    z.object({
      key: z.string(),
      approvalId: nullableText,
      taskId: z.string(),
      state: taskStateSchema.nullable(),
      dismissedAt: dateTimeSchema,
      by: z.string(),
    }),
  ),
});
export type InboxDismissals = z.infer<typeof inboxDismissalsSchema>;

export const folderChangesSchema = z.object({
  folder: z.string(),
  changes: z.array(
    z.object({
      path: z.string(),
      status: z.enum(['added', 'modified', 'deleted']),
      bytes: countSchema,
    }),
  ),
  diff: z.string(),
});
export type FolderChanges = z.infer<typeof folderChangesSchema>;
