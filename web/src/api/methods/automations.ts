import type { automationsOperations } from '../contract/automations';
import { lazy_area, type ApiCaller, type Body } from './types';

const ops = lazy_area<typeof automationsOperations>(() => import('../contract/automations').then((m) => m.automationsOperations));

/** Named calls of the automations area, one per operation the page uses. */
export function automations_methods(c: ApiCaller) {
  return {
    listAutomations: () => c.call(ops.listAutomations),
    listAutomationRuns: (options: { automation?: string; all?: boolean; limit?: number } = {}) =>
      c.call(ops.listAutomationRuns, {
        query: {
          automation: options.automation,
          all: options.all === undefined ? undefined : String(options.all),
          limit: options.limit,
        },
      }),
    testAutomation: (name: string, body: Body<'testAutomation'>) =>
      c.call(ops.testAutomation, { params: { name }, body }),
    pauseAutomation: (name: string) => c.call(ops.pauseAutomation, { params: { name } }),
    resumeAutomation: (name: string) => c.call(ops.resumeAutomation, { params: { name } }),
    listMailboxes: () => c.call(ops.listMailboxes),
    addMailbox: (body: Body<'addMailbox'>) => c.call(ops.addMailbox, { body }),
    checkMailbox: (name: string) => c.call(ops.checkMailbox, { params: { name } }),
    startMailboxSignIn: (name: string, body: Body<'startMailboxSignIn'>) =>
      c.call(ops.startMailboxSignIn, { params: { name }, body }),
    getMailboxSignIn: (name: string, id: string) =>
      c.call(ops.getMailboxSignIn, { params: { name, id } }),
    finishMailboxSignIn: (name: string, id: string, body: Body<'finishMailboxSignIn'>) =>
      c.call(ops.finishMailboxSignIn, { params: { name, id }, body }),
    cancelMailboxSignIn: (name: string, id: string) =>
      c.call(ops.cancelMailboxSignIn, { params: { name, id } }),
    getMailboxOAuth: (name: string) => c.call(ops.getMailboxOAuth, { params: { name } }),
    signOutMailbox: (name: string) => c.call(ops.signOutMailbox, { params: { name } }),
  };
}
