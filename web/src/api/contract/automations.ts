import { z } from 'zod';
import {
  automationRunSchema,
  automationSchema,
  automationTestResultSchema,
  mailboxSchema,
  testAutomationBodySchema,
} from '../records/automations';
import { op, queryBool, queryInt } from './operation';

const automationName = z
  .string()
  .regex(/^[A-Za-z0-9][\w.-]{0,63}$/, 'letters, digits, ".", "_" and "-" (up to 64)');
const automationParams = z.object({ name: automationName });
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
} as const;
