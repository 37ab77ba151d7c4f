import { describe, expect, it } from 'vitest';
import { z } from 'zod';
import { ApiError, NetworkError } from '../api/errors';
import { folderNameSchema } from '../api/contract/projects';
import { api_error_text, field_words, issue_sentence } from './api-error-text';

// The messages come from the schema library itself, so a change in its wording shows here.
function first_issue(schema: z.ZodType, value: unknown) {
  const parsed = schema.safeParse(value);
  if (parsed.success) throw new Error('the value was accepted');
  return parsed.error.issues[0]!;
}

describe('issue_sentence', () => {
  it.each<[string, z.ZodType, unknown, string]>([
    ['an empty required text', z.object({ subject: z.string().min(1) }), { subject: '' }, 'Fill in the subject.'],
    ['a missing text', z.object({ subject: z.string() }), {}, 'Fill in the subject.'],
    ['a short text', z.object({ name: z.string().min(3) }), { name: 'ab' }, 'The name needs at least 3 characters.'],
    ['a long text', z.object({ name: z.string().max(40) }), { name: 'x'.repeat(41) }, 'The name is too long: 40 characters at most.'],
    ['a number under its floor', z.object({ maxTurns: z.number().min(1) }), { maxTurns: 0 }, 'The max turns must be at least 1.'],
    ['a number over its ceiling', z.object({ dailyCap: z.number().max(1000000) }), { dailyCap: 2e6 }, 'The daily cap must be at most 1,000,000.'],
    ['a number that must be positive', z.object({ budgetUsd: z.number().positive() }), { budgetUsd: 0 }, 'The budget must be more than 0.'],
    ['a fraction for an integer', z.object({ amountMicros: z.number().int() }), { amountMicros: 2.5 }, 'Enter a whole number for the amount.'],
    ['text for a number', z.object({ limit: z.number() }), { limit: '3' }, 'Enter a number for the limit.'],
    ['an unknown choice', z.object({ channel: z.enum(['stable', 'beta']) }), { channel: 'nightly' }, 'Pick the channel from the list.'],
    ['a malformed URL', z.object({ url: z.url() }), { url: 'nope' }, 'Enter an http or https address.'],
    ['too many entries', z.object({ tags: z.array(z.string()).max(2) }), { tags: ['a', 'b', 'c'] }, 'Keep the tags to 2 entries or fewer.'],
    ['an entry of a list names the list', z.object({ goals: z.array(z.string().min(1)) }), { goals: ['ok', ''] }, 'Fill in the goals.'],
    ['a noun phrase of the contract', z.object({ url: z.string().refine(() => false, 'an http or https address') }), { url: 'javascript:x' }, 'Enter an http or https address.'],
    ['a "must" phrase of the contract', z.object({ repo: z.string().regex(/\//, 'must look like "owner/name"') }), { repo: 'x' }, 'The project must look like "owner/name".'],
    ['a character rule of the contract', z.object({ name: z.string().regex(/^[a-z]+$/, 'lowercase letters, digits and "-"') }), { name: 'my server' }, 'The name: use lowercase letters, digits and "-".'],
    ['a whole sentence of the contract', z.object({ code: z.string().regex(/^[^\n]+$/, 'The code is one line') }), { code: 'a\nb' }, 'The code is one line.'],
    ['a clause of the contract', z.object({ scope: z.string().refine(() => false, 'a tool is switched globally') }), { scope: 'repo' }, 'A tool is switched globally.'],
    ['an instruction of the contract', z.object({ ref: z.string().refine(() => false, 'give a ref or a task, not both') }), { ref: 'x' }, 'Give a ref or a task, not both.'],
    ...([
      ['a/b', 'The folder must have no / \\ : * ? " < > | characters.'],
      ['..', 'The folder must not be "." or "..".'],
      ['notes.', 'The folder cannot end with a dot or a space (Windows).'],
      ['CON', 'The folder is a name Windows keeps for devices: pick another.'],
    ] as const).map(([folder, said]): [string, z.ZodType, unknown, string] => [`the folder "${folder}"`, z.object({ folder: folderNameSchema }), { folder }, said]),
    ['a bare pattern', z.object({ path: z.string().regex(/^x$/) }), { path: 'y' }, 'The path is not valid.'],
  ])('%s', (_name, schema, value, want) => {
    const issue = first_issue(schema, value);
    expect(issue_sentence({ path: issue.path as (string | number)[], message: issue.message })).toBe(want);
  });
});

describe('field_words', () => {
  it.each([
    [['url'], 'address'],
    [['policy', 'maxChangePct'], 'max change pct'],
    [['fromAddress'], 'from address'],
    [['items', 3], 'items'],
    [[], 'value'],
  ])('%j', (path, want) => expect(field_words(path)).toBe(want));
});

describe('api_error_text', () => {
  const refused = (message: string, details?: unknown) => new ApiError(400, 'invalid_request', message, details);
  it.each<[string, unknown, string]>([
    ['the listed issue wins over the message',
      refused('body: url: an http or https address', { issues: [{ path: ['url'], message: 'an http or https address' }] }),
      'Enter an http or https address.'],
    ['the message alone still names the field',
      refused('body: subject: Too small: expected string to have >=1 characters'), 'Fill in the subject.'],
    ['a nested field in the message', refused('body: policy.name: Too big: expected string to have <=40 characters'),
      'The name is too long: 40 characters at most.'],
    ['a path rule', refused('body: path: a repo-relative path without ..'), 'Enter a repo-relative path without "..".'],
    ['a refusal without a field', refused('body: Invalid input'), 'The value is not valid.'],
    ['another 400 keeps its words', new ApiError(400, 'bad_request', 'This task has already ended'), 'This task has already ended'],
    ['a conflict keeps its words', new ApiError(409, 'conflict', 'The design is busy'), 'The design is busy'],
    ['a network failure keeps its sentence', new NetworkError(Object.assign(new Error('x'), { code: 'ECONNREFUSED' }), 'http://127.0.0.1:4000/'),
      'Vantrel isn\u2019t running: nothing answers on 127.0.0.1:4000. Open the Vantrel app, or start it with: vantrel serve'],
    ['a plain value', 'stopped', 'stopped'],
    ['a reply that broke its schema says so in words, not its issues', z.object({ files: z.array(z.string()) }).safeParse({ files: 3 }).error,
      'Vantrel sent an answer this page cannot read. Updating Vantrel may help.'],
  ])('%s', (_name, error, want) => {
    const text = api_error_text(error);
    if (error instanceof NetworkError) expect(text).toBe(error.message);
    else expect(text).toBe(want);
    expect(text).not.toMatch(/^(body|query|path):/);
  });
});
