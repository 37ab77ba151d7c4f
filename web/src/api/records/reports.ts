import { z } from 'zod';
import { difficultySchema } from './crew';

// Reports agents leave as artifacts: the plan, the checks, the review and the
// browser check. Each is read from the artifact's text; text that is not JSON or
// does not fit gives null, so a broken report never breaks the screen showing it.

export const planPartSchema = z.object({
  title: z.string(),
  task: z.string(),
  files: z.array(z.string()),
  acceptance: z.array(z.string()),
  difficulty: difficultySchema,
});

export const planReportSchema = z.object({
  goal: z.string(),
  approach: z.string(),
  files: z.array(z.string()),
  acceptance: z.array(z.string()),
  outOfScope: z.array(z.string()),
  risks: z.array(z.string()),
  parts: z.array(planPartSchema).max(4).optional(),
});
export type PlanReport = z.infer<typeof planReportSchema>;

export const checkOutcomeSchema = z.enum(['passed', 'failed', 'timed_out', 'skipped', 'could_not_run']);

export const checkResultSchema = z.object({
  name: z.string(),
  label: z.string().optional(),
  command: z.string(),
  output: z.string(),
  durationMs: z.number().min(0),
  exitCode: z.number().int().nullable(),
  passed: z.boolean(),
  timedOut: z.boolean(),
  outcome: checkOutcomeSchema.optional(),
  reason: z.string().nullable().optional(),
  firstError: z.string().nullable().optional(),
  missingTool: z.string().nullable().optional(),
  /** The lines that show why it failed, in newer reports. */
  excerpt: z.array(z.string()).default([]),
});
export type CheckResultRecord = z.infer<typeof checkResultSchema>;

export const checksReportSchema = z.object({
  passed: z.boolean(),
  results: z.array(checkResultSchema),
  headline: z.string().nullable().optional(),
});
export type ChecksReportRecord = z.infer<typeof checksReportSchema>;

export const reviewVerdictSchema = z.enum(['approve', 'request_changes']);

/** A reviewer's comments, as the review event and the review report carry them. */
export const reviewCommentsSchema = z
  .array(
    z.object({
      file: z.string().optional(),
      line: z.number().int().positive().optional(),
      comment: z.string().min(1),
    }),
  )
  .default([]);

export const reviewReportSchema = z.object({
  verdict: reviewVerdictSchema.optional(),
  summary: z.string(),
  comments: reviewCommentsSchema,
});
export type ReviewReport = z.infer<typeof reviewReportSchema>;

// What the browser check view reads: findings (over their threshold or not, on
// a page or the app as a whole) and per page the screenshots' artifact ids.
export const browserFindingSchema = z.object({
  page: z.string().nullable().default(null),
  message: z.string(),
  overThreshold: z.boolean().default(false),
  severity: z.string().optional(),
});
export const browserPageSchema = z.object({
  path: z.string(),
  before: z.string().nullable().default(null),
  after: z.string().nullable().default(null),
  diff: z.string().nullable().default(null),
});
export const browserReportSchema = z.object({
  url: z.string().nullable().optional(),
  summary: z.string().optional(),
  findings: z.array(browserFindingSchema).default([]),
  pages: z.array(browserPageSchema).default([]),
});
export type BrowserReport = z.infer<typeof browserReportSchema>;

/** The value of a JSON report in `text`, or null when it is not JSON or not of that shape. */
export function read_report<T>(schema: z.ZodType<T>, text: string | null | undefined): T | null {
  if (typeof text !== 'string') return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  const parsed = schema.safeParse(value);
  return parsed.success ? parsed.data : null;
}

export const read_plan = (text: string | null | undefined) => read_report(planReportSchema, text);
export const read_checks_report = (text: string | null | undefined) => read_report(checksReportSchema, text);
export const read_review_report = (text: string | null | undefined) => read_report(reviewReportSchema, text);
export const read_browser_report = (text: string | null | undefined) => read_report(browserReportSchema, text);
