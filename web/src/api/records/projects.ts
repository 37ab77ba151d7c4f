import { z } from 'zod';
import { countSchema, dateTimeSchema, nullableDateTime, nullableText } from './common';
import { taskModeSchema } from './task';

export const repoFileSchema = z.object({
  path: z.string(),
  size: countSchema,
  binary: z.boolean(),
  content: z.string(),
  truncated: z.boolean(),
});
export type RepoFile = z.infer<typeof repoFileSchema>;

const settingSourceSchema = z.enum(['user', 'project', 'local', 'managed']);
const ruleSchema = z.object({ rule: z.string(), source: settingSourceSchema });

export const claudeSetupSchema = z.object({
  repo: z.string(),
  safeMode: z.boolean(),
  permissions: z.object({
    allow: z.array(ruleSchema),
    ask: z.array(ruleSchema),
    deny: z.array(ruleSchema),
    defaultMode: nullableText,
  }),
  hooks: z.array(
    z.object({
      event: z.string(),
      matcher: nullableText,
      type: z.string(),
      detail: z.string(),
      source: settingSourceSchema,
    }),
  ),
  agents: z.array(
    z.object({
      name: z.string(),
      description: z.string(),
      scope: z.string(),
      model: nullableText,
      tools: z.array(z.string()).nullable(),
    }),
  ),
  skills: z.array(z.object({ name: z.string(), description: z.string(), scope: z.string() })),
  commands: z.array(z.object({ name: z.string(), description: nullableText, scope: z.string() })),
  problems: z.array(z.string()),
});
export type ClaudeSetup = z.infer<typeof claudeSetupSchema>;

export const startModeSchema = z.object({
  repo: z.string(),
  mode: taskModeSchema,
  bypass: z.boolean(),
  setting: nullableText,
  source: settingSourceSchema.nullable(),
  note: nullableText,
  suggestion: z
    .object({
      kind: z.enum(['bypass', 'autonomous']),
      setting: z.string(),
      source: settingSourceSchema,
      text: z.string(),
    })
    .nullable(),
  bypassDisabled: z.object({ source: settingSourceSchema, reason: z.string() }).nullable(),
});
export type StartMode = z.infer<typeof startModeSchema>;

export const inputSettingsSchema = z.object({
  keybindings: z.unknown().nullable(),
  editorMode: z.enum(['normal', 'vim']),
  vimInsertModeRemaps: z.record(z.string(), z.string()),
});
export type InputSettings = z.infer<typeof inputSettingsSchema>;

const playbookTriggerSchema = z.discriminatedUnion('type', [
  z.object({ type: z.literal('manual') }),
  z.object({ type: z.literal('label'), label: z.string() }),
  z.object({ type: z.literal('schedule'), cron: z.string() }),
  z.object({ type: z.literal('mention'), text: z.string() }),
]);

export const playbookListSchema = z.object({
  playbooks: z.array(
    z.object({
      name: z.string(),
      description: z.string(),
      source: z.enum(['builtin', 'user', 'repo']),
      file: z.string(),
      triggers: z.array(playbookTriggerSchema),
      inputs: z.array(
        z.object({
          name: z.string(),
          description: z.string(),
          required: z.boolean(),
          default: nullableText,
        }),
      ),
      steps: z.array(z.string()),
      success: z.object({ checks: z.array(z.string()), criteria: z.array(z.string()) }),
      guardrails: z.object({ rules: z.array(z.string()), protectedPaths: z.array(z.string()) }),
      route: z.object({ mode: taskModeSchema.nullable(), preset: nullableText }),
    }),
  ),
  errors: z.array(z.object({ file: z.string(), message: z.string() })),
});
export type PlaybookList = z.infer<typeof playbookListSchema>;

export const knowledgeNoteSchema = z.object({
  id: z.string(),
  title: z.string(),
  text: z.string(),
  source: z.enum(['repo', 'user']),
  repo: nullableText,
  file: z.string(),
  triggers: z.object({
    paths: z.array(z.string()).default([]),
    keywords: z.array(z.string()).default([]),
    labels: z.array(z.string()).default([]),
  }),
});
export type KnowledgeNote = z.infer<typeof knowledgeNoteSchema>;

export const memoryEntrySchema = z.object({
  id: z.string(),
  kind: z.enum(['fact', 'preference', 'project', 'howto']).default('fact'),
  chatId: nullableText.default(null),
  messageId: nullableText.default(null),
  about: z.enum(['project', 'user']),
  project: nullableText,
  text: z.string(),
  state: z.enum(['proposed', 'active', 'rejected']),
  source: z.enum(['user', 'agent', 'auto', 'chat']),
  taskId: nullableText,
  flags: z.array(z.string()),
  createdAt: dateTimeSchema,
  updatedAt: dateTimeSchema,
});
export type MemoryEntry = z.infer<typeof memoryEntrySchema>;

export const memoryBookSchema = z.object({
  books: z.array(
    z.object({
      about: z.enum(['project', 'user']),
      project: nullableText,
      entries: z.array(memoryEntrySchema),
      usedChars: countSchema,
      capChars: countSchema,
      autoAccept: z.boolean(),
    }),
  ),
  pending: z.array(memoryEntrySchema),
});
export type MemoryBook = z.infer<typeof memoryBookSchema>;

export const howtoSchema = z.object({
  slug: z.string(),
  title: z.string(),
  description: z.string(),
  used: countSchema,
  lastUsed: nullableDateTime,
  createdAt: dateTimeSchema,
  sourceChat: nullableText,
  savedBy: z.enum(['vantrel', 'you']),
  approved: z.boolean(),
  stale: z.boolean(),
});
export type Howto = z.infer<typeof howtoSchema>;
export const howtoWithTextSchema = howtoSchema.extend({ text: z.string() });

export const mcpServerSchema = z.object({
  name: z.string(),
  repo: nullableText,
  origin: z.enum(['vantrel', 'extension', 'mcp.json', 'claude.json']),
  extensionId: nullableText,
  transport: z.enum(['stdio', 'http', 'sse']),
  target: z.string(),
  hosts: z.array(z.string()),
  secrets: z.array(z.string()),
  enabled: z.boolean(),
  note: nullableText,
  auth: z.enum(['logged_in', 'needs_login']).nullable().default(null),
});
export type McpServer = z.infer<typeof mcpServerSchema>;
