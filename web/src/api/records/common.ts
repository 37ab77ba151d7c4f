import { z } from 'zod';

// Shared building blocks of the Supervisor's records. Everything here is plain
// zod so the same schemas load in the page, in Node and in the stand-in engine.

/** UTC only: the Supervisor always writes "Z", an offset means a broken reply. */
export const dateTimeSchema = z.iso.datetime();
export const dateSchema = z.iso.date();

export const idSchema = z.string().min(1);
export const countSchema = z.number().int().min(0);
export const positiveIntSchema = z.number().int().positive();
export const usdSchema = z.number().min(0);
export const nullableText = z.string().nullable();
export const nullableDateTime = dateTimeSchema.nullable();

/** Lower-case hex digests: commit ids run 40 (SHA-1) to 64 (SHA-256) digits. */
export const commitShaSchema = z.string().regex(/^[0-9a-f]{40,64}$/);
export const sha256Schema = z.string().regex(/^[0-9a-f]{64}$/);

/** Any JSON value, for members whose content the page passes through. */
export const jsonValueSchema: z.ZodType<unknown> = z.unknown();

/** A list of unique texts; `message` is what a repeat reports. */
export function uniqueTexts(item: z.ZodString, max: number, message: string) {
  return z
    .array(item)
    .max(max)
    .refine((list) => new Set(list).size === list.length, { message });
}

export const repoNameSchema = z
  .string()
  .max(64)
  .regex(/^[A-Za-z0-9._-]+$/, 'letters, digits, ".", "_" and "-" only');
export const presetNameSchema = z
  .string()
  .regex(
    /^[a-z][a-z0-9_-]{0,31}$/,
    'lowercase letters, digits, "_" and "-", up to 32, starting with a letter',
  );
export const secretNameSchema = z
  .string()
  .regex(/^[a-z0-9][a-z0-9_.-]{0,63}$/, 'lowercase letters, digits, "_", "." and "-"');
export const gitRemoteSchema = z
  .string()
  .regex(/^[^/\s]+\/[^/\s]+$/, 'must look like "owner/name"');
export const playbookNameSchema = z
  .string()
  .regex(/^[a-z0-9][a-z0-9-]{0,63}$/, 'lowercase letters, digits and "-"');

const MODEL_REF_MESSAGE =
  'must look like "endpoint:model", "claude", "claude:<model>", "claude@<account>", ' +
  '"claude-code@<endpoint>:<model>", "hermes@<endpoint>:<model>", "pi@<endpoint>:<model>", ' +
  '"codex" or "codex:<model>"';
const ROLE_MODEL_REF_MESSAGE =
  'must be "endpoint:model", "claude", "claude:<model>" or "claude@<account>"';

const ACCOUNT = '[a-z0-9][a-z0-9_-]{0,23}';
const ENDPOINT_MODEL = '[^:\\s]+:\\S+';
const CLAUDE_FORMS = `claude|claude:\\S+|claude@${ACCOUNT}(?::\\S+)?`;
const MODEL_REF = new RegExp(
  `^(?:${CLAUDE_FORMS}|(?:claude-code|hermes|pi)@${ENDPOINT_MODEL}|codex|codex:\\S+|${ENDPOINT_MODEL})$`,
);
const ROLE_MODEL_REF = new RegExp(`^(?:${CLAUDE_FORMS}|${ENDPOINT_MODEL})$`);

export const modelRefSchema = z.string().trim().min(1).max(200).regex(MODEL_REF, MODEL_REF_MESSAGE);
export const roleModelRefSchema = z
  .string()
  .trim()
  .min(1)
  .max(200)
  .regex(ROLE_MODEL_REF, ROLE_MODEL_REF_MESSAGE);
export const endpointModelRefSchema = z
  .string()
  .regex(/^[^:\s]+:\S+$/, 'must look like "endpoint:model"');

export const TASK_ROLES = [
  'triage',
  'planner',
  'coder',
  'tester',
  'local_reviewer',
  'final_reviewer',
  'scribe',
] as const;
export const taskRoleSchema = z.enum(TASK_ROLES);
export type TaskRole = z.infer<typeof taskRoleSchema>;

export const SETTINGS_ROLES = [...TASK_ROLES, 'subagent', 'classifier', 'helper'] as const;
export const settingsRoleSchema = z.enum(SETTINGS_ROLES);

export const riskSchema = z.enum(['low', 'medium', 'high']);
export type Risk = z.infer<typeof riskSchema>;

export const SKINS = [
  'mint',
  'violet',
  'ember',
  'sky',
  'rose',
  'sun',
  'coral',
  'teal',
  'indigo',
  'slate',
] as const;
export const skinSchema = z.enum(SKINS);
export const ACCESSORIES = [
  'none',
  'cap',
  'beanie',
  'tophat',
  'party',
  'crown',
  'bow',
  'flower',
  'glasses',
  'shades',
  'headphones',
  'scarf',
] as const;
export const accessorySchema = z.enum(ACCESSORIES);

export const okReplySchema = z.object({ ok: z.literal(true) });
export const appendedReplySchema = z.object({ appended: z.string(), restartRequired: z.boolean() });
export const removedReplySchema = z.object({ removed: z.string(), restartRequired: z.boolean() });
export const problemSchema = z.object({ file: z.string(), message: z.string() });

export const CURRENCY_MESSAGE = 'a three-letter ISO currency code';
/** A currency the user typed: three letters in any case, kept in lower case. */
export const currencyInputSchema = z
  .string()
  .regex(/^[a-zA-Z]{3}$/, CURRENCY_MESSAGE)
  .transform((code) => code.toLowerCase());
/** An amount of money sent to the Supervisor: whole millionths, never negative. */
export const microsInputSchema = z.number().int().min(0).max(Number.MAX_SAFE_INTEGER);
/** Percentages, caps, prices and quotas a request carries. */
export const nonNegativeNumber = z.number().min(0).max(Number.MAX_VALUE);
/** A text trimmed to 1..max characters. */
export const trimmedText = (max: number) => z.string().trim().min(1).max(max);
/** An address the Supervisor fetches or clones: http or https only. */
export const webUrlSchema = z.url({ protocol: /^https?$/, error: 'an http or https address' });
export const httpsUrlSchema = z.url({ protocol: /^https$/, error: 'an https address' });
