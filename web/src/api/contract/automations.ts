import { z } from 'zod';
import {
  automationRunSchema,
  automationSchema,
  automationTestResultSchema,
  mailboxSchema,
  testAutomationBodySchema,
} from '../records/automations';
import { addMailboxBodySchema, mailboxSignInSchema } from '../records/extensions';
import { idSchema, webUrlSchema } from '../records/common';
import { op, queryBool, queryInt } from './operation';

const automationName = z
  .string()
  .regex(/^[A-Za-z0-9][\w.-]{0,63}$/, 'letters, digits, ".", "_" and "-" (up to 64)');
const automationParams = z.object({ name: automationName });
const mailboxParams = z.object({ name: idSchema });
const signInParams = z.object({ name: idSchema, id: idSchema });
const mailboxOAuthSchema = z.object({
  provider: z.string(),
  clientId: z.string(),
  signedIn: z.boolean(),
  account: z.string().nullable(),
  scopes: z.array(z.string()),
  accessTokenExpiresAt: z.iso.datetime().nullable(),
  refreshable: z.boolean(),
  signedInAt: z.iso.datetime().nullable(),
  lastRefreshAt: z.iso.datetime().nullable(),
  lastError: z.string().nullable(),
});
// An email of 10,485,760 characters and 64 KiB for the rest.
const TEST_AUTOMATION_BODY_LIMIT = 10_551_296;

export const automationsOperations = {
  listAutomations: op({
    method: 'GET',
    path: '/automations',
    summary: 'Automations from config.toml with their trigger, pause state and last runs',
    response: z.object({ automations: z.array(automationSchema) }),
  }),
  listAutomationRuns: op({
    method: 'GET',
    path: '/automations/runs',
    summary: 'Automation runs, newest first: every email\'s sender check, conditions and actions',
    query: z.object({
      automation: automationName.optional(),
      all: queryBool.optional(),
      limit: queryInt(1, 500).default(50),
    }),
    response: z.object({ runs: z.array(automationRunSchema) }),
  }),
  testAutomation: op({
    method: 'POST',
    path: '/automations/:name/test',
    summary:
      'Dry run: what the automation would do with a pasted email or the most recent ones, with no side effects',
    params: automationParams,
    body: testAutomationBodySchema,
    response: z.object({ results: z.array(automationTestResultSchema) }),
    bodyLimit: TEST_AUTOMATION_BODY_LIMIT,
  }),
  pauseAutomation: op({
    method: 'POST',
    path: '/automations/:name/pause',
    summary: 'Pauses an automation: its emails are still marked as seen by Vantrel, nothing runs',
    params: automationParams,
    response: automationSchema,
  }),
  resumeAutomation: op({
    method: 'POST',
    path: '/automations/:name/resume',
    summary: 'Resumes a paused automation, including one a limit paused',
    params: automationParams,
    response: automationSchema,
  }),
  listMailboxes: op({
    method: 'GET',
    path: '/mailboxes',
    summary: 'Connected mailboxes: connection, IDLE or polling, last check and errors per folder',
    response: z.object({ mailboxes: z.array(mailboxSchema) }),
  }),
  addMailbox: op({
    method: 'POST',
    path: '/mailboxes',
    summary:
      'Stores the app-specific password in the vault and appends a [[mailboxes]] block to config.toml; applies on restart',
    body: addMailboxBodySchema,
    response: z.object({ appended: z.string(), secret: z.string(), restartRequired: z.literal(true) }),
  }),
  checkMailbox: op({
    method: 'POST',
    path: '/mailboxes/:name/check',
    summary:
      'Checks a mailbox with reads only: the sign-in and its scopes, an IMAP login with the first folder opened read-only, and an SMTP login (nothing sent); kept on the mailbox',
    params: mailboxParams,
    response: mailboxSchema,
  }),
  startMailboxSignIn: op({
    method: 'POST',
    path: '/mailboxes/:name/sign-in',
    summary:
      'Starts a sign-in for an OAuth mailbox: the page to open (PKCE, loopback redirect) or a device code to enter',
    params: mailboxParams,
    body: z.strictObject({ flow: z.enum(['browser', 'device']).default('browser') }),
    response: mailboxSignInSchema,
  }),
  getMailboxSignIn: op({
    method: 'GET',
    path: '/mailboxes/:name/sign-in/:id',
    summary: 'Where a sign-in stands: pending, signed in, failed, expired or cancelled',
    params: signInParams,
    response: mailboxSignInSchema,
  }),
  finishMailboxSignIn: op({
    method: 'POST',
    path: '/mailboxes/:name/sign-in/:id/finish',
    summary:
      'Finishes a browser sign-in with the address the browser ended on, when it could not reach the loopback address; its state must match',
    params: signInParams,
    body: z.strictObject({ redirectUrl: webUrlSchema.max(8192) }),
    response: mailboxSignInSchema,
  }),
  cancelMailboxSignIn: op({
    method: 'DELETE',
    path: '/mailboxes/:name/sign-in/:id',
    summary: 'Cancels a sign-in in progress and closes its loopback listener',
    params: signInParams,
    response: mailboxSignInSchema,
  }),
  getMailboxOAuth: op({
    method: 'GET',
    path: '/mailboxes/:name/oauth',
    summary:
      'A mailbox’s sign-in: signed in as, scopes, access token expiry, refreshable, last error; never a token',
    params: mailboxParams,
    response: mailboxOAuthSchema,
  }),
  signOutMailbox: op({
    method: 'DELETE',
    path: '/mailboxes/:name/oauth',
    summary: 'Signs a mailbox out: deletes its refresh token from the vault and forgets the access token',
    params: mailboxParams,
    response: mailboxOAuthSchema,
  }),
} as const;
