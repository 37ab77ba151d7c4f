import { ApiContract as ops } from '../contract';
import type { ApiCaller, Body } from './types';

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
  };
}
