import { z } from 'zod';
import { countSchema, dateTimeSchema, nullableText, presetNameSchema, usdSchema } from '../records/common';
import { sessionRoutingSchema } from '../records/routing';
import {
  checkpointSchema,
  checkpointUsageSchema,
  contextReportSchema,
  continueSessionBodySchema,
  sessionDetailSchema,
  sessionEditSchema,
  sessionGoalReplySchema,
  sessionLoopSchema,
  taskSessionSchema,
} from '../records/session';
import { taskModeSchema, taskSchema } from '../records/task';
import { usageTotalsSchema } from '../records/usage';
import { archivedQuery, idParams, op, queryInt } from './operation';

const repoOrPath = z.string().trim().min(1).max(4096);
const loopsReply = z.object({ loops: z.array(sessionLoopSchema) });

export const sessionsOperations = {
  listSessions: op({
    method: 'GET',
    path: '/sessions',
    summary:
      'Sessions (conversations of turns), most recently active first; archived ones only with archived=only or include',
    query: z.object({ archived: archivedQuery.default('exclude') }),
    response: z.object({ sessions: z.array(taskSessionSchema) }),
  }),
  getSession: op({
    method: 'GET',
    path: '/sessions/:id',
    summary: 'A session and its turns (tasks), oldest first; its id is its first turn\'s task id',
    params: idParams,
    response: sessionDetailSchema,
  }),
  continueSession: op({
    method: 'POST',
    path: '/sessions/:id/turns',
    summary:
      'The user\'s next message in a session: a new turn on the same branch, starting from the work kept so far, with the conversation as context. 409 while the newest turn is still working: steer it instead',
    params: idParams,
    body: continueSessionBodySchema,
    response: taskSchema,
  }),
  searchSessions: op({
    method: 'GET',
    path: '/session-search',
    summary: 'Full-text search over the caller\'s past turns: requests, replies and changed files',
    query: z.object({
      q: z.string().trim().min(1).max(300),
      limit: queryInt(1, 50).optional(),
      repo: z.string().trim().min(1).optional(),
    }),
    response: z.object({
      hits: z.array(
        z.object({
          sessionId: z.string(),
          taskId: z.string(),
          turn: z.number().int(),
          title: z.string(),
          repo: z.string(),
          field: z.string(),
          snippet: z.string(),
          at: dateTimeSchema,
        }),
      ),
    }),
  }),
  sessionHistory: op({
    method: 'GET',
    path: '/sessions/:id/checkpoints',
    summary:
      'A session\'s checkpoints (one before each turn, and the shadow-store snapshots taken during turns) and the rewinds, compactions and fork that shaped its conversation',
    params: idParams,
    response: z.object({ checkpoints: z.array(checkpointSchema), edits: z.array(sessionEditSchema) }),
  }),
  rewindSession: op({
    method: 'POST',
    path: '/sessions/:id/rewind',
    summary:
      '/rewind: the session goes back to a checkpoint. code restores the workspace the next turn starts from, conversation drops the later turns from what the agent is told, both does both, summarize replaces the later turns with a summary and keeps the code. 409 while the newest turn works, or when a later turn\'s work was already delivered',
    params: idParams,
    body: z.object({
      checkpointId: z.string().min(1),
      restore: z.enum(['code', 'conversation', 'both', 'summarize']),
      revert: z.boolean().optional(),
    }),
    response: z.object({
      edit: sessionEditSchema,
      prompt: nullableText,
      revertTaskId: nullableText.optional(),
    }),
  }),
  forkSession: op({
    method: 'POST',
    path: '/sessions/:id/fork',
    summary:
      'A new session from a checkpoint: it starts from the work and the conversation as they were there, with prompt as its first turn; the original session is unchanged',
    params: idParams,
    body: z.object({
      checkpointId: z.string().min(1),
      prompt: z.string().trim().min(1).max(20_000),
      mode: taskModeSchema.optional(),
    }),
    response: taskSchema,
  }),
  compactSession: op({
    method: 'POST',
    path: '/sessions/:id/compact',
    summary:
      '/compact [focus]: the conversation so far becomes a summary (by the cheapest adequate model) that the next turn starts with; the code is unchanged. 409 while the newest turn works',
    params: idParams,
    body: z.object({ focus: z.string().trim().max(2000).optional() }),
    response: sessionEditSchema,
  }),
  setSessionModel: op({
    method: 'PUT',
    path: '/sessions/:id/model',
    summary:
      '/model: the model the session\'s next turns code with (endpoint:model, claude, claude:haiku or sonnet or opus, codex, …); null goes back to routing\'s choice',
    params: idParams,
    body: z.object({ model: z.string().trim().min(1).max(200).nullable() }),
    response: taskSessionSchema,
  }),
  setSessionPreset: op({
    method: 'PUT',
    path: '/sessions/:id/preset',
    summary:
      '/preset: the preset the session\'s next turns route with (offline = Local only, no Claude at all; claude_only; or any other); null goes back to the preset in use',
    params: idParams,
    body: z.strictObject({ preset: presetNameSchema.nullable() }),
    response: taskSessionSchema,
  }),
  setSessionRouting: op({
    method: 'PUT',
    path: '/sessions/:id/routing',
    summary:
      'how the session\'s coder is picked when it has no /model: an ordered delegation list, auto, or null for the coder role\'s models',
    params: idParams,
    body: z.strictObject({ routing: sessionRoutingSchema.nullable() }),
    response: taskSessionSchema,
  }),
  setSessionRepo: op({
    method: 'PUT',
    path: '/sessions/:id/repo',
    summary:
      '/cd <repo>: the session moves to another configured repo (by name or path); the conversation goes on, and its next turns work there',
    params: idParams,
    body: z.object({ repo: repoOrPath }),
    response: taskSessionSchema,
  }),
  addSessionDir: op({
    method: 'POST',
    path: '/sessions/:id/dirs',
    summary:
      '/add-dir <repo>: one more configured repo (by name or path) the session\'s coders may read; it is copied into their sandboxes read-only, and changes to it are never kept',
    params: idParams,
    body: z.object({ dir: repoOrPath }),
    response: taskSessionSchema,
  }),
  setSessionFast: op({
    method: 'PUT',
    path: '/sessions/:id/fast',
    summary:
      '/fast: fast mode for the session\'s next turns: Claude Code\'s fast mode on a Claude coder, the coder role\'s fast model on a local one',
    params: idParams,
    body: z.object({ fast: z.boolean() }),
    response: taskSessionSchema,
  }),
  setSessionBypass: op({
    method: 'PUT',
    path: '/sessions/:id/bypass',
    summary:
      'Bypass permissions: in-sandbox permission asks are allowed without pausing for this session; the owner turns it on from the desktop or CLI, the phone can only turn it off',
    params: idParams,
    body: z.object({ on: z.boolean(), web: z.boolean().optional() }),
    response: taskSessionSchema,
  }),
  getSessionGoal: op({
    method: 'GET',
    path: '/sessions/:id/goal',
    summary: 'The session\'s newest goal, if it has one',
    params: idParams,
    response: sessionGoalReplySchema,
  }),
  setSessionGoal: op({
    method: 'POST',
    path: '/sessions/:id/goal',
    summary:
      '/goal <condition>: keep working turn after turn until the judge says the condition holds, within maxTurns and budgetUsd; replaces an active goal.',
    params: idParams,
    body: z
      .object({
        condition: z.string().trim().min(1).max(4000).optional(),
        check: z.string().trim().min(1).max(2000).optional(),
        maxTurns: z.number().int().min(1).max(100).optional(),
        budgetUsd: z.number().gt(0).max(10_000).optional(),
        start: z.boolean().default(true),
      })
      .refine((body) => body.condition !== undefined || body.check !== undefined, {
        message: 'Name a condition, a check command, or both',
      }),
    response: sessionGoalReplySchema,
  }),
  stopSessionGoal: op({
    method: 'DELETE',
    path: '/sessions/:id/goal',
    summary: 'Stops the active goal; the turn at work carries on, and no new turn starts for it',
    params: idParams,
    response: sessionGoalReplySchema,
  }),
  listSessionLoops: op({
    method: 'GET',
    path: '/sessions/:id/loops',
    summary: '/loop: the session\'s loops, active ones first, then the ten newest that ended',
    params: idParams,
    response: loopsReply,
  }),
  addSessionLoop: op({
    method: 'POST',
    path: '/sessions/:id/loops',
    summary:
      '/loop <interval> <prompt>: the prompt becomes the session\'s next turn every interval (a minute to a week), until stopped or it expires (7 days by default).',
    params: idParams,
    body: z.object({
      prompt: z.string().trim().min(1).max(20_000),
      // A minute to a week.
      everySeconds: z.number().int().min(60).max(604_800),
      expiresInDays: z.number().int().min(1).max(30).optional(),
      now: z.boolean().default(true),
    }),
    response: z.object({ loop: sessionLoopSchema, taskId: nullableText }),
  }),
  stopSessionLoops: op({
    method: 'DELETE',
    path: '/sessions/:id/loops',
    summary: '/loop stop: stops the session\'s active loops; a turn at work carries on',
    params: idParams,
    response: loopsReply,
  }),
  askSideQuestion: op({
    method: 'POST',
    path: '/sessions/:id/side',
    summary:
      '/btw <question>: the cheapest adequate model answers a question about the session\'s work (the turns so far, and the newest turn\'s progress while it works) without steering it; nothing is added to the conversation',
    params: idParams,
    body: z.object({ question: z.string().trim().min(1).max(4000) }),
    response: z.object({ answer: z.string(), taskId: z.string(), working: z.boolean() }),
  }),
  recapSession: op({
    method: 'POST',
    path: '/sessions/:id/recap',
    summary:
      '/recap, and the recap on return: one line (at most 400 characters) on what happened in the session, or since since; the cheapest adequate model writes it, and nothing is added to the conversation',
    params: idParams,
    body: z.object({ since: dateTimeSchema.optional() }),
    response: z.object({
      recap: z.string().max(400).nullable(),
      taskId: z.string(),
      since: dateTimeSchema.nullable(),
    }),
  }),
  sessionContext: op({
    method: 'GET',
    path: '/sessions/:id/context',
    summary:
      '/context: what filled the newest run\'s context window, by part, and what the next turn carries',
    params: idParams,
    response: contextReportSchema,
  }),
  sessionCost: op({
    method: 'GET',
    path: '/sessions/:id/cost',
    summary: '/cost: tokens and dollars of the session, in total, by model and by turn',
    params: idParams,
    response: usageTotalsSchema.extend({
      sessionId: z.string(),
      turns: z.array(
        z.object({
          turn: z.number().int(),
          taskId: z.string(),
          costUsd: usdSchema,
          inputTokens: countSchema,
          outputTokens: countSchema,
        }),
      ),
    }),
  }),
  checkpointUsage: op({
    method: 'GET',
    path: '/checkpoints/usage',
    summary:
      'What the sessions\' checkpoint stores take up on this machine, and the limits pruning applies',
    response: checkpointUsageSchema,
  }),
  pruneCheckpoints: op({
    method: 'POST',
    path: '/checkpoints/prune',
    summary:
      'Drops checkpoints beyond the newest keep of each session, and the whole store of a session whose last turn is more than days old.',
    body: z.object({
      keep: z.number().int().min(1).max(10_000).optional(),
      days: z.number().int().min(0).max(3650).optional(),
    }),
    response: z.object({
      sessionsDropped: countSchema,
      checkpointsDropped: countSchema,
      bytesFreed: countSchema,
      usage: checkpointUsageSchema,
    }),
  }),
  deleteSession: op({
    method: 'DELETE',
    path: '/sessions/:id',
    summary:
      'Deletes a session and every turn: its tasks, steps, artifacts, checkpoints, search rows and unreviewed memory proposals. 409 while a turn works or is queued (stop it first), or when a turn has build, deploy or email records (archive it instead).',
    params: idParams,
    response: z.object({
      sessionId: z.string(),
      taskIds: z.array(z.string()),
      withdrawnApprovals: countSchema,
      artifacts: countSchema,
      checkpoints: countSchema,
      memoryProposals: countSchema,
    }),
  }),
  archiveSession: op({
    method: 'POST',
    path: '/sessions/:id/archive',
    summary:
      'Archives a session: out of the sidebar and GET /tasks, kept whole. 409 while a turn works or waits for a decision',
    params: idParams,
    response: taskSessionSchema,
  }),
  unarchiveSession: op({
    method: 'POST',
    path: '/sessions/:id/unarchive',
    summary: 'Brings an archived session back to the sidebar',
    params: idParams,
    response: taskSessionSchema,
  }),
} as const;
