import { z } from 'zod';
import { idSchema } from '../records/common';
import {
  claudeSetupSchema,
  knowledgeNoteSchema,
  playbookListSchema,
  repoFileSchema,
  startModeSchema,
} from '../records/projects';
import { op } from './operation';

// Repos already configured are addressed by name; only new names are held to the pattern.
const repoParams = z.object({ name: idSchema });
const trimmed = (max: number) => z.string().trim().min(1).max(max);

export const reposOperations = {
  listRepos: op({
    method: 'GET',
    path: '/repos',
    summary: 'Repos tasks can work on',
    response: z.object({ repos: z.array(z.object({ name: z.string() })) }),
  }),
  listRepoFiles: op({
    method: 'GET',
    path: '/repos/:name/files',
    summary: 'A repo\'s files for the file tree; gitignored files are left out',
    params: repoParams,
    response: z.object({ files: z.array(z.string()), truncated: z.boolean() }),
  }),
  readRepoFile: op({
    method: 'GET',
    path: '/repos/:name/file',
    summary: 'One file of a repo for the code viewer; never outside the repo',
    params: repoParams,
    query: z.object({ path: z.string().min(1).max(4096) }),
    response: repoFileSchema,
  }),
  listPlaybooks: op({
    method: 'GET',
    path: '/playbooks',
    summary: 'Playbooks: the repo\'s .vantrel/playbooks, yours, and the built-in gallery',
    query: z.object({ repo: idSchema.optional() }),
    response: playbookListSchema,
  }),
  addKnowledge: op({
    method: 'POST',
    path: '/knowledge',
    summary: 'Saves a knowledge note to a repo\'s .vantrel/knowledge or to your own store',
    body: z.object({
      text: trimmed(4000),
      title: trimmed(120).optional(),
      repo: z.string().trim().min(1).optional(),
      triggers: z
        .object({
          paths: z.array(z.string()).optional(),
          keywords: z.array(z.string()).optional(),
          labels: z.array(z.string()).optional(),
        })
        .optional(),
      suggestion: z.string().min(1).optional(),
    }),
    response: knowledgeNoteSchema,
  }),
  claudeSetup: op({
    method: 'GET',
    path: '/repos/:name/claude-setup',
    summary:
      'The repo\'s Claude Code setup as coders get it: permission rules and hooks with the file each came from, subagents, skills and custom commands',
    params: repoParams,
    response: claudeSetupSchema,
  }),
  startMode: op({
    method: 'GET',
    path: '/repos/:name/start-mode',
    summary:
      'The mode a new chat in the repo starts in, from Claude Code\'s permissions.defaultMode (a repo\'s own file never switches on Bypass or Autonomous), and whether Bypass permissions is disabled',
    params: repoParams,
    response: startModeSchema,
  }),
} as const;
