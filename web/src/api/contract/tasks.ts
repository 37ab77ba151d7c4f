import { z } from 'zod';
import { followUpSchema, pullRequestStateSchema, steerBodySchema, steerReplySchema,
  taskDetailSchema } from '../records/approval';
import { idSchema } from '../records/common';
import { crewHelpersSchema } from '../records/crew';
import { createTaskBodySchema, taskSchema, taskStateSchema } from '../records/task';
import { commandResultSchema, copyFilesReplySchema, fileVersionSchema, liveDiffSchema,
  projectAccessSchema, pushRequestSchema, taskBrowserSchema, taskFilesSchema,
  terminalStateSchema } from '../records/task-tools';
import { usageTotalsSchema } from '../records/usage';
import { supervisorEventSchema } from '../events/event';
import { ids, idParams, op, pageQuery, queryInt } from './operation';

const fileOrigin = z.enum(['delivered', 'changed']);
const closedReply = z.object({ closed: z.boolean() });
const seqQuery = queryInt(0, Number.MAX_SAFE_INTEGER);
// Four base64 attachments of 1 MiB each (rounded up) and 64 KiB for the rest.
const CREATE_TASK_BODY_LIMIT = 5_657_942;

export const tasksOperations = {
  createTask: op({
    method: 'POST',
    path: '/tasks',
    summary:
      'Create a task from a prompt, or from a playbook and its inputs; images may be attached',
    body: createTaskBodySchema,
    response: taskSchema,
    bodyLimit: CREATE_TASK_BODY_LIMIT,
  }),
  listTasks: op({
    method: 'GET',
    path: '/tasks',
    summary: 'List tasks, newest first; an archived session\'s turns only with archived=include',
    query: z.object({
      state: taskStateSchema.optional(),
      archived: z.enum(['exclude', 'include']).default('exclude'),
    }),
    response: z.object({ tasks: z.array(taskSchema) }),
  }),
  getTask: op({
    method: 'GET',
    path: '/tasks/:id',
    summary: 'Task with its steps and artifacts',
    params: idParams,
    response: taskDetailSchema,
  }),
  listTaskEvents: op({
    method: 'GET',
    path: '/tasks/:id/events',
    summary: 'One task\'s persisted events after since, oldest first',
    params: idParams,
    query: pageQuery,
    response: z.object({ events: z.array(supervisorEventSchema) }),
  }),
  taskPullRequest: op({
    method: 'GET',
    path: '/tasks/:id/pull-request',
    summary:
      'The pull request of the task\'s session as its git host has it now: open, merged or closed, draft, and the CI verdict on the pushed commit',
    params: idParams,
    response: pullRequestStateSchema,
  }),
  getTaskLedger: op({
    method: 'GET',
    path: '/tasks/:id/ledger',
    summary: 'Tokens, dollars and time per model for one task, and its budget',
    params: idParams,
    response: usageTotalsSchema.extend({
      taskId: z.string(),
      budget: z.object({ limitUsd: z.number(), extraUsd: z.number(), spentUsd: z.number() }),
    }),
  }),
  raiseTaskBudget: op({
    method: 'POST',
    path: '/tasks/:id/budget',
    summary: 'Raise a task\'s budget; a task paused at its budget resumes',
    params: idParams,
    body: z.object({ addUsd: z.number().gt(0).max(10_000) }),
    response: taskSchema,
  }),
  steerTask: op({
    method: 'POST',
    path: '/tasks/:id/steer',
    summary:
      'A message to the task\'s agent while it works: now after its current tool call, after queued until it would finish. 409 while the session\'s newest turn still works on something else',
    params: idParams,
    body: steerBodySchema,
    response: steerReplySchema,
  }),
  cancelFollowUp: op({
    method: 'POST',
    path: '/tasks/:id/follow-ups/:followUpId/cancel',
    summary: 'Cancels a queued follow-up before the agent gets it; 409 once delivered',
    params: ids('id', 'followUpId'),
    response: z.object({ followUps: z.array(followUpSchema) }),
  }),
  pauseTask: op({
    method: 'POST',
    path: '/tasks/:id/pause',
    summary:
      'Pauses a task: its agent finishes the current step, its work is kept and its worker freed; a queued task is held',
    params: idParams,
    response: taskSchema,
  }),
  stopTask: op({
    method: 'POST',
    path: '/tasks/:id/stop',
    summary:
      'Stops a task now, mid-step: its work so far is kept as a checkpoint and it waits, paused, to be resumed',
    params: idParams,
    response: taskSchema,
  }),
  resumeTask: op({
    method: 'POST',
    path: '/tasks/:id/resume',
    summary: 'Resumes a paused task from where it stopped',
    params: idParams,
    response: taskSchema,
  }),
  crewTask: op({
    method: 'POST',
    path: '/tasks/:id/crew',
    summary:
      'A crew plan\'s buttons: Start the crew, Do it as one agent, or Change the plan (the lead plans again with the change)',
    params: idParams,
    body: z.discriminatedUnion('action', [
      z.object({ action: z.literal('start') }),
      z.object({ action: z.literal('solo') }),
      z.object({ action: z.literal('change'), message: z.string().trim().min(1) }),
    ]),
    response: taskSchema,
  }),
  crewHelpers: op({
    method: 'GET',
    path: '/tasks/:id/crew/helpers',
    summary:
      'A running crew\'s helper registry: each helper\'s state and model, a proposed helper waiting for an OK, and the models a helper can move to',
    params: idParams,
    response: crewHelpersSchema,
  }),
  addCrewHelper: op({
    method: 'POST',
    path: '/tasks/:id/crew/helpers',
    summary:
      '"+ Add helper": the lead writes a brief from the ask (propose), then the user confirms or dismisses it; owner only',
    params: idParams,
    body: z.discriminatedUnion('action', [
      z.object({ action: z.literal('propose'), ask: z.string().trim().min(1) }),
      z.object({ action: z.literal('confirm') }),
      z.object({ action: z.literal('dismiss') }),
    ]),
    response: crewHelpersSchema,
  }),
  crewHelperAction: op({
    method: 'POST',
    path: '/tasks/:id/crew/helpers/:helper',
    summary:
      'One helper\'s controls: pause, resume, stop (the lead re-plans and says so), steer, or start now on another model; owner only',
    params: ids('id', 'helper'),
    body: z.discriminatedUnion('action', [
      z.object({ action: z.literal('pause') }),
      z.object({ action: z.literal('resume') }),
      z.object({ action: z.literal('stop') }),
      z.object({ action: z.literal('steer'), text: z.string().trim().min(1) }),
      z.object({ action: z.literal('model'), model: z.string().trim().min(1) }),
    ]),
    response: crewHelpersSchema,
  }),
  answerTask: op({
    method: 'POST',
    path: '/tasks/:id/answer',
    summary: 'Answers the agent\'s question; the task goes on from where it stopped',
    params: idParams,
    body: z.object({ answer: z.string().trim().min(1).max(8000) }),
    response: taskSchema,
  }),
  fixFinding: op({
    method: 'POST',
    path: '/tasks/:id/findings/:index/fix',
    summary: 'Fix it: a task fixing one finding of a pull request review, into that PR\'s branch',
    params: z.object({ id: idSchema, index: z.coerce.number().int().min(0) }),
    response: taskSchema,
  }),
  cancelTask: op({
    method: 'POST',
    path: '/tasks/:id/cancel',
    summary: 'Cancel a task',
    params: idParams,
    response: taskSchema,
  }),
  setTaskKind: op({
    method: 'POST',
    path: '/tasks/:id/kind',
    summary:
      'Say whether a task is programming or not, or give a programming task its project: in place before it starts, else as a new task from the same request',
    params: idParams,
    body: z.object({
      kind: z.enum(['code', 'general']),
      repo: z.string().trim().min(1).optional(),
    }),
    response: taskSchema,
  }),
  getArtifactContent: op({
    method: 'GET',
    path: '/artifacts/:id/content',
    summary:
      'Raw artifact content; served inert (sandboxed, no sniffing), and as a download with download=1',
    params: idParams,
    query: z.object({ download: z.literal('1').optional() }),
    response: z.string(),
    raw: true,
  }),
  listTaskFiles: op({
    method: 'GET',
    path: '/tasks/:id/files',
    summary:
      'The files a task delivered with deliver and the files it created or changed, newest versions',
    params: idParams,
    response: taskFilesSchema,
  }),
  listFileVersions: op({
    method: 'GET',
    path: '/tasks/:id/files/versions',
    summary: 'One file\'s versions, oldest first',
    params: idParams,
    query: z.object({ origin: fileOrigin, path: z.string().min(1) }),
    response: z.object({ versions: z.array(fileVersionSchema) }),
  }),
  getFilesZip: op({
    method: 'GET',
    path: '/tasks/:id/files.zip',
    summary: 'A zip of a task\'s files: all, one origin\'s, or one folder\'s',
    params: idParams,
    query: z.object({
      origin: z.enum(['all', 'delivered', 'changed']).default('all'),
      dir: z.string().optional(),
    }),
    response: z.string(),
    raw: true,
  }),
  copyTaskFiles: op({
    method: 'POST',
    path: '/tasks/:id/files/copy',
    summary:
      'Asks to copy files into the user\'s own repo checkout; nothing is written until the approval is approved',
    params: idParams,
    body: z.object({
      origin: fileOrigin,
      paths: z.array(z.string().min(1)).min(1).max(500),
      confirmed: z.boolean().optional(),
      preview: z.boolean().optional(),
    }),
    response: copyFilesReplySchema,
  }),
  taskLiveDiff: op({
    method: 'GET',
    path: '/tasks/:id/live-diff',
    summary:
      '/diff: the task\'s changes now: from the coder\'s sandbox while a coding round runs, else the newest recorded diff',
    params: idParams,
    response: liveDiffSchema,
  }),
  taskBrowser: op({
    method: 'GET',
    path: '/tasks/:id/browser',
    summary:
      'The sandbox browser now: the agent\'s (browser_check) and the owner\'s preview, each with its URL, the last actions and its newest frame (left out when the client\'s agentSeq/previewSeq is current).',
    params: idParams,
    query: z.object({ agentSeq: seqQuery.optional(), previewSeq: seqQuery.optional() }),
    response: taskBrowserSchema,
  }),
  openTaskPreview: op({
    method: 'POST',
    path: '/tasks/:id/preview',
    summary:
      'Open preview: a read-only view of an app the agent serves on a sandbox port, rendered by the browser in that sandbox (loopback only) and shown as frames. 409 when no round is running',
    params: idParams,
    body: z.object({
      port: z.number().int().min(1).max(65_535),
      path: z.string().max(500).regex(/^\/[^\s]*$/, 'a path starts with /').default('/'),
    }),
    response: taskBrowserSchema,
  }),
  closeTaskPreview: op({
    method: 'DELETE',
    path: '/tasks/:id/preview',
    summary: 'Closes the task\'s preview',
    params: idParams,
    response: closedReply,
  }),
  taskTerminal: op({
    method: 'GET',
    path: '/tasks/:id/terminal',
    summary:
      'The integrated terminal\'s state: read-only while the agent works, writable for the owner once the task waits or is done.',
    params: idParams,
    response: terminalStateSchema,
  }),
  runTerminalCommand: op({
    method: 'POST',
    path: '/tasks/:id/terminal',
    summary:
      'Runs one command in the task\'s sandbox, the round\'s while the task waits, else a terminal sandbox seeded with the task\'s work. 409 while the agent works',
    params: idParams,
    body: z.object({ command: z.string().trim().min(1).max(8000), acknowledged: z.literal(true) }),
    response: commandResultSchema,
  }),
  closeTerminal: op({
    method: 'DELETE',
    path: '/tasks/:id/terminal',
    summary: 'Closes the task\'s terminal sandbox, if one is open',
    params: idParams,
    response: closedReply,
  }),
  requestPush: op({
    method: 'POST',
    path: '/tasks/:id/push',
    summary:
      '/push: asks to push the repo\'s branch to its remote now: raises the same push_remote card, whatever the task\'s state. Refuses with the reason (409) when there is nothing to push or no remote',
    params: idParams,
    body: z.object({ branch: z.string().trim().min(1).max(255).optional() }),
    response: pushRequestSchema,
  }),
  allowSite: op({
    method: 'POST',
    path: '/tasks/:id/web/allow',
    summary: 'Allows a blocked site for a task at once, for this task only or for its project',
    params: idParams,
    body: z.object({
      host: z.string().trim().min(1).max(253),
      remember: z.boolean().default(false),
      private: z.boolean().optional(),
    }),
    response: projectAccessSchema,
  }),
  openWeb: op({
    method: 'POST',
    path: '/tasks/:id/web/open',
    summary: 'Lets one task reach any public site until it ends; private addresses stay refused',
    params: idParams,
    body: z.object({ confirm: z.literal(true) }),
    response: z.object({ taskId: z.string(), open: z.boolean(), widened: z.boolean() }),
  }),
} as const;
