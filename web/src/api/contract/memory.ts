import { z } from 'zod';
import { howtoListSchema, memorySettingsSchema, smartApprovalsSchema } from '../records/access';
import { idParams, op } from './operation';
import { idSchema, okReplySchema, trimmedText } from '../records/common';
import { howtoWithTextSchema, memoryBookSchema, memoryEntrySchema } from '../records/projects';

const slugParams = z.object({ slug: idSchema });
const memoryText = trimmedText(900);
const ruleBody = z.object({ repo: trimmedText(200), rule: trimmedText(8200) });
// A how-to may be as long as an email campaign, so a long one can be saved back.
const HOWTO_MAX = 100_000;

export const memoryOperations = {
  listMemory: op({
    method: 'GET',
    path: '/memory',
    summary:
      'The caller\'s memories: the profile and every project, with the proposals waiting for review',
    response: memoryBookSchema,
  }),
  addMemory: op({
    method: 'POST',
    path: '/memory',
    summary: 'Writes a memory of the caller’s own; it is active at once',
    body: z.object({
      about: z.enum(['project', 'user']),
      kind: z.enum(['fact', 'preference']).optional(),
      project: trimmedText(200).optional(),
      text: memoryText,
    }),
    response: memoryEntrySchema,
  }),
  getMemorySettings: op({
    method: 'GET',
    path: '/memory/settings',
    summary: "The owner's switches: learn from chats, and share the notes with the owner's own cloud models",
    response: memorySettingsSchema,
  }),
  updateMemorySettings: op({
    method: 'PUT',
    path: '/memory/settings',
    summary: 'Turns "Learn from my chats" or sharing with cloud models on or off',
    body: z
      .object({ learn: z.boolean(), shareWithCloud: z.boolean(), shareWithDemo: z.boolean() })
      .partial()
      .refine((body) => Object.keys(body).length > 0, { message: 'Nothing to change' }),
    response: memorySettingsSchema,
  }),
  setMemoryAutoAccept: op({
    method: 'PUT',
    path: '/memory/auto-accept',
    summary: "Turns on or off accepting a project's agent proposals without review",
    body: z.object({ project: z.string().trim().min(1), autoAccept: z.boolean() }),
    response: okReplySchema,
  }),
  importClaudeMemory: op({
    method: 'POST',
    path: '/memory/import-claude',
    summary:
      "Offers Claude Code's own auto-memory for the owner's repos as proposals to review; nothing is kept without acceptance",
    response: z.object({
      proposed: z.number().int().min(0),
      alreadyKnown: z.number().int().min(0),
      skipped: z.number().int().min(0),
    }),
  }),
  updateMemory: op({
    method: 'PUT',
    path: '/memory/:id',
    summary: 'Accepts (with edited text if given), rejects or edits a memory',
    params: idParams,
    body: z.object({ text: memoryText.optional(), state: z.enum(['active', 'rejected']).optional() }),
    response: memoryEntrySchema,
  }),
  deleteMemory: op({
    method: 'DELETE',
    path: '/memory/:id',
    summary: 'Deletes a memory',
    params: idParams,
    response: okReplySchema,
  }),
  listHowtos: op({
    method: 'GET',
    path: '/howtos',
    summary: "The owner's learned how-tos (skill files Vantrel wrote), with how often each was used",
    response: howtoListSchema,
  }),
  getHowto: op({
    method: 'GET',
    path: '/howtos/:slug',
    summary: 'One learned how-to with its whole file',
    params: slugParams,
    response: howtoWithTextSchema,
  }),
  updateHowto: op({
    method: 'PUT',
    path: '/howtos/:slug',
    summary: "Replaces a how-to's text (the person's own edit; it keeps its say-so to be used)",
    params: slugParams,
    body: z.object({ text: z.string().min(1).max(HOWTO_MAX) }),
    response: howtoWithTextSchema,
  }),
  deleteHowto: op({
    method: 'DELETE',
    path: '/howtos/:slug',
    summary: 'Removes a learned how-to',
    params: slugParams,
    response: okReplySchema,
  }),
  moveHowtoToSkills: op({
    method: 'POST',
    path: '/howtos/:slug/move-to-skills',
    summary:
      "Copies a how-to into the person's ~/.claude/skills so Claude Code uses it too (desktop only, after a confirm)",
    params: slugParams,
    response: z.object({ ok: z.literal(true), path: z.string() }),
  }),
  getSmartApprovals: op({
    method: 'GET',
    path: '/smart-approvals',
    summary:
      'Smart approvals: the mode, the classifier model, rules proposed from approval history and rules the user accepted',
    response: smartApprovalsSchema,
  }),
  acceptSmartRule: op({
    method: 'POST',
    path: '/smart-approvals/rules',
    summary: 'Accepts an allow rule for a project: its matching checks no longer ask anyone',
    body: ruleBody,
    response: smartApprovalsSchema,
  }),
  removeSmartRule: op({
    method: 'POST',
    path: '/smart-approvals/rules/remove',
    summary: 'Removes an accepted allow rule',
    body: ruleBody,
    response: smartApprovalsSchema,
  }),
  dismissSmartRule: op({
    method: 'POST',
    path: '/smart-approvals/dismissed',
    summary: 'Dismisses a proposed rule: it is not proposed again',
    body: ruleBody,
    response: smartApprovalsSchema,
  }),
} as const;

