import { describe, expect, it, vi } from 'vitest';
import { make_api_client } from '../api';
import { ApiContract } from '../api/contract';
import { METHOD_OPERATIONS, type StoreClient } from './client';
import { VantrelStore } from './store';

// A client that answers every method with one reply that fits every reader,
// so each action runs to its end and names the operations it reaches.
function recording_client(): { client: StoreClient; names: Set<string> } {
  const names = new Set<string>();
  const reply = new Proxy(
    {},
    {
      get: (_, key) => (key === 'then' ? undefined : key === 'taskIds' || key === 'events' ? [] : []),
    },
  );
  const client = new Proxy({} as StoreClient, {
    get: (_, name: string) => {
      if (name === 'subscribe') return () => ({ close() {} });
      if (name === 'then') return undefined;
      return (...args: unknown[]) => {
        names.add(name);
        void args;
        return Promise.resolve(reply);
      };
    },
  });
  return { client, names };
}

const ACTIONS: [string, unknown[]][] = [
  ['createTask', [{}]],
  ['continueSession', ['s', {}]],
  ['forkSession', ['s', {}]],
  ['fixFinding', ['t', 0]],
  ['setTaskKind', ['t', 'code']],
  ['cancelTask', ['t']],
  ['pauseTask', ['t']],
  ['stopTask', ['t']],
  ['resumeTask', ['t']],
  ['answer', ['t', 'x']],
  ['crewTask', ['t', {}]],
  ['raiseBudget', ['t', 1]],
  ['decide', [{ id: 'a', taskId: 't' }, {}]],
  ['steer', ['t', 'x']],
  ['cancelFollowUp', ['t', 'f']],
  ['deleteSession', ['s']],
  ['archiveSession', ['s']],
  ['unarchiveSession', ['s']],
  ['archivedSessions', []],
  ['dismissInbox', [[{ taskId: 't' }]]],
  ['restoreInbox', ['all']],
  ['engageKillSwitch', []],
  ['releaseKillSwitch', []],
  ['pauseWorkers', []],
  ['resumeWorkers', []],
  ['pauseNamedWorker', ['w']],
  ['resumeNamedWorker', ['w']],
  ['setPreset', ['p']],
  ['savePreset', [{ name: 'p' }]],
  ['deletePreset', ['p']],
  ['loadPresets', []],
  ['qualify', ['e:m']],
  ['setChatModelThinking', [{}]],
  ['setSessionBypass', ['s', true]],
  ['loadBypass', ['s']],
  ['setSessionGoal', ['s', {}]],
  ['addSessionLoop', ['s', {}]],
  ['loadAutomations', []],
  ['loadMailboxes', []],
  ['loadAutomationRuns', ['a']],
  ['pauseAutomation', ['a']],
  ['resumeAutomation', ['a']],
  ['refreshTasks', []],
  ['refreshApprovals', []],
  ['refreshWindows', []],
  ['refreshEndpoints', []],
  ['refreshWorkers', []],
  ['refreshRepos', []],
  ['refreshInboxDismissals', []],
  ['loadTask', ['t']],
  ['artifactContent', ['x']],
  ['artifactBytes', ['x']],
];

describe('the store and the contract', () => {
  it('calls only operations the contract has', async () => {
    vi.useFakeTimers();
    const { client, names } = recording_client();
    const store = new VantrelStore(client) as unknown as Record<string, (...a: unknown[]) => unknown>;
    (store as unknown as VantrelStore).start();
    await vi.advanceTimersByTimeAsync(6000); // connect, then a heartbeat
    for (const [name, args] of ACTIONS) await Promise.resolve(store[name]?.(...args)).catch(() => {});
    await vi.advanceTimersByTimeAsync(1000);
    (store as unknown as VantrelStore).stop();
    vi.useRealTimers();

    const known = (n: string) => (METHOD_OPERATIONS[n] ?? n) in ApiContract;
    const missing = [...names].filter((n) => n !== 'call' && !known(n));
    expect(missing).toEqual([]);
    expect(names.size).toBeGreaterThan(50);
  });

  it('takes the real client', () => {
    const client: StoreClient = make_api_client({ baseUrl: 'http://127.0.0.1:1', token: 'via-proxy' });
    expect(typeof client.subscribe).toBe('function');
  });
});
