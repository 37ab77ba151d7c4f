import { z } from 'zod';
import { countSchema, dateTimeSchema, nullableDateTime, nullableText } from './common';
import { howtoSchema } from './projects';

// Projects, their access from the sandbox, the code index, and what memory learns.

const remoteSchema = z.object({ remote: z.string(), url: z.string(), github: nullableText });
const gitHostSchema = z.enum(['github', 'gitlab']);

export const folderInspectionSchema = z.object({
  path: z.string(),
  exists: z.boolean(),
  isDirectory: z.boolean(),
  empty: z.boolean(),
  git: z.enum(['repo', 'inside_repo', 'none']),
  repoRoot: nullableText,
  hasCommits: z.boolean(),
  branch: nullableText,
  remotes: z.array(z.string()),
  push: remoteSchema.nullable().optional(),
  suggestedName: z.string(),
  nameTaken: z.boolean(),
  addedAs: nullableText,
  gitAvailable: z.boolean(),
  gitMissing: nullableText,
});
export type FolderInspection = z.infer<typeof folderInspectionSchema>;

export const openedProjectSchema = z.object({
  name: z.string(),
  path: z.string(),
  initialized: z.boolean(),
  committed: z.boolean(),
  alreadyAdded: z.boolean(),
  appended: z.boolean(),
});

export const projectJobSchema = z.object({
  id: z.string(),
  name: z.string(),
  source: z.enum(['empty', 'url', 'host']),
  state: z.enum(['running', 'done', 'failed']),
  stage: z.string(),
  percent: z.number().nullable(),
  error: nullableText,
  note: nullableText,
  project: openedProjectSchema.nullable(),
});
export type ProjectJob = z.infer<typeof projectJobSchema>;

export const projectOptionsSchema = z.object({
  folder: z.string(),
  gitAvailable: z.boolean(),
  gitMissing: nullableText,
  hosts: z.array(gitHostSchema),
});
export type ProjectOptions = z.infer<typeof projectOptionsSchema>;

export const trustLevelSchema = z.enum(['sandbox', 'trusted_folders', 'whole_computer']);
export const trustBrowserSchema = z.enum(['off', 'vantrel_profile', 'own_profile']);

export const trustSchema = z.object({
  repo: z.string(),
  level: trustLevelSchema,
  projectSetting: z.boolean(),
  folders: z.array(z.string()),
  autonomous: z.boolean(),
  lent: z.array(
    z.object({ name: z.string(), path: z.string(), addedAt: dateTimeSchema, sandboxPath: z.string() }),
  ),
  browser: trustBrowserSchema,
});
export type Trust = z.infer<typeof trustSchema>;

export const hostActivityEntrySchema = z.object({
  id: z.string(),
  at: dateTimeSchema,
  repo: z.string(),
  taskId: nullableText,
  op: z.enum(['read', 'list', 'write', 'run', 'undo', 'browse']),
  subject: z.string(),
  folder: nullableText,
  outcome: z.enum(['ran', 'snapshot', 'approved', 'denied', 'refused', 'undo']),
  by: z.string(),
  reason: z.string(),
  snapshot: nullableText,
  exitCode: z.number().int().nullable(),
  undoneAt: nullableDateTime,
});
export type HostActivityEntry = z.infer<typeof hostActivityEntrySchema>;

export const codeIndexSchema = z.object({
  repo: z.string(),
  commit: z.string(),
  embeddingModel: nullableText,
  files: countSchema,
  symbols: countSchema,
  chunks: countSchema,
  error: nullableText,
  builtAt: dateTimeSchema,
  stale: z.boolean(),
  refreshing: z.boolean(),
});
export type CodeIndex = z.infer<typeof codeIndexSchema>;

export const codeHitSchema = z.object({
  path: z.string(),
  line: countSchema,
  endLine: countSchema,
  kind: z.enum(['symbol', 'chunk']),
  symbol: z.string().optional(),
  symbolKind: z.string().optional(),
  score: z.number(),
  preview: z.string(),
});
export type CodeHit = z.infer<typeof codeHitSchema>;

const tokenSourceSchema = z.union([
  z.literal('none'),
  z.object({ vault: z.string() }),
  z.object({ env: z.string() }),
]);

export const gitSetupSchema = z.object({
  hosts: z.array(
    z.object({ host: gitHostSchema, apiUrl: z.string(), token: tokenSourceSchema, running: z.boolean() }),
  ),
  repos: z.array(
    z.object({
      name: z.string(),
      path: z.string(),
      host: gitHostSchema.nullable(),
      remote: nullableText,
      running: z.boolean(),
    }),
  ),
});
export type GitSetup = z.infer<typeof gitSetupSchema>;

export const knowledgeSuggestionSchema = z.object({
  id: z.string(),
  text: z.string(),
  repo: nullableText,
  corrections: z.array(
    z.object({
      id: z.string(),
      text: z.string(),
      kind: z.enum(['steer', 'rejection']),
      taskId: nullableText,
      repo: nullableText,
      at: dateTimeSchema,
    }),
  ),
});
export type KnowledgeSuggestion = z.infer<typeof knowledgeSuggestionSchema>;

export const memorySettingsSchema = z.object({
  learn: z.boolean(),
  shareWithCloud: z.boolean(),
  shareWithDemo: z.boolean().default(false),
});
export type MemorySettings = z.infer<typeof memorySettingsSchema>;

export const smartRuleProposalSchema = z.object({
  repo: z.string(),
  rule: z.string(),
  tool: z.string(),
  subject: z.string(),
  approvals: countSchema,
  byUser: countSchema,
  byClassifier: countSchema,
  lastAt: dateTimeSchema,
});
export type SmartRuleProposal = z.infer<typeof smartRuleProposalSchema>;

export const smartApprovalsSchema = z.object({
  mode: z.enum(['auto', 'off', 'smart', 'unattended']),
  classifier: nullableText,
  qualified: z.boolean(),
  proposals: z.array(smartRuleProposalSchema),
  rules: z.array(z.object({ repo: z.string(), rule: z.string(), acceptedAt: dateTimeSchema })),
});
export type SmartApprovals = z.infer<typeof smartApprovalsSchema>;

export const howtoListSchema = z.object({ howtos: z.array(howtoSchema), limit: countSchema });
export type HowtoList = z.infer<typeof howtoListSchema>;
