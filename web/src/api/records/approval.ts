import { z } from 'zod';
import { dateTimeSchema, nullableDateTime, nullableText, positiveIntSchema, riskSchema } from './common';
import { artifactSchema, stepSchema, taskSchema } from './task';

export const APPROVAL_ACTIONS = [
  'deliver_branch',
  'approve_plan',
  'merge_pr',
  'post_review',
  'answer_question',
  'send_email',
  'farm_build',
  'deploy',
  'rollback',
  'allow_auto_deploy',
  'helpdesk_reply',
  'copy_files',
  'web_access',
  'email_draft',
  'run_command',
  'merge_local',
  'ads_change',
  'commerce_action',
  'business_action',
  'business_request',
  'push_remote',
  'folder_access',
  'folder_write',
  'use_howto',
  'install_packages',
] as const;
export const approvalActionSchema = z.enum(APPROVAL_ACTIONS);
export type ApprovalAction = z.infer<typeof approvalActionSchema>;

export const approvalSchema = z.object({
  id: z.string(),
  taskId: z.string(),
  chatId: nullableText.optional(),
  action: approvalActionSchema,
  risk: riskSchema,
  summary: z.string(),
  status: z.enum(['pending', 'approved', 'rejected']),
  reason: nullableText,
  decidedBy: nullableText,
  decidedAt: nullableDateTime,
  createdAt: dateTimeSchema,
});
export type Approval = z.infer<typeof approvalSchema>;

// Signed clients (phones) add these; the page sends none of them.
const signature = {
  signature: z.string().max(200).optional(),
  at: positiveIntSchema.optional(),
  confirmed: z.string().max(100).optional(),
};

export const approvalDecisionSchema = z.discriminatedUnion('decision', [
  z.object({ decision: z.literal('approve'), remember: z.boolean().optional(), ...signature }),
  z.object({ decision: z.literal('reject'), reason: z.string().trim().min(1).max(2000), ...signature }),
]);
export type ApprovalDecision = z.input<typeof approvalDecisionSchema>;

export const taskDetailSchema = z.object({
  task: taskSchema,
  steps: z.array(stepSchema),
  artifacts: z.array(artifactSchema),
  approvals: z.array(approvalSchema),
});
export type TaskDetail = z.infer<typeof taskDetailSchema>;

export const followUpSchema = z.object({
  id: z.string(),
  text: z.string(),
  by: z.string(),
  at: dateTimeSchema,
});
export type FollowUp = z.infer<typeof followUpSchema>;

export const steerBodySchema = z.object({
  message: z.string().trim().min(1).max(8000),
  when: z.enum(['now', 'after']).default('now'),
});
export type SteerBody = z.input<typeof steerBodySchema>;

export const steerReplySchema = z.object({
  delivery: z.enum(['now', 'next_step', 'queued', 'new_round']),
  followUpId: z.string().optional(),
  taskId: z.string().optional(),
});
export type SteerReply = z.infer<typeof steerReplySchema>;

export const pullRequestStateSchema = z.object({
  number: positiveIntSchema,
  url: z.string(),
  title: z.string(),
  state: z.enum(['open', 'closed', 'merged']),
  draft: z.boolean(),
  ci: z.enum(['pending', 'success', 'failure', 'unknown']),
  headSha: z.string(),
  checkedAt: dateTimeSchema,
});
export type PullRequestState = z.infer<typeof pullRequestStateSchema>;
