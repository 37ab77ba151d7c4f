import { z } from 'zod';
import {
  codeHitSchema,
  codeIndexSchema,
  folderInspectionSchema,
  gitSetupSchema,
  hostActivityEntrySchema,
  knowledgeSuggestionSchema,
  openedProjectSchema,
  projectJobSchema,
  projectOptionsSchema,
  trustBrowserSchema,
  trustLevelSchema,
  trustSchema,
} from '../records/access';
import {
  appendedReplySchema,
  gitRemoteSchema,
  httpsUrlSchema,
  idSchema,
  okReplySchema,
  problemSchema,
  removedReplySchema,
  repoNameSchema,
  secretNameSchema,
  trimmedText,
  webUrlSchema,
} from '../records/common';
import { knowledgeNoteSchema } from '../records/projects';
import { projectAccessSchema } from '../records/task-tools';
import { idParams, op, queryInt } from './operation';

// Repos and projects: adding and making them, their code index, and their access out of the sandbox.

const repoParams = z.object({ name: idSchema });
const folderPath = trimmedText(4096);
const pathBody = z.object({ path: folderPath });
const hostBody = z.object({ host: trimmedText(253) });
const gitHost = z.enum(['github', 'gitlab']);

const WINDOWS_DEVICE_NAMES = /^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\..*)?$/i;
export const folderNameSchema = z
  .string()
  .trim()
  .min(1)
  .max(255)
  .refine((name) => !/[/\\:*?"<>|]/.test(name), { message: 'no / \\ : * ? " < > | characters' })
  .refine((name) => name !== '.' && name !== '..', { message: 'not "." or ".."' })
  .refine((name) => name === '.' || name === '..' || !/[. ]$/.test(name), {
    message: 'cannot end with a dot or a space (Windows)',
  })
  .refine((name) => !WINDOWS_DEVICE_NAMES.test(name), { message: 'a name Windows keeps for devices' });

export const projectsOperations = {
  clearProjectCache: op({
    method: 'DELETE',
    path: '/repos/:name/cache',
    summary: "Deletes the project's persistent cache volume; the next task starts with an empty cache",
    params: repoParams,
    response: z.object({ volume: z.string() }),
  }),
  getCodeIndex: op({
    method: 'GET',
    path: '/repos/:name/index',
    summary: "A repo's code index: commit, counts, embeddings and whether HEAD moved past it",
    params: repoParams,
    response: z.object({ index: codeIndexSchema.nullable() }),
  }),
  refreshCodeIndex: op({
    method: 'POST',
    path: '/repos/:name/index',
    summary: 'Brings the code index up to HEAD now; force re-reads every file',
    params: repoParams,
    body: z.strictObject({ force: z.boolean().optional() }),
    response: z.object({ index: codeIndexSchema.nullable() }),
  }),
  searchCodeIndex: op({
    method: 'GET',
    path: '/repos/:name/index/search',
    summary: 'Searches the code index: definitions by name, then code by words and meaning',
    params: repoParams,
    query: z.object({
      q: z.string().min(1).max(1000),
      path: z.string().max(4096).optional(),
      limit: queryInt(1, 100).optional(),
    }),
    response: z.object({ hits: z.array(codeHitSchema) }),
  }),
  connectGitHost: op({
    method: 'POST',
    path: '/integrations/git-host',
    summary: 'Appends a git host integration and one repo to config.toml; applies on restart',
    body: z.object({
      host: gitHost,
      tokenSecret: secretNameSchema,
      apiUrl: webUrlSchema.optional(),
      repo: z.object({ name: repoNameSchema, path: z.string().min(1).max(4096), remote: gitRemoteSchema }),
    }),
    response: appendedReplySchema,
  }),
  getGitSetup: op({
    method: 'GET',
    path: '/integrations/git-host',
    summary: 'The git hosts and repos in config.toml now, and whether the running Supervisor uses them',
    response: gitSetupSchema,
  }),
  removeGitHost: op({
    method: 'DELETE',
    path: '/integrations/git-host/:host',
    summary: 'Comments [integrations.<host>] out of config.toml; refused while a repo is on it; applies on restart',
    params: z.object({ host: gitHost }),
    response: removedReplySchema,
  }),
  addRepo: op({
    method: 'POST',
    path: '/repos',
    summary: 'Appends a [[repos]] entry to config.toml (on a connected host, or local only); applies on restart',
    body: z
      .object({
        name: repoNameSchema,
        path: z.string().min(1).max(4096),
        host: gitHost.optional(),
        remote: gitRemoteSchema.optional(),
      })
      .refine((b) => (b.host === undefined) === (b.remote === undefined), {
        message: 'give both host and remote, or neither',
      }),
    response: appendedReplySchema,
  }),
  removeRepo: op({
    method: 'DELETE',
    path: '/repos/:name',
    summary:
      'Comments its [[repos]] entry out of config.toml (refused while a schedule or tracker uses it); applies on restart',
    params: repoParams,
    response: removedReplySchema,
  }),
  listKnowledge: op({
    method: 'GET',
    path: '/knowledge',
    summary: "Knowledge notes: yours, and the repo's .vantrel/knowledge when repo is given",
    query: z.object({ repo: z.string().min(1).optional() }),
    response: z.object({ notes: z.array(knowledgeNoteSchema), errors: z.array(problemSchema) }),
  }),
  listKnowledgeSuggestions: op({
    method: 'GET',
    path: '/knowledge/suggestions',
    summary: 'Corrections given three or more times, proposed as knowledge notes',
    response: z.object({ suggestions: z.array(knowledgeSuggestionSchema) }),
  }),
  dismissKnowledgeSuggestion: op({
    method: 'DELETE',
    path: '/knowledge/suggestions/:id',
    summary: 'Dismisses a suggestion; its corrections stop counting',
    params: idParams,
    response: okReplySchema,
  }),
  inspectFolder: op({
    method: 'POST',
    path: '/repos/inspect',
    summary:
      'What adding a folder would do: whether it is a git repo, has commits, its suggested name, and whether git runs here',
    body: pathBody,
    response: folderInspectionSchema,
  }),
  openFolder: op({
    method: 'POST',
    path: '/repos/open',
    summary:
      'Adds a local folder as a repo, usable at once; with init, runs git init and makes the first commit where needed',
    body: z.object({ path: folderPath, name: repoNameSchema.optional(), init: z.boolean().default(false) }),
    response: openedProjectSchema,
  }),
  createProject: op({
    method: 'POST',
    path: '/repos/new',
    summary:
      'Creates a folder with a new git repo (and a README and .gitignore if asked) and adds it as a repo, usable at once',
    body: z.object({
      parent: folderPath,
      folder: folderNameSchema,
      name: repoNameSchema.optional(),
      readme: z.boolean().default(true),
      gitignore: z.boolean().default(true),
    }),
    response: openedProjectSchema,
  }),
  projectOptions: op({
    method: 'GET',
    path: '/projects/options',
    summary: 'Where new projects go on this machine, whether git runs, and the connected git hosts',
    response: projectOptionsSchema,
  }),
  hostedRepos: op({
    method: 'GET',
    path: '/projects/hosted/:host',
    summary: "The repositories a connected git host's token can read",
    params: z.object({ host: gitHost }),
    response: z.object({ repos: z.array(z.object({ remote: z.string(), addedAs: z.string().nullable() })) }),
  }),
  startProject: op({
    method: 'POST',
    path: '/projects',
    summary:
      'Makes a project with no folder named: new and empty, cloned from an https address, or from a connected git host.',
    body: z.discriminatedUnion('source', [
      z.object({
        source: z.literal('empty'),
        name: repoNameSchema,
        readme: z.boolean().optional(),
        gitignore: z.boolean().optional(),
      }),
      z.object({ source: z.literal('url'), url: httpsUrlSchema.max(2000), name: repoNameSchema.optional() }),
      z.object({
        source: z.literal('host'),
        host: gitHost,
        remote: gitRemoteSchema,
        name: repoNameSchema.optional(),
      }),
    ]),
    response: projectJobSchema,
  }),
  projectJob: op({
    method: 'GET',
    path: '/projects/jobs/:id',
    summary: 'How a project being made is doing',
    params: idParams,
    response: projectJobSchema,
  }),
  getAccess: op({
    method: 'GET',
    path: '/access',
    summary: "Every project's access out of the sandbox: its push rule and remote, allowed sites and extra folders",
    response: z.object({ projects: z.array(projectAccessSchema), browse: z.unknown() }),
  }),
  setPushRule: op({
    method: 'PUT',
    path: '/repos/:name/access/push',
    summary:
      "Sets the project's rule for pushing to its remote (ask, auto or off; null = [approvals] push_remote) and what is pushed",
    params: repoParams,
    body: z.object({
      rule: z.enum(['ask', 'auto', 'off']).nullable().optional(),
      what: z.enum(['merged', 'branch']).optional(),
    }),
    response: projectAccessSchema,
  }),
  addSite: op({
    method: 'POST',
    path: '/repos/:name/access/sites',
    summary: "Allows a site for the project's tasks",
    params: repoParams,
    body: hostBody,
    response: projectAccessSchema,
  }),
  removeSite: op({
    method: 'POST',
    path: '/repos/:name/access/sites/remove',
    summary: 'Removes a remembered site; running tasks keep it until their next step',
    params: repoParams,
    body: hostBody,
    response: projectAccessSchema,
  }),
  addFolder: op({
    method: 'POST',
    path: '/repos/:name/access/folders',
    summary:
      "Grants a host folder to the project's tasks, read-only or read-write; home, credential folders and Vantrel's home are refused",
    params: repoParams,
    body: z.object({ path: folderPath, mode: z.enum(['ro', 'rw']).default('ro') }),
    response: projectAccessSchema,
  }),
  removeFolder: op({
    method: 'POST',
    path: '/repos/:name/access/folders/remove',
    summary: 'Takes a host folder away from the project',
    params: repoParams,
    body: pathBody,
    response: projectAccessSchema,
  }),
  getTrust: op({
    method: 'GET',
    path: '/repos/:name/trust',
    summary:
      "The project's trust level (sandbox, trusted_folders, whole_computer), its trusted folders, whether autonomous tasks use it, and the tools lent into its sandbox",
    params: repoParams,
    response: trustSchema,
  }),
  setTrust: op({
    method: 'PUT',
    path: '/repos/:name/trust',
    summary:
      "Sets the project's trust level and trusted folders; home, roots, system, credential folders and Vantrel's home are refused as trusted folders",
    params: repoParams,
    body: z.object({
      level: trustLevelSchema.nullable().optional(),
      folders: z.array(folderPath).max(32).optional(),
      autonomous: z.boolean().optional(),
      browser: trustBrowserSchema.nullable().optional(),
    }),
    response: trustSchema,
  }),
  lendTool: op({
    method: 'POST',
    path: '/repos/:name/trust/lend',
    summary:
      "Lends a host tool or folder read-only into the project's sandbox (an SDK, a licensed CLI); credential folders, home and Vantrel's home are refused",
    params: repoParams,
    body: pathBody,
    response: trustSchema,
  }),
  unlendTool: op({
    method: 'POST',
    path: '/repos/:name/trust/lend/remove',
    summary: 'Stops lending a host folder into the sandbox',
    params: repoParams,
    body: pathBody,
    response: trustSchema,
  }),
  hostActivity: op({
    method: 'GET',
    path: '/repos/:name/host-activity',
    summary:
      "What the host broker did on this machine for the project's tasks, newest first: reads, writes, commands, refusals, approvals and undos",
    params: repoParams,
    response: z.object({ repo: z.string(), entries: z.array(hostActivityEntrySchema) }),
  }),
  undoHostActivity: op({
    method: 'POST',
    path: '/host-activity/:id/undo',
    summary:
      '"Undo these changes": puts the folder back as it was before that action, with every later change in it; the undo is itself recorded with a snapshot',
    params: idParams,
    response: z.object({
      undo: hostActivityEntrySchema,
      restored: z.array(z.string()),
      removed: z.array(z.string()),
    }),
  }),
  openHostBrowser: op({
    method: 'POST',
    path: '/host-browser/open',
    summary:
      "Opens Vantrel's own browser profile on this computer for the user to sign in to sites (once per site); no task drives that window",
    body: z.object({ url: webUrlSchema.max(2000).optional() }),
    response: z.object({ browser: z.string(), profile: z.string() }),
  }),
} as const;
